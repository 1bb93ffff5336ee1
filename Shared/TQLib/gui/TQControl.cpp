/*
 * Gives controls their shared behaviour: registration with a frame, hit tests, timed infos,
 * placement, modal opening, shadow and undo steps. Pointer entry and exit only write showTime and
 * hideTime; the later update calls compare them with the frame's clock and show or hide the infos.
 * Open modal controls form a chain, with the newest in the frame's modalControl and each older one
 * reached through previousModal. The destructor takes the control out of the frame's list and that
 * chain, so the frame has to outlive its controls.
 */
#include "gui/TQControl.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQFrame.h"
#include "gui/TQTruncate.h"
#include "gui/TQViewContainer.h"
#include "plugin/TQPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// All four edges count as inside, so a point on an edge shared by two rectangles hits both.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Null when there is no frame, when its effect is not a TQPluginBase or when that has no system
// info; the undo functions then do nothing.
TQUndoManager* undoManagerOf(const TQFrame* frame) {
    auto* plugin = frame ? dynamic_cast<TQPluginBase*>(frame->effect) : nullptr;
    TQSystemInfo* info = plugin ? plugin->getSysInfo() : nullptr;
    return info ? info->undoManager : nullptr;
}

// This type name check is what permits the static_casts to TQViewContainer below.
bool isContainer(const CView* view) { return view && view->isTypeOf("TQVC"); }

}  // namespace

void tqMoveAnchor(CRect& anchor, const CPoint& topLeft, const CPoint* bottomRight) {
    // The offset has to be taken before left and top are overwritten. An anchor {10, 10, 30, 20}
    // moved to (15, 12) without a bottomRight becomes {15, 12, 35, 22}.
    const CCoord dx = topLeft.x - anchor.left, dy = topLeft.y - anchor.top;
    anchor.left = topLeft.x;
    anchor.top = topLeft.y;
    if (bottomRight) {
        anchor.right = bottomRight->x;
        anchor.bottom = bottomRight->y;
    } else {
        anchor.right += dx;
        anchor.bottom += dy;
    }
}

TQControl::TQControl(const CRect& rect, CControlListener* l, long t, TQFrame* f, CBitmap* bitmap)
    : CControl(rect, l, t, bitmap), frame(f) {
    if (frame) {
        frame->controls.push_back(this);
        font = frame->defaultFont;
        fontSize = frame->defaultFontSize;
        fontColor = kBlackCColor;
    }
    style = kTQStyleNoBackground;
    parentFrame = frame;
}

TQControl::~TQControl() {
    if (frame) {
        auto& list = frame->controls;
        if (auto it = std::find(list.begin(), list.end(), this); it != list.end())
            list.erase(it);
        // The frame must not keep pointers to a control that is gone.
        if (frame->modalControl == this)
            frame->modalControl = previousModal;
        if (frame->topView == this)
            frame->topView = nullptr;
        // A control opened over this one is left without a predecessor, so its looseFocus leaves
        // the frame with no modal control.
        for (TQControl* c : list)
            if (c->previousModal == this)
                c->previousModal = nullptr;
    }
    // Drops the pointers only; the info controls are not owned here.
    mouseOverControls.clear();
    mouseControls.clear();
}

// ---- visibility, dirt and hits -------------------------------------------------------------------

bool TQControl::maskAllows() const {
    if (!visibilityMask)
        return true;
    // A bit outside the mask's 128 reads as clear.
    if (visibilityBit < 0 || visibilityBit > 127)
        return false;
    // The owner may change a bit from another thread: a relaxed atomic read of the word.
    auto& word = const_cast<uint32_t&>(visibilityMask[visibilityBit / 32]);
    // Bit 37, for example, is bit 5 of word 1.
    return (std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed) >> (visibilityBit % 32)) & 1u;
}

bool TQControl::isVisible() const { return visible && maskAllows(); }

// Changes the own flag only: while the mask bit is clear the control stays invisible whatever
// state is.
void TQControl::setVisible(bool state) {
    visible = state;
    setDirty(true);
}

// A control just hidden by setVisible reads as clean here, although that call marked it dirty.
bool TQControl::isDirty() const { return isVisible() && CControl::isDirty(); }

bool TQControl::hitTest(const CPoint& where, long) {
    return inside(mouseableArea, where) && isVisible() && getMouseEnabled();
}

MouseResult TQControl::onMouseDown(CPoint& where, const long&, unsigned) {
    // Tests the drawn rectangle while hitTest uses the wider mouseable area, so a press in the
    // mouse margin passes hitTest but is not handled by this base version.
    return isVisible() && getMouseEnabled() && inside(size, where) ? kMouseHandled : kMouseNotHandled;
}

MouseResult TQControl::onMouseUp(CPoint&, const long&, unsigned) { return kMouseNotHandled; }

MouseResult TQControl::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseNotHandled; }

bool TQControl::dropRequest(void**, int, int, CPoint&, bool) { return false; }

// ---- timed infos ---------------------------------------------------------------------------------

MouseResult TQControl::onMouseEntered(CPoint&, const long&) {
    if (frame) {
        // -1 means nothing is scheduled. Clearing hideTime lets infos that are still showing stay
        // when the pointer comes back before the hide delay ends.
        showTime = frame->infosDisabled ? -1 : frame->clock + frame->infoShowDelay;
        hideTime = -1;
    }
    return kMouseHandled;
}

MouseResult TQControl::onMouseExited(CPoint&, const long&) {
    if (frame) {
        // Cancels a show that is still pending, so a pointer that only passes over brings up no
        // infos.
        hideTime = frame->clock + frame->infoHideDelay;
        showTime = -1;
    }
    return kMouseHandled;
}

// An override that leaves out updateInfo stops the timed infos of its class.
void TQControl::update(CDrawContext*) { updateInfo(); }

void TQControl::updateInfo() {
    if (!frame)
        return;
    // A control that became invisible takes its infos down at once, without waiting for hideTime.
    if (!isVisible()) {
        if (infoShown)
            hideInfo();
        return;
    }
    if (infoShown) {
        // The clock must pass the time, not just reach it: with hideTime 130 the infos go at the
        // first update where the clock is 131 or more.
        if (hideTime == -1 || frame->clock <= hideTime)
            return;
        hideInfo();
        if (infoShown)
            return;
    }
    if (showTime != -1 && frame->clock > showTime)
        showInfo();
}

void TQControl::showInfo() {
    for (TQControl* info : mouseOverControls) {
        // Only the mask is asked, because the info's own flag is still false from
        // setMouseOverControl or the last hideInfo.
        if (!info->maskAllows())
            continue;
        info->setVisible(true);
        info->setDirty(true);
        invalidRect(info->getSizeDirect());
    }
    for (TQControl* info : mouseControls) {
        // An info that is already visible keeps its place.
        if (info->isVisible())
            continue;
        // Placed before it is shown and invalidated, so that the area redrawn is the new one.
        info->autoPlacement(size);
        info->setVisible(true);
        info->setDirty(true);
        invalidRect(info->getSizeDirect());
    }
    // With both times cleared the infos stay up until onMouseExited schedules the hiding.
    hideTime = showTime = -1;
    infoShown = true;
}

void TQControl::hideInfo() {
    for (auto* list : {&mouseControls, &mouseOverControls})
        for (TQControl* info : *list) {
            if (!info->isVisible())
                continue;
            // Invalidated while the info is still visible, using getSizeDirect because a subclass
            // may cover more than its view rectangle.
            invalidRect(info->getSizeDirect());
            info->setVisible(false);
        }
    infoShown = false;
}

void TQControl::setMouseOverControl(TQControl* info) {
    if (!info)
        return;
    // The pointer is kept without ownership, so the info must stay alive as long as this control
    // can show or hide it.
    mouseOverControls.push_back(info);
    info->setVisible(false);
}

void TQControl::setMouseControl(TQControl* info) {
    if (!info)
        return;
    mouseControls.push_back(info);
    info->setVisible(false);
}

// ---- size and placement --------------------------------------------------------------------------

void TQControl::setViewSize(CRect& rect, bool invalid) {
    CControl::setViewSize(rect, invalid);
    // Worked out afresh from the margins at each call, which replaces a mouseable area set by
    // other means.
    setMouseableArea({rect.left - mouseMarginLeft, rect.top - mouseMarginTop, rect.right + mouseMarginRight,
                      rect.bottom + mouseMarginBottom});
}

void TQControl::setViewAndMouseSize(CRect rect) {
    setMouseableArea(rect);
    // Runs second and, in the base version, sets the mouseable area again with the margins added.
    setViewSize(rect);
}

void TQControl::setViewAndMouseSizeVCAware(CRect rect) {
    if (isContainer(parentView)) {
        static_cast<TQViewContainer*>(parentView)->readjustControl(this, rect.left, rect.top);
        return;
    }
    // Copies, because setViewSize changes both rectangles before the old offsets are used below.
    const CRect v = size, m = mouseableArea;
    // An image that has an anchor moves the anchor and leaves its view rectangle alone.
    if (CRect* anchor = type == kTQControlImage ? getBaseRect() : nullptr)
        tqMoveAnchor(*anchor, rect.getTopLeft(), nullptr);
    else
        setViewSize(rect);
    // Each edge keeps its old distance from the view: view left 10 and mouse left 6 give 46 for a
    // new left of 50.
    setMouseableArea({rect.left + (m.left - v.left), rect.top + (m.top - v.top), rect.right + (m.right - v.right),
                      rect.bottom + (m.bottom - v.bottom)});
}

void TQControl::autoPlacement(const CRect& target) {
    if (!autoPlace)
        return;
    const CCoord w = size.right - size.left, h = size.bottom - size.top;
    const CCoord centre = target.top + (target.bottom - target.top) / 2;
    const CCoord top = std::max<CCoord>(centre - h / 2, 0);
    // A 100 by 20 control beside a target {200, 50, 240, 70} lands at {90, 50, 190, 70}. With a
    // target left of 110 or less it goes to the right side. Left and top stop at 0; right and
    // bottom are not limited.
    const CCoord left =
        target.left <= w + 10 ? std::max<CCoord>(target.right + 10, 0) : std::max<CCoord>(target.left - (w + 10), 0);
    CRect r{left, top, left + w, top + h};
    setViewSize(r);
}

void TQControl::adjustAlignment(int mode, int dy, int dx, float factor) {
    const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
    CRect r;
    switch (mode) {
    case 1: r = {L, T + dy, R, B + dy}; break;
    // Integer halves: a dy of 5 moves by 2.
    case 2: r = {L, T + dy / 2, R, B + dy / 2}; break;
    case 3: r = {L, T, R, B + dy}; break;
    case 4:
    case 6: r = {L + dx, T, R + dx, B}; break;
    case 5: r = {L + dx / 2, T, R + dx / 2, B}; break;
    case 7: {
        const CCoord d = tqTruncate(double(float(dy) * factor));
        // Stops at the frame's top with the height kept: top 10, bottom 30 and d = -20 give top 0
        // and bottom 20.
        if (T + d < 0)
            r = {L, 0, R, B + d - (T + d)};
        else
            r = {L, T + d, R, B + d};
        break;
    }
    // An unknown mode returns before any resize or redraw.
    default: return;
    }
    setViewAndMouseSize(r);
}

void TQControl::fixPosition() {
    const CFrame* f = getFrame() ? getFrame() : frame;
    if (!f)
        return;
    const CCoord frameWidth = f->getViewSize().right - f->getViewSize().left;
    const CCoord frameHeight = f->getViewSize().bottom - f->getViewSize().top;
    CRect r = size;
    if (r.left < 0)
        r.right -= r.left, r.left = 0;
    if (r.top < 0)
        r.bottom -= r.top, r.top = 0;
    // Shifts without resizing: a right edge of 420 in a frame 400 wide moves both sides left by
    // 20.
    if (frameWidth < size.right) {
        const CCoord excess = size.right - frameWidth;
        r.left -= excess, r.right -= excess;
    }
    if (frameHeight < size.bottom) {
        const CCoord excess = size.bottom - frameHeight;
        r.top -= excess, r.bottom -= excess;
    }
    // Skipped when nothing moved, which avoids a needless redraw.
    if (r != size)
        setViewSize(r);
}

// True means r sticks out at the left, top or right; the bottom is not tested, and without a frame
// neither is the right.
bool TQControl::checkForOverlapAndFail(const CRect& r) const {
    if (r.left < 0 || r.top < 0)
        return true;
    const CFrame* f = frame ? frame : getFrame();
    return f && r.right > f->getViewSize().right - f->getViewSize().left;
}

bool TQControl::getVCRelatedPosition(int& x, int& y) const {
    if (!isContainer(parentView))
        return false;
    return static_cast<const TQViewContainer*>(parentView)->getRelativeCtrlPos(this, x, y);
}

// ---- modal opening -------------------------------------------------------------------------------

void TQControl::showModal(TQModalMode mode, CPoint*, long, CRect*, bool) {
    if (!frame)
        return;
    // A control opened again while it is the modal control must not become its own predecessor.
    if (frame->modalControl && frame->modalControl != this && mode != 7 && mode != 8)
        previousModal = frame->modalControl;
    frame->modalControl = this;
    frame->hideInfos();
    // Only a control that the frame gives up is added again, which changes its place in the
    // stacking order.
    if (frame->removeView(this, false)) {
        // The qualified call bypasses the frame's own addView, which would put the control below
        // the top view.
        if (mode >= 1 && mode <= 3)
            frame->CViewContainer::addView(this, true);
        else
            frame->addView(this, true);
    }
    // The shadow lies outside the view rectangle, so the redrawn area has to grow with it.
    CRect area = size;
    if (style & kTQStyleShadow)
        area.right += shadowWidth, area.bottom += shadowWidth;
    if (frame->extraBottomMargin != 0)
        area.bottom += frame->extraBottomMargin;
    frame->invalidRect(area);
    setDirty(true);
}

void TQControl::looseFocus() {
    if (!frame || frame->modalControl != this)
        return;
    // If B was opened over A, A becomes modal again here. B's link is then cleared so that a later
    // opening starts without a stale predecessor.
    frame->modalControl = previousModal;
    previousModal = nullptr;
    frame->setDirty(true);
}

// ---- drawing -------------------------------------------------------------------------------------

void TQControl::drawShadow(CDrawContext* context, CRect* rect) {
    if (shadowWidth <= 0 || !context || !frame)
        return;
    const CRect r = rect ? *rect : size;
    CBitmap* dot = frame->sharedBitmap;
    const bool own = !dot;
    if (own) {
        dot = new CBitmap(*frame, 1, 1);
        // An opaque black pixel: the drawn alpha alone makes the shadow soft.
        if (auto* pixel = static_cast<std::uint8_t*>(dot->getHandle()))
            pixel[0] = 255;
    }
    const CPoint origin{0, 0};
    for (int32_t k = 0; k < shadowWidth; ++k) {
        // The defaults give 128, 108, 88, 68 and 48 from the inside out. The value wraps below 0,
        // so with this start and step the shadow can be at most 7 pixels wide before the outermost
        // strip turns dark again.
        const auto alpha = static_cast<unsigned char>((int64_t(shadowAlpha) + int64_t(k) * shadowAlphaStep) & 0xff);
        if (r.top < r.bottom)
            for (CCoord y = r.top + k + 1; y <= r.bottom + k; ++y) {
                CRect p{r.right + k, y, r.right + k + 1, y + 1};
                dot->drawAlphaBlend(context, p, origin, alpha);
            }
        // The row ends one pixel before the column drawn above, which already holds the corner; a
        // pixel blended twice would show as a darker spot.
        if (r.left < r.right - 1)
            for (CCoord x = r.left + k + 1; x <= r.right + k - 1; ++x) {
                CRect p{x, r.bottom + k, x + 1, r.bottom + k + 1};
                dot->drawAlphaBlend(context, p, origin, alpha);
            }
    }
    // The shared bitmap stays with the frame; just the temporary one is released.
    if (own)
        dot->forget();
}

// ---- undo ----------------------------------------------------------------------------------------

void TQControl::TQBeginEdit() {
    if (undoMode == 0)
        return;
    TQUndoManager* undo = undoManagerOf(frame);
    if (!undo)
        return;
    // Modes other than 1 and 2 create no step.
    if (undoMode == 2)
        undo->createUndo();
    else if (undoMode == 1)
        undo->createUndo(tag);
}

void TQControl::TQBeginEditChunkClass(TQChunkableClass* object) {
    if (undoMode == 0)
        return;
    TQUndoManager* undo = undoManagerOf(frame);
    if (!undo)
        return;
    // Here any mode but 0 counts, and a null object falls back to the step for the whole state.
    if (object)
        undo->createUndo(object);
    else
        undo->createUndo();
}

// ---- the frame's info sweep ----------------------------------------------------------------------

void TQFrame::hideInfos() {
    for (VSTGUI::CCView* n = getFirstChildNode(); n; n = n->pNext) {
        auto* control = dynamic_cast<TQControl*>(n->pView);
        if (!control)
            continue;
        // A container passes the sweep on to its own children; hideInfo below then handles the
        // infos attached to the container itself.
        if (auto* container = dynamic_cast<TQViewContainer*>(control))
            container->hideInfos();
        control->hideInfo();
    }
}
