/*
 * Composes bars and text from single bitmap, rectangle and string draws, keeping no state of its
 * own between calls. The drawing functions return at once when a pointer they need is null. Bars
 * with fixed ends place their caps first and leave the gap to tileRow or fill, while the relative
 * bar clips its own pieces because its end can fall inside a cap. calcPosition is pure arithmetic
 * and draws nothing.
 */
#include "gui/TQDrawHelpers.h"

#include <algorithm>
#include <string>

#include "Platform/graphics/Utf8.h"
#include "gui/TQGuiHelpers.h"
#include "gui/TQTruncate.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

void drawAt(CBitmap* bitmap, CDrawContext* ctx, CRect r, CPoint offset = {}) { bitmap->draw(ctx, r, offset); }

// Tiles of the bitmap's width from x = from, each cut at to; the first is drawn even when there
// is no room for it. A bitmap without width draws that one tile only.
void tileRow(CDrawContext* ctx, CBitmap* tile, CCoord from, CCoord to, CCoord top, CCoord bottom, CPoint offset) {
    const CCoord w = tile->getWidth();
    CCoord x = from;
    do {
        // From 10 to 35 with a width of 10 this gives 10-20, 20-30 and 30-35. Each tile starts at
        // the same offset, so the pattern restarts with each one.
        drawAt(tile, ctx, {x, top, std::min(x + w, to), bottom}, offset);
        x += w;
    } while (w > 0 && x < to);
}

void fill(CDrawContext* ctx, CColor c, const CRect& r) {
    ctx->setFillColor(c);
    ctx->drawRect(r, kStyleFilled);
}

}  // namespace

void drawStringAligned(CDrawContext* ctx, CRect r, const char* text, unsigned int mode) {
    if (!ctx || !text)
        return;
    const CCoord width = r.right - r.left;
    if (mode <= 1) {
        // Cut by width alone, however long the text is.
        std::string shown = text;
        // Decided once on the whole text, so that each cut treats the string the same way.
        const bool utf8 = platform::graphics::utf8CodePointCount(shown) >= 0;
        // The empty test ends the loop when r has no room for even one character.
        while (!shown.empty() && ctx->getStringWidth(shown.c_str()) > width)
            tqDropLastCharacter(shown, utf8);
        ctx->drawString(shown.c_str(), r, 0, mode == 0 ? kAlignLeft : kAlignCenter);
        return;
    }
    if (mode == 2) {
        // A text exactly as wide as r also starts at the left edge. Centring a wider one would
        // push its beginning out of r.
        ctx->drawString(text, r, 0, ctx->getStringWidth(text) < width ? kAlignCenter : kAlignLeft);
        return;
    }
    // mode is unsigned, so a negative argument ends up here too.
    ctx->drawString(text, r, 0, kAlignRight);
}

void drawLeftMiddleRight(CDrawContext* ctx, CBitmap* leftCap, CBitmap* middle, CBitmap* rightCap, CRect r) {
    if (!ctx || !leftCap || !middle || !rightCap)
        return;
    const CCoord lw = leftCap->getWidth(), rw = rightCap->getWidth();
    drawAt(leftCap, ctx, {r.left, r.top, r.left + lw, r.bottom});
    drawAt(rightCap, ctx, {r.right - rw, r.top, r.right, r.bottom});
    // With r from 0 to 100 and caps 8 and 6 wide, the tiles cover 8 to 94.
    tileRow(ctx, middle, r.left + lw, r.right - rw, r.top, r.bottom, {});
}

void drawLeftRightColor(CDrawContext* ctx, CBitmap* leftCap, CBitmap* rightCap, CColor c, CRect r) {
    if (!ctx || !leftCap || !rightCap)
        return;
    const CCoord lw = leftCap->getWidth(), rw = rightCap->getWidth();
    drawAt(leftCap, ctx, {r.left, r.top, r.left + lw, r.bottom});
    drawAt(rightCap, ctx, {r.right - rw, r.top, r.right, r.bottom});
    fill(ctx, c, {r.left + lw, r.top, r.right - rw, r.bottom});
}

void drawContinues(CDrawContext* ctx, CBitmap* tile, CRect r) {
    if (!ctx || !tile)
        return;
    const CCoord w = tile->getWidth();
    CCoord x = r.left;
    // The strict test leaves a tile that ends exactly on the edge to the last draw: for 0 to 30
    // and a width of 10, the loop draws two tiles and the line after it draws 20-30. A tile
    // without width skips the loop and is drawn once across r.
    while (w > 0 && x + w < r.right) {
        drawAt(tile, ctx, {x, r.top, x + w, r.bottom});
        x += w;
    }
    if (x < r.right)
        drawAt(tile, ctx, {x, r.top, r.right, r.bottom});
}

void drawRangeWithOffset(CDrawContext* ctx, CRect r, CBitmap* leftCap, CBitmap* rightCap, CBitmap* middle, int height,
                         int offsetY) {
    if (!ctx || !leftCap || !rightCap || !middle)
        return;
    const CCoord lw = leftCap->getWidth(), rw = rightCap->getWidth();
    const CPoint offset{0, offsetY};
    // The height comes from the argument alone; r.bottom plays no part.
    const CCoord bottom = r.top + height;
    drawAt(leftCap, ctx, {r.left, r.top, r.left + lw, bottom}, offset);
    drawAt(rightCap, ctx, {r.right - rw, r.top, r.right, bottom}, offset);
    tileRow(ctx, middle, r.left + lw, r.right - rw, r.top, bottom, offset);
}

void drawRangeWithRelative(CDrawContext* ctx, CRect r, CBitmap* leftCap, CBitmap* rightCap, CBitmap* middle,
                           float relative) {
    if (!ctx || !leftCap || !rightCap || !middle)
        return;
    const CCoord lw = leftCap->getWidth(), rw = rightCap->getWidth(), mw = middle->getWidth();
    const CCoord h = rightCap->getHeight();
    // For r from 0 to 100, caps 10 wide and relative 0.95, end is 95: the left cap fills 0-10, the
    // middle tiles stop at 90 and the right cap shows 90-95.
    const CCoord end = r.left + tqTruncate(static_cast<float>(r.right - r.left) * relative);
    const CCoord leftEnd = std::min(end, r.left + lw);
    drawAt(leftCap, ctx, {r.left, r.top, leftEnd, r.top + h});
    // The fill ends within the left cap or exactly at its edge, so nothing follows.
    if (leftEnd == end)
        return;
    const CCoord rightStart = r.right - rw;
    const CCoord limit = std::min(end, rightStart);
    for (CCoord x = r.left + lw; x < limit; x += mw) {
        drawAt(middle, ctx, {x, r.top, std::min(x + mw, limit), r.top + h});
        if (mw <= 0)
            break;
    }
    // Capping at r.right keeps a relative above 1 from drawing past the bar.
    if (end > rightStart)
        drawAt(rightCap, ctx, {rightStart, r.top, std::min(end, r.right), r.top + h});
}

CRect calcPosition(int side, const CRect& anchor, const CRect& box, int gap) {
    const CCoord w = box.right - box.left, h = box.bottom - box.top;
    const CCoord cy = anchor.top + (anchor.bottom - anchor.top) / 2 - h / 2;
    const CCoord cx = anchor.left + (anchor.right - anchor.left) / 2 - w / 2;
    CRect r;
    switch (side) {
    case 0: r = {anchor.left - gap - w, cy, anchor.left - gap, cy + h}; break;
    case 1: r = {anchor.right + gap, cy, anchor.right + gap + w, cy + h}; break;
    case 2: r = {cx, anchor.top - gap - h, cx + w, anchor.top - gap}; break;
    case 3: r = {cx, anchor.bottom + gap, cx + w, anchor.bottom + gap + h}; break;
    default: return {0, 0, w, h};
    }
    // The shift keeps the size, so the box may then cover the anchor: anchor.left 30, gap 5 and
    // width 40 give a left edge of -15, moved to 0-40. The right and bottom edges are not limited.
    if (r.left < 0)
        r = {0, r.top, w, r.bottom};
    if (r.top < 0)
        r = {r.left, 0, r.right, h};
    return r;
}
