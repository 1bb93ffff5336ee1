/*
 * Turns mouse positions into a cell index and paints the part of a full-grid picture that belongs
 * to the selected cell. A press or drag runs through indexAt into setValue and then tells the
 * listener. Drawing and the step buttons start from valueCell instead of the control's own value,
 * so both depend on what that external cell holds. A press sets the tracking flag that lets later
 * moves change the value; release and cancel clear it.
 */
#include "gui/TQRadioMatrix.h"

#include <algorithm>

#include "foundation/TQMessageBox.h"
#include "gui/TQFrame.h"
#include "gui/TQTruncate.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

// Both far edges count as inside; pixToX and pixToY map them to the last column and row.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

TQRadioMatrix::TQRadioMatrix(const CRect& rect, CControlListener* l, int t, TQFrame* f) : TQControl(rect, l, t, f) {}

// A grid of fewer than one column or row counts as one; a view narrower (lower) than its grid
// gets cells of one pixel, so no division is by zero.
long TQRadioMatrix::cellWidth() const { return std::max<long>((size.right - size.left) / std::max(columns, 1), 1); }

long TQRadioMatrix::cellHeight() const { return std::max<long>((size.bottom - size.top) / std::max(rows, 1), 1); }

long TQRadioMatrix::pixToX(long px) const {
    if (px <= size.left)
        return 0;
    if (px >= size.right)
        return std::max(columns, 1) - 1;
    // The division can leave spare pixels, which go to the last column: 100 pixels in 3 columns
    // give cells of 33, and offset 99 would be column 3 without the limit.
    return std::min<long>((px - size.left) / cellWidth(), std::max(columns, 1) - 1);
}

long TQRadioMatrix::pixToY(long py) const {
    if (py <= size.top)
        return 0;
    if (py >= size.bottom)
        return std::max(rows, 1) - 1;
    return std::min<long>((py - size.top) / cellHeight(), std::max(rows, 1) - 1);
}

float TQRadioMatrix::indexAt(const CPoint& where) const {
    // Cells are numbered row by row: with 4 columns, row 1 and column 2 give 6. The draw method
    // reverses this with / and %.
    return float(long(std::max(columns, 1)) * pixToY(where.y) + pixToX(where.x));
}

void TQRadioMatrix::tellListener() {
    if (listener)
        listener->valueChanged(this);
}

void TQRadioMatrix::draw(CDrawContext* context) {
    if (!isVisible() || !selectedBitmap || !valueCell)
        return;
    if (CBitmap* background = getBackground()) {
        CRect all = size;
        background->draw(context, all, {0, 0});
    }
    const long cols = std::max(columns, 1), count = cols * std::max(rows, 1);
    // A cell value outside the grid shows its nearest cell, never a place outside the view.
    const long index = std::clamp<long>(tqTruncate(tqRelaxedLoad(*valueCell)), 0, count - 1);
    const long row = index / cols, column = index % cols;
    const long w = cellWidth(), h = cellHeight();
    CRect cell{size.left + column * w, size.top + row * h, size.left + column * w + w, size.top + row * h + h};
    // The source offset equals the cell's place in the view, so the picture lines up with the
    // grid.
    selectedBitmap->draw(context, cell, {column * w, row * h});
}

MouseResult TQRadioMatrix::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(size, where) || !getMouseEnabled())
        return kMouseNotHandled;
    // Opening the menu neither begins an edit nor changes the value. Without a menu, a right click
    // selects a cell like any other button.
    if ((buttons & (kMouseRight | kKeyControl)) && menu) {
        menu->setVisible(true);
        menu->setAdditionalID(getTag());
        menu->setAdditionalIDOffset(0);
        CRect area = size;
        menu->showModal(TQModalMode(2), &where, getTag(), &area, true);
        setDirty(true);
        if (frame)
            hideTime = frame->clock + frame->infoHideDelay;
        return kMouseHandledNoTracking;
    }
    TQBeginEdit();
    setValue(indexAt(where));
    tellListener();
    setDirty(true);
    tracking = true;
    return kMouseHandled;
}

MouseResult TQRadioMatrix::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    // A drag may leave the view; indexAt then holds it to the nearest edge cell.
    if (tracking && (buttons & (kMouseLeft | kMouseMiddle | kMouseRight | kMouseButton4 | kMouseButton5))) {
        setValue(indexAt(where));
        tellListener();
        setDirty(true);
    }
    return kMouseHandled;
}

MouseResult TQRadioMatrix::onMouseUp(CPoint& where, const long&, unsigned) {
    // Stores the cell under the release point without notifying the listener.
    setValue(indexAt(where));
    tracking = false;
    return kMouseHandled;
}

void TQRadioMatrix::onMouseCancelled(unsigned) { tracking = false; }

void TQRadioMatrix::valueChanged(CControl* control) {
    if (!control || control->getValue() != 0.0f)
        return;
    const long stepTag = control->getTag();
    if (stepTag != kNextTag && stepTag != kPreviousTag) {
        TQMSGBOX("unknown value in RadioMatrix::valueChanged : val:%ld", stepTag);
        return;
    }
    if (!valueCell)
        return;
    // The wrap follows choiceCount, not the number of cells, so a 2 x 3 grid may hold 5 choices:
    // next from 4 gives 0, previous from 0 gives 4.
    if (stepTag == kNextTag) {
        const float v = tqRelaxedLoad(*valueCell) + 1.0f;
        setValue(v < float(choiceCount) ? v : 0.0f);
    } else {
        const float v = tqRelaxedLoad(*valueCell) - 1.0f;
        setValue(v < 0.0f ? float(choiceCount - 1) : v);
    }
    tellListener();
}
