#include "glorie/child_kind.h"

#include <cstdint>
#include <cstring>

#include <xml/xml_document.h>

namespace glorie {

namespace {

// The n bytes at s are those of word; eight at a time, so that a constant n unrolls into a few compares.
inline bool SameBytes(const char* s, const char* word, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, s + i, sizeof a);
        std::memcpy(&b, word + i, sizeof b);
        if (a != b) return false;
    }
    for (; i < n; ++i)
        if (s[i] != word[i]) return false;
    return true;
}

[[gnu::always_inline]] inline int KindAt(const char* s, int available) {
    if (available <= 0) return kOther;
    // The name is word when the text holds its bytes and the name ends after them.
    auto is = [s, available](const char* word, int n) {
        return available >= n && SameBytes(s, word, n) && (available == n || CXmlDocument::EndsName(s[n]));
    };
    switch (s[0]) {
    case 'a':
        if (is("address", 7)) return kAddress;
        if (is("address-text", 12)) return kAddressText;
        if (is("access", 6)) return kAccess;
        if (is("activate-condition", 18)) return kActivateCondition;
        if (is("activate-direction", 18)) return kActivateDirection;
        if (is("activate-radius", 15)) return kActivateRadius;
        if (is("available-time", 14)) return kAvailableTime;
        break;
    case 'c':
        if (is("comment", 7)) return kComment;
        if (is("contact", 7)) return kContact;
        if (is("category", 8)) return kCategory;
        break;
    case 'd':
        if (is("dcenter", 7)) return kDcenter;
        break;
    case 'f':
        if (is("format", 6)) return kFormat;
        break;
    case 'g':
        if (is("gpoi", 4)) return kGpoi;
        break;
    case 'i':
        if (is("image", 5)) return kImage;
        break;
    case 'l':
        if (is("lat", 3)) return kLat;
        if (is("lon", 3)) return kLon;
        if (is("linkfile", 8)) return kLinkfile;
        break;
    case 'm':
        if (is("multimedia", 10)) return kMultimedia;
        break;
    case 'n':
        if (is("nb", 2)) return kNb;
        if (is("name", 4)) return kName;
        if (is("note", 4)) return kNote;
        break;
    case 'o':
        if (is("outmost", 7)) return kOutmost;
        if (is("optional-media", 14)) return kOptionalMedia;
        break;
    case 'p':
        if (is("poi", 3)) return kPoi;
        if (is("pos", 3)) return kPos;
        if (is("point", 5)) return kPoint;
        break;
    case 'r':
        if (is("rt", 2)) return kRt;
        break;
    case 't':
        if (is("time", 4)) return kTime;
        if (is("time-text", 9)) return kTimeText;
        break;
    case 'z':
        if (is("zip", 3)) return kZip;
        break;
    default:
        break;
    }
    return kOther;
}

}  // namespace

int ChildKind(const char* name, int available) { return KindAt(name, available); }

int ChildKind(const CXmlDocument& doc, int record) {
    int available = 0;
    const char* name = doc.NameStart(record, available);
    return KindAt(name, available);
}

void AppendKindedChildren(const CXmlDocument& doc, int parent, std::vector<KindedChild>& out) {
    for (int e = parent ? doc.FirstChildOf(parent) : 0; e; e = doc.NextSiblingOf(e)) {
        int available = 0;
        const char* name = doc.NameStart(e, available);
        const int kind = KindAt(name, available);
        if (kind != kOther) out.push_back({e, kind});
    }
}

}  // namespace glorie
