// A streamed parse against the whole-text parse of the same text.
#include <gtest/gtest.h>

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
    o.ok = doc.StreamText(CString(text), [&](CXmlDocument& d) {
        ++o.visits;
        if (maxRecords && d.GetRecordCount() > *maxRecords) *maxRecords = d.GetRecordCount();
        const int root = d.GetCurrent();
        EXPECT_EQ(d.GetRecord(root)->parent, 0);
        while (d.NextChild(nullptr)) o.children.push_back(Describe(d, d.GetChild()));
    });
    o.error = Str(doc.GetError());
    return o;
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
        "<glorie><format><time>t</time></format><gpoi><poi><name><nb>n</nb></name></poi></gpoi></glorie>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Outcome whole = Whole(text), streamed = Streamed(text);
        EXPECT_EQ(streamed.ok, whole.ok);
        EXPECT_EQ(streamed.error, whole.error);
        if (whole.ok) {
            EXPECT_EQ(streamed.children, whole.children);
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
        if (whole.ok) {
            ++wellFormed;
            ASSERT_EQ(streamed.children, whole.children) << text;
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

}  // namespace
