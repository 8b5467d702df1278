/*
 * Renders a name as text that a terminal shows on one line instead of acting on: newline, carriage
 * return and tab become \n, \r and \t, other control bytes and 0x7f become \xHH, a UTF-8 C1
 * control (0xc2 then 0x80–0x9f) becomes two \xHH, and every other byte passes as it is.
 */
#include "platform/shown_name.h"

namespace platform {

std::string ShownName(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    auto escape = [&](unsigned char c) {
        shown += "\\x";
        // High nibble, then low: ESC (0x1b) gives "\x1b".
        shown += kHex[c >> 4];
        shown += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            escape(c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // A terminal reading UTF-8 takes U+009B for the start of an escape sequence, as ESC [.
            escape(c);
            // The ++i takes the second byte here, so the loop does not look at it again.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace platform
