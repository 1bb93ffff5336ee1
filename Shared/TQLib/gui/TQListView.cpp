/*
 * Keeps the scroll state as one fraction, scrollPosition, from which the first shown row is
 * derived through relToAbs. Mouse, wheel and momentum code in the detail control change that
 * fraction and then mark the control and its owner for redrawing. The owner renders rows, track
 * and scroll bar into an offscreen and copies it to the screen; drawRect renders again only while
 * needsRedraw is set. A selection goes the other way: the detail stores the entry index in its
 * value and calls the list view, its listener, which records the index and calls its own listener.
 */
#include "gui/TQListView.h"

#include <algorithm>
#include <cmath>

#include "Platform/runloop/Clock.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

int64_t now() { return platform::runloop::nowMs(); }

bool insideInclusive(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

// ---- detail -------------------------------------------------------------------------------------

TQListViewDetail::TQListViewDetail(const CRect& r, CControlListener* l, int t, TQFrame* f)
    : TQControl(r, l, t, f), visibleRows(long(r.bottom - r.top) / 16) {}

// Zero is refused because row calculations divide by entryHeight. Only whole rows count: 200
// pixels with 16-pixel rows give 12.
void TQListViewDetail::setEntryHeight(unsigned long h) {
    if (h == 0)
        return;
    entryHeight = long(h);
    visibleRows = long(size.bottom - size.top) / entryHeight;
}

// Spreads 0..1 over the entries that do not fit. With 30 entries, 10 visible rows and r = 0.5 the
// first shown entry is trunc(20 * 0.5) = 10.
int TQListViewDetail::relToAbs(float r) const {
    const long n = long(entries.size());
    if (n < visibleRows)
        return 0;
    return int(std::trunc(float(n - visibleRows) * r));
}

// The added 0.0001 keeps the truncation in relToAbs from landing one row too low after float
// rounding. For entry 7 of 30 with 10 visible rows, 7 / 20 + 0.0001 = 0.3501, and 0.3501 * 20 =
// 7.002 truncates back to 7.
float TQListViewDetail::absToRel(int i) const {
    const long n = long(entries.size());
    if (n <= visibleRows)
        return 0.0f;
    return float(i) / float(n - visibleRows) + 0.0001f;
}

// Counts rows from the top of the view, not entries, so callers add firstShown(). With the top at
// 100 and 16-pixel rows, y = 140 gives 40 / 16 = 2.
int TQListViewDetail::ypixtoindex(int y) const { return int((y - long(size.top)) / entryHeight); }

bool TQListViewDetail::tallerThanView() const {
    return long(entries.size()) * entryHeight > long(size.bottom - size.top);
}

int TQListViewDetail::lastFirst() const {
    return std::max(0, int(long(entries.size()) - long(size.bottom - size.top) / entryHeight));
}

void TQListViewDetail::scrollToFirst(int first) {
    first = std::clamp(first, 0, lastFirst());
    const long n = long(entries.size());
    scrollPosition = n > visibleRows ? std::clamp(float(first) / float(n - visibleRows) + 0.0001f, 0.0f, 1.0f) : 0.0f;
}

// The mouse handlers update lastPoint before calling this, but store a new selection in value only
// afterwards.
void TQListViewDetail::tell(const char* event) {
    if (eventReceiver)
        eventReceiver->notify(this, event);
}

// The rows are shown from the owner's offscreen, so marking this control dirty is not enough:
// without needsRedraw, TQListView::drawRect would copy the old picture again.
void TQListViewDetail::redrawAll() {
    if (owner) {
        owner->needsRedraw = true;
        owner->setDirty(true);
    }
    setDirty(true);
}

void TQListViewDetail::update(CDrawContext*) {
    if (!isVisible())
        return;
    // Hover is polled here, not driven by mouse events. hoverRow counts from the top of the view
    // and is -1 outside it.
    if (has(kTQListHover)) {
        CPoint p;
        int row = -1;
        if (frame && frame->getCurrentMouseLocation(p) && insideInclusive(size, p))
            row = ypixtoindex(int(p.y));
        if (row != hoverRow) {
            hoverRow = row;
            setDirty(true);
            if (owner)
                owner->needsRedraw = true;
        }
    }
    // Coasting after a drag: milliseconds times velocity times 0.01 gives pixels, which become a
    // share of the content height. At velocity 100, 20 ms move the list 20 pixels, or 0.0125 for
    // 100 rows of 16 pixels.
    if (has(kTQListMomentum) && !has(kTQListPressed) && velocity != 0.0f) {
        const int64_t t = now();
        const float d = float(t - lastTime) * 0.01f * velocity;
        lastTime = t;
        const float total = float(long(entries.size()) * entryHeight);
        if (total > 0)
            scrollPosition = std::clamp(scrollPosition + d / total, 0.0f, 1.0f);
        redrawAll();
        // The velocity shrinks by a fifth per update, not per unit of time, and is cut to zero
        // below 3 so that the redraws end. From 100 that takes 16 updates.
        velocity = std::fabs(velocity * 0.8f) < 3.0f ? 0.0f : velocity * 0.8f;
    }
}

void TQListViewDetail::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    CRect area = size;
    if (has(kTQListDrawAtOrigin))
        area = {0, 0, size.right - size.left, size.bottom - size.top};
    const int n = int(entries.size());
    const int first = firstShown();
    // With fixed rows the loop may run past the last entry, and the surplus rows get the text
    // "empty".
    const int end = has(kTQListFixedRows) ? first + int(visibleRows) : n;
    if (!drawRowCallback && !pictureFont && font)
        context->setFont(font, fontSize, -1);
    // Only whole rows are counted unless the extra row is asked for, which lets a cut-off row show
    // at the bottom. A 200-pixel view fits 12 rows of 16 pixels, or 13 with the limit raised to
    // 216.
    const CCoord limit = area.bottom + (has(kTQListExtraRow) ? CCoord(entryHeight) : 0);
    int fitting = 0;
    while (area.top + CCoord((fitting + 1) * entryHeight) <= limit)
        ++fitting;
    const int last = std::min(end - first, fitting) - 1;
    for (int k = 0; k <= last; ++k) {
        const int index = first + k;
        CRect row{area.left, area.top + CCoord(k * entryHeight), area.right, area.top + CCoord((k + 1) * entryHeight)};
        const bool past = index >= n;
        const char* text = past ? "empty" : entries[std::size_t(index)].c_str();
        if (drawRowCallback) {
            // State bits for the callback: 1 first drawn row, 2 last drawn row, 4 no entry behind
            // the row, 8 under the mouse. A single row carries both 1 and 2.
            int state = (k == 0 ? 1 : 0) + (k == last ? 2 : 0) + (k == hoverRow ? 8 : 0) + (past ? 4 : 0);
            drawRowCallback(context, &row, text, index, &state, drawRowData);
        } else if (pictureFont) {
            pictureFont->draw(context, row, text, 0, true, 1);
        } else {
            context->drawString(text, row, 0, kAlignCenter);
        }
    }
    setDirty(false);
}

MouseResult TQListViewDetail::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !insideInclusive(getMouseableArea(), where))
        return kMouseNotHandled;
    lastPoint = where;
    pressTime = lastTime = now();
    // Cleared before the check for the last entry, so a press on the empty space below the rows
    // stops coasting too.
    velocity = 0.0f;
    lastY = int32_t(where.y);
    pressX = int32_t(where.x);
    pressedRow = ypixtoindex(int(where.y));
    const int first = firstShown();
    if (first + pressedRow >= int(entries.size()))
        return kMouseHandled;  // below the last entry
    flags &= ~uint32_t(kTQListMoved);
    flags |= kTQListPressed;
    tell("onMouseDown");
    if (has(kTQListSelectOnDown)) {
        value = float(first + pressedRow);
        if (listener)
            listener->valueChanged(this);
    }
    // A control-click counts as a right click. The flag stays set until after the listener call in
    // onMouseUp, so that listener can read it.
    rightClick = (buttons & (kMouseRight | kKeyControl)) != 0;
    return kMouseHandled;
}

MouseResult TQListViewDetail::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !has(kTQListPressed))
        return kMouseHandled;
    lastPoint = where;
    currentRow = ypixtoindex(int(where.y));
    tell(has(kTQListDraggingEntry) ? "onMouseDrag" : "onMouseMoved");
    const bool rowChanged = currentRow != pressedRow;
    // A drag scrolls by whole rows and moves pressedRow along, so the next move counts from here.
    // With entry 10 on top, dragging from row 3 down to row 5 puts entry 8 on top. kTQListMoved
    // then keeps the release from selecting and an entry drag from starting.
    if (rowChanged && has(kTQListDragScrolls) && !has(kTQListDraggingEntry) && tallerThanView()) {
        scrollToFirst(firstShown() + pressedRow - currentRow);
        pressedRow = currentRow;
        flags |= kTQListMoved;
        redrawAll();
    }
    // An entry drag starts after 6 pixels sideways, or on a row change that did not scroll. tell()
    // ran earlier in this call, so the receiver gets "onMouseDrag" from the next move on.
    if (has(kTQListEntryDrag) && !has(kTQListMoved) && (std::abs(int32_t(where.x) - pressX) >= 6 || rowChanged))
        flags |= kTQListDraggingEntry;
    if (has(kTQListMomentum) && has(kTQListMoved)) {
        const int64_t t = now();
        const int32_t y = int32_t(where.y);
        if (y == lastY) {
            velocity = 0.0f;
        } else {
            const float dt = float(std::max<int64_t>(t - lastTime, 1));
            // The speed in pixels per second is averaged with the previous value; upward movement
            // is positive and scrolls towards the end. Ten pixels up in 20 ms from rest give (500
            // + 0) * 0.5 = 250 at an acceleration of 1.
            velocity = std::clamp((float(lastY - y) * 1000.0f / dt + velocity) * 0.5f * acceleration, -500.0f, 500.0f);
        }
        lastY = y;
        lastTime = t;
    }
    return kMouseHandled;
}

MouseResult TQListViewDetail::onMouseUp(CPoint& where, const long&, unsigned) {
    lastPoint = where;
    if (isVisible() && has(kTQListPressed) && getMouseEnabled() && !has(kTQListMoved)) {
        tell("onMouseUp");
        const int row = ypixtoindex(int(where.y));
        // Sliding off the pressed row before letting go cancels this selection, though "onMouseUp"
        // has already been sent.
        if (row == pressedRow && insideInclusive(getMouseableArea(), where)) {
            value = float(firstShown() + row);
            if (listener)
                listener->valueChanged(this);
        }
        rightClick = false;
    }
    if (has(kTQListDraggingEntry)) {
        flags &= ~uint32_t(kTQListDraggingEntry);
        tell("onMouseDrop");
    }
    if (has(kTQListMomentum) && has(kTQListMoved) && int32_t(where.y) == lastY) {
        const int64_t t = now();
        const int64_t dt = t - lastTime;
        // A pause before the release weakens the throw: the factor falls from 0.15 to 0 over 500
        // ms. A velocity of 400 released 100 ms after the last move keeps 0.12 * 400 = 48.
        velocity = dt < 500 ? (0.15f - 0.0003f * float(dt)) * velocity : 0.0f;
        if (t - pressTime < 50 || std::fabs(velocity) < 10.0f)
            velocity = 0.0f;
        else
            velocity = std::clamp(velocity, -500.0f, 500.0f);
        lastTime = t;
    }
    flags &= ~uint32_t(kTQListPressed);
    return kMouseHandled;
}

void TQListViewDetail::onMouseCancelled(unsigned) {
    flags &= ~uint32_t(kTQListPressed | kTQListDraggingEntry);
    setDirty(true);
}

bool TQListViewDetail::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!isVisible())
        return false;
    if (!tallerThanView())
        return true;
    const float step = (buttons & kKeyShift) ? 20.0f : 1.0f;
    // A positive distance moves towards the start. From entry 30 a distance of 1 leads to 29, or
    // with shift to 10.
    const int first = std::clamp(int(std::trunc(float(firstShown()) - step * distance)), 0, lastFirst());
    const long n = long(entries.size());
    scrollPosition = n > visibleRows ? std::min(float(first) / float(n - visibleRows) + 0.0001f, 1.0f) : 0.0f;
    redrawAll();
    return true;
}

// ---- list view ----------------------------------------------------------------------------------

TQListView::TQListView(const CRect& r, CControlListener* l, int t, TQFrame* f, bool noScrollbar, int scrollbarWidth)
    : TQViewContainer(r, l, t, f) {
    type = kTQControlContainer;
    const CCoord w = r.right - r.left, h = r.bottom - r.top;
    if (noScrollbar) {
        detail = new TQListViewDetail({0, 0, w, h}, this, 0, f);
        addControl(detail, 0, 0);
    } else {
        detail = new TQListViewDetail({0, 0, w - scrollbarWidth, h}, this, 0, f);
        addControl(detail, 0, 0);
        // The tag 1 sets the scroll bar apart from the rows, which have tag 0: valueChanged takes
        // only tag 0 as a selection.
        scrollbar = new TQScrollbarX({0, 0, CCoord(scrollbarWidth), h}, this, 1, f, detail->scrollPosition,
                                     detail->scrollPosition);
        scrollbar->scrollView = detail;
        addControl(scrollbar, int(w) - scrollbarWidth, 0);
    }
    detail->owner = this;
    needsRedraw = true;
    useOffscreen = true;
    detail->flags |= kTQListDrawAtOrigin;
}

TQListView::~TQListView() {
    if (listOffscreen)
        listOffscreen->forget();
}

// The member and the detail's flag must change together: drawRect picks its path by the member,
// while the drawing code picks its coordinates by the flag.
void TQListView::setUseOffscreen(bool state) {
    useOffscreen = state;
    if (state)
        detail->flags |= kTQListDrawAtOrigin;
    else
        detail->flags &= ~uint32_t(kTQListDrawAtOrigin);
    needsRedraw = true;
}

void TQListView::setMouseAccFactor(float factor) { detail->acceleration = factor; }

// The entry count is read only when this is called, so code that changes entries has to call it
// afterwards.
void TQListView::checkScrollbarVisibility() {
    if (!scrollbar)
        return;
    const bool needed = (detail->flags & kTQListScrollbarAlways) || long(detail->entries.size()) > detail->visibleRows;
    if (needed == scrollbar->isVisible())
        return;
    scrollbar->setVisible(needed);
    CRect r = size;
    if (needed)
        r.right -= scrollbar->getViewSize().right - scrollbar->getViewSize().left;
    else
        detail->scrollPosition = 0.0f;
    detail->setViewAndMouseSize(r);
    needsRedraw = true;
    setDirty(true);
}

void TQListView::setViewAndMouseSize(CRect r) {
    setMouseableArea(r);
    TQViewContainer::setViewSize(r, true);
    CRect inner = r;
    inner.right -= 20;
    detail->setViewAndMouseSize(inner);
    needsRedraw = true;
}

// The scroll margins are read here, so set them first. With the right edge at 300, width 10, a
// left margin of 4 and a right margin of -1000, the mouse area spans 286 to 304.
void TQListView::setupScrollBar(unsigned int width, CBitmap* top, CBitmap* middle, CBitmap* bottom) {
    if (!scrollbar)
        return;
    scrollbar->keepDragAfterPage = true;
    scrollbar->thumbTop = top;
    scrollbar->thumbMiddle = middle;
    scrollbar->thumbBottom = bottom;
    const CCoord w = CCoord(width);
    CRect bar{size.right - w, size.top, size.right, size.bottom};
    scrollbar->setViewSize(bar);
    const int32_t right = scrollMarginRight == -1000 ? scrollMarginLeft : scrollMarginRight;
    scrollbar->setMouseableArea({size.right - w - scrollMarginLeft, size.top, size.right + right, size.bottom});
    detail->setViewAndMouseSize({size.left, size.top, size.right - w, size.bottom});
    needsRedraw = true;
}

// An entry already in view causes no scrolling. Otherwise it becomes the top row as far as the end
// allows: with 30 entries and 10 visible rows, index 25 is limited to fraction 1, so entry 20 is
// on top.
void TQListView::moveScrollToIndex(int index) {
    if (!scrollbar || !scrollbar->isVisible())
        return;
    detail->velocity = 0.0f;
    const int first = detail->firstShown();
    if (index >= first && index <= first + int(detail->visibleRows) - 1)
        return;
    const long n = long(detail->entries.size());
    detail->scrollPosition =
        n > detail->visibleRows ? std::min(float(index) / float(n - detail->visibleRows) + 0.0001f, 1.0f) : 0.0f;
    needsRedraw = true;
    setDirty(true);
}

void TQListView::valueChanged(CControl* c) {
    needsRedraw = true;
    if (c && c->getTag() == 0) {
        // Both fields are set before the listener is called, so it can compare them. Choosing the
        // same entry twice makes them equal.
        previousSelected = selected;
        selected = int32_t(std::trunc(c->getValue()));
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
}

void TQListView::update(CDrawContext* context) {
    if (isVisible())
        TQViewContainer::update(context);
}

void TQListView::drawTrack(CDrawContext* context) {
    const CRect bar = scrollbar->getViewSize();
    const CCoord left = size.right - CCoord(trackOffset);
    if (trackBitmap && (trackBitmap->isLoaded() || trackBitmap->checkInitialization())) {
        CRect r{left, size.top, left + CCoord(trackBitmap->getWidth()), size.bottom};
        trackBitmap->draw(context, r, CPoint{0, 0});
        return;
    }
    if (!trackTop || !trackMiddle || !trackBottom)
        return;
    const CCoord w = CCoord(trackMiddle->getWidth());
    CCoord y = size.top;
    CRect top{left, y, left + w, y + CCoord(trackTop->getHeight())};
    trackTop->draw(context, top, CPoint{0, 0});
    y = top.bottom;
    const CCoord bottomStart = size.bottom - CCoord(trackBottom->getHeight());
    const CCoord tile = CCoord(trackMiddle->getHeight());
    // Whole tiles come first, then one cut tile fills the gap. A 100-pixel track with 10-pixel
    // ends and 30-pixel tiles gets two full tiles and one of 20 pixels. The test for a positive
    // height prevents an endless loop.
    while (tile > 0 && y + tile <= bottomStart) {
        CRect r{left, y, left + w, y + tile};
        trackMiddle->draw(context, r, CPoint{0, 0});
        y += tile;
    }
    if (y < bottomStart) {
        CRect r{left, y, left + w, bottomStart};
        trackMiddle->draw(context, r, CPoint{0, 0});
    }
    CRect bottom{left, bottomStart, left + w, size.bottom};
    trackBottom->draw(context, bottom, CPoint{0, 0});
    (void)bar;
}

void TQListView::drawList(CDrawContext* context) {
    detail->draw(context);
    if (!scrollbar || !scrollbar->isVisible())
        return;
    drawTrack(context);
    if (detail->flags & kTQListDrawAtOrigin) {
        // Drawn in the list's own coordinates, then put back.
        const CRect kept = scrollbar->getViewSize();
        // Both rectangles must be restored, since the moved ones hold only inside the offscreen. A
        // bar at x = 240 in a list starting at 50 is drawn at 190.
        const CRect keptMouse = scrollbar->getMouseableArea();
        CRect moved{kept.left - size.left, 0, kept.right - size.left, kept.bottom - kept.top};
        scrollbar->setViewSize(moved, false);
        const int32_t right = scrollMarginRight == -1000 ? scrollMarginLeft : scrollMarginRight;
        scrollbar->setMouseableArea(
            {moved.left - scrollMarginLeft, moved.top - 2, moved.right + right, moved.bottom + 2});
        scrollbar->draw(context);
        CRect back = kept;
        scrollbar->setViewSize(back, false);
        scrollbar->setMouseableArea(keptMouse);
    } else {
        scrollbar->draw(context);
    }
}

bool TQListView::renderOffscreen() {
    const long w = long(size.right - size.left), h = long(size.bottom - size.top);
    if (w <= 0 || h <= 0 || !frame)
        return false;
    if (!listOffscreen || listOffscreen->getWidth() != w || listOffscreen->getHeight() != h) {
        if (listOffscreen)
            listOffscreen->forget();
        listOffscreen = new COffscreenContext(frame, w, h, color);
        // A new offscreen holds no rows yet, so it must be filled even if nothing else changed.
        needsRedraw = true;
    }
    if (needsRedraw) {
        CRect all{0, 0, CCoord(w), CCoord(h)};
        if ((style & 4) && getBackground()) {
            getBackground()->draw(listOffscreen, all, CPoint{0, 0});
        } else {
            listOffscreen->setFillColor(color);
            listOffscreen->drawRect(all, kStyleFilled);
        }
        drawList(listOffscreen);
        needsRedraw = false;
    }
    return true;
}

void TQListView::draw(CDrawContext* context) {
    if (!context)
        return;
    // Turns offscreen mode back on even after setUseOffscreen(false), and renders afresh on each
    // call; drawRect is the path that can reuse the stored picture.
    setUseOffscreen(true);
    needsRedraw = true;
    if (renderOffscreen())
        listOffscreen->copyFrom(context, size, CPoint{0, 0});
    setDirty(false);
}

void TQListView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!context)
        return;
    if (!useOffscreen) {
        drawList(context);
        return;
    }
    if (!renderOffscreen())
        return;
    CRect part = updateRect;
    part.bound(size);
    // The source point follows the clipped rectangle, so an update starting 30 pixels below the
    // list's top is read from y = 30.
    listOffscreen->copyFrom(context, part, CPoint{part.left - size.left, part.top - size.top});
    setDirty(false);
}
