#pragma once
// The native view of a frame inside the host's view: it turns window-system events into the
// frame's mouse, wheel and drag-and-drop calls, with touch index 0. The functions below are
// the boundary between the view tree and the window system.
#include <memory>
#include <string>

#include "Platform/view/View.h"
#include "vstgui/CocoaDragContainer.h"
#include "vstgui/CRect.h"
#include "plugin/aeffect.h"

namespace VSTGUI {

class CFrame;

enum CCursorType : int {
    kCursorDefault = 0,
    kCursorWait = 1,
    kCursorHSize = 2,
    kCursorVSize = 3,
    kCursorSizeAll = 4,
    kCursorNESWSize = 5,
    kCursorNWSESize = 6,
    kCursorCopy = 7,
    kCursorNotAllowed = 8,
    kCursorHand = 9,
};

class TQCocoaViewMorvelin : public platform::view::View {
public:
    // initWithCFrame:andCRect:
    TQCocoaViewMorvelin(CFrame* frame, const CRect& rect);
    ~TQCocoaViewMorvelin() override;

    CFrame* getVstFrame() const { return vstFrame; }
    CocoaDragContainer* getDragContainer() const { return dragContainer; }

    bool acceptsFirstResponder() const override { return true; }
    // Opaque unless the frame is transparent, its background bitmap has an alpha channel, or
    // (without a bitmap) its background colour is not fully opaque.
    bool isOpaque() const override;
    // The editor's description of the frame's view tree.
    std::string debugDescription() const override;
    // Once per editor, adopts the zoom factor whose width matches the host's window; then shows
    // the frame's background bitmap in the view's layer.
    void initBackground();
    // Keys go through the editor; an unanswered Tab moves the window's key view, any other
    // unanswered key goes to the next responder.
    void keyDown(const platform::view::Event& e) override;
    void keyUp(const platform::view::Event& e) override;
    void mouseDown(const platform::view::Event& e) override;
    void rightMouseDown(const platform::view::Event& e) override { mouseDown(e); }
    void otherMouseDown(const platform::view::Event& e) override { mouseDown(e); }
    void mouseUp(const platform::view::Event& e) override;
    void rightMouseUp(const platform::view::Event& e) override { mouseUp(e); }
    void otherMouseUp(const platform::view::Event& e) override { mouseUp(e); }
    void mouseMoved(const platform::view::Event& e) override;
    void mouseDragged(const platform::view::Event& e) override { mouseMoved(e); }
    void rightMouseDragged(const platform::view::Event& e) override { mouseMoved(e); }
    void otherMouseDragged(const platform::view::Event& e) override { mouseMoved(e); }
    void mouseEntered(const platform::view::Event&) override {}
    void mouseExited(const platform::view::Event& e) override;
    void scrollWheel(const platform::view::Event& e) override;
    unsigned draggingEntered(const platform::view::DraggingInfo& info) override;
    unsigned draggingUpdated(const platform::view::DraggingInfo& info) override;
    void draggingExited(const platform::view::DraggingInfo& info) override;
    bool performDragOperation(const platform::view::DraggingInfo& info) override;

    // The event's point in this view, truncated to whole pixels.
    CPoint pointOf(const platform::view::Point& windowLocation) const;
    // Expires when this view is destroyed, for work posted to run later.
    std::weak_ptr<const int> lifeToken() const { return life; }

private:
    void releaseDragContainer();

    CFrame* vstFrame;
    CocoaDragContainer* dragContainer = nullptr;
    std::shared_ptr<const int> life = std::make_shared<const int>(0);
};

// Button bit of an event's button number (0 for a mouse-moved event or a number above 4).
long buttonBitOfEvent(const platform::view::Event& e);
// The frame's modifier bits of window-system modifier flags.
long modifierBitsOf(unsigned long modifierFlags);
// A key event as the frame and editor take it.
VstKeyCode translateKeyEvent(const platform::view::Event& e);

// The native view of frame inside its parent view; inside a scroll view magnified by the zoom
// factor while the editor's window is scaled. Null without a parent view.
void* createNSView(CFrame* frame, const CRect& rect);
void destroyNSView(void* view, bool isAudioUnit);
// Sizes and magnifies the scroll view around a zoomed native view; with both deltas nonzero
// the parent view takes the scaled size and its window grows by the deltas.
void zoomNSView(void* view, float factor, int widthDelta, int heightDelta);
void resizeNSView(void* view, const CRect& rect);
void getSizeOfNSView(void* view, CRect* rect);
void nsViewScrollRect(void* view, const CRect& rect, const CPoint& distance);
bool nsViewGetCurrentMouseLocation(void* view, CPoint& where);
void nsViewSetMouseCursor(CCursorType type);
long getMouseButtons();
// Without a main screen, width and height keep what the caller stored.
void getSizeOfScreen(int* width, int* height);
// True for a cloud item not yet downloaded (here only paths a test marks).
bool needsDownloadFromiCloud(const char* path);
bool startiCloudDownloadIfNeeded(const char* path);
// Opens the folder "Manual" under the setting "installpath" of the product named name; false
// when the setting or the folder is missing.
bool openMacManual(const char* name);
// Opens a web address (an absolute URL with a scheme); false for anything else.
bool openMacURL(const char* url);
// The process-wide is-Audio-Unit flag handed to destroyNSView; the second argument is not used.
void setTQConfiguration(bool isAudioUnit, bool);
bool isAudioUnitConfiguration();

}  // namespace VSTGUI
