#pragma once
// The root of an editor's view tree, bound to the editor and to the native view that hosts it
// inside the host's parent view. So far it carries what the views and controls below it call:
// editor, native view, invalidation, visible area, focus, idle work and edit brackets.
#include "vstgui/CViewContainer.h"

namespace VSTGUI {

class VSTGUIEditorInterface;

extern const char* const kMsgNewFocusView;
extern const char* const kMsgOldFocusView;

class CFrame : public CViewContainer {
public:
    // parentView: the host's view (a platform::view::View*), or null for a frame without a
    // native view.
    CFrame(const CRect& size, void* parentView, VSTGUIEditorInterface* editor, void* windowController = nullptr);
    ~CFrame() override;
    CFrame(const CFrame&) = delete;

    VSTGUIEditorInterface* getEditor() const override { return editor; }
    void* getNativeView() const { return nativeView; }
    void* getSystemWindow() const { return parentView; }
    void* getSystemWindowController() const { return windowController; }

    void invalidRect(CRect rect) override;
    void invalid() override;
    bool isTypeOf(const char* type) const override;

    virtual void doIdleStuff();
    virtual void beginEdit(long index);
    virtual void endEdit(long index);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return focusView; }
    // A container below lets go of view: the frame forgets it as its focus view.
    virtual void onViewRemoved(CView* view);

private:
    VSTGUIEditorInterface* editor;
    void* parentView;
    void* windowController;
    void* nativeView = nullptr;
    CView* focusView = nullptr;
};

}  // namespace VSTGUI
