// Fixtures of the text form: temporary files, and the encrypted form produced independently of the
// plug-in (RC4 written here, keyed by the MD5 digest of the pass phrase).
#pragma once
#include <nettle/md5.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace textfixture {

inline std::string Rc4(const std::string& passphrase, const std::string& data) {
    unsigned char key[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, passphrase.size(), reinterpret_cast<const uint8_t*>(passphrase.data()));
    md5_digest(&md5, sizeof key, key);
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % sizeof key]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out(data);
    for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// Marker block (the seven-letter marker and one unchecked byte) then the content, each its own stream.
inline std::string Encrypt(const std::string& text, const std::string& marker = "PLRTEXT",
                           const std::string& content = "") {
    return Rc4(marker, marker + '\x01') + Rc4(content, text);
}

// A scratch folder removed with the fixture.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plrtextXXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    std::string Path(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace textfixture
