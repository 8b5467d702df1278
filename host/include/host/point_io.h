// The host's own point files for people: UTF-8 CSV and JSON. Texts are CP932 inside the host and are
// converted only here, at the edge (iconv "CP932").
//
// CSV: a header row of field names (those set in any point, in field order), then one row a point;
// RFC 4180 quoting; an empty cell leaves the field unset. DateTime is "YYYY-MM-DD hh:mm:ss".
// JSON: {"naviGuid": text, "sourceFileTime": date-time text, "points": [{field: value, ...}, ...]} with
// ints and Id as numbers, every other field as text, only the fields a point has.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "host/points.h"

namespace pinlore::host {

// Strict conversions: nullopt when a byte sequence has no form in the other encoding.
std::optional<std::string> Cp932ToUtf8(std::string_view text);
std::optional<std::string> Utf8ToCp932(std::string_view text);
// For display: bytes with no Unicode form become U+FFFD.
std::string Cp932ToUtf8Lossy(std::string_view text);

enum class PointFormat { Csv, Json };
// The format a file name's extension names (".csv", ".json", any case).
std::optional<PointFormat> PointFormatOf(std::string_view path);

// Each answers false and sets *error to a one-line reason on failure; a load leaves store unchanged then.
bool WritePoints(const PointStore& store, PointFormat format, std::ostream& out, std::string* error);
bool ReadPoints(std::istream& in, PointFormat format, PointStore& store, std::string* error);
// Files, in the format their extension names or the one given; saved as SaveFile (host/file_save.h) saves.
bool SavePointsFile(const PointStore& store, const std::string& path, std::string* error);
bool SavePointsFile(const PointStore& store, const std::string& path, PointFormat format, std::string* error);
bool LoadPointsFile(const std::string& path, PointStore& store, std::string* error);
bool LoadPointsFile(const std::string& path, PointFormat format, PointStore& store, std::string* error);

std::string FormatDateTime(const DateTime& dt);
std::optional<DateTime> ParseDateTime(std::string_view text);

}  // namespace pinlore::host
