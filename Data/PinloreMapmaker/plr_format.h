// Byte layout of the binary host document: the 64-byte header, the tag records and the body shuffle.
// Everything here works on memory only, so the reader can never step past the bytes it holds.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <device_codecs/byte_io.h>

namespace PinloreMapmaker {

static_assert(std::endian::native == std::endian::little, "the document's integers are little-endian");

inline constexpr char kPlrProductName[] = "PinloreMapmaker";
inline constexpr size_t kPlrProductNameLength = sizeof(kPlrProductName) - 1;
inline constexpr uint16_t kPlrVersion = 1;

struct PlrFileHeader {
    char szProduct[15];        // product name, no terminator
    uint8_t bZero;
    uint16_t wVersion;
    uint8_t abReserved1[14];
    uint8_t bReversed;         // flag of the shuffle's reversal step
    uint8_t bSplit;            // flag of the shuffle's split step
    uint8_t abReserved2[30];
};
static_assert(sizeof(PlrFileHeader) == 64);
static_assert(offsetof(PlrFileHeader, wVersion) == 16 && offsetof(PlrFileHeader, bReversed) == 32 &&
              offsetof(PlrFileHeader, bSplit) == 33);
inline constexpr size_t kPlrHeaderSize = sizeof(PlrFileHeader);

// A fresh header as the writer stores it.
PlrFileHeader MakePlrFileHeader();
// True when the name bytes up to the first NUL (at most 15) are the product name, case and all.
bool HasPlrSignature(const PlrFileHeader& header);

enum PlrTag : uint16_t {
    PLR_TAG_NAVI_GUID = 257,
    PLR_TAG_POINT = 258,
    PLR_TAG_ID = 259,
    PLR_TAG_SAVE_FLAG = 260,
    PLR_TAG_GROUP = 261,
    PLR_TAG_MARK = 262,
    PLR_TAG_NAME = 263,
    PLR_TAG_READING = 264,
    PLR_TAG_AREA = 265,
    PLR_TAG_PREFECTURE = 266,
    PLR_TAG_ZIP = 267,
    PLR_TAG_ADDRESS = 268,
    PLR_TAG_TEL = 269,
    PLR_TAG_SOUND = 270,
    PLR_TAG_DISTANCE = 271,
    PLR_TAG_DIRECTION = 272,
    PLR_TAG_DIRECTION_ANGLE = 273,
    PLR_TAG_LATITUDE = 274,
    PLR_TAG_LONGITUDE = 275,
    PLR_TAG_NAME_DECORATION = 276,
    PLR_TAG_DATE = 277,
    PLR_TAG_TIME = 278,
    PLR_TAG_IMAGE_FILE = 279,
    PLR_TAG_ROUTE_NAME = 280,
    PLR_TAG_SPEED_CAMERA = 281,
    PLR_TAG_COMMENT = 282,
    PLR_TAG_HOME_PAGE = 283,
    PLR_TAG_BUSINESS_HOURS = 284,
    PLR_TAG_ACCESS = 285,
    PLR_TAG_MARK3D = 286,
    PLR_TAG_MARK3D_SIZE = 287,
    PLR_TAG_MARK3D_ANGLE = 288,
    PLR_TAG_TOLL_ROAD = 289,
    PLR_TAG_FILE_KEY = 290,
};

enum class PlrPayload { None, Int32, Text };

// What follows a tag in the stream; every tag outside 258-290 (257 included) carries nothing. Looked up once a
// record, so a table rather than branches.
inline constexpr auto kPlrPayloadOfTag = [] {
    std::array<PlrPayload, PLR_TAG_FILE_KEY - PLR_TAG_POINT + 1> table{};
    for (auto& p : table) p = PlrPayload::Text;
    table[0] = PlrPayload::None;
    for (uint16_t tag : {PLR_TAG_ID, PLR_TAG_SAVE_FLAG, PLR_TAG_GROUP, PLR_TAG_MARK, PLR_TAG_SOUND, PLR_TAG_DIRECTION,
                         PLR_TAG_NAME_DECORATION, PLR_TAG_MARK3D, PLR_TAG_MARK3D_SIZE, PLR_TAG_MARK3D_ANGLE,
                         PLR_TAG_TOLL_ROAD})
        table[tag - PLR_TAG_POINT] = PlrPayload::Int32;
    return table;
}();
inline PlrPayload PlrTagPayload(uint16_t tag) {
    const unsigned i = static_cast<unsigned>(tag) - PLR_TAG_POINT;
    return i < kPlrPayloadOfTag.size() ? kPlrPayloadOfTag[i] : PlrPayload::None;
}

// The stored body is the logical body reversed and split into its even and odd bytes; both buffers hold n bytes.
void ShufflePlrBody(const uint8_t* logical, size_t n, uint8_t* stored);
// Stored bytes [k, k + count) of a logical body of n bytes, into stored[0, count): a body written a chunk at a time.
void ShufflePlrPart(const uint8_t* logical, size_t n, size_t k, size_t count, uint8_t* stored);
void UnshufflePlrBody(const uint8_t* stored, size_t n, uint8_t* logical);

// The logical body of a stored body of n bytes, unshuffled a window at a time: the stored bytes a window needs
// are asked of read as they are needed, so neither form of a large body is ever held whole.
class PlrBodyWindow {
public:
    // Stored bytes [offset, offset + count) of the body into out; false when they cannot all be had.
    using ReadStored = std::function<bool(size_t offset, uint8_t* out, size_t count)>;
    static constexpr size_t kWindow = 256 * 1024;

    PlrBodyWindow(size_t n, ReadStored read, size_t window = kWindow);
    // Logical bytes [Start(), Start() + Size()); one spare byte follows them, for a NUL.
    uint8_t* Data() { return m_data.get(); }
    size_t Start() const { return m_start; }
    size_t Size() const { return m_size; }
    bool AtBodyEnd() const { return m_start + m_size == m_n; }
    // Drops the window's first `consumed` bytes and appends the bytes that follow, at least half a window of
    // them (the window grows when what it keeps fills more than half of it), so a record of any length comes
    // whole in a few calls. false at the body's end or when the stored bytes cannot be read.
    bool Advance(size_t consumed);

private:
    bool Load(size_t a, size_t b, uint8_t* out);

    size_t m_n;
    ReadStored m_read;
    std::unique_ptr<uint8_t[]> m_data, m_stored;
    size_t m_capacity, m_storedCapacity = 0, m_start = 0, m_size = 0;
};

struct PlrRecord {
    uint16_t tag = 0;
    PlrPayload payload = PlrPayload::None;
    int32_t value = 0;
    std::string_view text;  // points into the body, cut at its first NUL (unless read as it lies)
};

// Walks a logical body record by record; a record cut short or a negative length is a fault, never a read past the end.
class PlrBodyCursor {
public:
    PlrBodyCursor(const uint8_t* data, size_t size) : m_in(data, size) {}

    bool AtEnd() const { return m_in.Remaining() == 0; }
    size_t Offset() const { return m_in.Position(); }
    void SkipZeros();
    // false on a fault; the cursor then stays where the faulty record began. Taken whole from the bytes left, the
    // cursor moved past it only when all of it is there. With kAsItLies a text keeps all its bytes: a reader that
    // hands it on as a C string after putting a NUL at its end needs no search for the first one.
    template <bool kAsItLies = false>
    bool Next(PlrRecord& record) {
        const size_t nLeft = m_in.Remaining();
        const uint8_t* p = m_in.Peek(nLeft);
        if (nLeft < 2) return false;
        PlrRecord r;
        r.tag = static_cast<uint16_t>(p[0] | p[1] << 8);
        r.payload = PlrTagPayload(r.tag);
        size_t nUsed = 2;
        if (r.payload != PlrPayload::None) {
            if (nLeft < 6) return false;
            std::memcpy(&r.value, p + 2, 4);
            nUsed = 6;
            if (r.payload == PlrPayload::Text) {
                const int32_t nLength = r.value;
                if (nLength < 0 || static_cast<size_t>(nLength) > nLeft - 6) return false;
                r.value = 0;
                const char* pText = reinterpret_cast<const char*>(p + 6);
                r.text = kAsItLies ? std::string_view(pText, static_cast<size_t>(nLength))
                                   : CutAtNul(pText, static_cast<size_t>(nLength));
                nUsed += static_cast<size_t>(nLength);
            }
        }
        record = r;
        m_in.Skip(nUsed);
        return true;
    }
    // The identity record: tag 257 with a text, whatever PlrTagPayload says of 257 elsewhere.
    bool NextIdentity(std::string_view& text);

private:
    static bool ReadText(device_codecs::ByteReader& in, std::string_view& text);
    // The text up to its first NUL.
    static std::string_view CutAtNul(const char* s, size_t n) {
        const void* nul = std::memchr(s, 0, n);
        return std::string_view(s, nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : n);
    }

    device_codecs::ByteReader m_in;
};

// Appends records to a growable logical body.
class PlrBodyBuilder {
public:
    void AddTag(uint16_t tag) { PutLe16(Room(2), tag); }
    void AddInt(uint16_t tag, int32_t value) {
        uint8_t* p = Room(6);
        PutLe16(p, tag);
        PutLe32(p + 2, static_cast<uint32_t>(value));
    }
    void AddText(uint16_t tag, std::string_view text) {
        uint8_t* p = Room(6 + text.size());
        PutLe16(p, tag);
        PutLe32(p + 2, static_cast<uint32_t>(text.size()));
        if (!text.empty()) std::memcpy(p + 6, text.data(), text.size());
    }
    std::span<const uint8_t> Bytes() const { return {m_data.get(), m_size}; }
    size_t Size() const { return m_size; }
    // Room for n bytes in all, so a large body is not copied as it grows; false (nothing changed) when refused.
    bool Reserve(size_t n);

private:
    static void PutLe16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
    static void PutLe32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
    // The next n bytes of the body, to be written by the caller: never zero-filled first.
    uint8_t* Room(size_t n) {
        if (m_capacity - m_size < n) Grow(n);
        uint8_t* p = m_data.get() + m_size;
        m_size += n;
        return p;
    }
    void Grow(size_t n);
    bool MoveTo(size_t capacity);
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0, m_capacity = 0;
};

}  // namespace PinloreMapmaker
