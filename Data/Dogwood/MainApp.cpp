// Dogwood: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit;
// point-limit choices, car-mode ids, application-data folder offered as a folder record and its label
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Dogwood,
    ("Panasonic PMF", "Panasonic PMF Plugin", "6990123D-F0B9-4F01-8908-A3C9FC286CBA",
     {".pmf"}, TRUE, TRUE, TRUE, FALSE, TRUE, 200, -1,
     {200, 2000, -1}, {}));
