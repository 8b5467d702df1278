// Yucca: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Yucca,
    ("KENWOOD MEM", "KENWOOD MEM Plugin", "71F72524-1AC6-451A-9948-DDABF3E40F16",
     {".mem"}, FALSE, TRUE, FALSE, FALSE, FALSE, 100, 100));
