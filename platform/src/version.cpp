/*
 * Reads a version resource from the ELF section named by kSectionName and serves it through the
 * Windows version-info calls. ReadSection finds and reads the section, ParseImage decodes its
 * words and name/value strings into a Resource, and BuildBlock lays that out as a Block header
 * followed by the strings. The two GetFileVersionInfo calls each rebuild the block from the file,
 * and VerQueryValueA answers queries by pointing into the caller's filled block. Errors reach
 * callers through SetLastError.
 */
#include "platform/version.h"

#include <elf.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ascii_fold.h"
#include "platform/files.h"
#include "platform/win_errors.h"

namespace {

constexpr char kSectionName[] = ".pinlore_version";
// A version image is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxImage = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// False when [offset, offset + size) is not wholly inside the file or the read comes up short.
// Offset is checked first, so fileSize - offset cannot wrap and no sum can overflow.
bool ReadAt(std::FILE* f, uint64_t offset, uint64_t fileSize, void* out, uint64_t size) {
    if (offset > fileSize || size > fileSize - offset) return false;
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, f) == size;
}

// The bytes of the file's version section; 0 or the reason it has none.
DWORD ReadSection(const char* path, std::vector<unsigned char>& section) {
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    // Cleared first so that a failed open which sets no errno is reported as ERROR_FILE_NOT_FOUND,
    // not a stale value.
    errno = 0;
    File f(platform::FOpen(path, "rb"));
    if (!f) return errno != 0 ? platform::ErrorFromErrno(errno) : ERROR_FILE_NOT_FOUND;
    if (fseeko(f.get(), 0, SEEK_END) != 0) return ERROR_BAD_FORMAT;
    const off_t end = ftello(f.get());
    if (end < 0) return ERROR_BAD_FORMAT;
    const uint64_t fileSize = static_cast<uint64_t>(end);

    Elf64_Ehdr header;
    if (!ReadAt(f.get(), 0, fileSize, &header, sizeof header)) return ERROR_BAD_FORMAT;
    // Only 64-bit little-endian ELF is read, since headers are copied straight into Elf64
    // structures. An entry size below sizeof(Elf64_Shdr) would make each header read run into the
    // next entry.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize < sizeof(Elf64_Shdr))
        return ERROR_BAD_FORMAT;
    // A file with no section headers or no section-name table is treated as having no version
    // section, not as malformed.
    if (header.e_shnum == 0 || header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;

    auto sectionHeader = [&](unsigned index, Elf64_Shdr& out) {
        const uint64_t at = uint64_t{index} * header.e_shentsize;  // below 2^32: both factors are 16-bit
        return header.e_shoff <= fileSize && ReadAt(f.get(), header.e_shoff + at, fileSize, &out, sizeof out);
    };
    Elf64_Shdr names;
    // The name table's contents must lie wholly inside the file, so each name offset below needs
    // checking only against sh_size.
    if (!sectionHeader(header.e_shstrndx, names) || names.sh_type == SHT_NOBITS || names.sh_offset > fileSize ||
        names.sh_size > fileSize - names.sh_offset)
        return ERROR_BAD_FORMAT;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!sectionHeader(i, s)) return ERROR_BAD_FORMAT;
        char name[sizeof kSectionName];
        // Compares sizeof kSectionName bytes, terminator included, so a longer name that merely
        // begins with the section name does not match. Names too close to the table's end to hold
        // that many bytes are skipped.
        if (s.sh_name >= names.sh_size || names.sh_size - s.sh_name < sizeof name) continue;
        if (!ReadAt(f.get(), names.sh_offset + s.sh_name, fileSize, name, sizeof name)) return ERROR_BAD_FORMAT;
        if (std::memcmp(name, kSectionName, sizeof name) != 0) continue;
        // The first matching section decides the result: one with no file contents, or larger than
        // kMaxImage, is invalid data, and the search stops.
        if (s.sh_type == SHT_NOBITS || s.sh_size > kMaxImage) return ERROR_INVALID_DATA;
        section.resize(s.sh_size);
        if (!ReadAt(f.get(), s.sh_offset, fileSize, section.data(), s.sh_size)) return ERROR_BAD_FORMAT;
        return 0;
    }
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

struct Resource {
    WORD translation[2] = {};  // language, code page
    WORD fileVersion[4] = {};
    WORD productVersion[4] = {};
    std::vector<std::pair<std::string, std::string>> strings;
};

// The resource of a section image; false when the image is not one (short, unterminated, trailing bytes).
bool ParseImage(const std::vector<unsigned char>& image, Resource& r) {
    // After the 4-byte magic come ten little-endian words, read in order by word(): two for
    // translation, four for file version, four for product version.
    const size_t fixedPart = sizeof platform::version_image::kMagic + 10 * sizeof(WORD);
    if (image.size() < fixedPart || std::memcmp(image.data(), platform::version_image::kMagic, 4) != 0) return false;
    size_t at = 4;
    auto word = [&] {
        WORD w = static_cast<WORD>(image[at] | image[at + 1] << 8);
        at += 2;
        return w;
    };
    for (WORD& w : r.translation) w = word();
    for (WORD& w : r.fileVersion) w = word();
    for (WORD& w : r.productVersion) w = word();
    // Reads a NUL-terminated string at at and steps past its NUL. It fails when no NUL remains, so
    // an unterminated string rejects the image.
    auto text = [&](std::string& out) {
        const void* nul = std::memchr(image.data() + at, 0, image.size() - at);
        if (nul == nullptr) return false;
        const size_t len = static_cast<size_t>(static_cast<const unsigned char*>(nul) - (image.data() + at));
        out.assign(reinterpret_cast<const char*>(image.data() + at), len);
        at += len + 1;
        return true;
    };
    // Strings come in name, value pairs, and an empty name ends the list; it must also be the
    // image's last byte. For example, a tail a\0b\0\0 gives the pair (a, b) and then ends with at
    // equal to the size.
    for (;;) {
        std::string name, value;
        if (at >= image.size() || !text(name)) return false;
        if (name.empty()) return at == image.size();
        if (at >= image.size() || !text(value)) return false;
        r.strings.emplace_back(std::move(name), std::move(value));
    }
}

// The block the caller holds: this header, then name NUL value NUL for each string.
struct Block {
    DWORD dwMagic;
    DWORD dwSize;
    VS_FIXEDFILEINFO fixed;
    WORD translation[2];
    DWORD dwStringCount;
};
constexpr DWORD kBlockMagic = 0x42564C50;  // "PLVB"

std::vector<unsigned char> BuildBlock(const Resource& r) {
    Block b{};
    b.dwMagic = kBlockMagic;
    b.fixed.dwSignature = VS_FFI_SIGNATURE;
    b.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    b.fixed.dwFileVersionMS = DWORD{r.fileVersion[0]} << 16 | r.fileVersion[1];
    b.fixed.dwFileVersionLS = DWORD{r.fileVersion[2]} << 16 | r.fileVersion[3];
    b.fixed.dwProductVersionMS = DWORD{r.productVersion[0]} << 16 | r.productVersion[1];
    b.fixed.dwProductVersionLS = DWORD{r.productVersion[2]} << 16 | r.productVersion[3];
    b.translation[0] = r.translation[0];
    b.translation[1] = r.translation[1];
    b.dwStringCount = static_cast<DWORD>(r.strings.size());
    // Starts as a zeroed header-sized space and appends each string with its NUL. The header is
    // copied in last, once dwSize is known.
    std::vector<unsigned char> block(sizeof b);
    for (const auto& [name, value] : r.strings)
        for (const std::string* s : {&name, &value}) block.insert(block.end(), s->c_str(), s->c_str() + s->size() + 1);
    b.dwSize = static_cast<DWORD>(block.size());
    std::memcpy(block.data(), &b, sizeof b);
    return block;
}

// The block of the file, or the reason there is none.
DWORD ReadBlock(const char* path, std::vector<unsigned char>& block) {
    std::vector<unsigned char> image;
    if (DWORD error = ReadSection(path, image)) return error;
    // A section that is empty or holds only zero bytes is reported as having no resource, not as
    // invalid data.
    bool none = true;
    for (unsigned char c : image) none = none && c == 0;
    if (none) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    Resource r;
    if (!ParseImage(image, r)) return ERROR_INVALID_DATA;
    block = BuildBlock(r);
    return 0;
}

bool SameName(const std::string& a, const std::string& b) {
    return platform::detail::FoldAsciiUpper(a) == platform::detail::FoldAsciiUpper(b);
}

// Fills four lower-case hex digits from the last one backwards: 0x04b0 gives 04b0.
std::string Hex4(WORD w) {
    static const char digits[] = "0123456789abcdef";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, w = static_cast<WORD>(w >> 4)) s[static_cast<size_t>(i)] = digits[w & 0xF];
    return s;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    // The handle is always set to zero. The size returned is that of the block, rebuilt from the
    // file on every call.
    if (lpdwHandle != nullptr) *lpdwHandle = 0;
    std::vector<unsigned char> block;
    if (DWORD error = ReadBlock(lptstrFilename, block)) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> block;
    if (DWORD error = ReadBlock(lptstrFilename, block)) {
        SetLastError(error);
        return FALSE;
    }
    // The block is built again here, so a buffer sized by GetFileVersionInfoSizeA fits unless the
    // file changed in between. Only block.size() bytes are written.
    if (dwLen < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (lplpBuffer != nullptr) *lplpBuffer = nullptr;
    if (puLen != nullptr) *puLen = 0;
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(pBlock);
    Block b;
    std::memcpy(&b, bytes, sizeof b);
    // The header is copied out with memcpy, so pBlock needs no particular alignment. A wrong
    // magic, or a size below the header's, rejects the block.
    if (b.dwMagic != kBlockMagic || b.dwSize < sizeof b) return FALSE;
    // The caller's block is read, not written; the answer points into it as the Windows function's does.
    auto answer = [&](const void* at, UINT len) {
        *lplpBuffer = const_cast<void*>(at);
        if (puLen != nullptr) *puLen = len;
        return TRUE;
    };
    const std::string query = lpSubBlock;
    if (query == "\\") return answer(bytes + offsetof(Block, fixed), sizeof(VS_FIXEDFILEINFO));
    if (SameName(query, "\\VarFileInfo\\Translation"))
        return answer(bytes + offsetof(Block, translation), 2 * sizeof(WORD));
    // String keys sit under the block's own translation, compared ignoring ASCII case. Language
    // 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\, and a non-empty name must
    // follow.
    const std::string prefix = "\\StringFileInfo\\" + Hex4(b.translation[0]) + Hex4(b.translation[1]) + "\\";
    if (query.size() <= prefix.size() || !SameName(query.substr(0, prefix.size()), prefix)) return FALSE;
    const std::string wanted = query.substr(prefix.size());
    const char* at = reinterpret_cast<const char*>(bytes) + sizeof b;
    const char* end = reinterpret_cast<const char*>(bytes) + b.dwSize;
    // Walks dwStringCount pairs within dwSize; a name or value with no NUL before the end fails
    // the query. The first name matching wanted wins, and the returned length counts the value's
    // NUL.
    for (DWORD i = 0; i < b.dwStringCount; ++i) {
        const size_t nameLen = strnlen(at, static_cast<size_t>(end - at));
        if (at + nameLen >= end) return FALSE;
        const char* value = at + nameLen + 1;
        const size_t valueLen = strnlen(value, static_cast<size_t>(end - value));
        if (value + valueLen >= end) return FALSE;
        if (SameName(std::string(at, nameLen), wanted)) return answer(value, static_cast<UINT>(valueLen + 1));
        at = value + valueLen + 1;
    }
    return FALSE;
}
