#include <ostream>

#include "pinhost.h"

namespace pinhost {
namespace {

std::string Limit(int n) { return n == -1 ? "none" : std::to_string(n); }
const char* YesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

int Verb_info(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost info PLUGIN\n"
        "Shows one plug-in: identity, capabilities, point limits and the value lists it gives the host's grid.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 1, 1, &code);
    if (!args) return code;
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    pinlore::host::Identity id = plugin->ReadIdentity();
    const DataDllFunction& t = plugin->Entries();
    std::ostream& o = ctx.out;
    o << "Plug-in:        " << plugin->FileStem() << " (" << plugin->Path() << ")\n"
      << "Display name:   " << Utf8(id.display_name) << "\n"
      << "Description:    " << Utf8(id.description) << "\n"
      << "GUID:           " << id.guid << "\n"
      << "Extensions:    ";
    for (const std::string& e : id.extensions) o << " " << Utf8(e);
    o << "\nFilter:         " << Utf8(id.filter) << "\n";
    for (const auto& f : id.folders) o << "Folder:         " << Utf8(f.name) << ": " << Utf8(f.path) << "\n";
    o << "Import:         " << YesNo(id.can_import) << "\n"
      << "Export:         " << YesNo(id.can_export) << "\n"
      << "Export target:  " << YesNo(id.export_target) << "\n"
      << "Extra op:       " << YesNo(id.can_extra) << "\n"
      << "Point limit:    " << Limit(t.GetPointLimit()) << " (upper " << Limit(id.max_point_limit)
      << (id.point_limit_option ? ", the user's choice" : "") << ")\n";
    if (!id.point_limit_choices.empty()) {
        o << "Limit choices: ";
        for (int c : id.point_limit_choices) o << " " << Limit(c);
        o << "\n";
    }
    o << "Value lists:\n";
    auto list = [&](const char* name, bool on, const std::string& detail) {
        o << "  " << name << std::string(14 - std::char_traits<char>::length(name), ' ') << (on ? detail : "-") << "\n";
    };
    list("groups", t.IsGroupListEnabled(),
         std::to_string(ctx.Host().Counts().groups) + ", editable " + std::to_string(t.GetFirstEditableGroup()) + "-" +
             std::to_string(t.GetLastEditableGroup()) + ", format's count " + std::to_string(t.GetGroupCount()));
    list("marks", t.IsMarkListEnabled(), std::to_string(t.GetMarkCount()) + " rows");
    list("sounds", t.IsSoundListEnabled(), std::to_string(ctx.Host().Counts().sounds));
    list("distances", t.GetDistanceCount() > 0, std::to_string(t.GetDistanceCount()));
    list("decorations", t.IsDecorationListEnabled(), std::to_string(ctx.Host().Counts().decorations));
    list("3D marks", t.IsMark3DListEnabled(), std::to_string(ctx.Host().Counts().mark3d));
    list("3D sizes", t.IsMark3DSizeListEnabled(), std::to_string(ctx.Host().Counts().mark3d_sizes));
    list("3D angles", t.IsMark3DAngleListEnabled(), std::to_string(ctx.Host().Counts().mark3d_angles));
    return 0;
}

}  // namespace pinhost
