// Birch: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Birch,
    ("KENWOOD XML", "KENWOOD XML Plugin", "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3",
     {".xml"}, TRUE, TRUE, TRUE, FALSE, FALSE, 100, 100));
