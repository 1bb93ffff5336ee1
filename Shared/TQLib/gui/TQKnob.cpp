/*
 * Turns drags, clicks and wheel steps into a value, tells the listener about these edits and
 * paints the result. The mouse handlers and onWheel write value and call the listener, while
 * update works the other way: it polls the external and indicator cells and marks the view dirty
 * when one has moved. Both draw and drawRect end in paint, which takes its position from
 * normalisedValue except in the bar look. The dragging flag ties these together: a press sets it,
 * onMouseMoved needs it, and update leaves value alone until a release, a cancel or the menu
 * clears it.
 */
#include "gui/TQKnob.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "gui/TQFrame.h"
#include "gui/TQTruncate.h"
#include "plugin/TQPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

// All four edges count as inside, so a point exactly on right or bottom is still a hit.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Equal, two NaNs included.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Draws bitmap into dest from source by mode (0 plain, 1 alpha-blended, 2 transparent, other
// values nothing); with a clip only the part of dest inside it, the source moved along.
void blit(CDrawContext* context, CBitmap* bitmap, CRect dest, CPoint source, int32_t mode, uint8_t alpha,
          const CRect* clip) {
    if (clip) {
        CRect cut = dest;
        cut.bound(*clip);
        if (cut.isEmpty())
            return;
        // Shifts the source by as much as the clip cut off the left and top, so the picture stays
        // in place: dest.left 10 cut to 14 moves source.x on by 4.
        source.x += cut.left - dest.left;
        source.y += cut.top - dest.top;
        dest = cut;
    }
    switch (mode) {
    case 0: bitmap->draw(context, dest, source); break;
    case 1: bitmap->drawAlphaBlend(context, dest, source, alpha); break;
    case 2: bitmap->drawTransparent(context, dest, source); break;
    default: break;
    }
}

}  // namespace

TQKnob::TQKnob(const CRect& r, CControlListener* l, int tag, TQFrame* f, CBitmap* strip, int stripFrameSize,
               int stripFrameCount, float knobSensitivity)
    : TQControl(r, l, tag, f), stripBitmap(strip), frameSize(stripFrameSize), frameCount(stripFrameCount),
      sensitivity(knobSensitivity) {
    type = kTQControlKnob;
}

TQKnob::~TQKnob() = default;

void TQKnob::setViewAndMouseSize(CRect rect) { TQControl::setViewSize(rect); }

CRect TQKnob::getSizeDirect() const {
    CRect r = size;
    for (const TQControl* info : mouseOverControls)
        r.unite(info->getSizeDirect());
    return r;
}

// Scales the external cell from its bounds: 15 between 10 and 20 gives 0.5. The result is not
// clamped, so a cell outside its bounds gives a value below 0 or above 1; frameIndex does its own
// clamping.
float TQKnob::normalisedValue() const {
    if (!externalValue)
        return value;
    const float range = externalMax - externalMin;
    return range == 0.0f ? 0.0f : (tqRelaxedLoad(*externalValue) - externalMin) / range;
}

int32_t TQKnob::frameIndex(double v) const {
    const int32_t last = std::max(frameCount - 1, 0);
    // With clampedIndex the range is split into frameCount equal steps, otherwise the last frame
    // is reached only at 1. For 4 frames and v 0.75 the first way gives 4 * 0.75 = 3, the second 3
    // * 0.75 = 2.25, so frame 2.
    const int index = clampedIndex ? std::min(tqTruncate(double(frameCount) * v), frameCount - 1)
                                   : tqTruncate(double(frameCount - 1) * v);
    return std::clamp(index, 0, last);
}

// One complete edit: the listener's call falls between beginEdit and endEdit. Used for wheel
// steps, which have no release to close the edit; a drag opens its edit in onMouseDown and closes
// it in release.
void TQKnob::notify() {
    if (sendsEdits)
        beginEdit();
    if (listener)
        listener->valueChanged(this);
    if (sendsEdits)
        endEdit();
}

// The touch cell may be read on other threads (an engine reading it in its parameter handling).
void TQKnob::setTouch(float v) { std::atomic_ref<float>(*touchCell).store(v, std::memory_order_relaxed); }

float TQKnob::touch() const { return std::atomic_ref<float>(*touchCell).load(std::memory_order_relaxed); }

// Only sets the time for hiding, counted on the frame's clock; without a frame nothing is
// scheduled.
void TQKnob::hideLater() {
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
}

// ---- drawing -------------------------------------------------------------------------------------

void TQKnob::drawNativeWheel(CDrawContext* context, const CRect&) {
    if (!context)
        return;
    context->setFillColor(kBlackCColor);
    context->drawRect(size, kStyleFilledStroked);
    context->setFillColor(kWhiteCColor);
    // The bar is 5 pixels high, so it travels over the height less 5. In a view 105 high, value
    // 0.5 gives t = 50, and the bar lies from 55 to 50 pixels above the bottom.
    const CCoord t = tqTruncate(double(size.bottom - size.top - 5) * value);
    context->drawRect({size.left, size.bottom - t - 5, size.right, size.bottom - t}, kStyleFilledStroked);
}

bool TQKnob::indicatorShown(float m, float v) const {
    if (!indicatorBitmap || orientation == 0 || !indicatorValue)
        return false;
    // Written as a negated test so that NaN is turned away along with negative values. An
    // indicator equal to the knob's own value is not drawn either.
    if (!(m >= 0.0f) || m == v)
        return false;
    auto* plugin = frame ? dynamic_cast<TQPluginBase*>(frame->effect) : nullptr;
    return plugin && plugin->indicatorOffCell && *plugin->indicatorOffCell != 1.0f;
}

void TQKnob::paint(CDrawContext* context, const CRect* clip) {
    // The drawn looks are cut by the context's clip.
    auto clipped = [&](auto&& drawLook) {
        // The context's clip is saved, narrowed to its overlap with the given one and put back
        // after drawing, so later drawing with the same context is not cut.
        CRect saved;
        context->getClipRect(saved);
        if (clip) {
            CRect c = *clip;
            c.bound(saved);
            context->setClipRect(c);
        }
        drawLook();
        if (clip)
            context->setClipRect(saved);
    };
    if (drawStyle == 1) {
        clipped([&] { drawNativeWheel(context, size); });
        return;
    }
    if (underlayBitmap)
        blit(context, underlayBitmap, size, {0, 0}, 0, 0, clip);

    const float v = normalisedValue();
    const CCoord offset = CCoord(frameIndex(v)) * frameSize;
    const CCoord stripX = horizontalStrip ? offset : 0;
    if (stripBitmap) {
        CRect dest = size;
        CPoint source{stripX, horizontalStrip ? 0 : offset};
        if (absoluteMode == 2) {
            source.y = 0;
            const CCoord w = stripBitmap->getWidth(), h = stripBitmap->getHeight();
            CCoord left = size.left, top = size.top;
            // The handle moves over the height left after its own, with 1 at the top: in a view
            // 100 high with a handle of 20, v 0.75 puts it 0.25 * 80 = 20 pixels down.
            if (orientation == 2)
                top += tqTruncate((1.0 - double(v)) * double(size.bottom - size.top - h));
            else if (orientation == 1)
                left += tqTruncate(double(v) * double(size.right - size.left - w));
            dest = {left, top, left + w, top + h};
        }
        // A partial redraw takes the strip's mode from drawMode, a full one from the transparency
        // flag.
        const int32_t how = clip ? drawMode : getTransparency() ? 2 : 0;
        blit(context, stripBitmap, dest, source, how, alpha, clip);
    } else {
        clipped([&] {
            context->setFillColor(kWhiteCColor);
            context->drawRect(size, kStyleFilled);
            context->setFont(font, fontSize, -1);
            context->setFontColor(kBlackCColor);
            char text[64];
            std::snprintf(text, sizeof text, "%2.2f", double(externalValue ? tqRelaxedLoad(*externalValue) : v));
            context->drawString(text, size, 0, kAlignCenter);
        });
    }

    if (!indicatorValue)
        return;
    const float m = *indicatorValue;
    if (!indicatorShown(m, v))
        return;
    // Remembers what was painted, so that update marks the view dirty only when the cell moves
    // away from it.
    lastIndicatorValue = m;
    CRect dest = size;
    CPoint source{stripX, 0};
    const CCoord w = indicatorBitmap->getWidth(), h = indicatorBitmap->getHeight();
    if (orientation == 3) {
        // Clamped like frameIndex, so an indicator value above 1 shows the last frame and does not
        // read beyond the strip.
        source.y =
            CCoord(std::clamp(tqTruncate(double(frameCount - 1) * m), 0, std::max(frameCount - 1, 0))) * frameSize;
    } else if (orientation == 2) {
        dest.top = size.top + tqTruncate(double(m) * double(size.bottom - size.top - h));
        dest.bottom = dest.top + h;
    } else if (orientation == 1) {
        dest.left = size.left + tqTruncate(double(m) * double(size.right - size.left - w));
        dest.right = dest.left + w;
    }
    blit(context, indicatorBitmap, dest, source, drawMode, alpha, clip);
}

void TQKnob::draw(CDrawContext* context) {
    if (!context || !isVisible() || noDraw)
        return;
    paint(context, nullptr);
}

void TQKnob::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!context || !isVisible() || noDraw)
        return;
    CRect clip = updateRect;
    // Limits painting to the part of the update area that lies in this view; without an overlap
    // nothing is drawn.
    clip.bound(size);
    if (clip.isEmpty())
        return;
    paint(context, &clip);
}

// ---- refresh -------------------------------------------------------------------------------------

void TQKnob::update(CDrawContext* context) {
    if (!isVisible())
        return;
    // During a drag the value belongs to the mouse. Reading the cell then could pull the knob back
    // to an older value between two moves.
    if (externalValue && !dragging) {
        const float next = normalisedValue();
        // A plain comparison would find NaN different from itself and mark the view dirty on every
        // update while the cell holds NaN.
        if (!same(next, value)) {
            value = next;
            setDirty(true);
        }
    }
    if (indicatorBitmap && orientation != 0 && indicatorValue && !same(*indicatorValue, lastIndicatorValue)) {
        lastIndicatorValue = *indicatorValue;
        setDirty(true);
    }
    // Lowers the touch cell that a wheel step raised, as -1 means that no reset is pending. With a
    // step at clock 1000 and wheelTouchTime 500, this happens on the first update after 1500. A
    // drag in progress puts it off, since the touch is then still wanted.
    if (touchResetTime != -1 && !dragging && frame && frame->clock > touchResetTime) {
        touchResetTime = -1;
        if (touchCell && touch() != 0.0f)
            setTouch(0.0f);
    }
    TQControl::update(context);
}

// ---- mouse and wheel -----------------------------------------------------------------------------

float TQKnob::positionValue(const CPoint& where) const {
    // Positions beyond the view give the end values, so a drag may leave it without passing 0 or
    // 1. The width or height is tested before the division, so an empty view does not divide by
    // zero.
    if (dragAxis == 1) {
        const CCoord width = size.right - size.left;
        if (where.x > size.right)
            return 1.0f;
        if (where.x < size.left || width <= 0)
            return 0.0f;
        return float(double(where.x - size.left) / double(width));
    }
    const CCoord height = size.bottom - size.top;
    if (where.y < size.top)
        return 1.0f;
    if (where.y > size.bottom || height <= 0)
        return 0.0f;
    // Up is more: with top 20 and height 100, y 45 gives 1 - 25 / 100 = 0.75.
    return float(1.0 - double(where.y - size.top) / double(height));
}

void TQKnob::limit(float next) {
    if (next > getMax())
        next = getMax();
    if (next < getMin())
        next = getMin();
    value = next;
}

MouseResult TQKnob::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(mouseableArea, where) || !isVisible())
        return kMouseNotHandled;

    // The menu is handled before any edit begins, so this return leaves no edit open. It also ends
    // a drag, because no tracking follows.
    if (menu && ((buttons & kMouseRight) || (buttons & kKeyControl))) {
        const long id = additionalID < 0 ? getTag() : additionalID;
        menu->setAdditionalID(id);
        menu->setAdditionalIDOffset(0);
        CRect area = size;
        menu->showModal(TQModalMode(2), menuAtMouse ? &where : nullptr, id, &area, true);
        setDirty(true);
        hideLater();
        dragging = false;
        return kMouseHandledNoTracking;
    }

    TQBeginEdit();

    // In absolute mode a double click does not reset, as two quick clicks there are two jumps;
    // forceRelative brings the reset back. Command-click resets in every mode.
    if ((buttons & kKeyCommand) || ((buttons & kMouseDoubleClick) && (absoluteMode == 0 || forceRelative))) {
        // Back to the default; not marked dirty here.
        if (sendsEdits)
            beginEdit();
        value = getDefaultValue();
        // With a touch cell the listener is called twice, first with the touch raised and then
        // with it lowered, so it sees a whole touch around the new value. The edit is closed here
        // as well, because release does not run for an untracked press.
        if (touchCell) {
            setTouch(1.0f);
            if (listener)
                listener->valueChanged(this);
            setTouch(0.0f);
        }
        if (listener)
            listener->valueChanged(this);
        if (sendsEdits)
            endEdit();
        return kMouseHandledNoTracking;
    }

    showInfo();
    dragging = true;
    lastMouse = where;
    if (touchCell) {
        setTouch(1.0f);
        if (listener)
            listener->valueChanged(this);
    }
    // Stays open for the whole drag; release makes the matching endEdit.
    if (sendsEdits)
        beginEdit();
    // Absolute mode jumps to the click at once, while a relative drag changes nothing until the
    // pointer moves.
    if (absolute()) {
        setValue(positionValue(where));
        if (listener)
            listener->valueChanged(this);
        setDirty(true);
    }
    return kMouseHandled;
}

MouseResult TQKnob::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!(buttons & (kMouseLeft | kMouseRight)) || !dragging)
        return kMouseNotHandled;
    float next;
    if (absolute()) {
        next = positionValue(where);
    } else {
        const CCoord dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
        // Each move counts from the previous one, not from the press. Pressing shift halfway
        // therefore causes no jump, and turning back at a limit takes effect immediately.
        lastMouse = where;
        const CCoord d = dragAxis == 0 ? dy : dragAxis == 1 ? -dx : dragAxis == 2 ? dy - dx : 0;
        // Shift makes the drag 20 times finer and skips the filter. With sensitivity 1, moving up
        // 10 pixels (d = -10) adds 0.1 normally and 0.005 with shift.
        if (buttons & kKeyShift) {
            next = value + float(d) * -0.0005f * sensitivity;
        } else {
            next = value + float(d) * -0.01f * sensitivity;
            if (valueFilter)
                next = valueFilter->filter(value, next);
        }
    }
    limit(next);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseHandled;
}

// Shared end of a drag for onMouseUp and onMouseCancelled. A springBack knob returns to 0.5, and
// the listener hears of this before endEdit, so the last change still belongs to the edit.
void TQKnob::release() {
    if (springBack) {
        value = 0.5f;
        if (listener)
            listener->valueChanged(this);
    } else if (touchCell) {
        setTouch(0.0f);
        if (listener)
            listener->valueChanged(this);
    }
    if (sendsEdits)
        endEdit();
    setDirty(true);
}

MouseResult TQKnob::onMouseUp(CPoint& where, const long&, unsigned) {
    // onMouseExited does not schedule hiding during a drag, so a release outside the view has to
    // do it.
    if (!inside(size, where))
        hideLater();
    dragging = false;
    release();
    return kMouseHandled;
}

void TQKnob::onMouseCancelled(unsigned) {
    hideLater();
    dragging = false;
    release();
}

bool TQKnob::onWheel(const CPoint&, const float& distance, const long& buttons) {
    // A springBack knob ignores the wheel, since no release would follow to bring it back to the
    // middle.
    if (!isVisible() || springBack)
        return false;
    // The two negative factors cancel out: a distance of 1 adds 0.0175, or 0.0055 with shift.
    // Unlike in a drag, the filter runs in both cases.
    float next = value + distance * -0.05f * ((buttons & kKeyShift) ? -0.11f : -0.35f);
    if (valueFilter)
        next = valueFilter->filter(value, next);
    limit(next);
    if (wheelTouchTime != 0 && touchCell) {
        // Raised before notify, so the listener already finds the touch set when it is called.
        // Each further step moves the reset time on.
        setTouch(1.0f);
        if (frame)
            touchResetTime = frame->clock + wheelTouchTime;
    }
    notify();
    setDirty(true);
    return true;
}

MouseResult TQKnob::onMouseEntered(CPoint&, const long&) {
    if (frame && !frame->infosDisabled)
        showTime = frame->clock + frame->infoShowDelay;
    // Cancels a pending hide, so coming back in time keeps the info on view.
    hideTime = -1;
    return kMouseHandled;
}

MouseResult TQKnob::onMouseExited(CPoint&, const long&) {
    showTime = -1;
    if (!dragging)
        hideLater();
    return kMouseHandled;
}
