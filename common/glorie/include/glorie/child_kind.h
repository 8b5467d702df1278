// The children the GLORIE reader looks for, each element's named once by kind.
#pragma once

#include <vector>

class CXmlDocument;

namespace glorie {

// A name the reader looks for. Such names hold no space, '=', '/' or brackets: FindSibling matches them with
// a whole element name of the same bytes, and so does ChildKind.
enum ChildKindId : int {
    kOther, kFormat, kTime, kGpoi, kCategory, kPoi, kLinkfile, kAddress, kZip, kAddressText, kAvailableTime,
    kTimeText, kPoint, kPos, kLat, kLon, kName, kNb, kRt, kAccess, kNote, kContact, kImage, kComment,
    kOptionalMedia, kMultimedia, kActivateCondition, kActivateDirection, kDcenter, kActivateRadius, kOutmost,
};

// The kind of the name that starts at name, with available bytes of text from there (see
// CXmlDocument::NameStart); kOther for a name the reader does not look for.
int ChildKind(const char* name, int available);

// A child of some kind other than kOther.
struct KindedChild {
    int record;
    int kind;
};
// Appends the children of parent that are of a kind, in order.
void AppendKindedChildren(const CXmlDocument& doc, int parent, std::vector<KindedChild>& out);

}  // namespace glorie
