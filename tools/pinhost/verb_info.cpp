/*
 * Runs the info verb: prints one data plug-in's identity, capabilities, point limits, a summary of
 * its grid value lists and its file's version resource. A name that no data plug-in has is tried
 * as a map plug-in, which InfoOfMap prints with its map capabilities and the same version section.
 * When both lookups fail, the reason is chosen by comparing each error with the text NoPluginIn
 * gives for a plug-in that is simply not there. PrintVersion reads the resource through the Win32
 * version API in three steps: translation, six named strings, then the fixed info.
 */
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pinhost.h"
#include "platform/version.h"
#include "platform/win_errors.h"

namespace pinhost {
namespace {

// -1 stands for no limit; any other value, 0 included, prints as its number.
std::string Limit(int n) { return n == -1 ? "none" : std::to_string(n); }
const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Each DWORD holds two 16-bit parts, high part first: ms 0x00020003 and ls 0x00040005 give
// 2.3.4.5.
std::string Dotted(DWORD ms, DWORD ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

// The version resource of the module's file, read as a host reads it.
void PrintVersion(std::ostream& o, const std::string& path) {
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    std::vector<unsigned char> block(size);
    // A size of 0 short-circuits before GetFileVersionInfoA is called, and GetLastError then gives
    // the reason from the size query.
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
        o << "Version:        none (error " << GetLastError() << ")\n";
        return;
    }
    LPVOID value = nullptr;
    UINT len = 0;
    // The entry is a language WORD followed by a code page WORD; fewer than 4 bytes cannot hold
    // both.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len) || len < 4) {
        o << "Version:        no translation\n";
        return;
    }
    const WORD* translation = static_cast<const WORD*>(value);
    // Holds eight hex digits and the terminator: language 0x0409 and code page 1200 give 040904b0,
    // the key under StringFileInfo.
    char code[9];
    std::snprintf(code, sizeof code, "%04x%04x", translation[0], translation[1]);
    // The first four characters are the language; the code page is printed in decimal.
    o << "Version:        language 0x" << std::string(code, 4) << ", code page " << translation[1] << "\n";
    for (const char* name :
         {"FileVersion", "ProductVersion", "FileDescription", "InternalName", "OriginalFilename", "ProductName"}) {
        const std::string query = std::string("\\StringFileInfo\\") + code + "\\" + name;
        // Pads each name to 18 columns; the longest, OriginalFilename, has 16 letters, so the
        // padding never goes negative.
        o << "  " << name << std::string(18 - std::char_traits<char>::length(name), ' ')
          << (VerQueryValueA(block.data(), query.c_str(), &value, &len) ? Utf8(static_cast<const char*>(value))
                                                                          : std::string("-"))
          << "\n";
    }
    // The root query gives VS_FIXEDFILEINFO, and its length is checked before the fields are read.
    if (VerQueryValueA(block.data(), "\\", &value, &len) && len >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        o << "  Fixed info        file " << Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS) << ", product "
          << Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS) << "\n";
    }
}

int InfoOfMap(Context& ctx, const pinlore::host::MapPlugin& plugin) {
    pinlore::host::MapIdentity id = plugin.ReadIdentity();
    ctx.out << "Plug-in:        " << plugin.FileStem() << " (" << Shown(plugin.Path()) << "), a map\n"
            << "Display name:   " << Utf8(id.display_name) << "\n"
            << "Description:    " << Utf8(id.description) << "\n"
            << "GUID:           " << id.guid << "\n"
            << "Show map:       " << YesNo(id.can_show_map) << "\n"
            << "Read point:     " << YesNo(id.can_read_point) << "\n"
            << "Write point:    " << YesNo(id.can_write_point) << "\n";
    PrintVersion(ctx.out, plugin.Path());
    return 0;
}

}  // namespace

int Verb_info(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost info PLUGIN\n"
        "Shows one plug-in: identity, capabilities and version resource; for a data plug-in also its point limits\n"
        "and the value lists it gives the host's grid. A name that no data plug-in has is looked for among the maps.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 1, 1, &code);
    if (!args) return code;
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(args->positional[0], true, &error);
    if (!plugin) {
        std::string map_error;
        pinlore::host::MapPlugin* map = ctx.MapPlugin(args->positional[0], false, &map_error);
        if (map) return InfoOfMap(ctx, *map);
        // Looked for in both folders: the reason names both, or the one that says more than "not there".
        const std::string& name = args->positional[0];
        // When both are missing, one message names both folders. Otherwise the error reported is
        // the one that is not a plain not-there, and it is the data error when neither is.
        const bool no_data = error == NoPluginIn(name, ctx.plugin_dir);
        const bool no_map = map_error == NoPluginIn(name, ctx.map_plugin_dir);
        if (no_data && no_map)
            return Fail(ctx, error + ", nor a map plug-in in " + (ctx.map_plugin_dir.empty() ? "(no folder)" : ctx.map_plugin_dir));
        return Fail(ctx, no_data ? map_error : error);
    }
    pinlore::host::Identity id = plugin->ReadIdentity();
    const DataDllFunction& t = plugin->Entries();
    std::ostream& o = ctx.out;
    o << "Plug-in:        " << plugin->FileStem() << " (" << Shown(plugin->Path()) << ")\n"
      << "Display name:   " << Utf8(id.display_name) << "\n"
      << "Description:    " << Utf8(id.description) << "\n"
      << "GUID:           " << id.guid << "\n"
      << "Extensions:    ";
    // Each extension is printed after a space, which is why the label above is one space short.
    for (const std::string& e : id.extensions) o << " " << Utf8(e);
    o << "\nFilter:         " << Utf8(id.filter) << "\n";
    for (const auto& f : id.folders) o << "Folder:         " << Utf8(f.name) << ": " << Utf8(f.path) << "\n";
    // The current limit is asked of the plug-in now; the upper bound and whether the user chooses
    // it come from the identity.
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
        // Pads names to 14 columns; decorations, the longest at 11 letters, still gets padding.
        o << "  " << name << std::string(14 - std::char_traits<char>::length(name), ' ') << (on ? detail : "-") << "\n";
    };
    // Groups show the host's count, the editable range and the format's own count; each other list
    // shows one count.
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
    PrintVersion(o, plugin->Path());
    return 0;
}

}  // namespace pinhost
