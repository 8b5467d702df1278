// One POIX point whose file is large: a long note with line breaks and tabs, and many elements the reader
// passes by, each a media tag written with the full-width space. The import against the parse alone (its floor),
// at two sizes, to show both grow with the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/host.h"
#include "module_bench.h"
#include "xml/xml_document.h"

namespace {

std::string MakeFile(int kilobytes) {
    std::string note, skipped;
    while (static_cast<int>(note.size()) < kilobytes * 512) note += "ソース表示\tの\r\n予定 &amp; メモ\n";
    while (static_cast<int>(skipped.size()) < kilobytes * 512)
        skipped += "<x><optional-media　format=\"HONDA_SOUND\" id=\"0x1A\"/></x>\r\n";
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<poix><format><time>2005-06-01T12:34:56+09:00</time>"
           "</format><poi><point><pos><lat>35,40,30</lat><lon>139.5</lon></pos></point><name><nb>ソーラー</nb></name>"
           "<note>" + note + "</note></poi>" + skipped +
           "<linkfile><optional-media　format=\"HONDA_SOUND\" id=\"0x1A\"><activate-condition><activate-direction>"
           "<dcenter>90</dcenter></activate-direction></activate-condition></optional-media></linkfile></poix>\r\n";
}

// One file per size, beside the module's own path.
struct Setup : bench::ModuleBench {
    std::map<int, std::string> paths, texts;

    Setup() : ModuleBench(EBONY_SO, "poix_bench", "") {}
    ~Setup() {
        for (const auto& [size, file] : paths) std::filesystem::remove(file);
    }
    const std::string& Text(int kilobytes) {
        if (!texts.count(kilobytes)) {
            texts[kilobytes] = MakeFile(kilobytes);
            paths[kilobytes] = path + "_" + std::to_string(kilobytes) + ".poix";
            std::ofstream(paths[kilobytes], std::ios::binary) << texts[kilobytes];
        }
        return texts[kilobytes];
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_EbonyImport(benchmark::State& state) {
    Setup& s = Shared();
    const int kb = static_cast<int>(state.range(0));
    const std::string& text = s.Text(kb);
    for (auto _ : state) {
        if (!s.host.ImportFile(*s.module, s.paths[kb])) state.SkipWithError("import failed");
        if (s.host.Store().points.size() != 1) state.SkipWithError("no point");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The floor: the parse of the text as the reader hands it over, its media tags already mended.
void BM_ParseSameText(benchmark::State& state) {
    Setup& s = Shared();
    std::string text = s.Text(static_cast<int>(state.range(0)));
    const std::string broken = "optional-media　format", mended = "optional-media format";
    for (size_t at = text.find(broken); at != std::string::npos; at = text.find(broken, at + mended.size()))
        text.replace(at, broken.size(), mended);
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.SetText(text.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_EbonyImport)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseSameText)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
