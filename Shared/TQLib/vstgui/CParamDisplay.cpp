/*
 * Shows a control's value as text on a bitmap or a plain background. draw turns the value into
 * text and hands it to drawText, which paints in a fixed order: background, frame or 3D edge,
 * shadow, text. The setters paint nothing themselves but mark the view dirty, and drawText clears
 * that mark. A display holds one reference to its font, taken in the constructors and setFont and
 * given back in the destructor.
 */
#include "vstgui/CParamDisplay.h"

#include <cstdio>
#include <cstring>

#include "vstgui/CBitmap.h"

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* bitmap, long displayStyle)
    : CControl(rect, nullptr, 0, bitmap), style(displayStyle), font(gNormalFont) {
    font->remember();
    if (style & kDisplayNoDraw)
        setDirty(false);
}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other), stringConvert(other.stringConvert), stringConvert2(other.stringConvert2),
      string2FloatConvert(other.string2FloatConvert), userData(other.userData), horiAlign(other.horiAlign),
      style(other.style), font(other.font), fontColor(other.fontColor), backColor(other.backColor),
      frameColor(other.frameColor), shadowColor(other.shadowColor), textTransparency(other.textTransparency),
      antialias(other.antialias) {
    if (font)
        font->remember();
}

CParamDisplay::~CParamDisplay() {
    if (font)
        font->forget();
}

bool CParamDisplay::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CParamDisplay") == 0 || CControl::isTypeOf(type));
}

CView* CParamDisplay::newCopy() const { return new CParamDisplay(*this); }

void CParamDisplay::draw(CDrawContext* context) {
    char text[kConverterTextSize] = {};
    // The converter with userData wins over the plain one; without either, two decimals are
    // printed, so 0.5 becomes 0.50.
    if (stringConvert2)
        stringConvert2(value, text, userData);
    else if (stringConvert)
        stringConvert(value, text);
    else
        std::snprintf(text, sizeof text, "%2.2f", value);
    text[sizeof text - 1] = '\0';  // a converter that filled the buffer still leaves a text
    drawText(context, text, nullptr);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* newBack) {
    // Cleared before the early return, so a display that draws nothing does not stay dirty.
    setDirty(false);
    if (style & kDisplayNoDraw)
        return;

    // A bitmap passed in wins over the view's own background. With neither, a transparent display
    // paints no background and what lies below shows through.
    if (CBitmap* bitmap = newBack ? newBack : background) {
        CRect r = size;
        if (transparencyEnabled)
            bitmap->drawTransparent(context, r, backOffset);
        else
            bitmap->draw(context, r, backOffset);
    } else if (!transparencyEnabled) {
        context->setFillColor(backColor);
        context->drawRect(size, kStyleFilled);
        if (!(style & (kDisplay3DIn | kDisplay3DOut | kDisplayNoFrame))) {
            context->setLineWidth(1);
            context->setFrameColor(frameColor);
            context->drawRect(size, kStyleStroked);
        }
    }

    if (style & (kDisplay3DIn | kDisplay3DOut)) {
        // The first colour runs along the left and top, the second along the right and bottom; if
        // both 3D bits are set, kDisplay3DIn decides. With size {0, 0, 50, 20} the first line goes
        // (0, 20), (0, 1), (49, 1), the second (49, 1), (49, 20), (0, 20).
        const CColor first = (style & kDisplay3DIn) ? backColor : frameColor;
        const CColor second = (style & kDisplay3DIn) ? frameColor : backColor;
        const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
        context->setLineWidth(1);
        context->setFrameColor(first);
        context->moveTo({L, B});
        context->lineTo({L, T + 1});
        context->lineTo({R - 1, T + 1});
        context->setFrameColor(second);
        context->moveTo({R - 1, T + 1});
        context->lineTo({R - 1, B});
        context->lineTo({L, B});
    }

    if ((style & kDisplayNoText) || !text || !text[0])
        return;

    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = oldClip;
    // The shadow text is laid out one pixel further right and down than size, so the clip keeps it
    // inside the view.
    clip.bound(size);
    context->setClipRect(clip);
    context->setFont(font, 0, -1);
    if (style & kDisplayShadowText) {
        context->setFontColor(shadowColor);
        CRect shadow{size.left + 1, size.top + 1, size.right + 1, size.bottom + 1};
        context->drawStringUTF8(text, shadow, horiAlign, true);
    }
    context->setFontColor(fontColor);
    context->drawStringUTF8(text, size, horiAlign, true);
    context->setClipRect(oldClip);
}

void CParamDisplay::setFont(CFontDesc* newFont) {
    if (!newFont)
        return;
    setDirty(true);
    // The new font is remembered before the old one is forgotten: if both are the same object, its
    // last reference could otherwise go in between.
    newFont->remember();
    if (font)
        font->forget();
    font = newFont;
}

void CParamDisplay::setFontColor(CColor color) {
    // Only a real change asks for a redraw; the other colour setters and the alignment work the
    // same way.
    if (color != fontColor)
        setDirty(true);
    fontColor = color;
}

void CParamDisplay::setBackColor(CColor color) {
    if (color != backColor)
        setDirty(true);
    backColor = color;
}

void CParamDisplay::setFrameColor(CColor color) {
    if (color != frameColor)
        setDirty(true);
    frameColor = color;
}

void CParamDisplay::setShadowColor(CColor color) {
    if (color != shadowColor)
        setDirty(true);
    shadowColor = color;
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align) {
    if (align != horiAlign)
        setDirty(true);
    horiAlign = align;
}

void CParamDisplay::setStyle(long newStyle) {
    if (newStyle == style)
        return;
    style = newStyle;
    setDirty(true);
}

}  // namespace VSTGUI
