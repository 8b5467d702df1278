// Willow: Pioneer V01 files, import only.
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Willow {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// Import only, with a point limit of 200 that matches kMaxRecords of the reader. The first list
// holds the thirteen columns a record fills.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer V01",
    .pszDescription = "Pioneer V01 Plugin",
    .pszGuid = "80A13FCF-32FB-48EF-861A-025B5332B50E",
    .extensions = {".v01"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 200,
    .nMaxPointLimit = 200,
    .grid = {
        .profile = data_plugin::MakeColumnProfile(
            {C::Group, C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Latitude, C::Longitude, C::Date, C::Time,
             C::Mark3D, C::Mark3DSize, C::Mark3DAngle},
            {W::Area, W::Prefecture, W::Zip, W::Address, W::Distance, W::Direction, W::DirectionAngle, W::TollRoad,
             W::NameDecoration, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment, W::HomePage,
             W::BusinessHours, W::Access}),
    },
    .version = data_plugin::Version("Willow.dll", "Pioneer V02 Plugin"),
};

}  // namespace Willow

// Registers kDeliverable as the Willow module's description.
PINLORE_DATA_PLUGIN(Willow, kDeliverable);
