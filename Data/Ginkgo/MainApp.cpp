// Ginkgo: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Ginkgo,
    ("ALPINE XML", "ALPINE XML Plugin", "0B9F7017-2577-4FC2-8982-A48509A7D2AB",
     {".xml"}, FALSE, TRUE, FALSE, FALSE, FALSE, 100, 100));
