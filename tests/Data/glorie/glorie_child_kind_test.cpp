// The reader names each child once by kind; a kind must answer what FindSibling's name match answers.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include <xml/xml_document.h>

#include "glorie/child_kind.h"

namespace {

const char* const kNames[] = {
    "format", "time", "gpoi", "category", "poi", "linkfile", "address", "zip", "address-text", "available-time",
    "time-text", "point", "pos", "lat", "lon", "name", "nb", "rt", "access", "note", "contact", "image", "comment",
    "optional-media", "multimedia", "activate-condition", "activate-direction", "dcenter", "activate-radius",
    "outmost"};

int KindOfName(const char* name) { return glorie::ChildKind(name, static_cast<int>(std::strlen(name))); }

TEST(GlorieChildKind, EveryNameHasAKindOfItsOwn) {
    std::set<int> kinds;
    for (const char* name : kNames) {
        const int kind = KindOfName(name);
        EXPECT_NE(kind, 0) << name;
        kinds.insert(kind);
    }
    EXPECT_EQ(kinds.size(), std::size(kNames));
    EXPECT_EQ(KindOfName("other"), 0);
    EXPECT_EQ(glorie::ChildKind("poi", 2), 0) << "a name cut by the end of the text";
    EXPECT_EQ(glorie::ChildKind("", 0), 0);
}

// Tags ended by space, by odd bytes after the name or by their end tag, longer names, double-byte characters
// and upper case, each checked against FindSibling's match for every name. (A tag with space before its name
// does not parse.)
TEST(GlorieChildKind, OddTagsAsFindSiblingMatchesThem) {
    struct Variant {
        const char* before;
        const char* after;  // an "</" at its end is followed by the name and '>'
        bool matches;
    };
    const Variant variants[] = {
        {"<", "/>", true},       {"<", " a='1'/>", true},   {"<", "\r\n\ta='1' />", true},
        {"<", "=/>", true},      {"<", "\\/>", true},       {"<", "!/>", true},
        {"<", "?/>", true},      {"<", "<x/>", true},       {"<", ">t</", true},
        {"<", "x/>", false},     {"<", "-/>", false},       {"<", "ソ/>", false},
        {"<", "\x81\x40/>", false}, {"<x", "/>", false},  {"<", ":a/>", false},
        {"<", "_/>", false},
    };
    std::string xml = "<r>";
    int expected = 0;
    for (const char* name : kNames)
        for (const Variant& v : variants) {
            xml += std::string(v.before) + name + v.after;
            if (xml.ends_with("</")) xml += std::string(name) + ">";
            expected += v.matches;
        }
    xml += "<A/><POI/><ソ/></r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(xml.c_str())) << doc.GetError().GetString();
    const int r = doc.GetRecord(0)->firstChild;
    int matched = 0, children = 0;
    for (int e = doc.GetRecord(r)->firstChild, previous = 0; e; previous = e, e = doc.GetRecord(e)->nextSibling, ++children) {
        int available = 0;
        const char* const start = doc.NameStart(e, available);
        const int kind = glorie::ChildKind(start, available);
        for (const char* name : kNames) {
            // FindSibling's name match: the search after the previous child stops at this one.
            const bool named = doc.FindSibling(r, previous, name) == e;
            ASSERT_EQ(named, kind == KindOfName(name)) << doc.GetElementName(e).GetString() << " / " << name;
            matched += named;
        }
    }
    EXPECT_EQ(children, static_cast<int>(std::size(kNames) * std::size(variants)) + 3);
    EXPECT_EQ(matched, expected);
}

}  // namespace
