/*
 * Turns mouse and wheel input on a row of steps into direct writes to the line's value array and
 * draws the result. The handlers fetch the array through values() and stop when it is null, so the
 * line is only used once it is known to fit. A press decides how the gesture continues and leaves
 * that in mouseIsDown, dragged, toggledOnDown, pressedStep and paintValue, which the move and
 * release handlers read.
 */
#include "models/views/TQBtnLineView.h"

#include "models/TQBtnLine.h"
#include "models/views/TQStepColumns.h"

using namespace VSTGUI;

namespace {

// Tested with a plain &, so either the right button or Control alone is enough to clear.
constexpr long kClearButtons = kMouseRight | kKeyControl;

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

TQBtnLineView::TQBtnLineView(CRect size, CControlListener* l, int t, TQFrame* f) : TQControl(size, l, t, f) {}

float* TQBtnLineView::values() const { return tqsteps::currentLine(line, mouseableArea); }

long TQBtnLineView::stepAt(const CPoint& p) const {
    return values() ? tqsteps::stepUnder(mouseableArea, line->steps, p) : -1;
}

void TQBtnLineView::notify() {
    if (notifyListener && listener)
        listener->valueChanged(this);
}

void TQBtnLineView::oneHot(float* v, unsigned long step) {
    // Read before the loop wipes it: an old value of 1 ends as 0, so a second click empties the
    // line, and an old 0 ends as 1.
    const float old = v[step];
    for (unsigned long i = 0; i < line->steps; ++i)
        v[i] = 0.0f;
    v[step] = 1.0f - old;
}

void TQBtnLineView::update(CDrawContext* context) {
    if (line) {
        if (line->position != lastPosition || line->currentLine != lastLine)
            setDirty(true);
        lastPosition = line->position;
        lastLine = line->currentLine;
    }
    TQControl::update(context);
}

void TQBtnLineView::draw(CDrawContext* context) {
    setDirty(false);
    const float* v = values();
    if (!isVisible() || !v || !stepBitmap)
        return;
    // The largest unsigned long stands for no highlighted step, as no step index reaches it.
    const unsigned long highlighted = highlightBitmap ? line->position : ~0ul;
    tqsteps::drawSteps(context, size, v, line->steps, stepBitmap, highlightBitmap, highlighted,
                       zeroBasedFrames ? 0 : 1);
}

MouseResult TQBtnLineView::onMouseDown(CPoint& p, const long& buttons, unsigned) {
    if (!inside(mouseableArea, p) || !isVisible() || !values())
        return kMouseNotHandled;
    dragged = false;
    const long step = stepAt(p);
    if (step < 0)
        return kMouseHandled;
    float* v = values();
    showInfo();
    if (editMode == 1) {
        TQBeginEditChunkClass(line);
        oneHot(v, step);
        notify();
        setDirty(true);
        return kMouseHandledNoTracking;
    }
    TQBeginEditChunkClass(line);
    if (buttons & kClearButtons) {
        if ((buttons & kKeyShift) && attachedMenu) {
            tqsteps::openStepMenu(*this, *attachedMenu, step, p);
            return kMouseHandledNoTracking;
        }
        v[step] = 0.0f;
        // A Control drag without the right button takes the painting branch in onMouseMoved, so
        // the paint value has to be 0 for it to clear too.
        paintValue = 0.0f;
        dragged = true;
    } else if (line->maxValue == 1.0f) {
        v[step] = v[step] < 1.0f ? 1.0f : 0.0f;
        // Keeps the release from stepping the value a second time.
        toggledOnDown = true;
        paintValue = v[step];
    } else {
        // Stepped on release unless a drag paints.
        paintValue = v[step];
        pressedStep = step;
        mouseIsDown = true;
        return kMouseHandled;
    }
    notify();
    setDirty(true);
    pressedStep = step;
    mouseIsDown = true;
    return kMouseHandled;
}

MouseResult TQBtnLineView::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    const long step = mouseIsDown ? stepAt(p) : -1;
    // The pressed step may be gone when the line shrank during the drag.
    if (step < 0 || static_cast<unsigned long>(step) == pressedStep || pressedStep >= line->steps)
        return kMouseHandled;
    float* v = values();
    if (buttons & kMouseRight) {
        v[step] = 0.0f;
    } else {
        // The run from the pointer's step toward the pressed one, that one left out.
        const long towards = pressedStep < static_cast<unsigned long>(step) ? -1 : 1;
        // With step 2 pressed and the pointer on 5, this writes 5, 4 and 3. Covering the whole run
        // fills steps that a fast pointer jumped over.
        for (long i = step; i != static_cast<long>(pressedStep); i += towards)
            v[i] = paintValue;
    }
    notify();
    dragged = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQBtnLineView::onMouseUp(CPoint& p, const long&, unsigned) {
    // One-hot and menu presses return before mouseIsDown is set, so their release ends here.
    if (!mouseIsDown)
        return kMouseHandled;
    const long step = stepAt(p);
    if (step >= 0 && !dragged && !toggledOnDown) {
        line->incValue(static_cast<unsigned long>(step));
        notify();
    }
    mouseIsDown = false;
    toggledOnDown = false;
    setDirty(true);
    return kMouseHandled;
}

void TQBtnLineView::onMouseCancelled(unsigned) {
    mouseIsDown = false;
    setDirty(true);
}

bool TQBtnLineView::onWheel(const CPoint& p, const float& distance, const long&) {
    if (!inside(mouseableArea, p) || !isVisible() || !values())
        return false;
    const long step = stepAt(p);
    // A wheel turn inside the area but on no step is still consumed.
    if (step < 0)
        return true;
    if (editMode == 1)
        oneHot(values(), step);
    else if (distance > 0.0f)
        line->incValue(static_cast<unsigned long>(step));
    else
        line->deIncValue(static_cast<unsigned long>(step));
    notify();
    setDirty(true);
    return true;
}
