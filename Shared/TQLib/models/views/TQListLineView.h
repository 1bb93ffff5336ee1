#pragma once
// The editor of a list line's current line: each step shows its list entry as one frame of a
// bitmap strip, the step at the model's position from a second strip. A click opens the value
// list, a pop-up grid of the entries drawn from bitmaps, over the step, and choosing an entry sets
// the step. By its drag mode the view also lets a vertical drag move a step through the entries,
// paints one step's entry across others, clears steps to the model's fill value with the right
// button, and steps entries with the command key or the wheel. Neither class owns the model.
#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQListLine;
class TQListLineView;

// The value list: columns x rows entry cells of cellWidth x cellHeight from the origin, in list
// coordinates, over a background bitmap, with the step's entry and the hovered one drawn from
// their own bitmaps. It tells its owner the chosen entry through valueChanged and closes.
class TQListLineViewMenu : public TQControl {
public:
    TQListLineViewMenu(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQListLineViewMenu() override;

    // Entry k's cell relative to the list's top-left (computed in 32 bits).
    void getRect(VSTGUI::CRect& out, unsigned long k) const;
    // columns x rows, 0 when either is 0.
    unsigned long entryCount() const;
    // The entry whose cell holds p (list coordinates, right and bottom edges outside), or -1.
    long entryAt(const VSTGUI::CPoint& p) const;

    // The hovered entry follows the pointer.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // A press on an entry chooses it (after an undo step), a press anywhere closes the list.
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    // A release over an entry chooses it and closes; outside the list it stays open.
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override {}
    // Closes: off the frame, the control it replaced modal again, its owner told.
    void looseFocus() override;

    unsigned long columns = 0;
    unsigned long rows = 0;
    int64_t originX = 0;
    int64_t originY = 0;
    VSTGUI::CBitmap* backgroundBitmap = nullptr;  // null: the owner ignores the mouse
    VSTGUI::CBitmap* selectedBitmap = nullptr;
    VSTGUI::CBitmap* hoverBitmap = nullptr;
    int8_t valueOffset = 0;     // the value entry 0 shows
    unsigned long step = ~0ul;  // the step being edited; set by the owner when it opens the list
    int hoveredEntry = -1;
    int cellWidth = 10;
    int cellHeight = 10;
    TQListLineView* owner = nullptr;  // not owned
    TQListLine* line = nullptr;       // not owned

private:
    // Every entry whose cell holds p (relative to the list) becomes the value and is told.
    void choose(const VSTGUI::CPoint& p, bool withUndo);
    // Drawn from bitmap at entry k's cell.
    void drawCell(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, unsigned long k);
};

class TQListLineView : public TQControl, public VSTGUI::CControlListener {
public:
    // Unless noValueList is set the view makes its own value list on the same rectangle; with it
    // set the owner gives the view one before its first press.
    TQListLineView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool noValueList);
    // A shown value list is closed first.
    ~TQListLineView() override;

    void addMenu(TQControl* menu) override { attachedMenu = menu; }
    // From the value list: the edited step takes the chosen entry.
    void valueChanged(VSTGUI::CControl* list) override;
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override { mouseIsDown = false; }
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& p, const float& distance, const long& buttons) override;

    // The step under p, or -1; -1 too when the view has no usable line.
    long stepAt(const VSTGUI::CPoint& p) const;
    // Places the value list for the pointer p over step and shows it; onRelease fits it into the
    // frame's height.
    void openList(unsigned long step, const VSTGUI::CPoint& p, bool onRelease);

    TQControl* attachedMenu = nullptr;  // not owned
    TQListLine* line = nullptr;         // not owned
    TQListLineViewMenu* valueList = nullptr;
    VSTGUI::CPoint pressPoint;
    VSTGUI::CBitmap* stepBitmap = nullptr;
    VSTGUI::CBitmap* highlightBitmap = nullptr;  // null: no highlight
    unsigned long lastPosition = 0;
    unsigned long lastLine = 0;
    unsigned long pressedStep = 0;
    float paintValue = 0.0f;
    int listYOffset = 0;
    int listXOffset = 0;  // 0: the list centred on the pointer
    int listCentred = 0;  // 1: the list centred over the step
    int dragMode = 0;     // 0 a click opens the list; 1 vertical drags; 2 drags, a click opens on release
    int moveState = 0;    // drag mode 2: 0 nothing yet, 1 painting, 2 vertical drag
    int dragThreshold = 3;
    float dragSensitivity = 0.01f;
    bool mouseIsDown = false;
    bool oneBasedValues = false;  // entry k sets k + 1; value 0 is not drawn
    bool listShown = false;
    bool frameNeedsRedraw = false;
    bool openOnRelease = false;

private:
    // The current line's values, or null when there is no line, no grid or no step column fits.
    float* values() const;
    // The pressed step moved by a vertical drag to p.
    void dragVertically(const VSTGUI::CPoint& p);
    bool insidePressedStep(VSTGUI::CCoord x) const;
};
