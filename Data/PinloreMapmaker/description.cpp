// PinloreMapmaker: the host's own document (.plr).
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace PinloreMapmaker {

// Imports and exports .plr files with templates turned off; no point limits are given here.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "PinloreMapmaker",
    .pszDescription = "PinloreMapmaker Plugin",
    .pszGuid = "E976CABE-EACC-4E73-9A78-2E325721A3EE",
    .extensions = {".plr"},
    .bCanImport = TRUE, .bCanExport = TRUE,
    .options = {.bTemplates = false},
    .version = data_plugin::Version("PinloreMapmaker.dll", "PinloreMapmaker Plugin"),
};

}  // namespace PinloreMapmaker

// Registers the module under the PinloreMapmaker name with this description.
PINLORE_DATA_PLUGIN(PinloreMapmaker, kDeliverable);
