// Sequoia: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Sequoia,
    ("MioMap CSV", "MioMap CSV Plugin", "CBA4E957-0277-4E38-8D3C-66BC5A8FC463",
     {".csv"}, TRUE, TRUE, TRUE, FALSE, FALSE, -1, -1));
