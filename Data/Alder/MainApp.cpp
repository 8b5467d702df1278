// Alder: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Alder,
    ("SONY XYZ", "SONY XYZ Plugin", "BEA22920-DAFF-4836-8C34-10BE26655897",
     {".xml"}, TRUE, TRUE, TRUE, FALSE, FALSE, 600, 600));
