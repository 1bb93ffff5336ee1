/*
 * Maps a handler's zones onto a strip of key columns and turns pointer positions back into zone
 * edits. The same column arithmetic serves drawing and the mouse, so a key is hit where it is
 * painted. A press chooses the edit in startEdit, which stores draggedZone and the mode flags;
 * moves read these and shift or resize the zone; release or cancel clears draggedZone. The
 * listener sees value 1 when an edit starts and 0 when it ends. dropRequest keeps a preview range
 * of its own, which zonedraw paints over the zones.
 */
#include "models/views/TQZoneView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/TQFrame.h"
#include "models/TQZoneHandler.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/TQCocoaViewMorvelin.h"

using namespace VSTGUI;

namespace {

// Both far edges count as inside, so a point exactly on r.right or r.bottom is accepted. Callers
// that turn the position into a column have to allow for that extra value.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// floor((hi - lo + 1) / 2): the zone's first key of its upper half, counted from lo.
int halfWidth(int lo, int hi) { return static_cast<int>(std::floor((hi - lo + 1) / 2.0)); }

// Blend value for the ghost of a moved zone, about half of the 0 to 255 range.
constexpr int kGhostAlpha = 128;

}  // namespace

TQZoneView::TQZoneView(CRect r, CControlListener* l, int t, TQFrame* f, TQZoneHandlerInterface* h)
    : TQControl(r, l, t, f), handler(h) {}

// ---- key geometry --------------------------------------------------------------------------------

int TQZoneView::firstKey() const { return firstKeySource ? static_cast<int>(std::trunc(*firstKeySource)) : 0; }

// Returns 0 when no keys are shown, which keeps the division defined. The width stays fractional:
// 500 pixels over 48 keys give about 10.42, and rounding is left to the callers.
float TQZoneView::keyWidth() const {
    return shownKeys >= 1 ? static_cast<float>(size.right - size.left) / static_cast<float>(shownKeys) : 0.0f;
}

// Truncates the product and not the width, so rounding errors don't add up along the strip. With a
// width of 10.42, columns 1, 2 and 3 start 10, 20 and 31 pixels from the left.
CCoord TQZoneView::columnLeft(int column) const {
    return size.left + static_cast<CCoord>(std::trunc(static_cast<float>(column) * keyWidth()));
}

// Adds the truncated width to the left edge. With a width of 10.42, column 0 ends at 10, which is
// also where column 1 starts.
CCoord TQZoneView::columnRight(int column) const {
    return columnLeft(column) + static_cast<CCoord>(std::trunc(keyWidth()));
}

// Neighbouring columns can share a pixel; the scan runs upwards, so the lower column gets it. With
// no shown keys the loop doesn't run and the result is -1.
int TQZoneView::columnAt(CCoord x) const {
    for (int k = 0; k < shownKeys; ++k)
        if (columnLeft(k) <= x && x <= columnRight(k))
            return k;
    return -1;
}

CRect TQZoneView::columnRect(int column) const {
    return {columnLeft(column), size.top, columnRight(column), size.bottom};
}

// Starts from the whole view and moves an edge inwards only when that end of the zone lies in the
// window. With 10 pixel columns and first key 36, keys 40 to 43 span 40 to 80 pixels from the
// left, while a zone starting at 30 keeps the view's left edge. The caller must make sure that the
// range touches the window.
CRect TQZoneView::keysRect(int lo, int hi) const {
    const int first = firstKey();
    const float w = keyWidth();
    CRect r = size;
    if (lo >= first)
        r.left = size.left + static_cast<CCoord>(std::trunc(static_cast<float>(lo - first) * w));
    if (hi - first < shownKeys)
        r.right = size.left + static_cast<CCoord>(std::trunc(static_cast<float>(hi - first + 1) * w));
    return r;
}

// ---- drawing -------------------------------------------------------------------------------------

void TQZoneView::draw(CDrawContext* context) {
    // Cleared before drawing, because zonedraw may set the mark again to ask for another pass.
    // Clearing it at the end would lose that request.
    setDirty(false);
    if (!isVisible())
        return;
    if (CBitmap* back = getBackground()) {
        CRect r = size;
        back->draw(context, r, CPoint());
    }
    // zonedraw uses the handler without a test of its own and relies on this one.
    if (handler)
        zonedraw(context);
}

void TQZoneView::drawFrame(CDrawContext* context, int frameIndex, CRect rect, int alpha) {
    // Frames are stacked vertically at the height of the view, so frame 3 in a view 20 high starts
    // at y 60 of the bitmap.
    const CPoint offset{0, static_cast<CCoord>(frameIndex) * (size.bottom - size.top)};
    if (alpha != 0)
        stripBitmap->drawAlphaBlend(context, rect, offset, static_cast<unsigned char>(alpha & 0xff));
    else
        stripBitmap->draw(context, rect, offset);
}

// Each state has four consecutive frames starting at group. The first frame serves a zone with one
// visible key, and also the first visible column of a zone that begins left of the window; then
// come the lower end, the middle and the last visible column. With first key 36, a zone from 34 to
// 38 uses group, group + 2 and group + 3. The zone must overlap the window, or firstVisible would
// exceed lastVisible.
void TQZoneView::drawStrip(CDrawContext* context, TQZone* zone, int group, const CRect& rect) {
    const int first = firstKey();
    const int lo = zone->getLo();
    const int firstVisible = std::max(lo, first);
    const int lastVisible = std::min(zone->getHi(), first + shownKeys - 1);
    const int v = lastVisible - firstVisible;
    if (v == 0) {
        drawFrame(context, group, rect, bitmapAlpha);
    } else {
        for (int key = firstVisible; key <= lastVisible; ++key) {
            int f = group + 2;
            if (key == firstVisible)
                f = lo < first ? group : group + 1;
            else if (key == lastVisible)
                f = group + 3;
            drawFrame(context, f, columnRect(key - first), bitmapAlpha);
        }
    }
    if (zoneOverlayCallback)
        zoneOverlayCallback(context, zone, rect, firstVisible, v + 1);
}

// Shows where the pointer would put the zone while it can't go there. onMouseMoved stores
// currentDragKey even when the target is blocked, so wantedLo then differs from the real lo. Once
// the zone has followed, the two are equal and nothing is drawn.
void TQZoneView::drawGhost(CDrawContext* context, const std::vector<TQZone*>& zones) {
    TQZone* zone = draggedZone;
    const int lo = zone->getLo(), hi = zone->getHi();
    const int wantedLo = currentDragKey - grabOffset;
    if (!moveMode || !stripBitmap || wantedLo == lo)
        return;
    const int first = firstKey();
    const int wantedHi = wantedLo + hi - lo;
    // A ghost that would run past the last shown column is left out entirely, whereas one that
    // starts left of the window is cut by the max in the loop.
    if (wantedHi - first >= shownKeys)
        return;
    const auto at = std::find(zones.begin(), zones.end(), zone);
    if (at == zones.end())
        return;
    // The list position is needed to ask the handler for the zone's frame group, so that the ghost
    // has the same look as the zone.
    const int index = static_cast<int>(at - zones.begin());
    const int group = (handler->getViewOffset(index) + handler->getStateOffset()) * 4;
    for (int key = std::max(wantedLo, first); key <= wantedHi; ++key)
        drawFrame(context, group + 2, columnRect(key - first), kGhostAlpha);
}

void TQZoneView::zonedraw(CDrawContext* context) {
    if (!stripBitmap) {
        context->setFont(font, fontSize);
        context->setFontColor(kBlackCColor);
    }
    context->setFrameColor(kBlackCColor);
    std::vector<TQZone*>& zones = *handler->getZones();
    // Fewer list entries than the handler's count means that the list isn't settled. The pass is
    // dropped and the dirty mark asks for a new one.
    if (zones.size() < handler->getNumZones()) {
        setDirty(true);  // an edit is under way
        return;
    }
    const int first = firstKey();
    const int n = shownKeys;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        // Tested again for every zone, so a lock taken during the loop ends the pass at once, the
        // ghost and the drop preview included.
        if (handler->isAudioLocked())
            return;
        TQZone* zone = zones[i];
        // Removed zones can still be in the list. They are skipped but keep their index, so the
        // numbers and frame groups of later zones don't shift.
        if (zone->removed.load())
            continue;
        // A callback replaces all built-in drawing of the zone, outline included. It runs before
        // the window test, so it also receives zones that aren't in view.
        if (zoneDrawCallback) {
            zoneDrawCallback(context, zone);
            continue;
        }
        const int lo = zone->getLo(), hi = zone->getHi();
        if (hi - first < 0 || lo - first >= n)
            continue;
        const CRect r = keysRect(lo, hi);
        if (!stripBitmap) {
            // The colour follows the zone's middle key divided by the number of shown keys. For
            // keys 20 to 27 and 48 shown keys, halfWidth gives 4, the middle is 24 and t is 0.5,
            // so a channel going from 0 to 255 becomes 127. The clamp matters because middle can
            // be larger than n, and t above 1 would push a channel out of the byte range.
            const int middle = lo + halfWidth(lo, hi);
            const float t = std::clamp(static_cast<float>(middle) / static_cast<float>(n), 0.0f, 1.0f);
            auto mix = [t](unsigned char a, unsigned char b) {
                return static_cast<unsigned char>(static_cast<float>(a) + (static_cast<float>(b) - a) * t);
            };
            context->setFillColor({mix(lowColor.red, highColor.red), mix(lowColor.green, highColor.green),
                                   mix(lowColor.blue, highColor.blue), lowColor.alpha});
            context->drawRect(r, kStyleFilled);
            char text[32];
            std::snprintf(text, sizeof text, "%zu", i);
            context->drawString(text, r, 0, kAlignCenter);
        } else {
            drawStrip(context, zone, (handler->getViewOffset(static_cast<int>(i)) + handler->getStateOffset()) * 4, r);
        }
        if (drawOutlines) {
            context->setFrameColor(outlineColor);
            context->drawRect(r, kStyleStroked);
        }
    }
    if (draggedZone)
        drawGhost(context, zones);
    // Both ends are -1 while no drag is over the view. The preview comes last and so covers the
    // zones beneath it.
    if (dropFirst != -1 && dropLast != -1) {
        CRect r = keysRect(dropFirst, dropLast);
        context->setFillColor(kRedCColor);
        context->drawRect(r, kStyleFilled);
        context->setFont(font, fontSize);
        context->setFontColor(kBlackCColor);
        context->drawString(handler->getTypeString(dropType), r, 0, kAlignLeft);
    }
}

void TQZoneView::invalid() {
    setDirty(false);
    invalidRect({size.left, size.top - 1, size.right, size.bottom + 1});
}

void TQZoneView::update(CDrawContext* context) {
    TQControl::update(context);
    if (!handler)
        return;
    // The handler gets its chance to clean up on every update, before the counter is compared. A
    // changed counter takes the first branch and leaves redrawRequest set, which then causes one
    // more redraw at the next update. The exchange reads and clears the request in one atomic
    // step, so one raised in between isn't lost.
    handler->tryCleanUp();
    const unsigned long counter = handler->getChangeCounter();
    if (counter != lastChangeCounter) {
        lastChangeCounter = counter;
        setDirty(true);
    } else if (handler->redrawRequest.exchange(false)) {
        setDirty(true);
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

void TQZoneView::notifyListener() {
    if (listener)
        listener->valueChanged(this);
}

// Fixes how the following moves are read. For a zone from 60 to 67, a press on 60 drags the lower
// edge, on 67 the upper edge, and on 62 moves the zone with a grabOffset of 2. A zone of one key
// has halfWidth 0 and starts with its upper edge; the command key forces a move on any key.
// lowerEdgeMode is set in a move too but isn't read there.
MouseResult TQZoneView::startEdit(TQZone* zone, int key, long buttons) {
    const int lo = zone->getLo(), hi = zone->getHi();
    draggedZone = zone;
    dragStartKey = currentDragKey = key;
    lowerEdgeMode = key < lo + halfWidth(lo, hi);
    moveMode = (key != lo && key != hi && hi - lo >= 1) || (buttons & kKeyCommand) != 0;
    grabOffset = key - lo;
    neighbourFollow = (buttons & kKeyShift) != 0 || alwaysFollow;
    handler->setClickedKey(key);
    if (frame)
        frame->setCursor(moveMode ? kCursorHand : kCursorHSize);
    setValue(1.0f);
    notifyListener();
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQZoneView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(getMouseableArea(), where) || !isVisible() || !handler)
        return kMouseNotHandled;
    const int first = firstKey();
    const int n = shownKeys;
    // The mouseable area can be larger than the view, so the height is tested separately. A press
    // above, below or beside the keys gives -1 and goes on to the edge cases at the end.
    const int column = n >= 1 && where.y >= size.top && where.y <= size.bottom ? columnAt(where.x) : -1;
    if (column >= 0) {
        const int key = first + column;
        showInfo();
        TQZone* zone = handler->keyToZone(key);
        // With a popup attached, a right or control click opens it and never reaches the delete
        // test below. draggedZone isn't set on this path, so no edit starts.
        if (popupControl && (buttons & (kMouseRight | kKeyControl))) {
            handler->setClickedKey(key);
            invalid();
            CRect r = popupControl->getViewSize();
            // The extent is read before the corner moves and set again afterwards, so the popup
            // appears at the pointer in its old size.
            const CPoint extent = r.getSize();
            r.setTopLeft(where);
            r.setSize(extent);
            popupControl->setViewSize(r);
            popupControl->showModal(static_cast<TQModalMode>(2), &where, getTag(), nullptr, false);
            popupControl->setAdditionalID(key);
            popupControl->setAdditionalIDOffset(0);
            return kMouseHandledNoTracking;
        }
        // Must come before the zones are changed by the delete, stretch and create branches below.
        TQBeginEditChunkClass(handler->getChunkInterface());
        const bool deleteClick =
            (buttons & kMouseRight) != 0 || ((buttons & kMouseDoubleClick) != 0 && doubleClickDeletes);
        // When deleting is disabled, such a click falls through and starts a normal edit of the
        // zone.
        if (deleteEnabled && zone && deleteClick) {
            handler->remZone(zone);
            setValue(1.0f);
            notifyListener();
            setDirty(true);
            return kMouseHandled;
        }
        if (zone)
            return startEdit(zone, key, buttons);
        if (buttons & kMouseLeft) {
            // In single zone mode a click on a free key stretches zone 0 to that key instead of
            // adding one. With a zone from 40 to 50, a click on 55 sets hi to 55, and the edit
            // goes on at the upper edge.
            if (!multiZone) {
                TQZone* only = handler->IndexToZone(0);
                if (!only)
                    return kMouseHandledNoTracking;
                if (key < only->getLo())
                    only->setLo(key);
                if (key > only->getHi())
                    only->setHi(key);
                return startEdit(only, key, buttons);
            }
            // The range is set before addZone so that the handler can judge the final keys. A
            // refused zone is still ours and goes back through deleteZone; an accepted one belongs
            // to the handler.
            TQZone* made = handler->createZone(newZoneType);
            made->setHiLoKey(key, key);
            if (!handler->addZone(made)) {
                handler->deleteZone(made);
                made = nullptr;
            }
            setDirty(true);
            if (made)
                return startEdit(made, key, buttons);
        }
    }
    if (multiZone)
        return kMouseHandled;
    // In single zone mode a press beside the view pulls that edge of zone 0 to the first or last
    // shown key and drags it from there.
    TQZone* only = handler->IndexToZone(0);
    if (only && where.x < size.left) {
        only->setLo(first);
        return startEdit(only, first, buttons);
    }
    if (only && where.x > size.right) {
        only->setHi(first + n - 1);
        return startEdit(only, first + n - 1, buttons);
    }
    return kMouseHandled;
}

// Moves the lower edge to k or changes nothing. Growing needs every key from k to lo - 1 free,
// except that a following neighbour may give up keys as long as one remains. With a neighbour from
// 50 to 59 and a zone from 60 to 70, k = 55 leaves the neighbour 50 to 54, while k = 50 is
// refused. When the edge moves up, the loop doesn't run and the neighbour is extended to k - 1.
void TQZoneView::resizeLower(TQZone* zone, int k) {
    const int lo = zone->getLo(), hi = zone->getHi();
    TQZone* neighbour = neighbourFollow ? handler->keyToZone(lo - 1) : nullptr;
    if (neighbour == zone)
        neighbour = nullptr;
    for (int key = k; key < lo; ++key) {
        TQZone* other = handler->keyToZone(key);
        if (other && other != zone && (other != neighbour || other->getLo() >= k))
            return;
    }
    // A zone keeps two keys from this side; the neighbour follows only an edge that moves.
    if (k == lo || k >= hi)
        return;
    // When the zone grows, the neighbour has to shrink first so that the two ranges don't overlap
    // in between.
    if (neighbour && neighbour->getHi() != k - 1)
        neighbour->setHi(k - 1);
    zone->setLo(k);
}

// Mirror of resizeLower, but it doesn't test k against lo. onMouseMoved calls it only with k at or
// above lo, so the zone can shrink to a single key. With a neighbour from 61 to 70 and hi at 60, k
// = 65 makes the neighbour start at 66, and k = 70 is refused because nothing would remain of it.
void TQZoneView::resizeUpper(TQZone* zone, int k) {
    const int hi = zone->getHi();
    TQZone* neighbour = neighbourFollow ? handler->keyToZone(hi + 1) : nullptr;
    if (neighbour == zone)
        neighbour = nullptr;
    for (int key = hi; key <= k; ++key) {
        TQZone* other = handler->keyToZone(key);
        if (other && other != zone && (other != neighbour || other->getHi() <= k))
            return;
    }
    if (k == hi)
        return;
    if (neighbour && neighbour->getLo() != k + 1)
        neighbour->setLo(k + 1);
    zone->setHi(k);
}

MouseResult TQZoneView::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (!draggedZone || !isVisible())
        return kMouseNotHandled;
    const CRect& area = getMouseableArea();
    const int column = area.bottom > area.top && shownKeys >= 1 ? columnAt(where.x) : -1;
    // The drag stays active while the pointer is beside the columns; the zone just keeps its last
    // range.
    if (column < 0)
        return kMouseHandled;
    const int k = firstKey() + column;
    TQZone* zone = draggedZone;
    const int lo = zone->getLo(), hi = zone->getHi();
    if (moveMode) {
        if (k != lo) {
            currentDragKey = k;
            const int newLo = k - grabOffset;
            // Only the target range is tested, not the way to it, so a zone can jump over others
            // into a free gap. With keyLimit 128, a zone of four keys can start at 124 at most.
            // Its own keys count as free, which allows small shifts that overlap the old place.
            if (newLo >= lowestKey && newLo + (hi - lo) + 1 <= keyLimit) {
                bool free = true;
                for (int key = newLo; key <= newLo + hi - lo && free; ++key) {
                    TQZone* other = handler->keyToZone(key);
                    free = !other || other == zone;
                }
                if (free)
                    zone->setHiLoKey(newLo, newLo + hi - lo);
            }
        }
    } else if (lowerEdgeMode) {
        // A pointer that crosses the far edge switches the edge being dragged, and the crossed
        // edge then follows. A zone from 60 to 64 held at its upper edge and pulled to 58 becomes
        // 58 to 64 if those keys are free.
        if (k > hi) {
            lowerEdgeMode = false;
            resizeUpper(zone, k);
        } else {
            resizeLower(zone, k);
        }
    } else if (k < lo) {
        lowerEdgeMode = true;
        resizeLower(zone, k);
    } else {
        resizeUpper(zone, k);
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQZoneView::onMouseUp(CPoint&, const long&, unsigned) {
    draggedZone = nullptr;
    if (frame) {
        hideTime = frame->clock + frame->infoHideDelay;
        frame->setCursor(kCursorDefault);
    }
    setValue(0.0f);
    notifyListener();
    hideInfo();
    setDirty(true);
    return kMouseHandled;
}

// Ends the edit like a release and doesn't restore the old range: the zone stays where the last
// move put it.
void TQZoneView::onMouseCancelled(unsigned) {
    draggedZone = nullptr;
    setValue(0.0f);
    notifyListener();
    hideInfo();
    if (frame)
        frame->setCursor(kCursorDefault);
}

// ---- drops and commands --------------------------------------------------------------------------

void TQZoneView::removePreview() {
    // dropRequest comes here for every position outside the view, so nothing is invalidated unless
    // a preview is shown.
    if (dropFirst == -1 && dropLast == -1)
        return;
    invalid();
    dropFirst = dropLast = -1;
}

bool TQZoneView::dropRequest(void**, int itemType, int kind, CPoint& where, bool drop) {
    if (kind != kTQZoneDragKind || !handler)
        return false;
    const CCoord width = size.right - size.left, height = size.bottom - size.top;
    if (!inside(size, where) || width <= 0 || height <= 0 || shownKeys < 1) {
        removePreview();
        return false;
    }
    const double along = static_cast<double>(where.x - size.left) / static_cast<double>(width);
    // On the right edge along is exactly 1 and the product equals shownKeys, one past the last
    // column; min brings it back.
    const int column = std::min(static_cast<int>(std::trunc(shownKeys * along)), shownKeys - 1);
    const int key = std::clamp(firstKey() + column, 0, 127);
    int hi = 127;
    if (handler->getPossibleRange(key, hi)) {
        // The height picks the number of extra keys, from 0 at the bottom to 13 at the top. In a
        // view 130 high, y = 100 gives 3, so a drop on key 60 covers 60 to 63 if hi allows it.
        // From 12 upwards, the top thirteenth of the view, the zone takes all keys up to hi.
        const int s = static_cast<int>(std::trunc(13.0 - static_cast<double>(where.y - size.top) * 13.0 / height));
        const int last = std::min(s < 12 ? std::min(key + s, hi) : hi, 127);
        if (key != dropFirst || last != dropLast || itemType != dropType) {
            dropFirst = key;
            dropLast = last;
            dropType = itemType;
            invalid();
        }
    } else {
        removePreview();
    }
    if (!drop)
        return true;
    // The preview was brought up to date just above, so the drop uses the range for the current
    // pointer. Without room both ends are -1 and nothing is added, yet the request still counts as
    // handled.
    if (dropFirst != -1 && dropLast != -1) {
        TQZone* zone = handler->createZone(itemType);
        zone->setHiLoKey(dropFirst, dropLast);
        if (!handler->addZone(zone))
            handler->deleteZone(zone);
        removePreview();
        setDirty(true);
    }
    return true;
}

void TQZoneView::valueChanged(CControl* control) {
    // Reacts only to the value 1, so a button going back to 0 doesn't repeat its command.
    if (!control || control->getValue() != 1.0f || !handler)
        return;
    switch (control->getTag()) {
    case kTQZoneViewClear: handler->clearZones(false); break;
    case kTQZoneViewCommand1: handler->zoneCommand1(0, 0); break;
    case kTQZoneViewCommand2: handler->zoneCommand2(0, 0); break;
    default: break;
    }
    setDirty(true);
    if (frame)
        frame->setDirty(true);
}
