/*
 * Routes drawing, mouse, wheel, focus and idle calls between one modal control and the ordinary
 * child views. A press is sent by the modal control's type and close mode, and a per-touch flag
 * lets later moves and the release follow a press that went past it. A modal control that is not a
 * direct child is painted after the view tree and polled separately at idle. Destruction runs in a
 * fixed order: close the modal controls, empty the tree, then delete the controls still listed.
 */
#include "gui/TQFrame.h"

#include <vector>

#include "Platform/runloop/Clock.h"
#include "gui/TQControl.h"
#include "gui/TQEditorBase.h"
#include "gui/TQViewContainer.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// Edges included.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Touching edges count as meeting: spans 10..50 and 50..80 meet, since 50 <= 50.
bool meets(const CRect& a, const CRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A container of the library, or null.
TQViewContainer* asContainer(CView* view) {
    // A null view gives a null control here, so callers need no test of their own.
    auto* control = dynamic_cast<TQControl*>(view);
    return control && control->type == kTQControlContainer ? dynamic_cast<TQViewContainer*>(control) : nullptr;
}

// The frame's children, each held by a reference while a pass walks them: a child may leave the
// frame (and be released) while it is being served.
class HeldChildren {
public:
    // The whole list is copied before any child is served, so nodes removed during the pass cannot
    // break the walk, and views added meanwhile wait for the next one.
    explicit HeldChildren(const CViewContainer& frame) {
        for (CCView* n = frame.getFirstChildNode(); n; n = n->pNext) {
            n->pView->remember();
            views.push_back(n->pView);
        }
    }
    ~HeldChildren() {
        for (CView* v : views)
            v->forget();
    }
    // A copy would release the same references twice.
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;
    std::vector<CView*> views;
};

}  // namespace

TQFrame::TQFrame(const CRect& rect, void* parentView, VSTGUIEditorInterface* editorInterface, void* windowController)
    : CFrame(rect, parentView, editorInterface, windowController), clock(platform::runloop::nowMs()) {
    if (auto* gui = dynamic_cast<AEffGUIEditor*>(editorInterface))
        effect = gui->getEffect();
}

TQFrame::~TQFrame() {
    // Each close may bring back the modal control the closing one replaced.
    for (int i = 0; i < 8 && modalControl; ++i)
        modalControl->looseFocus();
    // The loop above is bounded, so a control may still be set here; clearing it keeps later calls
    // from reaching it while the tree is torn down.
    modalControl = nullptr;
    removeAll(true);
    // What is left was never part of the view tree, or left it (closed panels, info controls).
    while (!controls.empty()) {
        // The entry leaves the list before its control is deleted, and the front is read afresh
        // each round, so a deletion that changes the list does no harm.
        TQControl* control = controls.front();
        controls.erase(controls.begin());
        // A container still holding it must not reach it later.
        if (auto* box = dynamic_cast<TQViewContainer*>(control->getParentView()))
            box->removeControl(control);
        delete control;
    }
}

TQEditorBase* TQFrame::getTQEditor() const { return dynamic_cast<TQEditorBase*>(getEditor()); }

TQSystemInfo* TQFrame::getSystemInfo() {
    TQEditorBase* editorBase = getTQEditor();
    return editorBase ? editorBase->getSystemInfo() : nullptr;
}

bool TQFrame::addView(CView* view, bool flag) {
    // Later children lie in front, so inserting before topView keeps that view foremost.
    if (topView)
        return CViewContainer::addView(view, topView, flag);
    return CViewContainer::addView(view, flag);
}

void TQFrame::looseFocus() {
    if (modalControl) {
        modalControl->looseFocus();
        return;
    }
    // Reached only without a modal control; otherwise that control alone is told.
    HeldChildren held(*this);
    for (CView* v : held.views)
        v->looseFocus();
}

bool TQFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // The position is not tested: the modal control gets the wheel even when the pointer is
    // outside it, and its answer is final.
    if (modalControl)
        return modalControl->onWheel(where, distance, buttons);
    return CFrame::onWheel(where, distance, buttons);
}

bool TQFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    if (modalControl)
        return modalControl->onWheel(where, axis, distance, buttons);
    return CFrame::onWheel(where, axis, distance, buttons);
}

// ---- drawing -------------------------------------------------------------------------------------

TQControl* TQFrame::detachedModal() const {
    if (!modalControl)
        return nullptr;
    // A modal control attached inside a nested container also counts as detached, because its
    // parent is not this frame.
    const bool child = modalControl->isAttached() && modalControl->getParentView() == this;
    return child ? nullptr : modalControl;
}

void TQFrame::draw(CDrawContext* context) {
    ++drawPassCounter;
    TQControl* modal = detachedModal();
    if (!modal) {
        CFrame::drawRect(context, size);
        return;
    }
    // Hidden during the tree pass so that the tree cannot paint it as well; it is then drawn last,
    // on top of everything.
    modal->setVisible(false);
    CFrame::drawRect(context, size);
    modal->setVisible(true);
    if (context)
        modal->draw(context);
}

void TQFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    ++drawPassCounter;
    TQControl* modal = detachedModal();
    if (!modal || updateRect.isEmpty() || !meets(updateRect, modal->getSizeDirect())) {
        CFrame::drawRect(context, updateRect);
        return;
    }
    modal->setVisible(false);
    CFrame::drawRect(context, updateRect);
    modal->setVisible(true);
    if (context)
        modal->drawRect(context, updateRect);
}

// ---- mouse ---------------------------------------------------------------------------------------

MouseResult TQFrame::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (TQEditorBase* editorBase = getTQEditor())
        editorBase->preMouseDown(where, buttons, touch);
    // Each press decides anew whether its touch is outside. Only touches 0 and 1 have a flag.
    if (touch < 2)
        outsideFlag[touch] = 0;
    TQControl* modal = modalControl;
    if (!modal)
        return CFrame::onMouseDown(where, buttons, touch);
    // An answer other than kMouseHandledNoTracking means the list used the press. With that answer
    // the menu is closed and the same press goes on to the views.
    if (modal->type == kTQControlMenuHelper && modal->hasOpenMenu()) {
        // The open list chooses on the press.
        if (modal->onMouseUp(where, buttons, touch) != kMouseHandledNoTracking)
            return kMouseHandled;
        // Read again from the member, since the call above may have closed or replaced the modal
        // control.
        if (modalControl)
            modalControl->looseFocus();
        return CFrame::onMouseDown(where, buttons, touch);
    }
    if (TQViewContainer* box = asContainer(modal)) {
        switch (box->closeMode) {
        case 9:
            // Mode 9 closes on an outside press, and that press still reaches the view under it.
            if (!inside(box->getSizeDirect(), where)) {
                box->looseFocus();
                return CFrame::onMouseDown(where, buttons, touch);
            }
            break;
        case 7:
        case 8:
            if (!inside(box->getSizeDirect(), where)) {
                // Modes 7 and 8 stay open; the flag sends this touch's moves and release to the
                // views too.
                if (touch < 2)
                    outsideFlag[touch] = 1;
                return CFrame::onMouseDown(where, buttons, touch);
            }
            break;
        case 0:
        case 6:
            // Modes 0 and 6 let the outside press through but set no flag, so moves still go to
            // the container. Mode 6 decides about closing at the release.
            if (!inside(box->getSizeForClose(), where))
                return CFrame::onMouseDown(where, buttons, touch);
            break;
        default: break;
        }
        return box->onMouseDown(where, buttons, touch);
    }
    return modal->onMouseDown(where, buttons, touch);
}

MouseResult TQFrame::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    TQControl* modal = modalControl;
    if (!modal)
        return CFrame::onMouseUp(where, buttons, touch);
    if (modal->type == kTQControlMenuHelper && modal->hasOpenMenu()) {
        // Unlike the press, the release closes the menu on kMouseNotHandled.
        if (modal->onMouseUp(where, buttons, touch) == kMouseNotHandled) {
            if (modalControl)
                modalControl->looseFocus();
            return CFrame::onMouseUp(where, buttons, touch);
        }
        // If the list's choice cleared the modal control, the release goes on to the frame;
        // otherwise it ends here.
        return modalControl ? kMouseHandled : CFrame::onMouseUp(where, buttons, touch);
    }
    if (TQViewContainer* box = asContainer(modal)) {
        if ((box->closeMode == 7 || box->closeMode == 8) && isOutside(touch))
            return CFrame::onMouseUp(where, buttons, touch);
        // The container is asked whether it wants to close: yes consumes the release, no passes it
        // to the views.
        if (box->closeMode == 6 && !inside(box->getSizeForClose(), where))
            return box->looseFocusWanted(where) ? kMouseHandled : CFrame::onMouseUp(where, buttons, touch);
        return box->onMouseUp(where, buttons, touch);
    }
    return modal->onMouseUp(where, buttons, touch);
}

MouseResult TQFrame::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (TQEditorBase* editorBase = getTQEditor())
        editorBase->preMouseMove(where, buttons, touch);
    // The flag lasts until the touch's next press, so moves after an outside release still go to
    // the views.
    if (!modalControl || isOutside(touch))
        return CFrame::onMouseMoved(where, buttons, touch);
    return modalControl->onMouseMoved(where, buttons, touch);
}

CView* TQFrame::getViewAt(const CPoint& where, bool) const {
    if (!parentFrame)
        return nullptr;
    // Children are placed relative to the frame's corner: with size.left 20, an x of 50 becomes
    // 30.
    const CPoint p{where.x - size.left, where.y - size.top};
    CCView* n = getFirstChildNode();
    while (n && n->pNext)
        n = n->pNext;
    for (; n; n = n->pPrevious) {
        CView* v = n->pView;
        if (!inside(v->getMouseableArea(), p) || !v->isVisible() || !v->getMouseEnabled())
            continue;
        TQViewContainer* box = asContainer(v);
        if (!box)
            return v;
        // Counts down without passing below zero: three children are tried as 2, 1, 0. If none is
        // hit, the search goes on to the views behind the container.
        for (std::size_t i = box->children.size(); i-- > 0;) {
            TQControl* c = box->children[i]->control;
            if (c->isVisible() && c->hitTest(p, -1))
                return c;
        }
    }
    return nullptr;
}

// ---- idle ----------------------------------------------------------------------------------------

void TQFrame::idle() {
    countIdlePass();
    // Read before the updates, so that controls polled in this pass see the current time.
    clock = platform::runloop::nowMs();
    if (redrawAll) {
        invalid();
        redrawAll = false;
    }
    {
        HeldChildren held(*this);
        for (CView* v : held.views) {
            auto* control = dynamic_cast<TQControl*>(v);
            if (!control)
                continue;
            // A mask whose last bit is set silences every control but the one of bit 100.
            const uint32_t* mask = control->visibilityMask;
            // Bit 127 is the top bit of the fourth word: 3 * 32 + 31. A control without a mask is
            // always updated.
            if (mask && (mask[3] >> 31) && control->visibilityBit != 100)
                continue;
            control->update(nullptr);
        }
    }
    // Runs after the updates, so it finds the changes they made.
    CFrame::idle();
    // A detached modal control is not among the children walked above. The attached test keeps a
    // direct child from being polled twice.
    if (modalControl && !modalControl->isAttached())
        modalControl->update(nullptr);
}
