/*
 * Shows a value source as a filled curve in a fading frame. update samples the source into the
 * drawer's buffer and renders its raw image; draw and drawRect just copy that image, so a changed
 * source or size needs another update to be rendered.
 */
#include "models/views/TQTableFlexView.h"

#include "gui/TQRawBlit.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQTableFlexView::TQTableFlexView(CRect rect, CControlListener* l, int tag, TQFrame* f)
    : TQControl(rect, l, tag, f), drawer(rect) {}

void TQTableFlexView::setViewSize(CRect& rect, bool) {
    TQControl::setViewSize(rect, true);
    drawer.setSize(rect);
}

void TQTableFlexView::update(CDrawContext*) {
    if (!isVisible())
        return;
    updateGraphBuffer();
    setDirty(true);
}

// Samples the source at the width's even steps (the last short of the last value), fills the
// curve and fades the frame.
void TQTableFlexView::updateGraphBuffer() {
    if (!source)
        return;
    const uint32_t n = source->getSize();
    if (n == 0)
        return;
    const long width = long(drawer.rect.right - drawer.rect.left);
    if (width > 0 && drawer.buffer) {
        // Five values over 8 pixels give a step of 0.5 and positions 0 to 3.5, within the last
        // index 4.
        const float step = float(n - 1) / float(width);
        float position = 0.0f;
        for (long i = 0; i < width; ++i, position += step)
            drawer.buffer[i] = source->getValue(position);
    }
    // The curve is filled first so that the frame lies over it.
    drawer.bufferDrawFillRaw(0);
    drawer.rawBlit->drawFadingFrame(frameColor, frameWidth);
}

void TQTableFlexView::draw(CDrawContext* context) {
    if (isVisible())
        drawer.rawBlit->draw(context, size, CPoint());
    setDirty(false);
}

void TQTableFlexView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible())
        return;
    CRect r = updateRect;
    // Clipped to the view, then offset into the image: with the view at 100, an update from 130
    // starts at image column 30.
    r.bound(size);
    // Without memory yet the raw image makes it and shows nothing.
    drawer.rawBlit->draw(context, r, CPoint{r.left - size.left, r.top - size.top});
    setDirty(false);
}

MouseResult TQTableFlexView::onMouseDown(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
MouseResult TQTableFlexView::onMouseUp(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
MouseResult TQTableFlexView::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
