#pragma once
// The base of the library's controls and containers: a value control that belongs to one TQFrame
// from construction on. It adds colours and fonts for its subclasses, mouse margins around the
// drawn rectangle, its own visibility combined with an optional 128-bit mask, info controls
// shown while the pointer rests on it (timed by the frame's clock), modal opening over the frame,
// a soft drop shadow, placement helpers and undo steps before an edit.
#include <cstdint>
#include <vector>

#include "vstgui/CControl.h"
#include "vstgui/CColor.h"

namespace VSTGUI {
class CDrawContext;
class CFontDesc;
}  // namespace VSTGUI

class TQFrame;
class TQPictureFont;
class TQChunkableClass;

// Class codes kept in TQControl::type.
enum TQControlTypes : int32_t {
    kTQControlPlain = 0,
    kTQControlDisplay = 1,  // also the envelope view
    kTQControlKnob = 2,
    kTQControlOptionMenu = 3,
    kTQControlTextEdit = 5,  // also the tempo control
    kTQControlButton = 7,
    kTQControlImage = 8,  // image and drag image
    kTQControlKeyboard = 9,
    kTQControlContainer = 10,  // TQViewContainer and the list view
    kTQControlMenuHelper = 11,
    kTQControlMouseArea = 13,
};

// Bits of TQControl::style, read by containers and by modal opening.
enum TQControlStyle : uint32_t {
    kTQStyleNoBackground = 1,
    kTQStyleFillColor = 2,
    kTQStyleBitmap = 4,
    kTQStyleShadow = 8,
    kTQStyleResizable = 16,
};

// How a control opens modally; a container turns it into its close mode. Modes 1 to 3 put the
// control on top of every view, other modes below the frame's top view; 7 and 8 keep the modal
// control they replace.
enum TQModalMode : int32_t {};

class TQControl : public VSTGUI::CControl {
public:
    TQControl(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, TQFrame* frame,
              VSTGUI::CBitmap* background = nullptr);
    ~TQControl() override;
    TQControl(const TQControl&) = delete;
    TQControl& operator=(const TQControl&) = delete;

    virtual bool dropRequest(void** data, int, int, VSTGUI::CPoint& where, bool);
    virtual void doModal() {}
    // Makes this control the frame's modal control (the base uses only mode).
    virtual void showModal(TQModalMode mode, VSTGUI::CPoint* pos = nullptr, long additionalID = -1,
                           VSTGUI::CRect* rect = nullptr, bool flag = false);
    virtual VSTGUI::CRect getSizeDirect() const { return size; }
    // Beside target, 10 pixels away: on its left when there is room, else on its right.
    virtual void autoPlacement(const VSTGUI::CRect& target);
    virtual const char* getInfoText() { return "no info"; }
    virtual bool isViewContainer() const { return false; }
    virtual long getVirtualHeight() { return size.bottom - size.top; }
    // The refresh hook the frame's idle pass calls: the base runs the timed infos.
    virtual void update(VSTGUI::CDrawContext* context);
    // The view rectangle (with redraw), then the mouseable area: the rectangle widened by the
    // four mouse margins.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    virtual void setViewAndMouseSize(VSTGUI::CRect rect);
    // Inside a container the container places the control at rect's left and top, taken as
    // relative to it; elsewhere the rectangle is set with the mouse margins kept.
    virtual void setViewAndMouseSizeVCAware(VSTGUI::CRect rect);
    virtual void addMenu(TQControl*) {}
    virtual void setAdditionalID(long) {}
    virtual void setAdditionalIDOffset(long) {}
    virtual long getAdditionalID() { return -1; }
    virtual long getAdditionalIDOffset() { return -1; }
    // Info controls: shown in place while the pointer rests here (each filtered by its own mask)...
    virtual void setMouseOverControl(TQControl* info);
    // ...and placed beside this control when shown.
    virtual void setMouseControl(TQControl* info);
    // A menu helper answers whether its menu's list is open.
    virtual bool hasOpenMenu() const { return false; }
    // An image answers its anchor rectangle, which follows the position operations; other
    // controls have none.
    virtual VSTGUI::CRect* getBaseRect() { return nullptr; }

    void draw(VSTGUI::CDrawContext*) override {}
    // The own flag, then the mask bit when there is a mask; the view base's flag is not read.
    bool isVisible() const override;
    void setVisible(bool state) override;
    bool isDirty() const override;
    bool hitTest(const VSTGUI::CPoint& where, long buttons = -1) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override {}
    bool supportsMultiTouchMousing() const override { return false; }
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer*, const VSTGUI::CPoint&) override { return false; }
    void onDragEnter(VSTGUI::CDragContainer*, const VSTGUI::CPoint&) override {}
    void onDragLeave(VSTGUI::CDragContainer*, const VSTGUI::CPoint&) override {}
    void onDragMove(VSTGUI::CDragContainer*, const VSTGUI::CPoint&) override {}
    VSTGUI::CView* newCopy() const override { return nullptr; }
    // Only the frame's modal control lets go: the control it replaced becomes modal again.
    void looseFocus() override;
    void setListener(VSTGUI::CControlListener* l) override { listener = l; }
    bool hasVisibilityMask() const override { return visibilityMask != nullptr; }

    void updateInfo();
    void showInfo();
    void hideInfo();
    // A shadow shadowWidth pixels wide right of and below rect (the view rectangle when null).
    void drawShadow(VSTGUI::CDrawContext* context, VSTGUI::CRect* rect = nullptr);
    // An undo step by undoMode (1 the tag's parameter, 2 the whole state) before an edit.
    void TQBeginEdit();
    void TQBeginEditChunkClass(TQChunkableClass* object);
    void adjustAlignment(int mode, int dy, int dx, float factor);
    // Moves the control back inside its frame.
    void fixPosition();
    bool checkForOverlapAndFail(const VSTGUI::CRect& r) const;
    // The position relative to the container the control sits in; false outside a container or
    // when the container has no record of it (the outputs are then left alone).
    bool getVCRelatedPosition(int& x, int& y) const;
    void setRectDirty(VSTGUI::CRect r, bool) { invalidRect(r); }

    TQFrame* getTQFrame() const { return frame; }
    // The mask bit this control reads, or true without a mask.
    bool maskAllows() const;

    TQFrame* frame;
    VSTGUI::CColor color = VSTGUI::kBlueCColor;
    VSTGUI::CColor fontColor = VSTGUI::kWhiteCColor;
    float fontSpace = 0.0f;
    int32_t mouseMarginLeft = 0;
    int32_t mouseMarginTop = 0;
    int32_t mouseMarginRight = 0;
    int32_t mouseMarginBottom = 0;
    TQControl* previousModal = nullptr;
    uint32_t undoMode = 0;
    TQPictureFont* pictureFont = nullptr;
    const uint32_t* visibilityMask = nullptr;  // four words, bit n in word n / 32
    VSTGUI::CFontDesc* font = nullptr;
    std::vector<TQControl*> mouseOverControls;
    std::vector<TQControl*> mouseControls;
    int32_t variant = 1;
    uint32_t style = kTQStyleNoBackground;
    int32_t visibilityBit = 0;
    int32_t type = kTQControlPlain;
    int32_t fontSize = 0;
    int64_t hideTime = -1;  // frame clock after which shown infos hide
    int64_t showTime = -1;  // frame clock after which the infos show
    int32_t shadowAlpha = 128;
    int32_t shadowAlphaStep = -20;
    int32_t shadowWidth = 5;
    // The control's own visibility; it stands beside the view base's flag of the same name.
    bool visible = true;
    bool alphaBlend = false;
    bool sendsEdits = true;
    bool infoShown = false;
    bool autoPlace = true;
};

// Moves an anchor rectangle's top-left corner to topLeft; its bottom-right corner goes to
// *bottomRight when given, else moves by the same offset.
void tqMoveAnchor(VSTGUI::CRect& anchor, const VSTGUI::CPoint& topLeft, const VSTGUI::CPoint* bottomRight);
