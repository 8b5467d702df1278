// Grid data the Pioneer deliverables share.
#pragma once

#include <data_plugin/fillers.h>
#include <data_plugin/description.h>

#include "pioneer/navi_grid.h"

namespace pioneer {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// Aspen, Hazel and Teak.
inline constexpr data_plugin::ColumnProfile kNaviProfile = data_plugin::MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Direction, C::DirectionAngle, C::TollRoad,
     C::Latitude, C::Longitude, C::Date, C::Time, C::Mark3D, C::Mark3DSize, C::Mark3DAngle, C::ImageFile, C::Comment},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::NameDecoration, W::RouteName, W::SpeedCamera,
     W::HomePage, W::BusinessHours, W::Access});

// V04 (Aspen) and DAT (Hazel): groups 1 to 10 are the ones the user may rename; the Kenwood marks on their own
// images. The two grids differ in one 3D-mark name.
template <const char* kMark3D26>
inline constexpr data_plugin::GridDescription kNaviGridWith{
    .lists = data_plugin::kGroupList | data_plugin::kMarkList | data_plugin::kSoundList | data_plugin::kMark3DList |
             data_plugin::kMark3DSizeList | data_plugin::kMark3DAngleList,
    .nFirstEditableGroup = 1,
    .nLastEditableGroup = 10,
    .nGroupCount = 11,
    .profile = kNaviProfile,
    .titles = {{C::Reading, "ヨミ"}},
    .markStrips = {{1000, 800, 16}, {1002, 16, 16}},
    .fillMarks = data_plugin::MarksOnOwnImages,
    .fillSounds = FillNaviSounds,
    .fillMark3D = FillNaviMark3DWith<kMark3D26>,
    .fillMark3DSize = FillNaviMark3DSizes,
    .fillMark3DAngle = FillNaviMark3DAngles,
};
inline constexpr const data_plugin::GridDescription& kV04Grid = kNaviGridWith<kV04Mark3D26>;
inline constexpr const data_plugin::GridDescription& kDatGrid = kNaviGridWith<kDatMark3D26>;

// PNT 1.01 (Juniper) and 1.02 (Kapok).
// Marks 0-49 by name on their own images (49 on bitmap 1001), every further mark on the last image (bitmap 1002).
void FillPntMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount);
// The device's five sounds; the host's further ones are marked as unknown to the device.
void FillPntSounds(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);
// The device's 34 3D marks, likewise.
void FillPntMark3D(data_plugin::CGrid& grid, CStringArray& list, const UINT* pnCount);

inline constexpr data_plugin::GridDescription kPntGrid{
    .lists = data_plugin::kGroupList | data_plugin::kMarkList | data_plugin::kSoundList | data_plugin::kMark3DList,
    .nFirstEditableGroup = 1,
    .nLastEditableGroup = 10,
    .nGroupCount = 11,
    .profile = data_plugin::MakeColumnProfile(
        {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date, C::Time,
         C::Mark3D},
        {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad,
         W::NameDecoration, W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment,
         W::HomePage, W::BusinessHours, W::Access}),
    .titles = {{C::Reading, "ふりがな"}},
    .markStrips = {{1000, 880, 16}, {1001, 16, 16}, {1002, 16, 16}},
    .removedMarkImages = {54, 53, 52, 51, 50, 49},
    .fillMarks = FillPntMarks,
    .fillSounds = FillPntSounds,
    .fillMark3D = FillPntMark3D,
};

}  // namespace pioneer
