/*
 * Draws lines, shapes and text for the views through a platform context. Callers pass coordinates
 * relative to the current offset; the drawing methods add it, while the pen and the clip rectangle
 * are stored with it already added. Each drawing runs between beginDrawing and endDrawing, which
 * save the platform state, apply the clip and restore the state, so dashes, shifts and rotations
 * do not leak into the next one. Colours, line width and draw mode are set outside that bracket
 * and last. Finished drawing is marked as pending until synchronizeCGContext passes it on.
 */
#include "vstgui/CDrawContext.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/Utf8.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace pg = platform::graphics;

namespace {

pg::Color scaled(CColor c) {
    const float k = 1.0f / 255.0f;
    return {c.red * k, c.green * k, c.blue * k, c.alpha * k};
}

pg::Rect toRect(const CRect& r) {
    return {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
}

// Unicode values for the bytes 0x80 to 0xFF, indexed by the byte minus 0x80. Every entry fits in
// 16 bits.
const char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Writes one, two or three bytes, which is enough for the 16-bit values of the table above.
// 0x00C4, for example, becomes 0xC3 0x84.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string textAsUtf8(const char* text) {
    std::string bytes(text ? text : "");
    // Text that counts as UTF-8 passes unchanged. Otherwise the whole string is converted byte by
    // byte: 0x8A takes entry 10 of the table, 0x00E4. Null gives an empty string.
    if (pg::utf8CodePointCount(bytes) >= 0)
        return bytes;
    std::string out;
    for (unsigned char c : bytes)
        appendUtf8(out, c < 0x80 ? char32_t(c) : char32_t(kMacRoman[c - 0x80]));
    return out;
}

CDrawContext::CDrawContext(CFrame* frame, void* systemContext, void* window)
    : cgContext(static_cast<pg::Context*>(systemContext)), systemContext(systemContext), window(window), frame(frame) {
    if (frame)
        clipRect = frame->getViewSize();
    else
        clipRect = {0, 0, 1000, 1000};
    // Two saves, matched by the two restores in the destructor. The outer one returns the platform
    // context to its owner as it was, without the settings made here.
    if (cgContext) {
        cgContext->saveState();
        cgContext->setShouldAntialias(false);
        cgContext->saveState();
    }
    setFrameColor(kWhiteCColor);
    setLineStyle(kLineStyleSolid);
    setLineWidth(1);
    setFillColor(kBlackCColor);
    setFontColor(kWhiteCColor);
    // gSystemFont is dereferenced here, so it must exist before the first context is made.
    setFont(gSystemFont, 16, gSystemFont->getStyle());
    setDrawMode(static_cast<CDrawMode>(0));
}

CDrawContext::~CDrawContext() {
    if (font)
        font->forget();
    if (cgContext) {
        cgContext->restoreState();
        cgContext->restoreState();
        cgContext->synchronize();
    }
}

// Pending drawing is passed on at every release, not just at the last one, because other holders
// may keep the context alive.
void CDrawContext::forget() {
    synchronizeCGContext();
    CBaseObject::forget();
}

void CDrawContext::synchronizeCGContext() {
    if (needsSync && cgContext) {
        cgContext->synchronize();
        needsSync = false;
    }
}

// Equal colours are skipped, which relies on the platform context still having the remembered one.
// Calling a setter like this between beginDrawing and endDrawing would break that: the restore
// undoes the platform's value while the member keeps it, and a later call would be skipped.
void CDrawContext::setFrameColor(CColor color) {
    if (color == frameColor)
        return;
    frameColor = color;
    if (cgContext)
        cgContext->setStrokeColor(scaled(color));
}

void CDrawContext::setFillColor(CColor color) {
    if (color == fillColor)
        return;
    fillColor = color;
    if (cgContext)
        cgContext->setFillColor(scaled(color));
}

void CDrawContext::setFontColor(CColor color) { fontColor = color; }

void CDrawContext::setLineWidth(long width) {
    if (width == lineWidth)
        return;
    lineWidth = width;
    if (cgContext)
        cgContext->setLineWidth(double(width));
}

// Only remembered; applyDash gives it to the platform inside each drawing bracket.
void CDrawContext::setLineStyle(CLineStyle style) { lineStyle = style; }

void CDrawContext::setDrawMode(CDrawMode mode) {
    if (mode == drawMode)
        return;
    drawMode = mode;
    if (cgContext)
        cgContext->setShouldAntialias(mode == kDrawModeAntialias);
}

void CDrawContext::setClipRect(const CRect& r) {
    // Stored with the offset added, and taken off again by getClipRect. With offset 10 a left edge
    // of 5 is kept as 15; if the offset then changes to 20, the same clip reads as -5. The
    // platform sees it at the next beginDrawing.
    clipRect = {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
}

CRect& CDrawContext::getClipRect(CRect& out) const {
    out = {clipRect.left - offset.x, clipRect.top - offset.y, clipRect.right - offset.x, clipRect.bottom - offset.y};
    return out;
}

void CDrawContext::resetClipRect() {
    if (frame)
        clipRect = frame->getViewSize();
    else
        clipRect = {0, 0, 1000, 1000};
}

void CDrawContext::setFont(CFontDesc* newFont, const long& size, const long& style) {
    if (!newFont || !newFont->getName())
        return;
    // The new font is held before the old one is dropped, as they may be the same.
    const long wantedSize = size < 1 ? newFont->getSize() : size;
    const long wantedStyle = style == -1 ? newFont->getStyle() : style;
    CFontDesc* next;
    if (wantedSize == newFont->getSize() && wantedStyle == newFont->getStyle()) {
        newFont->remember();
        next = newFont;
    } else {
        next = new CFontDesc(newFont->getName(), wantedSize, wantedStyle);
    }
    if (font)
        font->forget();
    font = next;
    pg::FontMetrics metrics;
    if (cgContext && font->getPlatformFont() && cgContext->fontMetrics(*font->getPlatformFont(), metrics))
        font->setCapHeight(static_cast<float>(metrics.capHeight));
}

// Needs a platform context, which callers check first. Every path out of a drawing method must
// reach endDrawing to balance the saved state.
void CDrawContext::beginDrawing() {
    cgContext->saveState();
    cgContext->clipToRect(toRect(clipRect));
}

void CDrawContext::endDrawing() {
    cgContext->restoreState();
    needsSync = true;
}

void CDrawContext::applyDash() {
    // A solid line needs no call, since the restore in endDrawing removes the dashes of earlier
    // drawings. Dashes and gaps are as long as the line is wide: width 3 gives 3 on, 3 off.
    if (lineStyle == kLineStyleOnOff) {
        const double pattern[2] = {double(lineWidth), double(lineWidth)};
        cgContext->setLineDash(0, pattern, 2);
    }
}

void CDrawContext::halfPixelShift() {
    // A line of odd width centred on a whole coordinate would cover half of the pixels on both
    // sides. The shift puts its centre in the middle of a pixel: (5, 10) becomes (5.5, 9.5). Call
    // it only inside the bracket, which undoes the translation.
    if (lineWidth % 2 != 0)
        cgContext->translate(0.5, -0.5);
}

void CDrawContext::moveTo(const CPoint& p) { penLocation = {p.x + offset.x, p.y + offset.y}; }

void CDrawContext::lineTo(const CPoint& p) {
    const CPoint to{p.x + offset.x, p.y + offset.y};
    if (cgContext) {
        beginDrawing();
        applyDash();
        halfPixelShift();
        cgContext->beginPath();
        cgContext->moveTo(double(penLocation.x), double(penLocation.y));
        cgContext->addLineTo(double(to.x), double(to.y));
        cgContext->drawPath(pg::PathDrawingMode::kStroke);
        endDrawing();
    }
    // The pen moves even without a platform context, so a following lineTo starts from the right
    // place.
    penLocation = to;
}

void CDrawContext::drawLines(const CPoint* points, const long& count) {
    if (!cgContext || !points || count <= 0)
        return;
    // count is the number of lines, so points must hold twice as many entries: 3 lines read 6
    // points. The pen stays where it was.
    std::vector<pg::Point> ends(static_cast<std::size_t>(count) * 2);
    for (std::size_t i = 0; i < ends.size(); ++i)
        ends[i] = {double(points[i].x + offset.x), double(points[i].y + offset.y)};
    beginDrawing();
    applyDash();
    halfPixelShift();
    cgContext->strokeLineSegments(ends.data(), ends.size());
    endDrawing();
}

void CDrawContext::drawShapePath(CDrawStyle style) {
    cgContext->drawPath(style == kStyleFilled          ? pg::PathDrawingMode::kFill
                        : style == kStyleFilledStroked ? pg::PathDrawingMode::kFillStroke
                                                       : pg::PathDrawingMode::kStroke);
}

// Joins the points in order; close adds the side from the last point back to the first. The pen is
// neither used nor moved.
void CDrawContext::drawPolygon(const CPoint* points, long count, CDrawStyle style, bool close) {
    if (!cgContext || !points || count <= 0)
        return;
    beginDrawing();
    applyDash();
    cgContext->beginPath();
    cgContext->moveTo(double(points[0].x + offset.x), double(points[0].y + offset.y));
    for (long i = 1; i < count; ++i)
        cgContext->addLineTo(double(points[i].x + offset.x), double(points[i].y + offset.y));
    if (close)
        cgContext->closePath();
    drawShapePath(style);
    endDrawing();
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    if (!cgContext)
        return;
    const CRect r{rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y};
    const double w = double(r.right - r.left), h = double(r.bottom - r.top);
    beginDrawing();
    cgContext->beginPath();
    if (w != h) {
        // A flat ellipse would need a singular transformation: nothing is drawn.
        if (w == 0 || h == 0) {
            endDrawing();
            return;
        }
        // A unit circle is stretched to the rectangle: 40 x 20 scales by 20 and 10. The scaling is
        // undone before drawShapePath, otherwise the outline would be stretched too and vary in
        // thickness.
        cgContext->saveState();
        cgContext->translate(double(r.left) + w / 2, double(r.top) + h / 2);
        cgContext->scale(w / 2, h / 2);
        cgContext->moveTo(1, 0);
        cgContext->addArc(0, 0, 1, 0, 2 * std::numbers::pi, false);
        cgContext->closePath();
        cgContext->restoreState();
    } else {
        const double radius = w / 2;
        cgContext->moveTo(double(r.left) + w / 2 + radius, double(r.top) + w / 2);
        cgContext->addArc(double(r.left) + w / 2, double(r.top) + w / 2, radius, 0, 2 * std::numbers::pi, false);
        cgContext->closePath();
    }
    drawShapePath(style);
    endDrawing();
}

void CDrawContext::drawArc(const CRect& rect, float startAngle, float endAngle, CDrawStyle style) {
    if (!cgContext)
        return;
    const CRect r{rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y};
    const CCoord hw = (r.right - r.left) / 2, hh = (r.bottom - r.top) / 2;
    beginDrawing();
    applyDash();
    if (hw == 0 || hh == 0) {  // a singular transformation: nothing to draw
        endDrawing();
        return;
    }
    // Degrees become negated radians, and the rotation by a quarter turn below moves the zero. So
    // 0 points towards smaller y and 90 towards smaller x.
    const double a0 = -double(startAngle) * std::numbers::pi / 180;
    const double a1 = -double(endAngle) * std::numbers::pi / 180;
    cgContext->beginPath();
    cgContext->saveState();
    cgContext->translate(double(r.left + hw), double(r.top + hh));
    cgContext->scale(double(hw), double(hh));
    cgContext->rotate(-std::numbers::pi / 2);
    cgContext->moveTo(std::cos(a0), std::sin(a0));
    // The centre is not part of the path, so a filled arc is bounded by the straight line between
    // its ends, not by two radii.
    cgContext->addArc(0, 0, 1, a0, a1, true);
    cgContext->restoreState();
    drawShapePath(style);
    endDrawing();
}

// Draws a line one unit long with width 1, then puts the colour and width back. The pen is left at
// the end of that line.
void CDrawContext::drawPoint(const CPoint& p, CColor color) {
    const long oldWidth = lineWidth;
    const CColor oldColor = frameColor;
    setLineWidth(1);
    setFrameColor(color);
    moveTo(p);
    lineTo({p.x + 1, p.y});
    setFrameColor(oldColor);
    setLineWidth(oldWidth);
}

pg::Path CDrawContext::roundedRect(const pg::Rect& r, double radius, bool roundTop) {
    const double x = r.x, y = r.y, w = r.width, h = r.height, q = radius;
    pg::Path path;
    path.moveTo(x + q, y);
    path.lineTo(x + w - q, y);
    // Without roundTop the curve ends on the corner itself, which is also its control point, so it
    // becomes a straight line and the corner stays square. The bottom corners are always rounded.
    path.quadTo(x + w, y, x + w, y + (roundTop ? q : 0));
    path.lineTo(x + w, y + h - q);
    path.quadTo(x + w, y + h, x + w - q, y + h);
    path.lineTo(x + q, y + h);
    path.quadTo(x, y + h, x, y + h - q);
    path.lineTo(x, y + q);
    path.quadTo(x, y, x + (roundTop ? q : 0), y);
    return path;
}

// For callers that draw on the platform context directly. The clip is applied but the offset is
// not, so they add it themselves. Each call needs a releaseCGContext, which also accepts the null
// returned here without a platform context.
pg::Context* CDrawContext::beginCGContext(bool) {
    if (!cgContext)
        return nullptr;
    cgContext->saveState();
    cgContext->clipToRect(toRect(clipRect));
    return cgContext;
}

void CDrawContext::releaseCGContext(pg::Context* context) {
    if (!context)
        return;
    context->restoreState();
    needsSync = true;
}

// Copies colours, line width and antialiasing to another context; line style, font, clip and
// offset are not passed on.
void CDrawContext::applySettingsTo(pg::Context& target) const {
    target.setStrokeColor(scaled(frameColor));
    target.setFillColor(scaled(fillColor));
    target.setLineWidth(double(lineWidth));
    target.setShouldAntialias(drawMode == kDrawModeAntialias);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    if (!cgContext)
        return;
    if (style != kStyleStroked && style != kStyleFilled && style != kStyleFilledStroked)
        return;
    const CRect r{rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y};
    beginDrawing();
    halfPixelShift();
    // One less in width and height keeps a one-pixel outline within the rectangle, and the extra 1
    // at the top makes up for the upward half-pixel shift. Edges 10 to 20 give a start of 10 and a
    // size of 9 across, so the shifted outline runs from 10.5 to 19.5. The lower limit of 0 keeps
    // an empty rectangle from getting a negative size.
    const pg::Rect drawn{double(r.left), double(r.top + 1), double(std::max<CCoord>(r.right - r.left - 1, 0)),
                         double(std::max<CCoord>(r.bottom - r.top - 1, 0))};
    // The fill comes first, so that the outline lies on top of it.
    if (style == kStyleFilled || style == kStyleFilledStroked)
        cgContext->fillRect(drawn);
    if (style == kStyleStroked || style == kStyleFilledStroked) {
        applyDash();
        cgContext->strokeRect(drawn);
    }
    endDrawing();
}

void CDrawContext::drawString(const char* text, const CRect& r, short, CHoriTxtAlign align) {
    if (!text)
        return;
    drawStringUTF8(text, r, align, true);
}

long CDrawContext::getStringWidth(const char* text) { return getStringWidthUTF8(text); }

// The width in whole pixels, 12.5 rounding up to 13, or -1 without a font or text, for text that
// is not UTF-8, or when measuring fails.
long CDrawContext::getStringWidthUTF8(const char* text) {
    if (!font || !text)
        return -1;
    const pg::FontChoice* fontChoice = font->getPlatformFont();
    if (!fontChoice || pg::utf8CodePointCount(text) < 0)
        return -1;
    // Measuring is not drawing: a context without a platform context measures through the font
    // map alone, as an untransformed platform context would.
    const double width =
        cgContext ? cgContext->textWidth(*fontChoice, text) : pg::CairoContext::measureTextWidth(*fontChoice, text);
    if (width < 0)
        return -1;
    return static_cast<long>(std::floor(width + 0.5));
}

void CDrawContext::drawStringUTF8(const char* text, const CRect& rect, CHoriTxtAlign align, bool antialias) {
    if (!text || !font || !font->getPlatformFont())
        return;
    pg::FontMetrics metrics;
    if (!cgContext || !cgContext->fontMetrics(*font->getPlatformFont(), metrics))
        return;
    const double fontSize = double(font->getSize());
    // Places the text around the vertical middle. For a rectangle from 0 to 20, font size 12 and
    // descent 3 this is 20 - 0.5 - 10 + 4.5 = 14.
    const CCoord y = static_cast<CCoord>(std::trunc(double(rect.bottom) - 0.5 - double((rect.bottom - rect.top) / 2) +
                                                    (fontSize - metrics.descent) * 0.5));
    CCoord x = rect.left;
    if (align == kAlignRight || align == kAlignCenter) {
        const long w = getStringWidthUTF8(text);
        if (align == kAlignRight) {
            x = rect.right - w;
        } else {
            // Half of the free space goes to the left, cut to a whole number: a text 31 wide in 0
            // to 100 starts at 34.
            const float centred = float(rect.right - rect.left - w) * 0.5f + float(rect.left);
            x = static_cast<CCoord>(std::trunc(centred));
        }
    }
    // The clip is narrowed to the text's rectangle for this one call and then put back. The call
    // below uses it not only to cut the text off but also as the box for wrapped and rotated text.
    const CRect saved = clipRect;
    CRect narrowed = clipRect;
    narrowed.bound({rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y});
    clipRect = narrowed;
    drawStringUTF8(text, CPoint{x, y}, antialias);
    clipRect = saved;
}

void CDrawContext::drawStringUTF8(const char* text, const CPoint& point, bool antialias) {
    if (!text || !font || !cgContext)
        return;
    const pg::FontChoice* fontChoice = font->getPlatformFont();
    if (!fontChoice)
        return;
    const CPoint p{point.x + offset.x, point.y + offset.y};
    const std::string utf8 = textAsUtf8(text);
    pg::TextStyle style;
    style.color = scaled(fontColor);
    style.underline = (font->getStyle() & kFontUnderline) != 0;
    style.kerning = fontSpace;

    beginDrawing();
    const long fontStyle = font->getStyle();
    const CCoord L = clipRect.left, T = clipRect.top, R = clipRect.right, B = clipRect.bottom;
    if (fontStyle & kFontMultiLine) {
        // Wrapped lines fill the clip rectangle from 5 pixels in; the point is not used.
        cgContext->drawTextInRect(*fontChoice, utf8, {double(L + 5), double(T), double(R - L), double(B - T)}, style);
        endDrawing();
        return;
    }
    if (fontStyle & kFontRotateUp) {
        // Turns the text a quarter turn about the middle of the clip rectangle. With L 10, T 20, R
        // 50 and B 120, m is -20 and the translation is (-39.5, 100); the middle (30, 70) lands on
        // (30.5, 70), the same spot plus the half pixel.
        const CCoord m = (R - L) / 2 - (B - T) / 2 + L;
        cgContext->translate(double(m - T) + 0.5, double(m + B));
        cgContext->rotate(-std::numbers::pi / 2);
    } else if (fontStyle & kFontRotateDown) {
        // After this quarter turn an x of L lands on y = T, so text that starts at the left edge
        // runs down from the top of the clip rectangle. Half the font size is taken off the
        // horizontal position.
        const CCoord W = R - L;
        const double k = double(W) - double(font->getSize());
        const float inner = static_cast<float>((k + double(W)) * 0.5) + static_cast<float>(T + L);
        cgContext->translate(double(B - T) * 0.5 + double(inner), double(T - L));
        cgContext->rotate(std::numbers::pi / 2);
    }
    // Set on the platform context directly, past setDrawMode, so the remembered mode stays valid
    // once endDrawing restores the state.
    cgContext->setShouldAntialias(antialias);
    cgContext->drawText(*fontChoice, utf8, {double(p.x), double(p.y)}, style);
    endDrawing();
}

}  // namespace VSTGUI
