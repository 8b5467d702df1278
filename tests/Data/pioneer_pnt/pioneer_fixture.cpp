/*
 * Builds byte images of the PNT, V03 and V01 formats for the tests, and checks calls made during
 * imports. Put and PutText write through std::string::at, so every builder sizes its image first
 * and then patches bytes, and an offset past the end throws std::out_of_range instead of growing
 * the image. BlankPnt lays down a header and 100 records marked unused, and PutPntRecord then
 * rewrites one of them. ImportCalls runs an import that must succeed and keeps the non-getter call
 * names in order.
 */
#include "pioneer_fixture.h"

namespace pioneer_test {

namespace {

// Most significant byte first: 112 is written as 00 00 00 70.
void PutBe32(std::string& image, size_t offset, uint32_t v) {
    Put(image, offset, {int(v >> 24 & 0xFF), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
}

}  // namespace

int IntOf(const Point& p, Field f) { return p.Int(f).value_or(-999); }

std::vector<std::string> PioneerHost::ImportCalls(pinlore::host::Plugin& plugin, const std::string& bytes) {
    // Clearing first leaves only this import's calls in the list.
    host_.ClearCalls();
    EXPECT_EQ(Import(plugin, bytes), TRUE);
    std::vector<std::string> calls;
    // rfind with position 0 is a prefix test, so every name starting with "Get" is dropped.
    for (const auto& call : host_.Calls())
        if (call.name.rfind("Get", 0) != 0) calls.emplace_back(call.name);
    return calls;
}

void Put(std::string& image, size_t offset, std::initializer_list<int> bytes) {
    // Each int is narrowed to char, so 0xFF is stored as the byte FF.
    for (int b : bytes) image.at(offset++) = static_cast<char>(b);
}

void PutText(std::string& image, size_t offset, const std::string& text) {
    for (char c : text) image.at(offset++) = c;
}

std::string BlankPnt(const char* version) {
    // 112 + 92 * 100 = 9312 zero bytes.
    std::string image(kPntHeader + kPntRecord * 100, '\0');
    PutText(image, 0, version);
    uint32_t layout[] = {2, 32, 48, 100, 92, 112};
    // Six big-endian words fill offsets 20 to 43.
    for (size_t i = 0; i < 6; ++i) PutBe32(image, 20 + 4 * i, layout[i]);
    Put(image, 44, {0x88, 0x88, 0x88, 0x88});
    // PntRecordAt(k) is 112 + 92 * k, so record 1 starts at 204.
    for (int k = 0; k < 100; ++k) Put(image, PntRecordAt(k), {0xFF, 0xFF, 0, 0, 0xFF, 0xFF});
    return image;
}

void PutPntRecord(std::string& image, int k, int mark3d, int mark, int sound, std::initializer_list<int> date7) {
    const size_t r = PntRecordAt(k);
    // The whole 92-byte record is zeroed first, so none of BlankPnt's FF FF 00 00 FF FF pattern
    // remains. The id is then written in two bytes: k = 300 gives 01 2C.
    image.replace(r, kPntRecord, kPntRecord, '\0');
    Put(image, r, {k >> 8, k & 0xFF, mark3d, mark, 0xFF, sound});
    // The date starts 8 bytes in, and an empty list leaves those bytes 0.
    Put(image, r + 8, date7);
}

std::string BlankV03() {
    std::string image(kV03Size, '\0');
    Put(image, 0, {0x88, 0x88, 0x88, 0x88});
    PutText(image, 4, "PORC3.20");
    Put(image, 40, {0xFF, 0xFF});
    return image;
}

std::string BlankV01(int records) {
    // BlankV01(3) is 76 + 3 * 216 = 724 bytes.
    std::string image(kV01Header + kV01Record * static_cast<size_t>(records), '\0');
    Put(image, 0, {0x88, 0x88, 0x88, 0x88});
    PutText(image, 4, "PONT1.00");
    return image;
}

}  // namespace pioneer_test
