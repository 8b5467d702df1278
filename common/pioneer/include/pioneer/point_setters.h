// What the Pioneer readers and the PNT writer share around the host: integers by address, text fields and the
// 7-byte packed decimal date.
#pragma once

#include <data_plugin/plugin.h>
#include <device_codecs/codecs.h>

namespace pioneer {

inline void SetPointInt(data_plugin::CPlugin& plugin, void (data_plugin::CPlugin::*set)(const int*), int nValue) {
    (plugin.*set)(&nValue);
}

// The text of a field up to its first NUL, at most nMax bytes, never ending in half a character.
CString FieldText(const BYTE* p, size_t nMax);

// Packed decimal date and time of 7 bytes: century, year within the century, month, day, hour, minute, second.
void EncodeBcdDateTime7(const device_codecs::PointDateTime& d, BYTE* p);
device_codecs::PointDateTime DecodeBcdDateTime7(const BYTE* p);

}  // namespace pioneer
