/*
 * Measures and draws text from a strip of glyph images, and lays out several lines in the draw
 * context's own font. The drawing methods measure the text first; if it is too wide and may be
 * cut, they shorten a copy on the stack and call themselves once more with cutting turned off.
 * While that happens cutActive is set, which changes spacing() for measuring and drawing alike, so
 * both must run under the same flag. The free functions at the end do not use the glyph strip.
 */
#include "gui/TQPictureFont.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/TQTextHelpers.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

TQPictureFont::TQPictureFont() { std::fill(std::begin(glyphWidths), std::end(glyphWidths), uint8_t(10)); }

// Works byte by byte, so a character of several bytes counts as that many "_" glyphs.
long TQPictureFont::getStringWidth(const char* text) const {
    if (!text)
        return 0;
    long w = 0;
    for (const char* p = text; *p; ++p)
        w += glyphWidths[glyphOf(static_cast<unsigned char>(*p))] + spacing();
    return w;
}

void TQPictureFont::drawGlyphs(CDrawContext* context, long x, long top, const char* text, int alpha) {
    for (const char* p = text; *p; ++p) {
        const int k = glyphOf(static_cast<unsigned char>(*p));
        // The spacing comes before the glyph, as in getStringWidth; both must advance alike or
        // centred and right-aligned text would be misplaced.
        x += spacing();
        CRect r{CCoord(x), CCoord(top), CCoord(x + glyphWidths[k]), CCoord(top + glyphHeight)};
        // Glyph k starts k rows down the strip: 'A' is 65 - 32 = 33, so with glyphs 10 high its
        // row starts at y 330.
        const CPoint source{0, CCoord(k) * glyphHeight};
        if (alpha >= 0)
            bitmap->drawAlphaBlend(context, r, source, static_cast<unsigned char>(alpha));
        else if (transparent)
            bitmap->drawTransparent(context, r, source);
        else
            bitmap->draw(context, r, source);
        x += glyphWidths[k];
    }
}

void TQPictureFont::draw(CDrawContext* context, CRect rect, const char* text, unsigned align, bool centreVertically,
                         int cutMode) {
    if (!bitmap || !text || !context)
        return;
    const long height = long(rect.bottom - rect.top);
    if (centreVertically && height > glyphHeight)
        rect.top += (height - glyphHeight) / 2;
    const auto w = int32_t(getStringWidth(text));
    const auto W = int32_t(rect.right - rect.left);
    const std::size_t n = std::strlen(text);
    if (w > W && cutMode != 0 && n <= std::size_t(kMaxCutLength)) {
        char copy[kMaxCutLength + 1];
        std::memcpy(copy, text, n + 1);
        // Set before cutName so that it measures with the tighter spacing the nested draw will
        // use. Ten glyphs 10 wide with letterSpacing 0 and cutReduction 1 shrink from 100 to 90,
        // which fits a width of 95 without losing a character.
        cutActive = true;
        cutName(text, copy, static_cast<unsigned long>(std::max(W, 0)), cutMode);
        // Vertical centring is off because rect.top has already been moved, and cutMode 0 ends the
        // recursion.
        draw(context, rect, copy, align, false, 0);
        cutActive = false;
        return;
    }
    long x = long(rect.left);
    // With W 100 and w 60, right alignment starts at left + 40 and centring at left + 20. Centred
    // text that is too wide starts at the left edge, while right-aligned text sticks out on the
    // left.
    if (align == 3)
        x = long(rect.right) - w;
    else if ((align == 1 || (align == 2 && w < W)) && w <= W)
        x = long(rect.left) + (W - w) / 2;
    drawGlyphs(context, x, long(rect.top), text, -1);
}

void TQPictureFont::drawAlphaBlend(CDrawContext* context, CRect rect, const char* text, unsigned alpha, bool centred,
                                   bool cutIfTooLong) {
    if (!bitmap || !text || !context)
        return;
    const auto w = int32_t(getStringWidth(text));
    const auto W = int32_t(rect.right - rect.left);
    const std::size_t n = std::strlen(text);
    if (w > W && cutIfTooLong && n <= std::size_t(kMaxCutLength)) {
        char copy[kMaxCutLength + 1];
        std::memcpy(copy, text, n + 1);
        cutActive = true;
        cutName(text, copy, static_cast<unsigned long>(std::max(W, 0)), 0);
        drawAlphaBlend(context, rect, copy, alpha, centred, false);
        cutActive = false;
        return;
    }
    const long x = long(rect.left) + (centred ? (W - w) / 2 : 0);
    // The mask keeps alpha within 0..255, so drawGlyphs takes its blending branch; a negative
    // value would select the plain drawing.
    drawGlyphs(context, x, long(rect.top), text, int(alpha & 0xff));
}

void TQPictureFont::drawMultiLine(CDrawContext* context, CRect rect, int lineHeight, const char* text, unsigned align,
                                  bool centreVertically, bool cut) {
    if (!text)
        return;
    const unsigned lines = getnumLineBreaks(text);
    char line[128];
    for (unsigned i = 0; i < lines; ++i) {
        if (!getLine(i, line, text))
            continue;
        // The row follows from the line's index, so a line that getLine refuses leaves its row
        // empty.
        const CRect r{rect.left, rect.top + CCoord(i) * lineHeight, rect.right, rect.top + CCoord(i + 1) * lineHeight};
        draw(context, r, line, align, centreVertically, cut ? 1 : 0);
    }
}

void TQPictureFont::cutName(const char* text, char* out, unsigned long maxWidth, int mode) {
    if (!text || !out)
        return;
    // Negative spacing can make the sum negative, which would turn into a huge unsigned value
    // without the limit at 0.
    const auto tooWide = [&] { return static_cast<unsigned long>(std::max(getStringWidth(out), 0L)) > maxWidth; };
    const std::size_t length = std::strlen(text);
    if (mode == 2 && length >= 3) {
        // p is lowered before the first rebuild, so 2p + 2 never exceeds the original length and
        // out is large enough. "ABCDEFGH" starts with p = 4 and becomes "ABC..FGH"; there it
        // stops, even if that is still too wide.
        unsigned long p = length / 2;
        while (tooWide()) {
            if (p <= 3)
                return;  // the next round would fall below 3
            --p;
            buildCutmode2String(text, out, p);
        }
        return;
    }
    std::size_t n = std::strlen(out);
    // Each round drops one character: "ABCDEF" becomes "ABC..", "AB..", then "A..". That last form
    // is replaced below by "AB", or by "A" if "AB" is too wide, so one character remains however
    // small maxWidth is.
    while (tooWide() && n >= 4) {
        out[n - 3] = '.';
        out[n - 2] = '.';
        out[n - 1] = '\0';
        --n;
    }
    if (n == 2 && length >= 1) {
        out[0] = text[0];
        out[1] = '\0';
    } else if (n == 3 && length >= 2) {
        out[0] = text[0];
        out[1] = text[1];
        out[2] = '\0';
        if (tooWide())
            out[1] = '\0';
    }
}

void buildCutmode2String(const char* text, char* out, unsigned long n) {
    const std::size_t length = std::strlen(text);
    // Keeps both copies inside text. With n above half the length the two parts overlap and the
    // middle appears twice.
    n = std::min<unsigned long>(n, length);
    std::memmove(out, text, n);
    out[n] = '.';
    out[n + 1] = '.';
    std::memcpy(out + n + 2, text + length - n, n);
    out[2 * n + 2] = '\0';
}

namespace {

// Line i of text (split at newlines and backslash-n), cut at the buffer's size.
constexpr std::size_t kLineCapacity = 1024;

CHoriTxtAlign toAlign(int align) { return static_cast<CHoriTxtAlign>(align); }

}  // namespace

long drawMultiLineRegularFeedback(CDrawContext* context, const char* text, int align, CRect rect, int lineHeight) {
    if (!context || !text)
        return 0;
    CRect line{rect.left, rect.top, rect.right, rect.top + lineHeight};
    const long W = long(line.right - line.left);
    long overflow = 0, slack = 10000;
    const unsigned lines = getnumLineBreaks(text);
    char buffer[kLineCapacity];
    for (unsigned i = 0; i < lines; ++i) {
        if (!getLine(i, buffer, text))
            continue;
        const long w = context->getStringWidth(buffer);
        // With W 100, widths 80 and 95 return -5, widths 80 and 120 return 20, and a line of
        // exactly 100 returns 0. If no line is drawn the result is -10000.
        if (w >= W) {
            overflow = std::max(overflow, w - W);
            slack = 0;
        } else {
            slack = std::min(slack, W - w);
        }
        context->drawString(buffer, line, 0, toAlign(align));
        line.top += lineHeight, line.bottom += lineHeight;
    }
    return overflow > 0 ? overflow : -slack;
}

void drawMultiLineAutoLineBreak(CDrawContext* context, const char* text, int align, CRect rect, int lineHeight) {
    if (!context || !text)
        return;
    CRect line{rect.left, rect.top, rect.right, rect.top + lineHeight};
    const long W = long(line.right - line.left);
    const auto fits = [&](const std::string& s) { return context->getStringWidth(s.c_str()) <= W; };
    const auto emit = [&](const std::string& s) {
        context->drawString(s.c_str(), line, 0, toAlign(align));
        line.top += lineHeight, line.bottom += lineHeight;
    };
    // The longest start of s that fits; one character at least, so a row too narrow for any
    // character still moves on.
    const auto fittingStart = [&](const std::string& s) {
        std::size_t k = 1;
        while (k < s.size() && fits(s.substr(0, k + 1)))
            ++k;
        return k;
    };
    const auto breakLong = [&](std::string& pending) {
        while (!pending.empty() && !fits(pending)) {
            const std::size_t k = fittingStart(pending);
            emit(pending.substr(0, k));
            pending.erase(0, k);
        }
    };
    std::string pending;
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, ' ');
        const std::string word = end ? std::string(p, end) : std::string(p);
        // pending is the row being collected, including the space after its last word. If five
        // characters fit, "aa bb cc" collects "aa bb ", emits it when "cc" no longer fits, and
        // leaves "cc" for the next row.
        if (fits(pending + word)) {
            pending += word;
        } else if (!pending.empty()) {
            emit(pending);
            pending = word;
            // Emits full rows only; the remainder stays in pending so that the next word can join
            // it.
            breakLong(pending);
        } else {
            const std::size_t k = fittingStart(word);
            emit(word.substr(0, k));
            pending = word.substr(k);
            breakLong(pending);
        }
        if (!end)
            break;
        pending += ' ';
        p = end + 1;
    }
    if (!pending.empty())
        emit(pending);
}
