#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/xml_document.h"
#include "xml_test_util.h"

namespace {

// Reads everything a reader could ask for, to let the sanitizer see every access.
void ReadAll(CXmlDocument& doc) {
    doc.NextElement(nullptr);
    for (int e : DocumentOrder(doc)) {
        doc.GetElementName(e);
        doc.ReadText(e);
        doc.ReadAttribute(e, "id");
        doc.ReadAttribute(e, "a");
    }
    while (doc.NextChild(nullptr)) {
        doc.ReadChildText();
        doc.ReadChildAttribute("x");
    }
}

TEST(XmlHostile, EveryTruncationFailsCleanly) {
    const std::string full =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<!DOCTYPE r [<!ENTITY e 'x'>]>\r\n"
        "<r a=\"1\" b='ソ'><p id=\"表\">ソ&amp;&#65;ｶ</p><![CDATA[x]]><!-- c --><?p i?><e/></r>";
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        CXmlDocument doc;
        // Cut on the heap, so a read past the end is a sanitizer error rather than the next literal byte.
        const std::string cut = full.substr(0, n);
        EXPECT_FALSE(doc.SetText(cut.c_str()));
        EXPECT_FALSE(doc.GetError().IsEmpty());
        ReadAll(doc);
    }
    CXmlDocument doc;
    EXPECT_TRUE(doc.SetText(full.c_str()));
    ReadAll(doc);
}

TEST(XmlHostile, DeepNesting) {
    const int depth = 100000;
    std::string open;
    for (int i = 0; i < depth; ++i) open += "<a>";
    std::string closed = open;
    for (int i = 0; i < depth; ++i) closed += "</a>";

    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(closed.c_str()));
    std::vector<int> order = DocumentOrder(doc);
    ASSERT_EQ(order.size(), static_cast<size_t>(depth));
    EXPECT_EQ(doc.GetRecord(order.back())->depth, depth - 1) << "depth beyond 16 bits is kept";
    // Editing the innermost element walks all its ancestors.
    ASSERT_TRUE(doc.NextElement("a"));
    while (doc.NextChild("a")) ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.LeaveElement());
    ASSERT_TRUE(doc.WriteAttribute(doc.GetChild(), "x", "1"));
    EXPECT_EQ(doc.GetRecord(order.front())->length, doc.GetText().GetLength());

    // Never ended: every element is closed as not ended and they all end up side by side.
    EXPECT_FALSE(doc.SetText(open.c_str()));
    EXPECT_EQ(Str(doc.GetError()), "Root element has sibling");
    order = DocumentOrder(doc);
    ASSERT_EQ(order.size(), static_cast<size_t>(depth));
    for (int e : order) {
        ASSERT_EQ(doc.GetRecord(e)->parent, 0);
        ASSERT_TRUE(doc.GetRecord(e)->flags & XML_NOT_ENDED);
    }
    ReadAll(doc);
}

TEST(XmlHostile, TenMegabyteAttribute) {
    const std::string value(10 * 1024 * 1024, 'v');
    const std::string text = "<a x='" + value + "' y=\"2\"/>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(text.c_str()));
    ASSERT_TRUE(doc.NextElement("a"));
    EXPECT_EQ(doc.ReadCurrentAttribute("x").GetLength(), static_cast<int>(value.size()));
    EXPECT_EQ(Str(doc.ReadCurrentAttribute("y")), "2");
    // Unterminated: the quote swallows the rest of the text.
    const std::string open = "<a x='" + value;
    EXPECT_FALSE(doc.SetText(open.c_str()));
    EXPECT_EQ(Str(doc.GetError()), "No root element");
}

TEST(XmlHostile, RandomBytes) {
    std::mt19937 rng(20261214);
    const char alphabet[] = "<>/!?-[]CDATA\"'= \t\r\nabx&#;\x81\x5c\x83\xe0\xfc\xb1\x7f";
    for (int round = 0; round < 3000; ++round) {
        const size_t n = rng() % 200;
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            const char c = rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng() % 255 + 1);
            text += c;
        }
        CXmlDocument doc;
        doc.SetText(text.c_str());
        ReadAll(doc);
        // Editing a damaged document keeps the index in step with the text.
        if (doc.NextElement(nullptr)) {
            doc.AppendElement("n", "v", XML_INSERT_CHILD);
            doc.WriteAttribute(doc.GetCurrent(), "k", "w");
            EXPECT_EQ(doc.GetRecord(0)->length, doc.GetText().GetLength());
            ReadAll(doc);
        }
    }
}

}  // namespace
