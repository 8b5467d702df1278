// A name as a line on a terminal shows it. A file or folder name may hold any byte but '/' and NUL: a control byte
// in it (an escape sequence, a line break) would change the terminal or forge a line of its own.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// text with every control byte (below 0x20, 0x7f, and the C1 controls U+0080..U+009F in their UTF-8 form) shown
// as \n, \r, \t or \xHH; every other byte, Japanese text in UTF-8 too, as it is.
std::string ShownName(std::string_view text);

}  // namespace platform
