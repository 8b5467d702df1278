// The one list of verbs: one line a verb, whose function Verb_<name> its own file defines.
#include "pinhost.h"

// Each X(name, summary) line is one verb. Adding one needs a line here and a Verb_<name>
// definition, since both expansions below name that function. The order of the lines is the order
// of Verbs().
#define PINHOST_VERBS(X)                                                                   \
    X(plugins, "list the plug-ins of a folder with identity and capabilities")            \
    X(info, "show one plug-in: identity, capabilities, point limit, value lists")         \
    X(import, "read a file with a plug-in and print its points")                           \
    X(export, "write the points of a CSV or JSON file with a plug-in")                     \
    X(convert, "convert between two plug-ins' files or the host's CSV/JSON")              \
    X(compare, "compare point files field by field: which fields copies kept")             \
    X(grid, "print the value lists and column profile a plug-in gives the host's grid")   \
    X(options, "show a plug-in's option pages; type into them, apply and save")             \
    X(maps, "list the map plug-ins of a folder with identity and capabilities")           \
    X(showmap, "have a map plug-in show its map")                                          \
    X(gotopoint, "move a map plug-in's map to a point, and read it back")                 \
    X(readpoint, "read the centre of a map plug-in's map")                                 \
    X(mapscript, "run steps on a map plug-in (show, read, move, close ...) in one run")    \
    X(mapoptions, "show a map plug-in's option page; type into it, apply and save")

namespace pinhost {

// Expands to one declaration per verb, so the table below can take each function's address.
#define PINHOST_DECLARE_(name, summary) int Verb_##name(Context&, const std::vector<std::string>&);
PINHOST_VERBS(PINHOST_DECLARE_)
#undef PINHOST_DECLARE_

const std::vector<Verb>& Verbs() {
// Each entry pairs the stringized name, e.g. "mapscript", with its summary and its function.
#define PINHOST_ENTRY_(name, summary) {#name, summary, &Verb_##name},
    // Built once, on the first call, and returned by reference from then on.
    static const std::vector<Verb> verbs = {PINHOST_VERBS(PINHOST_ENTRY_)};
#undef PINHOST_ENTRY_
    return verbs;
}

}  // namespace pinhost
