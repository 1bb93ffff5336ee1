#pragma once
// The step columns the step editors share: `steps` columns of width (right - left) / steps
// (integer division) from left. Column i spans left + i w .. left + (i + 1) w with both ends, so a
// point on a shared edge belongs to the lower column. And what the two line editors share: their
// model's current line, the step under a point, the row of frames they draw and the step menu they
// open with shift and the right button.
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

class TQControl;

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

namespace tqsteps {

// The column width; 0 when no column fits (no steps, or more steps than pixels).
VSTGUI::CCoord columnWidth(VSTGUI::CCoord left, VSTGUI::CCoord right, unsigned long steps);

// The column that holds x, or -1.
long columnAt(VSTGUI::CCoord left, VSTGUI::CCoord right, unsigned long steps, VSTGUI::CCoord x);

// The current line of a line model (values, lines, currentLine, steps), or null when it has no
// grid, the current line lies beyond it, or no step column fits the area.
template <class Line>
float* currentLine(const Line* line, const VSTGUI::CRect& area) {
    if (!line || !line->values || line->currentLine >= line->lines)
        return nullptr;
    if (columnWidth(area.left, area.right, line->steps) <= 0)
        return nullptr;
    return line->values[line->currentLine];
}

// The step under p: its x in a column, its y within the area's top and bottom; or -1.
long stepUnder(const VSTGUI::CRect& area, unsigned long steps, const VSTGUI::CPoint& p);

// Draws step i of values as frame trunc(values[i]) - firstValue of strip (frames as high as view,
// stacked), from highlight for step `highlighted`, left to right from the view's left edge one
// strip width apart; a frame below 0 is not drawn.
void drawSteps(VSTGUI::CDrawContext* context, const VSTGUI::CRect& view, const float* values, unsigned long steps,
               VSTGUI::CBitmap* strip, VSTGUI::CBitmap* highlight, unsigned long highlighted, long firstValue);

// Opens menu for step of view at p: made visible, told the view's tag and the step, shown
// modally at p over the view's part right of p.
void openStepMenu(TQControl& view, TQControl& menu, unsigned long step, VSTGUI::CPoint& p);

}  // namespace tqsteps
