// Aspen: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Aspen,
    ("Pioneer V04", "Pioneer V04 Plugin", "0D784444-25F0-417C-9860-ADCBC1D8580C",
     {".v04"}, TRUE, TRUE, TRUE, FALSE, FALSE, 200, 200));
