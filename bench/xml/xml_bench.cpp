// Parses generated point XML of 1, 10 and 100 MB with CXmlDocument and with pugixml in the same run, beside
// the floor of any parser: one memchr pass over the text for '<'.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "xml/xml_document.h"

namespace {

// One point a record, laid out as the writers do: one element a line, tab-indented.
std::string MakePoints(size_t bytes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<points version=\"1.0\">\r\n";
    char buf[512];
    for (unsigned i = 0; text.size() < bytes; ++i) {
        std::snprintf(buf, sizeof buf,
                      "\t<point id=\"%u\" group=\"%u\">\r\n"
                      "\t\t<name>ソース地点 %u</name>\r\n"
                      "\t\t<reading>ｿｰｽﾁﾃﾝ</reading>\r\n"
                      "\t\t<lat>35.%06u</lat>\r\n"
                      "\t\t<lon>139.%06u</lon>\r\n"
                      "\t\t<date>2026/12/%02u</date>\r\n"
                      "\t\t<mark>%u</mark>\r\n"
                      "\t\t<memo>表示 &amp; 予定 &lt;%u&gt;</memo>\r\n"
                      "\t</point>\r\n",
                      i, i % 16, i, (i * 7919u) % 1000000u, (i * 104729u) % 1000000u, i % 28 + 1, i % 1098, i);
        text += buf;
    }
    text += "</points>\r\n";
    return text;
}

const std::string& Points(int megabytes) {
    static std::string texts[3];
    const int slot = megabytes == 1 ? 0 : megabytes == 10 ? 1 : 2;
    if (texts[slot].empty()) texts[slot] = MakePoints(static_cast<size_t>(megabytes) << 20);
    return texts[slot];
}

// Fresh: a new document per parse, as every reader does; its memory is first touched inside the loop.
// The reader's way in: the file's bytes read into a CString (one copy, as pugixml's load_buffer makes)
// and handed over.
void BM_CXmlDocument(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CXmlDocument doc;
        CString read(text.data(), static_cast<int>(text.size()));
        if (!doc.SetText(std::move(read))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Pugixml(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Reused: one document parses again and again, so the parse runs on memory already in place; the text is
// copied into the document's buffer each time.
void BM_CXmlDocumentReused(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    CXmlDocument doc;
    for (auto _ : state) {
        if (!doc.SetText(text.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The parse alone, on the document's own text: the index is rebuilt in place, nothing is copied. This is
// the one to hold against the memchr floor, which reads the text once and writes nothing.
void BM_CXmlDocumentParse(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    CXmlDocument doc;
    doc.SetText(text.c_str());
    for (auto _ : state) {
        if (!doc.Parse()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.GetRecordCount());
    }
    // The index beside the text: records and their bytes per byte of text.
    state.counters["records"] = doc.GetRecordCount();
    state.counters["index/text"] = static_cast<double>(doc.GetRecordCount()) * sizeof(XmlStoredRecord) /
                                   static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_PugixmlReused(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    pugi::xml_document doc;
    for (auto _ : state) {
        if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// The floor: find every '<' of the text, nothing else.
void BM_MemchrFloor(benchmark::State& state) {
    const std::string& text = Points(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const char* p = text.data();
        const char* const end = p + text.size();
        size_t count = 0;
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_MemchrFloor)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CXmlDocument)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CXmlDocumentReused)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CXmlDocumentParse)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlReused)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
