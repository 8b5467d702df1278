// The host's points: up to 31 fields each, held as the plug-ins hand them over (CP932 texts, ints, a date-time).
// A point is made of the fields set since the previous commit; a field never set stays unset, and the
// host's getters then leave the caller's preset value untouched (texts answer empty).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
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

// A text as a point and a packed record keep it: its length in 32 bits, then its bytes.
inline std::string_view TextEntry(const char* entry) {
    uint32_t n;
    std::memcpy(&n, entry, 4);
    return std::string_view(entry + 4, n);
}

class Point {
public:
    Point() = default;
    Point(const Point& other) { *this = other; }
    Point(Point&&) noexcept = default;
    Point& operator=(const Point& other);
    Point& operator=(Point&&) noexcept = default;

    bool Has(Field f) const { return (mask_ >> static_cast<int>(f)) & 1u; }
    void Clear(Field f);
    bool Empty() const { return mask_ == 0; }
    uint32_t Mask() const { return mask_; }
    // Unsets every field; the texts keep their room for the next point built here.
    void Reset() { mask_ = texts_mask_ = 0, used_ = dead_ = 0; }

    // Id and the int fields.
    void SetInt(Field f, int v) {
        num_[static_cast<int>(f)] = v;
        mask_ |= 1u << static_cast<int>(f);
    }
    std::optional<int> Int(Field f) const;
    // Text fields; Id answers its number as text.
    void SetText(Field f, std::string_view v) {
        const int i = static_cast<int>(f);
        if ((texts_mask_ >> i) & 1u) DropText(i);
        if (v.size() + 4 > texts_.size() - used_) MakeRoom(v.size() + 4);
        char* at = texts_.data() + used_;
        const uint32_t n = static_cast<uint32_t>(v.size());
        std::memcpy(at, &n, 4);
        if (n != 0) std::memcpy(at + 4, v.data(), n);
        at_[i] = used_;
        used_ += 4 + n;
        texts_mask_ |= 1u << i;
        mask_ |= 1u << i;
    }
    std::optional<std::string> Text(Field f) const;
    // A text field's bytes, valid while the point is unchanged; empty for a field given no text. Id is not a
    // text here.
    std::string_view TextView(Field f) const {
        const int i = static_cast<int>(f);
        if (!((texts_mask_ >> i) & 1u)) return {};
        return TextEntry(texts_.data() + at_[i]);
    }
    void SetDateTime(const DateTime& dt);
    std::optional<DateTime> GetDateTime() const;

    // The stored values whether set or not, for packing a point whose mask was already read.
    int IntOf(Field f) const { return num_[static_cast<int>(f)]; }
    const DateTime& DateTimeOf() const { return date_time_; }
    // The texts as a packed record holds them, each a 32-bit length and its bytes, in the order given, with
    // TextAt the place of a field's entry; only while none was replaced or cleared (Replaced() is 0).
    std::string_view Texts() const { return std::string_view(texts_.data(), used_); }
    uint32_t TextAt(Field f) const { return at_[static_cast<int>(f)]; }
    uint32_t TextFields() const { return texts_mask_; }
    uint32_t Replaced() const { return dead_; }

    // Equal when the same fields are set to the same values.
    bool operator==(const Point& other) const;

private:
    void DropText(int i);  // i has an entry
    [[gnu::noinline]] void MakeRoom(size_t bytes);
    void Compact();

    uint32_t mask_ = 0;
    uint32_t texts_mask_ = 0;  // the fields with an entry in texts_
    std::array<int, kFieldCount> num_{};
    std::array<uint32_t, kFieldCount> at_{};
    // The text entries in texts_[0, used_); its size is the room, so building a point in it writes each byte
    // once. dead_ counts the bytes of entries no field holds any more.
    std::string texts_;
    uint32_t used_ = 0, dead_ = 0;
    DateTime date_time_{};
};

// Walks a list whose elements are answered by value from operator[].
template <typename List, typename Value>
class IndexIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;
    IndexIterator() = default;
    IndexIterator(const List* list, size_t i) : list_(list), i_(i) {}
    Value operator*() const { return (*list_)[i_]; }
    IndexIterator& operator++() { return ++i_, *this; }
    IndexIterator operator++(int) { return {list_, i_++}; }
    bool operator==(const IndexIterator& o) const { return i_ == o.i_; }

private:
    const List* list_ = nullptr;
    size_t i_ = 0;
};

// The host's points, each packed into one record of only the fields it has: the set-field mask, one 32-bit
// slot a field (an int's value, or where its text or date-time lies in the record) and the texts as length
// and bytes. Records go into blocks that never move, so nothing is copied as the store grows. Elements are
// answered by value; a point is replaced with Set.
class PointList {
public:
    using const_iterator = IndexIterator<PointList, Point>;
    using iterator = const_iterator;
    using value_type = Point;
    using size_type = size_t;

    PointList() = default;
    PointList(std::initializer_list<Point> points) { assign(points.begin(), points.end()); }
    PointList(const PointList& other) { *this = other; }
    PointList(PointList&& other) noexcept { *this = std::move(other); }
    PointList& operator=(const PointList& other);
    PointList& operator=(PointList&& other) noexcept;  // other is left empty
    PointList& operator=(std::initializer_list<Point> points) { return assign(points.begin(), points.end()); }
    PointList& operator=(const std::vector<Point>& points) { return assign(points.begin(), points.end()); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Point operator[](size_t i) const;
    const Point at(size_t i) const;  // std::out_of_range past the end
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(const Point& p) { Append(Pack(p)); }
    void Set(size_t i, const Point& p);  // the old record's room is not reused
    void clear();
    bool operator==(const PointList& other) const;
    bool operator==(const std::vector<Point>& other) const;
    std::vector<Point> ToVector() const { return std::vector<Point>(begin(), end()); }

    // One field of point i without building the point; nullopt when the point lacks it.
    bool Has(size_t i, Field f) const { return (Mask(i) >> static_cast<int>(f)) & 1u; }
    uint32_t Mask(size_t i) const { return Load32(Record(i)); }
    // The fields set in any point, a bit a field.
    uint32_t FieldsUsed() const {
        uint32_t used = 0;
        for (size_t i = 0; i < size_; ++i) used |= Mask(i);
        return used;
    }
    // Id and the int fields.
    std::optional<int> Int(size_t i, Field f) const {
        if (!Has(i, f)) return std::nullopt;
        return static_cast<int>(Slot(i, f));
    }
    // The text fields.
    std::optional<std::string_view> Text(size_t i, Field f) const {
        if (!Has(i, f)) return std::nullopt;
        return TextEntry(Record(i) + Slot(i, f));
    }
    std::optional<DateTime> GetDateTime(size_t i) const;

private:
    template <typename It>
    PointList& assign(It first, It last) {
        clear();
        for (; first != last; ++first) push_back(*first);
        return *this;
    }
    static constexpr size_t kPageBits = 12, kPage = size_t{1} << kPageBits;
    static uint32_t Load32(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Bits set in v, without a library call on processors GCC does not assume to count them.
    static uint32_t Count(uint32_t v) {
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    }
    const char* Record(size_t i) const { return pages_[i >> kPageBits][i & (kPage - 1)]; }
    // The record's slot of field f, which it has: the slots follow the mask, one a set field in field order, so
    // where f's slot lies depends on the mask alone. Points mostly share one set of fields: the place of each
    // field's slot is worked out again only when the mask changes.
    uint32_t Slot(size_t i, Field f) const {
        const char* rec = Record(i);
        const uint32_t mask = Load32(rec);
        if (mask != places_of_) LayOutPlaces(mask);
        return Load32(rec + 4 + 4 * places_[static_cast<int>(f)]);
    }
    void LayOutPlaces(uint32_t mask) const;
    const char*& Entry(size_t i) { return pages_[i >> kPageBits][i & (kPage - 1)]; }
    void Append(const char* record);
    const char* Pack(const Point& p);
    char* Room(size_t bytes);

    // Where each point's record lies, in pages of kPage that never move; then the records' blocks.
    std::vector<std::unique_ptr<const char*[]>> pages_;
    size_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t free_left_ = 0;
    // The mask whose slot places places_ holds (0, which no record asked about has, at first).
    mutable uint32_t places_of_ = 0;
    mutable std::array<uint8_t, kFieldCount> places_{};
};

// The host's document: its points, the navigation identity and the source file's time.
struct PointStore {
    PointList points;
    std::string navi_guid;
    std::optional<SYSTEMTIME> source_time;
    Point pending;  // the point being built by an import

    void Clear() { *this = PointStore{}; }
};

}  // namespace pinlore::host
