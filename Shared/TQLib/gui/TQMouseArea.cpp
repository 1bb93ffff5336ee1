/*
 * Turns mouse events over a rectangle into fields that a listener reads. The press, move and wheel
 * handlers take the same path: readButtons stores buttons and keys, place stores the position and
 * makes x the control's value, then tellListener reports. A press sets mouseIsDown, without which
 * moves are ignored, and a release or cancel clears it. With trackHover on, update() polls the
 * frame for the pointer instead.
 */
#include "gui/TQMouseArea.h"

#include <algorithm>

#include "gui/TQFrame.h"

using namespace VSTGUI;

namespace {

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

float bit(long buttons, long mask) { return (buttons & mask) ? 1.0f : 0.0f; }

// The share of the way from low to high; 0 without extent, so the listener never reads inf or NaN.
float share(CCoord p, CCoord low, CCoord high) { return high == low ? 0.0f : float(p - low) / float(high - low); }

}  // namespace

TQMouseArea::TQMouseArea(const CRect& rect, CControlListener* l, int t, TQFrame* f) : TQControl(rect, l, t, f) {
    type = kTQControlMouseArea;
}

TQMouseArea::~TQMouseArea() = default;

// For a rectangle from 10 to 110, a pointer at 60 gives 0.5 and one at 135 gives 1.25, which
// place() cuts to 1 when asked to limit.
float TQMouseArea::xOf(const CPoint& where) const { return share(where.x, size.left, size.right); }

float TQMouseArea::yOf(const CPoint& where) const { return share(where.y, size.top, size.bottom); }

void TQMouseArea::readButtons(long buttons) {
    leftButton = bit(buttons, kMouseLeft);
    rightButton = bit(buttons, kMouseRight);
    shiftKey = bit(buttons, kKeyShift);
    commandKey = bit(buttons, kKeyCommand);
}

void TQMouseArea::place(const CPoint& where, bool limit) {
    x = xOf(where);
    y = yOf(where);
    if (limit) {
        x = std::clamp(x, 0.0f, 1.0f);
        y = std::clamp(y, 0.0f, 1.0f);
    }
    setValue(x);
}

void TQMouseArea::tellListener() {
    if (listener)
        listener->valueChanged(this);
}

MouseResult TQMouseArea::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(size, where) || !isVisible() || !getMouseEnabled())
        return kMouseNotHandled;
    readButtons(buttons);
    place(where, false);
    doubleClick = bit(buttons, kMouseDoubleClick);
    // The listener sees a double-click as doubleClick 1 with leftButton 0, so it does not count as
    // a plain press too. No drag follows, as mouseIsDown is not set.
    if (doubleClick != 0.0f)
        leftButton = 0.0f;
    if (undoMode != 0 && (!undoOnLeftOnly || (buttons & kMouseLeft)))
        TQBeginEdit();
    if (sendsEdits)
        beginEdit();
    tellListener();
    if (doubleClick != 0.0f) {
        doubleClick = 0.0f;
        return kMouseHandledNoTracking;
    }
    mouseIsDown = true;
    return kMouseHandled;
}

MouseResult TQMouseArea::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!mouseIsDown)
        return kMouseHandled;
    readButtons(buttons);
    place(where, clamp);
    tellListener();
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQMouseArea::onMouseUp(CPoint&, const long&, unsigned) {
    leftButton = 0.0f;
    shiftKey = 0.0f;
    // The listener hears of the release while mouseIsDown is still true, with x and y as the last
    // press or move left them.
    tellListener();
    mouseIsDown = false;
    setDirty(true);
    if (sendsEdits)
        endEdit();
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
    return kMouseHandled;
}

void TQMouseArea::onMouseCancelled(unsigned) {
    mouseIsDown = false;
    leftButton = 0.0f;
    shiftKey = 0.0f;
    tellListener();
    setDirty(true);
}

bool TQMouseArea::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!getMouseEnabled() || !inside(size, where) || !wheelEnabled)
        return false;
    readButtons(buttons);
    place(where, false);
    wheelDistance = distance;
    tellListener();
    wheelDistance = 0.0f;
    return true;
}

void TQMouseArea::update(CDrawContext*) {
    if (!trackHover || !isVisible() || !frame)
        return;
    CPoint p;
    if (!frame->getCurrentMouseLocation(p))
        return;
    const bool now = inside(size, p);
    place(p, clamp);
    setOldValue(x);
    // One more notification goes out on the first poll after the pointer has left, since
    // pointerInside still holds the earlier state; after that the polls stay silent.
    if (!now && !pointerInside)
        return;
    pointerInside = now;
    const long buttons = frame->getCurrentMouseButtons();
    shiftKey = bit(buttons, kKeyShift);
    commandKey = bit(buttons, kKeyCommand);
    tellListener();
    setDirty(false);
}
