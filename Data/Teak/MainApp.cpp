// Teak: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Teak,
    ("Pioneer V03", "Pioneer V03 Plugin", "F5C6BECF-8150-49FD-A8EC-09C122979BBB",
     {".v03"}, FALSE, TRUE, FALSE, FALSE, FALSE, 200, 200));
