// Olive: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit;
// point-limit choices, car-mode ids, application-data folder offered as a folder record and its label
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Olive,
    ("Olive", "Olive Plugin", "2390C2EA-5DA5-4299-BDFC-A27B8D547814",
     {".llx", ".dat"}, FALSE, TRUE, FALSE, FALSE, FALSE, 1, 1,
     {}, {}, "IPC MapFan Common", "Olive"));
