/*
 * Runs the root of a view tree: it ties the views to one native view and decides which of them
 * hears of mouse, wheel and key input. The input methods rely on three plain pointers, modalView,
 * focusView and mouseInsideView, so a path that removes views has to clear those that point into
 * the removed part. Drawing goes through drawRect, which borrows or creates a context and narrows
 * its clip before the container draws. Idle passes invalidate dirty views and advance idleCounter,
 * which also limits how often the platform is asked for the mouse location.
 */
#include "vstgui/CFrame.h"

#include <cstring>

#include "Platform/runloop/Clock.h"
#include "plugin/audioeffectx.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CViewLayers.h"
#include "vstgui/VSTGUIEditorInterface.h"

namespace VSTGUI {

const char* const kMsgNewFocusView = "kMsgNewFocusView";
const char* const kMsgOldFocusView = "kMsgOldFocusView";

namespace {

// True while setFocusView runs. It is one flag for the whole process, so a focus change asked for
// from inside another is dropped even when it concerns a different frame.
bool g_settingFocus = false;

bool isContainer(const CView* view) { return view && view->isTypeOf("CViewContainer"); }

// view itself or one of the views it sits in.
bool isInside(const CView* view, const CView* ancestor) {
    for (const CView* v = view; v; v = v->getParentView())
        if (v == ancestor)
            return true;
    return false;
}

CPoint toLocal(const CView* view, const CPoint& where) {
    CPoint p = where;
    view->frameToLocal(p);
    return p;
}

}  // namespace

CFrame::CFrame(const CRect& rect, void* parent, VSTGUIEditorInterface* editorInterface, void* controller)
    : CViewContainer(rect), editor(editorInterface), hostParentView(parent), windowController(controller) {
    parentFrame = this;
    attachedFlag = true;
    cachedMouseCounter = ~0u;
    if (parent) {
        // createNSView still sees the rectangle as passed; only afterwards is size moved to the
        // origin, so that it starts at 0, 0. A rect of {10, 20, 310, 220} becomes {0, 0, 300,
        // 200}.
        nativeView = createNSView(this, size);
        size = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    }
}

CFrame::CFrame(const CFrame& other)
    : CViewContainer(other), dragOutFilePath(other.dragOutFilePath), extraBottomMargin(other.extraBottomMargin),
      editor(other.editor), mouseObserver(other.mouseObserver), hostParentView(other.hostParentView),
      windowController(other.windowController), firstDraw(other.firstDraw), openFlag(other.openFlag),
      dropActive(other.dropActive), idleCounter(other.idleCounter), cachedMouseLocation(other.cachedMouseLocation),
      cachedMouseCounter(other.cachedMouseCounter) {
    parentFrame = this;
    attachedFlag = true;
    for (CCView* n = getFirstChildNode(); n; n = n->pNext)
        n->pView->attached(this, false);
}

CFrame::~CFrame() {
    // The modal view is taken out first and without a release, as in setModalView, so that
    // removeAll(true) below does not release it with the other children.
    if (modalView)
        removeView(modalView, false);
    modalView = nullptr;
    setCursor(kCursorDefault);
    setDropActive(false);
    if (cachedContext)
        cachedContext->forget();
    cachedContext = nullptr;
    // The children go while the frame is whole; the frame is no longer its own frame by then.
    parentFrame = nullptr;
    removeAll(true);
    destroyNativeView();
}

void CFrame::destroyNativeView() {
    if (nativeView)
        destroyNSView(nativeView, isAudioUnitConfiguration());
    nativeView = nullptr;
}

// ---- window --------------------------------------------------------------------------------------

bool CFrame::open(CPoint*) { return false; }

bool CFrame::close() { return false; }

bool CFrame::initFrame(void* parent) {
    if (!parent)
        return false;
    destroyNativeView();
    nativeView = createNSView(this, size);
    size = {0, 0, size.right - size.left, size.bottom - size.top};
    return true;
}

void CFrame::recreateNSView() {
    if (!nativeView)
        return;
    destroyNativeView();
    if (!hostParentView)
        return;
    nativeView = createNSView(this, size);
    size = {0, 0, size.right - size.left, size.bottom - size.top};
    // The views' layers belonged to the old native view's layer.
    initLayerZPositions();
}

void CFrame::reinit(int width, int height) {
    auto* gui = dynamic_cast<AEffGUIEditor*>(editor);
    const float factor = gui ? gui->getResizeHelper().getScaleFactor() : 1.0f;
    zoomNSView(nativeView, factor, width, height);
}

void CFrame::initLayerZPositions() { setLayerZPositions(nativeView, getFirstChildNode()); }

unsigned long CFrame::getTicks() const {
    const int64_t ms = platform::runloop::nowMs();
    // A negative clock value would turn into a huge unsigned number, so it becomes 0.
    return ms > 0 ? static_cast<unsigned long>(ms) : 0;
}

long CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : 0; }

bool CFrame::setPosition(long, long) { return false; }

bool CFrame::getPosition(long& x, long& y) const {
    if (!openFlag || nativeView)
        return false;
    x = 0;
    y = 0;
    return true;
}

bool CFrame::setSize(long width, long height) {
    if (!openFlag)
        return false;
    if (width == size.right - size.left && height == size.bottom - size.top)
        return false;
    // The top-left corner stays and the far edges move: {0, 0, 300, 200} with setSize(400, 250)
    // gives {0, 0, 400, 250}.
    CRect newSize{size.left, size.top, size.left + width, size.top + height};
    auto* gui = dynamic_cast<AEffGUIEditor*>(editor);
    auto* effect = gui ? dynamic_cast<AudioEffectX*>(gui->getEffect()) : nullptr;
    // The host is asked first, and only if it says it can do sizeWindow. When it accepts, the
    // native view is not resized here; when it declines, cannot, or there is no AudioEffectX, the
    // native view is resized directly. The frame takes the new size in both cases.
    if (effect && effect->canHostDo("sizeWindow") &&
        effect->sizeWindow(static_cast<int>(width), static_cast<int>(height))) {
        setViewSize(newSize, true);
        return true;
    }
    if (nativeView)
        resizeNSView(nativeView, newSize);
    setViewSize(newSize, true);
    return true;
}

bool CFrame::getSize(CRect* out) const {
    if (!openFlag)
        return false;
    if (nativeView && out)
        getSizeOfNSView(nativeView, out);
    return true;
}

// ---- idle, edits, platform queries ---------------------------------------------------------------

void CFrame::idle() {
    if (!openFlag)
        return;
    invalidateDirtyViews();
    ++idleCounter;
}

void CFrame::doIdleStuff() {
    if (editor)
        editor->doIdleStuff();
}

void CFrame::beginEdit(long index) {
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(long index) {
    if (editor)
        editor->endEdit(index);
}

bool CFrame::getCurrentMouseLocation(CPoint& where) {
    // The counters start at 4294967295 and 0, so the first call asks the platform and stores 0.
    // Further calls match and reuse the point until an idle pass raises idleCounter to 1.
    if (cachedMouseCounter == idleCounter) {
        where = cachedMouseLocation;
        return true;
    }
    if (!nativeView)
        return false;
    cachedMouseCounter = idleCounter;
    const bool answer = nsViewGetCurrentMouseLocation(nativeView, where);
    cachedMouseLocation = where;
    return answer;
}

long CFrame::getCurrentMouseButtons() const { return getMouseButtons(); }

void CFrame::setCursor(CCursorType type) {
    if (nativeView)
        nsViewSetMouseCursor(type);
}

bool CFrame::setDropActive(bool state) {
    dropActive = state;
    return true;
}

void CFrame::getScreenSize(int* width, int* height) { getSizeOfScreen(width, height); }

bool CFrame::needsDownloadFromCloud(const char* path) { return needsDownloadFromiCloud(path); }

bool CFrame::startCloudDownloadIfNeeded(const char* path) { return startiCloudDownloadIfNeeded(path); }

bool CFrame::openManual(const char* name) { return openMacManual(name); }

bool CFrame::openWeblink(const char* url) { return openMacURL(url); }

// ---- drawing and invalidation --------------------------------------------------------------------

CDrawContext* CFrame::createDrawContext() {
    if (cachedContext) {
        cachedContext->remember();
        return cachedContext;
    }
    return new CDrawContext(this, nullptr, hostParentView);
}

void CFrame::draw(CDrawContext* context) { drawRect(context, size); }

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    firstDraw = false;
    CDrawContext* target = context;
    // The extra reference on a context passed in matches the one createDrawContext hands out, so
    // the single forget at the end fits both cases.
    if (target)
        target->remember();
    else
        target = createDrawContext();
    CRect oldClip;
    target->getClipRect(oldClip);
    // The clip can only shrink: updateRect is cut against what the context already allows, and the
    // old clip comes back before the context is released.
    CRect clip = oldClip;
    clip.bound(updateRect);
    target->setClipRect(clip);
    if (updateRect.right > updateRect.left && updateRect.bottom > updateRect.top)
        CViewContainer::drawRect(target, updateRect);
    target->setClipRect(oldClip);
    target->forget();
}

bool CFrame::scrollRect(const CRect& rect, const CPoint& distance) {
    if (nativeView)
        nsViewScrollRect(nativeView, rect, distance);
    else
        invalidRect(rect);
    return true;
}

void CFrame::invalidRect(CRect rect) {
    if (visible && nativeView)
        invalidNSViewRect(nativeView, rect);
}

void CFrame::invalid() {
    invalidRect(size);
    setDirty(false);
}

void CFrame::invalidate(const CRect& rect) {
    for (CCView* n = getFirstChildNode(); n; n = n->pNext) {
        const CRect& r = n->pView->getViewSize();
        if (r.left <= rect.right && rect.left <= r.right && r.top <= rect.bottom && rect.top <= r.bottom)
            n->pView->setDirty(true);
    }
}

// ---- children ------------------------------------------------------------------------------------

bool CFrame::removeView(CView* view, const bool& withForget) {
    if (view && view == modalView)
        modalView = nullptr;
    return CViewContainer::removeView(view, withForget);
}

bool CFrame::removeAll(const bool& withForget) {
    // The three pointers may name views that the base call releases, so they are cleared before it
    // and not after.
    modalView = nullptr;
    focusView = nullptr;
    mouseInsideView = nullptr;
    return CViewContainer::removeAll(withForget);
}

void CFrame::onViewRemoved(CView* view) {
    if (!view)
        return;
    // The test runs from the held view upward, so removing a container also clears a pointer to a
    // view deep inside it. It follows the parent links, so it has to run while those are still in
    // place.
    if (isInside(mouseInsideView, view))
        mouseInsideView = nullptr;
    if (isInside(focusView, view))
        focusView = nullptr;
}

long CFrame::setModalView(CView* view) {
    if (view) {
        if (modalView || view->isAttached())
            return 0;
        modalView = view;
        return addView(view, false) ? 1 : 0;
    }
    if (modalView)
        removeView(modalView, false);
    modalView = nullptr;
    return 1;
}

// ---- mouse and wheel -----------------------------------------------------------------------------

MouseResult CFrame::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    // If this touch still holds a view from an earlier press, that view hears of the cancel before
    // the new press is routed.
    if (getMouseDownView(touch))
        CViewContainer::onMouseCancelled(touch);
    // The old focus ends before the press is routed, so a view that takes the focus on being hit
    // keeps it.
    if (focusView)
        setFocusView(nullptr);
    if (mouseObserver)
        mouseObserver->onMouseDown(this, where);
    return CViewContainer::onMouseDown(where, buttons, touch);
}

MouseResult CFrame::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    return CViewContainer::onMouseUp(where, buttons, touch);
}

MouseResult CFrame::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (mouseObserver)
        mouseObserver->onMouseMoved(this, where);
    // A modal view takes the move whatever lies under the mouse. mouseInsideView stays as it was,
    // so no enter or exit is sent from here meanwhile.
    if (modalView)
        return modalView->onMouseMoved(where, buttons, touch);
    // While this touch holds a view, a move that is handled ends here; otherwise it goes on to the
    // enter and exit tracking.
    if (getMouseDownView(touch) && CViewContainer::onMouseMoved(where, buttons, touch) == kMouseHandled)
        return kMouseHandled;
    CView* v = getViewAt(where, true);
    // A change of view sends exit to the old one, then enter to the new one, and returns: the new
    // view gets its first onMouseMoved with the next move. When v is null, only the exit is sent
    // and mouseInsideView stays null.
    if (v != mouseInsideView) {
        if (CView* old = mouseInsideView) {
            CPoint p = toLocal(old, where);
            old->onMouseExited(p, buttons);
            if (mouseObserver)
                mouseObserver->onMouseExited(old, this);
        }
        mouseInsideView = nullptr;
        if (v) {
            CPoint p = toLocal(v, where);
            v->onMouseEntered(p, buttons);
            mouseInsideView = v;
            if (mouseObserver)
                mouseObserver->onMouseEntered(v, this);
        }
        return kMouseHandled;
    }
    if (v) {
        CPoint p = toLocal(v, where);
        return v->onMouseMoved(p, buttons, touch);
    }
    return kMouseNotHandled;
}

MouseResult CFrame::onMouseExited(CPoint& where, const long& buttons) {
    if (CView* old = mouseInsideView) {
        CPoint p = toLocal(old, where);
        old->onMouseExited(p, buttons);
        if (mouseObserver)
            mouseObserver->onMouseExited(old, this);
    }
    mouseInsideView = nullptr;
    return kMouseHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    if (getMouseDownView(0))
        return false;
    CView* receiver = modalView ? modalView : getViewAt(where, false);
    bool answer = false;
    // A receiver that declines hands over to the one getViewAt names next, until one handles the
    // step or none is left. A modal view is merely the first to be asked.
    while (receiver) {
        answer = receiver->onWheel(where, axis, distance, buttons);
        if (answer)
            break;
        receiver = getViewAt(where, receiver);
    }
    return answer;
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    const CMouseWheelAxis vertical = kWheelAxisY;
    return onWheel(where, vertical, distance, buttons);
}

// ---- keys and focus ------------------------------------------------------------------------------

long CFrame::onKeyDown(VstKeyCode& key) {
    // The whole modifier has to equal 8, so a further modifier bit turns these keys off. They are
    // tested before the focus and modal views, which do not see a key used here.
    if (auto* gui = dynamic_cast<AEffGUIEditor*>(editor); gui && key.modifier == 8) {
        const TQResizeHelper& zoom = gui->getResizeHelper();
        const std::vector<float>& list = zoom.getFactorList();
        const long index = zoom.nearestIndex();
        if (zoom.enabled && key.virt == 35) {
            // At the end of the list, or when the next factor is 0, the scale stays but the key
            // still counts as used. With 5 factors and index 4, 5 < 5 fails and 1 is returned.
            if (index + 1 < static_cast<long>(list.size()) && list[static_cast<std::size_t>(index + 1)] != 0.0f)
                gui->setScaleFactor(list[static_cast<std::size_t>(index + 1)], false);
            return 1;
        }
        if (zoom.enabled && key.virt == 37) {
            if (index >= 1)
                gui->setScaleFactor(list[static_cast<std::size_t>(index - 1)], false);
            return 1;
        }
        if (key.virt == 24 || key.character == '0') {
            // Back to 100 %: factors are relative to the base factor.
            gui->setScaleFactor(1.0f, false);
            return 1;
        }
    }
    // An answer of -1 means the key was not used, so it goes on to the next candidate: focus view,
    // modal view, then the frame's own focus key.
    if (focusView) {
        const long answer = focusView->onKeyDown(key);
        if (answer != -1)
            return answer;
    }
    if (modalView) {
        const long answer = modalView->onKeyDown(key);
        if (answer != -1)
            return answer;
    }
    if (key.virt == 2)
        return advanceNextFocusView(focusView, (key.modifier & 1) != 0) ? 1 : -1;
    return -1;
}

long CFrame::onKeyUp(VstKeyCode& key) {
    if (focusView) {
        const long answer = focusView->onKeyUp(key);
        if (answer != -1)
            return answer;
    }
    if (modalView)
        return modalView->onKeyUp(key);
    return -1;
}

bool CFrame::advanceNextFocusView(CView* oldFocus, bool reverse) {
    // With a modal view the search stays inside it. A container moves the focus among its own
    // views; a single view takes it once and then answers false.
    if (modalView) {
        if (isContainer(modalView))
            return static_cast<CViewContainer*>(modalView)->advanceNextFocusView(oldFocus, reverse);
        if (oldFocus == modalView)
            return false;
        setFocusView(modalView);
        return true;
    }
    if (!oldFocus)
        oldFocus = focusView;
    if (!oldFocus)
        return CViewContainer::advanceNextFocusView(nullptr, reverse);
    // When the frame's own children offer no next view, the focus is cleared, and false makes
    // onKeyDown report the key as unused.
    if (isChild(oldFocus)) {
        if (CViewContainer::advanceNextFocusView(oldFocus, reverse))
            return true;
        setFocusView(nullptr);
        return false;
    }
    // Each container up the chain (the frame included) is asked to move on from the child
    // the walk came from.
    CView* from = oldFocus;
    // For the frame the call is virtual and comes back into this method with a direct child as
    // from, so the branch above answers it.
    for (CView* parent = oldFocus->getParentView(); isContainer(parent); parent = parent->getParentView()) {
        if (static_cast<CViewContainer*>(parent)->advanceNextFocusView(from, reverse))
            return true;
        from = parent;
    }
    return CViewContainer::advanceNextFocusView(oldFocus, reverse);
}

void CFrame::setFocusView(CView* view) {
    // Views called below may try to set the focus themselves; such nested calls are ignored, so
    // the change under way is completed first.
    if (view == focusView || g_settingFocus)
        return;
    g_settingFocus = true;
    CView* previous = focusView;
    // Stored before anyone is told, so getFocusView already gives the new view inside notify and
    // looseFocus.
    focusView = view;
    auto tellAncestors = [this](CView* from, const char* message) {
        for (CView* up = from->getParentView(); up && up != this; up = up->getParentView())
            up->notify(from, message);
    };
    if (view && view->wantsFocus()) {
        view->setDirty(true);
        tellAncestors(view, kMsgNewFocusView);
    }
    // The new view is announced before the old one. looseFocus reaches the old view even if it
    // does not want focus, since only the repaint and the messages depend on wantsFocus.
    if (previous) {
        if (previous->wantsFocus()) {
            previous->setDirty(true);
            tellAncestors(previous, kMsgOldFocusView);
        }
        previous->looseFocus();
    }
    g_settingFocus = false;
}

// ---- type and copy -------------------------------------------------------------------------------

bool CFrame::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CFrame") == 0 || CViewContainer::isTypeOf(type));
}

CView* CFrame::newCopy() const { return new CFrame(*this); }

}  // namespace VSTGUI
