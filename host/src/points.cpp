/*
 * Names and types the point fields through one table built from the PINLORE_POINT_FIELDS list, a
 * field's index being its place in that list. Point keeps a presence mask with one bit a field,
 * ints in num_, one date-time, and every text in one byte buffer of entries, a four-byte header
 * plus the bytes, found through at_ offsets; dropped texts leave dead bytes that Compact reclaims.
 * PointList packs each point into a record bump-allocated from growing blocks and keeps pointers
 * to the records in fixed-size pages. Reading an element rebuilds a Point from its record, and Set
 * packs a fresh record.
 */
#include "host/points.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace pinlore::host {
namespace {

#define PINHOST_TYPE_ID FieldType::Id
#define PINHOST_TYPE_INT FieldType::Int
#define PINHOST_TYPE_TEXT FieldType::Text
#define PINHOST_TYPE_DATETIME FieldType::DateTime
// Each entry holds the stringized field name and its FieldType, spelled through the PINHOST_TYPE_
// macros above.
constexpr FieldInfo kFields[] = {
#define PINHOST_FIELD_INFO_(X, name, kind) {#name, PINHOST_TYPE_##kind},
    PINLORE_POINT_FIELDS(PINHOST_FIELD_INFO_, _)
#undef PINHOST_FIELD_INFO_
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kFieldCount);

// The fields of one type, a bit a field.
constexpr uint32_t FieldsOf(FieldType type) {
    uint32_t mask = 0;
    for (int i = 0; i < kFieldCount; ++i)
        if (kFields[i].type == type) mask |= 1u << i;
    return mask;
}
constexpr uint32_t kTextFields = FieldsOf(FieldType::Text), kDateTimeFields = FieldsOf(FieldType::DateTime);

// ASCII case-insensitive comparison, one byte at a time.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

const FieldInfo& Info(Field f) { return kFields[static_cast<int>(f)]; }

// A linear search that returns the first field whose name matches.
std::optional<Field> FieldByName(std::string_view name) {
    for (int i = 0; i < kFieldCount; ++i)
        if (SameName(name, kFields[i].name)) return static_cast<Field>(i);
    return std::nullopt;
}

std::optional<int> Point::Int(Field f) const {
    if (!Has(f)) return std::nullopt;
    return num_[static_cast<int>(f)];
}

// Copies only the first used_ bytes of the text buffer; dead entries come along, so the copied at_
// offsets still point at the right entries.
Point& Point::operator=(const Point& other) {
    if (this == &other) return *this;
    mask_ = other.mask_;
    texts_mask_ = other.texts_mask_;
    num_ = other.num_;
    at_ = other.at_;
    texts_.assign(other.texts_.data(), other.used_);
    used_ = other.used_;
    dead_ = other.dead_;
    date_time_ = other.date_time_;
    return *this;
}

void Point::Clear(Field f) {
    const int i = static_cast<int>(f);
    mask_ &= ~(1u << i);
    // Unsetting a text field also counts its entry as dead.
    if ((texts_mask_ >> i) & 1u) DropText(i);
}

void Point::DropText(int i) {
    // dead_ counts the bytes no field points to any more, four header bytes plus the text;
    // MakeRoom reads it to decide on compaction.
    dead_ += static_cast<uint32_t>(4 + TextEntry(texts_.data() + at_[i]).size());
    texts_mask_ &= ~(1u << i);
}

// Keeps only the entries the fields hold, so texts given again and again take no more than twice their room.
void Point::Compact() {
    std::string live;
    live.reserve(used_ - dead_);
    // m &= m - 1 clears the lowest set bit, so the live entries are laid out again in field order
    // with their offsets updated.
    for (uint32_t m = texts_mask_; m != 0; m &= m - 1) {
        const int i = std::countr_zero(m);
        const uint32_t at = static_cast<uint32_t>(live.size());
        live.append(texts_.data() + at_[i], 4 + TextView(static_cast<Field>(i)).size());
        at_[i] = at;
    }
    used_ = static_cast<uint32_t>(live.size());
    dead_ = 0;
    // The buffer keeps at least its former size, so room already grown is not given back; bytes
    // past used_ are free.
    live.resize(std::max(live.size(), texts_.size()));
    texts_ = std::move(live);
}

void Point::MakeRoom(size_t bytes) {
    // Offsets and counts are 32-bit, so a size that would take used_ past UINT32_MAX throws
    // instead of wrapping.
    if (bytes > UINT32_MAX - used_) throw std::length_error("Point::SetText");
    // Compacts once at least half of the used bytes are dead.
    if (dead_ >= used_ / 2) Compact();
    const size_t need = used_ + bytes;
    // Grows to the largest of need, twice the current size and 256 bytes; e.g. used_ 300 in a
    // 300-byte buffer asking for 10 grows it to 600.
    if (need > texts_.size()) texts_.resize(std::max({need, texts_.size() * 2, size_t{256}}));
}

std::optional<std::string> Point::Text(Field f) const {
    if (!Has(f)) return std::nullopt;
    // An Id field is answered with its number as decimal text.
    if (Info(f).type == FieldType::Id) return std::to_string(num_[static_cast<int>(f)]);
    return std::string(TextView(f));
}

void Point::SetDateTime(const DateTime& dt) {
    date_time_ = dt;
    mask_ |= 1u << static_cast<int>(Field::DateTime);
}

std::optional<DateTime> Point::GetDateTime() const {
    if (!Has(Field::DateTime)) return std::nullopt;
    return date_time_;
}

// Compares only the set fields, so values left from unset fields are ignored; texts are compared
// by content, so different buffer layouts can still be equal.
bool Point::operator==(const Point& other) const {
    if (mask_ != other.mask_) return false;
    for (int i = 0; i < kFieldCount; ++i) {
        if (!((mask_ >> i) & 1u)) continue;
        switch (kFields[i].type) {
        case FieldType::Id:
        case FieldType::Int:
            if (num_[i] != other.num_[i]) return false;
            break;
        case FieldType::Text:
            if (TextView(static_cast<Field>(i)) != other.TextView(static_cast<Field>(i))) return false;
            break;
        case FieldType::DateTime:
            if (!(date_time_ == other.date_time_)) return false;
            break;
        }
    }
    return true;
}

// ---- PointList ----

namespace {

// memcpy lets the value land at any alignment in a record.
void Store32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

constexpr size_t kFirstBlock = 4096, kLargestBlock = size_t{1} << 20;

}  // namespace

PointList& PointList::operator=(const PointList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
}

// Takes the other list's blocks and pages, so the records keep their addresses, and leaves the
// other one empty and usable.
PointList& PointList::operator=(PointList&& other) noexcept {
    if (this == &other) return *this;
    pages_ = std::move(other.pages_);
    blocks_ = std::move(other.blocks_);
    size_ = std::exchange(other.size_, 0);
    free_ = std::exchange(other.free_, nullptr);
    free_left_ = std::exchange(other.free_left_, 0);
    other.pages_.clear();
    other.blocks_.clear();
    return *this;
}

// Bump allocation: the rest of a block that cannot take the record is left unused, and records
// never move, so their pointers stay valid until clear.
char* PointList::Room(size_t bytes) {
    if (bytes > free_left_) {
        // Blocks grow with the store up to a ceiling; a record larger than that gets a block of its own.
        size_t size = std::clamp(blocks_.size() * kFirstBlock * 2, kFirstBlock, kLargestBlock);
        size = std::max(size, bytes);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        free_ = blocks_.back().get();
        free_left_ = size;
    }
    char* at = free_;
    free_ += bytes;
    free_left_ -= bytes;
    return at;
}

// A record is the four-byte mask, then one four-byte slot for each set field in field order, then
// the payload; a slot holds an int's value or the offset of its data from the record's start.
const char* PointList::Pack(const Point& p) {
    const uint32_t mask = p.Mask();
    const uint32_t fields = Count(mask);
    const size_t date_time_bytes = mask & kDateTimeFields ? 6 * 4 : 0;
    // The point's texts go over as they lie when it holds exactly the entries of its set text fields.
    const bool as_they_lie = p.Replaced() == 0 && p.TextFields() == (mask & kTextFields);
    size_t bytes = 4 + 4 * static_cast<size_t>(fields) + date_time_bytes;
    if (as_they_lie) {
        bytes += p.Texts().size();
    } else {
        for (uint32_t m = mask & kTextFields; m != 0; m &= m - 1)
            bytes += 4 + p.TextView(static_cast<Field>(std::countr_zero(m))).size();
    }
    char* rec = Room(bytes);
    Store32(rec, mask);
    char* slot = rec + 4;
    char* payload = slot + 4 * fields;
    // The payload's offset from the record's start; adding a point-relative text offset to it
    // gives the record-relative one.
    const uint32_t texts_at = static_cast<uint32_t>(payload - rec);
    if (as_they_lie) {
        std::string_view texts = p.Texts();
        if (!texts.empty()) std::memcpy(payload, texts.data(), texts.size());
        payload += texts.size();
    }
    if (as_they_lie) {
        // Every slot an int's value or where its text lies, without a dispatch on the type; then the date-time.
        for (uint32_t m = mask; m != 0; m &= m - 1, slot += 4) {
            const Field f = static_cast<Field>(std::countr_zero(m));
            Store32(slot, (kTextFields >> static_cast<int>(f)) & 1u ? texts_at + p.TextAt(f)
                                                                    : static_cast<uint32_t>(p.IntOf(f)));
        }
        if (mask & kDateTimeFields) {
            const DateTime& dt = p.DateTimeOf();
            const int v[6] = {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second};
            // The set fields below the lowest date-time bit; their count is the date-time's slot
            // index, e.g. mask 0b1011 with date-time at bit 3 gives below 0b011 and its slot at
            // rec + 4 + 8.
            const uint32_t below = mask & (kDateTimeFields - 1);
            Store32(rec + 4 + 4 * Count(below), static_cast<uint32_t>(payload - rec));
            std::memcpy(payload, v, sizeof v);
        }
        return rec;
    }
    // Otherwise each set text is written afresh as a four-byte length and its bytes, in field
    // order, and the date-time's six ints go where the loop reaches it.
    for (uint32_t m = mask; m != 0; m &= m - 1, slot += 4) {
        const int i = std::countr_zero(m);
        const Field f = static_cast<Field>(i);
        switch (kFields[i].type) {
        case FieldType::Id:
        case FieldType::Int: Store32(slot, static_cast<uint32_t>(p.IntOf(f))); break;
        case FieldType::Text: {
            if (as_they_lie) {
                Store32(slot, texts_at + p.TextAt(f));
                break;
            }
            std::string_view t = p.TextView(f);
            Store32(slot, static_cast<uint32_t>(payload - rec));
            Store32(payload, static_cast<uint32_t>(t.size()));
            if (!t.empty()) std::memcpy(payload + 4, t.data(), t.size());
            payload += 4 + t.size();
            break;
        }
        case FieldType::DateTime: {
            const DateTime& dt = p.DateTimeOf();
            const int v[6] = {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second};
            Store32(slot, static_cast<uint32_t>(payload - rec));
            std::memcpy(payload, v, sizeof v);
            payload += sizeof v;
            break;
        }
        }
    }
    return rec;
}

// Maps each set field of mask to its slot number and remembers the mask in places_of_; e.g. mask
// 0b10110 gives places 0, 1 and 2 to fields 1, 2 and 4.
void PointList::LayOutPlaces(uint32_t mask) const {
    uint8_t place = 0;
    for (uint32_t m = mask; m != 0; m &= m - 1) places_[std::countr_zero(m)] = place++;
    places_of_ = mask;
}

void PointList::Append(const char* record) {
    // A new page is made only when size_ has reached a page boundary and every existing page is
    // full.
    if ((size_ & (kPage - 1)) == 0 && (size_ >> kPageBits) == pages_.size())
        pages_.push_back(std::make_unique_for_overwrite<const char*[]>(kPage));
    Entry(size_++) = record;
}

std::optional<DateTime> PointList::GetDateTime(size_t i) const {
    if (!Has(i, Field::DateTime)) return std::nullopt;
    int v[6];
    // Copied out with memcpy, since a record's payload has no alignment.
    std::memcpy(v, Record(i) + Slot(i, Field::DateTime), sizeof v);
    return DateTime{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Returns a Point rebuilt from the record, so changing it leaves the list as it was; Set writes a
// point back.
const Point PointList::operator[](size_t i) const {
    Point p;
    const uint32_t mask = Mask(i);
    for (int k = 0; k < kFieldCount; ++k) {
        if (!((mask >> k) & 1u)) continue;
        const Field f = static_cast<Field>(k);
        switch (kFields[k].type) {
        case FieldType::Id:
        case FieldType::Int: p.SetInt(f, *Int(i, f)); break;
        case FieldType::Text: p.SetText(f, *Text(i, f)); break;
        case FieldType::DateTime: p.SetDateTime(*GetDateTime(i)); break;
        }
    }
    return p;
}

const Point PointList::at(size_t i) const {
    if (i >= size()) throw std::out_of_range("PointList::at");
    return (*this)[i];
}

void PointList::Set(size_t i, const Point& p) {
    if (i >= size_) throw std::out_of_range("PointList::Set");
    // Packs a new record and points the entry at it; the old record's bytes stay in their block
    // until clear.
    Entry(i) = Pack(p);
}

// Frees every block and page, which ends the life of every record pointer handed out.
void PointList::clear() {
    pages_.clear();
    size_ = 0;
    blocks_.clear();
    free_ = nullptr;
    free_left_ = 0;
}

namespace {

// Works for either list type, given size and element access returning Points that compare with ==.
template <typename List>
bool SamePoints(const PointList& a, const List& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

bool PointList::operator==(const PointList& other) const { return SamePoints(*this, other); }
bool PointList::operator==(const std::vector<Point>& other) const { return SamePoints(*this, other); }

}  // namespace pinlore::host
