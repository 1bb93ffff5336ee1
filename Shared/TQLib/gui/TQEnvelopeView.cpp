/*
 * Turns five envelope values into one height per pixel column and shows the result through a curve
 * drawer. In both views update compares the cells with lastValues and recomputes only after a
 * difference; a null cell is skipped and keeps its last value. TQAHDSRView computes heights in
 * update and renders them on each draw, whereas TQEnvelopeView renders as soon as the curve is
 * computed and its draw only copies pixels.
 */
#include "gui/TQEnvelopeView.h"

#include <algorithm>
#include <cmath>

#include "gui/TQFrame.h"
#include "gui/TQRawBlit.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

namespace {

// trunc(v) kept within ±1e9; NaN gives 0.
long truncLong(float v) {
    if (!(v == v))
        return 0;
    // The limits keep the cast within the range of a 32-bit long.
    return long(std::clamp(v, -1e9f, 1e9f));
}

// A comparison with a NaN counts as equal.
bool differs(float a, float b) { return a < b || a > b; }

}  // namespace

void tqEnvelopeCurve(float* b, long W, const float v[5], bool attackAtLeastOne) {
    if (!b || W < 1)
        return;
    // Columns per unit. With W 200, u is 40; A 0.5, H 0, D 0.5, S 0.5 and R 1 give attack 0-20,
    // decay 20-40, sustain 40-160 and release 160-200. c runs on through the segments, so each
    // starts where the one before stopped.
    const float u = float(W) * 0.2f;
    const float A = v[0], H = v[1], D = v[2], S = v[3], R = v[4];
    long c = 0;
    // Every segment stops at the width: the buffer holds W + 1 values.
    auto end = [&](long e) { return std::min(e, W); };

    long na = truncLong(A * u);
    // One attack column puts a 0 in b[0], so the curve starts at the bottom even when A is 0.
    if (attackAtLeastOne && na == 0)
        na = 1;
    if (na > 0) {
        const float inv = 1.0f / float(na);
        for (; c < end(na); ++c)
            b[c] = float(c) * inv;
    }
    const long holdEnd = na + truncLong(H * u);
    for (; c < end(holdEnd); ++c)
        b[c] = 1.0f;
    const float d = D * u;
    const float decaySlope = d != 0.0f ? (1.0f - S) / d : 0.0f;
    const long decayEnd = holdEnd + truncLong(d);
    for (long k = 0; c < end(decayEnd); ++c, ++k)
        b[c] = 1.0f - float(k) * decaySlope;
    // Sustain takes what the other four lengths leave of the five units, which places the release
    // at the right end.
    const long sustainEnd = std::min(W, decayEnd + truncLong(u * (5.0f - (A + H + D + R))));
    for (; c < sustainEnd; ++c)
        b[c] = S;
    const long n = W - sustainEnd;
    // n is 0 when sustain reaches the width; the release loop then has no column to fill.
    const float releaseSlope = n != 0 ? S / float(n) : 0.0f;
    for (long k = 0; c < W; ++c, ++k)
        b[c] = S - float(k) * releaseSlope;
}

// ---- TQAHDSRView

TQAHDSRView::TQAHDSRView(CRect& size, CControlListener* listener, int tag, TQFrame* frame, bool)
    : TQControl(size, listener, tag, frame), drawer(size) {}

TQAHDSRView::~TQAHDSRView() {
    if (offscreenBitmap)
        offscreenBitmap->forget();
}

void TQAHDSRView::createOffScreen() {
    if (offscreenBitmap)
        offscreenBitmap->forget();
    // The view holds one reference to the bitmap, given back by forget here or in the destructor.
    offscreenBitmap = frame ? new CBitmap(*frame, long(size.right - size.left), long(size.bottom - size.top)) : nullptr;
}

// The view's width, but never more than the drawer's buffer holds.
void TQAHDSRView::updateBuffer() {
    const long W = std::min(long(size.right - size.left), long(drawer.rect.right - drawer.rect.left));
    tqEnvelopeCurve(drawer.buffer, W, lastValues, false);
}

void TQAHDSRView::update(CDrawContext*) {
    // Leaving before the comparison keeps lastValues old, so a change made while hidden is found
    // by the first update after the view is shown.
    if (!isVisible())
        return;
    float* cells[5] = {attackCell, holdCell, decayCell, sustainCell, releaseCell};
    bool changed = false;
    for (int i = 0; i < 5; ++i)
        if (cells[i] && differs(*cells[i], lastValues[i]))
            changed = true;
    if (!changed)
        return;
    for (int i = 0; i < 5; ++i)
        if (cells[i])
            lastValues[i] = *cells[i];
    updateBuffer();
    setDirty(true);
}

void TQAHDSRView::draw(CDrawContext* context) {
    if (!visible)
        return;
    drawer.bufferDrawFillRaw(0);
    drawer.rawBlit->draw(context, drawer.rect, CPoint());
    setDirty(false);
}

MouseResult TQAHDSRView::onMouseDown(CPoint& where, const long&, unsigned) {
    if (where.x < size.left || where.x > size.right || where.y < size.top || where.y > size.bottom || !visible ||
        !attackCell)
        return kMouseNotHandled;
    lastMouse = where;
    return kMouseHandledNoTracking;
}

MouseResult TQAHDSRView::onMouseMoved(CPoint&, const long&, unsigned) {
    setDirty(true);
    return kMouseHandled;
}

// ---- TQEnvelopeView

TQEnvelopeView::TQEnvelopeView(CRect size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame), drawer(size) {}

TQEnvelopeView::~TQEnvelopeView() = default;

void TQEnvelopeView::setColors(CColor curve, CColor background, CColor fill) {
    drawer.setColors(curve, background, fill);
}

void TQEnvelopeView::updateGraphBuffer() {
    const long W = long(drawer.rect.right - drawer.rect.left);
    if (!drawer.buffer || W < 1)
        return;
    tqEnvelopeCurve(drawer.buffer, W, lastValues, true);
    // The release stops one step short of zero, at 0.0125 for S 0.5 over 40 columns; this brings
    // the last column down to the bottom.
    drawer.buffer[W - 1] = 0.0f;
    drawer.bufferDrawFillRaw(0);
}

void TQEnvelopeView::update(CDrawContext*) {
    // Without pixels the cells are not compared either, so the change is still pending once the
    // memory exists.
    if (!isVisible() || !drawer.rawBlit->pixels)
        return;
    float* cells[5] = {attackCell, holdCell, decayCell, sustainCell, releaseCell};
    bool changed = false;
    for (int i = 0; i < 5; ++i)
        if (cells[i] && differs(*cells[i], lastValues[i])) {
            lastValues[i] = *cells[i];
            changed = true;
        }
    if (changed) {
        updateGraphBuffer();
        setDirty(true);
    }
    updateInfo();
}

void TQEnvelopeView::draw(CDrawContext* context) {
    if (!isVisible())
        return;
    drawer.rawBlit->draw(context, drawer.rect, CPoint());
    setDirty(false);
}

void TQEnvelopeView::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    // Compared before setSize overwrites the drawer's old rectangle. A mere move keeps the pixels,
    // while a new size drops them because they were made for the old dimensions.
    const bool resized = rect.right - rect.left != drawer.rect.right - drawer.rect.left ||
                         rect.bottom - rect.top != drawer.rect.bottom - drawer.rect.top;
    drawer.setSize(rect);
    if (resized)
        drawer.rawBlit->dealloc();
}
