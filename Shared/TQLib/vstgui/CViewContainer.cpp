/*
 * Runs a group of child views as one view. The children sit in a doubly linked list from the
 * bottom (firstNode) to the top (lastNode): drawing walks it forwards and hit searches walk it
 * backwards, so the child painted last is asked first. Points arrive in the parent's coordinates
 * and are shifted once per nesting level before a child sees them. A handled press or a drag
 * leaves a plain, uncounted pointer to the child in mouseDownViews or dragTarget for the events
 * that follow, so the removal paths clear these before the child can be destroyed.
 */
#include "vstgui/CViewContainer.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CControl.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"

namespace VSTGUI {

// The address of this constant is what notify compares, so a sender has to pass this very pointer
// and not a string with the same text.
const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";

namespace {

// The mouseable area with all four edges inside.
bool inArea(const CRect& area, const CPoint& p) {
    // Two children that meet at x = 10 both contain a point on that edge, so the search order
    // decides which one gets it.
    return area.left <= p.x && p.x <= area.right && area.top <= p.y && p.y <= area.bottom;
}

// The static_casts to CViewContainer below rest on this answer, so a class that says yes to the
// name must derive from CViewContainer.
bool isContainer(const CView* view) { return view->isTypeOf("CViewContainer"); }

// A press with any of these bits is offered to a control's listener before the control itself sees
// it.
constexpr long kModifierClickBits = kMouseRight | kKeyShift | kKeyCommand | kKeyOption | kKeyControl;

}  // namespace

// This count belongs to the node and is separate from the one the creator of the view holds.
CCView::CCView(CView* view) : pView(view) { pView->remember(); }

CCView::~CCView() { pView->forget(); }

// The bitmap is counted, the frame is only pointed to. With a frame given here the hit searches
// already work before the container is attached.
CViewContainer::CViewContainer(const CRect& rect, CFrame* frame, CBitmap* backgroundBitmap) : CView(rect) {
    parentFrame = frame;
    if (backgroundBitmap) {
        backgroundBitmap->remember();
        background = backgroundBitmap;
    }
    setDirty(true);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other), backgroundColor(other.backgroundColor), backgroundOffset(other.backgroundOffset),
      drawInOffscreen(other.drawInOffscreen) {
    // Appending from the bottom up keeps the z-order. The reference that newCopy returns is not
    // dropped here; it is the one that the destructor or a removal with withForget gives back
    // later.
    for (CCView* n = other.firstNode; n; n = n->pNext)
        addView(n->pView->newCopy(), false);
}

CViewContainer::~CViewContainer() {
    // The frame clears its own parentFrame before it gets here; a frame is never told about
    // itself while half destroyed.
    CFrame* frame = static_cast<void*>(parentFrame) == static_cast<void*>(this) ? nullptr : parentFrame;
    // firstNode is read afresh each round, so no neighbour pointer is held across the calls into
    // the frame and the child.
    while (CCView* node = firstNode) {
        CView* child = node->pView;
        forgetReferencesTo(child);
        if (frame)
            frame->onViewRemoved(child);
        if (attachedFlag)
            child->removed(this);
        // Drops the creator's reference. Deleting the node drops the second one, so the child
        // stays alive through the steps before that. The destructor takes both counts, while
        // removeView leaves this one to withForget.
        child->forget();
        unlink(node);
        delete node;
    }
    releaseOffscreen();
}

// ---- the child list ------------------------------------------------------------------------------

CCView* CViewContainer::nodeOf(const CView* view) const {
    // Null matches nothing, which lets callers pass an absent view without a test of their own.
    if (!view)
        return nullptr;
    for (CCView* n = firstNode; n; n = n->pNext)
        if (n->pView == view)
            return n;
    return nullptr;
}

// Puts node directly under above, or at the top when above is null. With A, B in the list, link(X,
// B) gives A, X, B and link(X, null) gives A, B, X. In an empty list node becomes both ends.
void CViewContainer::link(CCView* node, CCView* above) {
    if (!above) {
        node->pPrevious = lastNode;
        node->pNext = nullptr;
        if (lastNode)
            lastNode->pNext = node;
        else
            firstNode = node;
        lastNode = node;
        return;
    }
    // above->pPrevious must be read for node and for the lower neighbour before the last line
    // overwrites it.
    node->pNext = above;
    node->pPrevious = above->pPrevious;
    if (above->pPrevious)
        above->pPrevious->pNext = node;
    else
        firstNode = node;
    above->pPrevious = node;
}

// Closes the gap and moves firstNode or lastNode when node was an end. The node is neither deleted
// nor its view released; that is left to the caller.
void CViewContainer::unlink(CCView* node) {
    if (node->pPrevious)
        node->pPrevious->pNext = node->pNext;
    else
        firstNode = node->pNext;
    if (node->pNext)
        node->pNext->pPrevious = node->pPrevious;
    else
        lastNode = node->pPrevious;
    node->pNext = node->pPrevious = nullptr;
}

// One view can hold both touches, so the loop goes on after the first match.
void CViewContainer::forgetReferencesTo(const CView* view) {
    for (CView*& slot : mouseDownViews)
        if (slot == view)
            slot = nullptr;
    if (dragTarget == view)
        dragTarget = nullptr;
}

// Common path of the addView overloads. Refusing a view that is attached or already listed keeps
// one node per view, which nodeOf and unlinking by view depend on.
bool CViewContainer::insert(CView* view, CView* before, bool atTop, bool flag) {
    if (!view || view->isAttached() || nodeOf(view))
        return false;
    auto* node = new CCView(view);
    CCView* above = nullptr;
    // In an empty list above stays null and link makes the view the only child.
    if (!atTop && firstNode) {
        above = firstNode;
        // The walk ends at lastNode at the latest. With A, B, C and a before that is not among
        // them, above stops at C and the result is A, B, X, C.
        while (above->pView != before && above != lastNode)
            above = above->pNext;
    }
    link(node, above);
    // While the container is not attached the child is only stored; attached(parent) walks the
    // list later and attaches it.
    if (attachedFlag) {
        view->attached(this, flag);
        view->invalid();
    }
    return true;
}

bool CViewContainer::addView(CView* view, bool flag) { return insert(view, nullptr, true, flag); }

bool CViewContainer::addView(CView* view, CRect& area, bool enabled) {
    if (!view || !addView(view, false))
        return false;
    // Set only after the view was accepted, so a refused view keeps its own mouse settings.
    view->setMouseEnabled(enabled);
    view->setMouseableArea(area);
    return true;
}

bool CViewContainer::addView(CView* view, CView* before, bool flag) { return insert(view, before, false, flag); }

// The order matters: pointers to the view are cleared first, it is invalidated while it is still
// connected, then the frame and the view are told, and only then do the references go.
bool CViewContainer::removeView(CView* view, const bool& withForget) {
    CCView* node = nodeOf(view);
    if (!node)
        return false;
    forgetReferencesTo(view);
    // Has to come before removed(), which in a nested container clears the parentView and
    // parentFrame that invalid() goes through.
    view->invalid();
    if (parentFrame)
        parentFrame->onViewRemoved(view);
    if (attachedFlag)
        view->removed(this);
    // The node still holds its own count here, so this is not the last reference; deleting the
    // node below drops that one. Without withForget the creator's reference stays with the caller.
    if (withForget)
        view->forget();
    unlink(node);
    delete node;
    return true;
}

bool CViewContainer::removeAll(const bool& withForget) {
    // Same steps as removeView, from the bottom child up, but without invalidating each child.
    while (CCView* node = firstNode) {
        CView* child = node->pView;
        forgetReferencesTo(child);
        if (parentFrame)
            parentFrame->onViewRemoved(child);
        if (attachedFlag)
            child->removed(this);
        if (withForget)
            child->forget();
        unlink(node);
        delete node;
    }
    return true;
}

bool CViewContainer::isChild(CView* view) const { return nodeOf(view) != nullptr; }

long CViewContainer::getNbViews() const {
    long n = 0;
    for (CCView* node = firstNode; node; node = node->pNext)
        ++n;
    return n;
}

// Index 0 is the bottom child. With three children, 2 gives the topmost, while 3 and negative
// values give null.
CView* CViewContainer::getView(long index) const {
    if (index < 0)
        return nullptr;
    for (CCView* node = firstNode; node; node = node->pNext, --index)
        if (index == 0)
            return node->pView;
    return nullptr;
}

// ---- hit search ------------------------------------------------------------------------------------

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    if (!parentFrame || !visible)
        return nullptr;
    // With this container at left = 100 and a nested one at left = 20, x = 130 becomes 30 here and
    // 10 inside the nested one.
    const CPoint p = local(where);
    for (CCView* n = lastNode; n; n = n->pPrevious) {
        CView* v = n->pView;
        // Mouse-disabled children are found as well; only visibility and the mouseable area count
        // here, unlike in onMouseDown.
        if (!v->isVisible() || !inArea(v->getMouseableArea(), p))
            continue;
        // The nested container's answer is final. Over an empty spot in it the deep search returns
        // null, not the nested container and not a child underneath.
        if (deep && isContainer(v))
            return static_cast<CViewContainer*>(v)->getViewAt(p, true);
        return v;
    }
    return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, CView* below) const {
    if (!parentFrame || !visible)
        return nullptr;
    // below must be a direct child; null or an unknown view ends the search with null. The view
    // itself is left out, as the walk starts at the node under it.
    CCView* start = nodeOf(below);
    if (!start)
        return nullptr;
    const CPoint p = local(where);
    for (CCView* n = start->pPrevious; n; n = n->pPrevious) {
        CView* v = n->pView;
        if (v->isVisible() && inArea(v->getMouseableArea(), p))
            return v;
    }
    return nullptr;
}

CViewContainer* CViewContainer::getContainerAt(const CPoint& where, bool deep) const {
    if (!parentFrame)
        return nullptr;
    // The method is const but may return the container itself as a non-const pointer.
    auto* self = const_cast<CViewContainer*>(this);
    const CPoint p = local(where);
    for (CCView* n = lastNode; n; n = n->pPrevious) {
        CView* v = n->pView;
        if (!v->isVisible() || !inArea(v->getMouseableArea(), p))
            continue;
        // A plain child on top ends the search at this container, even when another container lies
        // beneath that child at the same point.
        if (!deep || !isContainer(v))
            return self;
        return static_cast<CViewContainer*>(v)->getContainerAt(p, true);
    }
    // No child was hit, so the container itself is the answer. The point is not checked against
    // its own rectangle.
    return self;
}

// Asks each mouse-enabled child's own hitTest from the top down, so a child with a special shape
// can decide for itself, where getViewAt uses the mouseable area.
bool CViewContainer::hitTestSubViews(const CPoint& where, long buttons) {
    const CPoint p = local(where);
    for (CCView* n = lastNode; n; n = n->pPrevious)
        if (n->pView->getMouseEnabled() && n->pView->hitTest(p, buttons))
            return true;
    return false;
}

// ---- background, offscreen and drawing -------------------------------------------------------------

void CViewContainer::setBackgroundColor(CColor color) {
    backgroundColor = color;
    setDirty(true);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, CRect& updateRect) {
    if (background) {
        // The bitmap is drawn with the clip narrowed to updateRect; the former clip is put back
        // before returning.
        CRect oldClip;
        context->getClipRect(oldClip);
        CRect clip = oldClip;
        clip.bound(updateRect);
        context->setClipRect(clip);
        // Ties the bitmap to the container's corner whichever part is redrawn: with
        // updateRect.left = 30 and an offset of 5, drawing starts at column 35 of the bitmap.
        const CPoint source{updateRect.left + backgroundOffset.x, updateRect.top + backgroundOffset.y};
        if (transparencyEnabled)
            background->drawTransparent(context, updateRect, source);
        else
            background->draw(context, updateRect, source);
        context->setClipRect(oldClip);
        return;
    }
    if (backgroundColor.alpha == 255 && transparencyEnabled)
        return;
    // The colour fills the whole client area and not just updateRect; the clip that drawChildren
    // sets beforehand limits what reaches the target.
    context->setFillColor(backgroundColor);
    context->setFrameColor(backgroundColor);
    context->drawRect({0, 0, size.right - size.left, size.bottom - size.top}, kStyleFilledStroked);
}

// Overwrites the pointer without releasing an old context, so callers make sure it is null first.
void CViewContainer::makeOffscreen() {
    offscreenContext =
        new COffscreenContext(parentFrame, size.right - size.left, size.bottom - size.top, kBlackCColor, false);
}

void CViewContainer::releaseOffscreen() {
    if (offscreenContext)
        offscreenContext->forget();
    offscreenContext = nullptr;
}

// Switching on only sets the flag; the context is made at the next drawRect or attach. Switching
// off frees it at once.
void CViewContainer::useOffscreen(bool state) {
    drawInOffscreen = state;
    if (!state)
        releaseOffscreen();
}

// The shifts add up across nesting: an offset of 100 and a left edge of 20 give 120. Each call
// therefore needs its restoreDrawContext with the same save array before the context is used for a
// sibling.
void CViewContainer::modifyDrawContext(long save[4], CDrawContext* context) {
    save[0] = context->offsetScreen.x;
    save[1] = context->offsetScreen.y;
    save[2] = context->offset.x;
    save[3] = context->offset.y;
    context->offsetScreen.x += size.left;
    context->offsetScreen.y += size.top;
    context->offset.x += size.left;
    context->offset.y += size.top;
}

void CViewContainer::restoreDrawContext(CDrawContext* context, long save[4]) {
    context->offsetScreen = {save[0], save[1]};
    context->offset = {save[2], save[3]};
}

bool CViewContainer::checkUpdateRect(CView* view, const CRect& rect) {
    return view->checkUpdate(rect) && view->isVisible();
}

void CViewContainer::drawChildren(CDrawContext* target, const CRect& clientRect, const CRect& clip) {
    // The target's clip changes with each child and is not restored here; both callers save it
    // before and put it back after.
    CRect newClip = clientRect;
    newClip.bound(clip);
    target->setClipRect(newClip);
    CRect backgroundRect = clientRect;
    drawBackgroundRect(target, backgroundRect);
    for (CCView* n = firstNode; n;) {
        CCView* next = n->pNext;  // a child may leave the list while it draws
        CView* v = n->pView;
        if (checkUpdateRect(v, clientRect)) {
            // A child can paint neither outside its own rectangle nor outside the update area:
            // with newClip 0 to 100 and a child from 80 to 130, its clip is 80 to 100. A child
            // with nothing left is skipped.
            CRect viewClip = v->getViewSize();
            viewClip.bound(newClip);
            if (viewClip.right - viewClip.left > 0 && viewClip.bottom - viewClip.top > 0) {
                target->setClipRect(viewClip);
                // clientRect is in this container's coordinates, which are the parent coordinates
                // that a nested drawRect expects.
                v->drawRect(target, clientRect);
            }
        }
        n = next;
    }
}

// size is already in parent coordinates, so it serves as an update rectangle covering the whole
// container.
void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!context)
        return;
    if (drawInOffscreen && !offscreenContext)
        makeOffscreen();
    const bool offscreen = drawInOffscreen && offscreenContext;
    long save[4] = {0, 0, 0, 0};
    CDrawContext* target = context;
    // The offscreen context has its origin at the container's corner and needs no shift; the
    // caller's context does.
    if (offscreen)
        target = offscreenContext;
    else
        modifyDrawContext(save, context);

    // Cuts the update to the container and moves it to local coordinates. With size from 100 to
    // 300 and an update from 50 to 150, bounded is 100 to 150 and clientRect 0 to 50.
    CRect bounded = updateRect;
    bounded.bound(size);
    const CRect clientRect{bounded.left - size.left, bounded.top - size.top, bounded.right - size.left,
                           bounded.bottom - size.top};
    CRect savedClip;
    target->getClipRect(savedClip);
    CRect clip = savedClip;
    // Only the extent of the clip is kept, moved to the local origin. When the container is the
    // frame itself, the clip stays as it is.
    if (offscreen && static_cast<void*>(parentFrame) != static_cast<void*>(this))
        clip = {0, 0, clip.right - clip.left, clip.bottom - clip.top};
    drawChildren(target, clientRect, clip);
    target->setClipRect(savedClip);

    // The finished picture goes to bounded in the caller's context, which was not shifted on this
    // path, and is read from the matching local corner.
    if (offscreen)
        offscreenContext->copyFrom(context, bounded, CPoint{clientRect.left, clientRect.top}, false, -1);
    else
        restoreDrawContext(context, save);
}

void CViewContainer::drawBackToFront(CDrawContext* context, const CRect& updateRect) {
    if (!context)
        return;
    // updateRect is in parent coordinates here too, although the context is already shifted; hence
    // the same conversion as in drawRect.
    CRect clientRect = updateRect;
    clientRect.bound(size);
    clientRect = {clientRect.left - size.left, clientRect.top - size.top, clientRect.right - size.left,
                  clientRect.bottom - size.top};
    CRect savedClip;
    context->getClipRect(savedClip);
    drawChildren(context, clientRect, savedClip);
    context->setClipRect(savedClip);
}

// ---- dirty state and invalidation ------------------------------------------------------------------

bool CViewContainer::isDirty() const {
    if (dirty)
        return true;
    // A dirty child counts only where it overlaps the container. In a container 100 wide, a child
    // from 100 to 150 leaves width 0 and is ignored.
    const CRect inside{0, 0, size.right - size.left, size.bottom - size.top};
    for (CCView* n = firstNode; n; n = n->pNext) {
        if (!n->pView->isDirty())
            continue;
        CRect r = n->pView->getViewSize();
        r.bound(inside);
        if (r.right - r.left > 0 && r.bottom - r.top > 0)
            return true;
    }
    return false;
}

void CViewContainer::invalidRect(CRect rect) {
    if (!visible)
        return;
    // Moves the rectangle one level up before passing it on: 10 to 20 in a container at 100
    // becomes 110 to 120. Each container on the way repeats this and cuts the rectangle to its own
    // size.
    CRect r{rect.left + size.left, rect.top + size.top, rect.right + size.left, rect.bottom + size.top};
    r.bound(size);
    if (r.isEmpty())
        return;
    // The frame is asked directly only when there is no parent view.
    if (parentView)
        parentView->invalidRect(r);
    else if (parentFrame)
        parentFrame->invalidRect(r);
}

void CViewContainer::invalid() {
    if (!visible)
        return;
    if (parentView)
        parentView->invalidRect(size);
    else if (parentFrame)
        parentFrame->invalidRect(size);
}

bool CViewContainer::invalidateDirtyViews() {
    if (!visible)
        return true;
    // The container's rectangle covers its children, so they are not visited in this round and
    // their own flags stay as they are.
    if (dirty) {
        if (parentView)
            parentView->invalidRect(size);
        else if (parentFrame)
            parentFrame->invalidRect(size);
        setDirty(false);
        return true;
    }
    for (CCView* n = firstNode; n;) {
        CCView* next = n->pNext;
        CView* v = n->pView;
        if (v->isDirty() && v->isVisible()) {
            // Going into the nested container instead of calling invalid() limits the repaint to
            // its dirty children, unless it is dirty itself.
            if (isContainer(v))
                static_cast<CViewContainer*>(v)->invalidateDirtyViews();
            else
                v->invalid();
        }
        n = next;
    }
    return true;
}

// ---- mouse -----------------------------------------------------------------------------------------

MouseResult CViewContainer::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (touch >= kNumTouchSlots)
        return kMouseNotHandled;
    const CPoint p = local(where);
    for (CCView* n = lastNode; n; n = n->pPrevious) {
        CView* v = n->pView;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(p, buttons))
            continue;
        // A view that already holds a touch is passed over for the next one below, unless it
        // supports several touches or buttons is exactly kMouseRight, with no modifier added.
        const bool busy = v == mouseDownViews[0] || v == mouseDownViews[1];
        if (busy && !v->supportsMultiTouchMousing() && buttons != kMouseRight)
            continue;
        // A non-zero answer from the listener ends the press here: the control does not see it and
        // no slot is filled for it.
        if ((buttons & kModifierClickBits) && v->isTypeOf("CControl")) {
            auto* control = static_cast<CControl*>(v);
            if (CControlListener* listener = control->getListener())
                if (listener->controlModifierClicked(control, buttons) != 0)
                    return kMouseHandled;
        }
        // The child gets a copy, so its changes to the point do not reach the caller.
        CPoint childPoint = p;
        const MouseResult result = v->onMouseDown(childPoint, buttons, touch);
        // A child that left the list while handling the press is not kept.
        if (result == kMouseHandled && isChild(v))
            mouseDownViews[touch] = v;
        // The first child that accepts the hit decides the result; views beneath it are not tried
        // even when it did not handle the press.
        return result;
    }
    return kMouseNotHandled;
}

MouseResult CViewContainer::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    // Null also for a touch of 2 or more, which keeps the slot index below in range.
    CView* v = getMouseDownView(touch);
    if (!v)
        return kMouseNotHandled;
    // The slot is free before the view hears of the release, which may end the whole tree.
    mouseDownViews[touch] = nullptr;
    CPoint p = local(where);
    // No member may be used after this call, since the container itself may be gone.
    v->onMouseUp(p, buttons, touch);
    return kMouseHandled;
}

MouseResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    CView* v = getMouseDownView(touch);
    if (!v)
        return kMouseNotHandled;
    // The move goes to the view that took the press, even when the point has left its area.
    CPoint p = local(where);
    if (v->onMouseMoved(p, buttons, touch) == kMouseHandled)
        return kMouseHandled;
    // A child that does not handle a move loses the touch: later moves and the release no longer
    // reach it.
    mouseDownViews[touch] = nullptr;
    return kMouseNotHandled;
}

void CViewContainer::onMouseCancelled(unsigned touch) {
    CView* v = getMouseDownView(touch);
    if (!v)
        return;
    // Cleared before the call for the same reason as in onMouseUp.
    mouseDownViews[touch] = nullptr;
    v->onMouseCancelled(touch);
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const long& buttons) {
    // A shallow search is enough, as a nested container repeats this step for its own children.
    CView* v = getViewAt(where, false);
    if (!v)
        return false;
    return v->onWheel(local(where), axis, distance, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    const CMouseWheelAxis vertical = kWheelAxisY;
    return onWheel(where, vertical, distance, buttons);
}

// ---- drag and drop ---------------------------------------------------------------------------------

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) {
    if (!parentFrame)
        return;
    const CPoint p = local(where);
    // Covers a target left over from before: it hears a leave before the new one is looked up.
    if (dragTarget)
        dragTarget->onDragLeave(drag, p);
    dragTarget = getViewAt(where, false);
    if (dragTarget)
        dragTarget->onDragEnter(drag, p);
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    if (!parentFrame)
        return;
    const CPoint p = local(where);
    CView* v = getViewAt(where, false);
    if (v != dragTarget) {
        // The new target must accept the drag itself; an earlier target's consent does not carry
        // over.
        if (drag)
            drag->accept = false;
        if (dragTarget)
            dragTarget->onDragLeave(drag, p);
        // Set before onDragEnter, so if the child is removed during that call, forgetReferencesTo
        // can still clear it.
        dragTarget = v;
        if (v)
            v->onDragEnter(drag, p);
    } else if (v) {
        v->onDragMove(drag, p);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (!parentFrame)
        return;
    // The target is cleared before the call, so dragTarget is already null if the child calls back
    // into this container.
    CView* target = dragTarget;
    dragTarget = nullptr;
    if (target)
        target->onDragLeave(drag, local(where));
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    if (!parentFrame)
        return false;
    const CPoint p = local(where);
    CView* v = getViewAt(where, false);
    // When the drop lands on another child than the last move, the old one gets its leave; the new
    // one goes straight to onDrop without an enter.
    if (v != dragTarget) {
        if (dragTarget)
            dragTarget->onDragLeave(drag, p);
        dragTarget = v;
    }
    bool result = false;
    if (v) {
        result = v->onDrop(drag, p);
        // forgetReferencesTo clears dragTarget on removal, so comparing the pointers shows this
        // without touching a view that may be destroyed.
        if (dragTarget == v)
            v->onDragLeave(drag, p);  // unless the drop removed it
    }
    dragTarget = nullptr;
    return result;
}

// ---- keys and focus --------------------------------------------------------------------------------

long CViewContainer::onKeyDown(VstKeyCode& key) {
    // Children are asked from the top down until one returns something other than -1. The next
    // node is read first because the child may leave the list while handling the key.
    for (CCView* n = lastNode; n;) {
        CCView* below = n->pPrevious;
        const long result = n->pView->onKeyDown(key);
        if (result != -1)
            return result;
        n = below;
    }
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& key) {
    for (CCView* n = lastNode; n;) {
        CCView* below = n->pPrevious;
        const long result = n->pView->onKeyUp(key);
        if (result != -1)
            return result;
        n = below;
    }
    return -1;
}

bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse) {
    auto step = [reverse](CCView* n) { return reverse ? n->pPrevious : n->pNext; };
    CCView* n = reverse ? lastNode : firstNode;
    // Starts just past oldFocus, which must be a direct child. If it is unknown or the last in
    // this direction, n becomes null and the result is false; there is no wrap-around.
    if (oldFocus) {
        while (n && n->pView != oldFocus)
            n = step(n);
        if (n)
            n = step(n);
    }
    for (; n; n = step(n)) {
        CView* v = n->pView;
        if (isContainer(v)) {
            // A nested container is searched from its own near end and is not a candidate itself.
            // With A, a container holding D, and E, moving on from A reaches D if it wants focus,
            // otherwise E.
            if (static_cast<CViewContainer*>(v)->advanceNextFocusView(nullptr, reverse))
                return true;
        } else if (v->wantsFocus()) {
            if (parentFrame)
                parentFrame->setFocusView(v);
            v->takeFocus();
            return true;
        }
    }
    return false;
}

void CViewContainer::looseFocus() {
    for (CCView* n = firstNode; n; n = n->pNext)
        n->pView->looseFocus();
}

void CViewContainer::takeFocus() {
    for (CCView* n = firstNode; n; n = n->pNext)
        n->pView->takeFocus();
}

// ---- size, coordinates, attachment -----------------------------------------------------------------

void CViewContainer::setViewSize(CRect& rect, bool invalidate) {
    if (rect == size)
        return;
    // Taken before CView::setViewSize replaces size, as the children are moved by the difference.
    const CCoord oldWidth = size.right - size.left, oldHeight = size.bottom - size.top;
    CView::setViewSize(rect, invalidate);
    const CCoord widthDelta = (size.right - size.left) - oldWidth;
    const CCoord heightDelta = (size.bottom - size.top) - oldHeight;
    if (widthDelta != 0 || heightDelta != 0) {
        const long count = getNbViews();
        const bool columns = (autosizeFlags & kAutosizeColumn) != 0;
        const bool rows = (autosizeFlags & kAutosizeRow) != 0;
        long i = 0;
        for (CCView* n = firstNode; n; n = n->pNext, ++i) {
            CView* child = n->pView;
            const long flags = child->getAutosizeFlags();
            const CRect oldRect = child->getViewSize();
            CRect v = oldRect;
            CRect m = child->getMouseableArea();
            if (columns) {
                // With 30 more in width and three children, step is 10: the edges move by 0 and
                // 10, 10 and 20, 20 and 30, so neighbours stay adjacent. The loop runs only with
                // children present, so count is not zero. In this mode the children's own right
                // and left flags are not used.
                const CCoord step = widthDelta / count;
                v.left += step * i, v.right += step * i + step;
                m.left += step * i, m.right += step * i + step;
            } else if (widthDelta != 0 && (flags & kAutosizeRight)) {
                // With both flags the child stretches, with kAutosizeRight alone it moves: for 30
                // more in width, a child from 10 to 50 becomes 10 to 80 or 40 to 80.
                v.right += widthDelta, m.right += widthDelta;
                if (!(flags & kAutosizeLeft))
                    v.left += widthDelta, m.left += widthDelta;
            }
            if (rows) {
                const CCoord step = heightDelta / count;
                v.top += step * i, v.bottom += step * i + step;
                m.top += step * i, m.bottom += step * i + step;
            } else if (heightDelta != 0 && (flags & kAutosizeBottom)) {
                v.bottom += heightDelta, m.bottom += heightDelta;
                if (!(flags & kAutosizeTop))
                    v.top += heightDelta, m.top += heightDelta;
            }
            if (v != oldRect) {
                child->setViewSize(v, true);
                // Set after the resize, so the area computed from the old one is what remains.
                child->setMouseableArea(m);
            }
        }
    }
    // Also sent when the container only moved, since its position within the tree has changed.
    parentSizeChanged();
    // The context has a fixed size, so a new one is made and the next draw fills it again.
    if (drawInOffscreen && offscreenContext) {
        releaseOffscreen();
        makeOffscreen();
    }
}

void CViewContainer::parentSizeChanged() {
    for (CCView* n = firstNode; n; n = n->pNext)
        n->pView->parentSizeChanged();
}

CRect CViewContainer::getVisibleSize(CRect rect) const {
    const CCoord width = size.right - size.left;
    const CCoord height = size.bottom - size.top;
    rect.bound({0, 0, width, height});
    const CView* up = parentView;
    if (up && isContainer(up)) {
        // Goes up one level, lets the parent cut, and comes back. With left = 20, width 100 and a
        // parent 80 wide, 0 to 100 becomes 20 to 120, is cut to 20 to 80 and returns as 0 to 60.
        CRect inParent{rect.left + size.left, rect.top + size.top, rect.right + size.left, rect.bottom + size.top};
        inParent = static_cast<const CViewContainer*>(up)->getVisibleSize(inParent);
        rect = {inParent.left - size.left, inParent.top - size.top, inParent.right - size.left,
                inParent.bottom - size.top};
    }
    return rect;
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const {
    // The outer levels are taken off first. For a container at 20 inside a parent container at
    // 100, x = 150 becomes 50 and then 30; localToFrame goes the other way from 30 to 150. Both
    // change the point in place.
    if (parentView && isContainer(parentView))
        parentView->frameToLocal(point);
    point.x -= size.left;
    point.y -= size.top;
    return point;
}

CPoint& CViewContainer::localToFrame(CPoint& point) const {
    point.x += size.left;
    point.y += size.top;
    if (parentView && isContainer(parentView))
        parentView->localToFrame(point);
    return point;
}

bool CViewContainer::attached(CView* parent) {
    if (drawInOffscreen && !offscreenContext)
        makeOffscreen();
    parentFrame = parent ? parent->getFrame() : nullptr;
    for (CCView* n = firstNode; n; n = n->pNext)
        n->pView->attached(this, false);
    // A repeated call still refreshes parentFrame and the children, but adds no second layer and
    // returns false.
    if (attachedFlag)
        return false;
    parentView = parent;
    setLayer(addViewLayer(nativeView(), this, false));
    attachedFlag = true;
    return true;
}

bool CViewContainer::removed(CView*) {
    releaseOffscreen();
    parentFrame = nullptr;
    for (CCView* n = firstNode; n; n = n->pNext)
        n->pView->removed(this);
    // The children and the offscreen context are dealt with even when the container was not
    // attached; only the layer and the flag depend on it.
    if (!attachedFlag)
        return false;
    parentView = nullptr;
    parentFrame = nullptr;
    // The layer is taken out while getLayer() still returns it; after that the stored pointer is
    // cleared.
    removeViewLayer(getLayer(), true);
    setLayer(nullptr);
    attachedFlag = false;
    return true;
}

// Compares addresses and not text, see the constant at the top.
long CViewContainer::notify(CBaseObject*, const char* message) { return message == kMsgCheckIfViewContainer ? 1 : 0; }

// Unknown names go on to the base class. A derived class that overrides this must pass the name on
// here, or isContainer will treat it as a plain view.
bool CViewContainer::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CViewContainer") == 0 || CView::isTypeOf(type));
}

CView* CViewContainer::newCopy() const { return new CViewContainer(*this); }

// Appends to out without clearing it and adds no references, so the pointers last only as long as
// the children do.
void CViewContainer::getLayerChildren(std::vector<CView*>& out) const {
    for (CCView* n = firstNode; n; n = n->pNext)
        out.push_back(n->pView);
}

}  // namespace VSTGUI
