// A streamed parse against the whole-text parse of the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xml/xml_document.h"
#include "xml_test_util.h"

namespace {

// An element and everything below it: name, its text range's bytes, then its children.
std::string Describe(const CXmlDocument& doc, int record) {
    const auto r = doc.GetRecord(record);
    std::string out = Str(doc.GetElementName(record)) + "{" +
                      std::string(doc.GetText().GetString() + r->start, static_cast<size_t>(r->length)) + "}(";
    for (int c = r->firstChild; c; c = doc.GetRecord(c)->nextSibling) out += Describe(doc, c) + ",";
    return out + ")";
}

struct Outcome {
    bool ok = false;
    std::string error;
    std::vector<std::string> children;  // of the root, in order
    int visits = 0;
};

Outcome Whole(const std::string& text) {
    CXmlDocument doc;
    Outcome o;
    o.ok = doc.SetText(CString(text));
    o.error = Str(doc.GetError());
    const int root = doc.GetRecord(0)->firstChild;
    if (root)
        for (int c = doc.GetRecord(root)->firstChild; c; c = doc.GetRecord(c)->nextSibling)
            o.children.push_back(Describe(doc, c));
    return o;
}

Outcome Streamed(const std::string& text, int* maxRecords = nullptr) {
    CXmlDocument doc;
    Outcome o;
    // The whole text in one piece, into a window that holds it.
    bool given = false;
    const auto whole = [&](CString& out, int) {
        if (given || text.empty()) return false;
        out.Insert(out.GetLength(), text.data(), static_cast<int>(text.size()));
        return given = true;
    };
    o.ok = doc.StreamText(
        whole,
        [&](CXmlDocument& d) {
            ++o.visits;
            if (maxRecords && d.GetRecordCount() > *maxRecords) *maxRecords = d.GetRecordCount();
            const int root = d.GetCurrent();
            EXPECT_EQ(d.GetRecord(root)->parent, 0);
            while (d.NextChild(nullptr)) o.children.push_back(Describe(d, d.GetChild()));
        },
        static_cast<int>(text.size()) + 1);
    o.error = Str(doc.GetError());
    return o;
}

// The text read piece by piece (at most piece bytes a call) into a window of window bytes at first.
Outcome Windowed(const std::string& text, int piece, int window, int* maxText = nullptr) {
    CXmlDocument doc;
    Outcome o;
    size_t at = 0;
    const auto source = [&](CString& out, int room) {
        const size_t n = std::min({text.size() - at, static_cast<size_t>(piece), static_cast<size_t>(room)});
        if (n == 0) return false;
        out.Insert(out.GetLength(), text.data() + at, static_cast<int>(n));
        at += n;
        return true;
    };
    o.ok = doc.StreamText(
        source,
        [&](CXmlDocument& d) {
            ++o.visits;
            if (maxText && d.GetText().GetLength() > *maxText) *maxText = d.GetText().GetLength();
            // The element whose children come is still there to read.
            const auto root = d.GetRecord(d.GetCurrent());
            EXPECT_EQ(d.GetText()[root->start + root->indentation], '<') << text;
            while (d.NextChild(nullptr)) o.children.push_back(Describe(d, d.GetChild()));
        },
        window);
    o.error = Str(doc.GetError());
    return o;
}

// Windows and pieces from a byte on up, so that every token is cut somewhere.
constexpr int kWindows[][2] = {{1, 2}, {1, 7}, {3, 5}, {2, 16}, {7, 33}, {5, 64}, {1000, 1 << 20}};

void ExpectSameAsWhole(const std::string& text, const Outcome& whole, const Outcome& streamed) {
    EXPECT_EQ(streamed.ok, whole.ok) << text;
    EXPECT_EQ(streamed.error, whole.error) << text;
    if (whole.ok) {
        EXPECT_EQ(streamed.children, whole.children) << text;
    }
}

TEST(XmlStream, SameResultReportAndChildrenAsTheWholeParse) {
    const char* cases[] = {
        "",
        "<r/>",
        "<r></r>",
        "<?xml version='1.0'?>\r\n<!-- c -->\r\n<r>\r\n\t<a>1</a>\r\n\t<b x=\"2\"/>\r\n\t<c><d>3</d><e/></c>\r\n</r>\r\n",
        "<r><a>1</a><b>2</b><c>3</c></r>",  // a run of text-only children handed over before the root ends
        "<r>text<![CDATA[<x>]]><a/><!-- c --><?p?></r>",
        "<r><a><b></a></r>",
        "<r><a></b></a></r>",
        "<r><a>",
        "<r><a></a>",
        "<r><a/></r><s/>",
        "<r><a/></r><s><t/></s>",
        "<r><a/></r>trailing text",
        "<r><1/></r>",
        "<r><a/></r>\r\n<s><b>1</b><c>2</c><d>3</d></s>",  // a second top-level element hands children over too
        // A child complete, then a token that runs to the end of whatever text there is: a window that ends
        // inside it must not hand the child over from there.
        "<r>\r\n\t\r\x83\n\t\r\x83\xb1>\r\n\">\xe3\xb1\"<r>OO\\>\r\n</r>>H<!D\xff\xff\xff\xff\xff</r>\\</\x83\\>\r\n"
        "<q/>\\</\x83\\>\r\n</r>",
        "<glorie><format><time>t</time></format><gpoi><poi><name><nb>n</nb></name></poi></gpoi></glorie>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Outcome whole = Whole(text);
        ExpectSameAsWhole(text, whole, Streamed(text));
        for (const auto& [piece, window] : kWindows) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << ", window " << window);
            ExpectSameAsWhole(text, whole, Windowed(text, piece, window));
        }
    }
}

// Random markup from a small set of pieces, many of them broken: the result and report always agree with
// the whole parse, and so do the children wherever the text is well formed.
TEST(XmlStream, RandomMarkupAgreesWithTheWholeParse) {
    const char* pieces[] = {"<a>", "</a>", "<b>", "</b>", "<c x='1'>", "</c>", "<d/>", "<e>t</e>", "text",
                            "\r\n\t", "<!-- c -->", "<?p?>", "<![CDATA[x]]>", "&amp;", "</r>", "<"};
    std::mt19937 rng(20261215);
    int wellFormed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = rng() % 8 ? "<r>" : "";
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
        if (rng() % 4) text += "</r>";
        const Outcome whole = Whole(text), streamed = Streamed(text);
        ASSERT_EQ(streamed.ok, whole.ok) << text;
        ASSERT_EQ(streamed.error, whole.error) << text;
        const int piece = static_cast<int>(rng() % 9) + 1, window = static_cast<int>(rng() % 40) + 1;
        const Outcome windowed = Windowed(text, piece, window);
        ASSERT_EQ(windowed.ok, whole.ok) << text << " piece " << piece << " window " << window;
        ASSERT_EQ(windowed.error, whole.error) << text << " piece " << piece << " window " << window;
        if (whole.ok) {
            ++wellFormed;
            ASSERT_EQ(streamed.children, whole.children) << text;
            ASSERT_EQ(windowed.children, whole.children) << text << " piece " << piece << " window " << window;
        }
    }
    EXPECT_GT(wellFormed, 1000);  // the comparison of children ran on many texts
}

// However many children the root has, the index holds about one of them at a time.
TEST(XmlStream, TheIndexHoldsOneChildAtATime) {
    std::string text = "<r>";
    for (int i = 0; i < 100000; ++i) text += "\r\n\t<p><q>1</q><s a=\"2\"/><t><u>3</u></t></p>";
    text += "\r\n</r>";
    int maxRecords = 0;
    const Outcome o = Streamed(text, &maxRecords);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.children.size(), 100000u);
    EXPECT_LE(maxRecords, 16);
}

// Read through a window, the text held stays near the window's size however long the whole is, and the
// root still reads as written once the parse is done.
TEST(XmlStream, AWindowHoldsAboutItsSize) {
    std::string text = "<?xml version=\"1.0\"?>\r\n<r model=\"m:1\">";
    for (int i = 0; i < 20000; ++i) text += "\r\n\t<p><q>" + std::to_string(i) + "</q><s a=\"2\"/></p>";
    text += "\r\n</r>\r\n";
    int maxText = 0;
    CXmlDocument doc;
    size_t at = 0;
    int children = 0;
    const bool ok = doc.StreamText(
        [&](CString& out, int room) {
            const size_t n = std::min(text.size() - at, static_cast<size_t>(room < 1000 ? room : 1000));
            out.Insert(out.GetLength(), text.data() + at, static_cast<int>(n));
            at += n;
            return n > 0;
        },
        [&](CXmlDocument& d) {
            maxText = std::max(maxText, d.GetText().GetLength());
            while (d.NextChild("p")) {
                EXPECT_EQ(Str(d.ReadText(d.FindSibling(d.GetChild(), 0, "q"))), std::to_string(children));
                ++children;
            }
        },
        4096);
    EXPECT_TRUE(ok) << Str(doc.GetError());
    EXPECT_EQ(children, 20000);
    EXPECT_LE(maxText, 4096);
    EXPECT_GT(text.size(), 100u * 4096);
    ASSERT_TRUE(doc.NextElement("r"));
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("model")), "m:1");
}

// A child far longer than the window: the window grows to hold it, and the report of a break after it
// gives the offset in the whole text.
TEST(XmlStream, AWindowGrowsForALongChildAndReportsWholeOffsets) {
    const std::string big = "<r><a>" + std::string(50000, 'x') + "</a><b/><c>" + std::string(30000, 'y') + "</c>";
    for (const std::string& text : {big + "</r>", big + "</q></r>", big + "<d></r>", big + "</r><e/>", big + "<!-- c"}) {
        const Outcome whole = Whole(text);
        for (const auto& [piece, window] : kWindows) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << ", window " << window);
            if (piece == 1) continue;  // a byte a call over 80 000 bytes adds nothing the small cases lack
            ExpectSameAsWhole(text.substr(0, 40), whole, Windowed(text, piece, window));
        }
    }
}

}  // namespace
