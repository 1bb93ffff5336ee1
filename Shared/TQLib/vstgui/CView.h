#pragma once
// The base of everything shown: rectangle and mouseable area, place in the view tree, flags,
// background bitmap, tagged attribute blocks and a layer of its own.
#include <vector>

#include "vstgui/CBaseObject.h"
#include "vstgui/CRect.h"
#include "vstgui/CViewLayers.h"
#include "plugin/aeffect.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class COffscreenContext;
class CDragContainer;
class CFrame;
class VSTGUIEditorInterface;

enum CButton : long {
    kMouseLeft = 2,
    kMouseMiddle = 4,
    kMouseRight = 8,
    kKeyShift = 16,
    kKeyCommand = 32,
    kKeyOption = 64,
    kKeyControl = 128,
    kMouseButton4 = 256,
    kMouseButton5 = 512,
    kMouseDoubleClick = 1024,
};

enum CMouseEventResult : int {
    kMouseNotImplemented = 0,
    kMouseHandled = 1,
    kMouseNotHandled = 2,
    kMouseHandledNoTracking = 3,
};
using MouseResult = CMouseEventResult;

enum CMouseWheelAxis : int { kWheelAxisX = 0, kWheelAxisY = 1 };

// How a view follows its container's size changes (autosize flags). Right / Bottom: that edge
// moves with the container's; Left / Top: the opposite edge stays (the view widens instead of
// moving). Column / Row, on the container: its width / height is shared out among the children.
enum CViewAutosizing : long {
    kAutosizeNone = 0,
    kAutosizeLeft = 1,
    kAutosizeTop = 2,
    kAutosizeRight = 4,
    kAutosizeBottom = 8,
    kAutosizeColumn = 16,
    kAutosizeRow = 32,
    kAutosizeAll = kAutosizeLeft | kAutosizeTop | kAutosizeRight | kAutosizeBottom,
};

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    CView(const CView& other);
    CView& operator=(const CView&) = delete;
    ~CView() override;

    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool checkUpdate(const CRect& updateRect) const;
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }
    virtual void invalidRect(CRect rect);
    virtual void invalid();
    virtual void setVisible(bool state);
    virtual bool isVisible() const { return visible; }

    virtual MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch);
    virtual MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned touch);
    virtual MouseResult onMouseMoved(CPoint& where, const long& buttons, unsigned touch);
    virtual void onMouseCancelled(unsigned touch);
    virtual bool supportsMultiTouchMousing() const { return false; }
    virtual MouseResult onMouseEntered(CPoint& where, const long& buttons);
    virtual MouseResult onMouseExited(CPoint& where, const long& buttons);
    virtual bool hitTest(const CPoint& where, long buttons = -1);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons);
    virtual void setMouseEnabled(bool enable = true) { mouseEnabled = enable; }
    virtual bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect& getMouseableArea(CRect& out) const;
    virtual const CRect& getMouseableArea() const { return mouseableArea; }

    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
    virtual void onDragMove(CDragContainer* drag, const CPoint& where);
    virtual long onKeyDown(VstKeyCode& key);
    virtual long onKeyUp(VstKeyCode& key);

    virtual void setViewSize(CRect& rect, bool invalid = true);
    virtual CRect& getViewSize(CRect& out) const;
    virtual const CRect& getViewSize() const { return size; }
    virtual CRect getVisibleSize() const;
    virtual void parentSizeChanged() {}
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual void setAutosizeFlags(long flags) { autosizeFlags = flags; }
    virtual long getAutosizeFlags() const { return autosizeFlags; }
    virtual void looseFocus() {}
    virtual void takeFocus() {}
    virtual bool wantsFocus() const { return wantsFocusFlag; }
    virtual void setWantsFocus(bool state) { wantsFocusFlag = state; }
    virtual void setBackground(CBitmap* bitmap);
    virtual CBitmap* getBackground() const { return background; }
    virtual void setTransparency(bool state) { transparencyEnabled = state; }
    virtual bool getTransparency() const { return transparencyEnabled; }
    virtual bool removed(CView* parent);
    virtual bool attached(CView* parent, bool flag = true);
    virtual VSTGUIEditorInterface* getEditor() const;
    virtual bool isTypeOf(const char* type) const;
    virtual CView* newCopy() const;

    // Attribute blocks by identifier. data must hold size readable bytes.
    bool setAttribute(unsigned id, long size, const void* data);
    bool getAttributeSize(unsigned id, long& size) const;
    bool getAttribute(unsigned id, long capacity, void* out, long& size) const;
    bool removeAttribute(unsigned id);

    // Around drawing into the view's own layer: false moves the rectangle to the origin,
    // true puts it back.
    void setLayerSize(bool restore);
    // The offscreen context's current image becomes the contents of the layer's image sublayer.
    void setLayerOffscreen(COffscreenContext* context);

    // What the layer service asks of a view. The kind is read once, when the layer is made.
    virtual CLayerKind getLayerKind() const { return CLayerKind::kDrawn; }
    // For the image kinds: by default the background bitmap at offset 0, opaque, keyed when the
    // transparency flag is set.
    virtual CLayerImage getLayerImage() const;
    virtual CLayerCable getLayerCable() const { return {}; }
    // The views whose layers follow this view's in the z order, in list order.
    virtual void getLayerChildren(std::vector<CView*>&) const {}
    // How far the layer reaches beyond the view's rectangle to the right and below.
    virtual CPoint getLayerOutset() const { return {}; }
    // True when the view's visibility follows a visibility mask.
    virtual bool hasVisibilityMask() const { return false; }
    // What a drawing layer draws, with the rectangle moved to the origin: the view.
    virtual void drawInLayer(CDrawContext* context) { draw(context); }

    bool isAttached() const { return attachedFlag; }
    CFrame* getFrame() const { return parentFrame; }
    CView* getParentView() const { return parentView; }
    const CLayerRef& getLayer() const { return layer; }
    void setLayer(CLayerRef newLayer) { layer = std::move(newLayer); }
    const CRect& getLayerSavedSize() const { return layerSavedSize; }

protected:
    // The frame's native view (platform::view::View*), or null.
    void* nativeView() const;

    CRect size;
    CRect layerSavedSize;
    CRect mouseableArea;
    CFrame* parentFrame = nullptr;
    CView* parentView = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparencyEnabled = false;
    bool wantsFocusFlag = false;
    bool attachedFlag = false;
    bool visible = true;
    long autosizeFlags = 0;
    CBitmap* background = nullptr;

private:
    struct Attribute {
        Attribute* next = nullptr;
        unsigned char* data = nullptr;
        long size = 0;
        unsigned id = 0;
    };
    Attribute* attributes = nullptr;
    CLayerRef layer;
};

}  // namespace VSTGUI
