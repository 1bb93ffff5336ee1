/*
 * Shows, sorts, scrolls and selects the rows of a result that lives in the shared preset storage
 * as a list of record indices. Three kinds of number must be kept apart: a record index points
 * into the descriptions, a position points into the result, and a row counts from the top of the
 * view, so first() plus a row gives a position. setResult replaces the result and sortList
 * reorders it, and both can carry the selection over by looking its record up again. A mouse
 * gesture runs through press, move and release, which share pressedRecord, draggedRecord and
 * mouseState.
 */
#include "presetbrowser/TQPresetResultList.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/TQPresetStorage.h"
#include "gui/TQDisplay.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace {

// Pixels on either axis; a smaller movement still counts as a click.
constexpr int kDragDistance = 4;
constexpr long kNameLeft = 4, kAuthorLeft = 124, kRatingLeft = 198, kRatingRight = 258;

}  // namespace

bool TQPresetSortOrder::operator()(unsigned a, unsigned b) const {
    const size_t n = storage->descriptions.size();
    // Two indices beyond the records compare as equal and a valid one comes before them, in both
    // directions. This keeps the strict weak ordering that std::sort requires.
    if (a >= n || b >= n)
        return a < n && b >= n;
    // Descending order swaps the operands instead of negating the result: equal presets then still
    // give false both ways, which a negated comparison would not.
    const TQPresetDescription& x = storage->descriptions[up ? a : b];
    const TQPresetDescription& y = storage->descriptions[up ? b : a];
    switch (key) {
    case kName: return TQByteOrderLess(x.name, y.name);
    case kAuthor: return TQByteOrderLess(x.author, y.author);
    // As unsigned numbers negative ratings are the largest: -1 becomes 4294967295 and comes last
    // when sorting up.
    case kRating: return static_cast<uint32_t>(x.rating) < static_cast<uint32_t>(y.rating);
    }
    return false;
}

TQPresetSortOrder sortAlphaUp(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kName, true}; }
TQPresetSortOrder sortAlphaDown(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kName, false}; }
TQPresetSortOrder sortAuthorUp(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kAuthor, true}; }
TQPresetSortOrder sortAuthorDown(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kAuthor, false}; }
TQPresetSortOrder sortRatingUp(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kRating, true}; }
TQPresetSortOrder sortRatingDown(const TQPresetStorage& s) { return {s, TQPresetSortOrder::kRating, false}; }

TQPresetResultList::TQPresetResultList(const CRect& size, CControlListener* listener, int tag, TQFrame* frame,
                                       TQPresetStorage* storage, TQPresetBrowserView* panel)
    : TQControl(size, listener, tag, frame), storage(storage), panel(panel) {}

size_t TQPresetResultList::count() const { return storage ? storage->result.size() : 0; }

// Counts whole rows only: a view 100 pixels high with rows of 18 has 5.
long TQPresetResultList::visibleRows() const {
    return static_cast<long>(getViewSize().bottom - getViewSize().top) / TQBrowserRowHeight(panel);
}

// The number of positions the list can scroll by: 50 results with 20 visible rows give 30. It is
// zero or negative when everything fits, so first() and absToRel() test for that case.
long TQPresetResultList::span() const { return static_cast<long>(count()) - visibleRows(); }

long TQPresetResultList::first() const {
    return static_cast<long>(count()) <= visibleRows() ? 0 : TQBrowserFirstRow(scroll, span());
}

int TQPresetResultList::ypixtoindex(int y) const {
    return static_cast<int>((y - getViewSize().top) / TQBrowserRowHeight(panel));
}

int TQPresetResultList::relToAbs(float f) const { return static_cast<int>(TQBrowserFirstRow(f, span())); }

// The inverse direction of relToAbs: with a span of 30, position 15 gives 0.5. The test also
// avoids a division by zero.
float TQPresetResultList::absToRel(int i) const {
    return span() > 0 ? static_cast<float>(i) / static_cast<float>(span()) : 0.0f;
}

// The result is negative when the selection lies above the view: position 3 with first() at 10
// gives -7. A caller must therefore compare with kNoSelection and not just test for a negative
// number.
int TQPresetResultList::getSelectedPresetPosition() const {
    const int32_t s = storage ? storage->selectedPosition : -1;
    return s >= 0 && static_cast<size_t>(s) < count() ? static_cast<int>(s - first()) : kNoSelection;
}

long TQPresetResultList::getVirtualHeight() { return static_cast<long>(count()) * TQBrowserRowHeight(panel); }

void TQPresetResultList::setResult(const std::vector<unsigned>* result) {
    if (!storage)
        return;
    std::vector<uint32_t>& r = storage->result;
    int32_t& s = storage->selectedPosition;
    // The selected position refers to the old result, so its record is read before the result is
    // overwritten below.
    const bool remembered = s >= 0 && static_cast<size_t>(s) < r.size();
    const uint32_t record = remembered ? r[static_cast<size_t>(s)] : 0;
    if (result) {
        r.assign(result->begin(), result->end());
    } else {
        r.resize(storage->descriptions.size());
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = static_cast<uint32_t>(i);
    }
    scroll = 0.0f;
    // Sorting must not keep the selection here, because the position still belongs to the old
    // result; it is looked up again at the end.
    sortList(direction, false);
    storage->resultChanged = true;
    if (remembered) {
        const auto it = std::find(r.begin(), r.end(), record);
        // A preset that the new result no longer contains leaves nothing selected.
        s = it == r.end() ? -1 : static_cast<int32_t>(it - r.begin());
    }
}

void TQPresetResultList::sortList(bool up, bool keep) {
    if (!storage)
        return;
    std::vector<uint32_t>& r = storage->result;
    int32_t& s = storage->selectedPosition;
    const bool remembered = keep && s >= 0 && static_cast<size_t>(s) < r.size();
    const uint32_t record = remembered ? r[static_cast<size_t>(s)] : 0;
    // The mode is cast straight to a Key, so the panel's numbers must match the order of that
    // enum. Without a panel the list sorts by name, and a mode outside 0 to 2 leaves the order as
    // it is.
    const int32_t mode = panel ? panel->sortMode : 0;
    if (mode >= 0 && mode <= 2)
        std::sort(r.begin(), r.end(), TQPresetSortOrder(*storage, TQPresetSortOrder::Key(mode), up));
    // Sorting only permutes the records, so this search cannot fail.
    if (remembered)
        s = static_cast<int32_t>(std::find(r.begin(), r.end(), record) - r.begin());
    scrollselectedToMiddle();
}

void TQPresetResultList::scrollselectedToMiddle() {
    const int32_t s = storage ? storage->selectedPosition : -1;
    if (count() < kScrollFrom || s < 0)
        return;
    // Asks for five rows above the selection: position 20 puts row 15 at the top. A position
    // beyond the result goes to the start of the list.
    const long top = static_cast<size_t>(s) < count() ? s - 5 : 0;
    scroll = TQBrowserScrollForRow(top, span());
    setDirty(true);
}

bool TQPresetResultList::takesMouse(const CPoint& where) const {
    return isVisible() && getMouseEnabled() && TQBrowserInside(getViewSize(), where) && visibleRows() > 0;
}

MouseResult TQPresetResultList::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!takesMouse(where) || !storage)
        return kMouseNotHandled;
    const long row = ypixtoindex(static_cast<int>(where.y));
    const size_t p = static_cast<size_t>(first() + row);
    // In this panel style a double click chooses the preset and closes the browser. No tracking
    // follows, so the release does not choose it a second time.
    if (panel && panel->panelStyle == 1 && (buttons & kMouseDoubleClick) && p < count()) {
        setValue(static_cast<float>(storage->result[p]));
        storage->selectedPosition = static_cast<int32_t>(p);
        if (listener)
            listener->valueChanged(this);
        panel->setVisible(false);
        return kMouseHandledNoTracking;
    }
    // A press below the last result stores -1, which matches no record on release and cannot start
    // a drop.
    pressedRecord = p < count() ? static_cast<int32_t>(storage->result[p]) : -1;
    mouseDownPoint = where;
    mouseState = kPressed;
    return kMouseHandled;
}

MouseResult TQPresetResultList::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !TQBrowserButtonHeld(buttons))
        return kMouseNotHandled;
    // Moving 3 pixels on both axes is still a click, 4 on either axis starts a drag. Going back to
    // the start does not end the drag, since mouseState stays at kDragging.
    if (std::labs(where.x - mouseDownPoint.x) < kDragDistance && std::labs(where.y - mouseDownPoint.y) < kDragDistance)
        return kMouseHandled;
    draggedRecord = pressedRecord;
    mouseState = kDragging;
    return kMouseHandled;
}

MouseResult TQPresetResultList::onMouseUp(CPoint& where, const long&, unsigned) {
    const CRect& r = getViewSize();
    // A drop counts only outside the list. The program list is notified while draggedRecord still
    // holds the record, so the reset has to stay at the end of the method.
    if (!TQBrowserInside(r, where) && draggedRecord >= 0 && mouseState == kDragging && panel) {
        if (panel->programList)
            panel->programList->notify(this, "drop");
        if (panel->dragLabel)
            panel->dragLabel->setVisible(false);
        panel->setDirty(true);
    }
    if (takesMouse(where) && mouseState == kPressed && storage) {
        const long rh = TQBrowserRowHeight(panel);
        const long total = static_cast<long>(count()) + (extraRow ? 1 : 0);
        long k = 0;
        // Both edges of a row are inclusive and the first match wins: with rows of 18 pixels, an
        // offset of 18 gives row 0.
        while (k < total && !(r.top + k * rh <= where.y && where.y <= r.top + (k + 1) * rh))
            ++k;
        if (k < total) {
            const long p = first() + k;
            // With an extra row, the last row that fits acts as the extra row too, as in draw().
            // In a view of 100 pixels with rows of 20, row 4 asks the host because 6 * 20 exceeds
            // 100, while row 3 still selects a preset.
            if (extraRow && (p == total - 1 || r.top + (k + 2) * rh > r.bottom)) {
                TQBrowserAskHostForMore(frame);
            } else if (static_cast<size_t>(p) < count()) {
                const uint32_t record = storage->result[static_cast<size_t>(p)];
                setValue(static_cast<float>(record));
                storage->selectedPosition = static_cast<int32_t>(p);
                // Releasing on another row than the pressed one moves the selection, but the
                // listener hears only of a press and release on the same record.
                if (static_cast<int32_t>(record) == pressedRecord && listener)
                    listener->valueChanged(this);
            }
        }
    }
    draggedRecord = -1;
    pressedRecord = -1;
    mouseState = kIdle;
    return kMouseHandled;
}

void TQPresetResultList::onMouseCancelled(unsigned) { setDirty(true); }

bool TQPresetResultList::onWheel(const CPoint&, const float& distance, const long& buttons) {
    const long rh = TQBrowserRowHeight(panel);
    // The height in rows keeps its fraction: 100 pixels with rows of 18 give 5.56, so 5 results do
    // not scroll and 6 do.
    const float rows = static_cast<float>(getViewSize().bottom - getViewSize().top) / static_cast<float>(rh);
    if (!isVisible() || static_cast<float>(count()) < rows)
        return false;
    scroll = TQBrowserWheelScroll(first(), span(), distance, buttons);
    setDirty(true);
    return true;
}

void TQPresetResultList::draw(CDrawContext* context) {
    setDirty(false);
    if (!isVisible() || !context || !storage || visibleRows() < 1)
        return;
    const CRect& v = getViewSize();
    const long rh = TQBrowserRowHeight(panel);
    const long top = first();
    if (!pictureFont) {
        context->setFont(gSystemFont, rh - 2);
        context->setFontColor(kWhiteCColor);
    }
    if (stripeBitmap) {
        const long h = stripeBitmap->getHeight();
        // The parity comes from the position and not from the row on screen, so the stripes move
        // along with the presets when scrolling.
        for (long row = 0; v.top + row * rh + h <= v.bottom; ++row)
            if ((top + row) % 2 == 0)
                drawContinues(context, stripeBitmap, {v.left + 2, v.top + row * rh, v.right, v.top + row * rh + h});
    }
    const size_t n = count();
    const size_t total = n + (extraRow ? 1 : 0);
    CRect row{v.left, v.top, v.right, v.top + rh};
    for (size_t p = static_cast<size_t>(top); p < total; ++p, row.top += rh, row.bottom += rh) {
        const bool lastFitting = row.bottom + rh > v.bottom;
        if (rowPainter) {
            // The flags add up: the extra row, when drawn below others, gets 2 + 16 + 4 = 22.
            int flags = p == static_cast<size_t>(top) ? kTQRowFirst : 0;
            if (p == total - 1 || lastFitting)
                flags |= kTQRowLast | (extraRow ? kTQRowWithExtra : 0);
            if (p >= n)
                flags |= kTQRowExtra;
            // The painter gets a copy, so changing the rectangle cannot disturb the stepping of
            // the rows.
            CRect painted = row;
            rowPainter(context, &painted, "empty", static_cast<int>(p), &flags, painterData);
            if (lastFitting)
                break;
            continue;
        }
        if (row.bottom > v.bottom || p >= n)
            break;
        const uint32_t record = storage->result[p];
        // A record without a description leaves a blank row, because the loop still advances the
        // rectangle.
        if (record >= storage->descriptions.size())
            continue;
        const TQPresetDescription& d = storage->descriptions[record];
        if (static_cast<int32_t>(p) == storage->selectedPosition)
            drawLeftMiddleRight(context, selectionLeft, selectionMiddle, selectionRight, row);
        const std::string name = TQBrowserShownName(d.name);
        const CRect nameRect{v.left + kNameLeft, row.top + 1, v.left + kAuthorLeft, row.bottom + 1};
        const CRect authorRect{v.left + kAuthorLeft, row.top + 1, v.left + kRatingLeft, row.bottom + 1};
        if (pictureFont) {
            pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
            pictureFont->draw(context, authorRect, d.author.c_str(), 0, false, 1);
        } else {
            context->drawString(name.c_str(), nameRect, 0, kAlignLeft);
            context->drawString(d.author.c_str(), authorRect, 0, kAlignLeft);
        }
        if (ratingBitmap) {
            CRect ratingRect{v.left + kRatingLeft, row.top + 1, v.left + kRatingRight, row.bottom + 1};
            // The offset selects the image in the stack: rating 3 with rows of 18 pixels starts at
            // 54.
            ratingBitmap->draw(context, ratingRect, CPoint{0, static_cast<long>(d.rating) * rh});
        }
    }
}
