/*
 * Shows a bitmap whose place, source offset and alpha come from float cells read through pointers.
 * Both update and setViewSize end in updateExternScaleAndOffset, which compares the cells with the
 * state applied last and moves the view or marks it dirty when they differ. Drawing uses the
 * stored place and offset but reads the alpha cell again. The pointer handlers switch bitmaps or
 * tell the target, and a simpler second control draws a background at a fixed offset.
 */
#include "gui/TQImage.h"

#include <algorithm>

#include "gui/TQTruncate.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

// Cells that are not set point here, so they can be read without a null test and add nothing. It
// must stay 0, because images share it; alphaValue alone may be null instead.
float myzero = 0.0f;

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

float* TQImage::getZeroFloat() { return &myzero; }

TQImage::TQImage(const CRect& rect, CControlListener* l, int t, TQFrame* f, CBitmap* normal, CBitmap* hover)
    : TQControl(rect, l, t, f), bitmap(normal ? normal : hover), hoverBitmap(hover), xValue(&myzero), yValue(&myzero),
      widthValue(&myzero), heightValue(&myzero), sourceXValue(&myzero), sourceYValue(&myzero), baseRect(rect) {
    type = kTQControlImage;
    setMouseEnabled(false);
}

// ---- place -----------------------------------------------------------------------------------------

void TQImage::setViewAndMouseSize(CRect rect) {
    // Set before setViewSize, which applies the cells again relative to this anchor.
    baseRect = rect;
    setMouseableArea(rect);
    setViewSize(rect);
}

void TQImage::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    updateExternScaleAndOffset();
}

void TQImage::updateExternScaleAndOffset() {
    // The last values stay untouched too, so a change made meanwhile is picked up by the first
    // call after the image is shown or unfrozen.
    if (frozen || !isVisible())
        return;
    lastWidth = tqRelaxedLoad(*widthValue);
    lastHeight = tqRelaxedLoad(*heightValue);
    lastX = tqRelaxedLoad(*xValue);
    lastY = tqRelaxedLoad(*yValue);
    // Position and size are added before truncation: x 5.6 and width 20.6 move the right edge by
    // 26, where truncating each would give 25. The left edge moves by 5.
    const CRect placed{baseRect.left + tqTruncate(lastX), baseRect.top + tqTruncate(lastY),
                       baseRect.right + tqTruncate(lastX + lastWidth),
                       baseRect.bottom + tqTruncate(lastY + lastHeight)};
    if (placed != size) {
        // Saved before the move, because the invalidated area must cover the old place as well as
        // the new one.
        CRect area = size;
        CRect next = placed;
        // The base sets the view and the mouseable area; this one would only come back here.
        TQControl::setViewSize(next);
        area.unite(placed);
        invalidRect({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1});
    }
    const int64_t sx = tqTruncate(tqRelaxedLoad(*sourceXValue)), sy = tqTruncate(tqRelaxedLoad(*sourceYValue));
    if (sx != sourceX) {
        sourceX = sx;
        setDirty(true);
    }
    if (sy != sourceY) {
        sourceY = sy;
        setDirty(true);
    }
    if (alphaValue && tqRelaxedLoad(*alphaValue) != lastAlpha) {
        lastAlpha = tqRelaxedLoad(*alphaValue);
        setDirty(true);
    }
}

void TQImage::update(CDrawContext*) {
    updateExternScaleAndOffset();
    updateInfo();
}

// ---- drawing ---------------------------------------------------------------------------------------

CLayerImage TQImage::getLayerImage() const {
    CLayerImage facts;
    facts.bitmap = bitmap;
    facts.offset = {sourceX, sourceY};
    facts.keyed = getTransparency();
    // Only the low eight bits count: 255 is fully opaque, 128 about half, and 256 wraps to 0.
    if (alphaBlend && alphaValue)
        facts.opacity = (tqTruncate(tqRelaxedLoad(*alphaValue)) & 0xff) / 255.0;
    return facts;
}

void TQImage::draw(CDrawContext* context) {
    if (!isVisible() || sourceX < 0 || sourceY < 0)
        return;
    drawArea(context, size);
}

void TQImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!isVisible() || sourceX < 0 || sourceY < 0)
        return;
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty())
        return;
    drawArea(context, area);
}

void TQImage::drawArea(CDrawContext* context, const CRect& area) {
    // Without a hover bitmap the normal one stays while the pointer is over the image.
    CBitmap* shown = hovering && hoverBitmap ? hoverBitmap : bitmap;
    if (!shown)
        return;
    CRect part = area;
    // The source point moves with the clipped corner, so a partial redraw matches a whole one:
    // with the view at 100, the area at 130 and sourceX 40, reading starts at 70.
    const CPoint from{CCoord(sourceX + (area.left - size.left)), CCoord(sourceY + (area.top - size.top))};
    // The order matters: alpha blending wins over transparency, and both win over tiling, so an
    // image repeats only when neither applies.
    if (alphaBlend && alphaValue) {
        shown->drawAlphaBlend(context, part, from,
                              static_cast<unsigned char>(tqTruncate(tqRelaxedLoad(*alphaValue)) & 0xff));
    } else if (getTransparency()) {
        shown->drawTransparent(context, part, from);
    } else if (tileWidth > 0) {
        // The tiles stay where a whole draw puts them; each is drawn only where it meets area. A
        // negative pitch would never reach the right edge and draws as no tiling.
        for (CCoord left = size.left; left < size.right; left += tileWidth) {
            // The last tile is cut at the right edge: a view of 0..100 with pitch 40 gets 0..40,
            // 40..80 and 80..100.
            const CRect tile{left, size.top, std::min<CCoord>(left + tileWidth, size.right), size.bottom};
            CRect piece = tile;
            piece.bound(area);
            if (piece.isEmpty())
                continue;
            // The source is counted from this tile's left edge, so each repeat starts at sourceX;
            // a piece at 50 in the tile starting at 40 reads from sourceX + 10.
            shown->draw(context, piece, {CCoord(sourceX + (piece.left - left)), from.y});
        }
    } else {
        shown->draw(context, part, from);
    }
}

// ---- mouse -----------------------------------------------------------------------------------------

bool TQImage::hitTest(const CPoint& where, long) { return mouseActive && inside(size, where); }

MouseResult TQImage::onMouseDown(CPoint& where, const long&, unsigned) {
    // Tests the mouseable area, which can differ from the view rectangle that hitTest uses.
    if (!mouseActive || !inside(getMouseableArea(), where))
        return kMouseNotHandled;
    if (notifyTarget)
        notifyTarget->notify(this, "mousedown");
    return kMouseHandled;
}

MouseResult TQImage::onMouseEntered(CPoint&, const long&) {
    hovering = true;
    // With no hover bitmap the picture does not change, so no redraw is asked for.
    if (hoverBitmap)
        setDirty(true);
    return kMouseHandled;
}

MouseResult TQImage::onMouseExited(CPoint&, const long&) {
    hovering = false;
    if (hoverBitmap)
        setDirty(true);
    return kMouseHandled;
}

// ---- background image ------------------------------------------------------------------------------

TQBackgroundImage::TQBackgroundImage(const CRect& rect, CControlListener* l, int t, TQFrame* f, CBitmap* background)
    : TQControl(rect, l, t, f) {
    setBackground(background);
}

void TQBackgroundImage::draw(CDrawContext* context) {
    if (!isVisible() || !getBackground())
        return;
    CRect area = size;
    getBackground()->draw(context, area, offset);
}

void TQBackgroundImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!isVisible() || !getBackground())
        return;
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty())
        return;
    // Shifted by the clipped distance so that the part lines up with a whole draw: offset 5 and an
    // area starting 20 into the view read from 25.
    getBackground()->draw(context, area, {offset.x + (area.left - size.left), offset.y + (area.top - size.top)});
}

MouseResult TQBackgroundImage::onMouseDown(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
