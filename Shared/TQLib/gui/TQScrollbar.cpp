/*
 * Turns mouse drags, presses and wheel turns into changes of floats that belong to the owner, and
 * draws thumbs from those same floats. The controls keep only pointers to them, so the floats must
 * outlive the controls. In view mode drawing records the thumb's extent, a press is tested against
 * that record, and moves then shift the position by the distance since the previous event. The
 * update call compares the record with a fresh calculation to notice changes made elsewhere.
 * Without a view, the bars compute the thumb from size and position instead.
 */
#include "gui/TQScrollbar.h"

#include <algorithm>
#include <cmath>

#include "gui/TQColours.h"
#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// A missing bitmap counts as height 0, so callers can add up the parts without testing each one.
long heightOf(CBitmap* b) { return b ? b->getHeight() : 0; }

}  // namespace

// ---- shared -------------------------------------------------------------------------------------

TQScrollbarBase::TQScrollbarBase(const CRect& r, CControlListener* l, int tag, TQFrame* f, float& size_,
                                 float& position_)
    : TQControl(r, l, tag, f), size(&size_), position(&position_) {}

// A view 200 high with a virtual height of 500 gives 2.5. A view without height gives 1, which
// avoids the division, and content shorter than the view is also raised to 1 so that the thumb
// share never exceeds the bar. The caller must make sure scrollView is set.
float TQScrollbarBase::viewRatio() const {
    const long h = long(scrollView->getViewSize().bottom - scrollView->getViewSize().top);
    if (h <= 0)
        return 1.0f;
    return std::max(float(scrollView->getVirtualHeight()) / float(h), 1.0f);
}

// A 200 pixel bar at ratio 2.5 gives a thumb of 80. The lower bound keeps the thumb large enough
// to grab, or to hold its bitmaps; on a very short bar it can exceed the bar, which drawViewThumb
// checks for.
long TQScrollbarBase::viewThumbHeight() const {
    const long minimum = thumbTop ? heightOf(thumbTop) + heightOf(thumbMiddle) + heightOf(thumbBottom) : 15;
    return std::max(minimum, long(std::trunc(float(barHeight()) / viewRatio())));
}

// The position scales the free travel, not the bar: with bar 200, thumb 80 and position 0.5 the
// thumb starts 60 below the top, and at 1 it ends exactly at the bottom.
long TQScrollbarBase::viewThumbStart() const {
    return long(getViewSize().top) + long(std::trunc(float(barHeight() - viewThumbHeight()) * *position));
}

long TQScrollbarBase::getScrollBarHeight() { return scrollView ? viewThumbHeight() : barHeight(); }

// The view or the owner can change the position or the content height without telling the bar, so
// the extent is recalculated here and a redraw requested only if it differs from the one last
// drawn.
void TQScrollbarBase::update(CDrawContext* context) {
    if (isVisible() && scrollView) {
        const long start = viewThumbStart();
        if (start != thumbStart || start + viewThumbHeight() != thumbEnd)
            setDirty(true);
    }
    TQControl::update(context);
}

void TQScrollbarBase::drawViewThumb(CDrawContext* context) {
    const CRect& bar = getViewSize();
    const long th = viewThumbHeight();
    thumbStart = viewThumbStart();
    thumbEnd = thumbStart + th;
    // The extent is recorded before this return; otherwise update would find a difference each
    // time and keep asking for redraws of a bar that shows no thumb.
    if (barHeight() <= th)
        return;
    if (!thumbTop) {
        context->setFillColor(kWhiteCColor);
        context->drawRect({bar.left + 1, CCoord(thumbStart), bar.right - 1, CCoord(thumbEnd)}, kStyleFilled);
        return;
    }
    long m = heightOf(thumbMiddle);
    if (twoStateThumb)
        m /= 2;
    // With twoStateThumb and a middle bitmap 40 high, m is 20 and the source starts at row 0 when
    // idle and at row 20 while dragging. The same point is used for the end pieces.
    const CPoint source{0, CCoord(m * (dragging ? 1 : 0))};
    const long topH = heightOf(thumbTop), bottomH = heightOf(thumbBottom);
    CRect top{bar.left + 1, CCoord(thumbStart), bar.right - 1, CCoord(thumbStart + topH)};
    thumbTop->draw(context, top, source);
    if (thumbBottom) {
        CRect bottom{bar.left + 1, CCoord(thumbEnd - bottomH), bar.right - 1, CCoord(thumbEnd)};
        thumbBottom->draw(context, bottom, source);
    }
    // Tiles fill the space between the end pieces and the last is cut there. A height of 0 must be
    // kept out, since y would never advance.
    if (thumbMiddle && m > 0)
        for (long y = thumbStart + topH; y < thumbEnd - bottomH; y += m) {
            CRect tile{bar.left + 1, CCoord(y), bar.right - 1, CCoord(std::min(y + m, thumbEnd - bottomH))};
            thumbMiddle->draw(context, tile, source);
        }
}

// Hit testing uses the extent of the last drawing, so the press is judged against what the user
// sees. A press outside the thumb moves by one thumb share: thumb 80 on bar 200 is a step of 0.4,
// so position 0.5 becomes 0.9 below the thumb or 0.1 above it. When all content fits, nothing
// moves and no drag begins.
MouseResult TQScrollbarBase::viewMouseDown(const CPoint& where, bool& paged) {
    paged = false;
    dragging = true;
    if (viewRatio() <= 1.0f) {
        dragging = false;
        return kMouseHandledNoTracking;
    }
    lastPoint = where;
    const CRect& bar = getViewSize();
    if (bar.left <= where.x && where.x <= bar.right && thumbStart <= where.y && where.y <= thumbEnd)
        return kMouseHandled;
    const float step = float(viewThumbHeight()) / float(barHeight());
    *position = clamp01(where.y >= thumbStart ? *position + step : *position - step);
    setDirty(true);
    scrollView->setDirty(true);
    dragging = false;
    paged = true;
    return kMouseHandledNoTracking;
}

// Pixels are divided by the free travel so that the thumb keeps pace with the pointer: with bar
// 200 and thumb 80, moving 30 pixels adds 30 / 120 = 0.25. Without travel the position stays, but
// the move still counts as handled.
MouseResult TQScrollbarBase::viewMouseMoved(const CPoint& where) {
    if (!dragging)
        return kMouseNotHandled;
    const long travel = barHeight() - viewThumbHeight();
    if (travel > 0)
        *position = clamp01(*position + float(where.y - lastPoint.y) / float(travel));
    lastPoint = where;
    scrollView->setDirty(true);
    setDirty(true);
    return kMouseHandled;
}

bool TQScrollbarBase::wheelToView(const CRect& area, const CPoint& where, float distance, long buttons) {
    if (!scrollView || !inside(area, where))
        return false;
    const CRect& v = scrollView->getViewSize();
    // The pointer is over the bar, not necessarily over the view, so the view is given a point
    // just inside its own top left corner.
    scrollView->onWheel(CPoint{v.left + 1, v.top + 1}, distance, buttons);
    setDirty(true);
    return true;
}

void TQScrollbarBase::notify() {
    if (listener)
        listener->valueChanged(this);
}

MouseResult TQScrollbarBase::onMouseUp(CPoint&, const long&, unsigned) {
    // The redraw lets a two-state thumb return to its idle picture.
    setDirty(true);
    dragging = false;
    return kMouseHandled;
}

// ---- vertical bar -------------------------------------------------------------------------------

TQScrollbarY::TQScrollbarY(const CRect& r, CControlListener* l, int tag, TQFrame* f, float& size_, float& position_)
    : TQScrollbarBase(r, l, tag, f, size_, position_) {
    color = kBlackCColor;
}

// Size 0 gives the full height and size 1 gives 5 pixels. For height 205 and size 0.25 the result
// is 200 * 0.75 + 5 = 155.
long TQScrollbarY::zoomLength(long height) const { return long(std::trunc(float(height - 5) * (1.0f - *size) + 5.0f)); }

void TQScrollbarY::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    if (scrollView) {
        drawViewThumb(context);
        return;
    }
    const CRect& bar = getViewSize();
    const long H = barHeight();
    if (thumbTop) {
        const long length = zoomLength(H);
        // At size 0 the thumb would fill the bar, so the bitmap version draws none and keeps the
        // previously recorded extent.
        if (H <= length)
            return;
        thumbStart = long(bar.top) + long(std::trunc(float(H - length) * *position));
        thumbEnd = thumbStart + length;
        const CCoord right = bar.left + thumbTop->getWidth();
        const long topH = heightOf(thumbTop), bottomH = heightOf(thumbBottom);
        CRect top{bar.left, CCoord(thumbStart), right, CCoord(thumbStart + topH)};
        thumbTop->draw(context, top);
        if (thumbBottom) {
            CRect bottom{bar.left, CCoord(thumbEnd - bottomH), right, CCoord(thumbEnd)};
            thumbBottom->draw(context, bottom);
        }
        const long m = heightOf(thumbMiddle);
        if (thumbMiddle && m > 0)
            for (long y = thumbStart + topH; y < thumbEnd - bottomH; y += m) {
                CRect tile{bar.left, CCoord(y), right, CCoord(std::min(y + m, thumbEnd - bottomH))};
                thumbMiddle->draw(context, tile);
            }
        return;
    }
    context->setFillColor(color);
    context->drawRect(bar, kStyleFilled);
    context->setFrameColor(thumbColor);
    context->drawRect(bar, kStyleStroked);
    const CRect in{bar.left + 2, bar.top + 2, bar.right - 2, bar.bottom - 2};
    const long innerH = long(in.bottom - in.top);
    const long length = zoomLength(innerH);
    thumbStart = long(in.top) + long(std::trunc(float(innerH - length) * *position));
    thumbEnd = thumbStart + length;
    context->setFillColor(thumbColor);
    context->drawRect({in.left, CCoord(thumbStart), in.right, CCoord(thumbEnd)}, kStyleFilled);
}

MouseResult TQScrollbarY::onMouseDown(CPoint& where, const long&, unsigned) {
    if (scrollView) {
        bool paged = false;
        return viewMouseDown(where, paged);
    }
    lastPoint = where;
    dragging = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQScrollbarY::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (scrollView)
        return viewMouseMoved(where);
    if (!dragging)
        return kMouseNotHandled;
    const float dx = float(where.x - lastPoint.x), dy = float(where.y - lastPoint.y);
    lastPoint = where;
    // The old values are kept so that the listener hears only of real changes. Size is updated
    // first because the travel used for the position depends on it.
    const float oldSize = *size, oldPosition = *position;
    if (sizeDragEnabled)
        *size = clamp01(*size + dx * 0.005f);
    const float length = float(barHeight() - 5) * (1.0f - *size) + 5.0f;
    // With height 205 and size 0.5 the length is 105 and the travel 100. Position 0.5 is then
    // pixel 50, and moving down by 10 gives 60 / 100 = 0.6.
    const float travel = float(barHeight() - long(std::trunc(length)));
    // A thumb as long as the bar has no travel: the position stays.
    if (travel > 0.0f)
        *position = clamp01((dy + std::trunc(*position * travel)) / travel);
    if (*size != oldSize || *position != oldPosition)
        notify();
    setDirty(true);
    return kMouseHandled;
}

bool TQScrollbarY::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    return wheelToView(getViewSize(), where, distance, buttons);
}

// ---- horizontal bar -----------------------------------------------------------------------------

TQScrollbarX::TQScrollbarX(const CRect& r, CControlListener* l, int tag, TQFrame* f, float& size_, float& position_)
    : TQScrollbarBase(r, l, tag, f, size_, position_) {
    color = fontColor = TQLIB::getTQColor(kTQColour10);
}

void TQScrollbarX::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    if (scrollView) {
        drawViewThumb(context);
        return;
    }
    if (!frame)
        return;
    const CRect& bar = getViewSize();
    const long w = long(bar.right - bar.left), h = barHeight();
    if (w <= 0 || h <= 0)
        return;
    // One extra pixel each way leaves room for the outline, whose rectangle reaches w and h. The
    // finished picture is then copied to the bar in one step.
    COffscreenContext offscreen(frame, w + 1, h + 1, TQLIB::getTQColor(kTQColour11));
    offscreen.setFrameColor(fontColor);
    offscreen.drawRect({0, 0, CCoord(w), CCoord(h)}, kStyleStroked);
    const long innerW = w - 2;
    // An inner width of 205 with size 0.25 gives a thumb of 155; at position 0.5 it starts at 1 +
    // 25 = 26, the 1 being the outline.
    const long length = long(std::trunc(float(innerW - 5) * (1.0f - *size) + 5.0f));
    const long x = 1 + long(std::trunc(float(innerW - length) * *position));
    offscreen.setFillColor(color);
    offscreen.drawRect({CCoord(x), 1, CCoord(x + length), CCoord(h - 1)}, kStyleFilled);
    offscreen.copyFrom(context, bar);
}

MouseResult TQScrollbarX::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    // Only a press on the bar is the bar's: its container offers every press to every child.
    if (!hitTest(where, buttons))
        return kMouseNotHandled;
    if (scrollView) {
        bool paged = false;
        const MouseResult result = viewMouseDown(where, paged);
        if (paged) {
            notify();
            // Paging has ended the drag and asked for no tracking. Setting the flag again and
            // returning kMouseHandled lets the same press go on as a drag from lastPoint.
            if (keepDragAfterPage) {
                dragging = true;
                return kMouseHandled;
            }
        }
        return result;
    }
    lastPoint = where;
    dragging = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQScrollbarX::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (scrollView) {
        const MouseResult result = viewMouseMoved(where);
        if (result == kMouseHandled)
            notify();
        return result;
    }
    if (!dragging)
        return kMouseNotHandled;
    const float dx = float(where.x - lastPoint.x), dy = float(where.y - lastPoint.y);
    lastPoint = where;
    // Vertical movement changes the size and horizontal movement the position, both by 0.005 a
    // pixel, so 200 pixels cover the full range whatever the bar's width. The inner max keeps the
    // upper bound at 0 or more, as std::clamp needs ordered bounds.
    if (sizeDragEnabled)
        *size = std::clamp(*size + dy * 0.005f, 0.0f, std::max(maxSize, 0.0f));
    *position = clamp01(*position + dx * 0.005f);
    notify();
    setDirty(true);
    return kMouseHandled;
}

bool TQScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    return wheelToView(getMouseableArea(), where, distance, buttons);
}

// ---- drag pad -----------------------------------------------------------------------------------

TQScrollXY::TQScrollXY(const CRect& r, CControlListener* l, int tag, TQFrame* f, float& ax, float& ay, float& bx,
                       float& by)
    : TQControl(r, l, tag, f), x1(&ax), y1(&ay), x2(&bx), y2(&by) {
    color = kBlackCColor;
}

void TQScrollXY::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    const CRect& r = getViewSize();
    context->setFrameColor(color);
    context->drawRect(r, kStyleStroked);
    context->setFillColor(fontColor);
    context->drawRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kStyleFilled);
}

// The start point is stored before the base class handles the press, so the first move is measured
// from here and not from the end of an earlier drag.
MouseResult TQScrollXY::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    lastPoint = where;
    return TQControl::onMouseDown(where, buttons, touch);
}

MouseResult TQScrollXY::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    const float dx = float(where.x - lastPoint.x) * 0.005f, dy = float(where.y - lastPoint.y) * 0.005f;
    lastPoint = where;
    // The limits are applied after the clamp to 0..1: with limitX 0.4, a value of 0.39 moved by
    // 0.05 stops at 0.4. The left-button pair has no such limit.
    if (buttons & kMouseRight) {
        *x2 = std::min(clamp01(*x2 + dx), limitX);
        *y2 = std::min(clamp01(*y2 + dy), limitY);
    } else {
        *x1 = clamp01(*x1 + dx);
        *y1 = clamp01(*y1 + dy);
    }
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}
