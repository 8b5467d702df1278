// Olive: bookmark files of a web map service, import only.
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Olive {

constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Olive",
    .pszDescription = "Olive Plugin",
    .pszGuid = "2390C2EA-5DA5-4299-BDFC-A27B8D547814",
    .extensions = {".llx", ".dat"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 1,
    .nMaxPointLimit = 1,
    .pszAppDataFolder = "IPC MapFan Common",
    .pszFolderLabel = "Olive",
    .version = data_plugin::Version("Olive.dll", "Olive Plugin"),
};

}  // namespace Olive

PINLORE_DATA_PLUGIN(Olive, kDeliverable);
