/*
 * Holds the settings a text control draws with and the function pointers that turn its float value
 * into text. The setters defined inline only store what they are given; they neither convert nor
 * request a redraw. Deriving classes read the protected fields when they draw: CTextEdit::draw
 * picks a converter, fills a buffer and passes the result to drawText.
 */
#pragma once
// A control that shows its value (or a text) with a font, colours, alignment and frame styles.
#include "vstgui/CColor.h"
#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

namespace VSTGUI {

// Bits to be combined in the style value and tested with &; for example kDisplay3DIn |
// kDisplayNoFrame is 0x4080.
enum CParamDisplayStyle : long {
    kDisplayShadowText = 0x4,
    kDisplay3DIn = 0x80,
    kDisplay3DOut = 0x100,
    kDisplayNoText = 0x800,
    kDisplayNoDraw = 0x1000,
    // CTextEdit::onMouseDown then opens its editor only when the click also carries
    // kMouseDoubleClick.
    kDisplayDoubleClick = 0x2000,
    kDisplayNoFrame = 0x4000,
};

// Size of the text buffer handed to value-to-text converters, terminator included. A
// converter must write at most this many bytes (bounded copies, such as snprintf).
inline constexpr int kConverterTextSize = 4096;

using StringConvertFunction = void (*)(float value, char* text);
using StringConvertFunction2 = void (*)(float value, char* text, void* userData);
using String2FloatConvertFunction = void (*)(char* text, float& value);

class CParamDisplay : public CControl {
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);
    CParamDisplay(const CParamDisplay& other);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    virtual void setFont(CFontDesc* newFont);
    virtual void setFontColor(CColor color);
    virtual void setBackColor(CColor color);
    virtual void setFrameColor(CColor color);
    virtual void setShadowColor(CColor color);
    virtual void setAntialias(bool state) { antialias = state; }
    virtual void setHoriAlign(CHoriTxtAlign align);
    virtual void setStringConvert(StringConvertFunction convert) { stringConvert = convert; }
    // Sets a slot separate from the one-argument form and leaves that one in place.
    // CTextEdit::draw prefers this one, so pass null here to make the plain converter count again.
    virtual void setStringConvert(StringConvertFunction2 convert, void* data) {
        stringConvert2 = convert;
        userData = data;
    }
    // The converter returns nothing, so its only result is what it writes through the reference.
    virtual void setString2FloatConvert(String2FloatConvertFunction convert) { string2FloatConvert = convert; }
    virtual void setStyle(long newStyle);
    virtual void setTextTransparency(bool state) { textTransparency = state; }
    virtual void drawText(CDrawContext* context, const char* text, CBitmap* newBack = nullptr);

    CFontDesc* getFont() const { return font; }
    CColor getFontColor() const { return fontColor; }
    CColor getBackColor() const { return backColor; }
    CColor getFrameColor() const { return frameColor; }
    CColor getShadowColor() const { return shadowColor; }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    long getStyle() const { return style; }
    bool getTextTransparency() const { return textTransparency; }
    bool getAntialias() const { return antialias; }

protected:
    StringConvertFunction stringConvert = nullptr;
    StringConvertFunction2 stringConvert2 = nullptr;
    String2FloatConvertFunction string2FloatConvert = nullptr;
    // A single slot: CTextEdit::setTextEditConvert stores its data here too, so the last setter
    // called decides what both kinds of converter receive.
    void* userData = nullptr;
    CHoriTxtAlign horiAlign = kAlignCenter;
    // Neither style nor font has an initialiser here, so every constructor has to set them.
    long style;
    CFontDesc* font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    bool textTransparency = true;
    bool antialias = true;
};

}  // namespace VSTGUI
