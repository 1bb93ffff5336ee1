#include "models/views/TQStepColumns.h"

#include "gui/TQControl.h"

using namespace VSTGUI;

namespace tqsteps {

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
    if (i > 0 && d % w == 0)
        --i;  // the shared edge: the lower column
    return static_cast<unsigned long>(i) < steps ? static_cast<long>(i) : -1;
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
