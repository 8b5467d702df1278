/*
 * Reads a document line by line, either as plain text or as RC4 content behind an encrypted marker
 * block, using CryptoAPI keys derived from an MD5 hash of a passphrase. OpenDocument must come
 * first: it opens the file and tests its first block against the marker. On a match it keeps
 * reading after that block with the content key; otherwise it reopens the file as plain text.
 * ReadLine then takes lines from a carry buffer that ReadChunk fills chunk by chunk, decrypting
 * each chunk in place for the encrypted form.
 */
#include "crypt_line_reader.h"

#include <cerrno>
#include <cstring>

namespace PinloreMapmaker {

namespace {

bool IsLineEndChar(char c) { return c == '\r' || c == '\n'; }

// Plain text is read as the run-time library's text mode would: CR LF (and LF CR, and a lone CR, which
// text mode leaves inside a line) end a line as one "\n"; two LFs are two line ends.
size_t PlainLineEndLength(const char* p, const char* end) {
    if (p >= end || !IsLineEndChar(*p)) return 0;
    // Only two different characters join: "\r\n" and "\n\r" give 2, while "\n\n" gives 1 and then
    // 1 again, so an empty line stays a line.
    if (p + 1 < end && IsLineEndChar(p[1]) && p[1] != *p) return 2;
    return 1;
}

}  // namespace

// Unlike the plain rule, equal characters join too: "\n\n" is one end of length 2, and "\r\n\r\n"
// is two ends of 2 each.
size_t LineEndLength(const char* p, const char* end) {
    if (p >= end || !IsLineEndChar(*p)) return 0;
    return p + 1 < end && IsLineEndChar(p[1]) ? 2 : 1;
}

// For "ab\r\ncd", text becomes "ab\r\n" and rest "cd"; without a line end, both strings are left
// as they were.
bool SplitLine(std::string& text, std::string& rest) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end; ++p) {
        if (size_t n = LineEndLength(p, end)) {
            size_t cut = static_cast<size_t>(p - begin) + n;
            rest.assign(text, cut, std::string::npos);
            text.resize(cut);
            return true;
        }
    }
    return false;
}

CCryptLineReader::CCryptLineReader() = default;

// Closes the file before releasing the key handles.
CCryptLineReader::~CCryptLineReader() {
    CloseFile();
    ReleaseKey();
}

// Releases earlier handles, then opens the provider context, creating the key container when
// opening fails. It hashes the password with algHash and derives the cipher key from that hash; a
// null password hashes as an empty string. After a failure, handles obtained before it stay held
// until ReleaseKey.
int CCryptLineReader::DeriveKey(LPCSTR pszContainer, LPCSTR pszProvider, DWORD dwProvType, ALG_ID algHash,
                                const char* pszPassword, ALG_ID algCipher, DWORD dwFlags) {
    ReleaseKey();
    if (!CryptAcquireContextA(&m_hProv, pszContainer, pszProvider, dwProvType, 0) &&
        !CryptAcquireContextA(&m_hProv, pszContainer, pszProvider, dwProvType, CRYPT_NEWKEYSET)) {
        m_hProv = 0;
        return -1;
    }
    if (!CryptCreateHash(m_hProv, algHash, 0, 0, &m_hHash)) {
        m_hHash = 0;
        return -2;
    }
    const char* pass = pszPassword ? pszPassword : "";
    if (!CryptHashData(m_hHash, reinterpret_cast<const BYTE*>(pass), static_cast<DWORD>(std::strlen(pass)), 0))
        return -3;
    if (!CryptDeriveKey(m_hProv, algCipher, m_hHash, dwFlags, &m_hKey)) {
        m_hKey = 0;
        return -4;
    }
    return 0;
}

// *pdwLength is the byte count on entry and the plaintext length on return.
int CCryptLineReader::Decrypt(BOOL bFinal, BYTE* pbData, DWORD* pdwLength) {
    return CryptDecrypt(m_hKey, 0, bFinal, 0, pbData, pdwLength) ? 0 : -1;
}

// Each handle is zeroed after it is freed, so a second call does nothing.
void CCryptLineReader::ReleaseKey() {
    if (m_hHash) CryptDestroyHash(m_hHash);
    if (m_hKey) CryptDestroyKey(m_hKey);
    if (m_hProv) CryptReleaseContext(m_hProv, 0);
    m_hHash = 0;
    m_hKey = 0;
    m_hProv = 0;
}

// The size is taken by seeking to the end and back; a file whose size cannot be taken is closed
// and the call fails. m_nBytesLeft starts at the whole size.
BOOL CCryptLineReader::OpenFile(LPCSTR pszPath) {
    CloseFile();
    if (!pszPath) return FALSE;
    m_pFile = platform::FOpen(pszPath, "rb");
    if (!m_pFile) return FALSE;
    m_strPath = pszPath;
    long long size = -1;
    if (std::fseek(m_pFile, 0, SEEK_END) == 0) size = ftello(m_pFile);
    if (size < 0 || std::fseek(m_pFile, 0, SEEK_SET) != 0) {
        CloseFile();
        return FALSE;
    }
    m_nBytesLeft = size;
    return TRUE;
}

// The byte count and carry are reset with the file, so the next file starts from an empty buffer;
// the key handles are left as they are.
void CCryptLineReader::CloseFile() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_nBytesLeft = 0;
    m_strCarry.clear();
    m_nCarryPos = 0;
    m_nScanPos = 0;
}

// The marker key is derived from the marker text itself. The first 8 bytes are decrypted and
// compared with the marker, and they are taken off m_nBytesLeft even on a short read. The key
// stays held for the caller to release.
bool CCryptLineReader::IsMarkerBlock(const char* pszMarker) {
    // Too short to hold a marker block: nothing to test, so the file is taken as plain text.
    if (m_nBytesLeft <= kMarkerBlockSize) return false;
    if (DeriveKey(nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CALG_MD5, pszMarker, CALG_RC4, 0x00800000) != 0)
        return false;
    BYTE block[kMarkerBlockSize];
    size_t got = ReadBytes(block, sizeof block);
    m_nBytesLeft -= static_cast<long long>(got);
    if (got != sizeof block) return false;
    DWORD length = sizeof block;
    if (Decrypt(TRUE, block, &length) != 0) return false;
    // The eighth byte is overwritten with NUL, so at most 7 decrypted characters are compared.
    block[kMarkerBlockSize - 1] = 0;
    return std::strcmp(reinterpret_cast<const char*>(block), pszMarker) == 0;
}

// A null marker is tested as an empty one.
int CCryptLineReader::OpenDocument(LPCSTR pszPath, const char* pszMarker, const char* pszContentPassphrase) {
    m_bEncrypted = false;
    if (!OpenFile(pszPath)) return -1;
    bool encrypted = IsMarkerBlock(pszMarker ? pszMarker : "");
    ReleaseKey();
    // When the marker matches but the content key cannot be derived, the document is read as plain
    // text.
    if (encrypted && DeriveKey(nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CALG_MD5, pszContentPassphrase,
                               CALG_RC4, 0x00800000) != 0) {
        ReleaseKey();
        encrypted = false;
    }
    // Plain text is reopened because the marker test may already have read its first 8 bytes.
    if (!encrypted && !OpenFile(pszPath)) return -1;
    m_bEncrypted = encrypted;
    return encrypted ? 1 : 0;
}

// The scan resumes at m_nScanPos, so no byte is searched twice; the line starts at m_nCarryPos.
// Encrypted lines keep their end as read, while a plain line gets one "\n" in place of its end.
bool CCryptLineReader::TakeLine(std::string& strLine) {
    const char* begin = m_strCarry.data();
    const char* end = begin + m_strCarry.size();
    for (const char* p = begin + m_nScanPos; p < end; ++p) {
        size_t n = m_bEncrypted ? LineEndLength(p, end) : PlainLineEndLength(p, end);
        if (n == 0) continue;
        // A line end in the last byte may pair with the first byte of the next chunk.
        if (n == 1 && p + 1 == end && m_nBytesLeft > 0) {
            m_nScanPos = static_cast<size_t>(p - begin);
            return false;
        }
        const char* line = begin + m_nCarryPos;
        if (m_bEncrypted) {
            strLine.assign(line, p + n);
        } else {
            strLine.assign(line, p);
            strLine += '\n';
        }
        m_nCarryPos = static_cast<size_t>(p - begin) + n;
        m_nScanPos = m_nCarryPos;
        return true;
    }
    // No line end: the whole carry counts as scanned until more text arrives.
    m_nScanPos = m_strCarry.size();
    return false;
}

bool CCryptLineReader::ReadChunk() {
    if (!m_pFile || m_nBytesLeft <= 0) return false;
    // Drop what has been handed out before the carry grows.
    if (m_nCarryPos > 0) {
        m_strCarry.erase(0, m_nCarryPos);
        m_nScanPos -= m_nCarryPos;
        m_nCarryPos = 0;
    }
    char chunk[kChunkSize];
    size_t want = m_nBytesLeft < kChunkSize ? static_cast<size_t>(m_nBytesLeft) : kChunkSize;
    size_t got = ReadBytes(chunk, want);
    m_nBytesLeft -= static_cast<long long>(got);
    if (got < want) m_nBytesLeft = 0;  // the file shrank, or failed (noted): this is its end
    if (!m_bEncrypted) {
        m_strCarry.append(chunk, got);
        return true;
    }
    // The chunk that ends the file, after a short read or with no bytes left, is decrypted as the
    // final block.
    BOOL bFinal = got < static_cast<size_t>(kChunkSize) || m_nBytesLeft == 0;
    DWORD length = static_cast<DWORD>(got);
    if (Decrypt(bFinal, reinterpret_cast<BYTE*>(chunk), &length) != 0 || length > got) {
        // Reading ends here as if the file ended; the partial line is not handed out.
        m_strCarry.clear();
        m_nCarryPos = m_nScanPos = 0;
        m_nBytesLeft = 0;
        return false;
    }
    // Decrypted text is cut at its first NUL, so bytes after a NUL in a chunk are dropped.
    m_strCarry.append(chunk, strnlen(chunk, length));
    return true;
}

// errno is cleared first so that a failure reports its own cause; EIO is used when fread leaves
// errno at 0.
size_t CCryptLineReader::ReadBytes(void* buffer, size_t count) {
    errno = 0;
    const size_t got = std::fread(buffer, 1, count, m_pFile);
    if (got < count && std::ferror(m_pFile))
        platform::NoteFileFailure(m_strPath.c_str(), platform::ErrorFromErrno(errno ? errno : EIO));
    return got;
}

// Taking a line from the carry alternates with reading a chunk. Once the file is used up, whatever
// is left in the carry is the last line.
BOOL CCryptLineReader::ReadLine(std::string& strLine) {
    if (!m_pFile) return FALSE;
    for (;;) {
        if (TakeLine(strLine)) return TRUE;
        // After a failed decryption, ReadChunk has cleared the carry, so the check below finds
        // nothing and reading ends with FALSE.
        if (m_nBytesLeft > 0 && ReadChunk()) continue;
        if (m_nCarryPos < m_strCarry.size()) {
            // The last line has no line end; it is a line all the same.
            strLine.assign(m_strCarry, m_nCarryPos, std::string::npos);
            m_strCarry.clear();
            m_nCarryPos = m_nScanPos = 0;
            return TRUE;
        }
        return FALSE;
    }
}

}  // namespace PinloreMapmaker
