#pragma once
// The library's container: a control that keeps a list of child controls with their positions
// relative to its top-left corner, so that moving it moves them all. It routes drawing, mouse
// input per touch (touches 0 and 1), the wheel, keys and drag-and-drop to its children itself.
// Children's rectangles are frame coordinates, as the container's own. It can open modally over
// the frame and close itself by a click, and draw into an offscreen context of its own.
#include <vector>

#include "gui/TQControl.h"
#include "gui/TQCtrlPos.h"
#include "gui/TQResizableBackground.h"

namespace VSTGUI {
class COffscreenContext;
}

class TQViewContainer : public TQControl {
public:
    using Callback = void (*)(TQViewContainer* container, void* data);
    static constexpr unsigned kNumTouches = 2;
    // addControl's x that adds a control where it is.
    static constexpr int kKeepPosition = -10000;

    TQViewContainer(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQViewContainer() override;

    // Appends {c, x, y, owned}, places c at the container's top-left plus (x, y) and attaches it.
    virtual void addControl(TQControl* c, int x, int y);
    virtual void addControlCenterX(TQControl* c, int y);
    virtual void setAllVisible(bool v);
    virtual void setAllDirty(bool v);
    virtual void setControlPositionAbsolut(const VSTGUI::CPoint& p, int tag);
    // Width or height below 0 keeps that extent.
    virtual void setPos(int tag, long x, long y, int width, int height);
    virtual void setNewRelativePosition(VSTGUI::CPoint p, int tag);
    virtual void setNewWidthHeight(int tag, int width, int height);
    // Closes the container; true.
    virtual bool looseFocusWanted(VSTGUI::CPoint& where);
    virtual bool hasActiveMousing();
    // Frees both touch slots without telling the children.
    virtual void sendMouseUpToActiveMousingControls();
    virtual VSTGUI::CRect getSizeForClose() const { return size; }

    bool isViewContainer() const override { return true; }
    bool supportsMultiTouchMousing() const override { return true; }
    bool isTypeOf(const char* type) const override;
    void setAdditionalID(long id) override { additionalID = id; }
    long getAdditionalID() override { return additionalID; }
    // Sets the own flag and the view base's flag.
    void setVisible(bool state) override;
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    // Moves the container; when its top-left changed, every child keeps its relative place.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    bool isDirty() const override;
    void invalid() override;
    bool hitTest(const VSTGUI::CPoint& where, long buttons = -1) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void onDragMove(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    void showModal(TQModalMode mode, VSTGUI::CPoint* pos = nullptr, long additionalID = -1,
                   VSTGUI::CRect* rect = nullptr, bool flag = false) override;
    void looseFocus() override;
    // The layer: nothing of its own without a background; the background bitmap in an image
    // sublayer with style bit 4; a layer drawing the fill colour, the nine-part background and
    // the shadow with bits 2, 16 and 8 (the children have layers of their own above it).
    VSTGUI::CLayerKind getLayerKind() const override;
    void getLayerChildren(std::vector<VSTGUI::CView*>& out) const override;
    VSTGUI::CPoint getLayerOutset() const override;
    void drawInLayer(VSTGUI::CDrawContext* context) override;

    // Removes the first record of c (c is not released).
    void removeControl(TQControl* c);
    // Releases the owned children and empties the list.
    void removeAll();
    TQCtrlPos* getControlPosByTag(int tag) const;
    TQControl* getFirstControl() const;
    TQControl* getControlByTag(long tag) const;
    TQControl* getControlByType(TQControlTypes type) const;
    // The topmost visible child that is hit at p, or null.
    TQControl* getViewAt(const VSTGUI::CPoint& p) const;
    // getViewAt at the frame's current mouse location; null when the frame cannot tell it.
    TQControl* getCurrentView() const;
    // The record's position; the outputs are left alone when c is not a child.
    bool getRelativeCtrlPos(const TQControl* c, int& x, int& y) const;
    void readjustControl(TQControl* c, long x, long y);
    void readjustAllControls(long dx, long dy);
    // Fits the container to the union of its visible children, which stay where they are.
    void optimiseSize();
    // An offscreen context of the frame's size, filled with color.
    void enableOffscreen();
    void setValueAndSend(float value, float second);
    void hideInfos();

    TQControl* getTouchChild(unsigned touch) const { return touch < kNumTouches ? touchChild[touch] : nullptr; }
    TQControl* getHoverChild() const { return hoverChild; }
    TQControl* getDragChild() const { return dragChild; }

    Callback prepareCallback = nullptr;
    void* prepareData = nullptr;
    Callback updateCallback = nullptr;
    void* updateData = nullptr;
    VSTGUI::COffscreenContext* offscreen = nullptr;
    std::vector<TQCtrlPos*> children;  // the last is the topmost
    TQControl* touchChild[kNumTouches] = {nullptr, nullptr};
    TQControl* hoverChild = nullptr;
    TQControl* dragChild = nullptr;
    // Drawn for style bit 16; it stands beside the view base's background bitmap.
    TQResizableBackground background;
    int32_t fixedModalMode = 10;  // when not 10, the close mode of every modal opening
    // 2 a click outside closes, 3 a click inside, 4 any click, 5 any click and the release;
    // the frame reads 6 to 9 (see TQFrame); other values never close.
    int32_t closeMode = 10;
    long additionalID = -1;
    float* modalCell = nullptr;  // 1 while open modally, 0 once closed
    float secondValue = 1.0f;
    bool ignoreNextMouseUp = false;
    bool hitTestChildren = true;

private:
    enum class Placement { container, moveAnchor };
    void place(TQCtrlPos& record, Placement how);
    TQCtrlPos* recordOf(const TQControl* c) const;
    TQCtrlPos* recordByTag(long tag) const;
    // Frees the touch slots, hover and drag child that point at c.
    void forgetReferencesTo(const TQControl* c);
    // Lets go of a child's record: detaches the child when it is attached here.
    void detach(TQControl* c);
    // The offscreen copy back into the caller's context.
    void copyOut(VSTGUI::CDrawContext* context);
    // The background by style and the shadow, over the view rectangle.
    void drawBackground(VSTGUI::CDrawContext* target);
};
