/*
 * Shows one row of a glide table as a step curve with a strip of glide marks below it, and edits
 * both with the mouse. The first valueHeight rows of the view hold the values, the rest the strip,
 * and the press position decides which of them is changed. Column geometry comes from the tqsteps
 * helpers, shared by drawing and hit testing. Edits go straight into the model's current row, and
 * update() asks for a redraw when the model's stamp or row has changed.
 */
#include "models/views/TQGlideTableView.h"

#include <algorithm>

#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQTruncate.h"
#include "models/TQGlideTable.h"
#include "models/views/TQStepColumns.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

TQGlideTableView::TQGlideTableView(CRect size, CControlListener* l, int t, TQFrame* f) : TQControl(size, l, t, f) {}

// Gives 0 without a model, so callers that stop at a width of 0 need no separate model test.
CCoord TQGlideTableView::columnWidth() const {
    return model ? tqsteps::columnWidth(size.left, size.right, model->steps) : 0;
}

// A negative result means no column; the mouse handlers check for it before converting to
// unsigned.
long TQGlideTableView::stepAt(CCoord x) const {
    return model ? tqsteps::columnAt(size.left, size.right, model->steps, x) : -1;
}

// Pixels outside are held to the first or last step: with left 10 and columns 20 wide, pixel 75 is
// step 3.
unsigned long TQGlideTableView::pixToX(int px) const {
    const CCoord w = columnWidth();
    if (w <= 0 || px <= size.left)
        return 0;
    return std::min(static_cast<unsigned long>((px - size.left) / w), model->steps - 1);
}

// Counts downward, 0 at the top and 1 at the end of the value area: with top 50 and height 100,
// pixel 75 gives 0.25. valueOfRow turns this into the value 0.75.
float TQGlideTableView::pixToY(int py) const {
    if (py < size.top)
        return 0.0f;
    if (py > size.top + valueHeight || valueHeight <= 0)
        return 1.0f;
    return float(py - size.top) / float(valueHeight);
}

long TQGlideTableView::xToPix(unsigned long step) const { return size.left + CCoord(step) * columnWidth(); }

// The counterpart of pixToY, so it also counts from the top: 0.25 of a height of 100 is 25 rows
// down.
long TQGlideTableView::yToPix(float v) const { return size.top + tqTruncate(double(valueHeight) * v); }

float TQGlideTableView::valueOfRow(CCoord y) const {
    // Clamped before the cast, since a coordinate may not fit an int.
    return 1.0f - pixToY(static_cast<int>(std::clamp<CCoord>(y, INT32_MIN, INT32_MAX)));
}

void TQGlideTableView::setValue(unsigned long step, float v) {
    // A null cell means there is nothing to write. The model itself is not tested, so callers must
    // have one.
    if (float* cell = model->valueAt(model->currentRow, step))
        *cell = v;
}

void TQGlideTableView::setGlide(unsigned long step, unsigned long flag) {
    if (unsigned long* cell = model->glideAt(model->currentRow, step))
        *cell = flag;
}

void TQGlideTableView::update(CDrawContext*) {
    updateInfo();
    // Remembering what was seen limits this to one redraw request per change.
    if (model && (model->redrawStamp != seenStamp || model->currentRow != seenRow)) {
        seenStamp = model->redrawStamp;
        seenRow = model->currentRow;
        setDirty(true);
    }
}

void TQGlideTableView::draw(CDrawContext* context) {
    setDirty(false);
    const CCoord w = columnWidth();
    if (!isVisible() || !glideBitmap || w <= 0)
        return;
    // Used for the plain lines that replace the line bitmap when there is none.
    context->setFrameColor(kWhiteCColor);
    for (unsigned long i = 0; i < model->steps; ++i)
        drawStep(context, i, size.left + CCoord(i) * w, w);
}

void TQGlideTableView::drawStep(CDrawContext* context, unsigned long i, CCoord x, CCoord w) {
    const float* v0 = model->valueAt(model->activeRow, i);
    // The last step leads back to the first, so the curve closes as a loop.
    const float* v1 = model->valueAt(model->activeRow, i + 1 < model->steps ? i + 1 : 0);
    if (!v0 || !v1)
        return;
    const unsigned long* flag = model->glideAt(model->currentRow, i);
    const bool glide = flag && *flag != 0;
    const CCoord vh = valueHeight, top = size.top;
    // Value 1 is the top row; with a height of 100, 0.25 lies 75 rows down.
    const CCoord py0 = top + tqTruncate((1.0 - double(*v0)) * double(vh));
    const CCoord py1 = top + tqTruncate((1.0 - double(*v1)) * double(vh));
    if (!glide) {
        if (lineBitmap) {
            CRect piece{x, py0 - 1, x + w, py0};
            lineBitmap->draw(context, piece, CPoint{0, vh - 1});
            // The connector joins this level to the next at the column's right edge. A fall starts
            // one row higher to meet the horizontal piece; a full fall would then be vh + 1 rows
            // long and is cut to vh.
            const CCoord upper = py1 > py0 ? py0 - 1 : std::min(py0, py1);
            CCoord lower = std::max(py0, py1);
            if (lower - upper > vh)
                lower -= 1;
            CRect connector{x + w, upper, x + w + 1, lower};
            lineBitmap->draw(context, connector, CPoint{0, 2 * vh * (vh + 1)});
        } else {
            context->moveTo({x, py0});
            context->lineTo({x + w, py0});
        }
        return;
    }
    // Positive when the next value is lower. The line bitmap holds one slope per block of vh rows,
    // aligned to the block's end: with vh 100, a fall of 30 starts at row 13070 and a rise of 30
    // at 3069.
    const CCoord d = py1 - py0;
    CRect piece;
    CCoord from;
    if (d > 0) {
        piece = {x, py0, x + w, py1};
        from = (vh + d) * vh + vh - d;
    } else if (d == 0) {
        piece = {x, py0 - 1, x + w, py0};
        from = vh - 1;
    } else {
        const CCoord e = -d;
        piece = {x, e <= 3 ? py1 - 1 : py1, x + w, py0 + 1};
        from = vh * e + vh - e - 1;
    }
    if (lineBitmap) {
        lineBitmap->draw(context, piece, CPoint{0, from});
    } else {
        context->moveTo({x, py0});
        context->lineTo({x + w, py1});
    }
    // Reached for glide steps alone, as the others have returned above.
    CRect strip{x, top + vh, x + w, size.bottom};
    glideBitmap->draw(context, strip, CPoint{0, 0});
}

MouseResult TQGlideTableView::onMouseDown(CPoint& p, const long& buttons, unsigned) {
    if (!inside(size, p) || !isVisible() || !model || !glideBitmap || columnWidth() <= 0)
        return kMouseNotHandled;
    valueDrag = false;
    stripDragged = false;
    const long found = p.y < size.top || p.y > size.bottom ? -1 : stepAt(p.x);
    if (found < 0)
        return kMouseHandled;
    const unsigned long step = static_cast<unsigned long>(found);
    if (p.y > size.top + valueHeight) {
        showInfo();
        if (buttons & kMouseRight) {
            // The step travels as the ID offset, which ties the menu's choice to the pressed
            // column.
            if ((buttons & kKeyShift) && menu) {
                menu->setVisible(true);
                menu->setAdditionalID(getTag());
                menu->setAdditionalIDOffset(static_cast<long>(step));
                menu->showModal(TQModalMode(2), &p, getTag(), nullptr, false);
                return kMouseHandledNoTracking;
            }
            setGlide(step, 0);
            dragFlagValue = 0.0f;
            stripDragged = true;
        } else {
            model->incBtnValue(step);
            // Keeps onMouseUp from advancing the same flag again. The new flag is read back below
            // so that a drag can paint it onto other steps.
            toggledAtPress = true;
            const unsigned long* flag = model->glideAt(model->currentRow, step);
            dragFlagValue = flag ? float(*flag) : 0.0f;
        }
    } else {
        // The whole drag now edits values, even when the pointer drops into the strip, where the
        // value is 0.
        valueDrag = true;
        setValue(step, valueOfRow(p.y));
        if (buttons & kKeyShift)
            setGlide(step, 1);
    }
    pressStep = step;
    mouseIsDown = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQGlideTableView::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    const long found = mouseIsDown ? stepAt(p.x) : -1;
    if (found < 0)
        return kMouseHandled;
    const unsigned long step = static_cast<unsigned long>(found);
    if (p.y <= size.top + valueHeight || valueDrag) {
        setValue(step, valueOfRow(p.y));
    } else if (step != pressStep) {
        if (buttons & kMouseRight) {
            setGlide(step, 0);
        } else {
            // The run from this step toward the pressed one, that one left out.
            const unsigned long flag = static_cast<unsigned long>(tqTruncate(dragFlagValue));
            // A fast move can skip columns, so the gap is filled: pressed at 5 and now at 2, steps
            // 2, 3 and 4 are set.
            for (unsigned long i = step; i != pressStep; i = i < pressStep ? i + 1 : i - 1)
                setGlide(i, flag);
        }
        stripDragged = true;
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQGlideTableView::onMouseUp(CPoint& p, const long&, unsigned) {
    // The info stays for the frame's delay after the release instead of vanishing at once.
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
    const long found = p.y < size.top || p.y > size.bottom ? -1 : stepAt(p.x);
    // The flag advances here just when the press did not advance it and no strip edit took place.
    if (found >= 0 && glideBitmap && p.y > size.top + valueHeight && !stripDragged && !toggledAtPress)
        model->incBtnValue(static_cast<unsigned long>(found));
    mouseIsDown = false;
    toggledAtPress = false;
    setDirty(true);
    return kMouseHandled;
}

void TQGlideTableView::onMouseCancelled(unsigned) {
    // Gives the info the same delay as a normal release.
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
}
