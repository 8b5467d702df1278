// Rowan: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Rowan,
    ("Clarion PNT 250", "Clarion PNT 250", "EBA48A10-4119-47BF-B435-13D032A1D991",
     {".pnt"}, TRUE, TRUE, TRUE, FALSE, FALSE, 250, 250));
