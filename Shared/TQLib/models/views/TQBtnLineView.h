#pragma once
// The editor of a button line's current line: a row of step buttons, each one frame of a bitmap
// strip chosen by the step's value, the step at the model's position drawn from a second strip. A
// click steps a value (at once for on/off lines, on release otherwise), a drag paints the pressed
// step's value over the steps passed, the right button clears, the wheel steps up or down, and a
// one-hot mode keeps at most one step of the line set. Shift with the right button opens an
// attached menu for the step instead. The model is not owned.
#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQBtnLine;

class TQBtnLineView : public TQControl, public VSTGUI::CControlListener {
public:
    TQBtnLineView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    void addMenu(TQControl* menu) override { attachedMenu = menu; }
    // From the attached menu: a redraw.
    void valueChanged(VSTGUI::CControl*) override { setDirty(true); }
    // Redraws when the model's position or current line moved; then the timed infos.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& p, const float& distance, const long& buttons) override;

    // The step under p (x within a step's span, y within the mouseable area), or -1; -1 too when
    // the view has no usable line.
    long stepAt(const VSTGUI::CPoint& p) const;

    TQControl* attachedMenu = nullptr;  // not owned
    TQBtnLine* line = nullptr;          // not owned
    VSTGUI::CBitmap* stepBitmap = nullptr;
    VSTGUI::CBitmap* highlightBitmap = nullptr;  // null: no highlight
    unsigned long lastPosition = 0;
    unsigned long lastLine = 0;
    unsigned long pressedStep = 0;
    float paintValue = 0.0f;
    int editMode = 0;  // 1: one-hot
    bool dragged = false;
    bool mouseIsDown = false;
    bool toggledOnDown = false;
    bool notifyListener = false;
    bool zeroBasedFrames = false;  // false: value v uses frame v - 1 and 0 is not drawn

private:
    // The current line's values, or null when there is no line, no grid or no step column fits.
    float* values() const;
    void notify();
    // Every step 0, the step 1 - its old value.
    void oneHot(float* v, unsigned long step);
};
