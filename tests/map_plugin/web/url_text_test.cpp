// The URL texts of the web maps where no service's URL reaches every case.
#include <gtest/gtest.h>

#include "web_maps/url_text.h"

TEST(UrlText, PercentEncodingTakesADoubleByteCharacterWhole) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Az09-._~", "Az09-._~"},
        {"a b/c", "a%20b%2Fc"},
        {"ア", "%83%41"},  // its trail byte reads as the letter A
        {"ソ", "%83%5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(web_maps::PercentEncode(c.text), c.encoded);
    }
}

TEST(UrlText, EveryPlaceholderKindTakesTheNextValue) {
    EXPECT_STREQ(web_maps::FillPlaceholders("/%d/%s/%f/%x%", {"1", "two", "3.0"}), "/1/two/3.0/%x%");
    EXPECT_STREQ(web_maps::FillPlaceholders("%s%s", {"only"}), "only%s");
}
