#include "vstgui/CFrame.h"

#include <cstring>

#include "vstgui/TQCocoaViewMorvelin.h"
#include "vstgui/VSTGUIEditorInterface.h"

namespace VSTGUI {

const char* const kMsgNewFocusView = "kMsgNewFocusView";
const char* const kMsgOldFocusView = "kMsgOldFocusView";

namespace {
bool g_settingFocus = false;
}

CFrame::CFrame(const CRect& rect, void* parent, VSTGUIEditorInterface* editorInterface, void* controller)
    : CViewContainer(rect), editor(editorInterface), parentView(parent), windowController(controller) {
    parentFrame = this;
    attachedFlag = true;
    if (parent) {
        nativeView = createNSView(this, size);
        size = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    }
}

CFrame::~CFrame() {
    // The children go while the frame is whole; the frame is no longer its own frame by then.
    parentFrame = nullptr;
    removeAll(true);
    focusView = nullptr;
    if (nativeView) destroyNSView(nativeView, false);
    nativeView = nullptr;
}

void CFrame::invalidRect(CRect rect) {
    if (visible && nativeView) invalidNSViewRect(nativeView, rect);
}

void CFrame::invalid() {
    invalidRect(size);
    setDirty(false);
}

bool CFrame::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CFrame") == 0 || CViewContainer::isTypeOf(type));
}

void CFrame::onViewRemoved(CView* view) {
    if (focusView == view) focusView = nullptr;
}

void CFrame::doIdleStuff() {
    if (editor) editor->doIdleStuff();
}

void CFrame::beginEdit(long index) {
    if (editor) editor->beginEdit(index);
}

void CFrame::endEdit(long index) {
    if (editor) editor->endEdit(index);
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView || g_settingFocus) return;
    g_settingFocus = true;
    CView* previous = focusView;
    focusView = view;
    auto tellAncestors = [this](CView* from, const char* message) {
        for (CView* up = from->getParentView(); up && up != this; up = up->getParentView()) up->notify(from, message);
    };
    if (view && view->wantsFocus()) {
        view->setDirty(true);
        tellAncestors(view, kMsgNewFocusView);
    }
    if (previous) {
        if (previous->wantsFocus()) {
            previous->setDirty(true);
            tellAncestors(previous, kMsgOldFocusView);
        }
        previous->looseFocus();
    }
    g_settingFocus = false;
}

}  // namespace VSTGUI
