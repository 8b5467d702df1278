// The host's points: 31 fields each, held as the plug-ins hand them over (CP932 texts, ints, a date-time).
// A point is made of the fields set since the previous commit; a field never set stays unset, and the
// host's getters then leave the caller's preset value untouched (texts answer empty).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pinlore_abi/data_plugin.h>
#include "platform/platform.h"

namespace pinlore::host {

enum class FieldType { Id, Int, Text, DateTime };

// The fields in the order of the host table's entries.
enum class Field : int {
#define PINHOST_FIELD_ENUM_(X, name, kind) name,
    PINLORE_POINT_FIELDS(PINHOST_FIELD_ENUM_, _)
#undef PINHOST_FIELD_ENUM_
};
constexpr int kFieldCount = 31;

struct FieldInfo {
    const char* name;  // as in the entry names and the host's CSV/JSON ("Name", "DateTime")
    FieldType type;
};
const FieldInfo& Info(Field f);
std::optional<Field> FieldByName(std::string_view name);  // case-insensitive

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

class Point {
public:
    bool Has(Field f) const { return (mask_ >> static_cast<int>(f)) & 1u; }
    void Clear(Field f) { mask_ &= ~(1u << static_cast<int>(f)); }
    bool Empty() const { return mask_ == 0; }

    // Id and the int fields.
    void SetInt(Field f, int v);
    std::optional<int> Int(Field f) const;
    // Text fields; Id answers its number as text.
    void SetText(Field f, std::string_view v);
    std::optional<std::string> Text(Field f) const;
    void SetDateTime(const DateTime& dt);
    std::optional<DateTime> GetDateTime() const;

    bool operator==(const Point&) const = default;

private:
    uint32_t mask_ = 0;
    std::array<int, kFieldCount> num_{};
    std::array<std::string, kFieldCount> text_{};
    DateTime date_time_{};
};

// The host's document: its points, the navigation identity and the source file's time.
struct PointStore {
    std::vector<Point> points;
    std::string navi_guid;
    std::optional<SYSTEMTIME> source_time;
    Point pending;  // the point being built by an import

    void Clear() { *this = PointStore{}; }
};

}  // namespace pinlore::host
