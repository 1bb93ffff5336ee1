/*
 * Puts rectangle edges in order and shortens text to a given width, cutting whole characters when
 * the text counts as UTF-8 and single bytes otherwise.
 */
#include "gui/TQGuiHelpers.h"

#include <utility>

#include "Platform/graphics/Utf8.h"
#include "vstgui/CDrawContext.h"

void repairRect(VSTGUI::CRect& r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

void tqDropLastCharacter(std::string& text, bool utf8) {
    if (text.empty())
        return;
    // Continuation bytes (10xxxxxx) go first and the lead byte last: C3 A9 loses A9 here and C3
    // below.
    if (utf8)
        while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
    text.pop_back();
}

long tqCharacterCount(const std::string& text, bool utf8) {
    return utf8 ? platform::graphics::utf8CodePointCount(text) : static_cast<long>(text.size());
}

std::string shortenString(VSTGUI::CDrawContext* ctx, std::string& text, int maxWidth) {
    // A negative count marks text that is not valid UTF-8.
    const bool utf8 = platform::graphics::utf8CodePointCount(text) >= 0;
    std::string copy = text;
    while (tqCharacterCount(copy, utf8) > 1023)
        tqDropLastCharacter(copy, utf8);
    if (!ctx || ctx->getStringWidthUTF8(copy.c_str()) <= maxWidth)
        return copy;
    while (!copy.empty() && ctx->getStringWidthUTF8(copy.c_str()) > maxWidth)
        tqDropLastCharacter(copy, utf8);
    // Seven remaining characters become five and \"..\"; four or fewer stay without dots.
    if (tqCharacterCount(copy, utf8) >= 5) {
        tqDropLastCharacter(copy, utf8);
        tqDropLastCharacter(copy, utf8);
        copy += "..";
    }
    return copy;
}
