// The Pioneer device images are larger than the fuzzer's inputs: the input after its first byte is repeated to the
// image's length; the first byte chooses whether the format's head (signature or version) is put in place and
// where the image is cut, so the checks and every field are reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

inline std::string PioneerImage(const uint8_t* data, size_t size, const std::string& head, size_t length) {
    if (size == 0) return {};
    const uint8_t control = data[0];
    ++data;
    --size;
    std::string image = size == 0 ? std::string() : std::string(length, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(data[i % size]);
    if (control & 1) image.replace(0, head.size() < image.size() ? head.size() : image.size(), head);
    if (control & 2) image.resize(image.size() * (control >> 2) / 64);
    return image;
}

}  // namespace fuzz
