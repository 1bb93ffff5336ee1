/*
 * Keeps font descriptions and turns them into platform fonts on demand, and defines the library's
 * shared fonts. The platform font is a cache of name, size and style: changing one of these drops
 * it, and the next getPlatformFont() builds it again.
 */
#include "vstgui/CFontDesc.h"

#include <cstring>

namespace VSTGUI {

CFontDesc::CFontDesc(const char* newName, const long& newSize, long newStyle) : size(newSize), style(newStyle) {
    setName(newName);
}

CFontDesc::CFontDesc(const CFontDesc& other) : CBaseObject(other), size(other.size), style(other.style) {
    setName(other.name);
}

CFontDesc& CFontDesc::operator=(const CFontDesc& other) {
    if (this == &other)
        return *this;
    setName(other.name);
    size = other.size;
    style = other.style;
    // Needed although setName() also resets: that call returns early for an equal name, and a
    // change from 12 to 18 points would then keep the old platform font.
    platformFont.reset();
    return *this;
}

CFontDesc::~CFontDesc() { delete[] name; }

void CFontDesc::setName(const char* newName) {
    // Also covers being handed its own buffer, which would otherwise be freed before it is copied.
    if (name == newName)
        return;
    if (name && newName && std::strcmp(name, newName) == 0)
        return;
    delete[] name;
    // With a null newName the field must not keep pointing at freed memory.
    name = nullptr;
    if (newName) {
        const std::size_t n = std::strlen(newName);
        name = new char[n + 1];
        std::memcpy(name, newName, n + 1);
    }
    platformFont.reset();
}

void CFontDesc::setSize(long newSize) {
    size = newSize;
    platformFont.reset();
}

void CFontDesc::setStyle(long newStyle) {
    style = newStyle;
    platformFont.reset();
}

bool CFontDesc::operator==(const CFontDesc& other) const {
    const bool sameName =
        (name == nullptr && other.name == nullptr) || (name && other.name && std::strcmp(name, other.name) == 0);
    return sameName && size == other.size && style == other.style;
}

// The pointer leads into this object's cache, so it holds only until a change or
// freePlatformFont() resets it.
const platform::graphics::FontChoice* CFontDesc::getPlatformFont() {
    if (!platformFont) {
        if (!name)
            return nullptr;
        platform::graphics::FontChoice fontChoice;
        fontChoice.name = name;
        fontChoice.size = static_cast<double>(size);
        // Only bold and italic become traits: style 6, italic with underline, gives italic alone.
        fontChoice.traits = ((style & kFontBold) ? platform::graphics::kTraitBold : 0u) |
                            ((style & kFontItalic) ? platform::graphics::kTraitItalic : 0u);
        platformFont = fontChoice;
    }
    return &*platformFont;
}

namespace {

struct GlobalFonts {
    CFontDesc systemFont{"Lucida Grande", 12, 0};
    CFontDesc veryBig{"Helvetica", 18, 0};
    CFontDesc big{"Helvetica", 14, 0};
    CFontDesc normal{"Helvetica", 12, 0};
    CFontDesc small{"Helvetica", 11, 0};
    CFontDesc smaller{"Helvetica", 10, 0};
    CFontDesc verySmall{"Helvetica", 9, 0};
    CFontDesc symbol{"Helvetica", 12, 0};
};

// Built on the first call, so the fonts exist before the pointers below take their addresses.
GlobalFonts& globalFonts() {
    static GlobalFonts fonts;
    return fonts;
}

}  // namespace

CFontDesc* gSystemFont = &globalFonts().systemFont;
CFontDesc* gNormalFontVeryBig = &globalFonts().veryBig;
CFontDesc* gNormalFontBig = &globalFonts().big;
CFontDesc* gNormalFont = &globalFonts().normal;
CFontDesc* gNormalFontSmall = &globalFonts().small;
CFontDesc* gNormalFontSmaller = &globalFonts().smaller;
CFontDesc* gNormalFontVerySmall = &globalFonts().verySmall;
CFontDesc* gSymbolFont = &globalFonts().symbol;

// The descriptions themselves stay usable; each one makes its platform font anew when next asked.
void CFontDesc::cleanup() {
    for (CFontDesc* f : {gSystemFont, gNormalFontVeryBig, gNormalFontBig, gNormalFont, gNormalFontSmall,
                         gNormalFontSmaller, gNormalFontVerySmall, gSymbolFont, &gMyFont})
        f->freePlatformFont();
}

}  // namespace VSTGUI

VSTGUI::CFontDesc gMyFont("Arial", 12, 0);
