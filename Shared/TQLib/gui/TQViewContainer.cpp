/*
 * Keeps an ordered list of child controls as offsets from the container's top-left corner and
 * turns those offsets into frame rectangles when the container or a child moves. Drawing and keys
 * walk the list from first to last; presses, the wheel and hit tests walk it from last to first,
 * so the child drawn on top is asked first. A child that takes a press is held in that touch's
 * slot and gets the later moves and the release directly. removeControl() and removeAll() clear
 * the touch, hover and drag pointers to departing children. showModal() puts the container into
 * the frame and looseFocus() takes it out.
 */
#include "gui/TQViewContainer.h"

#include <cstring>

#include "gui/TQEditorBase.h"
#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// Edges included.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// The type field is compared first, so the dynamic_cast runs only for controls marked as
// containers; a container whose type was changed afterwards yields null here.
TQViewContainer* asContainer(TQControl* c) {
    return c && c->type == kTQControlContainer ? dynamic_cast<TQViewContainer*>(c) : nullptr;
}

}  // namespace

TQViewContainer::TQViewContainer(CRect rect, CControlListener* l, int tag, TQFrame* f) : TQControl(rect, l, tag, f) {
    type = kTQControlContainer;
}

TQViewContainer::~TQViewContainer() {
    // The children go first, while this object can still answer calls they make as they are
    // detached.
    removeAll();
    if (offscreen)
        offscreen->forget();
    offscreen = nullptr;
}

// Matches the exact, case-sensitive name only; null gives false, and the base class is not asked.
bool TQViewContainer::isTypeOf(const char* name) const { return name && std::strcmp(name, "TQVC") == 0; }

// ---- the child list ------------------------------------------------------------------------------

TQCtrlPos* TQViewContainer::recordOf(const TQControl* c) const {
    // Only compares pointers and never dereferences c, so it can be asked about a control that may
    // just have left the list.
    for (TQCtrlPos* r : children)
        if (r->control == c)
            return r;
    return nullptr;
}

// With duplicate tags the child added first wins, which decides what all the tag-based setters and
// getters act on.
TQCtrlPos* TQViewContainer::recordByTag(long t) const {
    for (TQCtrlPos* r : children)
        if (r->control->getTag() == t)
            return r;
    return nullptr;
}

void TQViewContainer::forgetReferencesTo(const TQControl* c) {
    // Both slots are checked without stopping at a match, because a child that supports several
    // touches can hold both at once.
    for (TQControl*& slot : touchChild)
        if (slot == c)
            slot = nullptr;
    if (hoverChild == c)
        hoverChild = nullptr;
    if (dragChild == c)
        dragChild = nullptr;
}

void TQViewContainer::detach(TQControl* c) {
    forgetReferencesTo(c);
    // A control that leaves must not keep pointing at this container.
    if (c->isAttached() && c->getParentView() == this)
        c->removed(this);
}

// Moves a child to its recorded offset by shifting its rectangles and keeping their size. With the
// container's left at 100, record.x at 20 and the child spanning 50 to 80, n.x is 120, dx is 70
// and the child ends up at 120 to 150.
void TQViewContainer::place(TQCtrlPos& record, Placement how) {
    TQControl* c = record.control;
    const CRect v = c->getViewSize();
    // Taken as a copy before anything moves: the getter may return a reference, and the
    // setViewSize() call below can change the child's mouse area.
    const CRect m = c->getMouseableArea();
    const CPoint n{size.left + record.x, size.top + record.y};
    const CCoord dx = n.x - v.left, dy = n.y - v.top;
    CRect r{n.x, n.y, v.right + dx, v.bottom + dy};
    // An image control's anchor rectangle has to follow the move. A placement by the container
    // passes the new bottom-right corner as well, while a move of the whole container passes only
    // the new top-left.
    if (CRect* anchor = c->type == kTQControlImage ? c->getBaseRect() : nullptr) {
        const CPoint bottomRight = r.getBottomRight();
        tqMoveAnchor(*anchor, n, how == Placement::container ? &bottomRight : nullptr);
    }
    // For a nested container this virtual call places its own children in turn, so a move reaches
    // the whole tree.
    c->setViewSize(r);
    // Must follow setViewSize(), since a container resets its mouse area to its view rectangle
    // there. Shifting the saved area by the same dx and dy keeps its margins around the child.
    c->setMouseableArea({m.left + dx, m.top + dy, m.right + dx, m.bottom + dy});
}

void TQViewContainer::addControl(TQControl* c, int x, int y) {
    if (!c)
        return;
    // Only x is compared with kKeepPosition; y is then ignored. The child is not moved now and its
    // record holds 0, 0, the offset any later place() will use.
    const bool keep = x == kKeepPosition;
    // The record is marked as owned, so removeAll() releases the child.
    auto* record = new TQCtrlPos{c, keep ? 0 : x, keep ? 0 : y, true};
    children.push_back(record);
    if (!keep)
        place(*record, Placement::container);
    c->attached(this, false);
    c->setDirty(true);
}

// Centres by half widths: a container 200 wide and a child 50 wide give x = 100 - 25 = 75. The
// cast drops any fraction.
void TQViewContainer::addControlCenterX(TQControl* c, int y) {
    if (!c)
        return;
    const CCoord width = size.right - size.left;
    const CCoord childWidth = c->getViewSize().right - c->getViewSize().left;
    addControl(c, static_cast<int>(width / 2 - childWidth / 2), y);
}

void TQViewContainer::removeControl(TQControl* c) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if ((*it)->control != c)
            continue;
        TQCtrlPos* record = *it;
        // The record leaves the list before the child is told, so calls the child makes while
        // being detached no longer find it here. The iterator is invalid from this point, hence
        // the return at the end.
        children.erase(it);
        detach(c);
        delete record;
        return;
    }
}

void TQViewContainer::removeAll() {
    std::vector<TQCtrlPos*> gone;
    // The list is emptied before any child is detached or released, so a call back into the
    // container during the loop sees no children instead of half-deleted records.
    gone.swap(children);
    touchChild[0] = touchChild[1] = nullptr;
    hoverChild = dragChild = nullptr;
    for (TQCtrlPos* record : gone) {
        // Detaching comes before forget(), because releasing the child may delete it.
        detach(record->control);
        if (record->owned)
            record->control->forget();
        delete record;
    }
}

void TQViewContainer::setAllVisible(bool v) {
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->control->setVisible(v);
}

void TQViewContainer::setAllDirty(bool v) {
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->control->setDirty(v);
}

TQCtrlPos* TQViewContainer::getControlPosByTag(int t) const { return recordByTag(t); }

TQControl* TQViewContainer::getFirstControl() const { return children.empty() ? nullptr : children.front()->control; }

TQControl* TQViewContainer::getControlByTag(long t) const {
    TQCtrlPos* r = recordByTag(t);
    return r ? r->control : nullptr;
}

TQControl* TQViewContainer::getControlByType(TQControlTypes wanted) const {
    for (TQCtrlPos* r : children)
        if (r->control->type == wanted)
            return r->control;
    return nullptr;
}

TQControl* TQViewContainer::getViewAt(const CPoint& p) const {
    // Hidden children are skipped, so a click falls through to a visible child beneath them.
    for (std::size_t i = children.size(); i-- > 0;) {
        TQControl* c = children[i]->control;
        if (c->isVisible() && c->hitTest(p, -1))
            return c;
    }
    return nullptr;
}

TQControl* TQViewContainer::getCurrentView() const {
    CPoint where;
    if (!frame || !frame->getCurrentMouseLocation(where))
        return nullptr;
    return getViewAt(where);
}

bool TQViewContainer::getRelativeCtrlPos(const TQControl* c, int& x, int& y) const {
    const TQCtrlPos* r = recordOf(c);
    if (!r)
        return false;
    x = static_cast<int>(r->x);
    y = static_cast<int>(r->y);
    return true;
}

// ---- positions -----------------------------------------------------------------------------------

void TQViewContainer::readjustControl(TQControl* c, long x, long y) {
    // x and y replace the recorded offset; a control that is not a child is ignored.
    TQCtrlPos* r = recordOf(c);
    if (!r)
        return;
    r->x = x;
    r->y = y;
    place(*r, Placement::container);
}

void TQViewContainer::readjustAllControls(long dx, long dy) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->x += dx;
        children[i]->y += dy;
        place(*children[i], Placement::container);
    }
}

// p is in frame coordinates, and the record gets the difference to the container's corner: p.x =
// 130 with the container at 100 stores 30. Storing it keeps the child in place relative to the
// container on later moves.
void TQViewContainer::setControlPositionAbsolut(const CPoint& p, int t) {
    TQCtrlPos* r = recordByTag(t);
    if (!r)
        return;
    const CRect v = r->control->getViewSize();
    CRect moved{p.x, p.y, p.x + (v.right - v.left), p.y + (v.bottom - v.top)};
    r->control->setViewSize(moved);
    r->x = p.x - size.left;
    r->y = p.y - size.top;
}

// x and y are offsets from the container, unlike the point taken by setControlPositionAbsolut().
// An extent of 0 is applied as given; only a negative one keeps the current size.
void TQViewContainer::setPos(int t, long x, long y, int width, int height) {
    TQCtrlPos* r = recordByTag(t);
    if (!r)
        return;
    const CRect v = r->control->getViewSize();
    r->x = x;
    r->y = y;
    const CCoord left = size.left + x, top = size.top + y;
    CRect moved{left, top, left + (width < 0 ? v.right - v.left : width),
                top + (height < 0 ? v.bottom - v.top : height)};
    r->control->setViewSize(moved);
}

// Despite its name this takes a frame position, from which the offset is derived. It sets the view
// and mouse rectangles to the same area, so a mouse margin the child had is lost.
void TQViewContainer::setNewRelativePosition(CPoint p, int t) {
    TQCtrlPos* r = recordByTag(t);
    if (!r)
        return;
    const CRect v = r->control->getViewSize();
    r->control->setViewAndMouseSize({p.x, p.y, p.x + (v.right - v.left), p.y + (v.bottom - v.top)});
    r->x = p.x - size.left;
    r->y = p.y - size.top;
}

// A negative height keeps the present one, but width is applied as given. The top-left corner
// stays, so the record needs no change.
void TQViewContainer::setNewWidthHeight(int t, int width, int height) {
    TQCtrlPos* r = recordByTag(t);
    if (!r)
        return;
    const CRect v = r->control->getViewSize();
    r->control->setViewAndMouseSize({v.left, v.top, v.left + width, height >= 0 ? v.top + height : v.bottom});
}

void TQViewContainer::setViewSize(CRect& rect, bool invalidate) {
    // A copy, because the base call overwrites size, and both the redraw of the old area and the
    // corner comparison need the former rectangle.
    const CRect old = size;
    invalidRect(old);
    CView::setViewSize(rect, invalidate);
    setMouseableArea(rect);
    // A pure resize leaves the children alone, since their offsets count from the top-left corner.
    if (old.left == rect.left && old.top == rect.top)
        return;
    for (std::size_t i = 0; i < children.size(); ++i)
        place(*children[i], Placement::moveAnchor);
}

// Shifts the offsets against the corner's coming move so the two cancel out. With the container at
// 100 and its only child at offset 20, the union starts at 120, the offset becomes 20 + (100 -
// 120) = 0, and setViewSize() places the child at 120 + 0, where it was.
void TQViewContainer::optimiseSize() {
    CRect u{0, 0, 0, 0};
    bool any = false;
    for (TQCtrlPos* r : children) {
        if (!r->control->isVisible())
            continue;
        // The union is built from mouse areas, not view rectangles. Hidden children do not count
        // towards it but are shifted with the rest; with no visible child the container shrinks to
        // an empty rectangle at the origin.
        const CRect& m = r->control->getMouseableArea();
        if (any)
            u.unite(m);
        else
            u = m;
        any = true;
    }
    readjustAllControls(size.left - u.left, size.top - u.top);
    setViewSize(u);
}

// ---- visibility, values, infos -------------------------------------------------------------------

void TQViewContainer::setVisible(bool state) {
    TQControl::setVisible(state);
    CView::setVisible(state);
}

void TQViewContainer::setValueAndSend(float v, float second) {
    setValue(v);
    // Stored before the listener is called, so that it can read both values from the container.
    secondValue = second;
    if (listener)
        listener->valueChanged(this);
}

void TQViewContainer::hideInfos() {
    for (std::size_t i = 0; i < children.size(); ++i) {
        TQControl* c = children[i]->control;
        // Nested containers hide their children's infos first, so one call clears the whole tree.
        if (TQViewContainer* box = asContainer(c))
            box->hideInfos();
        c->hideInfo();
    }
}

void TQViewContainer::update(CDrawContext* context) {
    if (!isVisible())
        return;
    updateInfo();
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->control->update(context);
    // Hover changes wait while a mouse button is down. This return also passes over
    // updateCallback, which therefore runs only with hover tracking on and no button pressed.
    if (!frame || !frame->hoverTracking || frame->getCurrentMouseButtons() != 0)
        return;
    CPoint where;
    const long noButtons = 0;
    TQControl* found = frame->getCurrentMouseLocation(where) ? getViewAt(where) : nullptr;
    if (found) {
        // While the pointer stays on the same child nothing is sent; on a change the old child
        // hears its exit before the new one hears its entry.
        if (found != hoverChild) {
            if (hoverChild)
                hoverChild->onMouseExited(where, noButtons);
            found->onMouseEntered(where, noButtons);
            hoverChild = found;
        }
    } else if (hoverChild) {
        TQControl* old = hoverChild;
        hoverChild = nullptr;
        old->onMouseExited(where, noButtons);
    }
    if (updateCallback)
        updateCallback(this, updateData);
}

// ---- drawing and invalidation --------------------------------------------------------------------

void TQViewContainer::copyOut(CDrawContext* context) {
    // Source and destination both use the container's frame coordinates. Nothing is copied without
    // an offscreen context or when the caller is already drawing into it.
    if (offscreen && context != offscreen)
        offscreen->copyFrom(context, size, size.getTopLeft());
}

void TQViewContainer::drawBackground(CDrawContext* target) {
    if (style & kTQStyleNoBackground)
        return;
    CBitmap* bitmap = getBackground();
    CRect r = size;
    // The first matching style wins: bitmap, then fill colour, then the resizable background. A
    // bitmap style without a bitmap falls through to the next ones.
    if ((style & kTQStyleBitmap) && bitmap) {
        bitmap->draw(target, r, CPoint{0, 0});
    } else if (style & kTQStyleFillColor) {
        target->setFillColor(color);
        target->drawRect(r, kStyleFilled);
    } else if (style & kTQStyleResizable) {
        background.draw(r, target);
    }
    if (style & kTQStyleShadow)
        drawShadow(target, nullptr);
}

void TQViewContainer::draw(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    CDrawContext* target = offscreen ? offscreen : context;
    CRect callerClip;
    // Saved from the context actually drawn to and restored after the loop, so that widening for
    // children does not leak into later drawing.
    target->getClipRect(callerClip);
    drawBackground(target);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TQCtrlPos& record = *children[i];
        // A child reaching out to the left widens the clip, for it and the children after it.
        if (record.x < 0) {
            CRect clip;
            target->getClipRect(clip);
            // The widening adds up, because the clip read here already includes earlier children:
            // from 100, offsets of -10 and then -5 give 90 and then 85.
            clip.left += record.x;
            target->setClipRect(clip);
        }
        record.control->draw(target);
    }
    target->setClipRect(callerClip);
    copyOut(context);
}

void TQViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!context || !checkUpdate(updateRect) || !isVisible())
        return;
    CDrawContext* target = offscreen ? offscreen : context;
    CBitmap* bitmap = getBackground();
    if ((style & kTQStyleBitmap) && bitmap) {
        CRect part = updateRect;
        part.bound(size);
        // The bitmap offset is the part's distance from the container's corner, so a partial
        // redraw lines up with a full one: a container at 100 and a part starting at 130 read from
        // 30.
        if (!part.isEmpty())
            bitmap->draw(target, part, CPoint{part.left - size.left, part.top - size.top});
    } else if (style & kTQStyleFillColor) {
        // Grown by one on each side and then cut to the container, so the fill never reaches
        // outside it.
        CRect r{updateRect.left - 1, updateRect.top - 1, updateRect.right + 1, updateRect.bottom + 1};
        r.bound(size);
        target->setFillColor(color);
        target->drawRect(r, kStyleFilled);
    } else if (style & kTQStyleResizable) {
        background.draw(size, target);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        TQControl* c = children[i]->control;
        // A dirty child is drawn even when it lies outside the updated area.
        if (c->checkUpdate(updateRect) || c->isDirty())
            c->drawRect(target, updateRect);
    }
    copyOut(context);
}

bool TQViewContainer::isDirty() const {
    if (CView::isDirty())
        return true;
    for (const TQCtrlPos* r : children)
        if (r->control->isDirty())
            return true;
    return false;
}

void TQViewContainer::invalid() {
    if (!isVisible())
        return;
    // Asks the base flag on purpose: this class's isDirty() is also true for a dirty child, which
    // would redraw the whole container each time.
    if (CView::isDirty()) {
        invalidRect(size);
        for (std::size_t i = 0; i < children.size(); ++i) {
            TQControl* c = children[i]->control;
            // The whole area is already queued, so clearing the children's flags keeps them from
            // being queued again on the next pass.
            c->setDirty(false);
            c->invalidRect(size);
        }
        setDirty(false);
        return;
    }
    CRect area;
    bool any = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        TQControl* c = children[i]->control;
        if (!c->isDirty() || !c->isVisible())
            continue;
        // A nested container collects its own dirty area and is left out of the union here.
        if (TQViewContainer* box = asContainer(c)) {
            box->invalid();
            continue;
        }
        // The dirty children merge into one rectangle: spans of 10 to 30 and 50 to 70 give 10 to
        // 70, including the gap.
        if (any)
            area.unite(c->getViewSize());
        else
            area = c->getViewSize();
        any = true;
        c->setDirty(false);
        c->invalidRect(area);
    }
    if (any)
        invalidRect(area);
}

// ---- mouse, wheel, keys --------------------------------------------------------------------------

bool TQViewContainer::hitTest(const CPoint& where, long buttons) {
    if (!inside(mouseableArea, where) || !isVisible() || !getMouseEnabled())
        return false;
    // With hitTestChildren off the whole mouse area counts as a hit; otherwise gaps between
    // children let the point through.
    if (!hitTestChildren)
        return true;
    for (std::size_t i = children.size(); i-- > 0;)
        if (children[i]->control->hitTest(where, buttons))
            return true;
    return false;
}

MouseResult TQViewContainer::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!isVisible() || touch >= kNumTouches)
        return kMouseNotHandled;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;  // a child may have left during an earlier answer
        TQControl* c = children[i]->control;
        // A child already holding a touch is passed over unless it supports several, but a right
        // click is still offered to it.
        const bool busy = c == touchChild[0] || c == touchChild[1];
        if (buttons != kMouseRight && busy && !c->supportsMultiTouchMousing())
            continue;
        const MouseResult result = c->onMouseDown(where, buttons, touch);
        // The child took the press but wants no moves or release, so no slot is filled.
        if (result == kMouseHandledNoTracking)
            return result;
        if (result == kMouseHandled) {
            // The child may have removed itself while handling the press; storing it then would
            // leave a dangling pointer in the slot.
            if (recordOf(c))
                touchChild[touch] = c;
            break;
        }
    }
    if (touchChild[touch])
        return kMouseHandled;
    const bool in = inside(size, where);
    // Reached only when no child holds this touch. Mode 3 closes on a press inside, mode 2 on one
    // outside, and 4 and 5 on either.
    if (closeMode == 5 || (closeMode == 3 && in) || (closeMode == 2 && !in) || closeMode == 4) {
        looseFocus();
        return kMouseHandledNoTracking;
    }
    return kMouseNotHandled;
}

MouseResult TQViewContainer::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    // Swallows exactly one release and leaves the touch slot as it is.
    if (ignoreNextMouseUp) {
        ignoreNextMouseUp = false;
        return kMouseHandled;
    }
    if (touch >= kNumTouches)
        return kMouseNotHandled;
    TQControl* c = touchChild[touch];
    // The slot is freed before the child is called, because its handler may close this container
    // or remove the child.
    touchChild[touch] = nullptr;
    const MouseResult result = c ? c->onMouseUp(where, buttons, touch) : kMouseHandled;
    // Covers a press that a child took in mode 5: the container stayed open for it and closes on
    // the release, after the child has been told.
    if (closeMode == 5)
        looseFocus();
    return result;
}

MouseResult TQViewContainer::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (touch >= kNumTouches)
        return kMouseNotHandled;
    // A container hidden in mid-drag cancels the touch, so the child does not wait for a release.
    if (!isVisible()) {
        if (TQControl* c = touchChild[touch]) {
            touchChild[touch] = nullptr;
            c->onMouseCancelled(touch);
        }
        return kMouseNotHandled;
    }
    // The holder of the touch gets its moves even when the pointer is outside it.
    if (TQControl* c = touchChild[touch])
        return c->onMouseMoved(where, buttons, touch);
    for (std::size_t i = children.size(); i-- > 0;) {
        // A handler may shorten the list, so the index is checked again before each use.
        if (i >= children.size())
            continue;
        TQControl* c = children[i]->control;
        if (inside(c->getMouseableArea(), where))
            c->onMouseMoved(where, buttons, touch);
    }
    return kMouseHandledNoTracking;
}

void TQViewContainer::onMouseCancelled(unsigned touch) {
    if (touch >= kNumTouches)
        return;
    if (TQControl* c = touchChild[touch]) {
        touchChild[touch] = nullptr;
        c->onMouseCancelled(touch);
    }
}

MouseResult TQViewContainer::onMouseEntered(CPoint& where, const long&) {
    return isVisible() && inside(size, where) ? kMouseHandled : kMouseNotHandled;
}

MouseResult TQViewContainer::onMouseExited(CPoint&, const long&) {
    return isVisible() ? kMouseHandled : kMouseNotHandled;
}

bool TQViewContainer::looseFocusWanted(CPoint&) {
    looseFocus();
    return true;
}

bool TQViewContainer::hasActiveMousing() { return touchChild[0] || touchChild[1]; }

void TQViewContainer::sendMouseUpToActiveMousingControls() { touchChild[0] = touchChild[1] = nullptr; }

bool TQViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!isVisible())
        return false;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        TQControl* c = children[i]->control;
        // Tests the view rectangle, not the mouse area; a child that declines lets the next one
        // under the pointer try.
        if (inside(c->getViewSize(), where) && c->onWheel(where, distance, buttons))
            return true;
    }
    return false;
}

long TQViewContainer::onKeyDown(VstKeyCode& key) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        const long answer = children[i]->control->onKeyDown(key);
        // An answer of -1 means the key was not used, so the next child is asked; any other answer
        // ends the search.
        if (answer != -1)
            return answer;
    }
    return -1;
}

long TQViewContainer::onKeyUp(VstKeyCode& key) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        const long answer = children[i]->control->onKeyUp(key);
        if (answer != -1)
            return answer;
    }
    return -1;
}

// ---- drag and drop -------------------------------------------------------------------------------

void TQViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) {
    TQControl* target = getViewAt(where);
    // The old target hears that the drag left before the new one hears that it entered.
    if (dragChild && dragChild != target)
        dragChild->onDragLeave(drag, where);
    dragChild = target;
    if (target)
        target->onDragEnter(drag, where);
}

void TQViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    TQControl* target = getViewAt(where);
    if (!dragChild) {
        dragChild = target;
        if (target)
            target->onDragEnter(drag, where);
    } else if (target != dragChild) {
        // On a change of target the new child gets an enter in place of this move; its moves start
        // with the next call.
        dragChild->onDragLeave(drag, where);
        dragChild = target;
        if (target)
            target->onDragEnter(drag, where);
    } else {
        dragChild->onDragMove(drag, where);
    }
}

void TQViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    TQControl* old = dragChild;
    dragChild = nullptr;
    if (old)
        old->onDragLeave(drag, where);
}

bool TQViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    TQControl* target = dragChild;
    // Cleared before the call, so the drop ends the drag even if the handler changes the
    // container. The drop goes to the child last entered, without a new hit test.
    dragChild = nullptr;
    return target ? target->onDrop(drag, where) : false;
}

// ---- modal opening -------------------------------------------------------------------------------

void TQViewContainer::showModal(TQModalMode mode, CPoint* pos, long id, CRect* rect, bool flag) {
    if (pos && frame) {
        const CCoord w = size.right - size.left, h = size.bottom - size.top;
        const CRect& frameSize = frame->getViewSize();
        const TQEditorBase* editorBase = frame->getTQEditor();
        const CCoord extra = editorBase ? editorBase->extraHeight : 0;
        const CCoord frameWidth = frameSize.right - frameSize.left;
        const CCoord frameHeight = frameSize.bottom - frameSize.top + extra;
        // Pulls the container back from the right edge and writes the result into the caller's
        // point: in a frame 800 wide, a container 200 wide asked for at 700 opens at 600.
        if (pos->x + w > frameWidth)
            pos->x = frameWidth - w;
        if (pos->y + h > frameHeight)
            pos->y = frameHeight - h;
        CRect moved{pos->x, pos->y, pos->x + w, pos->y + h};
        setViewSize(moved);
    }
    // A fixedModalMode other than 10 overrides the mode the caller asked for.
    closeMode = fixedModalMode != 10 ? fixedModalMode : static_cast<int32_t>(mode);
    if (modalCell)
        *modalCell = 1.0f;
    setVisible(true);
    if (frame)
        frame->addView(this, true);
    if (prepareCallback) {
        // Set before the callback, so that it can read the id while preparing the contents.
        setAdditionalID(id);
        prepareCallback(this, prepareData);
    }
    TQControl::showModal(mode, pos, id, rect, flag);
}

void TQViewContainer::looseFocus() {
    TQControl::looseFocus();
    if (modalCell)
        *modalCell = 0.0f;
    setVisible(false);
    if (frame) {
        frame->removeView(this, false);
        frame->setRedrawAll();
    }
    // The container can be closed in the middle of a gesture, so nothing of it may carry over into
    // the next opening.
    touchChild[0] = touchChild[1] = nullptr;
    hoverChild = dragChild = nullptr;
}

void TQViewContainer::enableOffscreen() {
    if (offscreen)
        offscreen->forget();
    offscreen = nullptr;
    // Children draw in frame coordinates, so the context has to span the whole frame and not just
    // this container.
    const CRect area = frame ? frame->getViewSize() : size;
    offscreen = new COffscreenContext(frame, area.right - area.left, area.bottom - area.top, color);
}

// ---- the layer -----------------------------------------------------------------------------------

CLayerKind TQViewContainer::getLayerKind() const {
    // Follows the same order of styles as drawBackground(), so a usable bitmap takes precedence
    // over the drawn kinds.
    if (style & kTQStyleNoBackground)
        return CLayerKind::kContainer;
    if ((style & kTQStyleBitmap) && getBackground())
        return CLayerKind::kContainerBitmap;
    if (style & (kTQStyleFillColor | kTQStyleResizable | kTQStyleShadow))
        return CLayerKind::kContainerDrawn;
    return CLayerKind::kContainer;
}

void TQViewContainer::getLayerChildren(std::vector<CView*>& out) const {
    // Keeps the list order, with the topmost child last, and includes hidden children.
    for (const TQCtrlPos* record : children)
        out.push_back(record->control);
}

CPoint TQViewContainer::getLayerOutset() const {
    // Only a drawn layer with a shadow needs room beyond the view rectangle: a shadowWidth of 6
    // gives an outset of 6 in both directions.
    if (getLayerKind() != CLayerKind::kContainerDrawn || !(style & kTQStyleShadow) || shadowWidth <= 0)
        return {};
    return {shadowWidth, shadowWidth};
}

void TQViewContainer::drawInLayer(CDrawContext* context) {
    if (!isVisible() || !context)
        return;
    drawBackground(context);
}
