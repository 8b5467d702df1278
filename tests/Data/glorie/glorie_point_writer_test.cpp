// The GLORIE writers' point text against the same point built by editing a document, element by element,
// for every writing dialect: odd points from a table and random ones.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>

#include <xml/xml_document.h>

#include <cstring>

#include <data_plugin/main_app.h>

#include "glorie/glorie_text.h"
#include "glorie/plugin_xml.h"
#include "glorie/point_writer.h"

using namespace glorie;

namespace {

// ---- The oracle: a document's AppendElement / WriteAttribute, as the writers placed elements before.

void Append(CXmlDocument& doc, int depth, const char* name, const char* value, int flags) {
    // Sets the indent depth before every element, so each element sits at the nesting level the
    // writers give it.
    doc.SetIndentDepth(depth);
    doc.AppendElement(name, value, flags);
}

// Appends as a child of the current element; a null value leaves the element empty.
void Child(CXmlDocument& doc, int depth, const char* name, const char* value = nullptr) {
    Append(doc, depth, name, value, XML_INSERT_CHILD);
}

// format goes in as a sibling at depth 1, ahead of the gpoi. A null time leaves out the time
// element.
void Format(CXmlDocument& doc, const char* time) {
    Append(doc, 1, "format", nullptr, XML_INSERT_SIBLING);
    Child(doc, 2, "datum", "tokyo");
    Child(doc, 2, "unit", "degree");
    if (time) Child(doc, 2, "time", time);
}

// Each EnterElement makes the next Child nest in the element just appended. The two LeaveElement
// calls must pair with them, returning to poi before its next child.
void Position(CXmlDocument& doc, const WrittenPoint& p) {
    Child(doc, 3, "point");
    doc.EnterElement();
    Child(doc, 4, "pos");
    doc.EnterElement();
    Child(doc, 5, "lat", p.lat);
    Child(doc, 5, "lon", p.lon);
    doc.LeaveElement();
    doc.LeaveElement();
}

void OpenGpoi(CXmlDocument& doc) {
    Append(doc, 1, "gpoi", nullptr, XML_INSERT_SIBLING);
}

void OpenPoi(CXmlDocument& doc) {
    Child(doc, 2, "poi");
    doc.EnterElement();
}

// nb is always written, even for an empty name; rt only when there is a reading.
void Name(CXmlDocument& doc, const WrittenPoint& p) {
    Child(doc, 3, "name");
    doc.EnterElement();
    Child(doc, 4, "nb", p.name);
    if (!p.reading.IsEmpty()) Child(doc, 4, "rt", p.reading);
    doc.LeaveElement();
}

// Each href goes on doc.GetChild(), the contact just appended. The telephone gets a "tel:" prefix.
// The home page is written only when home is true and the text is not empty.
void Contact(CXmlDocument& doc, const WrittenPoint& p, bool home) {
    if (!p.tel.IsEmpty()) {
        Child(doc, 3, "contact");
        doc.WriteAttribute(doc.GetChild(), "href", "tel:" + p.tel);
    }
    if (!home || p.home.IsEmpty()) return;
    Child(doc, 3, "contact");
    doc.WriteAttribute(doc.GetChild(), "href", p.home);
}

void Access(CXmlDocument& doc, const WrittenPoint& p) {
    if (p.access.IsEmpty()) return;
    Child(doc, 3, "access");
    doc.EnterElement();
    Child(doc, 4, "note", p.access);
    doc.LeaveElement();
}

// Sits at depth 2, beside poi inside gpoi, and is left out when both texts are empty. address-text
// comes before zip.
void Address(CXmlDocument& doc, const WrittenPoint& p) {
    if (p.address.IsEmpty() && p.zip.IsEmpty()) return;
    Child(doc, 2, "address");
    doc.EnterElement();
    if (!p.address.IsEmpty()) Child(doc, 3, "address-text", p.address);
    if (!p.zip.IsEmpty()) Child(doc, 3, "zip", p.zip);
    doc.LeaveElement();
}

// inmost is always "0"; only outmost varies with the caller.
void ActivateRadius(CXmlDocument& doc, const char* outmost) {
    Child(doc, 5, "activate-radius");
    doc.EnterElement();
    Child(doc, 6, "outmost", outmost);
    Child(doc, 6, "inmost", "0");
    doc.LeaveElement();
}

// The LeaveElement after Contact closes poi, so address, category and linkfile become gpoi's
// children. The category is the group as eight upper-case hex digits, so group 1000 gives
// "000003E8".
void SonyXyz(CXmlDocument& doc, const WrittenPoint& p) {
    Format(doc, p.time);
    OpenGpoi(doc);
    OpenPoi(doc);
    Position(doc, p);
    if (!p.memo.IsEmpty()) Child(doc, 3, "note", p.memo);
    Name(doc, p);
    Contact(doc, p, false);
    doc.LeaveElement();
    Address(doc, p);
    char text[64];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(p.group));
    Child(doc, 2, "category", text);
    doc.WriteAttribute(doc.GetChild(), "vendor", "SONY-XYZ");
    Child(doc, 2, "linkfile");
    doc.EnterElement();
    Child(doc, 3, "image");
    doc.WriteAttribute(doc.GetChild(), "href", "");
    doc.EnterElement();
    std::snprintf(text, sizeof text, "%d", p.mark);
    Child(doc, 4, "comment", text);
    doc.LeaveElement();
    if (p.sound != 0) {
        Child(doc, 3, "multimedia");
        const int media = doc.GetChild();
        doc.WriteAttribute(media, "format", "XYZ-SOUND");
        // Sounds 1 to 6 map to files 16 to 21 (sound + 15), and anything above 6 maps to 16. Sound
        // 0 never gets here, because the branch skips multimedia.
        std::snprintf(text, sizeof text, "file://./XYZ_COMMON/%d", p.sound > 6 ? 16 : p.sound + 15);
        doc.WriteAttribute(media, "href", text);
        doc.WriteAttribute(media, "repeat", "1");
        doc.EnterElement();
        Child(doc, 4, "comment", "enable:true");
        Child(doc, 4, "activate-condition");
        doc.EnterElement();
        std::snprintf(text, sizeof text, "%d", p.radius);
        ActivateRadius(doc, text);
        doc.LeaveElement();
        doc.LeaveElement();
    }
    doc.LeaveElement();
}

// format is written only when p.format is set, and never with a time. index carries lat and lon,
// each behind a '+'.
void Kenwood(CXmlDocument& doc, const WrittenPoint& p) {
    if (p.format) Format(doc, nullptr);
    OpenGpoi(doc);
    Child(doc, 2, "index");
    doc.WriteAttribute(doc.GetChild(), "pos", "+" + p.lat + " +" + p.lon + " 00000000 fix tokyo");
    OpenPoi(doc);
    Position(doc, p);
    Name(doc, p);
    Contact(doc, p, false);
    doc.LeaveElement();
    Child(doc, 2, "category", "00000000");
    char text[160];
    // The second category is "000031" followed by mark + 1 in at least two lower-case hex digits.
    // Mark 37 gives "00003126". Mark INT_MAX wraps to 0x80000000 as unsigned, giving
    // "00003180000000", which fits in the 160-byte buffer.
    std::snprintf(text, sizeof text, "000031%02x", static_cast<unsigned>(p.mark) + 1u);
    Child(doc, 2, "category", text);
    doc.WriteAttribute(doc.GetChild(), "vendor", "Kenwood.HDD-NAVI");
    Child(doc, 2, "linkfile");
    doc.EnterElement();
    // With both sound and direction set, optional-media holds a radius of 500 and a direction
    // condition. Otherwise an empty optional-media with the sound id goes in as a raw fragment at
    // depth 3, its end tag on its own line behind three tabs.
    if (p.sound != 0 && p.direction != 0) {
        Child(doc, 3, "optional-media");
        const int media = doc.GetChild();
        doc.WriteAttribute(media, "format", "MSNAVI");
        std::snprintf(text, sizeof text, "%d", p.sound);
        doc.WriteAttribute(media, "id", text);
        doc.WriteAttribute(media, "repeat", "1");
        doc.EnterElement();
        Child(doc, 4, "activate-condition");
        doc.EnterElement();
        ActivateRadius(doc, "500");
        Child(doc, 5, "activate-direction");
        doc.EnterElement();
        Child(doc, 6, "dcenter", p.angle);
        Child(doc, 6, "deviation", "22");
        doc.LeaveElement();
        doc.LeaveElement();
        doc.LeaveElement();
    } else {
        std::snprintf(text, sizeof text,
                      "<optional-media format=\"MSNAVI\" id=\"%d\" repeat=\"1\">\r\n\t\t\t</optional-media>", p.sound);
        doc.SetIndentDepth(3);
        doc.AppendChildFragment(text);
    }
    doc.LeaveElement();
}

// The element order differs from the other two shapes: note, name, access, contacts with the home
// page, then the position last inside poi. It has no category and no linkfile, and available-time
// comes before address.
void ItsMo(CXmlDocument& doc, const WrittenPoint& p) {
    Format(doc, nullptr);
    OpenGpoi(doc);
    OpenPoi(doc);
    if (!p.memo.IsEmpty()) Child(doc, 3, "note", p.memo);
    Name(doc, p);
    Access(doc, p);
    Contact(doc, p, true);
    Position(doc, p);
    doc.LeaveElement();
    if (!p.hours.IsEmpty()) {
        Child(doc, 2, "available-time");
        doc.EnterElement();
        Child(doc, 3, "time-text", p.hours);
        doc.LeaveElement();
    }
    Address(doc, p);
}

// Starts from an empty document and runs the one builder matching the shape. The result is the
// document's whole text, compared byte for byte with the writer's output.
std::string Oracle(WriterShape shape, const WrittenPoint& p) {
    CXmlDocument doc;
    doc.SetText("");
    if (shape == WriterShape::SonyXyz) SonyXyz(doc, p);
    if (shape == WriterShape::Kenwood) Kenwood(doc, p);
    if (shape == WriterShape::ItsMoNaviPc) ItsMo(doc, p);
    return doc.GetText().str();
}

std::string Written(WriterShape shape, const WrittenPoint& p) {
    // PutPointText returns the end of what it wrote, so the difference from the start is the
    // written length.
    std::string out(PointTextRoom(p), '\0');
    out.resize(static_cast<size_t>(PutPointText(shape, p, out.data()) - out.data()));
    // The room a writer sets aside for the point holds it, with the bytes a piece writes past its end.
    EXPECT_LE(out.size() + 24, PointTextRoom(p));
    return out;
}

constexpr WriterShape kShapes[] = {WriterShape::SonyXyz, WriterShape::Kenwood, WriterShape::ItsMoNaviPc};

// Every text field set to text.
WrittenPoint AllTexts(const std::string& text) {
    // All twelve text fields get the same text, lat and lon included, so odd bytes also reach
    // attribute values such as index's pos and the contact hrefs.
    WrittenPoint p;
    std::snprintf(p.time, sizeof p.time, "2024-01-02T03:04:05+09:00");
    for (CString* s : {&p.lat, &p.lon, &p.memo, &p.name, &p.reading, &p.tel, &p.home, &p.access, &p.hours,
                       &p.address, &p.zip, &p.angle})
        *s = CString(text);
    return p;
}

TEST(GloriePointWriter, OddPointsAsTheDocumentBuildsThem) {
    struct Case {
        const char* what;
        std::string text;
    } texts[] = {
        {"plain", "35.5"},
        {"markup and quotes", "<a&b>'\"c"},
        {"a reference", "&amp;&#x41;"},
        {"empty fields", ""},
        {"lone lead byte at the end (no whole value for an attribute)", "abc\x81"},
        {"lead byte before '<'", "\x81<x>"},
        {"0x5C trail byte", "\x83\x5C\x83\x5C"},
        {"double-byte text", "\x93\x8C\x8B\x9E\x93\x73"},
        {"white space and line breaks", " \t a\r\nb \n"},
        {"a NUL ends the text", std::string("ab\0<cd", 6)},
        {"long text", std::string(300, 'x') + "<&>" + std::string(5000, '\x82')},
    };
    // Sounds 0, 1, 6, 7 and INT_MAX cover: no media; both ends of the sound + 15 mapping; the cap
    // to 16; and the largest value. Direction 0 against 3 switches the Kenwood optional-media
    // branch and, through p.format, the format element.
    for (const Case& c : texts) {
        for (const WriterShape shape : kShapes) {
            for (const int sound : {0, 1, 6, 7, INT_MAX}) {
                for (const int direction : {0, 3}) {
                    SCOPED_TRACE(std::string(c.what) + ", shape " + std::to_string(static_cast<int>(shape)) +
                                 ", sound " + std::to_string(sound) + ", direction " + std::to_string(direction));
                    WrittenPoint p = AllTexts(c.text);
                    p.sound = sound;
                    p.direction = direction;
                    p.format = direction == 0;
                    // Sound 6, for example, gives mark 222 and group 6000. INT_MAX puts both at
                    // their largest, reaching the widest hex output.
                    p.mark = sound == INT_MAX ? INT_MAX : sound * 37;
                    p.group = sound == INT_MAX ? INT_MAX : sound * 1000;
                    // Sound 7 gets a negative radius, so a minus sign reaches outmost.
                    p.radius = sound == 7 ? -5 : 1000;
                    EXPECT_EQ(Written(shape, p), Oracle(shape, p));
                }
            }
        }
    }
}

TEST(GloriePointWriter, RandomPointsAsTheDocumentBuildsThem) {
    // The bytes mix markup, quotes, white space, lead bytes, 0x5C and other trail bytes, so random
    // texts hit the same edge cases as the table above.
    static const char kBytes[] = {'a', 'Z', '0', '.', '-', ' ', '\t', '\r', '\n', '<', '>', '&', '\'', '"', ';', '#',
                                  '/', '=', '\x81', '\x40', '\x5C', '\x83', '\x9F', '\xE0', '\xFC', '\xA0', '\x7F'};
    // A fixed seed makes every run produce the same 600 points, so a failing round can be
    // reproduced.
    std::mt19937 random(13);
    auto text = [&] {
        // About one text in eight is long (0 to 399 bytes); the rest are under 12.
        const int n = random() % 8 == 0 ? static_cast<int>(random() % 400) : static_cast<int>(random() % 12);
        std::string s;
        for (int i = 0; i < n; ++i) s += kBytes[random() % sizeof kBytes];
        return CString(s);
    };
    for (int round = 0; round < 600; ++round) {
        WrittenPoint p;
        for (CString* s : {&p.lat, &p.lon, &p.memo, &p.name, &p.reading, &p.tel, &p.home, &p.access, &p.hours,
                           &p.address, &p.zip, &p.angle})
            *s = random() % 3 == 0 ? CString() : text();
        std::snprintf(p.time, sizeof p.time, "%d-01-01T00:00:00+09:00", static_cast<int>(random() % 3000));
        p.format = random() % 2 == 0;
        p.sound = static_cast<int>(random() % 9);
        p.direction = static_cast<int>(random() % 3);
        p.mark = static_cast<int>(random() % 300);
        // mt19937 yields 32-bit values; shifting right by one keeps the group a non-negative int.
        p.group = static_cast<int>(random() >> 1);
        p.radius = static_cast<int>(random() % 1200);
        // Rounds cycle through the three shapes, so each shape gets 200 points.
        const WriterShape shape = kShapes[round % 3];
        SCOPED_TRACE("round " + std::to_string(round));
        // ASSERT stops at the first mismatching round instead of flooding the log with later ones.
        ASSERT_EQ(Written(shape, p), Oracle(shape, p));
    }
}

}  // namespace

namespace {

// The host's texts of point 0, as the element operations below read them.
struct HostTexts {
    // The texts are global because the host table takes plain function pointers, with no room for
    // a context.
    std::string name, reading, tel, home, access;
} g_host;

// One instantiation per member pointer gives each host field its own callback. The point index is
// ignored, so every point reads these texts. The length excludes the terminating NUL.
template <std::string HostTexts::*F>
int WINAPI TextLength(const int*) {
    return static_cast<int>((g_host.*F).size());
}
// Copies size() + 1 bytes, NUL included, so the buffer must hold the reported length plus one.
template <std::string HostTexts::*F>
void WINAPI Text(const int*, char* buffer) {
    std::memcpy(buffer, (g_host.*F).c_str(), (g_host.*F).size() + 1);
}

}  // namespace

// The plug-in class's own element operations (the writers build their lines without them) append what the
// writers write for the same host texts, the text rules included, in every writing dialect.
TEST(GloriePointWriter, TheElementOperationsAppendWhatTheWritersWrite) {
    // The table is saved whole and written back at the end, so later tests see the original host
    // functions.
    const DataPlrFunction saved = data_plugin::CMainApp::m_HostFunction;
    DataPlrFunction host = saved;
    host.GetPointName = &Text<&HostTexts::name>;
    host.GetPointNameLength = &TextLength<&HostTexts::name>;
    host.GetPointReading = &Text<&HostTexts::reading>;
    host.GetPointReadingLength = &TextLength<&HostTexts::reading>;
    host.GetPointTel = &Text<&HostTexts::tel>;
    host.GetPointTelLength = &TextLength<&HostTexts::tel>;
    host.GetPointHomePage = &Text<&HostTexts::home>;
    host.GetPointHomePageLength = &TextLength<&HostTexts::home>;
    host.GetPointAccess = &Text<&HostTexts::access>;
    host.GetPointAccessLength = &TextLength<&HostTexts::access>;
    data_plugin::CMainApp::m_HostFunction = host;

    const HostTexts cases[] = {
        {"Tokyo", "toukyou", "03-1234", "http://a.example/", "bus"},
        {"", "", "", "", ""},                                   // an empty name is written as untitled
        {" a<b & c> \t", "\x83\x5C<", "  ", "x\"y'", "<note>"},  // trimmed, tabs out, markup full-width
        {"\x82\xA0\x82\xA2", "r\\nr", "tel", "", "a\tb"},
    };
    for (const HostTexts& c : cases) {
        g_host = c;
        // Each case runs in every dialect, because the dialects differ in which texts they write
        // and which rules they apply.
        for (const GlorieDialect* dialect : {&kSonyXyz, &kKenwood, &kItsMoNaviPc}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(dialect->writer) << " " << testing::PrintToString(c.name));
            const bool itsMo = dialect->writer == WriterShape::ItsMoNaviPc;
            CPluginXml plugin(*dialect);
            CXmlDocument doc, expected;
            // Both documents start with the same gpoi and open poi, so any difference comes only
            // from the elements appended next.
            for (CXmlDocument* d : {&doc, &expected}) {
                d->SetText("");
                OpenGpoi(*d);
                OpenPoi(*d);
            }
            // The last argument, 3, matches the depth at which the oracle appends name, access and
            // contact.
            plugin.WriteNameElement(0, &doc, TRUE, 3);
            // The expected side calls Access every time, but p.access is set only for the ItsMo
            // dialect, so elsewhere it adds nothing.
            if (itsMo) plugin.WriteAccessElement(0, &doc, TRUE, 3);
            plugin.WriteContactElement(0, &doc, TRUE, 3);

            WrittenPoint p;
            // The expected texts follow the same rules as the writer. Name and reading go through
            // PrepareText and then FullWidthMarkup; an empty name becomes 無題. Telephone, home page
            // and access go through PrepareText alone. The reading is left out for ItsMo; the home
            // page and access are set only for it.
            p.name = FullWidthMarkup(PrepareText(CString(c.name.c_str())));
            if (p.name.IsEmpty()) p.name = "無題";
            if (!itsMo) p.reading = FullWidthMarkup(PrepareText(CString(c.reading.c_str())));
            p.tel = PrepareText(CString(c.tel.c_str()));
            if (itsMo) p.home = PrepareText(CString(c.home.c_str()));
            if (itsMo) p.access = PrepareText(CString(c.access.c_str()));
            Name(expected, p);
            Access(expected, p);
            Contact(expected, p, itsMo);
            EXPECT_EQ(doc.GetText().str(), expected.GetText().str());
        }
    }
    data_plugin::CMainApp::m_HostFunction = saved;
}
