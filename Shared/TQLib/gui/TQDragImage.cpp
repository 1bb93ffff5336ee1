/*
 * Moves the whole view during a drag instead of shifting an image inside it. A press sets
 * dragging, each move shifts the view by the pointer's step, and goHome ends the drag for both a
 * release and a cancel. Both draw entry points hand a part of the view to paint, which picks
 * bitmap and blending from the flags and draws nothing at rest. value is written before each
 * listener call, so the listener can tell the stage from it.
 */
#include "gui/TQDragImage.h"

#include <cmath>

#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

TQDragImage::TQDragImage(CRect size, CControlListener* listener, int tag, TQFrame* frame, CBitmap* image)
    : TQControl(size, listener, tag, frame), bitmap(image), homeRect(size) {
    type = kTQControlImage;
}

TQDragImage::~TQDragImage() = default;

void TQDragImage::paint(CDrawContext* context, const CRect& part) {
    CBitmap* b = useAltBitmap && altBitmap ? altBitmap : bitmap;
    if (!b)
        return;
    CRect r = part;
    // The source point follows the part's offset in the view, so a partial redraw copies the
    // matching pixels. A part 10 right of size.left at the view's top, with sourceY 40, reads from
    // {10, 40}.
    const CPoint from{part.left - size.left, sourceY + (part.top - size.top)};
    if (dragging) {
        if (alphaBlend) {
            // fmod keeps a huge alpha within int64_t, so the cast is defined; then the low byte
            // counts: 300 draws as 44, -1 as 255.
            const float a = std::isfinite(alpha) ? std::trunc(alpha) : 0.0f;
            b->drawAlphaBlend(context, r, from, uint8_t(int64_t(std::fmod(a, 4294967296.0f)) & 255));
        } else if (getTransparency()) {
            b->drawTransparent(context, r, from);
        } else {
            b->draw(context, r, from);
        }
        if (showCaption) {
            context->setFontColor(fontColor);
            context->drawString(caption.c_str(), size, 0, kAlignCenter);
        }
    } else if (hovering && hoverAlpha != 0) {
        b->drawAlphaBlend(context, r, from, uint8_t(hoverAlpha & 255));
    }
}

void TQDragImage::draw(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    paint(context, size);
    setDirty(false);
}

void TQDragImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!isVisible() || !context)
        return;
    CRect part = updateRect;
    part.bound(size);
    if (!part.isEmpty())
        paint(context, part);
    setDirty(false);
}

MouseResult TQDragImage::onMouseDown(CPoint& where, const long&, unsigned) {
    if (where.x < size.left || where.x > size.right || where.y < size.top || where.y > size.bottom ||
        !getMouseEnabled())
        return kMouseNotHandled;
    TQBeginEdit();
    dragging = true;
    lastMouse = where;
    value = -1.0f;
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}

MouseResult TQDragImage::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!dragging || buttons == 0)
        return kMouseNotHandled;
    const CCoord dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
    lastMouse = where;
    value = 0.0f;
    if (listener)
        listener->valueChanged(this);
    // Worked out after the listener call, so the step is added to whatever position the listener
    // leaves.
    CRect moved{size.left + dx, size.top + dy, size.right + dx, size.bottom + dy};
    if (!(moved == size)) {
        // The union also repaints the place the view has just left.
        CRect both = size;
        both.unite(moved);
        setViewSize(moved);
        invalidRect(both);
    }
    return kMouseHandled;
}

void TQDragImage::goHome() {
    dragging = false;
    CRect both = size;
    both.unite(homeRect);
    // A copy, because setViewSize takes a non-const reference and homeRect must survive for the
    // next drag.
    CRect home = homeRect;
    setViewSize(home);
    invalidRect(both);
}

MouseResult TQDragImage::onMouseUp(CPoint&, const long&, unsigned) {
    goHome();
    value = 1.0f;
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}

void TQDragImage::onMouseCancelled(unsigned) {
    // The listener is not called, so value keeps what the last stage wrote.
    goHome();
    setDirty(true);
}

MouseResult TQDragImage::onMouseEntered(CPoint& where, const long&) {
    const CRect& area = getMouseableArea();
    if (where.x < area.left || where.x > area.right || where.y < area.top || where.y > area.bottom)
        return kMouseNotHandled;
    hovering = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQDragImage::onMouseExited(CPoint&, const long&) {
    hovering = false;
    setDirty(true);
    return kMouseHandled;
}

void TQDragImage::update(CDrawContext*) { updateInfo(); }
