// PinloreMapmaker: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(PinloreMapmaker,
    ("PinloreMapmaker", "PinloreMapmaker Plugin", "E976CABE-EACC-4E73-9A78-2E325721A3EE",
     {".plr"}, FALSE, TRUE, TRUE, FALSE, FALSE, -1, -1));
