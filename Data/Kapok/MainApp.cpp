// Kapok: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Kapok,
    ("Pioneer PNT 1.02", "Pioneer PNT 1.02 Plugin", "170EA499-B59C-4472-B159-B7AB1DF50E38",
     {".pnt"}, TRUE, TRUE, TRUE, FALSE, FALSE, 100, 100));
