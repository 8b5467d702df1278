// Willow: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Willow,
    ("Pioneer V01", "Pioneer V01 Plugin", "80A13FCF-32FB-48EF-861A-025B5332B50E",
     {".v01"}, FALSE, TRUE, FALSE, FALSE, FALSE, 200, 200));
