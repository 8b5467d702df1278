// CryptoAPI: the provider "Microsoft Enhanced Cryptographic Provider v1.0" of type PROV_RSA_FULL with MD5
// hashes and RC4 keys, over nettle.
//
// A key derived from an MD5 hash (CryptDeriveKey, CALG_RC4, 128 bits or the default length) is the
// 16-byte digest itself, no salt. CryptEncrypt and CryptDecrypt run one key stream on across calls; a
// call with Final = TRUE ends it, so the next call starts the stream afresh. Key containers exist per
// process: the first acquire without CRYPT_NEWKEYSET fails with NTE_BAD_KEYSET until one has been made.
// Failures answer FALSE with the reason in GetLastError().
#pragma once
#include "platform/win_errors.h"
#include "platform/win_types.h"

#ifndef _WIN32

typedef ULONG_PTR HCRYPTPROV;
typedef ULONG_PTR HCRYPTHASH;
typedef ULONG_PTR HCRYPTKEY;
typedef unsigned int ALG_ID;

#define MS_ENHANCED_PROV_A "Microsoft Enhanced Cryptographic Provider v1.0"
#define PROV_RSA_FULL 1

#define CRYPT_VERIFYCONTEXT 0xF0000000u
#define CRYPT_NEWKEYSET 0x00000008u
#define CRYPT_DELETEKEYSET 0x00000010u
#define CRYPT_EXPORTABLE 0x00000001u
#define CRYPT_NO_SALT 0x00000010u

#define CALG_MD5 0x00008003u
#define CALG_RC4 0x00006801u

#define NTE_BAD_HASH ((DWORD)0x80090002L)
#define NTE_BAD_KEY ((DWORD)0x80090003L)
#define NTE_BAD_ALGID ((DWORD)0x80090008L)
#define NTE_BAD_FLAGS ((DWORD)0x80090009L)
#define NTE_BAD_HASH_STATE ((DWORD)0x8009000CL)
#define NTE_EXISTS ((DWORD)0x8009000FL)
#define NTE_BAD_UID ((DWORD)0x80090001L)
#define NTE_BAD_KEYSET ((DWORD)0x80090016L)
#define NTE_PROV_TYPE_NOT_DEF ((DWORD)0x80090017L)
#define NTE_KEYSET_NOT_DEF ((DWORD)0x80090019L)

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
BOOL CryptDestroyHash(HCRYPTHASH hHash);
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
// In place; with hHash the plain text is also hashed. RC4 keeps the length.
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen);
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen);

#endif  // _WIN32

namespace platform {
// Test hooks. false: every acquire fails (NTE_KEYSET_NOT_DEF), as on a machine without the provider.
void CryptSetProviderAvailable(bool available);
// Provider available again, no key containers, every handle gone.
void CryptReset();
}  // namespace platform
