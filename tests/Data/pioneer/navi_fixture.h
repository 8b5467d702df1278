// Aspen and Hazel loaded through the stand-in host, with their files in a private folder; little-endian
// helpers for the images the tests build from the formats' layouts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deliverable_host.h"

namespace navi_test {

using pinlore::host::DateTime;
using pinlore::host::Field;
using pinlore::host::Point;
using Bytes = std::vector<uint8_t>;

struct BadFile {
    const char* what;
    Bytes bytes;
};

class NaviHost : public deliverable_test::DeliverableHost {
protected:
    std::string WriteFile(const std::string& file, const Bytes& bytes) const {
        return DeliverableHost::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    }
    static Bytes ReadFile(const std::string& path) {
        const std::string s = DeliverableHost::ReadFile(path);
        return Bytes(s.begin(), s.end());
    }
    static std::string ReadText(const std::string& path) { return DeliverableHost::ReadFile(path); }
    static void WriteText(const std::string& path, const std::string& text);
    // Writes the bytes to the file and imports it; the points land in Store().
    BOOL Import(pinlore::host::Plugin& plugin, const std::string& file, const Bytes& bytes) {
        return host_.ImportFile(plugin, WriteFile(file, bytes));
    }
    // Each file, and a file that does not exist, is refused: the import answers 0 and the host gets no point.
    void ExpectRefused(pinlore::host::Plugin& plugin, const std::string& ext, const std::vector<BadFile>& files);
};

void PutLe16(Bytes& b, size_t at, unsigned v);
void PutLe32(Bytes& b, size_t at, uint32_t v);
void PutText(Bytes& b, size_t at, const std::string& text);
void Fill(Bytes& b, size_t at, size_t n, uint8_t v);
uint8_t Bcd(int v);
// The header's write date and time are the only bytes that follow the clock: checked for this year, then taken
// over from the file into the expected image.
void MaskWriteDate(const Bytes& got, Bytes& want, size_t header);
// A host table whose byte limit leaves every text as it is and that accepts every telephone number.
void WINAPI KeepText(char* text, int bytes);
BOOL WINAPI AcceptTel(LPCSTR tel);
// The four coordinate bytes of a whole count of 1/256 arc-second.
uint32_t ArcUnits(double degrees);

// Host points for the writers: Rich() has every field the formats carry, with trail bytes 0x5C and 0x5B in its
// name, a half-width kana reading and full-width digits in its number; Plain() has every out-of-range value and
// empty text the writers replace; Unsaved() is Rich() with save flag 0.
Point Rich();
Point Plain();
Point Unsaved();
// The highest value of every list the formats know (no toll road, direction on); the tests add image and memo.
Point Edges();
// Plain() with the memo text given ("" for none).
Point Noted(const std::string& memo);
// The comments of the store's points in order, "" for a point without one.
std::vector<std::string> Comments(const pinlore::host::PointStore& store);
// The entries of one folder by name: a file's bytes, "<folder>" or "<link>"; empty when there is no folder.
std::map<std::string, std::string> FilesIn(const std::string& folder);

// What the reader gives back for a point: -1 for a toll road the point does not have.
struct RoundTripWant {
    int group, mark, sound, mark3d, size, angle, direction, toll;
    std::string name, reading, tel, lat, lon, angleText, image, comment;
    DateTime date;
};
RoundTripWant RichRead();
RoundTripWant EdgesRead();
void ExpectPoint(const Point& p, const RoundTripWant& want);
// The second point of a file holding Plain() as its writer leaves it, read back.
void ExpectPlainRead(const Point& q, const DateTime& fileDate);

// A point's field as the store holds it ("<unset>", nullopt when the point lacks it).
using deliverable_test::TextOf;
std::optional<int> IntOf(const Point& p, Field f);

// Bytes that differ, as "offset: got != want" lines (at most a few), for readable failures.
std::string Diff(const Bytes& got, const Bytes& want);

}  // namespace navi_test
