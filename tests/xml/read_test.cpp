/*
 * Tests reading a parsed CXmlDocument. A cursor of parent, current element and chosen child is
 * moved by NextElement, NextChild, EnterElement and LeaveElement, and sibling search runs through
 * FindSibling and ForEachChildName. Attributes and text are read through ReadAttribute, ReadText
 * and Unescape. Several tests compare the document's answer with the static ScanAttribute run over
 * the same bytes. Record 0 is the document record, whose firstChild is the root; as a cursor value
 * or search result, 0 means no element. Many cases put a CP932 lead byte before a quote, '&' or
 * ']' to show that the byte after it is taken as its trail byte, not as markup.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xml/xml_document.h"
#include "xml_test_util.h"

namespace {

// The root holds two point elements and a poi between them, so "poi" tests a name that is a prefix
// of the wanted one, while pointX inside the first point tests the reverse.
const char kPoints[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
    "<points>\r\n"
    "\t<point id=\"1\"><name>ソース</name><pointX/></point>\r\n"
    "\t<poi id=\"2\"/>\r\n"
    "\t<point id=\"3\"><name>表示</name></point>\r\n"
    "</points>\r\n";

// NextElement searches only the top level, where the root stands alone: a search for one of the
// root's children fails while the cursor is still 0.
TEST(XmlNavigate, NextElementFindsTheRootOnce) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(kPoints));
    EXPECT_FALSE(doc.NextElement("point")) << "the root is the only top-level element";
    EXPECT_EQ(doc.GetCurrent(), 0);
    ASSERT_TRUE(doc.NextElement("points"));
    const int root = doc.GetCurrent();
    EXPECT_EQ(doc.GetParent(), 0);
    EXPECT_TRUE(doc.IsCurrentElement());
    // The root has no following sibling, so a second search fails and, as the next check shows,
    // the cursor stays on the root.
    EXPECT_FALSE(doc.NextElement("points"));
    EXPECT_EQ(doc.GetCurrent(), root) << "a failed search leaves the cursor";
}

TEST(XmlNavigate, NextChildWalksChildrenByName) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(kPoints));
    // Without a current element NextChild first takes the root.
    ASSERT_TRUE(doc.NextChild("point"));
    const int root = doc.GetCurrent();
    EXPECT_EQ(Str(doc.GetElementName(root)), "points");
    // ReadChildAttribute reads the chosen child's start tag, not the current element's.
    EXPECT_EQ(Str(doc.ReadChildAttribute("id")), "1");
    ASSERT_TRUE(doc.NextChild("point"));
    EXPECT_EQ(Str(doc.ReadChildAttribute("id")), "3") << "poi is neither point nor a prefix match";
    const int last = doc.GetChild();
    EXPECT_FALSE(doc.NextChild("point"));
    EXPECT_EQ(doc.GetChild(), last);
    // RewindChildren clears the chosen child, so the next NextChild starts again from the first
    // child.
    doc.RewindChildren();
    EXPECT_EQ(doc.GetChild(), 0);
    ASSERT_TRUE(doc.NextChild("point"));
    EXPECT_EQ(Str(doc.ReadChildAttribute("id")), "1");
    // An empty name matches any element, so the child right after point id 1 is chosen, which is
    // poi.
    ASSERT_TRUE(doc.NextChild(""));
    EXPECT_EQ(Str(doc.GetElementName(doc.GetChild())), "poi");
}

TEST(XmlNavigate, EnterAndLeave) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(kPoints));
    // Both fail on a fresh cursor: there is neither a current element to descend into nor a parent
    // to return to.
    EXPECT_FALSE(doc.EnterElement()) << "no current element";
    EXPECT_FALSE(doc.LeaveElement()) << "no parent";
    ASSERT_TRUE(doc.NextChild("point"));
    const int root = doc.GetCurrent();
    const int point = doc.GetChild();
    // EnterElement makes the chosen child current and the old current its parent, with no child
    // chosen yet.
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetParent(), root);
    EXPECT_EQ(doc.GetCurrent(), point);
    EXPECT_EQ(doc.GetChild(), 0);
    ASSERT_TRUE(doc.NextChild("name"));
    EXPECT_EQ(Str(doc.ReadChildText()), "ソース");
    EXPECT_FALSE(doc.NextChild("point")) << "pointX is not point";
    ASSERT_TRUE(doc.NextChild("pointX"));
    // LeaveElement restores the old current element and makes the element that was left the chosen
    // child, so the next NextChild continues after it and finds point id 3.
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetParent(), 0);
    EXPECT_EQ(doc.GetCurrent(), root);
    EXPECT_EQ(doc.GetChild(), point);
    ASSERT_TRUE(doc.NextChild("point"));
    EXPECT_EQ(Str(doc.ReadChildAttribute("id")), "3");

    // Entering an element whose child is not chosen leaves no current element.
    ASSERT_TRUE(doc.EnterElement());
    // Point id 3 is now current but has no chosen child, so this second EnterElement moves to 0
    // rather than failing.
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetCurrent(), 0);
    EXPECT_FALSE(doc.IsCurrentElement());
}

TEST(XmlNavigate, FindSiblingByName) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a/><ab/><a b='1'/><b/></r>"));
    const int r = doc.GetRecord(0)->firstChild;
    // FindSibling(parent, after, name) searches the parent's children following after, or from the
    // first child when after is 0.
    const int a1 = doc.FindSibling(r, 0, "a");
    ASSERT_NE(a1, 0);
    const int a2 = doc.FindSibling(r, a1, "a");
    ASSERT_NE(a2, 0);
    // The second match skips ab, whose longer name only begins with "a".
    EXPECT_NE(a2, doc.FindSibling(r, a1, "ab"));
    EXPECT_EQ(doc.FindSibling(r, a2, "a"), 0);
    // A null name matches any child, so the one after the second a is b.
    EXPECT_EQ(Str(doc.GetElementName(doc.FindSibling(r, a2, nullptr))), "b");
    EXPECT_EQ(Str(doc.GetElementName(doc.FindSibling(r, 0, "b"))), "b");
    EXPECT_EQ(Str(doc.GetElementName(0)), "");
}

// Plain names are compared in place, others by the scanned name; both follow the one name-match rule.
TEST(XmlNavigate, FindSiblingMatchesWholeNamesOnly) {
    struct NameCase {
        const char* wanted;
        std::string found;  // ids of the matching children, in order
    };
    const NameCase cases[] = {
        {"a", "1 4 5 6"},      // ended by '/', whitespace, '>' and a line break
        {"ab", "2"},           {"aソ", "3"},     {"a-b", "7"},   {"b", ""},
        {"a b", "1 4 5 6"},    // a wanted name may go on after the element's name with one of " =/[]"
        {"a[x]", "1 4 5 6"},   {"ab=c", "2"},    {"a-", ""},     {"aソx", ""},
    };
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a i='1'/><ab i='2'/><aソ i='3'/><a\ti='4'/><a i='5'></a><a\r\ni='6'/>"
                            "<a-b i='7'/></r>"));
    ASSERT_TRUE(doc.NextElement("r"));  // a current element, for ReadAttribute
    const int r = doc.GetCurrent();
    for (const NameCase& c : cases) {
        std::string found;
        // Each search resumes after the last match, so the ids are collected in link order until
        // FindSibling returns 0.
        for (int e = doc.FindSibling(r, 0, c.wanted); e; e = doc.FindSibling(r, e, c.wanted))
            found += (found.empty() ? "" : " ") + Str(doc.ReadAttribute(e, "i"));
        EXPECT_EQ(found, c.found) << c.wanted;
    }
}

TEST(XmlRead, AttributeValues) {
    struct AttributeCase {
        const char* name;
        const char* value;
    };
    // The tag mixes valueless attributes, spaces around '=', an unquoted value holding '/',
    // references in a quoted value, an unquoted CP932 value and a single quote inside double
    // quotes.
    const char* tag = "<p bare d='x y' e=\"&lt;ソ&amp;\" u=1/c n = 'spaced' l=ー q=\"a'b\" last>t</p>";
    const AttributeCase cases[] = {
        {"bare", "bare"},   {"d", "x y"},         {"e", "<ソ&"}, {"u", "1/c"}, {"n", "spaced"},
        {"l", "ー"},        {"q", "a'b"},         {"last", "last"},
        {"p", ""},          {"x", ""},            {"da", ""},    {"", ""},
    };
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(tag));
    const int p = doc.GetRecord(0)->firstChild;
    EXPECT_EQ(Str(doc.ReadAttribute(p, "d")), "") << "no current element yet";
    // A null name takes the root whatever it is called, making p current for ReadCurrentAttribute.
    ASSERT_TRUE(doc.NextElement(nullptr));
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Str(doc.ReadCurrentAttribute(c.name)), c.value);
    }
    // A null name or record 0 reads as empty rather than failing.
    EXPECT_EQ(Str(doc.ReadAttribute(p, nullptr)), "");
    EXPECT_EQ(Str(doc.ReadAttribute(0, "d")), "");
}

// Quoted values are skipped eight plain bytes at a time; the quote, a double-byte character or a lead byte
// that takes the quote as its trail byte may stand anywhere in them.
TEST(XmlRead, LongQuotedValues) {
    struct ValueCase {
        const char* xml;
        const char* value;  // of "v"
    };
    // The lengths 16 and 8 put the closing quote at or beyond an eight-byte boundary; in the \x83
    // cases the lead byte takes the closing quote as its trail byte, so the value runs on to the
    // quote before 1.
    const ValueCase cases[] = {
        {"<p v='0123456789abcdef'/>", "0123456789abcdef"},
        {"<p v='01234567'/>", "01234567"},
        {"<p v=\"0123456'89\"/>", "0123456'89"},
        {"<p v='01234567ソ9'/>", "01234567ソ9"},
        {"<p v='0123456ソ9'/>", "0123456ソ9"},
        {"<p v='abcdefgh\x83' z='1'/>", "abcdefgh\x83' z="},
        {"<p v='abcdef\x83' z='1'/>", "abcdef\x83' z="},
        {"<p w='0123456789' v='x'/>", "x"},
        {"<p v='0123456789abcdefgh", "0123456789abcdefgh"},  // the tag ends inside the value
    };
    // Scanned as ReadAttribute scans a start tag: some of these tags do not parse.
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlScanState st;
        st.text = c.xml;
        st.end = static_cast<int>(std::strlen(c.xml));
        // Position 1 skips the '<' so the scan begins at the element name.
        st.pos = 1;
        ASSERT_TRUE(CXmlDocument::ScanAttribute(st, "v"));
        // The value lies from nameFirst to nameLast inclusive: in "<p v='01234567'/>" these are 6
        // and 13, giving 13 - 6 + 1 = 8 bytes.
        EXPECT_EQ(std::string(c.xml + st.nameFirst, static_cast<size_t>(st.nameLast - st.nameFirst + 1)), c.value);
    }
}

// FindAttribute reads the usual tag without the general scan: for every tag it answers what ScanAttribute
// answers over the same start tag.
TEST(XmlRead, FindAttributeAnswersAsTheScan) {
    // The tags vary the blanks around '=', leave out quotes or values, repeat or run attributes
    // together, put lead bytes in values and names, use names that begin with "vendor", and cut
    // the tag off early.
    const char* tags[] = {
        "<c vendor=\"S\">", "<c\tvendor=\"S\">", "<c vendor=\"S\" >", "<c vendor=\"S\"/>", "<c x vendor=\"S\">",
        "<c vendorx=\"1\" vendor=\"S\">", "<c vend=\"1\" vendor=\"S\">", "<c vendor=\"S\" vendor=\"X\">",
        "<c vendor=\"S\"vendor=\"X\">", "<c a=\"1\"vendor=\"S\">", "<c  vendor=\"S\">", "<c\r\n vendor=\"S\">",
        "<c vendor =\"S\">", "<c vendor= \"S\">", "<c vendor=S>", "<c vendor>", "<c vendor/>", "<c vendor =S>",
        "<c a=\"\x83\" vendor=\"S\">", "<c a=\"\x83\"vendor=\"S\">", "<c \x83\x41=\"1\" vendor=\"S\">",
        "<c a='x\"y' vendor=\"S\">", "<c a=\"x>y\" vendor=\"S\">", "<c vendor=\"S\" ?>", "<c \"q\" vendor=\"S\">",
        "<c vendor:x=\"1\" vendor=\"S\">", "<c vendor[1]=\"2\" vendor=\"S\">", "<c vendor=\"S\x83\">",
        "<c vendor=\"\"\">", "<c vendor='S' href=\"h\">", "<c href=\"h\" vendor='S'>", "<c format=\"F\" href=\"h\" repeat=\"1\">",
        "<c href=\"a&amp;b\">", "< c vendor=\"S\">", "<c=\"1\" vendor=\"S\">", "<\"c\" vendor=\"S\">", "<c vendor=\"S",
        "<c vendor=\"S\" a=\"1", "<c vendor=\"S\" a", "<c a=\"1\" =\"2\" vendor=\"S\">", "<c a=\"1\" vendor",
    };
    // The list includes "vendor " with a trailing blank and the empty name, so both readers must
    // also agree on names that cannot stand in a tag.
    const char* names[] = {"vendor", "href", "format", "repeat", "a", "x", "vend", "vendor:x", "vendor ", ""};
    size_t tested = 0;
    for (const char* tag : tags) {
        const std::string xml = std::string("<r>") + tag + "</r>";
        CXmlDocument doc;
        doc.SetText(xml.c_str());
        // GetRecord returns an empty optional for an index it has no record for, so each step is
        // checked before its firstChild is read; c is the first child of r.
        const int c = doc.GetRecord(0) && doc.GetRecord(doc.GetRecord(0)->firstChild)
                          ? doc.GetRecord(doc.GetRecord(0)->firstChild)->firstChild
                          : 0;
        if (c == 0) continue;  // no element where the tag stands
        ++tested;
        const XmlElementRecord r = *doc.GetRecord(c);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(tag) + " / " + name);
            XmlScanState st;
            st.text = doc.GetText().GetString();
            // A record's start counts any indentation before its '<', so start + indentation + 1
            // is the first byte of the name, and the scan must stop where the start tag ends.
            st.end = r.start + r.startTagLength;
            st.pos = r.start + r.indentation + 1;
            const bool scanned = CXmlDocument::ScanAttribute(st, name);
            const char* value = nullptr;
            int length = 0;
            // A disagreement on whether the attribute exists stops the test; values are compared
            // only when both readers found one.
            ASSERT_EQ(doc.FindAttribute(c, name, value, length), scanned);
            if (scanned) {
                EXPECT_EQ(std::string(value, static_cast<size_t>(length)),
                          std::string(st.text + st.nameFirst, static_cast<size_t>(st.nameLast - st.nameFirst + 1)));
            }
        }
    }
    // With 41 tags, more than 20 must yield an element, so the skip for unparsed tags cannot leave
    // the test checking almost nothing.
    EXPECT_GT(tested, sizeof tags / sizeof tags[0] / 2) << "most of the tags parse into an element";
}

// ForEachChildName hands over each child in link order with where its name starts, as FindSibling reads it
// (after the '<' and any indentation), and the bytes of text from there.
TEST(XmlRead, ChildNamesInLinkOrder) {
    CXmlDocument doc;
    // Tabs and a line break stand before some children, so their names begin after indentation as
    // well as after the '<'.
    ASSERT_TRUE(doc.SetText("<r>\t<a/><b x='1'>t</b>\r\n\t<c/><d></d>\t\t<e>t</e></r>"));
    const int root = doc.GetRecord(0)->firstChild;
    std::vector<int> expected;
    for (int e = doc.GetRecord(root)->firstChild; e; e = doc.GetRecord(e)->nextSibling) expected.push_back(e);
    ASSERT_EQ(expected.size(), 5u);
    const char* const textEnd = doc.GetText().GetString() + doc.GetText().GetLength();
    std::vector<int> seen;
    std::string firstBytes;
    doc.ForEachChildName(root, [&](int e, const char* name, int available) {
        firstBytes += name[0];
        // available counts every byte from the name to the end of the whole text, not just to the
        // end of the tag.
        EXPECT_EQ(name + available, textEnd);
        seen.push_back(e);
    });
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(firstBytes, "abcde");
    // Passing 0 as the parent must not call the callback at all, although record 0 holds the root
    // as its firstChild.
    doc.ForEachChildName(0, [](int, const char*, int) { ADD_FAILURE() << "record 0 has no children here"; });
}

// An unquoted value ends at a blank or at the '>' that ends the tag; the element's content follows that '>'.
TEST(XmlRead, AnUnquotedValueEndsAtABlankOrTheTagsEnd) {
    struct UnquotedCase {
        const char* xml;
        const char* id;
    };
    const UnquotedCase cases[] = {
        {"<poi id=5>x</poi>", "5"},
        {"<poi a='1' id=5>x</poi>", "5"},
        {"<poi id=ソ>x</poi>", "ソ"},
        {"<poi id=5 a='1'>x</poi>", "5"},
        {"<poi id=5\tb=2>x</poi>", "5"},
    };
    for (const UnquotedCase& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetText(c.xml));
        ASSERT_TRUE(doc.NextElement(nullptr));
        EXPECT_EQ(Str(doc.ReadCurrentAttribute("id")), c.id);
        // Content "x" shows the value stopped before the tag's '>' instead of taking it in.
        EXPECT_EQ(Str(doc.ReadText(doc.GetRecord(0)->firstChild)), "x");
        // The scan over the whole text stops at the tag's end too.
        XmlScanState st;
        st.text = c.xml;
        st.end = static_cast<int>(std::strlen(c.xml));
        st.pos = 1;
        ASSERT_TRUE(CXmlDocument::ScanAttribute(st, "id"));
        EXPECT_EQ(std::string(c.xml + st.nameFirst, static_cast<size_t>(st.nameLast - st.nameFirst + 1)), c.id);
    }
}

TEST(XmlRead, AttributeScanEndsWithTheTag) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a x='1'/><b y='2'>z='3'</b></r>"));
    ASSERT_TRUE(doc.NextChild("a"));
    // Element a has no y, and the scan stops at a's own end instead of reaching b's y='2'.
    EXPECT_EQ(Str(doc.ReadChildAttribute("y")), "");
    ASSERT_TRUE(doc.NextChild("b"));
    EXPECT_EQ(Str(doc.ReadChildAttribute("z")), "") << "text content is not an attribute";
    // The failed look-up of z does not disturb a later read from the same chosen child.
    EXPECT_EQ(Str(doc.ReadChildAttribute("y")), "2");
}

TEST(XmlRead, TextContent) {
    struct TextCase {
        const char* xml;
        const char* text;
    };
    const TextCase cases[] = {
        {"<a>plain ソ表 ｶﾅ</a>", "plain ソ表 ｶﾅ"},
        {"<a> \r\n  padded\t</a>", " \r\n  padded\t"},
        {"<a>x<b/>y</a>", ""},
        {"<a/>", ""},
        {"<a></a>", ""},
        {"<a>&lt;&#65;&gt;</a>", "<A>"},
        {"<a>x <![CDATA[<&amp;>]]> y</a>", "x <&amp;> y"},
        {"<a>x<![CDATA[1]]>\r\n<![CDATA[2]]></a>", "x12"},
        {"<a>x<!-- c -->y<?p?>z</a>", "xyz"},
        {"<a><![CDATA[ー]]></a>", "ー"},
        {"<a><![CDATA[‐]>x]]></a>", "‐]>x"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetText(c.xml));
        EXPECT_EQ(Str(doc.ReadText(doc.GetRecord(0)->firstChild)), c.text);
    }
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText("<a>"));
    EXPECT_EQ(Str(doc.ReadText(doc.GetRecord(0)->firstChild)), "") << "an element not ended has no content";
    // Record 0, the document record, has no content of its own.
    EXPECT_EQ(Str(doc.ReadText(0)), "");
    EXPECT_EQ(Str(doc.ReadText(12345)), "") << "an index never handed out";
}

TEST(XmlRead, UnescapeReferences) {
    struct UnescapeCase {
        const char* in;
        const char* out;
    };
    // A reference that is unknown, unterminated, zero, beyond U+FFFF, a lone surrogate or without
    // a CP932 form is copied unchanged; character references that convert become CP932 bytes.
    const UnescapeCase cases[] = {
        {"&lt;&amp;&gt;&apos;&quot;", "<&>'\""},
        {"&#65;&#x41;", "AA"},
        {"&#0;", "&#0;"},
        {"&#65", "&#65"},
        {"&#6500000;", "&#6500000;"},  // no ';' within 7 characters
        {"&#x;", "&#x;"},
        {"&#;", "&#;"},
        {"&foo;&am", "&foo;&am"},
        {"&#65x;", "A"},  // the number ends at its digits; the reference at its ';'
        {"&#12450;&#x30bd;", "アソ"},
        {"&#xFF71;&#92;", "ｱ\\"},
        {"&#x10000;", "&#x10000;"},  // beyond U+FFFF
        {"&#xD800;", "&#xD800;"},    // a lone surrogate
        {"&#x2603;", "&#x2603;"},    // no CP932 form
        {"ソ&lt;表", "ソ<表"},
        {"\x83&lt;x&amp;", "\x83&lt;x&"},  // a lead byte takes the '&' after it as its trail byte
        {"&amp;\x83", "&\x83"},            // a lead byte that ends the text stands alone
        {"", ""},
    };
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Str(CXmlDocument::Unescape(c.in, -1)), c.out);
    }
    // A length of 4 covers only "&lt;", so the "&gt;" after it is not read and the result is "<".
    EXPECT_EQ(Str(CXmlDocument::Unescape("&lt;&gt;", 4)), "<");
    EXPECT_EQ(Str(CXmlDocument::Unescape("&lt", 3)), "&lt") << "a reference cut by the length stays";
    // A null text gives an empty result.
    EXPECT_EQ(Str(CXmlDocument::Unescape(nullptr, -1)), "");
}

}  // namespace
