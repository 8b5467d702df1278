#include "plr_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PinloreMapmaker {

PlrFileHeader MakePlrFileHeader() {
    PlrFileHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.szProduct, kPlrProductName, kPlrProductNameLength);
    header.wVersion = kPlrVersion;
    header.bReversed = 1;
    header.bSplit = 1;
    return header;
}

bool HasPlrSignature(const PlrFileHeader& header) {
    const void* nul = std::memchr(header.szProduct, 0, sizeof header.szProduct);
    size_t n = nul ? static_cast<const char*>(nul) - header.szProduct : sizeof header.szProduct;
    return n == kPlrProductNameLength && std::memcmp(header.szProduct, kPlrProductName, n) == 0;
}

namespace {

uint64_t LoadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The odd bytes of v (1, 3, 5, 7) packed into its low four, in order.
uint64_t OddBytes(uint64_t v) {
    v = (v >> 8) & 0x00FF00FF00FF00FFull;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    return (v | (v >> 16)) & 0x00000000FFFFFFFFull;
}

// out[i] = data[from - 2i] for i < count; from >= 2(count - 1). A step takes the odd bytes of the bytes read
// at once below from, last first: sixteen from 32 with SSE2, else eight from sixteen.
void GatherEveryOtherDown(const uint8_t* data, size_t from, uint8_t* out, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    // Each 16-bit lane's high byte, lanes in reverse order.
    auto highBytesReversed = [](__m128i v) {
        v = _mm_srli_epi16(v, 8);
        v = _mm_shufflelo_epi16(v, 0x1B);
        v = _mm_shufflehi_epi16(v, 0x1B);
        return _mm_shuffle_epi32(v, 0x4E);
    };
    for (; i + 16 <= count && from >= 31; i += 16, from -= 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from - 31));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from - 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(highBytesReversed(hi), highBytesReversed(lo)));
    }
#endif
    for (; i + 8 <= count && from >= 15; i += 8, from -= 16) {
        const uint8_t* p = data + from - 15;
        const uint64_t v = __builtin_bswap64(OddBytes(LoadLe64(p)) | OddBytes(LoadLe64(p + 8)) << 32);
        std::memcpy(out + i, &v, 8);
    }
    for (; i < count; ++i, from -= 2) out[i] = data[from];
}

}  // namespace

// Stored byte k of the first part is logical byte n-1-2k, of the second part logical byte n-2-2k.
void ShufflePlrPart(const uint8_t* logical, size_t n, size_t k, size_t count, uint8_t* stored) {
    const size_t first = n - n / 2;
    if (k < first) {
        const size_t nPart = std::min(count, first - k);
        GatherEveryOtherDown(logical, n - 1 - 2 * k, stored, nPart);
        k += nPart, stored += nPart, count -= nPart;
    }
    if (count) GatherEveryOtherDown(logical, n - 2 - 2 * (k - first), stored, count);
}

void ShufflePlrBody(const uint8_t* logical, size_t n, uint8_t* stored) { ShufflePlrPart(logical, n, 0, n, stored); }


namespace {

#if defined(__SSE2__)
// The sixteen bytes in reverse order.
__m128i Reversed(__m128i v) {
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    v = _mm_shufflelo_epi16(v, 0x1B);
    v = _mm_shufflehi_epi16(v, 0x1B);
    return _mm_shuffle_epi32(v, 0x4E);
}
#endif

// logical[at - 2i] = stored[i] for i < count, at >= 2(count - 1). With bFirst (the first half, which comes
// first) the byte below each one may be written too, with 0: it belongs to the second half, still to come.
// Without it those bytes, written already, are kept.
void ScatterEveryOtherDown(uint8_t* logical, size_t at, const uint8_t* stored, size_t count, bool bFirst) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time into the 32 bytes [at - 31, at] (first half) or [at - 30, at + 1] (second half).
    const __m128i zero = _mm_setzero_si128(), highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    if (bFirst) {
        for (; i + 16 <= count && at >= 31; i += 16, at -= 32) {
            const __m128i r = Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i)));
            uint8_t* p = logical + at - 31;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(zero, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi8(zero, r));
        }
    } else {
        for (; i + 16 <= count && at >= 30; i += 16, at -= 32) {
            const __m128i r = Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i)));
            __m128i* p = reinterpret_cast<__m128i*>(logical + at - 30);
            const __m128i kept0 = _mm_and_si128(_mm_loadu_si128(p), highBytes);
            const __m128i kept1 = _mm_and_si128(_mm_loadu_si128(p + 1), highBytes);
            _mm_storeu_si128(p, _mm_or_si128(kept0, _mm_unpacklo_epi8(r, zero)));
            _mm_storeu_si128(p + 1, _mm_or_si128(kept1, _mm_unpackhi_epi8(r, zero)));
        }
    }
#else
    (void)bFirst;
#endif
    for (; i < count; ++i, at -= 2) logical[at] = stored[i];
}

}  // namespace

PlrBodyWindow::PlrBodyWindow(size_t n, ReadStored read, size_t window)
    : m_n(n), m_read(std::move(read)), m_capacity(std::max<size_t>(1, std::min(window, n))) {
    m_data = std::make_unique_for_overwrite<uint8_t[]>(m_capacity + 1);
}

bool PlrBodyWindow::Advance(size_t consumed) {
    const size_t loaded = m_start + m_size;
    if (loaded == m_n || consumed > m_size) return false;
    const size_t kept = m_size - consumed;
    if (kept > m_capacity / 2) {
        // Below the body's size, as loaded < m_n: the window still gains at least a byte.
        const size_t capacity = m_capacity > m_n / 2 ? m_n : m_capacity * 2;
        auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity + 1);
        if (kept) std::memcpy(data.get(), m_data.get() + consumed, kept);
        m_data = std::move(data);
        m_capacity = capacity;
    } else if (kept) {
        std::memmove(m_data.get(), m_data.get() + consumed, kept);
    }
    m_start += consumed;
    m_size = kept;
    const size_t count = std::min(m_capacity - kept, m_n - loaded);
    if (!Load(loaded, loaded + count, m_data.get() + kept)) return false;
    m_size += count;
    return true;
}

// Logical bytes [a, b), a < b, into out: part one of the stored body holds the bytes of the parity of n - 1, from
// the end down, part two the others (see ShufflePlrPart); part one goes first, as ScatterEveryOtherDown wants it.
// out[b - a] is spare room, which the second part's scatter may read and write back unchanged.
bool PlrBodyWindow::Load(size_t a, size_t b, uint8_t* out) {
    const size_t first = m_n - m_n / 2;
    const size_t most = (b - a + 1) / 2;
    if (most > m_storedCapacity) {
        m_stored = std::make_unique_for_overwrite<uint8_t[]>(most);
        m_storedCapacity = most;
    }
    for (size_t part = 0; part < 2; ++part) {
        size_t top = b - 1;
        if (((m_n - 1 - part) ^ top) & 1) {
            if (top == a) continue;
            --top;
        }
        const size_t count = (top - a) / 2 + 1;
        const size_t k = (m_n - 1 - part - top) / 2 + (part ? first : 0);
        if (!m_read(k, m_stored.get(), count)) return false;
        ScatterEveryOtherDown(out, top - a, m_stored.get(), count, part == 0);
    }
    return true;
}

void UnshufflePlrBody(const uint8_t* stored, size_t n, uint8_t* logical) {
    PlrBodyWindow window(n, [stored](size_t at, uint8_t* out, size_t count) {
        std::memcpy(out, stored + at, count);
        return true;
    }, n);
    if (window.Advance(0) && window.Size()) std::memcpy(logical, window.Data(), window.Size());
}

void PlrBodyCursor::SkipZeros() {
    while (const uint8_t* p = m_in.Peek(1)) {
        if (*p != 0) break;
        m_in.Skip(1);
    }
}

bool PlrBodyCursor::ReadText(device_codecs::ByteReader& in, std::string_view& text) {
    int32_t length;
    if (!in.ReadI32Le(length) || length < 0) return false;
    const char* s = reinterpret_cast<const char*>(in.Peek(static_cast<size_t>(length)));
    if (s == nullptr) return false;
    text = CutAtNul(s, static_cast<size_t>(length));
    return in.Skip(static_cast<size_t>(length));
}

bool PlrBodyCursor::NextIdentity(std::string_view& text) {
    device_codecs::ByteReader in = m_in;
    uint16_t tag;
    if (!in.ReadU16Le(tag) || tag != PLR_TAG_NAVI_GUID || !ReadText(in, text)) return false;
    m_in = in;
    return true;
}

bool PlrBodyBuilder::MoveTo(size_t capacity) {
    // No block larger than the address space can index is ever asked of the allocator.
    if (capacity > static_cast<size_t>(PTRDIFF_MAX)) return false;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[capacity]);
    if (!data) return false;
    if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
    return true;
}

bool PlrBodyBuilder::Reserve(size_t n) { return n <= m_capacity || MoveTo(n); }

void PlrBodyBuilder::Grow(size_t n) {
    if (n > SIZE_MAX / 2 - m_size) throw std::bad_alloc();
    if (!MoveTo(std::max({m_capacity * 2, m_size + n, size_t{4096}}))) throw std::bad_alloc();
}

}  // namespace PinloreMapmaker
