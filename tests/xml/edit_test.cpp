/*
 * Tests how CXmlDocument edits its text (appending elements, children and fragments, writing
 * attributes, escaping values) and whether its record index stays in step with that text. Each
 * record holds offsets and lengths into the text plus tree links (parent, first child, next
 * sibling), and edits move everything after the change. The cursor state shared by these calls
 * matters: a current element set by NextElement, EnterElement or LeaveElement, and a current child
 * set by NextChild or by a child insert. Most tests finish by comparing the edited index with a
 * fresh parse of the same text. The buffer tests check that an adopted text is not copied and that
 * appends grow the buffer geometrically.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "xml/xml_document.h"
#include "xml_test_util.h"

namespace {

// A fresh parse of the edited text gives the same elements, texts and attributes as the edited index.
void ExpectSameAsReparse(CXmlDocument& doc, const std::vector<const char*>& attributes) {
    CXmlDocument parsed;
    parsed.SetText(doc.GetText());
    // Record indices of the two documents differ, so elements are matched by their position in
    // document order; the sizes must agree before the pairwise loop.
    const std::vector<int> edited = DocumentOrder(doc);
    const std::vector<int> fresh = DocumentOrder(parsed);
    ASSERT_EQ(edited.size(), fresh.size());
    // Puts the edited document on an element if it has none, first by leaving the entered one,
    // then by taking the first element, and moves the fresh parse onto its first element too.
    if (!doc.GetCurrent()) doc.LeaveElement();
    if (!doc.GetCurrent()) doc.NextElement(nullptr);
    parsed.NextElement(nullptr);
    for (size_t i = 0; i < edited.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const auto e = doc.GetRecord(edited[i]);
        const auto f = parsed.GetRecord(fresh[i]);
        EXPECT_EQ(Str(doc.GetElementName(edited[i])), Str(parsed.GetElementName(fresh[i])));
        // Edited records count their leading tabs in start, length and start-tag length, while a
        // parse starts a record at '<'. For example, an element with one tab at offset 0 has start
        // 0 and indentation 1, and the reparse gives start 1.
        EXPECT_EQ(e->start + e->indentation, f->start);
        EXPECT_EQ(e->length - e->indentation, f->length);
        EXPECT_EQ(e->startTagLength - e->indentation, f->startTagLength);
        // The end tag has no indentation in front of it, so it must match exactly.
        EXPECT_EQ(e->endTagLength, f->endTagLength);
        // Child indices differ between the documents, so only whether a first child exists is
        // compared.
        EXPECT_EQ(e->firstChild != 0, f->firstChild != 0);
        EXPECT_EQ(Str(doc.ReadText(edited[i])), Str(parsed.ReadText(fresh[i])));
        for (const char* a : attributes)
            EXPECT_EQ(Str(doc.ReadAttribute(edited[i], a)), Str(parsed.ReadAttribute(fresh[i], a))) << a;
    }
    // Record 0 spans the whole text, so after any edit its length must equal the text length.
    EXPECT_EQ(doc.GetRecord(0)->length, doc.GetText().GetLength());
}

TEST(XmlEdit, AppendOnAnEmptyDocument) {
    CXmlDocument doc;
    // A child insert needs a current element; it fails and leaves the text empty.
    EXPECT_FALSE(doc.AppendElement("a", "", XML_INSERT_CHILD)) << "no current element";
    EXPECT_EQ(Str(doc.GetText()), "");
    // Each top-level append adds its own line ending in CRLF. An empty value and a null value both
    // give an empty-element tag.
    EXPECT_TRUE(doc.AppendElement("a", "", 0));
    EXPECT_TRUE(doc.AppendElement("b", nullptr, 0));
    EXPECT_TRUE(doc.AppendElement("c", "v", 0));
    EXPECT_EQ(Str(doc.GetText()), "<a/>\r\n<b/>\r\n<c>v</c>\r\n");
    // 6 bytes for "<a/>\r\n", 6 for "<b/>\r\n" and 10 for "<c>v</c>\r\n" give 22.
    EXPECT_EQ(doc.GetRecord(0)->length, 22);
    EXPECT_EQ(Str(doc.GetElementName(doc.GetCurrent())), "c");
    // Three top-level elements do not reparse as one document, so SetText reports a sibling of the
    // root and returns false.
    EXPECT_FALSE(doc.SetText(doc.GetText()));
    EXPECT_EQ(Str(doc.GetError()), "Root element has sibling");
}

TEST(XmlEdit, ChildTurnsAnEmptyElementIntoStartAndEndTag) {
    CXmlDocument doc;
    // The indent depth applies to the next appended element's line, so the list gets one tab and
    // its items two.
    doc.SetIndentDepth(1);
    ASSERT_TRUE(doc.AppendElement("list", "", 0));
    const int list = doc.GetCurrent();
    doc.SetIndentDepth(2);
    ASSERT_TRUE(doc.AppendElement("item", "1", XML_INSERT_CHILD));
    // A child insert leaves the cursor on the parent and makes the new element the current child.
    EXPECT_EQ(doc.GetCurrent(), list);
    const int item = doc.GetChild();
    ASSERT_TRUE(doc.AppendElement("item", "2", XML_INSERT_CHILD));
    const std::string expected = "\t<list>\r\n\t\t<item>1</item>\r\n\t\t<item>2</item>\r\n\t</list>\r\n";
    EXPECT_EQ(Str(doc.GetText()), expected);

    const auto r = doc.GetRecord(list);
    EXPECT_EQ(r->start, 0);
    EXPECT_EQ(r->indentation, 1);
    // 7 is one tab plus "<list>". The end tag "</list>" is also 7.
    EXPECT_EQ(r->startTagLength, 7);
    EXPECT_EQ(r->endTagLength, 7);
    // The element's length excludes its trailing CRLF.
    EXPECT_EQ(r->length, static_cast<int>(expected.size()) - 2);
    const auto i = doc.GetRecord(item);
    // Item starts after "\t<list>\r\n", 9 bytes. Its length 16 is two tabs plus "<item>1</item>",
    // and its start tag is 2 + 6 = 8.
    EXPECT_EQ(i->start, 9);
    EXPECT_EQ(i->length, 16);
    EXPECT_EQ(i->startTagLength, 8);
    EXPECT_EQ(i->endTagLength, 7);
    EXPECT_EQ(i->depth, 1);
    EXPECT_EQ(Str(doc.ReadText(item)), "1");
}

TEST(XmlEdit, ChildOfParsedElements) {
    struct ChildCase {
        const char* xml;
        const char* expected;
    };
    // An empty-element tag is split into a start and an end tag, and "<r />" keeps its space
    // before '>'. Text content stays in front of the new child.
    const ChildCase cases[] = {
        {"<r/>", "<r>\r\n<c/>\r\n</r>"},
        {"<r />", "<r >\r\n<c/>\r\n</r>"},
        {"<r></r>", "<r>\r\n<c/>\r\n</r>"},
        {"<r>\r\n\t<a/>\r\n</r>", "<r>\r\n\t<a/>\r\n<c/>\r\n</r>"},
        {"<r>text</r>", "<r>text<c/>\r\n</r>"},
        // Not ended: the end tag goes in front of the '>' of its start tag.
        {"<r>", "<r>\r\n<c/>\r\n</r>"},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlDocument doc;
        // Not asserted, because the not-ended "<r>" case is expected to parse with an error.
        doc.SetText(c.xml);
        ASSERT_TRUE(doc.NextElement("r"));
        const int r = doc.GetCurrent();
        ASSERT_TRUE(doc.AppendElement("c", "", XML_INSERT_CHILD));
        EXPECT_EQ(Str(doc.GetText()), c.expected);
        const auto rec = doc.GetRecord(r);
        // The end tag written or kept is "</r>", 4 bytes, and writing it clears the not-ended
        // flag.
        EXPECT_EQ(rec->endTagLength, 4);
        EXPECT_FALSE(rec->flags & XML_NOT_ENDED);
        // r is the only element at the top and nothing follows it, so its length is that of the
        // whole expected text.
        EXPECT_EQ(rec->length, static_cast<int>(strlen(c.expected)));
        CXmlDocument again;
        EXPECT_TRUE(again.SetText(doc.GetText()));
        // r has no indentation here, so its start-tag length must equal that of a fresh parse.
        EXPECT_EQ(again.GetRecord(again.GetRecord(0)->firstChild)->startTagLength, rec->startTagLength);
    }
}

TEST(XmlEdit, NegativeIndentDepthIndentsNothing) {
    CXmlDocument doc;
    // A negative depth is clamped to 0.
    doc.SetIndentDepth(-3);
    EXPECT_EQ(doc.GetIndentDepth(), 0);
    ASSERT_TRUE(doc.AppendElement("a", "v", 0));
    EXPECT_EQ(Str(doc.GetText()), "<a>v</a>\r\n");
    EXPECT_EQ(doc.GetRecord(doc.GetCurrent())->indentation, 0);
    ExpectSameAsReparse(doc, {});
}

TEST(XmlEdit, UnknownRecordsReadEmptyAndAreNotEdited) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r a='1'>t</r>"));
    ASSERT_TRUE(doc.NextElement("r"));
    // None of these indices names a record of this one-element text: a negative one, one just past
    // it, and two far past it.
    for (const int record : {-1, 2, 99, 0x10000}) {
        SCOPED_TRACE(record);
        EXPECT_FALSE(doc.GetRecord(record).has_value());
        EXPECT_EQ(Str(doc.GetElementName(record)), "");
        EXPECT_EQ(Str(doc.ReadAttribute(record, "a")), "");
        EXPECT_EQ(Str(doc.ReadText(record)), "");
        EXPECT_EQ(doc.FindSibling(record, 0, nullptr), 0);
        EXPECT_FALSE(doc.WriteAttribute(record, "a", "2"));
    }
    // The failed writes changed nothing, and the cursor still reads r's own attribute.
    EXPECT_EQ(Str(doc.GetText()), "<r a='1'>t</r>");
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("a")), "1");
}

TEST(XmlEdit, EscapingOfValuesAndAttributes) {
    // Without XML_ESCAPE_QUOTES only '<', '&' and '>' are escaped.
    EXPECT_EQ(Str(CXmlDocument::Escape("a<b&c>d\"e'f", 0)), "a&lt;b&amp;c&gt;d\"e'f");
    EXPECT_EQ(Str(CXmlDocument::Escape("a<b&c>d\"e'f", XML_ESCAPE_QUOTES)), "a&lt;b&amp;c&gt;d&quot;e&apos;f");
    // Multibyte characters, including ones whose trail bytes fall in the ASCII range, pass through
    // unchanged.
    EXPECT_EQ(Str(CXmlDocument::Escape("ソ<表ｶ", 0)), "ソ&lt;表ｶ");
    // Only quotes to escape, and nothing at all.
    EXPECT_EQ(Str(CXmlDocument::Escape("d\"e'f", 0)), "d\"e'f");
    EXPECT_EQ(Str(CXmlDocument::Escape("d\"e'f", XML_ESCAPE_QUOTES)), "d&quot;e&apos;f");
    EXPECT_EQ(Str(CXmlDocument::Escape("表ソ ｶ", XML_ESCAPE_QUOTES)), "表ソ ｶ");
    EXPECT_EQ(Str(CXmlDocument::Escape(nullptr, 0)), "");

    CXmlDocument doc;
    ASSERT_TRUE(doc.AppendElement("v", "1 < 2 & \"q\"", 0));
    ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "t", "it's \"x\" <y>"));
    // Attribute values are written in double quotes and escaped with quotes as well. Element text
    // escapes only '<', '&' and '>'.
    EXPECT_EQ(Str(doc.GetText()), "<v t=\"it&apos;s &quot;x&quot; &lt;y&gt;\">1 &lt; 2 &amp; \"q\"</v>\r\n");
    // Reading decodes the entities back to the values as written.
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("t")), "it's \"x\" <y>");
    EXPECT_EQ(Str(doc.ReadText(doc.GetCurrent())), "1 < 2 & \"q\"");
}

TEST(XmlEdit, WriteAttributeReplacesOrAppendsAndMovesWhatFollows) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><p a=\"1\" b='22' c=3 >x</p><q k='v'>after</q><e d=\"0\" /></r>"));
    ASSERT_TRUE(doc.NextChild("p"));
    const int p = doc.GetChild();
    ASSERT_TRUE(doc.NextChild("q"));
    const int q = doc.GetChild();
    ASSERT_TRUE(doc.NextChild("e"));
    const int e = doc.GetChild();

    // A replaced value is rewritten in double quotes, whether it was single-quoted or unquoted,
    // and everything after it shifts by the change in length.
    ASSERT_TRUE(doc.WriteAttribute(p, "b", "long value"));
    ASSERT_TRUE(doc.WriteAttribute(p, "c", "ソ"));
    // A new attribute goes after the last one and before the space that precedes '>'.
    ASSERT_TRUE(doc.WriteAttribute(p, "new", "n"));
    // An empty value is still written, as d="".
    ASSERT_TRUE(doc.WriteAttribute(e, "d", ""));
    ASSERT_TRUE(doc.WriteAttribute(e, "f", "2"));
    const std::string expected =
        "<r><p a=\"1\" b=\"long value\" c=\"ソ\" new=\"n\" >x</p><q k='v'>after</q><e d=\"\" f=\"2\" /></r>";
    EXPECT_EQ(Str(doc.GetText()), expected);
    // The root's record and its first child both grow with each write, as the following checks of
    // q and e after the moved text show.
    EXPECT_EQ(doc.GetRecord(0)->length, static_cast<int>(expected.size()));
    EXPECT_EQ(Str(doc.ReadText(p)), "x");
    EXPECT_EQ(Str(doc.ReadText(q)), "after");
    EXPECT_EQ(Str(doc.ReadAttribute(q, "k")), "v");
    EXPECT_EQ(Str(doc.ReadAttribute(e, "f")), "2");
    EXPECT_EQ(Str(doc.ReadAttribute(p, "new")), "n");
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(0)->firstChild)->length, static_cast<int>(expected.size()));

    // Record 0 is the document itself, not an element, so it takes no attribute.
    EXPECT_FALSE(doc.WriteAttribute(0, "x", "1"));
    CXmlDocument fresh;
    ASSERT_TRUE(fresh.SetText("<a/>"));
    // A freshly parsed document sits on no element until NextElement, and the write fails with its
    // text left as it was.
    EXPECT_FALSE(fresh.WriteAttribute(fresh.GetRecord(0)->firstChild, "x", "1")) << "no current element";
    EXPECT_EQ(Str(fresh.GetText()), "<a/>");
}

TEST(XmlEdit, WriteAttributeWithoutValueGivesItOne) {
    // An attribute written without '=' keeps its name and receives the value.
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<a x y='1'/>"));
    ASSERT_TRUE(doc.NextElement("a"));
    // The bare name x gains ="v" in place, and y keeps its single quotes.
    ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "x", "v"));
    EXPECT_EQ(Str(doc.GetText()), "<a x=\"v\" y='1'/>");
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("x")), "v");
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("y")), "1");
}

TEST(XmlEdit, WriteAttributeOnAnElementWithAnUnquotedSlashValue) {
    // <a x=1/> is not an empty-element tag: a new attribute goes before '>', not before the '/'.
    CXmlDocument doc;
    doc.SetText("<a x=1/>");
    ASSERT_TRUE(doc.NextElement("a"));
    ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "y", "2"));
    // The unquoted value runs up to '>', so x reads "1/" and the new attribute is inserted before
    // '>'.
    EXPECT_EQ(Str(doc.GetText()), "<a x=1/ y=\"2\">");
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("x")), "1/");
}

TEST(XmlEdit, AttributesStayInsideTheirOwnTag) {
    // The tag scanner closes the quote opened inside 1"2; the attribute scanner opens one at z=" and,
    // unbounded, would read and overwrite k in the next element.
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a y=1\"2 z=\"></a><b q=\" k=\"v\" w=\"/></r>"));
    ASSERT_TRUE(doc.NextChild("a"));
    const int a = doc.GetChild();
    // The current child a has no k of its own; b's k must not be found from a.
    EXPECT_EQ(Str(doc.ReadChildAttribute("k")), "");
    ASSERT_TRUE(doc.WriteAttribute(a, "k", "1"));
    // k lands inside a's tag, after the quote that the attribute scanner opened at z=", and b is
    // untouched.
    EXPECT_EQ(Str(doc.GetText()), "<r><a y=1\"2 z=\" k=\"1\"></a><b q=\" k=\"v\" w=\"/></r>");
    ExpectSameAsReparse(doc, {"k"});
}

TEST(XmlEdit, FragmentsAsChildren) {
    struct FragmentCase {
        const char* fragment;
        bool result;
        const char* expected;
        std::vector<std::string> children;
    };
    // A fragment that parses as one element goes in alone on an indented line, with leading spaces
    // and a trailing comment dropped. The other fragments return false and go in with the elements
    // found in them as r's children.
    const FragmentCase cases[] = {
        {"<f a='1'><g>x</g></f>", true, "<r>\r\n\t<f a='1'><g>x</g></f>\r\n</r><s>tail</s>", {"f"}},
        {"  <f/>\r\n<!-- c -->", true, "<r>\r\n\t<f/>\r\n</r><s>tail</s>", {"f"}},
        {"<f/>\r\n<g/>", false, "<r>\r\n\t<f/>\r\n<g/>\r\n</r><s>tail</s>", {"f", "g"}},
        {"<f><g></f>", false, "<r><f><g></f></r><s>tail</s>", {"f"}},
        // Inserted as written: the records land where the fragment's own offsets put them.
        {"xy<f a='1'><g></f>", false, "<r>xy<f a='1'><g></f></r><s>tail</s>", {"f"}},
        {"plain text", false, "<r>plain text</r><s>tail</s>", {}},
    };
    for (const FragmentCase& c : cases) {
        SCOPED_TRACE(c.fragment);
        CXmlDocument doc;
        doc.SetText("<r/><s>tail</s>");
        ASSERT_TRUE(doc.NextElement("r"));
        const int r = doc.GetCurrent();
        // s follows r, so its text shows that everything after the insertion moved intact.
        const int s = doc.GetRecord(r)->nextSibling;
        doc.SetIndentDepth(1);
        EXPECT_EQ(doc.AppendChildFragment(c.fragment), c.result);
        EXPECT_EQ(Str(doc.GetText()), c.expected);
        EXPECT_EQ(ChildNames(doc, r), c.children);
        // The cursor stays on r, and the current child is reset to r's first child.
        EXPECT_EQ(doc.GetCurrent(), r);
        EXPECT_EQ(doc.GetChild(), doc.GetRecord(r)->firstChild);
        EXPECT_EQ(Str(doc.ReadText(s)), "tail");
        EXPECT_EQ(doc.GetRecord(0)->length, static_cast<int>(strlen(c.expected)));
        ExpectSameAsReparse(doc, {"a"});
        // The fragment's temporary parse leaves a discarded record behind, which must carry
        // XML_DISCARDED.
        const int temp = doc.GetDiscarded();
        ASSERT_NE(temp, 0);
        EXPECT_TRUE(doc.GetRecord(temp)->flags & XML_DISCARDED);
    }
    CXmlDocument empty;
    EXPECT_FALSE(empty.AppendChildFragment("<f/>")) << "no current element";
    EXPECT_EQ(Str(empty.GetText()), "");
}

TEST(XmlEdit, FragmentAfterTheCurrentChild) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<r><a/><b/></r>"));
    ASSERT_TRUE(doc.NextChild("a"));
    // The fragment goes after the current child a and before b, followed by CRLF. No tabs are
    // added at depth 0.
    EXPECT_TRUE(doc.AppendChildFragment("<f>1</f>"));
    EXPECT_EQ(Str(doc.GetText()), "<r><a/><f>1</f>\r\n<b/></r>");
    const int r = doc.GetCurrent();
    EXPECT_EQ(ChildNames(doc, r), (std::vector<std::string>{"a", "f", "b"}));
    ExpectSameAsReparse(doc, {});
}

TEST(XmlEdit, InsertingBetweenSiblingsNeverSplitsAnElement) {
    // The parent is indented deeper than its children; inserting after the first child must not step
    // back over more than the tabs in front of the next one.
    CXmlDocument doc;
    // The parent gets five tabs and its children none, the case where stepping back by the
    // parent's depth would reach into a's line.
    doc.SetIndentDepth(5);
    ASSERT_TRUE(doc.AppendElement("r", "", 0));
    doc.SetIndentDepth(0);
    ASSERT_TRUE(doc.AppendElement("a", "1", XML_INSERT_CHILD));
    ASSERT_TRUE(doc.AppendElement("b", "2", XML_INSERT_CHILD));
    doc.RewindChildren();
    ASSERT_TRUE(doc.NextChild("a"));
    // Entering a makes it current, so a plain append inserts m as a's next sibling.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AppendElement("m", "x", 0));
    // r's end tag keeps all five of its tabs, and m sits between a and b.
    EXPECT_EQ(Str(doc.GetText()), "\t\t\t\t\t<r>\r\n<a>1</a>\r\n<m>x</m>\r\n<b>2</b>\r\n\t\t\t\t\t</r>\r\n");
    ExpectSameAsReparse(doc, {});
}

// Where an inserted element's line goes, tabs included, in a document laid out as the writers lay it out: after the
// element it follows, the insertion point moves on to the next tag and back over as many tabs as the parent is
// indented (an end tag's line start; a deeper sibling keeps the rest of its tabs), never further than the tabs there.
TEST(XmlEdit, InsertedLineAfterAnElementAndBeforeTheLastOne) {
    enum class After { Last, First, NoCurrentChild };
    struct Case {
        const char* what;
        int parentDepth, childDepth;
        After after;
        const char* expected;
    } cases[] = {
        {"after the last child", 1, 2, After::Last,
         "\t<r>\r\n\t\t<a>1</a>\r\n\t\t<b>2</b>\r\n\t\t<m>x</m>\r\n\t</r>\r\n"},
        {"with no current child: after the last child", 1, 2, After::NoCurrentChild,
         "\t<r>\r\n\t\t<a>1</a>\r\n\t\t<b>2</b>\r\n\t\t<m>x</m>\r\n\t</r>\r\n"},
        {"between, children as deep as the parent", 2, 2, After::First,
         "\t\t<r>\r\n\t\t<a>1</a>\r\n\t\t<m>x</m>\r\n\t\t<b>2</b>\r\n\t\t</r>\r\n"},
        {"between, children deeper than the parent", 1, 2, After::First,
         "\t<r>\r\n\t\t<a>1</a>\r\n\t\t\t<m>x</m>\r\n\t<b>2</b>\r\n\t</r>\r\n"},
        {"between, the parent deeper than its children", 3, 1, After::First,
         "\t\t\t<r>\r\n\t<a>1</a>\r\n\t<m>x</m>\r\n\t<b>2</b>\r\n\t\t\t</r>\r\n"},
    };
    // In the case of children deeper than the parent, m goes after b's first tab. That tab stays
    // in front of m's own two, so m's line has three tabs and b keeps one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocument doc;
        doc.SetIndentDepth(c.parentDepth);
        ASSERT_TRUE(doc.AppendElement("r", "", 0));
        doc.SetIndentDepth(c.childDepth);
        ASSERT_TRUE(doc.AppendElement("a", "1", XML_INSERT_CHILD));
        ASSERT_TRUE(doc.AppendElement("b", "2", XML_INSERT_CHILD));
        doc.RewindChildren();
        // After RewindChildren there is no current child, so the child insert goes after the last
        // child.
        if (c.after != After::NoCurrentChild) {
            ASSERT_TRUE(doc.NextChild(c.after == After::First ? "a" : "b"));
        }
        ASSERT_TRUE(doc.AppendElement("m", "x", XML_INSERT_CHILD));
        EXPECT_EQ(Str(doc.GetText()), c.expected);
        const int m = doc.GetChild();
        const std::string line = std::string(static_cast<size_t>(c.childDepth), '\t') + "<m>x</m>";
        // The record's start points at the new line's tabs, not at its '<'.
        EXPECT_EQ(Str(doc.GetText()).substr(static_cast<size_t>(doc.GetRecord(m)->start), line.size()), line);
        const std::vector<std::string> order = c.after == After::First ? std::vector<std::string>{"a", "m", "b"}
                                                                       : std::vector<std::string>{"a", "b", "m"};
        EXPECT_EQ(ChildNames(doc, doc.GetCurrent()), order);
        ExpectSameAsReparse(doc, {});
    }
}

// A value may be read from the document's own text, which the edit moves: the result is that of a copy.
TEST(XmlEdit, ValuesTakenFromTheTextItself) {
    const std::string tail(5000, 'x');  // nothing to escape: the value is not copied by escaping it
    CXmlDocument doc;
    doc.SetText(("<r/>" + tail).c_str());
    ASSERT_TRUE(doc.NextElement("r"));
    // The value points into the text right after "<r/>", that is at the tail. The write grows the
    // text the pointer reads from.
    ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "a", doc.GetText().GetString() + 4));
    EXPECT_TRUE(Str(doc.GetText()) == "<r a=\"" + tail + "\"/>" + tail);
    // The text ends in the tail, so its last 100 bytes are all 'x'.
    ASSERT_TRUE(doc.AppendElement("k", doc.GetText().GetString() + doc.GetText().GetLength() - 100, XML_INSERT_CHILD));
    EXPECT_EQ(Str(doc.ReadText(doc.GetChild())), tail.substr(0, 100));
}

TEST(XmlEdit, RandomEditsMatchAFreshParse) {
    // Names and values with 0x5C / 0x5B trail bytes, half-width kana and characters that need escaping.
    const char* names[] = {"a", "pt", "ソース", "ｱｲ", "表", "ーム"};
    const char* values[] = {"", "x", "a<b&c>", "ソ\\n", "ｶﾅ", "表示]]>", "\"q'"};
    const char* attributes[] = {"id", "lat", "名前"};
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Picks a uniform entry of a fixed array.
        auto pick = [&](auto& table) { return table[rng() % (sizeof table / sizeof table[0])]; };
        CXmlDocument doc;
        for (int step = 0; step < 80; ++step) {
            // Out of 12 draws, 7 append an element, 3 write an attribute, 1 leaves the current
            // element and 1 enters the current child.
            const unsigned op = rng() % 12;
            if (op < 7) {
                doc.SetIndentDepth(static_cast<int>(rng() % 4));
                const bool child = rng() % 2;
                const bool done = doc.AppendElement(pick(names), pick(values), child ? XML_INSERT_CHILD : 0);
                // A top-level append always succeeds, and a child append only when there is a
                // current element.
                EXPECT_EQ(done, !child || doc.GetCurrent() != 0);
            } else if (op < 10) {
                const int record = (rng() % 2 && doc.GetChild()) ? doc.GetChild() : doc.GetCurrent();
                if (record) {
                    EXPECT_TRUE(doc.WriteAttribute(record, pick(attributes), pick(values)));
                }
            } else if (op == 10) {
                doc.LeaveElement();
            } else if (doc.GetChild()) {
                doc.EnterElement();
            }
        }
        ExpectSameAsReparse(doc, {"id", "lat", "名前"});
        CXmlDocument parsed;
        parsed.SetText(doc.GetText());
        const std::string error = Str(parsed.GetError());
        // Appending at the top can leave several top-level elements, so that one error is
        // accepted.
        EXPECT_TRUE(error.empty() || error == "Root element has sibling") << error;
    }
}

// Whether a parse of the document's text finds the elements the index holds, tag for tag.
bool ParsesAlike(const CXmlDocument& doc, const CXmlDocument& parsed) {
    // An element matches when its start and start-tag length, minus its indentation, equal the
    // parse's.
    const std::vector<int> edited = DocumentOrder(doc), fresh = DocumentOrder(parsed);
    if (edited.size() != fresh.size()) return false;
    for (size_t i = 0; i < edited.size(); ++i) {
        const auto e = doc.GetRecord(edited[i]), f = parsed.GetRecord(fresh[i]);
        if (e->start + e->indentation != f->start || e->startTagLength - e->indentation != f->startTagLength)
            return false;
    }
    return true;
}

// An attribute written into an element just appended gives the same text as one written into that element
// parsed from the text, for plain and other names, values that need escaping, and a parse in between that
// gives other elements the appended ones' indices. (A value ending in a lone lead byte makes the text parse
// otherwise; the next test has those.)
TEST(XmlEdit, AttributesOfAnAppendedElementAsOfAParsedOne) {
    const char* names[] = {"a", "pt", "ソース", "x"};
    const char* attributes[] = {"id", "lat", "x", "id=", "名前", "lat\x81"};
    const char* values[] = {"", "1", "ソ", "\"q'", "b x=\"2", "a>b"};
    int compared = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](auto& table) { return table[rng() % (sizeof table / sizeof table[0])]; };
        CXmlDocument doc;
        for (int step = 0; step < 40; ++step) {
            const unsigned op = rng() % 10;
            if (op < 3) {
                const bool child = rng() % 2;
                doc.SetIndentDepth(static_cast<int>(rng() % 3));
                doc.AppendElement(pick(names), rng() % 2 ? pick(values) : nullptr, child ? XML_INSERT_CHILD : 0);
            } else if (op == 3) {
                doc.EnterElement();
            } else if (op == 4 && rng() % 4 == 0) {
                // Swaps in a parsed text, so the indices the appended elements had now belong to
                // parsed ones.
                doc.SetText(CString("<r><e id=\"1\" x=\"2\"/><f/></r>"));
                doc.NextElement(nullptr);
                doc.EnterElement();
                doc.NextChild(nullptr);
            } else {
                const int record = doc.GetChild() ? doc.GetChild() : doc.GetCurrent();
                if (!record) continue;
                CXmlDocument parsed;
                parsed.SetText(doc.GetText());
                parsed.NextElement(nullptr);
                const char* name = pick(attributes);
                const char* value = pick(values);
                // Decided before the write. Where the index and a parse already differ, the two
                // texts are not compared.
                const bool alike = ParsesAlike(doc, parsed);
                const std::vector<int> order = DocumentOrder(doc);
                // The record's place in document order finds the same element in the parse.
                const auto at = static_cast<size_t>(std::find(order.begin(), order.end(), record) - order.begin());
                ASSERT_TRUE(doc.WriteAttribute(record, name, value));
                if (!alike) continue;
                ASSERT_TRUE(parsed.WriteAttribute(DocumentOrder(parsed)[at], name, value));
                ASSERT_EQ(Str(doc.GetText()), Str(parsed.GetText())) << name << " = " << value;
                ++compared;
            }
        }
    }
    // Makes sure the skipped cases did not leave the comparison nearly unexercised.
    EXPECT_GT(compared, 1000);
}

// Attributes after a value that ends in a lone lead byte: the scan reads that byte with the closing quote
// as one character, so the attributes after it are never found again and a repeated one is added anew.
// The same attributes after a plain value are found and replaced.
TEST(XmlEdit, AttributesAfterAValueThatSwallowsItsQuote) {
    struct Case {
        const char* first;
        const char* expected;
    } const cases[] = {
        {"ab\x81", "<m a=\"ab\x81\" b=\"1\" c=\"2\" b=\"3\"/>\r\n"},
        {"ab", "<m a=\"ab\" b=\"3\" c=\"2\"/>\r\n"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.AppendElement("m", nullptr, 0));
        const int m = doc.GetCurrent();
        // Writes a, b, c, then b again in that order. The second b replaces the first only if the
        // scan still finds it.
        for (const auto& [name, value] : {std::pair{"a", c.first}, {"b", "1"}, {"c", "2"}, {"b", "3"}})
            ASSERT_TRUE(doc.WriteAttribute(m, name, value));
        EXPECT_EQ(Str(doc.GetText()), c.expected);
    }
}

// A parse that gives an element with attributes the index of the element appended last, its tag byte for
// byte as built or not: writing an attribute it has replaces it.
TEST(XmlEdit, AttributesOfAParsedElementAtAnAppendedOnesIndex) {
    // The first text is exactly what the appends built; the second has another id value and an
    // extra attribute.
    for (const char* text : {"<m id=\"1\"/>", "<m id=\"9\" x=\"2\"/>"}) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.AppendElement("m", nullptr, 0));
        ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "id", "1"));
        const int appended = doc.GetCurrent();
        doc.SetText(CString(text));
        ASSERT_TRUE(doc.NextElement(nullptr));
        // The parse gives its first element the index the appended element had.
        ASSERT_EQ(doc.GetCurrent(), appended);
        ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "x", "3"));
        ASSERT_TRUE(doc.WriteAttribute(doc.GetCurrent(), "id", "4"));
        EXPECT_EQ(Str(doc.GetText()), "<m id=\"4\" x=\"3\"/>") << text;
    }
}

}  // namespace

TEST(XmlText, AdoptedTextIsParsedInPlaceAndReadBackWithoutCopy) {
    std::string xml = "<r>";
    for (int i = 0; i < 1000; ++i) xml += "<p>" + std::to_string(i) + "</p>";
    xml += "</r>";
    CString text(xml.c_str());
    const char* buffer = text.GetString();
    CXmlDocument doc;
    // Moving the string in lets the document take over its buffer.
    ASSERT_TRUE(doc.SetText(std::move(text)));
    EXPECT_EQ(doc.GetText().GetString(), buffer) << "the buffer was adopted, not copied";
    // GetText returns a reference to the same object on each call.
    EXPECT_EQ(&doc.GetText(), &doc.GetText());
    ASSERT_TRUE(doc.NextElement("r"));
    ASSERT_TRUE(doc.NextChild("p"));
    EXPECT_EQ(Str(doc.ReadChildText()), "0");

    // Reports as the other form does, the constructor's "Empty document" emptied first.
    CXmlDocument bad;
    EXPECT_FALSE(bad.SetText(CString("<a><b></a>")));
    EXPECT_EQ(Str(bad.GetError()), "End tag 'a' at offset 7 does not match start tag 'b' at offset 3");
}

TEST(XmlText, AppendsGrowTheTextGeometricallyAndReserveTextAvoidsGrowth) {
    // Count the moves of the text buffer over many appends: a geometric growth moves it a few dozen times.
    CXmlDocument doc;
    doc.AppendElement("points", "", 0);
    const char* buffer = doc.GetText().GetString();
    int moves = 0;
    for (int i = 0; i < 20000; ++i) {
        doc.SetIndentDepth(1);
        // The first p is a child of points. Entering it at i == 0 makes p current, so later
        // appends with flags 0 go in as its siblings.
        ASSERT_TRUE(doc.AppendElement("p", "35.123456", i == 0 ? XML_INSERT_CHILD : 0));
        if (doc.GetText().GetString() != buffer) ++moves;
        buffer = doc.GetText().GetString();
        if (i == 0) doc.EnterElement();
    }
    // Geometric growth moves the buffer far fewer than 40 times over 20000 appends.
    EXPECT_LT(moves, 40);
    EXPECT_EQ(doc.GetRecord(0)->length, doc.GetText().GetLength());

    // Reserved up front: the buffer never moves.
    CXmlDocument reserved;
    // Each "<p>35.123456</p>\r\n" adds 18 bytes, so 1000 of them add about 18000 bytes. That is
    // more than the 15000 checked below and fits within 64 KiB without a move.
    reserved.ReserveText(64 * 1024);
    reserved.AppendElement("points", "", 0);
    buffer = reserved.GetText().GetString();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(reserved.AppendElement("p", "35.123456", XML_INSERT_CHILD));
    EXPECT_EQ(reserved.GetText().GetString(), buffer);
    EXPECT_GT(reserved.GetText().GetLength(), 15000);
    // A reservation below the current size leaves the buffer in place.
    reserved.ReserveText(10);
    EXPECT_EQ(reserved.GetText().GetString(), buffer) << "a smaller reservation changes nothing";
    CXmlDocument parsed;
    EXPECT_TRUE(parsed.SetText(reserved.GetText()));
}

TEST(XmlEdit, WideIndentationIsKept) {
    // 300 tabs do not fit the record's indentation bits.
    CXmlDocument doc;
    ASSERT_TRUE(doc.AppendElement("r", "", 0));
    doc.SetIndentDepth(300);
    ASSERT_TRUE(doc.AppendElement("a", "v", XML_INSERT_CHILD));
    const int a = doc.GetChild();
    // The record still reports all 300 tabs.
    EXPECT_EQ(doc.GetRecord(a)->indentation, 300);
    ASSERT_TRUE(doc.WriteAttribute(a, "k", "1"));
    EXPECT_EQ(Str(doc.ReadAttribute(a, "k")), "1");
    EXPECT_EQ(Str(doc.GetElementName(a)), "a");
    ASSERT_TRUE(doc.EnterElement());
    doc.SetIndentDepth(2);
    ASSERT_TRUE(doc.AppendElement("b", "", XML_INSERT_CHILD));
    // a had inline text, so b follows "v" directly with its two tabs, and a's end tag moves onto
    // its own line.
    EXPECT_EQ(Str(doc.GetText()), "<r>\r\n" + std::string(300, '\t') + "<a k=\"1\">v\t\t<b/>\r\n</a>\r\n</r>\r\n");
    ExpectSameAsReparse(doc, {"k"});
}
