// Yucca: Kenwood MEM files, import only.
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Yucca {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "KENWOOD MEM",
    .pszDescription = "KENWOOD MEM Plugin",
    .pszGuid = "71F72524-1AC6-451A-9948-DDABF3E40F16",
    .extensions = {".mem"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 100,
    .nMaxPointLimit = 100,
    // The Kenwood device columns, as the Kenwood GLORIE deliverables have them: Group keeps its width.
    .grid = {
        .profile = data_plugin::MakeColumnProfile(
            {C::Mark, C::Name, C::Reading, C::Tel, C::Sound, C::Distance, C::Direction, C::DirectionAngle,
             C::Latitude, C::Longitude},
            {W::Area, W::Prefecture, W::Zip, W::Address, W::TollRoad, W::Date, W::Time, W::NameDecoration,
             W::Mark3D, W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::Comment,
             W::HomePage, W::BusinessHours, W::Access}),
    },
    .version = data_plugin::Version("Yucca.dll", "KENWOOD MEM Plugin"),
};

}  // namespace Yucca

PINLORE_DATA_PLUGIN(Yucca, kDeliverable);
