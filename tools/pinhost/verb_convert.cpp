#include <cctype>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"

namespace pinhost {

int ImportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path);
int ExportWithPlugin(Context& ctx, const std::string& plugin_name, const std::string& path);
bool InstallAnswer(Context& ctx, const Args& args, std::string* error);

namespace {

// "csv" and "json" name the host's own files; anything else is a plug-in.
std::optional<pinlore::host::PointFormat> HostFormat(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "csv") return pinlore::host::PointFormat::Csv;
    if (name == "json") return pinlore::host::PointFormat::Json;
    return std::nullopt;
}

}  // namespace

int Verb_convert(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost convert --from A IN --to B OUT [--answer ITEM]\n"
        "Reads IN as A and writes OUT as B; A and B are plug-ins, or csv / json for the host's own files.\n"
        "--answer: as for import, the answer to a question A asks while reading.\n";
    int code = 0;
    auto args = ParseArgs(ctx, words, usage, {}, {"--from", "--to", "--answer"}, 2, 2, &code);
    if (!args) return code;
    if (!args->Has("--from") || !args->Has("--to")) {
        ctx.err << "pinhost: convert needs --from and --to\n" << usage;
        return 2;
    }
    const std::string& from = args->options["--from"];
    const std::string& to = args->options["--to"];
    const std::string& in = args->positional[0];
    const std::string& out = args->positional[1];
    std::string error;
    if (!InstallAnswer(ctx, *args, &error)) return Refuse(ctx, error);
    if (auto f = HostFormat(from)) {
        if (!pinlore::host::LoadPointsFile(in, *f, ctx.Host().Store(), &error)) return Fail(ctx, error);
    } else if (int rc = ImportWithPlugin(ctx, from, in)) {
        return rc;
    }
    if (auto f = HostFormat(to)) {
        if (!pinlore::host::SavePointsFile(ctx.Host().Store(), out, *f, &error)) return Fail(ctx, error);
    } else if (int rc = ExportWithPlugin(ctx, to, out)) {
        return rc;
    }
    ctx.EndProgress();
    ctx.Status(out) << "converted " << ctx.Host().Store().points.size() << " points from " << in << " to " << out << "\n";
    return 0;
}

}  // namespace pinhost
