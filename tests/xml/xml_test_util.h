// Test helpers: the records of a document in document order.
#pragma once

#include <string>
#include <vector>

#include "xml/xml_document.h"

// Record indices below record 0, in document order.
std::vector<int> DocumentOrder(const CXmlDocument& doc);

// Names of the children of a record, in order.
std::vector<std::string> ChildNames(const CXmlDocument& doc, int record);

std::string Str(const CString& s);
