#include <gtest/gtest.h>

#include <string>

#include "xml/xml_document.h"
#include "xml_test_util.h"

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    const char* error;
};

TEST(XmlParse, ResultAndReportForEachText) {
    const ParseCase cases[] = {
        {"", false, "Empty document"},
        {"  <!-- only a comment -->\r\n<?xml version='1.0'?>\r\n", false, "No root element"},
        {"</b>", false, "No root element"},
        {"<a/><b/>", false, "Root element has sibling"},
        {"<a><b></a>", false, "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        {"<a>", false, "Element 'a' at offset 0 not ended"},
        {"<a>text", false, "Element 'a' at offset 0 not ended"},
        // b and then a are not ended; b becomes a's sibling, and that report replaces the pass's.
        {"<a><b><c></c>", false, "Root element has sibling"},
        {"<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
        {"<a x='>' y=\"'>\"/>", true, ""},
        {"<a x='1'/>", true, ""},
        {"<a />", true, ""},
        {"<a/>", true, ""},
        // An unquoted value keeps its '/': the tag is not closed by it.
        {"<a x=1/>", false, "Element 'a' at offset 0 not ended"},
        {"<a/ >", false, "Element 'a' at offset 0 not ended"},
        {"<a><1/></a>", false, "Incorrect tag name character at offset 3"},
        {"<a><!-x></a>", false, "Incorrect comment tag at offset 3"},
        {"<a><![X[]]></a>", false, "Incorrect tag at offset 3"},
        {"<a><!Q></a>", false, "Incorrect ! tag at offset 3"},
        {"<a><!-- x", false, "Comment at offset 3 unterminated"},
        {"<a><![CDATA[x", false, "CDATA Section at offset 3 unterminated"},
        {"<a><?pi x", false, "Processing instruction at offset 3 unterminated"},
        // "?>" may take its '?' from the "<?" that opens it, except at the very start of the text.
        {"<a>x<?></a>", true, ""},
        {"<?><a/>", false, "No root element"},  // the instruction swallows the root
        {"<?>?><a/>", true, ""},
        {"<!DOCTYPE a [<?>]><a/>", true, ""},
        {"<a></a", false, "Element end tag at offset 3 unterminated"},
        {"<a><b x='1", false, "Element tag at offset 3 unterminated"},
        {"<a><", false, "tag at offset 3 unterminated"},
        {"<a><!", false, "tag at offset 3 unterminated"},
        {"<a><!DOCTYPE x", false, "Doctype at offset 3 unterminated"},
        {"<a><!ENTITY x '>", false, "Doctype at offset 3 unterminated"},
        {"<!DOCTYPE a [<!ELEMENT a ANY><!-- > --><?p > ?>]><a/>", true, ""},
        // Inside a document type declaration the report names the last '>' that closed markup.
        {"<!DOCTYPE a [<!ELEMENT a ANY><1>]><a/>", false, "Incorrect tag name character at offset 28"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a>&lt;<![CDATA[<x>]]></a>\r\n", true, ""},
        // CP932 names and texts: 0x5C and 0x5B trail bytes and half-width kana.
        {"<ソース 表='ー'>能</ソース>", true, ""},
        {"<ｱｲｳ>ｶﾅ</ｱｲｳ>", true, ""},
        {"<ソ></ソー>", false, "No start tag for end tag 'ソー' at offset 4"},
        // A CDATA end whose first ']' is the trail byte of "‐" (81 5D) does not end the section.
        {"<a><![CDATA[‐]>x]]></a>", true, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        CXmlDocument doc;
        EXPECT_EQ(doc.SetText(c.text), c.ok);
        EXPECT_EQ(Str(doc.GetError()), c.error);
    }
}

TEST(XmlParse, NewDocumentIsEmpty) {
    CXmlDocument doc;
    EXPECT_EQ(Str(doc.GetError()), "Empty document");
    EXPECT_EQ(doc.GetRecordCount(), 1);
    EXPECT_EQ(Str(doc.GetText()), "");
    EXPECT_EQ(doc.GetIndentDepth(), 0);
    EXPECT_TRUE(doc.SetText("<a/>"));
    EXPECT_FALSE(doc.SetText(nullptr)) << "a null text is an empty one";
    EXPECT_EQ(Str(doc.GetError()), "Empty document");
}

TEST(XmlParse, RecordsDescribeTheText) {
    // 0         1         2
    // 0123456789012345678901234
    // <r><p a="1">x</p><q/></r>
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><p a=\"1\">x</p><q/></r>"));
    const std::vector<int> order = DocumentOrder(doc);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(doc.GetRecord(0)->length, 25);
    EXPECT_EQ(doc.GetRecord(0)->firstChild, order[0]);
    // Links are given as positions in document order, -1 for none.
    struct Expected {
        int start, length, startTag, endTag, depth;
        bool firstChild;
        int parent, next, previous;
    };
    const Expected expected[] = {
        {0, 25, 3, 4, 0, true, -1, -1, 0},  // an only child is its own previous sibling
        {3, 14, 9, 4, 1, true, 0, 2, 2},    // a first child points at the last child
        {17, 4, 4, 0, 1, false, 0, -1, 1},
    };
    auto index = [&](int position) { return position < 0 ? 0 : order[static_cast<size_t>(position)]; };
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const auto r = doc.GetRecord(order[i]);
        const Expected& e = expected[i];
        EXPECT_EQ(r->start, e.start);
        EXPECT_EQ(r->length, e.length);
        EXPECT_EQ(r->startTagLength, e.startTag);
        EXPECT_EQ(r->endTagLength, e.endTag);
        EXPECT_EQ(r->depth, e.depth);
        EXPECT_EQ((r->flags & XML_FIRST_CHILD) != 0, e.firstChild);
        EXPECT_EQ(r->parent, index(e.parent));
        EXPECT_EQ(r->nextSibling, index(e.next));
        EXPECT_EQ(r->previousSibling, index(e.previous));
        EXPECT_EQ(r->indentation, 0);
    }
}

TEST(XmlParse, ChildrenOfAnUnendedElementBecomeItsFollowingSiblings) {
    // <r><a><b/><c/></r>: a is not ended, so b and c follow it under r.
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText("<r><a><b/><c/></r>"));
    EXPECT_EQ(Str(doc.GetError()), "End tag 'r' at offset 15 does not match start tag 'a' at offset 3");
    const int r = doc.GetRecord(0)->firstChild;
    EXPECT_EQ(ChildNames(doc, r), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(doc.GetRecord(0)->flags & XML_SUBTREE_BAD);
    const int a = doc.GetRecord(r)->firstChild;
    const auto ra = doc.GetRecord(a);
    EXPECT_TRUE(ra->flags & XML_NOT_ENDED);
    EXPECT_EQ(ra->length, ra->startTagLength);
    EXPECT_EQ(ra->firstChild, 0);
    const int c = doc.GetRecord(doc.GetRecord(r)->firstChild)->previousSibling;
    EXPECT_EQ(Str(doc.GetElementName(c)), "c");
    EXPECT_EQ(doc.GetRecord(r)->length, 18) << "r itself ends properly";

    // A sibling appended under r follows the last of them.
    ASSERT_TRUE(doc.NextElement("r"));
    ASSERT_TRUE(doc.AppendElement("d", "", XML_INSERT_CHILD));
    EXPECT_EQ(ChildNames(doc, r), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Str(doc.GetText()), "<r><a><b/><c/><d/>\r\n</r>");
}

TEST(XmlParse, NestedUnendedElementsFlattenInDocumentOrder) {
    // Each unended element's children follow it, inner ones included, in text order.
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText("<r><a><x/><b><y/><c><z/></r>"));
    const int r = doc.GetRecord(0)->firstChild;
    EXPECT_EQ(ChildNames(doc, r), (std::vector<std::string>{"a", "x", "b", "y", "c", "z"}));
    for (int e = doc.GetRecord(r)->firstChild; e; e = doc.GetRecord(e)->nextSibling)
        EXPECT_EQ(doc.GetRecord(e)->parent, r);
}

TEST(XmlParse, ContentErrorMovesToTheEnclosingElement) {
    // The stray end tag marks b; b is then closed unended and its mark passes to a.
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText("<a><b></x></a>"));
    EXPECT_EQ(Str(doc.GetError()), "No start tag for end tag 'x' at offset 6");
    const int a = doc.GetRecord(0)->firstChild;
    const int b = doc.GetRecord(a)->firstChild;
    EXPECT_TRUE(doc.GetRecord(a)->flags & XML_CONTENT_BAD);
    EXPECT_FALSE(doc.GetRecord(b)->flags & XML_CONTENT_BAD);
}

TEST(XmlParse, SecondParseRebuildsAndKeepsThePriorReport) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText("<a>"));
    // A parse whose error text was not emptied keeps the old report in front.
    EXPECT_FALSE(doc.Parse());
    EXPECT_EQ(Str(doc.GetError()), "Element 'a' at offset 0 not ended, Element 'a' at offset 0 not ended");

    // The text is mended in place; the parse succeeds and the old report alone remains.
    doc.ReplaceRange(2, 0, "/");
    EXPECT_TRUE(doc.Parse());
    EXPECT_EQ(Str(doc.GetError()), "Element 'a' at offset 0 not ended, Element 'a' at offset 0 not ended");
    EXPECT_EQ(doc.GetRecordCount(), 2);

    EXPECT_TRUE(doc.SetText("<r><a/><b/></r>"));
    EXPECT_EQ(Str(doc.GetError()), "");
    EXPECT_EQ(doc.GetRecordCount(), 4) << "old records are discarded, not kept beside the new ones";
}

TEST(XmlParse, LongTagsKeepExactLengths) {
    // Start tags over 4 MiB and end tags over 1023 bytes keep their lengths, so later offsets stay right.
    const std::string name(2000, 'n');
    const std::string attr(5 * 1024 * 1024, 'v');
    const std::string text = "<r><" + name + " a='" + attr + "'>t</" + name + "><q>after</q></r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(text.c_str()));
    const int r = doc.GetRecord(0)->firstChild;
    const int longElement = doc.GetRecord(r)->firstChild;
    const auto e = doc.GetRecord(longElement);
    EXPECT_EQ(e->endTagLength, 2003);
    EXPECT_EQ(e->startTagLength, static_cast<int>(1 + 2000 + 4 + attr.size() + 2));
    ASSERT_TRUE(doc.NextElement("r"));
    ASSERT_TRUE(doc.NextChild("q"));
    EXPECT_EQ(Str(doc.ReadChildText()), "after");
    EXPECT_EQ(Str(doc.ReadText(longElement)), "t");
}

TEST(XmlParse, IndexGrowsAcrossSegments) {
    // 200 000 elements need four segments of 65536 records; every record stays reachable and in order.
    std::string text = "<r>";
    for (int i = 0; i < 200000; ++i) text += "<p>" + std::to_string(i) + "</p>";
    text += "</r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(text.c_str()));
    EXPECT_EQ(doc.GetRecordCount(), 200002);
    ASSERT_TRUE(doc.NextElement("r"));
    int i = 0;
    while (doc.NextChild("p")) {
        if (i % 9973 == 0 || i == 199999) {
            ASSERT_EQ(Str(doc.ReadChildText()), std::to_string(i));
        }
        ++i;
    }
    EXPECT_EQ(i, 200000);
}

// Depth, name, start + length and start-/end-tag lengths of every element in document order; '!' marks one
// that was not ended.
std::string Outline(const CXmlDocument& doc) {
    std::string out;
    for (int e : DocumentOrder(doc)) {
        const auto r = doc.GetRecord(e);
        if (!out.empty()) out += ' ';
        out += std::to_string(r->depth) + ':' + Str(doc.GetElementName(e)) + ':' + std::to_string(r->start) + '+' +
               std::to_string(r->length) + ':' + std::to_string(r->startTagLength) + '/' +
               std::to_string(r->endTagLength) + (r->flags & XML_NOT_ENDED ? "!" : "");
    }
    return out;
}

TEST(XmlParse, ElementShapesInsideALongText) {
    // Texts long enough that the parser reads them in wide blocks; the trailing white space only makes them
    // long. Each shape sits where a block begins or runs through one.
    const std::string pad(40, ' ');
    const ParseCase cases[] = {
        {"<r><lat>35.1</lat><lon>139.2</lon><nm>x</nm><e></e></r>", true, ""},
        // An end tag whose name is only the beginning of the open element's, or that has a space before '>'.
        {"<r><ab>x</a></ab><a>y</ab></a><b>z</b ></r>", false, "No start tag for end tag 'a' at offset 8"},
        {"<r><point id=\"1\" note='a>b' q=\"x'y\" s=\"/\"/><p a=\"&gt;\" /><p a=\"1\"/ ><p a=1/></r>", false,
         "End tag 'r' at offset 77 does not match start tag 'p' at offset 68"},
        // Names of 7 to 10 bytes.
        {"<r><abcdefgh>x</abcdefgh><abcdefghi>y</abcdefghi><abcdefg>z</abcdefg><abcdefghij>w</abcdefghi>"
         "</abcdefghij></r>",
         false, "No start tag for end tag 'abcdefghi' at offset 82"},
        // A lead byte swallows the quote after it, so the value runs on to the next quote.
        {"<r><ソース a=\"ソ\">x</ソース><a b=\"\x81\">\" c=\"d\">y</a><a>\x81</a></r>", true, ""},
        {"<r><a>t<!-- c --></a><b>t<![CDATA[</b>]]></b><c>t<c>u</c></c><d\tx=\"1\"\r\n/><e/></r>", true, ""},
        // Text that follows an element near the end of the text is text, not a tag.
        {"<r><abc>a text of some length</abc>the tail</r>", true, ""},
    };
    const char* outlines[] = {
        "0:r:0+55:3/4 1:lat:3+15:5/6 1:lon:18+16:5/6 1:nm:34+10:4/5 1:e:44+7:3/4",
        "0:r:0+43:3/4 1:ab:3+14:4/5 1:a:17+13:3/4 1:b:30+9:3/5",
        "0:r:0+80:3/4 1:point:3+40:40/0 1:p:43+14:14/0 1:p:57+11:11/0! 2:p:68+8:8/0!",
        "0:r:0+111:3/4 1:abcdefgh:3+22:10/11 1:abcdefghi:25+24:11/12 1:abcdefg:49+20:9/10 "
        "1:abcdefghij:69+38:12/13",
        "0:r:0+62:3/4 1:ソース:3+25:15/9 1:a:28+22:17/4 1:a:50+8:3/4",
        "0:r:0+81:3/4 1:a:3+18:3/4 1:b:21+24:3/4 1:c:45+16:3/4 2:c:49+8:3/4 1:d:61+12:12/0 1:e:73+4:4/0",
        "0:r:0+47:3/4 1:abc:3+32:5/6",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        CXmlDocument doc;
        EXPECT_EQ(doc.SetText((cases[i].text + pad).c_str()), cases[i].ok);
        EXPECT_EQ(Str(doc.GetError()), cases[i].error);
        EXPECT_EQ(Outline(doc), outlines[i]);
        // Short of its padding, a text ends inside the last block and is read byte by byte there.
        CXmlDocument bare;
        bare.SetText(cases[i].text);
        EXPECT_EQ(Outline(bare), outlines[i]);
    }
}

TEST(XmlParse, IndexGrowsWhileElementsAreOpen) {
    // The index grows many times while r, a and b are open; the elements closed after it grew still get
    // their lengths and links.
    std::string text = "<r><a><b>";
    for (int i = 0; i < 3000; ++i) text += "<c>t</c><d/>";
    text += "</b><e>x</e></a><f/></r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(text.c_str()));
    EXPECT_EQ(doc.GetRecordCount(), 6006);
    const int r = doc.GetRecord(0)->firstChild;
    EXPECT_EQ(ChildNames(doc, r), (std::vector<std::string>{"a", "f"}));
    const int a = doc.GetRecord(r)->firstChild;
    EXPECT_EQ(ChildNames(doc, a), (std::vector<std::string>{"b", "e"}));
    const int b = doc.GetRecord(a)->firstChild;
    EXPECT_EQ(doc.GetRecord(b)->length, static_cast<int>(text.size()) - 26);
    EXPECT_EQ(doc.GetRecord(a)->length, static_cast<int>(text.size()) - 11);
    EXPECT_EQ(doc.GetRecord(r)->length, static_cast<int>(text.size()));
    const std::vector<std::string> children = ChildNames(doc, b);
    ASSERT_EQ(children.size(), 6000u);
    EXPECT_EQ(children[5998], "c");
    EXPECT_EQ(children[5999], "d");
    const int firstC = doc.GetRecord(b)->firstChild;
    EXPECT_EQ(Str(doc.GetElementName(doc.GetRecord(firstC)->previousSibling)), "d") << "the last child";
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(firstC)->previousSibling)->start, static_cast<int>(text.size()) - 28);
}

TEST(XmlParse, ReserveRecordsFollowsTheGrowthRule) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a/><b/></r>"));
    // Growing past the first segment copies the records it held.
    doc.ReserveRecords(300000);
    ASSERT_TRUE(doc.NextElement("r"));
    ASSERT_TRUE(doc.NextChild(nullptr));
    EXPECT_EQ(Str(doc.GetElementName(doc.GetChild())), "a");
    ASSERT_TRUE(doc.NextChild(nullptr));
    EXPECT_EQ(Str(doc.GetElementName(doc.GetChild())), "b");
    ASSERT_TRUE(doc.SetText("<a/>"));
    EXPECT_EQ(doc.GetRecordCount(), 2);
    doc.DeleteRecords();
    EXPECT_FALSE(doc.NextElement(nullptr)) << "navigation without records finds nothing";
    EXPECT_FALSE(doc.AppendElement("b", "", 0)) << "nothing to insert under";
    EXPECT_EQ(Str(doc.GetText()), "<a/>");
    EXPECT_FALSE(doc.GetRecord(0).has_value());
    EXPECT_TRUE(doc.Parse());
}

TEST(XmlScan, TokensAndTheirExtents) {
    struct TokenCase {
        const char* text;
        int kind;
        int length;
        int flags;
        const char* tokenText;
    };
    const TokenCase cases[] = {
        {"", XML_TOKEN_EOF, 0, 0, ""},
        {" \t\r\n<a>", XML_TOKEN_SPACE, 4, 0, ""},
        {" \t\r\n", XML_TOKEN_SPACE, 4, 0, ""},
        {" x y<a>", XML_TOKEN_TEXT, 4, 0, ""},
        {"text", XML_TOKEN_TEXT, 4, 0, ""},
        {"<ab c='>'>x", XML_TOKEN_START_TAG, 10, 0, "ab"},
        {"<ab c=\"1\"/>", XML_TOKEN_START_TAG, 11, XML_TOKEN_EMPTY_ELEMENT, "ab"},
        {"<_x/>", XML_TOKEN_START_TAG, 5, XML_TOKEN_EMPTY_ELEMENT, "_x"},
        {"<表示>", XML_TOKEN_START_TAG, 6, 0, "表示"},
        {"</ab >", XML_TOKEN_END_TAG, 6, 0, ""},
        {"<![CDATA[a]]>b", XML_TOKEN_CDATA, 13, 0, ""},
        {"<?xml v?>", XML_TOKEN_PI, 9, 0, "xml"},
        {"<?>?>", XML_TOKEN_PI, 5, 0, ""},
        {"<!-- a -- b -->", XML_TOKEN_COMMENT, 15, 0, ""},
        {"<!ENTITY e '>'>", XML_TOKEN_DECLARATION, 15, 0, ""},
        // Quotes are not tracked inside a document type declaration.
        {"<!DOCTYPE d [<!ENTITY e \">\">]>", XML_TOKEN_DECLARATION, 28, 0, ""},
        {"<!DOCTYPE d [<!ENTITY e 'x'>]>", XML_TOKEN_DECLARATION, 30, 0, ""},
        {"<1 x><a>", XML_TOKEN_ERROR, 5, 0, "Incorrect tag name character at offset 0"},
        {"<1 x<a>", XML_TOKEN_ERROR, 4, 0, "Incorrect tag name character at offset 0"},
        {"<a x='\x83", XML_TOKEN_ERROR, 7, 0, "Element tag at offset 0 unterminated"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        XmlScanState st;
        st.text = c.text;
        st.end = static_cast<int>(strlen(c.text));
        XmlToken tok;
        EXPECT_EQ(CXmlDocument::ScanToken(st, tok), c.kind);
        EXPECT_EQ(tok.kind, c.kind);
        EXPECT_EQ(tok.start, 0);
        EXPECT_EQ(tok.length, c.length);
        EXPECT_EQ(st.pos, c.length);
        EXPECT_EQ(tok.flags, c.flags);
        EXPECT_EQ(Str(tok.text), c.tokenText);
    }
}

TEST(XmlScan, NameMatchRule) {
    struct MatchCase {
        const char* scanned;
        const char* wanted;
        bool match;
    };
    const MatchCase cases[] = {
        {"point", "point", true},    {"point", "poi", false},     {"poi", "point", false},
        {"point", "point x", true},  {"point", "point=1", true},  {"point", "point/", true},
        {"a", "a[2]", true},         {"a", "a]", true},           {"point", "Point", false},
        {"ソ", "ソ", true},          {"ソ", "ソー", false},       {"ー", "ー", true},
        // A name cut inside a double-byte character does not match, although ー's trail byte is '['.
        {"\x81", "ー", false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.scanned) + " / " + c.wanted);
        XmlScanState st;
        st.text = c.scanned;
        st.end = static_cast<int>(strlen(c.scanned));
        st.nameFirst = 0;
        st.nameLast = st.end - 1;
        EXPECT_EQ(CXmlDocument::MatchName(st, c.wanted), c.match);
    }
}

TEST(XmlScan, ScanNameStopsAtMarkupCharacters) {
    struct NameCase {
        const char* text;
        bool result;
        const char* name;
        int pos;
    };
    const NameCase cases[] = {
        {"  abc def", true, "abc", 5}, {"a=b", true, "a", 1},   {"=b", true, "=", 1},
        {"ソ\\x y", true, "ソ", 2},     {"ソx>", true, "ソx", 3}, {" \t", false, "", 2},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        XmlScanState st;
        st.text = c.text;
        st.end = static_cast<int>(strlen(c.text));
        EXPECT_EQ(CXmlDocument::ScanName(st), c.result);
        EXPECT_EQ(Str(CXmlDocument::GetTokenText(st)), c.name);
        EXPECT_EQ(st.pos, c.pos);
    }
    int pos = 0;
    EXPECT_TRUE(CXmlDocument::SkipSpace(pos, " \r\n\tx"));
    EXPECT_EQ(pos, 4);
    pos = 0;
    EXPECT_FALSE(CXmlDocument::SkipSpace(pos, "  "));
    EXPECT_EQ(pos, 2);
}

}  // namespace

TEST(XmlParse, WideValuesSurviveAndAreReplacedByTheNextParse) {
    // End tags from 4095 bytes and depths from 255 are too wide for the record's bit fields.
    const std::string name(5000, 'n');
    std::string text = "<r><" + name + ">t</" + name + ">";
    for (int i = 0; i < 300; ++i) text += "<d>";
    for (int i = 0; i < 300; ++i) text += "</d >";
    text += "</r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(text.c_str()));
    const std::vector<int> order = DocumentOrder(doc);
    ASSERT_EQ(order.size(), 302u);
    const auto wide = doc.GetRecord(order[1]);
    EXPECT_EQ(wide->endTagLength, 5003);
    EXPECT_EQ(wide->length, 5002 + 1 + 5003);
    EXPECT_EQ(Str(doc.ReadText(order[1])), "t");
    for (size_t i = 2; i < order.size(); ++i) {
        ASSERT_EQ(doc.GetRecord(order[i])->depth, static_cast<int>(i) - 1);
        ASSERT_EQ(doc.GetRecord(order[i])->endTagLength, 5);
    }
    // The next parse hands the same indices out with narrow values.
    ASSERT_TRUE(doc.SetText("<r><a>t</a><b><c/></b></r>"));
    EXPECT_EQ(doc.GetRecord(2)->endTagLength, 4);
    EXPECT_EQ(doc.GetRecord(3)->endTagLength, 4);
    EXPECT_EQ(doc.GetRecord(4)->depth, 2);
    EXPECT_EQ(doc.GetRecord(4)->endTagLength, 0);
}

TEST(XmlParse, ALeadByteBeforeALessThanSignDoesNotHideTheTag) {
    // A trail byte is never below 0x40: a lead byte right before '<' stands alone, and the '<' is markup.
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r>\x81<a/>\x82</r>"));
    const int r = doc.GetRecord(0)->firstChild;
    EXPECT_EQ(ChildNames(doc, r), std::vector<std::string>{"a"});
    EXPECT_EQ(Str(doc.ReadText(r)), "");
}
