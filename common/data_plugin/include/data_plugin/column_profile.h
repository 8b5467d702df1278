// Column profiles of the host's point grid as data: which columns a deliverable flags and which widths it hides.
// A CMyGrid answers them by naming its profile in PINLORE_GRID_PROFILE inside its class.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <pinlore_abi/data_plugin.h>

namespace data_plugin {

struct ColumnProfile {
    uint32_t flags = 0;   // bit c: GridColumn c answers flag 1
    uint64_t hidden = 0;  // bit w: WidthColumn w answers width 0

    constexpr bool Flag(pinlore_abi::GridColumn c) const { return (flags >> static_cast<int>(c)) & 1u; }
    constexpr bool Hidden(pinlore_abi::WidthColumn w) const { return (hidden >> static_cast<int>(w)) & 1u; }
};

// The width column that shows point column c.
constexpr pinlore_abi::WidthColumn WidthOf(pinlore_abi::GridColumn c) {
    int i = static_cast<int>(c);
    return static_cast<pinlore_abi::WidthColumn>(i < 4 ? i + 6 : i + 8);
}

constexpr ColumnProfile MakeColumnProfile(std::initializer_list<pinlore_abi::GridColumn> flagged,
                                          std::initializer_list<pinlore_abi::WidthColumn> hidden) {
    ColumnProfile p;
    for (auto c : flagged) p.flags |= 1u << static_cast<int>(c);
    for (auto w : hidden) p.hidden |= uint64_t{1} << static_cast<int>(w);
    return p;
}

// The profiles, as the deliverables' column tables give them (flagged columns; hidden width columns).
namespace profiles {
using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

inline constexpr ColumnProfile kAlder = MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Zip, C::Address, C::Tel, C::Sound, C::Distance, C::Latitude,
     C::Longitude, C::Date, C::Time, C::Comment},
    {W::Area, W::Prefecture, W::Direction, W::DirectionAngle, W::TollRoad, W::NameDecoration, W::Mark3D,
     W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::HomePage, W::BusinessHours,
     W::Access});

// Birch, Ginkgo and Yucca.
inline constexpr ColumnProfile kKenwood = MakeColumnProfile(
    {C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Distance, C::Direction, C::DirectionAngle, C::Latitude,
     C::Longitude},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D,
     W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage,
     W::BusinessHours, W::Access});

inline constexpr ColumnProfile kCedar = MakeColumnProfile(
    {C::Name, C::Zip, C::Address, C::Tel, C::Latitude, C::Longitude, C::Comment, C::HomePage, C::BusinessHours,
     C::Access},
    {W::Group, W::Mark, W::Reading, W::Area, W::Prefecture, W::Sound, W::Distance, W::Direction, W::DirectionAngle,
     W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D, W::Mark3DSize, W::Mark3DAngle, W::ImageFile,
     W::RouteName, W::SpeedCamera});

inline constexpr ColumnProfile kDogwood = MakeColumnProfile(
    {C::Mark, C::Name, C::Reading, C::Address, C::Tel, C::Sound, C::Distance, C::Direction, C::DirectionAngle,
     C::Latitude, C::Longitude, C::Date, C::Time, C::NameDecoration, C::Comment},
    {W::Group, W::Area, W::Prefecture, W::Zip, W::TollRoad, W::Mark3D, W::Mark3DSize, W::Mark3DAngle, W::ImageFile,
     W::RouteName, W::SpeedCamera, W::HomePage, W::BusinessHours, W::Access});

// Aspen, Hazel and Teak.
inline constexpr ColumnProfile kPioneer = MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Direction, C::DirectionAngle, C::TollRoad,
     C::Latitude, C::Longitude, C::Date, C::Time, C::Mark3D, C::Mark3DSize, C::Mark3DAngle, C::ImageFile, C::Comment},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::NameDecoration, W::RouteName, W::SpeedCamera,
     W::HomePage, W::BusinessHours, W::Access});

// Juniper and Kapok.
inline constexpr ColumnProfile kPioneerPnt = MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date, C::Time,
     C::Mark3D},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad,
     W::NameDecoration, W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment,
     W::HomePage, W::BusinessHours, W::Access});

inline constexpr ColumnProfile kLarch = MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Address, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date,
     C::Time, C::ImageFile},
    {W::Area, W::Prefecture, W::Zip, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad, W::NameDecoration,
     W::Mark3D, W::Mark3DSize, W::Mark3DAngle, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage,
     W::BusinessHours, W::Access});

// Larch without its Group column.
inline constexpr ColumnProfile kRowan = {kLarch.flags & ~(1u << static_cast<int>(C::Group)),
                                         kLarch.hidden | (uint64_t{1} << static_cast<int>(W::Group))};

inline constexpr ColumnProfile kSequoia = MakeColumnProfile(
    {C::Name, C::Sound, C::Distance, C::Latitude, C::Longitude, C::Comment},
    {W::Group, W::Mark, W::Reading, W::Area, W::Prefecture, W::Zip, W::Address, W::Tel, W::Direction,
     W::DirectionAngle, W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D, W::Mark3DSize, W::Mark3DAngle,
     W::ImageFile, W::RouteName, W::SpeedCamera, W::HomePage, W::BusinessHours, W::Access});

inline constexpr ColumnProfile kWillow = MakeColumnProfile(
    {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date, C::Time,
     C::Mark3D, C::Mark3DSize, C::Mark3DAngle},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad,
     W::NameDecoration, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage, W::BusinessHours,
     W::Access});
}  // namespace profiles

}  // namespace data_plugin

// Inside a CMyGrid: overrides every flag and width operation to answer the profile; unhidden widths stay the base.
#define PINLORE_PROFILE_FLAG_(P, c) \
    BOOL GetFlag##c() override { return (P).Flag(pinlore_abi::GridColumn::c) ? TRUE : FALSE; }
#define PINLORE_PROFILE_WIDTH_(P, c) \
    int GetWidth##c() override { return (P).Hidden(pinlore_abi::WidthColumn::c) ? 0 : CGrid::GetWidth##c(); }
#define PINLORE_GRID_PROFILE(P)                           \
    PINLORE_GRID_COLUMNS(PINLORE_PROFILE_FLAG_, P)        \
    PINLORE_WIDTH_COLUMNS(PINLORE_PROFILE_WIDTH_, P)
