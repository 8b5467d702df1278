// Cedar: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Cedar,
    ("its-moNaviPC XML", "its-moNaviPC XML Plugin", "9FF18FB8-A52B-4A54-8293-72119AF3C98E",
     {".xml"}, TRUE, TRUE, TRUE, FALSE, FALSE, -1, -1));
