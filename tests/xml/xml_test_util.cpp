/*
 * Helpers that walk a CXmlDocument's records through their firstChild, nextSibling and parent
 * links, depth first from record 0, and that turn a CString into a std::string by its length.
 */
#include "xml_test_util.h"

std::vector<int> DocumentOrder(const CXmlDocument& doc) {
    std::vector<int> order;
    int e = doc.GetRecord(0)->firstChild;
    while (e) {
        order.push_back(e);
        const auto r = doc.GetRecord(e);
        if (r->firstChild) {
            e = r->firstChild;
            continue;
        }
        while (e && !doc.GetRecord(e)->nextSibling) e = doc.GetRecord(e)->parent;
        if (!e) break;
        e = doc.GetRecord(e)->nextSibling;
    }
    return order;
}

std::vector<std::string> ChildNames(const CXmlDocument& doc, int record) {
    std::vector<std::string> names;
    for (int c = doc.GetRecord(record)->firstChild; c; c = doc.GetRecord(c)->nextSibling)
        names.push_back(Str(doc.GetElementName(c)));
    return names;
}

// Copies by length, so zero bytes inside the string are kept.
std::string Str(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }
