// Teak: Pioneer V03 files, import only.
#include <data_plugin/main_app.h>
#include <pioneer/grid_description.h>

#include "MyPlugin.h"

namespace Teak {

constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Pioneer V03",
    .pszDescription = "Pioneer V03 Plugin",
    .pszGuid = "F5C6BECF-8150-49FD-A8EC-09C122979BBB",
    .extensions = {".v03"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 200,
    .nMaxPointLimit = 200,
    .grid = {.profile = pioneer::kNaviProfile},
    .version = data_plugin::Version("Teak.dll", "Pioneer V03 Plugin"),
};

}  // namespace Teak

PINLORE_DATA_PLUGIN(Teak, kDeliverable);
