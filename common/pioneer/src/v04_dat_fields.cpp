/*
 * Collects point data from the plug-in host for a navi file. An import file is read into a byte
 * buffer. Each point's name, reading, image path and memo are then fetched by index, cleaned and
 * cut to a byte limit. Image bytes are written out last. HostServices lends the plug-in's phone
 * check and byte limiter to the shared codecs.
 */
#include "pioneer/v04_dat_fields.h"

#include <platform/nls.h>
#include <platform/paths.h>

namespace pioneer {

using data_plugin::CPlugin;

device_codecs::HostTextServices HostServices(CPlugin& plugin) {
    // Both lambdas capture plugin by reference, so the returned services must not be used after
    // the plug-in is gone.
    return {[&plugin](const CString& tel) { return plugin.IsValidTelNumber(tel) != 0; },
            [&plugin](CString& text, int bytes) { plugin.LimitBytes(text, bytes); }};
}

bool ReadNaviInput(CPlugin& plugin, LPCSTR pszPath, UINT nOpenFlags, size_t nMaxBytes, NaviInput& in) {
    CFile file;
    if (!plugin.OpenImportFile(file, pszPath, nOpenFlags, in.fileDate)) return false;
    in.bytes.resize(nMaxBytes);
    // Shrinks the buffer to the bytes actually read, so a short file leaves no zero padding
    // behind.
    in.bytes.resize(file.Read(in.bytes.data(), static_cast<UINT>(nMaxBytes)));
    file.Close();
    return true;
}

CString NaviPointName(CPlugin& plugin, int i, int nBytes) {
    CString name;
    plugin.GetPointName(&i, name);
    name.Trim();
    name.Remove('\n');
    name.Remove('\t');
    // A name that is empty after trimming gets a fixed title before the byte limit is applied.
    if (name.IsEmpty()) name = "無題";
    device_codecs::LimitBytes(HostServices(plugin), name, nBytes);
    return name;
}

CString NaviReading(CPlugin& plugin, int i, int nBytes) {
    CString reading;
    plugin.GetPointReading(&i, reading);
    plugin.ConvertReading(reading);
    if (reading.IsEmpty()) return reading;
    const int n = reading.GetLength();
    CString wide;
    // The buffer allows two bytes per input byte plus the terminator. If the conversion fails (got
    // 0), the unconverted reading is kept.
    const int got = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_FULLWIDTH, reading, n, wide.GetBuffer(2 * n + 1), 2 * n + 1);
    wide.ReleaseBuffer(got > 0 ? got : 0);
    if (got > 0) reading = wide;
    device_codecs::LimitBytes(HostServices(plugin), reading, nBytes);
    return reading;
}

CString NaviImageFile(CPlugin& plugin, int i, int nBytes) {
    CString image;
    plugin.GetPointImageFile(&i, image);
    image.Remove('\n');
    image.Remove('\t');
    image.Trim();
    image.Replace("\\n", "");
    if (image.IsEmpty()) return image;
    device_codecs::LimitBytes(HostServices(plugin), image, nBytes);
    // The extension is checked after truncation. A path cut inside ".bmp", or any other extension,
    // gives an empty string.
    if (CString(PathFindExtensionA(image)).CompareNoCase(".bmp") != 0) return CString();
    return image;
}

CString NaviMemo(CPlugin& plugin, int i) {
    CString memo;
    plugin.GetPointComment(&i, memo);
    device_codecs::EncodeMemoText(memo);
    return memo;
}

BOOL WriteNaviImage(CFile& file, const std::vector<uint8_t>& image) {
    file.Write(image.data(), static_cast<UINT>(image.size()));
    file.Flush();
    file.Close();
    // Success is judged only by the file's error code after closing.
    return file.GetErrorCode() == 0 ? TRUE : FALSE;
}

}  // namespace pioneer
