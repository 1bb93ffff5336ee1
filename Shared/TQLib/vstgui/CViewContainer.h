#pragma once
// A view that holds child views in a z-order, draws them from the bottom up and routes mouse,
// wheel, key and drag-and-drop events to the topmost child under the point. One mouse-down view
// is kept per touch (touches 0 and 1), so two touches can drive two children at once.
#include "vstgui/CColor.h"
#include "vstgui/CView.h"

namespace VSTGUI {

class COffscreenContext;

// Sent through notify: a container answers true.
extern const char* const kMsgCheckIfViewContainer;

// One node of a container's child list: holds a counted reference on its view.
class CCView {
public:
    explicit CCView(CView* view);
    ~CCView();
    CCView(const CCView&) = delete;
    CCView& operator=(const CCView&) = delete;

    CView* pView;
    CCView* pNext = nullptr;
    CCView* pPrevious = nullptr;
};

class CViewContainer : public CView {
public:
    // Number of per-touch mouse-down slots; higher touch indexes are refused.
    static constexpr unsigned kNumTouchSlots = 2;

    explicit CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
    // Copies the view part, background colour and offset and the offscreen choice, then adds a
    // copy of each of other's children.
    CViewContainer(const CViewContainer& other);
    ~CViewContainer() override;

    // Appends view at the top. Refuses null, an attached view and a view already held here.
    virtual bool addView(CView* view, bool flag = true);
    virtual bool addView(CView* view, CRect& mouseableArea, bool mouseEnabled = true);
    // Inserts view directly below before; below the topmost child when before is not a child.
    virtual bool addView(CView* view, CView* before, bool flag = true);
    // withForget also drops the reference the creator handed over.
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view) const;
    virtual long getNbViews() const;
    virtual CView* getView(long index) const;
    // where is in this container's parent coordinates, as its own rectangle is.
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;
    virtual CView* getViewAt(const CPoint& where, CView* below) const;
    virtual CViewContainer* getContainerAt(const CPoint& where, bool deep = true) const;
    virtual void setBackgroundColor(CColor color);
    virtual CColor getBackgroundColor() const { return backgroundColor; }
    virtual void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
    virtual const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    virtual void drawBackgroundRect(CDrawContext* context, CRect& updateRect);
    virtual void useOffscreen(bool state);
    virtual bool advanceNextFocusView(CView* oldFocus = nullptr, bool reverse = false);
    virtual bool invalidateDirtyViews();
    // The part of rect (in this container's coordinates) that the chain of containers above
    // leaves visible, in this container's coordinates.
    virtual CRect getVisibleSize(CRect rect) const;
    CRect getVisibleSize() const override { return CView::getVisibleSize(); }
    // Attaches the children, then the container itself with a layer of its own. An operation of
    // its own beside the inherited attached(parent, flag), which it leaves as it is.
    virtual bool attached(CView* parent);
    virtual bool checkUpdateRect(CView* view, const CRect& rect);
    virtual bool hitTestSubViews(const CPoint& where, long buttons = -1);

    long notify(CBaseObject* sender, const char* message) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalidRect(CRect rect) override;
    void invalid() override;
    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override;
    MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned touch) override;
    MouseResult onMouseMoved(CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    void parentSizeChanged() override;
    CPoint& frameToLocal(CPoint& point) const override;
    CPoint& localToFrame(CPoint& point) const override;
    void looseFocus() override;
    void takeFocus() override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // The children, from the bottom up.
    void getLayerChildren(std::vector<CView*>& out) const override;

    // Drawing into a context that is already shifted to this container, without offscreen.
    void drawBackToFront(CDrawContext* context, const CRect& updateRect);
    // Saves the context's screen offset and offset into save and shifts both by the
    // container's top-left corner; restoreDrawContext puts them back.
    void modifyDrawContext(long save[4], CDrawContext* context);
    void restoreDrawContext(CDrawContext* context, long save[4]);

    // The bottom node of the child list (null when empty).
    CCView* getFirstChildNode() const { return firstNode; }
    // The view that holds a touch until its release; null for none or a touch without a slot.
    CView* getMouseDownView(unsigned touch) const { return touch < kNumTouchSlots ? mouseDownViews[touch] : nullptr; }
    CView* getDragTarget() const { return dragTarget; }
    bool getDrawInOffscreen() const { return drawInOffscreen; }
    COffscreenContext* getOffscreenContext() const { return offscreenContext; }

protected:
    void setMouseDownView(unsigned touch, CView* view) {
        if (touch < kNumTouchSlots)
            mouseDownViews[touch] = view;
    }

private:
    CCView* nodeOf(const CView* view) const;
    void link(CCView* node, CCView* below);
    void unlink(CCView* node);
    // Every slot and the drag target that hold view let go of it.
    void forgetReferencesTo(const CView* view);
    bool insert(CView* view, CView* before, bool atTop, bool flag);
    void drawChildren(CDrawContext* target, const CRect& clientRect, const CRect& clip);
    void makeOffscreen();
    void releaseOffscreen();
    // point minus the container's top-left corner.
    CPoint local(const CPoint& where) const { return {where.x - size.left, where.y - size.top}; }

    CCView* firstNode = nullptr;
    CCView* lastNode = nullptr;
    COffscreenContext* offscreenContext = nullptr;
    CColor backgroundColor = kBlackCColor;
    CPoint backgroundOffset;
    bool drawInOffscreen = false;
    CView* dragTarget = nullptr;
    CView* mouseDownViews[kNumTouchSlots] = {nullptr, nullptr};
};

}  // namespace VSTGUI
