// Grid data the GLORIE deliverables share.
#pragma once

#include <data_plugin/column_profile.h>

namespace glorie {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// The Kenwood columns (Birch and Ginkgo): Group keeps its width without its flag.
inline constexpr data_plugin::ColumnProfile kKenwoodProfile = data_plugin::MakeColumnProfile(
    {C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Distance, C::Direction, C::DirectionAngle, C::Latitude,
     C::Longitude},
    {W::Area, W::Prefecture, W::Zip, W::Address, W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D,
     W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage,
     W::BusinessHours, W::Access});

}  // namespace glorie
