#pragma once
// Small helpers every control uses: rectangle repair and text shortening.
#include <string>

#include "vstgui/CRect.h"

namespace VSTGUI {
class CDrawContext;
}

// Swaps left and right when left > right, and top and bottom when top > bottom.
void repairRect(VSTGUI::CRect& r);

// A copy of at most 1023 characters of text; when it is wider than maxWidth in the context's
// current font, characters are cut from the end until the rest fits, and then, when at least
// five remain, the last two become "..". A text that fits comes back unchanged.
std::string shortenString(VSTGUI::CDrawContext* ctx, std::string& text, int maxWidth);

// Removes the last character: a whole UTF-8 sequence when the text is UTF-8, else one byte.
void tqDropLastCharacter(std::string& text, bool utf8);
// Characters of the text: code points when it is UTF-8, else bytes.
long tqCharacterCount(const std::string& text, bool utf8);
