/*
 * Emulates part of the Windows CryptoAPI in process: MD5 hashes, and RC4 keys made from a finished
 * MD5 digest, with nettle doing the math. All handles and tables live in one mutex-guarded
 * CryptState, and each entry point reports failure through SetLastError and FALSE. Calls go in
 * order: acquire a provider, create and feed a hash, derive a key from it, then encrypt or
 * decrypt. CryptSetProviderAvailable and CryptReset let a caller make acquisition fail or wipe
 * every table.
 */
#include "platform/crypto.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr size_t kKeyBytes = 16;  // 128-bit RC4 key = the MD5 digest
static_assert(MD5_DIGEST_SIZE == kKeyBytes);

// Finish computes the digest once and caches it, so later calls return the same bytes. A finished
// hash refuses more data with NTE_BAD_HASH_STATE.
struct Hash {
    md5_ctx ctx;
    bool finished = false;
    uint8_t digest[MD5_DIGEST_SIZE] = {};

    const uint8_t* Finish() {
        if (!finished) {
            md5_digest(&ctx, sizeof digest, digest);
            finished = true;
        }
        return digest;
    }
};

// The raw key bytes are kept so Restart can rewind the RC4 state to the start of its key stream.
struct Key {
    uint8_t key[kKeyBytes];
    arcfour_ctx stream;

    void Restart() { arcfour_set_key(&stream, sizeof key, key); }
};

struct CryptState {
    std::mutex mutex;
    bool available = true;
    std::set<std::string> containers;
    std::set<ULONG_PTR> providers;
    std::map<ULONG_PTR, Hash> hashes;
    std::map<ULONG_PTR, Key> keys;
    // One counter serves providers, hashes and keys alike. Starting at 0x10 and stepping by 4
    // keeps every handle nonzero, because 0 means "none", for example no hash in RunStream.
    // CryptReset leaves this counter alone.
    ULONG_PTR next = 0x10;

    ULONG_PTR NewHandle() {
        ULONG_PTR h = next;
        next += 4;
        return h;
    }
};

// A function-local static is built on first use, and C++ makes that start-up thread-safe.
CryptState& State() {
    static CryptState state;
    return state;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Runs the key stream over the data in place; hashes the plain text on the side the caller names.
BOOL RunStream(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD len,
               bool plainIsInput) {
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto key = s.keys.find(hKey);
    if (key == s.keys.end()) return Fail(NTE_BAD_KEY);
    Hash* hash = nullptr;
    if (hHash) {
        auto it = s.hashes.find(hHash);
        if (it == s.hashes.end()) return Fail(NTE_BAD_HASH);
        if (it->second.finished) return Fail(NTE_BAD_HASH_STATE);
        hash = &it->second;
    }
    if (len && !pbData) return Fail(ERROR_INVALID_PARAMETER);
    // When encrypting, the buffer holds plain text before the cipher overwrites it in place, so it
    // is hashed first. When decrypting, plain text exists only after the cipher runs.
    if (hash && plainIsInput && len) md5_update(&hash->ctx, len, pbData);
    if (len) arcfour_crypt(&key->second.stream, len, pbData, pbData);
    if (hash && !plainIsInput && len) md5_update(&hash->ctx, len, pbData);
    // Final rewinds the key stream, so the next message is ciphered from stream position zero
    // again.
    if (Final) key->second.Restart();
    return TRUE;
}

}  // namespace

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
    if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
    *phProv = 0;
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.available) return Fail(NTE_KEYSET_NOT_DEF);
    // A null provider name is accepted as the default; any other name must match exactly.
    if (szProvider && std::strcmp(szProvider, MS_ENHANCED_PROV_A) != 0) return Fail(NTE_KEYSET_NOT_DEF);
    if (dwProvType != PROV_RSA_FULL) return Fail(NTE_PROV_TYPE_NOT_DEF);
    // A null container becomes the empty name, which is a container like any other and must be
    // created before plain acquisition.
    std::string container = szContainer ? szContainer : "";
    switch (dwFlags) {
    case 0:
        if (!s.containers.count(container)) return Fail(NTE_BAD_KEYSET);
        break;
    case CRYPT_NEWKEYSET:
        if (!s.containers.insert(container).second) return Fail(NTE_EXISTS);
        break;
    case CRYPT_VERIFYCONTEXT:
        break;
    case CRYPT_DELETEKEYSET:
        // Deleting a key set issues no handle, so *phProv stays 0.
        return s.containers.erase(container) ? TRUE : Fail(NTE_BAD_KEYSET);
    default:
        return Fail(NTE_BAD_FLAGS);
    }
    *phProv = s.NewHandle();
    s.providers.insert(*phProv);
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Hashes and keys are not tied to their provider and stay usable after it is released.
    return s.providers.erase(hProv) ? TRUE : Fail(NTE_BAD_UID);
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
    if (!phHash) return Fail(ERROR_INVALID_PARAMETER);
    *phHash = 0;
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.providers.count(hProv)) return Fail(NTE_BAD_UID);
    if (Algid != CALG_MD5) return Fail(NTE_BAD_ALGID);
    if (hKey != 0) return Fail(NTE_BAD_KEY);
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    ULONG_PTR h = s.NewHandle();
    // operator[] creates the map entry with finished false, and md5_init then prepares its
    // context.
    md5_init(&s.hashes[h].ctx);
    *phHash = h;
    return TRUE;
}

// The flags argument is ignored.
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD) {
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.hashes.find(hHash);
    if (it == s.hashes.end()) return Fail(NTE_BAD_HASH);
    if (it->second.finished) return Fail(NTE_BAD_HASH_STATE);
    if (dwDataLen && !pbData) return Fail(ERROR_INVALID_PARAMETER);
    if (dwDataLen) md5_update(&it->second.ctx, dwDataLen, pbData);
    return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.hashes.erase(hHash) ? TRUE : Fail(NTE_BAD_HASH);
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey) {
    if (!phKey) return Fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.providers.count(hProv)) return Fail(NTE_BAD_UID);
    if (Algid != CALG_RC4) return Fail(NTE_BAD_ALGID);
    // Upper word: key length in bits; only the full digest length (or the default) is offered.
    DWORD bits = dwFlags >> 16;
    // The lower 16 bits are not checked. For example, 0x00800000 gives 128 bits and is accepted,
    // while 0x00280000 gives 40 bits and fails.
    if (bits != 0 && bits != kKeyBytes * 8) return Fail(NTE_BAD_FLAGS);
    auto hash = s.hashes.find(hBaseData);
    if (hash == s.hashes.end()) return Fail(NTE_BAD_HASH);
    ULONG_PTR h = s.NewHandle();
    Key& key = s.keys[h];
    // This finishes the base hash, so it takes no more data. Further keys derived from it get the
    // same bytes, and the key holds its own copy, so the hash may be destroyed afterwards.
    std::memcpy(key.key, hash->second.Finish(), kKeyBytes);
    key.Restart();
    *phKey = h;
    return TRUE;
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.keys.erase(hKey) ? TRUE : Fail(NTE_BAD_KEY);
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen) {
    if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
    // A stream cipher's output is as long as its input: a size query needs no work.
    if (!pbData) return TRUE;
    // Output is as long as input, so the buffer only needs to hold the data length.
    if (dwBufLen < *pdwDataLen) return Fail(ERROR_MORE_DATA);
    return RunStream(hKey, hHash, Final, dwFlags, pbData, *pdwDataLen, true);
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen) {
    if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
    // A null pbData with a nonzero length fails in RunStream with ERROR_INVALID_PARAMETER, but
    // only after the key and hash checks pass.
    return RunStream(hKey, hHash, Final, dwFlags, pbData, *pdwDataLen, false);
}

namespace platform {

void CryptSetProviderAvailable(bool available) {
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = available;
}

// Handles issued before the reset become invalid, but the handle counter keeps counting.
void CryptReset() {
    CryptState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = true;
    s.containers.clear();
    s.providers.clear();
    s.hashes.clear();
    s.keys.clear();
}

}  // namespace platform
