// Larch: identity, capabilities and limits, and the module's application object.
// Fields: display name, description, GUID text; extensions, flags A R W T O, default and maximum point limit
#include <data_plugin/main_app.h>

#include "MyGrid.h"
#include "MyOption.h"
#include "MyPlugin.h"

PINLORE_DATA_PLUGIN_MODULE(Larch,
    ("Clarion PNT 550", "Clarion PNT 550", "6CC268EB-2F30-4AFE-84B7-23BE8EE0C438",
     {".pnt"}, TRUE, TRUE, TRUE, FALSE, FALSE, 550, 550));
