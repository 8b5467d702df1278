/*
 * Runs the grid verb: loads a data plug-in and prints each value list it gives the host's point
 * grid, then its column profile. Name lists go through PrintNames, with lengths taken from the
 * host's ListCounts except for distances, whose count the plug-in gives. Marks go through
 * PrintMarks as a tree. The column lines are generated from the PINLORE_WIDTH_COLUMNS and
 * PINLORE_GRID_COLUMNS macro lists, so a column added there appears here without any change to
 * this code.
 */
#include <functional>
#include <ostream>

#include "pinhost.h"
#include "ui/win_ui.h"

namespace pinhost {
namespace {

// A list that is off or has no names prints "-". Otherwise count entries are printed with their
// index, and a null name prints as empty.
void PrintNames(std::ostream& o, const char* title, BOOL on, char** names, int count) {
    o << title;
    if (!on || names == nullptr) {
        o << ": -\n";
        return;
    }
    o << " (" << count << "):\n";
    for (int i = 0; i < count; ++i) o << "  " << i << "\t" << Utf8(names[i] ? names[i] : "") << "\n";
}

// Rows under their parent, headings marked; a mark shows its number, which is what the point field Mark holds.
void PrintMarks(std::ostream& o, const _MARK2D* rows, int count) {
    // Folders keep -1 and every other row gets a running number in row order, so folder, mark,
    // folder, mark are numbered -1, 0, -1, 1.
    std::vector<int> number(static_cast<size_t>(count), -1);
    for (int i = 0, k = 0; i < count; ++i)
        if (!rows[i].bFolder) number[static_cast<size_t>(i)] = k++;
    // Each row is printed at most once, even where parent links loop back.
    std::vector<bool> printed(static_cast<size_t>(count), false);
    std::function<void(int, int)> print = [&](int parent, int depth) {
        for (int i = 0; i < count; ++i) {
            if (rows[i].nParent != parent || printed[static_cast<size_t>(i)]) continue;
            printed[static_cast<size_t>(i)] = true;
            o << std::string(static_cast<size_t>(2 + 2 * depth), ' ');
            if (rows[i].bFolder) o << "[" << Utf8(rows[i].pszName ? rows[i].pszName : "") << "]";
            else o << "mark " << number[static_cast<size_t>(i)] << "\t" << Utf8(rows[i].pszName ? rows[i].pszName : "");
            o << "\timage " << rows[i].nImage << "\n";
            // Depth stops at 8 so that a deep or looping tree cannot recurse without end; rows
            // below the cap stay unprinted.
            if (depth < 8) print(i, depth + 1);
        }
    };
    print(-1, 0);
    // This also lists rows cut off by the depth cap or caught in a parent loop that no root
    // reaches.
    for (int i = 0; i < count; ++i)  // rows whose parent is not a row of the list
        if (!printed[static_cast<size_t>(i)]) o << "  (parent " << rows[i].nParent << ") row " << i << "\n";
}

}  // namespace

int Verb_grid(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost grid PLUGIN\n"
        "Prints every value list the plug-in gives the host's point grid, and its column profile.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {}, 1, 1, &code);
    if (!args) return code;
    std::string error;
    pinlore::host::Plugin* plugin = ctx.Plugin(args->positional[0], true, &error);
    if (!plugin) return Fail(ctx, error);
    const DataDllFunction& t = plugin->Entries();
    const pinlore::host::ListCounts& n = ctx.Host().Counts();
    std::ostream& o = ctx.out;

    o << "Groups: editable " << t.GetFirstEditableGroup() << " to " << t.GetLastEditableGroup() << ", format's count "
      << t.GetGroupCount() << "\n";
    PrintNames(o, "Group names", t.IsGroupListEnabled(), t.GetGroupNames(), n.groups);
    HIMAGELIST images = t.GetMarkImageList();
    o << "Marks";
    if (!t.IsMarkListEnabled() || t.GetMarks() == nullptr) {
        o << ": -\n";
    } else {
        // The row count comes from the plug-in, not from the host's counts.
        o << " (" << t.GetMarkCount() << " rows, ";
        if (images) o << ImageList_GetImageCount(images) << " images):\n";
        else o << "no image list):\n";
        PrintMarks(o, t.GetMarks(), t.GetMarkCount());
    }
    PrintNames(o, "Sounds", t.IsSoundListEnabled(), t.GetSoundNames(), n.sounds);
    // Distances have no enable flag, so a positive count is taken as on.
    PrintNames(o, "Distances", t.GetDistanceCount() > 0, t.GetDistanceNames(), t.GetDistanceCount());
    PrintNames(o, "Decorations", t.IsDecorationListEnabled(), t.GetDecorationNames(), n.decorations);
    PrintNames(o, "3D marks", t.IsMark3DListEnabled(), t.GetMark3DNames(), n.mark3d);
    PrintNames(o, "3D sizes", t.IsMark3DSizeListEnabled(), t.GetMark3DSizeNames(), n.mark3d_sizes);
    PrintNames(o, "3D angles", t.IsMark3DAngleListEnabled(), t.GetMark3DAngleNames(), n.mark3d_angles);

    o << "Column profile (flag, width, title):\n";
// Prints only the width columns whose stringized name starts with Leading or is Area or
// Prefecture, with "-" in the flag place and no title; the X argument is unused by both macros.
#define PINHOST_LEAD_(X, c)                                                                        \
    if (std::string(#c).rfind("Leading", 0) == 0 || std::string(#c) == "Area" || std::string(#c) == "Prefecture") \
        o << "  " << #c << "\t-\t" << t.GetWidth##c() << "\n";
    PINLORE_WIDTH_COLUMNS(PINHOST_LEAD_, _)
#undef PINHOST_LEAD_
#define PINHOST_COLUMN_(X, c) \
    o << "  " << #c << "\t" << t.GetFlag##c() << "\t" << t.GetWidth##c() << "\t" << Utf8(t.GetTitle##c()) << "\n";
    PINLORE_GRID_COLUMNS(PINHOST_COLUMN_, _)
#undef PINHOST_COLUMN_
    return 0;
}

}  // namespace pinhost
