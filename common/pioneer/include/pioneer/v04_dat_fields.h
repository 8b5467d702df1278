// What the V04 (Aspen) and DAT (Hazel) readers and writers do alike: the file's time as the host's source time
// and date fall-back, and the clean-up of the texts a point carries into the fixed fields.
#pragma once

#include <cstdint>
#include <vector>

#include <device_codecs/codecs.h>
#include <platform/platform.h>

#include <data_plugin/plugin.h>

namespace pioneer {

// The host's telephone check and byte limit, lent to the device codecs.
device_codecs::HostTextServices HostServices(data_plugin::CPlugin& plugin);

// A device file read for import: at most nMaxBytes of its bytes and the date that stands in for a point's invalid
// one. FALSE as CPlugin::OpenImportFile answers it.
struct NaviInput {
    std::vector<uint8_t> bytes;
    device_codecs::PointDateTime fileDate;
};
bool ReadNaviInput(data_plugin::CPlugin& plugin, LPCSTR pszPath, UINT nOpenFlags, size_t nMaxBytes, NaviInput& in);

// v when lo <= v <= hi, else fallback.
inline int InRangeOr(int v, int lo, int hi, int fallback) { return v < lo || v > hi ? fallback : v; }

// The point's name: trimmed, without LF and TAB, "無題" when empty, at most nBytes.
CString NaviPointName(data_plugin::CPlugin& plugin, int i, int nBytes);
// The reading as the host converts it, in full width, at most nBytes; empty when the point has none.
CString NaviReading(data_plugin::CPlugin& plugin, int i, int nBytes);
// The image file name when it names a bitmap (".bmp" in any case) within nBytes, else empty.
CString NaviImageFile(data_plugin::CPlugin& plugin, int i, int nBytes);
// The point's memo in the memo file's form; empty when it has none.
CString NaviMemo(data_plugin::CPlugin& plugin, int i);

// Writes the image in one piece; FALSE when the write, the flush or the close failed.
BOOL WriteNaviImage(CFile& file, const std::vector<uint8_t>& image);

}  // namespace pioneer
