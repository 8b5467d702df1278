/*
 * Maps an element name, given as a pointer into the document's text with the bytes left there, to
 * one of the reader's kinds by comparing it against fixed words picked by its first byte.
 * AppendKindedChildren walks a parent's children through CXmlDocument::ForEachChildName and keeps
 * only those of a known kind, in document order.
 */
#include "glorie/child_kind.h"

#include <cstdint>
#include <cstring>

#include <xml/xml_document.h>

namespace glorie {

namespace {


[[gnu::always_inline]] inline int KindAt(const char* s, int available) {
    // An empty or negative count answers kOther before s[0] is read.
    if (available <= 0) return kOther;
    // The name is word when the text holds its bytes and the name ends after them. A constant n makes the
    // compare a few loads.
    auto is = [s, available](const auto& word) {
        // sizeof counts the literal's NUL, so "lat" gives n = 3.
        constexpr int n = static_cast<int>(sizeof word) - 1;
        // A name that runs to the very end of the available text counts as ended.
        return available >= n && std::memcmp(s, word, n) == 0 && (available == n || CXmlDocument::EndsName(s[n]));
    };
    // Where one word is a prefix of another (address and address-text, time and time-text), the
    // shorter is tried first; the end check turns it down when the name goes on, so the longer
    // word is reached.
    switch (s[0]) {
    case 'a':
        if (is("address")) return kAddress;
        if (is("address-text")) return kAddressText;
        if (is("access")) return kAccess;
        if (is("activate-condition")) return kActivateCondition;
        if (is("activate-direction")) return kActivateDirection;
        if (is("activate-radius")) return kActivateRadius;
        if (is("available-time")) return kAvailableTime;
        break;
    case 'c':
        if (is("comment")) return kComment;
        if (is("contact")) return kContact;
        if (is("category")) return kCategory;
        break;
    case 'd':
        if (is("dcenter")) return kDcenter;
        break;
    case 'f':
        if (is("format")) return kFormat;
        break;
    case 'g':
        if (is("gpoi")) return kGpoi;
        break;
    case 'i':
        if (is("image")) return kImage;
        break;
    case 'l':
        if (is("lat")) return kLat;
        if (is("lon")) return kLon;
        if (is("linkfile")) return kLinkfile;
        break;
    case 'm':
        if (is("multimedia")) return kMultimedia;
        break;
    case 'n':
        if (is("nb")) return kNb;
        if (is("name")) return kName;
        if (is("note")) return kNote;
        break;
    case 'o':
        if (is("outmost")) return kOutmost;
        if (is("optional-media")) return kOptionalMedia;
        break;
    case 'p':
        if (is("poi")) return kPoi;
        if (is("pos")) return kPos;
        if (is("point")) return kPoint;
        break;
    case 'r':
        if (is("rt")) return kRt;
        break;
    case 't':
        if (is("time")) return kTime;
        if (is("time-text")) return kTimeText;
        break;
    case 'z':
        if (is("zip")) return kZip;
        break;
    default:
        break;
    }
    return kOther;
}

}  // namespace

int ChildKind(const char* name, int available) { return KindAt(name, available); }

void AppendKindedChildren(const CXmlDocument& doc, int parent, std::vector<KindedChild>& out) {
    doc.ForEachChildName(parent, [&out](int e, const char* name, int available) {
        const int kind = KindAt(name, available);
        // out is only appended to, never cleared: a caller reusing it clears it first.
        if (kind != kOther) out.push_back({e, kind});
    });
}

}  // namespace glorie
