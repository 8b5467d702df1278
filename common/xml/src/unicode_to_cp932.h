// Unicode code point to CP932 bytes, independent of the C library's locale.
#pragma once

// False for 0, for code points above U+FFFF or in the surrogate range, and for those CP932 cannot hold.
bool UnicodeToCp932(unsigned long codePoint, char bytes[2], int& count);
