/*
 * Draws a panel background into any rectangle from bitmaps held as plain pointers, so the bitmaps
 * must outlive their use here. init stores the set and decides once whether it is complete, and
 * draw relies on that flag instead of testing each pointer. Painting goes from back to front: the
 * fill colour first, then the corners, then the edge tiles where that mode uses them.
 */
#include "gui/TQResizableBackground.h"

#include <algorithm>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

void drawAt(CBitmap* bitmap, CDrawContext* ctx, CRect r) { bitmap->draw(ctx, r, CPoint{0, 0}); }

void fill(CDrawContext* ctx, CColor c, const CRect& r) {
    ctx->setFillColor(c);
    ctx->drawRect(r, kStyleFilled);
}

}  // namespace

void TQResizableBackground::init(CColor fill, CBitmap* tl, CBitmap* tr, CBitmap* t, CBitmap* bl, CBitmap* br,
                                 CBitmap* b, CBitmap* l, CBitmap* r, CBitmap* x, bool corners) {
    fillColor = fill;
    topLeft = tl, topRight = tr, top = t;
    bottomLeft = bl, bottomRight = br, bottom = b;
    left = l, right = r, extra = x;
    cornersOnly = corners;
    const bool haveCorners = tl && tr && bl && br;
    valid = corners ? haveCorners : haveCorners && t && b && l && r;
    // An incomplete set stops here, because the loops below call through the pointers without
    // testing them.
    if (!valid)
        return;
    for (CBitmap* bitmap : {tl, tr, bl, br})
        bitmap->checkInitialization();
    if (!corners)
        for (CBitmap* bitmap : {t, b, l, r})
            bitmap->checkInitialization();
}

void TQResizableBackground::draw(CRect r, CDrawContext* ctx) {
    if (!valid || !ctx)
        return;
    const CCoord L = r.left, T = r.top, R = r.right, B = r.bottom;
    auto w = [](CBitmap* bitmap) { return bitmap->getWidth(); };
    auto h = [](CBitmap* bitmap) { return bitmap->getHeight(); };
    auto corners = [&] {
        drawAt(topLeft, ctx, {L, T, L + w(topLeft), T + h(topLeft)});
        drawAt(topRight, ctx, {R - w(topRight), T, R, T + h(topRight)});
        drawAt(bottomLeft, ctx, {L, B - h(bottomLeft), L + w(bottomLeft), B});
        drawAt(bottomRight, ctx, {R - w(bottomRight), B - h(bottomRight), R, B});
    };
    if (cornersOnly) {
        // Three fills leave out the corner areas: a full-height middle column, then the strips
        // between the upper and lower corners. The column takes the widths of the top corners, so
        // the bottom ones need equal widths to meet it exactly.
        fill(ctx, fillColor, {L + w(topLeft), T, R - w(topRight), B});
        fill(ctx, fillColor, {L, T + h(topLeft), L + w(topLeft), B - h(bottomLeft)});
        fill(ctx, fillColor, {R - w(topRight), T + h(topRight), R, B - h(bottomRight)});
        corners();
        return;
    }
    // The fill reaches one pixel under the edges.
    fill(ctx, fillColor, {L + w(left) - 1, T + h(top) - 1, R - w(right) + 1, B - h(bottom) + 1});
    // Corners come after the fill, which would otherwise cover any part of them reaching further
    // in than the edges.
    corners();
    // Edge tiles, the last of each run cut where the next corner begins. A tile without extent
    // along its run draws nothing.
    if (w(top) > 0)
        for (CCoord x = L + w(topLeft), end = R - w(topRight); x < end; x += w(top))
            drawAt(top, ctx, {x, T, std::min(x + w(top), end), T + h(top)});
    // With L = 0, R = 100, corners 10 wide and a 30 wide tile, tiles start at 10, 40 and 70, and
    // the last ends at 90. A zero width would never advance x.
    if (w(bottom) > 0)
        for (CCoord x = L + w(bottomLeft), end = R - w(bottomRight); x < end; x += w(bottom))
            drawAt(bottom, ctx, {x, B - h(bottom), std::min(x + w(bottom), end), B});
    if (h(left) > 0)
        for (CCoord y = T + h(topLeft), end = B - h(bottomLeft); y < end; y += h(left))
            drawAt(left, ctx, {L, y, L + w(left), std::min(y + h(left), end)});
    if (h(right) > 0)
        for (CCoord y = T + h(topRight), end = B - h(bottomRight); y < end; y += h(right))
            drawAt(right, ctx, {R - w(right), y, R, std::min(y + h(right), end)});
}
