#pragma once
// The root of an editor's view tree, bound to the editor and to the native view that hosts it
// inside the host's parent view. Beside what its container base does it keeps the modal, focus
// and mouse-inside views, cancels a touch's previous view before routing a press, tracks the
// view under the mouse, turns Control-key combinations into zoom steps and offers the platform
// services views need.
#include <string>

#include "vstgui/CViewContainer.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace VSTGUI {

class CDrawContext;
class VSTGUIEditorInterface;

extern const char* const kMsgNewFocusView;
extern const char* const kMsgOldFocusView;

// Hears of the mouse moving over a frame's views. The answers are not used.
class IMouseObserver {
public:
    virtual ~IMouseObserver() = default;
    virtual void onMouseEntered(CView* view, CFrame* frame) = 0;
    virtual void onMouseExited(CView* view, CFrame* frame) = 0;
    virtual MouseResult onMouseMoved(CFrame* frame, const CPoint& where) = 0;
    virtual MouseResult onMouseDown(CFrame* frame, const CPoint& where) = 0;
};

class CFrame : public CViewContainer {
public:
    // parentView: the host's view (a platform::view::View*), or null for a frame without a
    // native view.
    CFrame(const CRect& size, void* parentView, VSTGUIEditorInterface* editor, void* windowController = nullptr);
    // The other frame's own fields with copies of its children; the copy gets no native view,
    // and no modal, focus or mouse-inside view (those belong to the other frame's tree).
    CFrame(const CFrame& other);
    ~CFrame() override;

    virtual bool open(CPoint* where = nullptr);
    virtual bool close();
    virtual bool isOpen() const { return openFlag; }
    // Invalidates what became dirty and counts the pass.
    virtual void idle();
    virtual void doIdleStuff();
    // Milliseconds of the monotonic clock.
    virtual unsigned long getTicks() const;
    virtual long getKnobMode() const;
    virtual bool setPosition(long x, long y);
    // Without a native view the frame is at 0, 0.
    virtual bool getPosition(long& x, long& y) const;
    virtual bool setSize(long width, long height);
    virtual bool getSize(CRect* out) const;
    virtual bool getSize(CRect& out) const { return getSize(&out); }
    // 0 when a modal view exists or view is attached; null removes the modal view (not released).
    virtual long setModalView(CView* view);
    virtual CView* getModalView() const { return modalView; }
    virtual void beginEdit(long index);
    virtual void endEdit(long index);
    // Asks the platform at most once per idle pass; later questions get the cached point.
    virtual bool getCurrentMouseLocation(CPoint& where);
    virtual long getCurrentMouseButtons() const;
    virtual void setCursor(CCursorType type);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return focusView; }
    // A container below lets go of view: the frame forgets it, and anything inside it, as its
    // focus and mouse-inside view.
    virtual void onViewRemoved(CView* view);
    virtual bool setDropActive(bool state);
    virtual bool isDropActive() const { return dropActive; }
    virtual void setOpenFlag(bool state) { openFlag = state; }
    virtual bool getOpenFlag() const { return openFlag; }
    // Every direct child meeting rect (touching edges count) becomes dirty.
    virtual void invalidate(const CRect& rect);
    virtual IMouseObserver* getMouseObserver() const { return mouseObserver; }
    virtual void setMouseObserver(IMouseObserver* observer) { mouseObserver = observer; }

    VSTGUIEditorInterface* getEditor() const override { return editor; }
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void invalidRect(CRect rect) override;
    void invalid() override;
    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override;
    MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned touch) override;
    MouseResult onMouseMoved(CPoint& where, const long& buttons, unsigned touch) override;
    MouseResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    bool removeView(CView* view, const bool& withForget = true) override;
    bool removeAll(const bool& withForget = true) override;
    bool advanceNextFocusView(CView* oldFocus = nullptr, bool reverse = false) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // Platform services.
    bool initFrame(void* parentView);
    CDrawContext* createDrawContext();
    bool scrollRect(const CRect& rect, const CPoint& distance);
    void* getSystemWindow() const { return hostParentView; }
    void* getSystemWindowController() const { return windowController; }
    void* getNativeView() const { return nativeView; }
    static void getScreenSize(int* width, int* height);
    static bool isZoomSupported() { return true; }
    static bool needsDownloadFromCloud(const char* path);
    static bool startCloudDownloadIfNeeded(const char* path);
    bool openManual(const char* name);
    bool openWeblink(const char* url);
    // Numbers the layers of the whole tree in child-list order, depth first, from 0.
    void initLayerZPositions();
    // A new native view in place of the old one; the views' layers move over to it.
    void recreateNSView();
    void reinit(int width, int height);

    // A path a view stores during a mouse-down to have the native view drag that file out.
    std::string dragOutFilePath;
    // Extra height below the area a modal control invalidates; nothing here changes it.
    int extraBottomMargin = 0;

protected:
    // One more idle pass: the next mouse-location question asks the platform again.
    void countIdlePass() { ++idleCounter; }

private:
    void destroyNativeView();

    VSTGUIEditorInterface* editor;
    IMouseObserver* mouseObserver = nullptr;
    void* hostParentView;
    void* windowController;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    CView* mouseInsideView = nullptr;
    bool firstDraw = true;
    bool openFlag = true;
    bool dropActive = false;
    unsigned idleCounter = 0;
    CPoint cachedMouseLocation;
    unsigned cachedMouseCounter = 0;
    void* nativeView = nullptr;
    CDrawContext* cachedContext = nullptr;
};

}  // namespace VSTGUI
