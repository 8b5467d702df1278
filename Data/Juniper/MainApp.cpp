// Juniper: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Juniper,
    ("Pioneer PNT 1.01", "Pioneer PNT 1.01 Plugin", "ECB3835F-B76F-4380-8B9B-63293320E3F5",
     {".pnt"}, TRUE, TRUE, TRUE, FALSE, FALSE, 100, 100));
