#include "host/points.h"

#include <cctype>
#include <string>

namespace pinlore::host {
namespace {

#define PINHOST_TYPE_ID FieldType::Id
#define PINHOST_TYPE_INT FieldType::Int
#define PINHOST_TYPE_TEXT FieldType::Text
#define PINHOST_TYPE_DATETIME FieldType::DateTime
constexpr FieldInfo kFields[] = {
#define PINHOST_FIELD_INFO_(X, name, kind) {#name, PINHOST_TYPE_##kind},
    PINLORE_POINT_FIELDS(PINHOST_FIELD_INFO_, _)
#undef PINHOST_FIELD_INFO_
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kFieldCount);

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

const FieldInfo& Info(Field f) { return kFields[static_cast<int>(f)]; }

std::optional<Field> FieldByName(std::string_view name) {
    for (int i = 0; i < kFieldCount; ++i)
        if (SameName(name, kFields[i].name)) return static_cast<Field>(i);
    return std::nullopt;
}

void Point::SetInt(Field f, int v) {
    num_[static_cast<int>(f)] = v;
    mask_ |= 1u << static_cast<int>(f);
}

std::optional<int> Point::Int(Field f) const {
    if (!Has(f)) return std::nullopt;
    return num_[static_cast<int>(f)];
}

void Point::SetText(Field f, std::string_view v) {
    text_[static_cast<int>(f)] = std::string(v);
    mask_ |= 1u << static_cast<int>(f);
}

std::optional<std::string> Point::Text(Field f) const {
    if (!Has(f)) return std::nullopt;
    if (Info(f).type == FieldType::Id) return std::to_string(num_[static_cast<int>(f)]);
    return text_[static_cast<int>(f)];
}

void Point::SetDateTime(const DateTime& dt) {
    date_time_ = dt;
    mask_ |= 1u << static_cast<int>(Field::DateTime);
}

std::optional<DateTime> Point::GetDateTime() const {
    if (!Has(Field::DateTime)) return std::nullopt;
    return date_time_;
}

}  // namespace pinlore::host
