/*
 * Finds the step under a point, paints a row of steps and opens a step's menu, keeping no state
 * between calls. stepUnder checks the height and leaves x to columnAt, which divides by
 * columnWidth; a width of 0 comes back as -1, no step.
 */
#include "models/views/TQStepColumns.h"

#include "gui/TQControl.h"
#include "gui/TQTruncate.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace tqsteps {

// The order test comes before the cast, where a negative width would wrap to a huge one. 100
// pixels for 16 steps give 6 each; the last 4 pixels belong to no column.
CCoord columnWidth(CCoord left, CCoord right, unsigned long steps) {
    if (steps == 0 || right <= left)
        return 0;
    const unsigned long width = static_cast<unsigned long>(right - left);
    return static_cast<CCoord>(width / steps);
}

long columnAt(CCoord left, CCoord right, unsigned long steps, CCoord x) {
    const CCoord w = columnWidth(left, right, steps);
    if (w <= 0 || x < left)
        return -1;
    const CCoord d = x - left;
    CCoord i = d / w;
    // With columns of 6, x at left + 12 gives i = 2 and drops to 1; left + 13 stays in 2.
    if (i > 0 && d % w == 0)
        --i;  // the shared edge: the lower column
    return static_cast<unsigned long>(i) < steps ? static_cast<long>(i) : -1;
}

long stepUnder(const CRect& area, unsigned long steps, const CPoint& p) {
    if (p.y < area.top || p.y > area.bottom)
        return -1;
    return columnAt(area.left, area.right, steps, p.x);
}

void drawSteps(CDrawContext* context, const CRect& view, const float* values, unsigned long steps, CBitmap* strip,
               CBitmap* highlight, unsigned long highlighted, long firstValue) {
    const CCoord width = strip->getWidth(), height = view.bottom - view.top;
    CRect r{view.left, view.top, view.left + width, view.bottom};
    for (unsigned long i = 0; i < steps; ++i, r.left += width, r.right += width) {
        const long frame = tqTruncate(values[i]) - firstValue;
        // continue still moves r on, so an undrawn step leaves its slot empty.
        if (frame < 0)
            continue;
        CBitmap* from = i == highlighted ? highlight : strip;
        from->draw(context, r, CPoint{0, frame * height});
    }
}

void openStepMenu(TQControl& view, TQControl& menu, unsigned long step, CPoint& p) {
    const CRect& size = view.getViewSize();
    CRect area{p.x, size.top, size.right, size.bottom};
    menu.setVisible(true);
    menu.setAdditionalID(view.getTag());
    menu.setAdditionalIDOffset(static_cast<long>(step));
    menu.showModal(TQModalMode(2), &p, view.getTag(), &area, false);
}

}  // namespace tqsteps
