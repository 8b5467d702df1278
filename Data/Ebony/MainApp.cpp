// Ebony: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit;
// point-limit choices, car-mode ids, application-data folder offered as a folder record and its label
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Ebony,
    ("Ebony", "Ebony Plugin", "9269FA43-2962-4BB7-8C7C-35FC2BB0268C",
     {".poi", ".poix"}, FALSE, TRUE, FALSE, FALSE, FALSE, 1, 1,
     {}, {"EBONY_MODE_ODYSSEY", "EBONY_MODE_STEP", "EBONY_MODE_ACCORD"}));
