// Cedar: its-mo Navi PC GLORIE XML files.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Cedar {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// This description gives no point limit fields. It lists ten grid columns and nineteen width
// columns, so group, mark, sound, date and the 3D mark fields are all width columns here. Only the
// mark list is on, served by strip 1000 and MarksOnImage0, and only the save option page is
// enabled.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "its-moNaviPC XML",
    .pszDescription = "its-moNaviPC XML Plugin",
    .pszGuid = "9FF18FB8-A52B-4A54-8293-72119AF3C98E",
    .extensions = {".xml"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .grid = {
        .lists = data_plugin::kMarkList,
        .profile = data_plugin::MakeColumnProfile(
            {C::Name, C::Zip, C::Address, C::Tel, C::Latitude, C::Longitude, C::Comment, C::HomePage,
             C::BusinessHours, C::Access},
            {W::Group, W::Mark, W::Reading, W::Area, W::Prefecture, W::Sound, W::Distance, W::Direction,
             W::DirectionAngle, W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D, W::Mark3DSize,
             W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera}),
        .markStrips = {{1000, 16, 16}},
        .fillMarks = data_plugin::MarksOnImage0,
    },
    .options = {.bSavePage = true},
    .version = data_plugin::Version("Cedar.dll", "its-moNaviPC XML Plugin"),
};

}  // namespace Cedar

// Registers kDeliverable as the Cedar module's description.
PINLORE_DATA_PLUGIN(Cedar, kDeliverable);
