/*
 * Draws a model's two-dimensional values as a grid of bitmap cells and turns mouse and wheel input
 * into edits of that model. cellSize is the gate: drawing and the input handlers that touch the
 * model go on only when it succeeds, which also proves that the model exists and has cells. The
 * model's editMode selects what a press does, and the press leaves a value or a cell position
 * behind that dragTo uses on each move. Edits mark the view dirty, and the listener hears of them
 * on mouse release.
 */
#include "models/views/TQDataMatrixView.h"

#include "models/TQDataMatrix.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// The right and bottom edges count as inside, so a point there can lie past the last cell; cellOf
// clamps it.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Needs all the given bits at once, where a plain & would accept any one of them.
bool held(long buttons, long bits) { return (buttons & bits) == bits; }

// n / d kept inside 0 .. count - 1.
unsigned long cellOf(CCoord n, CCoord d, unsigned long count) {
    // A drag may leave the view to the left or top, which gives a negative n; it maps to cell 0.
    if (n <= 0 || d <= 0)
        return 0;
    const unsigned long k = static_cast<unsigned long>(n / d);
    return k < count ? k : count - 1;
}

}  // namespace

TQDataMatrixView::TQDataMatrixView(CRect size, CControlListener* l, int t, TQFrame* f, bool)
    : TQControl(size, l, t, f) {}

void TQDataMatrixView::init(TQDataMatrixBase* m, CBitmap* b) {
    model = m;
    bitmap = b;
    CRect r = size;
    setViewSize(r);
}

// Cells are whole pixels, rounded down: a width of 100 with 8 columns gives 12, and the last 4
// pixels stay undrawn. Fails when there are more columns or rows than pixels, since a side would
// be 0; w and h must not be used after a failure.
bool TQDataMatrixView::cellSize(CCoord& w, CCoord& h) const {
    if (!model || model->sizeX == 0 || model->sizeY == 0)
        return false;
    const CCoord width = size.right - size.left, height = size.bottom - size.top;
    if (width <= 0 || height <= 0)
        return false;
    w = static_cast<CCoord>(static_cast<unsigned long>(width) / model->sizeX);
    h = static_cast<CCoord>(static_cast<unsigned long>(height) / model->sizeY);
    return w > 0 && h > 0;
}

// Pixels in the rounding remainder belong to the last column: with 8 columns of 12, offset 98
// gives 8, clamped to 7. Without a usable grid the result is 0, so callers check cellSize first.
unsigned long TQDataMatrixView::pixToX(long px) const {
    CCoord w, h;
    return cellSize(w, h) ? cellOf(px - size.left, w, model->sizeX) : 0;
}

unsigned long TQDataMatrixView::pixToY(long py) const {
    CCoord w, h;
    return cellSize(w, h) ? cellOf(py - size.top, h, model->sizeY) : 0;
}

void TQDataMatrixView::update(CDrawContext*) {
    if (isVisible() && model && model->currentPage != seenPage) {
        // Edits made here set the dirty flag themselves; a page change in the model is noticed
        // only by this comparison.
        seenPage = model->currentPage;
        setDirty(true);
    }
    updateInfo();
}

void TQDataMatrixView::draw(CDrawContext* context) {
    setDirty(false);
    CCoord w, h;
    if (!isVisible() || !bitmap || !cellSize(w, h))
        return;
    const unsigned char alpha = static_cast<unsigned char>(model->getAlphaDrawValue() & 0xff);
    for (unsigned long x = 0; x < model->sizeX; ++x)
        for (unsigned long y = 0; y < model->sizeY; ++y) {
            // The strip holds its frames one below the other, each h high. With valueOffset 1 and
            // h 20, state 3 is drawn from y 40, while state 0 gives -1 and leaves the cell blank.
            const long n = static_cast<long>(model->getValueAnimationState(x, y)) - valueOffset;
            if (n < 0)
                continue;
            const CCoord left = size.left + CCoord(x) * w, top = size.top + CCoord(y) * h;
            CRect cell{left, top, left + w, top + h};
            const CPoint from{0, n * h};
            switch (model->drawMode) {
            case 0: bitmap->draw(context, cell, from); break;
            case 1: bitmap->drawTransparent(context, cell, from); break;
            case 2: bitmap->drawAlphaBlend(context, cell, from, alpha); break;
            default: break;
            }
        }
}

// Writes one value across a whole row. It relies on the caller having passed cellSize, as the
// model is not checked here.
void TQDataMatrixView::setLane(unsigned long y, int v) {
    for (unsigned long x = 0; x < model->sizeX; ++x)
        model->setValue(x, y, v);
}

void TQDataMatrixView::setStep(unsigned long x, int v) {
    for (unsigned long y = 0; y < model->sizeY; ++y)
        model->setValue(x, y, v);
}

MouseResult TQDataMatrixView::onMouseDown(CPoint& p, const long& buttons, unsigned) {
    CCoord w, h;
    if (!inside(size, p) || !visible || !cellSize(w, h))
        return kMouseNotHandled;
    if (held(buttons, kMouseRight | kKeyShift)) {
        for (unsigned long x = 0; x < model->sizeX; ++x)
            for (unsigned long y = 0; y < model->sizeY; ++y)
                model->incValue(x, y);
        setDirty(true);
        // Handled: the press must not reach a control below, and no drag follows.
        return kMouseHandledNoTracking;
    }
    lastPoint = p;
    dragging = true;
    const unsigned long x = pixToX(p.x), y = pixToY(p.y);
    // The second press of a double click changes only its own cell and does not fill the row or
    // column.
    const bool single = !(buttons & kMouseDoubleClick);
    switch (model->editMode) {
    // Mode 0 picks up the cell's value without changing it; the drag then paints it over other
    // cells.
    case 0: pressValue = static_cast<int64_t>(model->getValueAnimationState(x, y)); break;
    case 1:
        pressX = x;
        pressY = y;
        break;
    case 2:
        // Keeps the value after stepping, so the fills below and a later drag spread the new
        // value.
        pressValue = (buttons & kMouseRight) ? model->deIncValue(x, y) : model->incValue(x, y);
        if ((buttons & kKeyShift) && single)
            setLane(y, int(pressValue));
        else if ((buttons & kKeyCommand) && single)
            setStep(x, int(pressValue));
        break;
    case 3:
        pressValue = model->incValue(x, y);
        pressX = x;
        pressY = y;
        break;
    default: break;
    }
    setDirty(true);
    return kMouseHandled;
}

// Applies one move of a drag, using what onMouseDown stored for the same edit mode.
void TQDataMatrixView::dragTo(unsigned long x, unsigned long y, long buttons) {
    switch (model->editMode) {
    case 0: model->setValue(x, y, int(pressValue)); break;
    case 1:
    case 3:
        // Without this test, further moves inside one cell would swap it with itself. Moving the
        // stored position along carries the pressed value with the pointer: dragging the first
        // cell of 1, 2, 3 to the end gives 2, 1, 3 and then 2, 3, 1.
        if (x != pressX || y != pressY) {
            model->swapValues(pressX, pressY, x, y);
            pressX = x;
            pressY = y;
        }
        break;
    case 2:
        model->setValue(x, y, int(pressValue));
        if (buttons & kKeyShift)
            setLane(y, int(pressValue));
        else if (buttons & kKeyCommand)
            setStep(x, int(pressValue));
        break;
    default: break;
    }
}

MouseResult TQDataMatrixView::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    CCoord w, h;
    // The grid is checked again on each move, because the model's dimensions may have changed
    // since the press.
    if (!dragging || !cellSize(w, h))
        return kMouseHandledNoTracking;
    lastPoint = p;
    dragTo(pixToX(p.x), pixToY(p.y), buttons);
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQDataMatrixView::onMouseUp(CPoint&, const long&, unsigned) {
    dragging = false;
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}

void TQDataMatrixView::onMouseCancelled(unsigned) {
    // Later moves are then ignored, while cells already changed by the drag keep their new values.
    dragging = false;
    setDirty(true);
}

bool TQDataMatrixView::onWheel(const CPoint& p, const float& distance, const long&) {
    CCoord w, h;
    if (!inside(size, p) || !isVisible() || !cellSize(w, h))
        return false;
    const unsigned long x = pixToX(p.x), y = pixToY(p.y);
    // Only a positive distance steps up; anything else steps down.
    if (distance > 0.0f)
        model->incValue(x, y);
    else
        model->deIncValue(x, y);
    setDirty(true);
    return true;
}
