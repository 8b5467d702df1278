// pinhost convert of N generated points (.plr to .plr, and Alder to Cedar: Alder keeps at most 600 points, Cedar
// writes the same GLORIE XML in its own dialect without a limit) as a person runs it, a child
// process whose wall time and resident peak (from /usr/bin/time) are taken, beside the floor of the same run: the
// file's bytes read into a freshly allocated buffer and written out again. In process: the GLORIE import and
// export beside a one-shot CXmlDocument parse of the same text, without and with reading the file first. The
// ratios are printed after the runs.
// CONVERT_BENCH_POINTS sets N (100 000 by default).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "xml/xml_document.h"

extern char** environ;

namespace {

using pinlore::host::Field;
using pinlore::host::Point;

const int kPoints = [] {
    const char* v = std::getenv("CONVERT_BENCH_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}();

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Seconds per run and peak KiB of each measured thing, for the ratios at the end.
std::map<std::string, double> g_seconds;
std::map<std::string, long> g_peak_kib;

Point MakePoint(int n) {
    char buf[64];
    Point p;
    p.SetInt(Field::Id, n + 1);
    p.SetInt(Field::SaveFlag, 1);
    p.SetInt(Field::Group, n % 12);
    p.SetInt(Field::Mark, n % 1098);
    p.SetInt(Field::Sound, n % 7);
    std::snprintf(buf, sizeof buf, "東京駅前ソフト店 %d", n);
    p.SetText(Field::Name, buf);
    p.SetText(Field::Reading, "ﾄｳｷｮｳｴｷﾏｴｿﾌﾄﾃﾝ");
    std::snprintf(buf, sizeof buf, "東京都千代田区丸の内一丁目%d番", n % 9 + 1);
    p.SetText(Field::Address, buf);
    std::snprintf(buf, sizeof buf, "03-1234-%04d", 1000 + n % 9000);
    p.SetText(Field::Tel, buf);
    p.SetText(Field::Zip, "100-0005");
    std::snprintf(buf, sizeof buf, "35.%06d", (n * 7919) % 1000000);
    p.SetText(Field::Latitude, buf);
    std::snprintf(buf, sizeof buf, "139.%06d", (n * 104729) % 1000000);
    p.SetText(Field::Longitude, buf);
    p.SetText(Field::Distance, "300");
    p.SetText(Field::Comment, "駐車場あり & 定休日：水曜");
    p.SetDateTime({2024, n % 12 + 1, n % 28 + 1, n % 24, n % 60, n % 60});
    return p;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string s(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

struct Setup {
    std::string dir, plr, xml, registry;

    Setup() {
        dir = (std::filesystem::temp_directory_path() / ("convert_bench_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        plr = dir + "/in.plr";
        xml = dir + "/in.xml";
        registry = dir + "/registry.reg";
        pinlore::host::Host host;
        host.SetCallLogging(false);
        std::string error;
        auto plr_module = pinlore::host::Plugin::Load(PLR_SO, &error);
        auto alder = pinlore::host::Plugin::Load(ALDER_SO, &error);
        if (!plr_module || !alder || !plr_module->Initialize(host.Table()) || !alder->Initialize(host.Table())) {
            std::fprintf(stderr, "cannot load the modules: %s\n", error.c_str());
            std::exit(1);
        }
        host.Store().navi_guid = "E976CABE-EACC-4E73-9A78-2E325721A3EE";
        for (int n = 0; n < kPoints; ++n) host.Store().points.push_back(MakePoint(n));
        if (!host.ExportFile(*plr_module, plr) || !host.ExportFile(*alder, xml)) {
            std::fprintf(stderr, "cannot write the inputs\n");
            std::exit(1);
        }
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

double FileMiB(const std::string& path) { return std::filesystem::file_size(path) / (1024.0 * 1024.0); }

// Runs pinhost with the words under /usr/bin/time, which reports the resident peak of pinhost alone (a
// child spawned from this process would count this process's pages too); false unless it exits 0.
bool RunPinhost(const std::vector<std::string>& words, long* peak_kib) {
    const std::string report = Shared().dir + "/peak.txt";
    std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", report, PINHOST_EXE,
                                    "--registry", Shared().registry};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    std::ifstream(report) >> *peak_kib;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Convert(benchmark::State& state, const char* key, const char* from, const char* to, const std::string& in) {
    Setup& s = Shared();
    const std::string out = s.dir + "/out" + in.substr(in.rfind('.'));
    long peak = 0;
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        if (!RunPinhost({"convert", "--from", from, in, "--to", to, out}, &peak))
            state.SkipWithError("pinhost convert failed");
        total += Now() - t0;
    }
    g_seconds[key] = total / static_cast<double>(state.iterations());
    g_peak_kib[key] = peak;
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["file_MiB"] = FileMiB(in);
    if (std::string(from) == to) state.counters["same_bytes"] = ReadAll(in) == ReadAll(out);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The file's bytes into a buffer allocated for this run, and out to a new file.
void Floor(benchmark::State& state, const char* key, const std::string& in) {
    const std::string out = Shared().dir + "/floor.out";
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        std::FILE* f = std::fopen(in.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        size_t size = static_cast<size_t>(std::ftell(f));
        std::fseek(f, 0, SEEK_SET);
        std::unique_ptr<char[]> bytes(new char[size]);
        bool ok = std::fread(bytes.get(), 1, size, f) == size;
        std::fclose(f);
        std::FILE* o = std::fopen(out.c_str(), "wb");
        ok = ok && o && std::fwrite(bytes.get(), 1, size, o) == size;
        if (o) ok = std::fclose(o) == 0 && ok;
        if (!ok) state.SkipWithError("copy failed");
        total += Now() - t0;
    }
    g_seconds[key] = total / static_cast<double>(state.iterations());
}

void BM_FloorPlr(benchmark::State& state) { Floor(state, "floor_plr", Shared().plr); }
void BM_ConvertPlr(benchmark::State& state) { Convert(state, "convert_plr", "PinloreMapmaker", "PinloreMapmaker", Shared().plr); }
void BM_FloorXml(benchmark::State& state) { Floor(state, "floor_xml", Shared().xml); }
void BM_ConvertXml(benchmark::State& state) { Convert(state, "convert_xml", "Alder", "Cedar", Shared().xml); }

// The GLORIE import and export in this process, and the parse they stand on.
struct InProcess {
    pinlore::host::Host host;
    std::unique_ptr<pinlore::host::Plugin> alder;
    InProcess() {
        std::string error;
        alder = pinlore::host::Plugin::Load(ALDER_SO, &error);
        if (!alder || !alder->Initialize(host.Table())) std::exit(1);
        host.SetCallLogging(false);
    }
};

// The file's text handed to a fresh document, which adopts it and parses it once; only the parse is timed.
void BM_XmlParse(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CString text(ReadAll(Shared().xml));
        state.ResumeTiming();
        double t0 = Now();
        CXmlDocument doc;
        if (!doc.SetText(std::move(text))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
        total += Now() - t0;
    }
    g_seconds["xml_parse"] = total / static_cast<double>(state.iterations());
}

// The same with the file read into a fresh text first, as a reader must before it parses.
void BM_XmlReadParse(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        CXmlDocument doc;
        if (!doc.SetText(CString(ReadAll(Shared().xml)))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
        total += Now() - t0;
    }
    g_seconds["xml_read_parse"] = total / static_cast<double>(state.iterations());
}

// The file read a MiB at a time into a streamed parse whose visitor only counts the root's children: what an
// import costs before it reads its points.
void BM_XmlStreamRead(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        std::FILE* f = std::fopen(Shared().xml.c_str(), "rb");
        std::unique_ptr<char[]> piece(new char[1 << 20]);
        CXmlDocument doc;
        int n = 0;
        const auto source = [&](CString& text, int room) {
            const size_t got = std::fread(piece.get(), 1, room < (1 << 20) ? room : (1 << 20), f);
            text.Insert(text.GetLength(), piece.get(), static_cast<int>(got));
            return got > 0;
        };
        if (!f || !doc.StreamText(source, [&](CXmlDocument& d) {
                while (d.NextChild(nullptr)) ++n;
            }))
            state.SkipWithError("parse failed");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(n);
        total += Now() - t0;
    }
    g_seconds["xml_stream_read"] = total / static_cast<double>(state.iterations());
}

void BM_GlorieImport(benchmark::State& state) {
    InProcess p;
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        if (!p.host.ImportFile(*p.alder, Shared().xml) || p.host.Store().points.size() != static_cast<size_t>(kPoints))
            state.SkipWithError("import failed");
        total += Now() - t0;
    }
    g_seconds["glorie_import"] = total / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_GlorieExport(benchmark::State& state) {
    InProcess p;
    if (!p.host.ImportFile(*p.alder, Shared().xml)) state.SkipWithError("import failed");
    const std::string out = Shared().dir + "/export.xml";
    double total = 0;
    for (auto _ : state) {
        double t0 = Now();
        if (!p.host.ExportFile(*p.alder, out)) state.SkipWithError("export failed");
        total += Now() - t0;
    }
    g_seconds["glorie_export"] = total / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_FloorPlr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPlr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlReadParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmlStreamRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlorieImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlorieExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// One line a figure, "name value", for people and for scripts/bench-convert.
void PrintSummary() {
    auto sec = [](const char* k) { return g_seconds.count(k) ? g_seconds[k] : 0.0; };
    auto ratio = [&](const char* a, const char* b) { return sec(b) > 0 ? sec(a) / sec(b) : 0.0; };
    std::printf("\nsummary points %d\n", kPoints);
    for (const auto& [k, v] : g_seconds) std::printf("seconds_%s %.6f\n", k.c_str(), v);
    for (const auto& [k, v] : g_peak_kib) std::printf("peak_MiB_%s %.1f\n", k.c_str(), v / 1024.0);
    const double per_point_kib = 0.4 * kPoints;
    const double plr_kib = std::filesystem::file_size(Shared().plr) / 1024.0;
    const double xml_kib = std::filesystem::file_size(Shared().xml) / 1024.0;
    std::printf("ratio_convert_plr_to_floor %.2f (goal <= 5)\n", ratio("convert_plr", "floor_plr"));
    std::printf("ratio_convert_xml_to_floor %.2f (goal <= 5)\n", ratio("convert_xml", "floor_xml"));
    std::printf("ratio_glorie_import_to_parse %.2f (goal <= 1.5)\n", ratio("glorie_import", "xml_parse"));
    std::printf("ratio_glorie_import_to_read_and_parse %.2f\n", ratio("glorie_import", "xml_read_parse"));
    std::printf("ratio_glorie_import_to_streamed_read_and_parse %.2f\n", ratio("glorie_import", "xml_stream_read"));
    std::printf("ratio_glorie_export_to_import %.2f (goal <= 2)\n", ratio("glorie_export", "glorie_import"));
    if (g_peak_kib.count("convert_plr"))
        std::printf("ratio_peak_plr_to_budget %.2f (goal <= 1; budget 3 x file + 0.4 KiB a point = %.1f MiB)\n",
                    g_peak_kib["convert_plr"] / (3 * plr_kib + per_point_kib), (3 * plr_kib + per_point_kib) / 1024);
    if (g_peak_kib.count("convert_xml"))
        std::printf("ratio_peak_xml_to_budget %.2f (goal <= 1; budget 3 x file + 0.4 KiB a point = %.1f MiB)\n",
                    g_peak_kib["convert_xml"] / (3 * xml_kib + per_point_kib), (3 * xml_kib + per_point_kib) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Shared();
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
