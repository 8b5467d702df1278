// Ginkgo: Alpine GLORIE XML files, import only.
#include <data_plugin/main_app.h>
#include <glorie/grid_description.h>

#include "MyPlugin.h"

namespace Ginkgo {

// Of the capability flags only bCanImport is set. Both point limits are 100, and the grid uses the
// Kenwood profile.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "ALPINE XML",
    .pszDescription = "ALPINE XML Plugin",
    .pszGuid = "0B9F7017-2577-4FC2-8982-A48509A7D2AB",
    .extensions = {".xml"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 100,
    .nMaxPointLimit = 100,
    .grid = {.profile = glorie::kKenwoodProfile},
    .version = data_plugin::Version("Ginkgo.dll", "ALPINE XML Plugin"),
};

}  // namespace Ginkgo

// Hands kDeliverable to the plug-in macro for Ginkgo.
PINLORE_DATA_PLUGIN(Ginkgo, kDeliverable);
