#pragma once
#include <string_view>

namespace platform::graphics {

// Number of code points of valid UTF-8 text, or -1 when the bytes are not valid UTF-8
// (bad lead byte, missing or stray continuation byte, overlong form, surrogate, above U+10FFFF).
long utf8CodePointCount(std::string_view text);

}  // namespace platform::graphics
