/*
 * Tests the CryptoAPI-style calls behind platform/crypto.h. An RC4 key derived from the MD5 of a
 * pass phrase must turn each vector's cipher into its plain text and back, keep one key stream
 * across non-final calls, and fail with a specific error code on each kind of misuse. The fixture
 * resets the crypto state before and after every test, so no key set or provider switch carries
 * over. Derive and Release share the prov and hash members, so each Derive needs one Release
 * before the next Derive.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Expected bytes computed independently (Python):
//   key = hashlib.md5(pass_phrase).digest(); then a textbook RC4 (KSA + PRGA) over the plain text.
//   md5(b"pinlore") = 52cd92169f401dc5d026c4173ca7cff6, md5(b"") = d41d8cd98f00b204e9800998ecf8427e.
struct Vector {
    const char* passPhrase;
    std::string plain;
    std::vector<BYTE> cipher;
};

const Vector kVectors[] = {
    {"pinlore", "[Header]\r\nName=ABC\r\n",
     {0x98, 0x2f, 0xeb, 0xb7, 0x1e, 0xbd, 0x2c, 0x70, 0xbd, 0xfd, 0x5b, 0xff, 0x8a, 0xd5, 0xa8, 0x8a, 0xaf, 0xca,
      0x8d, 0xde}},
    {"", "Hello, world", {0x2d, 0x09, 0xbf, 0x17, 0xdb, 0xb5, 0x21, 0x53, 0x62, 0xed, 0x63, 0x6b}},
};

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override { platform::CryptReset(); }
    void TearDown() override { platform::CryptReset(); }

    // The reader's sequence: acquire (retrying with a new key set), MD5 of the phrase, 128-bit RC4 key.
    HCRYPTKEY Derive(const char* passPhrase) {
        // Right after the reset no key set exists, so the plain acquire fails with NTE_BAD_KEYSET
        // and the retry has to create one with CRYPT_NEWKEYSET.
        if (!CryptAcquireContextA(&prov, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, 0)) {
            EXPECT_TRUE(CryptAcquireContextA(&prov, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
        }
        EXPECT_TRUE(CryptCreateHash(prov, CALG_MD5, 0, 0, &hash));
        EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(passPhrase),
                                  static_cast<DWORD>(std::strlen(passPhrase)), 0));
        HCRYPTKEY key = 0;
        // The upper 16 bits of the flags give the key length in bits: 0x0080 is 128, while 0x0028
        // (40) is refused further down.
        EXPECT_TRUE(CryptDeriveKey(prov, CALG_RC4, hash, 0x00800000, &key));
        return key;
    }
    // Destroys the hash, then the key, then releases the context; afterwards prov, hash and the
    // key are dead handles, which the misuse test relies on.
    void Release(HCRYPTKEY key) {
        EXPECT_TRUE(CryptDestroyHash(hash));
        EXPECT_TRUE(CryptDestroyKey(key));
        EXPECT_TRUE(CryptReleaseContext(prov, 0));
    }

    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
};

TEST_F(CryptoTest, Md5DerivedRc4MatchesKnownVectors) {
    for (const Vector& v : kVectors) {
        HCRYPTKEY key = Derive(v.passPhrase);
        std::vector<BYTE> data(v.cipher);
        DWORD len = static_cast<DWORD>(data.size());
        // Final is TRUE here, so the key stream restarts; otherwise the encryption below would
        // continue the stream and not reproduce the cipher.
        ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data.data(), &len));
        EXPECT_EQ(len, v.cipher.size());
        EXPECT_EQ(std::string(data.begin(), data.end()), v.plain) << v.passPhrase;

        std::vector<BYTE> enc(v.plain.begin(), v.plain.end());
        len = static_cast<DWORD>(enc.size());
        // The last argument is the buffer size and equals the data length; a smaller size fails
        // with ERROR_MORE_DATA, as the misuse test shows.
        ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, enc.data(), &len, len));
        EXPECT_EQ(enc, v.cipher) << v.passPhrase;
        Release(key);
    }
}

TEST_F(CryptoTest, KeyStreamRunsOnAcrossCallsUntilFinal) {
    const Vector& v = kVectors[0];
    HCRYPTKEY key = Derive(v.passPhrase);
    std::vector<BYTE> data(v.cipher);
    // Pieces of 7, 0, 1 and the rest: together they equal the one-shot result.
    size_t cuts[] = {0, 7, 7, 8, data.size()};
    // With cuts {0, 7, 7, 8, 20} the loop runs four times, and only the last pass (i = 3, since 3
    // + 2 == 5) sets final.
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        DWORD len = static_cast<DWORD>(cuts[i + 1] - cuts[i]);
        BOOL final = i + 2 == std::size(cuts);
        ASSERT_TRUE(CryptDecrypt(key, 0, final, 0, data.data() + cuts[i], &len));
    }
    EXPECT_EQ(std::string(data.begin(), data.end()), v.plain);

    // After the final call the stream starts afresh: the same cipher text decrypts again.
    std::vector<BYTE> again(v.cipher);
    // Only the first 8 bytes are decrypted, and they are compared against the first 8 of the plain
    // text.
    DWORD len = 8;
    ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, again.data(), &len));
    EXPECT_EQ(std::string(again.begin(), again.begin() + 8), v.plain.substr(0, 8));
    Release(key);
}

TEST_F(CryptoTest, AcquireNeedsAKeySetAndTheRightProvider) {
    // p starts nonzero to show that a failed acquire sets the handle to 0.
    HCRYPTPROV p = 1;
    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    EXPECT_EQ(p, 0u);
    ASSERT_TRUE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    EXPECT_TRUE(CryptReleaseContext(p, 0));
    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    EXPECT_EQ(GetLastError(), NTE_EXISTS);
    ASSERT_TRUE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(p, 0));
    // A context that has already been released cannot be released again.
    EXPECT_FALSE(CryptReleaseContext(p, 0));

    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, "Some Other Provider", PROV_RSA_FULL, 0));
    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, 24, 0));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NOT_DEF);

    platform::CryptSetProviderAvailable(false);
    // With the provider unavailable, acquiring fails both with and without CRYPT_NEWKEYSET.
    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, 0));
    EXPECT_FALSE(CryptAcquireContextA(&p, nullptr, MS_ENHANCED_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
}

TEST_F(CryptoTest, MisuseFailsWithTheReason) {
    HCRYPTKEY key = Derive("pinlore");
    EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const BYTE*>("x"), 1, 0));  // finished by the derivation
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    HCRYPTKEY other = 0;
    EXPECT_FALSE(CryptDeriveKey(prov, CALG_RC4, hash, 0x00280000, &other));  // 40 bits: not offered
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_FALSE(CryptDeriveKey(prov, CALG_MD5, hash, 0, &other));
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    HCRYPTHASH h2 = 0;
    EXPECT_FALSE(CryptCreateHash(prov, CALG_RC4, 0, 0, &h2));
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);

    BYTE buf[4] = {1, 2, 3, 4};
    DWORD len = 4;
    EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, buf, &len, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    Release(key);
    // Release destroyed the key and the hash and released the context, so each of the following
    // calls fails with its own error code.
    EXPECT_FALSE(CryptDecrypt(key, 0, TRUE, 0, buf, &len));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_FALSE(CryptDestroyHash(hash));
    EXPECT_FALSE(CryptCreateHash(prov, CALG_MD5, 0, 0, &h2));  // the context is released
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

}  // namespace
