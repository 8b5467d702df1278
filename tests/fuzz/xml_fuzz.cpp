// Fuzz target: parse, walk and read everything, then edit and check that the index still describes the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xml/xml_document.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Every record lies inside the text and inside its parent; every element begins with '<'. The element
// still open (a streamed parse's root, while its children are handed over) has no extent yet.
void CheckIndex(const CXmlDocument& doc, int open = 0) {
    const CString text = doc.GetText();
    const auto root = doc.GetRecord(0);
    Require(root && root->length == text.GetLength());
    int e = root->firstChild;
    int guard = doc.GetRecordCount();
    while (e) {
        Require(--guard >= 0);
        const auto r = doc.GetRecord(e);
        Require(r.has_value());
        Require(r->start >= 0 && (e == open || r->length >= r->startTagLength) &&
                r->start + r->length <= text.GetLength());
        Require(text[r->start + r->indentation] == '<');
        if (r->parent && r->parent != open) {
            const auto p = doc.GetRecord(r->parent);
            Require(r->start >= p->start && r->start + r->length <= p->start + p->length);
        }
        doc.GetElementName(e);
        doc.ReadText(e);
        if (r->firstChild) {
            e = r->firstChild;
            continue;
        }
        while (e && !doc.GetRecord(e)->nextSibling) e = doc.GetRecord(e)->parent;
        if (e) e = doc.GetRecord(e)->nextSibling;
    }
}

// Records in document order.
std::vector<int> Order(const CXmlDocument& doc) {
    std::vector<int> order;
    int e = doc.GetRecord(0)->firstChild;
    while (e) {
        order.push_back(e);
        if (doc.GetRecord(e)->firstChild) {
            e = doc.GetRecord(e)->firstChild;
            continue;
        }
        while (e && !doc.GetRecord(e)->nextSibling) e = doc.GetRecord(e)->parent;
        if (e) e = doc.GetRecord(e)->nextSibling;
    }
    return order;
}

// An edited well-formed document parses back into exactly the elements its index describes.
void CheckReparse(const CXmlDocument& doc) {
    CXmlDocument parsed;
    parsed.SetText(doc.GetText());
    const std::vector<int> a = Order(doc), b = Order(parsed);
    Require(a.size() == b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = doc.GetRecord(a[i]);
        const auto y = parsed.GetRecord(b[i]);
        Require(x->start + x->indentation == y->start && x->length - x->indentation == y->length);
        Require(x->endTagLength == y->endTagLength && (x->firstChild != 0) == (y->firstChild != 0));
        Require(doc.ReadText(a[i]) == parsed.ReadText(b[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CXmlDocument doc;
    const bool wellFormed = doc.SetText(input.c_str());
    CheckIndex(doc);

    // The streamed parse answers and reports as the whole parse, and hands over the root's children as
    // the whole parse has them: the text in one piece, into a window that holds it.
    const std::string text = input.c_str();
    std::vector<std::pair<int, int>> whole, handed;
    if (const int root = doc.GetRecord(0)->firstChild)
        for (int c = doc.GetRecord(root)->firstChild; c; c = doc.GetRecord(c)->nextSibling)
            whole.emplace_back(doc.GetRecord(c)->start, doc.GetRecord(c)->length);
    CXmlDocument streamed;
    bool given = false;
    const bool streamedWellFormed = streamed.StreamText(
        [&](CString& out, int) {
            if (given || text.empty()) return false;
            out.Insert(out.GetLength(), text.data(), static_cast<int>(text.size()));
            return given = true;
        },
        [&](CXmlDocument& d) {
            CheckIndex(d, d.GetCurrent());
            for (int c = d.FindSibling(d.GetCurrent(), 0, nullptr); c; c = d.FindSibling(d.GetCurrent(), c, nullptr))
                handed.emplace_back(d.GetRecord(c)->start, d.GetRecord(c)->length);
        },
        static_cast<int>(text.size()) + 1);
    Require(streamedWellFormed == wellFormed && streamed.GetError() == doc.GetError());
    Require(!wellFormed || handed == whole);

    // So does a parse through a small window, read a few bytes at a time; its records point into the window.
    std::vector<std::string> wholeBytes, windowBytes;
    for (const auto& [start, length] : whole) wholeBytes.push_back(text.substr(start, length));
    size_t at = 0;
    const size_t piece = size ? data[size - 1] % 7 + 1 : 1;
    CXmlDocument windowed;
    const bool windowedWellFormed = windowed.StreamText(
        [&](CString& out, int room) {
            const size_t n = std::min({text.size() - at, piece, static_cast<size_t>(room)});
            out.Insert(out.GetLength(), text.data() + at, static_cast<int>(n));
            at += n;
            return n > 0;
        },
        [&](CXmlDocument& d) {
            CheckIndex(d, d.GetCurrent());
            for (int c = d.FindSibling(d.GetCurrent(), 0, nullptr); c; c = d.FindSibling(d.GetCurrent(), c, nullptr))
                windowBytes.emplace_back(d.GetText().GetString() + d.GetRecord(c)->start, d.GetRecord(c)->length);
        },
        size ? data[0] % 29 + 2 : 2);
    Require(windowedWellFormed == wellFormed && windowed.GetError() == doc.GetError());
    Require(!wellFormed || windowBytes == wholeBytes);
    while (doc.NextChild(nullptr)) {
        doc.ReadChildAttribute("id");
        doc.ReadChildText();
    }
    if (!doc.NextElement(nullptr)) return 0;
    doc.ReadCurrentAttribute("a");

    // Edits steered by the input's first bytes; the fragment is the input's tail.
    const unsigned char steer = size ? data[0] : 0;
    doc.SetIndentDepth(steer & 3);
    doc.AppendElement("n", (steer & 4) ? "v<&>" : "", (steer & 8) ? XML_INSERT_CHILD : 0);
    CheckIndex(doc);
    doc.WriteAttribute(doc.GetCurrent(), "k", "\"w'");
    if (doc.GetChild()) doc.WriteAttribute(doc.GetChild(), "id", "1");
    CheckIndex(doc);
    if (wellFormed) CheckReparse(doc);
    if (steer & 16) doc.EnterElement();
    if (steer & 32) doc.LeaveElement();
    if (doc.GetCurrent()) {
        doc.AppendChildFragment(input.c_str() + input.size() / 2);
        CheckIndex(doc);
    }
    CXmlDocument again;
    again.SetText(doc.GetText());
    CheckIndex(again);
    return 0;
}
