/*
 * Decodes one sequence at a time: the lead byte gives the length and the top bits, each
 * continuation byte adds six more, and the finished value is checked before it counts.
 */
#include "Platform/graphics/Utf8.h"

namespace platform::graphics {

long utf8CodePointCount(std::string_view s) {
    long count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else
            return -1;
        // i is below the size here, so the subtraction cannot wrap.
        if (extra > s.size() - i - 1)
            return -1;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Indexed by the number of continuation bytes: C0 80 decodes to 0, below 0x80, and is
        // refused.
        static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        i += extra + 1;
        ++count;
    }
    return count;
}

}  // namespace platform::graphics
