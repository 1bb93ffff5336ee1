#pragma once
#include <optional>

#include "Platform/graphics/Graphics.h"
#include "vstgui/CBaseObject.h"

namespace VSTGUI {

enum CTxtFace : long {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
    kFontRotateUp = 8,
    kFontRotateDown = 16,
    kFontMultiLine = 32,
};

// A font by name, size in points and style bits, with the platform font made from them.
class CFontDesc : public CBaseObject {
public:
    CFontDesc(const char* name = nullptr, const long& size = 0, long style = 0);
    CFontDesc(const CFontDesc& other);
    CFontDesc& operator=(const CFontDesc& other);
    ~CFontDesc() override;

    const char* getName() const { return name; }
    void setName(const char* newName);
    long getSize() const { return size; }
    void setSize(long newSize);
    long getStyle() const { return style; }
    void setStyle(long newStyle);
    float getCapHeight() const { return capHeight; }
    void setCapHeight(float value) { capHeight = value; }
    bool operator==(const CFontDesc& other) const;

    // The platform font (name, size, bold and italic traits), made on first use; null
    // without a name.
    const platform::graphics::FontChoice* getPlatformFont();
    void freePlatformFont() { platformFont.reset(); }
    // Drops the platform fonts of the global descriptions.
    static void cleanup();

private:
    char* name = nullptr;
    long size = 0;
    float capHeight = 0;
    long style = 0;
    std::optional<platform::graphics::FontChoice> platformFont;
};

// Global font descriptions, made at start-up and destroyed at exit.
extern CFontDesc* gSystemFont;
extern CFontDesc* gNormalFontVeryBig;
extern CFontDesc* gNormalFontBig;
extern CFontDesc* gNormalFont;
extern CFontDesc* gNormalFontSmall;
extern CFontDesc* gNormalFontSmaller;
extern CFontDesc* gNormalFontVerySmall;
extern CFontDesc* gSymbolFont;

}  // namespace VSTGUI

// The library's default font description, "Arial" at 12 points, plain; made when the library is
// loaded.
extern VSTGUI::CFontDesc gMyFont;
