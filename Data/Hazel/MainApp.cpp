// Hazel: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Hazel,
    ("Pioneer DAT", "Pioneer DAT Plugin", "D84D901E-9994-4229-AE46-8F13A6B0A2A6",
     {".dat"}, TRUE, TRUE, TRUE, FALSE, FALSE, 1000, 1000));
