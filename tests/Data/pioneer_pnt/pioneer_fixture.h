// The Pioneer PNT, V03 and V01 deliverables through the stand-in host, and blank
// images built from the formats' layouts for the tests to fill in.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "deliverable_host.h"

namespace pioneer_test {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Point;

class PioneerHost : public deliverable_test::DeliverableHost {
protected:
    BOOL Import(pinlore::host::Plugin& plugin, const std::string& bytes, const std::string& file = "in.dat") {
        return ImportBytes(plugin, bytes, file);
    }
    // The entries an accepted import called, in order, without the getters.
    std::vector<std::string> ImportCalls(pinlore::host::Plugin& plugin, const std::string& bytes);
};

using deliverable_test::TextOf;
int IntOf(const Point& p, Field f);  // -999 for a field the point lacks

// Bytes into an image at an offset.
void Put(std::string& image, size_t offset, std::initializer_list<int> bytes);
void PutText(std::string& image, size_t offset, const std::string& text);

// PNT: the 112-byte header with its version text and layout values, then 100 unused records.
constexpr size_t kPntHeader = 112;
constexpr size_t kPntRecord = 92;
std::string BlankPnt(const char* version);
inline size_t PntRecordAt(int k) { return kPntHeader + kPntRecord * static_cast<size_t>(k); }
// A used record k: its id, mark bytes and date as given, byte 4 0xFF, the rest 0.
void PutPntRecord(std::string& image, int k, int mark3d, int mark, int sound, std::initializer_list<int> date7);

// V03: the fixed image with its signature and index entry 0 ending the points.
constexpr size_t kV03Size = 156316;
std::string BlankV03();

// V01: the 76-byte header with its signature, then n zeroed records of 216 bytes.
constexpr size_t kV01Header = 76;
constexpr size_t kV01Record = 216;
std::string BlankV01(int records);

}  // namespace pioneer_test
