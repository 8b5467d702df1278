// A host whose byte limit leaves every text as it is: each fixed-width field of both formats still keeps to its
// width, cut at whole characters, and the image name is tested for its extension after the cut.
#include <string>

#include "navi_fixture.h"

namespace navi_test {
namespace {

using NaviLimits = NaviHost;

TEST_F(NaviLimits, FieldsKeepTheirWidthWhateverTheHostLimits) {
    struct Case {
        const char* plugin;
        const char* file;
        size_t name, reading, phone, image;  // offsets of the first point's fields
        std::string imageIn, imageOut;
    };
    const Case cases[] = {
        // V04: 28 bytes of image name; cut there the name loses its extension and is dropped.
        {"Aspen", "wide.v04", 840, 13640, 22440, 34440, std::string(40, 'y') + ".bmp", ""},
        // DAT: 32 bytes; the cut leaves an extension that still names a bitmap.
        {"Hazel", "wide.dat", 3600 + 44, 3600 + 88, 3600 + 132, 3600 + 196, std::string(28, 'y') + ".bmp.bmp",
         std::string(28, 'y') + ".bmp"},
    };
    DataPlrFunction table = host_.Table();
    table.LimitBytes = KeepText;
    table.IsValidTelNumber = AcceptTel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        auto plugin = Load(c.plugin, &table);
        Point p = Plain();
        p.SetText(Field::Name, std::string(30, 'x') + "ソソソソソソ");  // 42 bytes: the last ソ does not fit
        p.SetText(Field::Reading, std::string(50, 'a'));
        p.SetText(Field::Tel, std::string(30, '1'));
        p.SetText(Field::ImageFile, c.imageIn);
        Store().points = {p};
        const std::string path = PathOf(c.file);
        ASSERT_EQ(host_.ExportFile(*plugin, path), TRUE);
        const Bytes got = ReadFile(path);
        auto text = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&got.at(at))); };
        EXPECT_EQ(text(c.name), std::string(30, 'x') + "ソソソソソ");
        EXPECT_EQ(text(c.reading).size(), 40u);  // 20 full-width a
        EXPECT_EQ(text(c.phone), std::string(24, '1'));
        EXPECT_EQ(text(c.image), c.imageOut);
    }
}

}  // namespace
}  // namespace navi_test
