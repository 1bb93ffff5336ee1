#pragma once
// The step columns the step editors share: `steps` columns of width (right - left) / steps
// (integer division) from left. Column i spans left + i w .. left + (i + 1) w with both ends, so a
// point on a shared edge belongs to the lower column. And the step menu the line editors open
// with shift and the right button.
#include "vstgui/CPoint.h"

class TQControl;

namespace tqsteps {

// The column width; 0 when no column fits (no steps, or more steps than pixels).
VSTGUI::CCoord columnWidth(VSTGUI::CCoord left, VSTGUI::CCoord right, unsigned long steps);

// The column that holds x, or -1.
long columnAt(VSTGUI::CCoord left, VSTGUI::CCoord right, unsigned long steps, VSTGUI::CCoord x);

// Opens menu for step of view at p: made visible, told the view's tag and the step, shown
// modally at p over the view's part right of p.
void openStepMenu(TQControl& view, TQControl& menu, unsigned long step, VSTGUI::CPoint& p);

}  // namespace tqsteps
