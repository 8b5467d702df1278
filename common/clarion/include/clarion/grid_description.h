// Grid data the Clarion deliverables share.
#pragma once

#include <data_plugin/description.h>

namespace clarion {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// PNT 550 (Larch); the 250 (Rowan) drops the Group column.
inline constexpr data_plugin::ColumnProfile kPnt550Profile = data_plugin::MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Address, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date,
     C::Time, C::ImageFile},
    {W::Area, W::Prefecture, W::Zip, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad, W::NameDecoration,
     W::Mark3D, W::Mark3DSize, W::Mark3DAngle, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage,
     W::BusinessHours, W::Access});
inline constexpr data_plugin::ColumnProfile kPnt250Profile = {
    kPnt550Profile.flags & ~(1u << static_cast<int>(C::Group)),
    kPnt550Profile.hidden | (uint64_t{1} << static_cast<int>(W::Group))};

inline constexpr std::initializer_list<std::pair<pinlore_abi::GridColumn, const char*>> kTitles = {
    {C::Mark, "アイコン番号"}, {C::Reading, "認識愛称"}, {C::Address, "位置"}, {C::Sound, "音声アイコン番号"}};

}  // namespace clarion

namespace clarion {

// Marks "0000:自宅", "0001" … for the host's count: each of the first images its own, then bitmap 1001's image up
// to mark 255 (the last the file holds), bitmap 1002's beyond.
void FillMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount);

// The device's 17 sounds, then the ones the file cannot hold, marked ×.
void FillSounds(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);

}  // namespace clarion
