/*
 * Renders two kinds of curve into a pixel image and copies that image to the screen. In both views
 * update computes a new image and marks the view dirty, while draw and drawRect show it and clear
 * the mark. The wave view renders again when a bound cell differs from the value it last recorded,
 * or when its pixels are gone. The scope view hands over frames through its rendered flag: update
 * sets it, and no further frame is rendered until a draw has cleared it.
 */
#include "gui/TQWaveViews.h"

#include <algorithm>
#include <cmath>

#include "foundation/TQLIB.h"
#include "foundation/TQWaveTables.h"
#include "gui/TQRawBlit.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// A comparison with a NaN counts as equal.
bool differs(float a, float b) { return a < b || a > b; }

// A view that only moves keeps its image. A new width or height drops it, and the comparison has
// to come before setSize, which gives the drawer the new rectangle.
void followSize(TQBufferDraw& drawer, const CRect& rect) {
    const bool resized = rect.right - rect.left != drawer.rect.right - drawer.rect.left ||
                         rect.bottom - rect.top != drawer.rect.bottom - drawer.rect.top;
    drawer.setSize(rect);
    if (resized)
        drawer.rawBlit->dealloc();
}

// Copies the part of update inside size from the drawer's offscreen.
void copyPart(TQBufferDraw& drawer, CDrawContext* context, const CRect& size, const CRect& update) {
    if (!drawer.rawBlit->offscreen)
        return;
    CRect part = update;
    // Clipped to the view first, then shifted to image coordinates: with the view at (100, 50), a
    // part starting at (110, 60) is read from (10, 10).
    part.bound(size);
    if (!part.isEmpty())
        drawer.rawBlit->offscreen->copyFrom(context, part, CPoint{part.left - size.left, part.top - size.top}, false,
                                            -1);
}

}  // namespace

// ---- TQWaveFormView

TQWaveFormView::TQWaveFormView(CRect size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame), drawer(size) {
    // 16 steps of the library's shared generator, each x / 2^31.
    int32_t x = TQLIB::randStart.load(std::memory_order_relaxed);
    for (float& v : randomValues) {
        x = TQLIB::randStep(x);
        v = float(double(x) * (1.0 / 2147483648.0));
    }
    // Storing the state back lets the next view continue the sequence instead of repeating these
    // 16 steps.
    TQLIB::randStart.store(x, std::memory_order_relaxed);
}

TQWaveFormView::~TQWaveFormView() = default;

void TQWaveFormView::setColors(CColor curve, CColor background, CColor fill) {
    drawer.setColors(curve, background, fill);
}

// With a plain != a cell holding NaN would differ from its own recorded copy for ever and cause a
// render at every update.
bool TQWaveFormView::cellsChanged() const {
    return (rateCell && differs(*rateCell, lastRate)) || (shapeCell && differs(*shapeCell, lastShape));
}

// Both cells are recorded before the shape is checked, so a shape that is refused counts as seen
// and is not tried again until it changes.
void TQWaveFormView::updateGraphBuffer() {
    if (shapeCell)
        lastShape = *shapeCell;
    if (rateCell)
        lastRate = *rateCell;
    // Written as a negated range so that NaN is refused too, before the conversion to int. The
    // fraction is cut off: -0.5 gives shape 0 and 4.9 gives shape 4.
    if (!(lastShape > -1.0f && lastShape < 5.0f))
        return;  // the old image stays
    const int shape = int(lastShape);
    const float* table = nullptr;
    long L = 1024;
    switch (shape) {
    case 0: table = getSineTable(); break;
    case 1: table = getPureSquare(); break;
    case 2: table = getSawTable(); break;
    case 3: table = getTriTable(); break;
    default: table = randomValues; L = 16;
    }
    const long W = long(drawer.rect.right - drawer.rect.left);
    if (W > 0 && drawer.buffer && table) {
        // Rates outside 0 to 1 would leave no width (or a negative one) for a cycle.
        const float rate = lastRate >= 0.0f ? std::min(lastRate, 1.0f) : 0.0f;
        // Table entries per column. With W = 200, rate 0 spreads a cycle over 190 columns (about
        // 5.4 entries each), rate 0.5 over 100 and rate 1 over 10.
        const float step = float(L) / ((rate * -0.9f + 0.95f) * float(W));
        float p = 0.0f;
        for (long c = 0; c < W; ++c) {
            // p is wrapped only once it exceeds L, so it can stand exactly at L here, one past the
            // last entry.
            long index = long(p);
            if (index >= L)
                index = 0;  // the first value once more
            drawer.buffer[c] = table[index] * 0.5f + 0.5f;
            p += step;
            if (p > float(L))
                p -= float(L);
            // Needed when one step spans several cycles: at W = 4 and rate 1 the step is about
            // 5120, and a single subtraction of 1024 still leaves p far beyond the table.
            if (p > float(L))
                p = std::fmod(p, float(L));
        }
    }
    drawer.bufferDrawFillBipolarRaw();
    drawer.rawBlit->drawFadingFrame(frameColor, frameWidth);
}

void TQWaveFormView::update(CDrawContext*) {
    if (!isVisible())
        return;
    if (cellsChanged()) {
        updateGraphBuffer();
        setDirty(true);
    }
}

void TQWaveFormView::show(CDrawContext* context, const CRect& part) {
    TQRawBlit* blit = drawer.rawBlit;
    if (cellsChanged()) {
        if (!blit->pixels)
            blit->draw(context, size, CPoint());
        else
            copyPart(drawer, context, size, part);
        update(context);
    }
    // Also reached with unchanged cells, for instance after a resize, so the curve is computed
    // here without asking cellsChanged.
    if (!blit->pixels) {
        blit->draw(context, size, CPoint());
        updateGraphBuffer();
    }
    copyPart(drawer, context, size, part);
    // Must stay last, because the update call above may have set the view dirty again.
    setDirty(false);
}

void TQWaveFormView::draw(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    show(context, size);
}

void TQWaveFormView::drawRect(CDrawContext* context, const CRect& update) {
    if (!context || !checkUpdate(update) || !isVisible())
        return;
    show(context, update);
}

void TQWaveFormView::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    followSize(drawer, rect);
}

// ---- TQScopeView

TQScopeView::TQScopeView(CRect size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame), autoDrawer(size, nullptr, nullptr, 0) {}

TQScopeView::~TQScopeView() = default;

void TQScopeView::setColors(CColor curve, CColor background, CColor fill) {
    autoDrawer.setColors(curve, background, fill);
}

void TQScopeView::update(CDrawContext*) {
    if (!isVisible() || rendered)
        return;
    // A source shorter than the view renders nothing: the last image stays.
    if (!autoDrawer.prepareDraw())
        return;
    switch (fillMode) {
    case 2: autoDrawer.bufferDrawFillBipolarRaw(); break;
    case 1: autoDrawer.bufferDrawFillInvertRaw(); break;
    case 0: autoDrawer.bufferDrawFillRaw(0); break;
    default: break;
    }
    // Set only after a successful prepareDraw, so a source that was too short is tried again at
    // the next update.
    rendered = true;
    setDirty(true);
}

// Gives the first draw a curve to show even if no update ran before it. The pixels are requested
// before update renders.
void TQScopeView::firstDraw(CDrawContext* context) {
    if (initialised)
        return;
    if (!autoDrawer.rawBlit->pixels)
        autoDrawer.rawBlit->draw(context, size, CPoint());
    update(context);
    initialised = true;
}

void TQScopeView::draw(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    firstDraw(context);
    autoDrawer.rawBlit->draw(context, size, CPoint());
    // Frees update to render the next frame; while the flag stays set, update returns at once.
    rendered = false;
    setDirty(false);
}

void TQScopeView::drawRect(CDrawContext* context, const CRect& update) {
    if (!context || !checkUpdate(update) || !isVisible())
        return;
    firstDraw(context);
    if (autoDrawer.rawBlit->offscreen)
        copyPart(autoDrawer, context, size, update);
    else
        autoDrawer.rawBlit->draw(context, size, CPoint());
    rendered = false;
    setDirty(false);
}

void TQScopeView::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    followSize(autoDrawer, rect);
}
