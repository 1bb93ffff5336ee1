/*
 * Edits a range held in two places: value and maxValue in the control, and the float cells it
 * points to, which it reads but does not write. Drawing and update take new numbers from the
 * cells, while a mouse drag changes the control's own numbers and calls the listener, which has to
 * carry them to the cells. A press decides whether the minimum, the maximum or the whole range is
 * dragged, and the moves that follow rely on that choice until the release.
 */
#include "gui/TQMinMaxControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

TQMinMaxControl::TQMinMaxControl(CRect size, CControlListener* listener, int minT, int maxT, TQFrame* frame)
    : TQControl(size, listener, minT, frame), minTag(minT), maxTag(maxT) {}

TQMinMaxControl::~TQMinMaxControl() = default;

CCoord TQMinMaxControl::minHandleWidth(bool hitTest) const {
    return minHandleBitmap ? minHandleBitmap->getWidth() : hitTest ? 5 : 2;
}

CCoord TQMinMaxControl::maxHandleWidth(bool hitTest) const {
    return maxHandleBitmap ? maxHandleBitmap->getWidth() : hitTest ? 5 : 2;
}

// Without wrapping, both handles share the width left after their own widths, and maxX adds the
// minimum handle's width, so equal values put them side by side. In a 100-pixel view with 10-pixel
// handles, 0.5 puts the minimum at 40 and the maximum at 50. With wrapping each handle travels
// alone, and both stand at 45.
CCoord TQMinMaxControl::minX(bool hitTest) const {
    const CCoord width = size.right - size.left, wMin = minHandleWidth(hitTest), wMax = maxHandleWidth(hitTest);
    if (wrapAllowed)
        return size.left + CCoord(float(width - wMin) * value);
    return size.left + CCoord(float(width - wMin - wMax) * value);
}

CCoord TQMinMaxControl::maxX(bool hitTest) const {
    const CCoord width = size.right - size.left, wMin = minHandleWidth(hitTest), wMax = maxHandleWidth(hitTest);
    if (wrapAllowed)
        return size.left + CCoord(float(width - wMax) * maxValue);
    return size.left + wMin + CCoord(float(width - wMax - wMin) * maxValue);
}

void TQMinMaxControl::draw(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    if (CBitmap* b = getBackground()) {
        CRect r = size;
        b->draw(context, r, CPoint());
    }
    // The cells win over the control's own numbers, and must be read before the handle positions
    // are computed from them.
    if (minCell)
        value = *minCell;
    if (maxCell)
        maxValue = *maxCell;
    if (progressCell)
        progressValue = *progressCell;
    const CCoord wMin = minHandleWidth(false), wMax = maxHandleWidth(false);
    const CCoord x0 = minX(false), x1 = maxX(false);
    if (minHandleBitmap && minCell) {
        CRect r{x0, size.top, x0 + wMin, size.bottom};
        minHandleBitmap->draw(context, r, CPoint());
    }
    if (maxHandleBitmap && maxCell) {
        CRect r{x1, size.top, x1 + wMax, size.bottom};
        maxHandleBitmap->draw(context, r, CPoint());
    }
    // The wrapped bar runs from the right side of the maximum handle to the left side of the
    // minimum handle. Equal values draw no bar in either branch.
    if (wrapAllowed && value > maxValue) {
        CRect r{x1 + wMax, size.top, x0, size.bottom};
        if (!r.isEmpty()) {
            if (wrapBitmap) {
                wrapBitmap->draw(context, r, CPoint());
            } else {
                context->setFillColor(wrapColour);
                context->drawRect(CRect{r.left, r.top + rangeInset, r.right, r.bottom - rangeInset}, kStyleFilled);
            }
        }
    } else if (value < maxValue) {
        CRect r{x0 + wMin, size.top + rangeInset, x1, size.bottom - rangeInset};
        if (!r.isEmpty()) {
            if (rangeBitmap) {
                rangeBitmap->drawAlphaBlend(context, r, CPoint(), rangeAlpha);
            } else {
                context->setFillColor(rangeColour);
                context->drawRect(r, kStyleFilled);
            }
            if (progressCell) {
                // Progress uses the same scale as the handles: in a 100-pixel view starting at 0
                // with 10-pixel handles, 0.5 ends at 10 + 40 = 50. A progress before the minimum
                // gives an empty rectangle and is not drawn.
                const CCoord end =
                    size.left + wMin + CCoord(float(size.right - (wMax + wMin + size.left)) * progressValue);
                CRect p{x0 + wMin, size.top + progressInset, end, size.bottom - progressInset};
                if (!p.isEmpty()) {
                    if (progressBitmap) {
                        progressBitmap->draw(context, p, CPoint());
                    } else {
                        context->setFillColor(progressColour);
                        context->drawRect(p, kStyleFilled);
                    }
                }
            }
        }
    }
    setDirty(false);
}

MouseResult TQMinMaxControl::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible())
        return kMouseNotHandled;
    lastMouse = where;
    dragging = draggingMin = movingRange = false;
    const CCoord wMin = minHandleWidth(true), wMax = maxHandleWidth(true);
    const CCoord x0 = minX(true), x1 = maxX(true);
    const bool insideY = where.y >= size.top && where.y <= size.bottom;
    // A press left of the minimum handle takes it at whatever height, and one right of the maximum
    // handle takes that; only on a handle itself does y count. The minimum is tested first and
    // wins where they overlap.
    if (where.x < x0 || (where.x >= x0 && where.x <= x0 + wMin && insideY)) {
        draggingMin = dragging = true;
        setTag(minTag);
    } else if (where.x > x1 + wMax || (where.x >= x1 && where.x <= x1 + wMax && insideY)) {
        dragging = true;
        setTag(maxTag);
    } else if (minCell && maxCell) {
        if (*maxCell == 1.0f && *minCell == 0.0f) {
            // The full range: the nearer handle (the maximum on a tie).
            if (std::llabs(where.x - x0) < std::llabs(where.x - x1)) {
                draggingMin = true;
                setTag(minTag);
            } else {
                setTag(maxTag);
            }
            dragging = true;
        } else {
            // The width is kept in whole steps so that rounding cannot change it while the range
            // moves. With 16 steps, 0.25 and 0.75 become steps 4 and 11, a width of 7.
            rangeSteps = int32_t(*maxCell * float(steps - 1) + 0.5f) - int32_t(*minCell * float(steps - 1) + 0.5f);
            movingRange = dragging = true;
        }
    }
    // The menu opens at the pointer and returns before the edit is begun.
    if ((buttons & kMouseRight) && menu) {
        const CRect old = menu->getViewSize();
        CRect r{where.x, where.y, where.x + (old.right - old.left), where.y + (old.bottom - old.top)};
        menu->setViewSize(r);
        menu->setVisible(true);
        CRect area = getMouseableArea();
        menu->showModal(TQModalMode(2), &where, getTag(), &area, false);
        menu->setAdditionalID(getTag());
        menu->setAdditionalIDOffset(0);
        return kMouseHandledNoTracking;
    }
    TQBeginEdit();
    if (sendsEdits)
        beginEdit();
    showInfo();
    return kMouseHandled;
}

// Step 0 is exactly 0 and the others lie in the middle of their step: with 16 steps, step 1 gives
// 1.5 / 16 = 0.09375 and step 15 gives 0.96875.
float TQMinMaxControl::stepValue(int32_t k) const { return k == 0 ? 0.0f : (float(k) + 0.5f) / float(steps); }

float TQMinMaxControl::positionOf(CCoord x) const {
    const CCoord width = size.right - size.left;
    float p = x > size.right ? 1.0f : x < size.left || width <= 0 ? 0.0f : float(x - size.left) / float(width);
    if (steps != 0)
        p = stepValue(int32_t(float(steps - 1) * p + 0.5f));
    return p;
}

MouseResult TQMinMaxControl::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!(buttons & (kMouseLeft | kMouseRight)) || !dragging)
        return kMouseNotHandled;
    const CCoord dx = where.x - lastMouse.x;
    lastMouse = where;
    const float p = positionOf(where.x);
    const float lo = getMin(), hi = getMax();
    if (movingRange) {
        const CCoord width = size.right - size.left;
        if (!minCell || !maxCell || width <= 0) {
            setDirty(true);
            return kMouseHandled;
        }
        const float d = float(dx) / float(width);
        // The shift since the last move is added to the cells, so the range advances only if the
        // listener has stored the previous result there. A move that would pass either limit is
        // dropped whole, which keeps the width.
        float newMax = *maxCell + d, newMin = *minCell + d;
        if (newMax > hi || newMin < lo) {
            setDirty(true);
            return kMouseHandled;
        }
        if (steps != 0) {
            const int32_t kMin = int32_t(float(steps - 1) * newMin + 0.5f);
            newMin = stepValue(kMin);
            newMax = stepValue(kMin + rangeSteps);
        }
        value = std::clamp(newMin, 0.0f, 1.0f);
        maxValue = std::clamp(newMax, 0.0f, 1.0f);
    } else if (draggingMin) {
        value = std::max(std::min(p, hi), lo);
        // When the handles meet, pushOther decides: with a maximum of 0.6, dragging the minimum to
        // 0.7 either takes the maximum along to 0.7 or stops the minimum at 0.6.
        if (!wrapAllowed && value > maxValue) {
            if (pushOther)
                maxValue = value;
            else
                value = maxValue;
        }
    } else {
        maxValue = std::max(std::min(p, hi), lo);
        if (!wrapAllowed && maxValue < value) {
            if (pushOther)
                value = maxValue;
            else
                maxValue = value;
        }
    }
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQMinMaxControl::onMouseUp(CPoint&, const long&, unsigned) {
    dragging = false;
    if (listener)
        listener->valueChanged(this);
    // Closes the edit that onMouseDown began under the same condition.
    if (sendsEdits)
        endEdit();
    setDirty(true);
    return kMouseHandled;
}

void TQMinMaxControl::onMouseCancelled(unsigned) {
    dragging = false;
    setDirty(true);
}

void TQMinMaxControl::update(CDrawContext*) {
    if (!isVisible())
        return;
    // Cell changes are polled only while idle; during a drag the mouse handlers mark the control
    // dirty themselves.
    if (!dragging && ((minCell && *minCell != value) || (maxCell && *maxCell != maxValue) ||
                      (progressCell && *progressCell != progressValue)))
        setDirty(true);
    updateInfo();
}
