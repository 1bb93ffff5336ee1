/*
 * Shows a scrolling window onto the storage's MIDI program slots and turns mouse gestures into
 * changes to them. first() derives the top slot from the scroll value, and drawing, hit testing
 * and scrolling all start from that slot. Press, move and release share pressedSlot, draggedSlot
 * and mouseState, so the release can tell a click from a drag. A preset from the result list
 * arrives through notify instead, which reads the dragged record from that list. Both ways of
 * changing slots request an undo step before they write.
 */
#include "presetbrowser/TQPrgChangeList.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/TQFileio.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace {

constexpr long kNameLeft = 28;
constexpr long kFontSize = 12;

}  // namespace

TQPrgChangeList::TQPrgChangeList(const CRect& size, CControlListener* listener, int tag, TQFrame* frame,
                                 TQPresetStorage* storage, TQPresetBrowserView* panel)
    : TQControl(size, listener, tag, frame), storage(storage), panel(panel) {}

// Counts whole rows only, as the division drops a row cut by the lower edge: 410 pixels at 20 a
// row give 20. Zero means not even one row fits, and then onMouseDown and draw do nothing with the
// list.
long TQPrgChangeList::visibleRows() const {
    return static_cast<long>(getViewSize().bottom - getViewSize().top) / TQBrowserRowHeight(panel);
}

long TQPrgChangeList::first() const { return TQBrowserFirstRow(scroll, span()); }

// Gives a row counted from the top of the view, not a slot; onMouseDown adds first() to it.
int TQPrgChangeList::ypixtoindex(int y) const {
    return static_cast<int>((y - getViewSize().top) / TQBrowserRowHeight(panel));
}

int TQPrgChangeList::relToAbs(float f) const { return static_cast<int>(TQBrowserFirstRow(f, span())); }

// With 20 visible rows the span is 108, so slot 54 gives 0.5. Once all 128 slots fit, the span is
// zero or less and 0 is returned instead of dividing by it.
float TQPrgChangeList::absToRel(int i) const {
    return span() > 0 ? static_cast<float>(i) / static_cast<float>(span()) : 0.0f;
}

long TQPrgChangeList::getVirtualHeight() { return kSlots * TQBrowserRowHeight(panel); }

// Walks the row bands down from the top slot. With the view at 100 and rows of 20, y 120 still
// belongs to the first row and 121 to the second. The walk ends after slot 127, not at the view's
// lower edge; a y above the view gives -1.
long TQPrgChangeList::slotAt(long y) const {
    const long top = getViewSize().top, rh = TQBrowserRowHeight(panel);
    for (long k = 0, slot = first(); slot >= 0 && slot < kSlots; ++k, ++slot)
        if (top + k * rh <= y && y <= top + (k + 1) * rh)
            return slot;
    return -1;
}

// Call this before touching the slots. Without a panel, undo manager or storage no step is taken,
// yet the caller's change still goes ahead.
void TQPrgChangeList::takeUndoStep() {
    if (panel && panel->undoManager && storage)
        panel->undoManager->createUndo(&storage->midiPrograms);
}

long TQPrgChangeList::notify(CBaseObject*, const char* message) {
    if (!message || std::strcmp(message, "drop") != 0 || !isVisible() || !frame)
        return 1;
    CPoint where;
    frame->getCurrentMouseLocation(where);
    const CRect& r = getViewSize();
    if (first() > kSlots - 1 || where.x < r.left || where.x > r.right)
        return 1;
    const long slot = slotAt(where.y);
    if (slot < 0)
        return 1;
    // The message carries no record, so the result list must keep draggedRecord set until this
    // call has returned.
    const int32_t record = panel && panel->resultList ? panel->resultList->draggedRecord : -1;
    if (storage && record >= 0 && static_cast<size_t>(record) < storage->descriptions.size()) {
        const TQPresetDescription& preset = storage->descriptions[static_cast<size_t>(record)];
        // The record's own file; never a path relative to the working folder.
        const std::string path = storage->fileOf(preset);
        // Testing the file before the undo step means an unreadable one changes no slot and adds
        // no step.
        if (!path.empty() && TQFileio().testFileForOpenRead(path.c_str())) {
            takeUndoStep();
            TQBrowserLoadSlot(storage->midiPrograms.slots[static_cast<size_t>(slot)], path, preset.name);
        }
    }
    TQBrowserUpdateDisplay(frame);
    setDirty(true);
    dropTarget = -1;
    return 1;
}

MouseResult TQPrgChangeList::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !TQBrowserInside(getViewSize(), where) || visibleRows() < 1)
        return kMouseNotHandled;
    const long slot = first() + ypixtoindex(static_cast<int>(where.y));
    // A press below slot 127 stores -1, and neither a click nor a drag can come of it.
    pressedSlot = slot >= 0 && slot < kSlots ? static_cast<int32_t>(slot) : -1;
    mouseDownPoint = where;
    mouseState = kPressed;
    return kMouseHandled;
}

MouseResult TQPrgChangeList::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !TQBrowserButtonHeld(buttons))
        return kMouseNotHandled;
    if (where.x != mouseDownPoint.x || where.y != mouseDownPoint.y) {
        // One pixel of movement is enough to start a drag. The source is the slot of the press,
        // not the one now under the pointer.
        draggedSlot = pressedSlot;
        mouseState = kDragging;
    }
    return kMouseHandled;
}

MouseResult TQPrgChangeList::onMouseUp(CPoint& where, const long&, unsigned) {
    const CRect& r = getViewSize();
    const bool lookedAt = (TQBrowserInside(r, where) && draggedSlot >= 0) || pressedSlot >= 0;
    if (lookedAt) {
        const long target = where.x >= r.left && where.x <= r.right ? slotAt(where.y) : -1;
        // The slot decides, not the distance moved: pressing on slot 5, wandering off and
        // releasing on 5 is still a click with value 5. Releasing on 9 after a drag calls move(5,
        // 9); releasing beside the list changes nothing.
        if (target >= 0 && target == pressedSlot) {
            setValue(static_cast<float>(target));
            if (listener)
                listener->valueChanged(this);
        } else if (target >= 0 && draggedSlot >= 0 && mouseState == kDragging && storage) {
            takeUndoStep();
            storage->midiPrograms.move(draggedSlot, static_cast<int>(target));
            TQBrowserUpdateDisplay(frame);
        }
        setDirty(true);
    }
    // Reset after every release, since a leftover draggedSlot would keep update scrolling and
    // redrawing.
    draggedSlot = -1;
    pressedSlot = -1;
    dropTarget = -1;
    mouseState = kIdle;
    return kMouseHandled;
}

void TQPrgChangeList::onMouseCancelled(unsigned) { setDirty(true); }

bool TQPrgChangeList::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!isVisible())
        return false;
    scroll = TQBrowserWheelScroll(first(), span(), distance, buttons);
    setDirty(true);
    return true;
}

void TQPrgChangeList::update(CDrawContext* context) {
    TQControl::update(context);
    const bool presetDragged = panel && panel->resultList && panel->resultList->draggedRecord >= 0;
    if (!presetDragged && draggedSlot < 0)
        return;
    CPoint where;
    if (frame && frame->getCurrentMouseLocation(where) && TQBrowserInside(getViewSize(), where) &&
        first() <= kSlots - 1) {
        const CRect& r = getViewSize();
        const long rh = TQBrowserRowHeight(panel);
        long top = first();
        const long slot = slotAt(where.y);
        if (slot >= 0) {
            const long k = slot - top;
            // In a view of 100 pixels with rows of 20, row 4 gives 120 and scrolls down, while row
            // 3 gives exactly 100 and does not.
            if (r.top + (k + 2) * rh > r.bottom)
                ++top;
            else if (k == 0)
                --top;
        }
        scroll = TQBrowserScrollForRow(top, span());
    }
    // Marked dirty for as long as the drag lasts, even when nothing scrolled.
    setDirty(true);
}

void TQPrgChangeList::draw(CDrawContext* context) {
    setDirty(false);
    if (!isVisible() || !context || !storage || visibleRows() < 1)
        return;
    const CRect& v = getViewSize();
    const long rh = TQBrowserRowHeight(panel);
    context->setFont(gSystemFont, kFontSize, -1);
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kGreyCColor);
    const long top = first();
    CRect row{v.left, v.top + 1, v.right, v.top + 1 + rh};
    for (long p = top; p >= 0 && p < kSlots; ++p, row.top += rh, row.bottom += rh) {
        // A row that would cross the lower edge is left out whole.
        if (row.bottom > v.bottom)
            break;
        // Parity follows the slot, not the screen row, so the stripes travel with their slots when
        // scrolling.
        if (stripeBitmap && p % 2 == 0)
            drawContinues(context, stripeBitmap, {v.left + 3, row.top, v.right, row.bottom});
        if (p == selectedSlot && selectionLeft)
            drawLeftMiddleRight(context, selectionLeft, selectionMiddle, selectionRight,
                                {v.left, row.top, v.right, row.top + selectionLeft->getHeight()});
        if (p == dropTarget) {
            context->setFrameColor(kRedCColor);
            context->drawRect({v.left - 2, row.top - 1, v.right - 2, row.bottom - 1}, kStyleStroked);
        }
        if (rowPainter) {
            int flags = p == top ? kTQRowFirst : 0;
            // The second test is the loop's own break condition applied to the next row, so the
            // flag lands on the last row drawn.
            if (p == kSlots - 1 || row.bottom + rh > v.bottom)
                flags |= kTQRowLast;
            // The painter gets a copy, so altering the rectangle cannot shift the rows below.
            CRect painted = row;
            rowPainter(context, &painted, "empty", static_cast<int>(p), &flags, painterData);
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%ld", p + 1);
        const CRect numberRect{v.left + 4, row.top + 2, v.right, row.bottom + 2};
        if (numberFont)
            numberFont->draw(context, numberRect, number, 0, false, 0);
        else
            context->drawString(number, numberRect, 0, kAlignLeft);
        const std::string name = TQBrowserShownName(storage->midiPrograms.slots[static_cast<size_t>(p)].name);
        const CRect nameRect{v.left + kNameLeft, row.top + 2, v.right, row.bottom + 2};
        if (pictureFont)
            pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
        else
            context->drawString(name.c_str(), nameRect, 0, kAlignCenter);
    }
}
