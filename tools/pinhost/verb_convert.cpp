/*
 * Runs the convert verb: reads IN as format A into the host's point store, then writes that same
 * store to OUT as format B. Each side uses the host's own CSV or JSON code when its name is csv or
 * json in any case, and a plug-in import or export otherwise. All options and names are checked
 * before anything is read. The --points choice is parsed early but applied only when writing,
 * against the number of points the read left in the store.
 */
#include <cctype>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"

namespace pinhost {

int ImportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path);
int ExportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path, const std::string& source,
                     const PointChoice* choice, HandedOver* handed_over);
bool PointsOption(Context& ctx, const Args& args, const char* usage, std::optional<PointChoice>* choice,
                  int* exit_code);
bool InstallAnswer(Context& ctx, const Args& args, std::string* error);

namespace {

// "csv" and "json" name the host's own files; anything else is a plug-in.
std::optional<pinlore::host::PointFormat> HostFormat(std::string name) {
    // Lower-casing through unsigned char keeps std::tolower defined for bytes above 127, so CSV or
    // Json also name the host's formats.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "csv") return pinlore::host::PointFormat::Csv;
    if (name == "json") return pinlore::host::PointFormat::Json;
    return std::nullopt;
}

// The document with only the chosen points, for the host's own files.
pinlore::host::PointStore Chosen(const pinlore::host::PointStore& store, const PointSelection& chosen) {
    // When index_list is present it wins over the range. Otherwise first and end are a half-open
    // range of positions in store.points, so first 2 and end 5 copy positions 2, 3 and 4.
    pinlore::host::PointStore kept;
    kept.navi_guid = store.navi_guid;
    kept.source_time = store.source_time;
    if (!chosen.index_list) {
        for (int i = chosen.first; i < chosen.end; ++i) kept.points.push_back(store.points[static_cast<size_t>(i)]);
    } else {
        for (int i : *chosen.index_list) kept.points.push_back(store.points[static_cast<size_t>(i)]);
    }
    return kept;
}

}  // namespace

int Verb_convert(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost convert --from A IN --to B OUT [--answer ITEM] [--points LIST]\n"
        "Reads IN as A and writes OUT as B; A and B are plug-ins, or csv / json for the host's own files.\n"
        "--answer: as for import, the answer to a question A asks while reading.\n"
        "--points: only these points, by number in IN from 1 (1-100, 5,9,20-40); a plug-in B that keeps at most\n"
        "so many points refuses more.\n";
    int code = 0;
    // Exactly two positional names are taken, IN and OUT; when parsing fails the reason is already
    // printed and code holds the exit code.
    auto args = ParseArgs(ctx, words, usage, {}, {"--from", "--to", "--answer", "--points"}, 2, 2, &code);
    if (!args) return code;
    if (!args->Has("--from") || !args->Has("--to")) {
        ctx.err << "pinhost: convert needs --from and --to\n" << usage;
        return 2;
    }
    if (int refused = RefuseUnusableNames(ctx, args->positional)) return refused;
    std::optional<PointChoice> choice;
    if (!PointsOption(ctx, *args, usage, &choice, &code)) return code;
    const std::string& from = args->options["--from"];
    const std::string& to = args->options["--to"];
    const std::string& in = args->positional[0];
    const std::string& out = args->positional[1];
    // Only a name that a plug-in will handle is refused for a backslash; a csv or json side skips
    // this check.
    for (const auto& [format, name] : {std::pair{from, in}, std::pair{to, out}})
        if (!HostFormat(format))
            if (int refused = RefuseBackslash(ctx, name)) return refused;
    std::string error;
    // Installed before reading, so that a question the reading plug-in asks is answered.
    if (!InstallAnswer(ctx, *args, &error)) return Refuse(ctx, error);
    pinlore::host::PointStore& store = ctx.Host().Store();
    // Either branch fills store; a nonzero rc from the plug-in import is an exit code whose reason
    // is already printed.
    if (auto f = HostFormat(from)) {
        if (int refused = RefuseDevice(ctx, in, "")) return refused;
        if (!pinlore::host::LoadPointsFile(in, *f, store, &error)) return Fail(ctx, error);
    } else if (int rc = ImportWithPlugin(ctx, from, in)) {
        return rc;
    }
    HandedOver handed_over;
    // Host formats select and trim the points here; a plug-in instead gets the raw choice and does
    // its own selection and point-limit check.
    if (auto f = HostFormat(to)) {
        auto chosen = SelectPoints(choice ? &*choice : nullptr, store.points.size(), in, &error);
        if (!chosen) return Refuse(ctx, error);
        // A selection that covers every point saves the store itself; otherwise Chosen builds a
        // copy holding only the chosen points.
        if (!pinlore::host::SavePointsFile(chosen->Count() == store.points.size() ? store : Chosen(store, *chosen),
                                           out, *f, &error))
            return Fail(ctx, error);
        handed_over.points = chosen->Count();
    } else if (int rc = ExportWithPlugin(ctx, to, out, in, choice ? &*choice : nullptr, &handed_over)) {
        return rc;
    }
    ctx.EndProgress();
    ctx.Status(out) << "converted " << PointsWritten(handed_over) << " from " << Shown(in) << " to " << Shown(out)
                    << LeftOut(handed_over) << "\n";
    return 0;
}

}  // namespace pinhost
