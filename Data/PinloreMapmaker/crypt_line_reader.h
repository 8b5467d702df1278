// Line source of the host document's text form: tells the encrypted form (an RC4 marker block, then
// the RC4 content) from plain text and hands out the document's lines, decrypting chunk by chunk.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace PinloreMapmaker {

// Length of the line end at p: a CR or LF, with the next character joined to it when that is also a
// CR or LF (so CR LF, LF CR, CR CR and LF LF each count as one). 0 when p holds no line end.
size_t LineEndLength(const char* p, const char* end);

// Cuts text after its first line end (kept) and moves what follows into rest; false without a line end.
bool SplitLine(std::string& text, std::string& rest);

class CCryptLineReader {
public:
    static constexpr int kChunkSize = 2047;
    static constexpr int kMarkerBlockSize = 8;

    CCryptLineReader();
    ~CCryptLineReader();
    CCryptLineReader(const CCryptLineReader&) = delete;
    CCryptLineReader& operator=(const CCryptLineReader&) = delete;

    // 0 on success; -1 no provider context, -2 no hash, -3 hashing failed, -4 no key.
    int DeriveKey(LPCSTR pszContainer, LPCSTR pszProvider, DWORD dwProvType, ALG_ID algHash,
                  const char* pszPassword, ALG_ID algCipher, DWORD dwFlags);
    // Decrypts in place with the current key; 0, or -1 on failure.
    int Decrypt(BOOL bFinal, BYTE* pbData, DWORD* pdwLength);
    void ReleaseKey();

    BOOL OpenFile(LPCSTR pszPath);
    void CloseFile();

    // Opens the document and tells its form: -1 it cannot be opened, 1 encrypted (the content key is
    // derived and the lines start after the marker block), 0 plain (the lines start at its first byte).
    int OpenDocument(LPCSTR pszPath, const char* pszMarker, const char* pszContentPassphrase);

    // The next line with its line end, whole whatever its length; FALSE at the end, or when decryption
    // fails (the lines handed out before stand). Plain lines end in "\n" whatever their file's line end.
    BOOL ReadLine(std::string& strLine);

    bool IsEncrypted() const { return m_bEncrypted; }

private:
    bool TakeLine(std::string& strLine);
    bool ReadChunk();
    bool IsMarkerBlock(const char* pszMarker);
    // fread through here: a failed read is noted for the running import, not taken for the end of the file.
    size_t ReadBytes(void* buffer, size_t count);

    HCRYPTPROV m_hProv = 0;
    HCRYPTHASH m_hHash = 0;
    HCRYPTKEY m_hKey = 0;
    std::string m_strCarry;  // text read (and decrypted) but not yet handed out, from m_nCarryPos
    size_t m_nCarryPos = 0;
    size_t m_nScanPos = 0;   // the carry holds no line end before this position
    FILE* m_pFile = nullptr;
    std::string m_strPath;  // of m_pFile
    long long m_nBytesLeft = 0;  // file bytes not yet read
    bool m_bEncrypted = false;
};

}  // namespace PinloreMapmaker
