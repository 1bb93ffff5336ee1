#pragma once
// The editor of one row of a glide table. The value area (from the top, valueHeight pixels high)
// shows the step curve, one column per step; the glide strip below it shows which steps glide
// into the next one. Dragging in the value area draws values (shift also sets the glide), clicks
// and drags in the strip set, clear or toggle glide flags, and shift with the right button in the
// strip opens an optional menu for the step. The curve is drawn from a sprite sheet of pieces
// when there is one, else with plain lines. Values are drawn from the model's active row and
// flags from its current row; both are edited in the current row. Nothing is owned.
#include <cstdint>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

class TQGlideTable;
class TQOptionMenu;

class TQGlideTableView : public TQControl, public VSTGUI::CControlListener {
public:
    TQGlideTableView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    // Timed infos; redraws when the model's redraw stamp or current row changed.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    // From the menu: a redraw.
    void valueChanged(VSTGUI::CControl*) override { setDirty(true); }

    // The step of a column (kept inside the steps), the fraction of the value area above a row
    // (0 above it, 1 below it), the left edge of a step's column and the row of a fraction.
    unsigned long pixToX(int px) const;
    float pixToY(int py) const;
    long xToPix(unsigned long step) const;
    long yToPix(float v) const;
    // The step whose column holds x, or -1; -1 too without a model or when no column fits.
    long stepAt(VSTGUI::CCoord x) const;

    TQOptionMenu* menu = nullptr;            // not owned
    TQGlideTable* model = nullptr;           // not owned
    VSTGUI::CBitmap* glideBitmap = nullptr;  // required for drawing and editing
    VSTGUI::CBitmap* lineBitmap = nullptr;   // the sprite sheet; null: plain lines
    int64_t valueHeight = 0;
    unsigned long seenStamp = 0;
    unsigned long seenRow = 0;
    unsigned long pressStep = 0;
    float dragFlagValue = 0.0f;
    bool stripDragged = false;
    bool mouseIsDown = false;
    bool toggledAtPress = false;
    bool valueDrag = false;

private:
    VSTGUI::CCoord columnWidth() const;
    // The value of a pixel row: 1 at the top of the value area, 0 at its bottom.
    float valueOfRow(VSTGUI::CCoord y) const;
    void setValue(unsigned long step, float v);
    void setGlide(unsigned long step, unsigned long flag);
    void drawStep(VSTGUI::CDrawContext* context, unsigned long i, VSTGUI::CCoord x, VSTGUI::CCoord w);
};
