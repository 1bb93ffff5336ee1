/*
 * Edits the steps of a list line either directly, by painting, filling, dragging or stepping, or
 * through a pop-up list. For the pop-up, openList places the list, records the step and shows it
 * modally; the list turns a click into an entry number, and the view's valueChanged writes that
 * entry into the recorded step. Closing takes the list off the frame but keeps it for the next
 * opening, and leaves a flag from which the view's next update redraws the whole frame. View and
 * list point at each other, so each destructor clears the other's pointer. The line can change
 * between events, so its values are fetched anew and step numbers checked against its current
 * size.
 */
#include "models/views/TQListLineView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gui/TQFrame.h"
#include "gui/TQTruncate.h"
#include "models/TQListLine.h"
#include "models/views/TQStepColumns.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// Tested with a plain mask, so either the right button or the control key is enough.
constexpr long kFillButtons = kMouseRight | kKeyControl;

// All four edges count as inside, unlike the list's cells, whose right and bottom edges belong to
// the neighbour.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Requires every one of the bits, where a plain mask test would accept a single one.
bool held(long buttons, long bits) { return (buttons & bits) == bits; }

}  // namespace

// ---- the value list ------------------------------------------------------------------------------

TQListLineViewMenu::TQListLineViewMenu(CRect size, CControlListener* l, int t, TQFrame* f) : TQControl(size, l, t, f) {}

TQListLineViewMenu::~TQListLineViewMenu() {
    // Destroyed before its owner (by a closing frame): the owner must not reach it again.
    if (owner && owner->valueList == this) {
        // With the pointer null, the owner's destructor returns early and its presses are no
        // longer handled.
        owner->valueList = nullptr;
        owner->listShown = false;
    }
}

unsigned long TQListLineViewMenu::entryCount() const { return columns * rows; }

// Entries run row by row: with 4 columns of 10 by 10 cells from origin 0, entry 6 is column 2 of
// row 1 and covers 20 to 30 across and 10 to 20 down. Zero columns skip the division, and the min
// and max keep the rectangle ordered when a cell size is negative.
void TQListLineViewMenu::getRect(CRect& out, unsigned long k) const {
    const unsigned long c = columns ? k % columns : 0, r = columns ? k / columns : 0;
    const int32_t x0 = static_cast<int32_t>(originX + static_cast<int64_t>(c) * cellWidth);
    const int32_t y0 = static_cast<int32_t>(originY + static_cast<int64_t>(r) * cellHeight);
    const int32_t x1 = static_cast<int32_t>(int64_t(x0) + cellWidth);
    const int32_t y1 = static_cast<int32_t>(int64_t(y0) + cellHeight);
    out = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Should cells overlap, the lowest entry wins here, whereas choose visits each match.
long TQListLineViewMenu::entryAt(const CPoint& p) const {
    const unsigned long n = entryCount();
    for (unsigned long k = 0; k < n; ++k) {
        CRect cell;
        getRect(cell, k);
        if (cell.pointInside(p))
            return static_cast<long>(k);
    }
    return -1;
}

void TQListLineViewMenu::update(CDrawContext* context) {
    CPoint where;
    if (entryCount() > 0 && frame && frame->getCurrentMouseLocation(where)) {
        // The pointer is in frame coordinates and the cells are relative to the list, hence the
        // subtraction. A pointer off the cells leaves the last hovered entry marked.
        const long k = entryAt({where.x - size.left, where.y - size.top});
        if (k >= 0 && k != hoveredEntry) {
            hoveredEntry = static_cast<int>(k);
            setDirty(true);
        }
    }
    TQControl::update(context);
}

// The cell's own position serves as the offset into the bitmap, so the selected and hover bitmaps
// have to be laid out like the whole list, not like a single cell.
void TQListLineViewMenu::drawCell(CDrawContext* context, CBitmap* bitmap, unsigned long k) {
    CRect cell;
    getRect(cell, k);
    CRect at{cell.left + size.left, cell.top + size.top, cell.right + size.left, cell.bottom + size.top};
    bitmap->draw(context, at, cell.getTopLeft());
}

void TQListLineViewMenu::draw(CDrawContext* context) {
    setDirty(false);
    if (!isVisible() || !backgroundBitmap)
        return;
    CRect all = size;
    backgroundBitmap->draw(context, all, CPoint{0, 0});
    const unsigned long n = entryCount();
    // The step starts at its largest value and the line may have shrunk since the list was opened,
    // so both indices are checked before the value is read.
    const bool stepHeld = line && line->values && line->currentLine < line->lines && step < line->steps;
    if (selectedBitmap && stepHeld) {
        // Turns the step's value back into an entry: value 3 with an offset of 1 marks entry 2.
        // Values outside the grid mark nothing.
        const long e = tqTruncate(line->values[line->currentLine][step]) - long(valueOffset);
        if (e >= 0 && static_cast<unsigned long>(e) < n)
            drawCell(context, selectedBitmap, static_cast<unsigned long>(e));
    }
    // Drawn last, so the hover picture covers the selected one where both fall on the same cell.
    if (hoverBitmap && hoveredEntry >= 0 && static_cast<unsigned long>(hoveredEntry) < n)
        drawCell(context, hoverBitmap, static_cast<unsigned long>(hoveredEntry));
}

void TQListLineViewMenu::choose(const CPoint& p, bool withUndo) {
    const CPoint local{p.x - size.left, p.y - size.top};
    const unsigned long n = entryCount();
    for (unsigned long k = 0; k < n; ++k) {
        CRect cell;
        getRect(cell, k);
        if (!cell.pointInside(local))
            continue;
        // The undo step has to begin before the owner writes the new value.
        if (withUndo)
            TQBeginEditChunkClass(line);
        // The value is set first because the owner reads it back with getValue. The owner is
        // called directly, since the view creates its list with no listener.
        setValue(static_cast<float>(k));
        if (owner)
            owner->valueChanged(this);
    }
}

MouseResult TQListLineViewMenu::onMouseDown(CPoint& p, const long&, unsigned) {
    if (inside(mouseableArea, p) && entryCount() > 0)
        choose(p, true);
    looseFocus();
    return kMouseHandled;
}

MouseResult TQListLineViewMenu::onMouseUp(CPoint& p, const long&, unsigned) {
    if (!inside(mouseableArea, p))
        return kMouseHandled;
    // A release inside the area but on no cell chooses nothing and still closes the list.
    choose(p, false);
    looseFocus();
    return kMouseHandled;
}

void TQListLineViewMenu::looseFocus() {
    setDirty(true);
    if (owner) {
        owner->listShown = false;
        if (owner->frame)
            owner->hideTime = owner->frame->clock + owner->frame->infoHideDelay;
        // The list may have covered views outside its owner, so the owner's next update marks the
        // whole frame dirty instead of just itself.
        owner->frameNeedsRedraw = true;
    }
    if (frame)
        frame->removeView(this, false);
    TQControl::looseFocus();
}

// ---- the view ------------------------------------------------------------------------------------

TQListLineView::TQListLineView(CRect size, CControlListener* l, int t, TQFrame* f, bool noValueList)
    : TQControl(size, l, t, f) {
    if (!noValueList) {
        valueList = new TQListLineViewMenu(size, nullptr, 0, f);
        valueList->owner = this;
    }
}

TQListLineView::~TQListLineView() {
    if (!valueList)
        return;
    TQListLineViewMenu* list = valueList;
    // The list is closed while it still knows its owner. After that both pointers are cleared
    // before forget, so that the list's destructor does not write into a view that is going away.
    if (listShown)
        list->looseFocus();
    valueList = nullptr;
    // A list handed in from outside may already serve another view, whose link is left alone.
    if (list->owner == this)
        list->owner = nullptr;
    list->forget();
}

float* TQListLineView::values() const { return tqsteps::currentLine(line, mouseableArea); }

// A non-null result from values also vouches for line, which is read right after it.
long TQListLineView::stepAt(const CPoint& p) const {
    return values() ? tqsteps::stepUnder(mouseableArea, line->steps, p) : -1;
}

// Both edges count: with columns 20 wide from 0, pressed step 2 covers 40 to 60 inclusive. The
// caller must have checked that there is a line.
bool TQListLineView::insidePressedStep(CCoord x) const {
    const CCoord w = tqsteps::columnWidth(mouseableArea.left, mouseableArea.right, line->steps);
    const CCoord left = mouseableArea.left + CCoord(pressedStep) * w;
    return left <= x && x <= left + w;
}

void TQListLineView::valueChanged(CControl* list) {
    float* v = values();
    // A step the line does not hold (the list never opened, or the line shrank) is left alone.
    auto* from = dynamic_cast<TQListLineViewMenu*>(list);
    // In one-based mode entry 4 stores 5. The list marks the value minus its valueOffset, so that
    // offset has to be 1 in this mode and 0 otherwise for the chosen entry to be the marked one.
    if (v && from && from->step < line->steps)
        v[from->step] = from->getValue() + (oneBasedValues ? 1.0f : 0.0f);
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
    setDirty(true);
}

void TQListLineView::update(CDrawContext*) {
    updateInfo();
    if (frameNeedsRedraw) {
        frameNeedsRedraw = false;
        if (frame)
            frame->setDirty(true);
    }
    if (line) {
        // The position matters to the picture only when there is a highlight bitmap; without one,
        // a moving position causes no redraw.
        if (highlightBitmap && line->position != lastPosition)
            setDirty(true);
        if (line->currentLine != lastLine)
            setDirty(true);
        lastPosition = line->position;
        lastLine = line->currentLine;
    }
    updateInfo();
}

void TQListLineView::draw(CDrawContext* context) {
    setDirty(false);
    const float* v = values();
    if (!isVisible() || !v || !stepBitmap)
        return;
    // The largest index stands for no highlight, as no step has it.
    const unsigned long highlighted = highlightBitmap ? line->position : ~0ul;
    tqsteps::drawSteps(context, size, v, line->steps, stepBitmap, highlightBitmap, highlighted, oneBasedValues ? 1 : 0);
}

void TQListLineView::openList(unsigned long step, const CPoint& p, bool onRelease) {
    if (!valueList || !valueList->backgroundBitmap || !frame)
        return;
    const CCoord bw = valueList->backgroundBitmap->getWidth(), bh = valueList->backgroundBitmap->getHeight();
    CRect r;
    // A non-zero offset is used as it is, without fitting. Otherwise the list is centred on the
    // pointer and kept within the mouseable area: 100 wide in an area from 0 to 200, it starts at
    // 0 for a pointer at 30 and at 100 for one at 190. A list wider than the area is aligned by
    // whichever edge is tested first.
    if (listXOffset != 0) {
        r.left = p.x + listXOffset;
    } else {
        r.left = p.x - bw / 2;
        if (r.left + bw > mouseableArea.right)
            r.left = mouseableArea.right - bw;
        else if (r.left < mouseableArea.left)
            r.left = mouseableArea.left;
    }
    r.top = p.y + listYOffset;
    r.bottom = r.top + bh;
    // Replaces the horizontal position found above: step 3 of 20-pixel columns with a list 100
    // wide starts 60 + 10 - 50 = 20 from the view's left edge.
    if (listCentred == 1) {
        const CCoord w = line ? tqsteps::columnWidth(mouseableArea.left, mouseableArea.right, line->steps) : 0;
        r.left = size.left + CCoord(step) * w + w / 2 - bw / 2;
    }
    r.right = r.left + bw;
    if (onRelease) {
        CRect frameSize;
        frame->getSize(&frameSize);
        const CCoord frameHeight = frameSize.bottom - frameSize.top;
        // Moves the list up by what hangs over: in a frame 400 high, a list from 350 to 450 ends
        // up at 300 to 400.
        if (frameHeight < r.bottom) {
            r.top -= r.bottom - frameHeight;
            r.bottom = frameHeight;
        }
    }
    valueList->setViewSize(r);
    valueList->setMouseableArea(r);
    // Recorded before the list is shown, because the list's draw and this view's valueChanged both
    // rely on it. The hovered entry is reset so that the last opening leaves no mark.
    valueList->step = step;
    valueList->hoveredEntry = -1;
    // Added first, so that going modal puts it on top of every view.
    frame->addView(valueList, false);
    valueList->showModal(TQModalMode(2));
    valueList->setDirty(true);
    // The destructor uses this flag to tell whether the list still has to be taken off the frame.
    listShown = true;
    showInfo();
}

// The order of the branches is the precedence: shift with the left button, then the command key,
// then fill, then dragging, and opening the list last. A press starts with moveState at 0, so that
// a drag decides its direction afresh.
MouseResult TQListLineView::onMouseDown(CPoint& p, const long& buttons, unsigned) {
    if (!inside(mouseableArea, p) || !isVisible() || !values() || !valueList || !valueList->backgroundBitmap)
        return kMouseNotHandled;
    moveState = 0;
    const long found = stepAt(p);
    if (found < 0) {
        setDirty(true);
        return kMouseHandled;
    }
    const unsigned long step = static_cast<unsigned long>(found);
    float* v = values();
    if (held(buttons, kMouseLeft | kKeyShift)) {
        // The press only picks up the step's value; steps are written once the pointer moves.
        paintValue = v[step];
        pressedStep = step;
        mouseIsDown = true;
        setDirty(true);
        return kMouseHandled;
    }
    if (buttons & kKeyCommand) {
        TQBeginEditChunkClass(line);
        if (buttons & kMouseLeft)
            line->incValue(step);
        else
            line->deIncValue(step);
        setDirty(true);
        return kMouseHandledNoTracking;
    }
    if (buttons & kFillButtons) {
        if ((buttons & kKeyShift) && attachedMenu) {
            tqsteps::openStepMenu(*this, *attachedMenu, step, p);
            return kMouseHandledNoTracking;
        }
        TQBeginEditChunkClass(line);
        v[step] = line->fillValue;
        // Lets a right-button drag go on filling, while the cleared flag below keeps the release
        // from opening the list.
        mouseIsDown = true;
        openOnRelease = false;
        setDirty(true);
        return kMouseHandled;
    }
    // The value becomes a fraction of the range, which dragVertically turns back into an entry.
    // With maxValue 8, value 3 gives 2.5 / 7, about 0.357; dragging up 20 pixels at sensitivity
    // 0.01 makes it 0.557, and 7 * 0.557 + 0.5 truncates to 4.
    if (dragMode != 0 && (buttons & kMouseLeft)) {
        TQBeginEditChunkClass(line);
        // A one-entry list has no range to drag through.
        paintValue = line->maxValue > 1.0f ? (v[step] - 0.5f) / (line->maxValue - 1.0f) : 0.0f;
        pressPoint = p;
        pressedStep = step;
        mouseIsDown = true;
        openOnRelease = true;
        setDirty(true);
        return kMouseHandled;
    }
    openList(step, p, false);
    return kMouseHandledNoTracking;
}

// Each call measures from the previous point, and paintValue keeps the fraction between calls, so
// slow movements add up even when a single one changes no entry. Upward movement raises the value.
// The caller has checked that values is not null.
void TQListLineView::dragVertically(const CPoint& p) {
    const CCoord dy = p.y - pressPoint.y;
    pressPoint = p;
    if (line->maxValue <= 1.0f || pressedStep >= line->steps)
        return;
    paintValue = std::clamp(paintValue - float(dy) * dragSensitivity, 0.0f, 0.99f);
    values()[pressedStep] = float(tqTruncate((line->maxValue - 1.0f) * paintValue + 0.5f));
}

MouseResult TQListLineView::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    float* v = values();
    if (!mouseIsDown || !v)
        return kMouseHandled;
    const long step = stepAt(p);
    if (held(buttons, kMouseLeft | kKeyShift)) {
        if (step >= 0) {
            v[step] = paintValue;
            setDirty(true);
        }
        return kMouseHandled;
    }
    if (buttons & kMouseRight) {
        if (step >= 0) {
            v[step] = line->fillValue;
            setDirty(true);
        }
        return kMouseHandled;
    }
    if (dragMode == 0 || !(buttons & kMouseLeft))
        return kMouseHandled;
    if (dragMode == 1) {
        dragVertically(p);
    } else if (moveState == 0) {
        // pressPoint stays put until a vertical drag begins, so this is the distance from the
        // press: with a threshold of 3, the fourth pixel counts.
        const bool beyond = std::labs(p.y - pressPoint.y) > dragThreshold;
        if (!insidePressedStep(p.x)) {
            moveState = 1;
            // Until now paintValue held a fraction of the range; painting needs the pressed step's
            // actual value.
            if (pressedStep < line->steps)
                paintValue = v[pressedStep];
        }
        if (beyond) {
            moveState = 2;
            dragVertically(p);
        } else if (moveState == 1 && step >= 0) {
            v[step] = paintValue;
        }
    } else if (moveState == 1) {
        if (step >= 0)
            v[step] = paintValue;
    } else {
        dragVertically(p);
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQListLineView::onMouseUp(CPoint& p, const long& buttons, unsigned) {
    if (!inside(mouseableArea, p) || !isVisible() || !line)
        return kMouseNotHandled;
    // In this mode a press that turned into neither a paint nor a vertical drag counts as a click.
    // The list opens for the step under the release point.
    if (dragMode == 2 && moveState == 0) {
        const long step = stepAt(p);
        if (openOnRelease && step >= 0)
            openList(static_cast<unsigned long>(step), p, true);
        openOnRelease = false;
    }
    if (buttons & kMouseRight)
        mouseIsDown = false;
    return kMouseHandled;
}

bool TQListLineView::onWheel(const CPoint& p, const float& distance, const long&) {
    if (!inside(mouseableArea, p) || !isVisible() || !values())
        return false;
    const long step = stepAt(p);
    if (step >= 0) {
        // A distance of zero steps down, like a negative one.
        if (distance > 0.0f)
            line->incValue(static_cast<unsigned long>(step));
        else
            line->deIncValue(static_cast<unsigned long>(step));
        setDirty(true);
    }
    // The wheel is consumed anywhere in the area, even where no step lies under the pointer.
    return true;
}
