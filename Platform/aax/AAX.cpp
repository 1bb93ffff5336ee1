/*
 * Cuts text to size - 1 bytes plus a terminator; strnlen stops at size, so longer text is not
 * scanned further.
 */
#include "Platform/aax/AAX.h"

#include <cstring>

bool AAX_CopyText(char* dest, int32_t size, const char* text) {
    if (!dest || size <= 0)
        return false;
    if (!text)
        text = "";
    size_t n = strnlen(text, size_t(size));
    bool fits = n < size_t(size);
    if (!fits)
        n = size_t(size) - 1;
    std::memcpy(dest, text, n);
    dest[n] = '\0';
    return fits;
}
