/*
 * Draws a breakpoint envelope and turns mouse input into edits of it. The envelope's flags decide
 * the layout: setViewSize derives the curve area, strips, buttons and child rectangles, and
 * pos2pix, pix2pos and pix2val convert between those pixels and envelope units for both drawing
 * and mouse handling. A press picks a child, strip, button, point or segment and sets one drag
 * state, which the moves then apply directly to the envelope until the release tells the listener.
 * Changes of the child controls arrive through valueChanged. Drawing goes into an offscreen image
 * that is kept, so it can stand in while a child's list is open.
 */
#include "models/views/TQFlexEnvelopeView.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSync.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "models/TQFlexEnvelope.h"
#include "plugin/TQFileChooser.h"
#include "plugin/audioeffectx.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// Menu entry n stands for sync type n + 1, so entries 0 to 23 cover types 1 to 24.
constexpr int kSyncEntries = 24;
// The order must match EditEntries, because valueChanged switches on the entry's index.
constexpr const char* kEditEntryNames[] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};

// All four edges count as inside, so a press exactly on the right or bottom border still hits.
bool insideInclusive(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Swaps crossed edges, which arise when a view is smaller than its margins: left 60 and right 46
// give a rectangle from 46 to 60.
CRect ordered(CCoord left, CCoord top, CCoord right, CCoord bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// A coordinate or position computed in floating point, truncated and held within +-2^62 (not a
// number gives 0).
long toLong(double v) {
    // Must come before the clamp, which lets not-a-number through because its comparisons all
    // fail.
    if (std::isnan(v))
        return 0;
    constexpr double kLimit = 4611686018427387904.0;
    return long(std::clamp(std::trunc(v), -kLimit, kLimit));
}

// The entry a menu's value names (its integer part), or -1 when it names none of count.
int entryOf(float value, int count) {
    // 2.7 names entry 2. Not-a-number fails both comparisons and gives -1, as does a value equal
    // to count.
    const float entry = std::trunc(value);
    return entry >= 0.0f && entry < float(count) ? int(entry) : -1;
}

}  // namespace

TQFlexEnvelopeView::TQFlexEnvelopeView(CRect& size, CControlListener* l, int tag, TQFrame* f, bool)
    : TQControl(size, l, tag, f) {
    // The children start with an empty rectangle and get their places in setViewSize once an
    // envelope is set.
    const CRect none;
    positionDisplay = new TQDisplay(none, this, kPositionDisplayTag, f);
    slopeDisplay = new TQDisplay(none, this, kSlopeDisplayTag, f);
    valueDisplay = new TQDisplay(none, this, kValueDisplayTag, f);
    syncMenu = new TQOptionMenu(none, this, kSyncMenuTag, f, nullptr, 2);
    syncMenu->fontSize = 14;
    for (int i = 1; i <= kSyncEntries; ++i)
        syncMenu->addEntry(getSyncName(TQSyncTypes(i)));
    // Values are read as zero-based entries, so 2 preselects the third entry, sync type 3.
    syncMenu->setValue(2.0f);
    editMenu = new TQOptionMenu(none, this, kEditMenuTag, f, "edit", 0);
    editMenu->fontSize = 14;
    for (const char* name : kEditEntryNames)
        editMenu->addEntry(name);
    // The lists open over the frame, outside the view's image: opaque and framed, whatever the
    // view's own colours.
    for (TQOptionMenu* menu : {syncMenu, editMenu}) {
        menu->setListLook(kTQListLookLight, font);
        menu->closedTextColor = kBlackCColor;
    }
    setDirty(true);
    // No envelope is set yet, so this runs just the base class part; setEnvelope does the real
    // layout.
    setViewSize(size);
}

// The view holds a reference to each child and to the last image and gives them up here. The
// pointers are cleared after the loop because child() reads them.
TQFlexEnvelopeView::~TQFlexEnvelopeView() {
    for (int i = 0; i < 5; ++i)
        if (TQControl* c = child(i))
            c->forget();
    positionDisplay = slopeDisplay = valueDisplay = nullptr;
    syncMenu = editMenu = nullptr;
    if (lastImage)
        lastImage->forget();
    lastImage = nullptr;
}

// The index equals the child's tag. Loops over 0 to 4 draw, update and hit-test the children in
// this order; any other index gives null.
TQControl* TQFlexEnvelopeView::child(int i) const {
    switch (i) {
    case 0: return positionDisplay;
    case 1: return slopeDisplay;
    case 2: return valueDisplay;
    case 3: return syncMenu;
    case 4: return editMenu;
    default: return nullptr;
    }
}

void TQFlexEnvelopeView::setEnvelope(TQFlexEnvelope* e) {
    envelope = e;
    // A copy is passed because setViewSize takes a reference, which would otherwise alias the
    // view's own size member.
    CRect r = size;
    setViewSize(r);
}

// ---- the time axis ---------------------------------------------------------------------------------

float TQFlexEnvelopeView::totalLength() const {
    // The beat length is read through its pointer on each call, so a new value takes effect
    // without a new layout. With beat length 100 and sync factor 1 the axis is 12800 long. The
    // lower bound is tested as !(t >= 1) so that not-a-number also ends up as 1.
    float t = float(kLengthWithoutBeat);
    if (envelope && envelope->beatLength)
        t = std::trunc(*envelope->beatLength * 128.0f * envelope->syncFactor);
    // A length below one unit would divide by zero; positions are 32-bit in files.
    if (!(t >= 1.0f))
        t = 1.0f;
    return std::min(t, float(INT_MAX / 2));
}

// V is the visible part of the total T, and scroll shifts it by up to T - V. With T 20000, zoom
// 0.5, scroll 1 and a curve 400 pixels wide, V is 10000 and position 15000 lands 200 pixels from
// the left edge. The result is not clamped, so callers test it against the curve area.
CCoord TQFlexEnvelopeView::pos2pix(int64_t p) const {
    const float T = totalLength(), V = (1.0f - zoom) * T;
    const float W = float(curveRect.right - curveRect.left);
    return curveRect.left + toLong(W * (float(p) + (V - T) * scroll) / V);
}

// Reverses pos2pix up to rounding: in the same case 200 pixels from the left gives 200 * 10000 /
// 400 + 10000 = 15000. Right of the curve area the position simply runs on, and a curve without
// width gives the first visible position.
long TQFlexEnvelopeView::pix2pos(CCoord x) const {
    if (!envelope || x < curveRect.left)
        return -1;
    const float T = totalLength(), V = (1.0f - zoom) * T;
    const float W = float(curveRect.right - curveRect.left);
    const float start = float(toLong(T) - toLong(V)) * scroll;
    if (W <= 0.0f)
        return toLong(start);
    return toLong(float(x - curveRect.left) * std::trunc(V) / W + start);
}

// The top edge is 1 and the bottom edge 0, with rows outside held at those values. For a curve
// from row 100 to 300, row 150 gives 150 / 200 = 0.75. The equal-edges test prevents a division by
// zero.
float TQFlexEnvelopeView::pix2val(CCoord y) const {
    if (y < curveRect.top)
        return 1.0f;
    if (y > curveRect.bottom)
        return 0.0f;
    if (curveRect.bottom == curveRect.top)
        return 0.0f;
    return float(curveRect.bottom - y) / float(curveRect.bottom - curveRect.top);
}

// ---- layout --------------------------------------------------------------------------------------------

void TQFlexEnvelopeView::setViewSize(CRect& r, bool invalid) {
    TQControl::setViewSize(r, invalid);
    // The layout depends on the envelope's flags; without an envelope the rectangles keep their
    // former values.
    if (!envelope)
        return;
    const uint32_t flags = envelope->flags;
    const bool side = flags & kFlexSideColumn;
    // The side column takes the first 60 pixels; without it a 4 pixel margin is left. The strips
    // below are then cut out of this rectangle, so it must be set first.
    curveRect = ordered(r.left + (side ? 60 : 4), r.top + 4, r.right - 4, r.bottom - 4);

    CRect none;
    if (!(flags & kFlexValueDisplays)) {
        displayStripRect = CRect();
        // Hidden and emptied, since an earlier layout may have shown them and onMouseDown skips
        // children with an empty rectangle.
        for (TQDisplay* d : {positionDisplay, valueDisplay, slopeDisplay}) {
            d->setVisible(false);
            d->setViewSize(none, false);
        }
    } else {
        // The strip is 15 high and the curve starts 20 lower, which leaves a gap of 5: with r.top
        // 0 the strip spans 4 to 19 and the curve begins at 24.
        displayStripRect = {curveRect.left, curveRect.top, curveRect.right, curveRect.top + 15};
        curveRect.top += 20;
        const CCoord w3 = (displayStripRect.right - displayStripRect.left) / 3;
        const CCoord left = displayStripRect.left, top = displayStripRect.top;
        // From left to right the order is position, value, slope, which differs from the order of
        // the child indices.
        TQDisplay* order[3] = {positionDisplay, valueDisplay, slopeDisplay};
        for (int i = 0; i < 3; ++i) {
            CRect third{left + i * w3, top, left + (i + 1) * w3, top + 15};
            order[i]->setVisible(true);
            order[i]->setViewSize(third, false);
        }
    }

    // Cleared first because the flag may have been dropped since the last layout. The strip takes
    // the curve's lowest 15 rows and the curve ends 5 above it.
    zoomStripRect = CRect();
    if (flags & kFlexZoomStrip) {
        zoomStripRect = {curveRect.left, curveRect.bottom - 15, curveRect.right, curveRect.bottom};
        curveRect.bottom -= 20;
    }

    syncButtonRect = slideButtonRect = modeButtonRect = CRect();
    if (!side) {
        syncMenu->setViewSize(none, false);
        editMenu->setViewSize(none, false);
        return;
    }
    // Five equal rows between margins of 4 at top and bottom: a view 208 high gets rows of 40. The
    // two menus take the upper rows, the three buttons the rest.
    const CCoord h = (r.bottom - r.top - 8) / 5;
    const CCoord left = r.left + 4, right = curveRect.left - 5;
    CRect rows[5];
    for (int i = 0; i < 5; ++i)
        rows[i] = ordered(left, r.top + 4 + i * h, right, r.top + 4 + (i + 1) * h);
    syncMenu->setViewSize(rows[0], false);
    editMenu->setViewSize(rows[1], false);
    syncButtonRect = rows[2];
    slideButtonRect = rows[3];
    modeButtonRect = rows[4];
}

// ---- drawing ---------------------------------------------------------------------------------------

bool TQFlexEnvelopeView::childIsModal() const {
    // An open list can be run by a helper control instead of the menu itself, so the helper's menu
    // is compared as well.
    const TQControl* modal = frame ? frame->getModalControl() : nullptr;
    if (!modal)
        return false;
    for (int i = 0; i < 5; ++i)
        if (modal == child(i))
            return true;
    if (const auto* helper = dynamic_cast<const TQMenuHelper*>(modal))
        return helper->menu == syncMenu || helper->menu == editMenu;
    return false;
}

// The dirty flag itself stays set while a list is open, so the postponed redraw happens once the
// list has closed.
bool TQFlexEnvelopeView::isDirty() const { return TQControl::isDirty() && !childIsModal(); }

void TQFlexEnvelopeView::update(CDrawContext* context) {
    if (!isVisible())
        return;
    // While a child's list is open the view waits; the menus go on following the pointer.
    if (childIsModal()) {
        syncMenu->update(context);
        editMenu->update(context);
        return;
    }
    if (isDirty()) {
        invalid();  // the layer draws the view at once
        return;
    }
    // draw() clears the children's dirty flags, so a child found dirty here changed after the last
    // drawing. Marking the view dirty makes the next update redraw it.
    bool childDirty = false;
    for (int i = 0; i < 5; ++i) {
        child(i)->update(context);
        childDirty = childDirty || child(i)->isDirty();
    }
    // The children are drawn into the view's image.
    if (childDirty)
        setDirty(true);
}

void TQFlexEnvelopeView::drawButton(CDrawContext* c, const CRect& r, bool filled, const char* label) {
    // Fill and frame colours are whatever the context holds, so draw() must set them before it
    // calls this.
    c->drawRect(r, filled ? kStyleFilledStroked : kStyleStroked);
    // The control's font at its size, smaller where the label would not fit the button.
    CFontDesc* face = font ? font : gSystemFont;
    constexpr long kSmallest = 6;
    long points = fontSize > 0 ? fontSize : face->getSize();
    c->setFont(face, points);
    // Measures with the context's current font, so each smaller size has to be set before the next
    // test. A button 40 pixels wide allows a label of 36; at size 6 the loop stops even if the
    // label is still wider.
    while (points > kSmallest && c->getStringWidth(label) > long(r.right - r.left) - 4)
        c->setFont(face, --points);
    c->setFontColor(fontColor);
    c->drawString(label, r, 0, kAlignCenter);
}

// Builds a complete new image each time, copies it to the view and keeps it as lastImage. The
// order of the steps is the stacking order, later parts covering earlier ones.
void TQFlexEnvelopeView::draw(CDrawContext* context) {
    if (!isVisible() || !envelope || !context)
        return;
    if (childIsModal()) {
        // Nothing new while a child's list is open: the last image stays.
        if (lastImage)
            lastImage->copyFrom(context, size, CPoint());
        return;
    }
    const long w = long(size.right - size.left), h = long(size.bottom - size.top);
    if (w <= 0 || h <= 0)
        return;
    const TQFlexEnvelope& e = *envelope;
    const uint32_t flags = e.flags;
    // The offscreen covers the view; with the offset everything draws in frame coordinates.
    auto* c = new COffscreenContext(getFrame(), w, h, backgroundColor);
    c->setOffset({-size.left, -size.top});

    // 1. Children and the background bitmap.
    for (int i = 0; i < 5; ++i) {
        TQControl* kid = child(i);
        if (kid->isVisible() && !kid->getViewSize().isEmpty())
            kid->draw(c);
        // Cleared for hidden children too; a flag left set would make update() ask for another
        // redraw every time.
        kid->setDirty(false);
    }
    if (backgroundBitmap) {
        CRect all = size;
        backgroundBitmap->draw(c, all, CPoint());
    }

    // 2. The curve area's frame.
    c->setFillColor(curveColor);
    c->setFrameColor(frameColor);
    c->setLineWidth(lineWidth);
    c->drawRect(curveRect, kStyleStroked);
    // A second outline one pixel further out, so the curve area has a double frame.
    c->drawRect({curveRect.left - 1, curveRect.top - 1, curveRect.right + 1, curveRect.bottom + 1}, kStyleStroked);

    // 3. The side column's buttons.
    if (flags & kFlexSideColumn) {
        drawButton(c, syncButtonRect, flags & kFlexSnap, "Sync");
        drawButton(c, slideButtonRect, flags & kFlexSlide, "sldfix");
        // Sustain is tested first: with both flags set, as after a press on "stop", the button
        // reads "sustain".
        const char* mode = (flags & kFlexSustain) ? "sustain" : (flags & kFlexRelease) ? "release" : "stop";
        drawButton(c, modeButtonRect, flags & (kFlexSustain | kFlexRelease), mode);
    }

    const CCoord left = curveRect.left, right = curveRect.right, top = curveRect.top, bottom = curveRect.bottom;
    // Levels run from 0 at the bottom edge to 1 at the top, and yOf turns them into rows.
    const float height = float(bottom - top);
    auto yOf = [&](float level) { return bottom - toLong(level * height); };

    // 4. The grid: a line at every grid step (none below one position unit).
    float gridStep = 0.0f;
    // A step below 1 truncates to 0, which would keep the loop below from advancing, so no grid is
    // drawn then.
    const long step = e.gridStep(gridStep) ? toLong(gridStep) : 0;
    if ((flags & kFlexGrid) && step >= 1) {
        c->setFrameColor(frameColor);
        for (int64_t p = 0;; p += step) {
            const CCoord x = pos2pix(p);
            // Positions start at 0 whatever the scroll; lines left of the area are skipped and the
            // first one at or past the right edge ends the loop.
            if (x >= right)
                break;
            if (x > left) {
                c->moveTo({x, top});
                c->lineTo({x, bottom});
            }
        }
    }

    // 5. The curve, one value per pixel column.
    c->setFrameColor(curveColor);
    const bool filled = flags & kFlexFilled;
    // The first column just sets the starting point. Filling draws a vertical line down to the
    // bottom edge in each later column, then moves back to the curve so that the next segment
    // starts there.
    for (CCoord x = left; x < right; ++x) {
        const CPoint p{x, toLong(float(bottom) - e.getValueByPosition(pix2pos(x)) * height)};
        if (x == left) {
            c->moveTo(p);
            continue;
        }
        c->lineTo(p);
        if (filled) {
            c->lineTo({x, bottom});
            c->moveTo(p);
        }
    }

    // 6. The play marker.
    const CCoord play = pos2pix(e.playPosition);
    if (play >= left && play <= right) {
        c->moveTo({play, bottom});
        c->lineTo({play, yOf(e.getValueByPosition(e.playPosition))});
    }

    // 7. Points and segment handles.
    for (int i = 0; i < e.pointCount; ++i) {
        // An index of -1 matches no point, so an unset sustain or release marks nothing.
        const bool marker = i == e.sustainIndex || i == e.releaseIndex;
        c->setFrameColor(marker ? markerColor : curveColor);
        const TQFlexPoint& point = e.points[i];
        const CCoord x = pos2pix(point.position);
        if (x >= left && x <= right) {
            const CCoord y = yOf(point.value);
            c->drawRect({x - 4, y - 4, x + 4, y + 4}, i == selected ? kStyleFilledStroked : kStyleStroked);
        }
        // The handle belongs to the segment that ends at point i, so point 0 has none. It sits
        // halfway in time, at 1500 between points at 1000 and 2000, and on the curve itself, so it
        // follows the bend.
        if (i > 0) {
            const int64_t previous = e.points[i - 1].position;
            const int64_t middle = previous + (point.position - previous) / 2;
            const CCoord mx = pos2pix(middle);
            if (mx >= left && mx <= right) {
                const CCoord my = yOf(e.getValueByPosition(long(middle)));
                c->drawEllipse({mx - 2, my - 2, mx + 2, my + 2}, kStyleStroked);
            }
        }
    }

    // 8. The strips.
    c->setFrameColor(frameColor);
    if (flags & kFlexValueDisplays)
        c->drawRect(displayStripRect, kStyleStroked);
    if (flags & kFlexZoomStrip)
        c->drawRect(zoomStripRect, kStyleStroked);

    // 9. Into the view.
    setDirty(false);
    c->copyFrom(context, size, CPoint());
    if (lastImage)
        lastImage->forget();
    // The view takes over the new context instead of releasing it; the next drawing or the
    // destructor does that.
    lastImage = c;
}

// ---- the mouse ---------------------------------------------------------------------------------------

MouseResult TQFlexEnvelopeView::pressSegment(long k) {
    // k is the index of the point that ends the segment, the same index onMouseMoved uses with its
    // predecessor.
    selected = k;
    dragSlope = true;
    setDirty(true);
    return kMouseHandled;
}

// An edit press removes the point. Otherwise the displays load the point's values, and the left
// button also selects it and starts a drag.
MouseResult TQFlexEnvelopeView::pressPoint(long k, const CPoint& where, long buttons, bool edit) {
    TQFlexEnvelope& e = *envelope;
    if (edit) {
        e.removepoint(k);
        // Removing a point shifts the indices after it, so the old selection could name another
        // point.
        selected = 0;
        dragPoint = false;
        setDirty(true);
        return kMouseHandledNoTracking;
    }
    slopeDisplay->setValue(e.getSlopeRelativ(k));
    valueDisplay->setValue(e.getValueRelativ(int(k)));
    positionDisplay->setValue(float(e.points[k].position));
    for (TQDisplay* d : {slopeDisplay, valueDisplay, positionDisplay})
        d->setDirty(true);
    // Another button gets no further than showing the values; the selection stays as it was.
    if (!(buttons & kMouseLeft))
        return kMouseHandledNoTracking;
    selected = k;
    dragPoint = true;
    // The value jumps to the pressed height at once, while the position changes with the first
    // move.
    e.setValueRelativ(k, pix2val(where.y));
    dragMouse = where;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQFlexEnvelopeView::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    // Cleared before anything else, so that moves after this press cannot go to the child of an
    // earlier one.
    pressedChild = nullptr;
    if (!insideInclusive(size, where) || !isVisible() || !envelope)
        return kMouseNotHandled;
    TQFlexEnvelope& e = *envelope;
    lastMouse = where;

    for (int i = 0; i < 5; ++i) {
        TQControl* kid = child(i);
        if (kid->getViewSize().isEmpty() || !kid->hitTest(where, buttons))
            continue;
        // The child's answer ends the press whatever it is, so nothing beneath a child reacts. It
        // is remembered for moves and release just when it asks for tracking.
        const MouseResult result = kid->onMouseDown(where, buttons, touch);
        if (result == kMouseHandled)
            pressedChild = kid;
        return result;
    }

    const uint32_t flags = e.flags;
    const bool doubleClick = buttons & kMouseDoubleClick;
    if ((flags & kFlexZoomStrip) && insideInclusive(zoomStripRect, where)) {
        // An envelope of size 5000 on an axis of 20000 gives zoom 0.75, which leaves exactly 5000
        // visible. The limit of 0.98 keeps the visible length above zero.
        if (doubleClick) {
            // The whole envelope fills the curve area.
            zoom = std::clamp(1.0f - float(e.getSize()) / totalLength(), 0.0f, 0.98f);
            scroll = 0.0f;
            setDirty(true);
            return kMouseHandledNoTracking;
        }
        dragZoom = true;
        return kMouseHandled;
    }

    if (flags & kFlexSideColumn) {
        if (insideInclusive(syncButtonRect, where)) {
            e.flags ^= kFlexSnap;
        } else if (insideInclusive(slideButtonRect, where)) {
            e.flags ^= kFlexSlide;
        } else if (insideInclusive(modeButtonRect, where)) {
            // Each press moves one state on: from stop to both flags with points 1 and 2 as
            // sustain and release, then to release alone with both indices unset, then back to
            // stop.
            if (e.flags & kFlexSustain) {
                e.flags &= ~uint32_t(kFlexSustain);
                e.sustainIndex = e.releaseIndex = -1;
            } else if (e.flags & kFlexRelease) {
                e.flags &= ~uint32_t(kFlexRelease);
            } else {
                e.flags |= kFlexSustain | kFlexRelease;
                e.sustainIndex = 1;
                e.releaseIndex = 2;
            }
        }
        setDirty(true);
    }

    // Edit means remove on a point and insert elsewhere. The right button always asks for it, a
    // double click unless the flag forbids it.
    const bool edit = (buttons & kMouseRight) || (doubleClick && !(flags & kFlexNoDoubleClickEdit));
    const float v = pix2val(where.y);
    // Turns a reach in pixels into a range of positions, so the grab distance looks the same at
    // any zoom. Close to the right edge the upper end stays at the pointer: with the edge at 500
    // and reach 10, a press at 495 searches 485 to 495.
    auto window = [&](CCoord reach, long& low, long& high) {
        low = pix2pos(where.x - reach);
        high = where.x >= curveRect.right - reach ? pix2pos(where.x) : pix2pos(where.x + reach);
    };
    long low, high;
    // The search order sets the priority: a point within 10 pixels, then an insertion, then a
    // segment, then the same two within 40 pixels.
    window(10, low, high);
    const long k = e.hitBP(low, high, v);
    if (k >= 0)
        return pressPoint(k, where, buttons, edit);
    if (edit) {
        e.insertpoint(pix2pos(where.x), v);
        // The index of the new point is found by searching the same window again.
        selected = e.hitBP(low, high, v);
        setDirty(true);
        return kMouseHandledNoTracking;
    }
    if (const long s = e.hitSlope(low, high); s >= 0)
        return pressSegment(s);
    // Edit presses have returned by now, so this wider search can grab a point but never remove
    // one.
    window(40, low, high);
    if (const long wide = e.hitBP(low, high, v); wide >= 0)
        return pressPoint(wide, where, buttons, edit);
    if (const long s = e.hitSlope(low, high); s >= 0)
        return pressSegment(s);
    return kMouseHandledNoTracking;
}

MouseResult TQFlexEnvelopeView::onMouseMoved(CPoint& where, const long& buttons, unsigned touch) {
    if (!envelope)
        return kMouseHandledNoTracking;
    if (pressedChild)
        return pressedChild->onMouseMoved(where, buttons, touch);
    TQFlexEnvelope& e = *envelope;
    // The drags work with the step since the last event, so lastMouse has to be updated on every
    // move.
    const CPoint delta{where.x - lastMouse.x, where.y - lastMouse.y};
    lastMouse = where;
    dragMouse.x += delta.x;
    dragMouse.y += delta.y;
    const bool displays = e.flags & kFlexValueDisplays;
    if (dragPoint) {
        e.setValueRelativ(selected, pix2val(dragMouse.y));
        e.setPosition(selected, pix2pos(dragMouse.x));
        // The displays show what the envelope holds after the change, not what the mouse asked
        // for. The range test protects the array access.
        if (displays && selected >= 0 && selected < e.pointCount) {
            valueDisplay->setValue(e.points[selected].value);
            positionDisplay->setValue(float(e.points[selected].position));
        }
    } else if (dragSlope) {
        // A segment needs a point before its end, hence an index above 0.
        if (selected > 0 && selected < e.pointCount) {
            const float s = e.getSlopeRelativ(selected);
            // Each pixel counts 0.005, or a quarter of that with the left button: 40 pixels down
            // change the slope by 0.2 or 0.05. The sign turns for falling segments.
            const float step = float(delta.y) * 0.005f * ((buttons & kMouseLeft) ? 0.25f : 1.0f);
            const bool rising = e.points[selected].value >= e.points[selected - 1].value;
            const float next = std::clamp(rising ? s + step : s - step, 0.0f, 1.0f);
            e.setSlopeRelativ(selected, next);
            if (displays)
                slopeDisplay->setValue(next);
        }
    } else if (dragZoom) {
        // Moving down hides more of the axis and moving right scrolls toward its end, each by
        // 0.002 per pixel, so 100 pixels change either by 0.2.
        zoom = std::max(0.0f, std::min(0.98f, zoom + float(delta.y) * 0.002f));
        scroll = std::max(0.0f, std::min(1.0f, scroll + float(delta.x) * 0.002f));
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQFlexEnvelopeView::onMouseUp(CPoint& where, const long& buttons, unsigned touch) {
    if (TQControl* kid = pressedChild) {
        // Forgotten before the call, so the child is no longer tracked whatever its handler does.
        pressedChild = nullptr;
        return kid->onMouseUp(where, buttons, touch);
    }
    dragSlope = dragPoint = dragZoom = false;
    // Moves change the envelope without a notice; the listener hears once, at the release.
    if (listener)
        listener->valueChanged(this);
    return kMouseHandled;
}

void TQFlexEnvelopeView::onMouseCancelled(unsigned touch) {
    if (TQControl* kid = pressedChild) {
        pressedChild = nullptr;
        kid->onMouseCancelled(touch);
    }
    // The drag ends without telling the listener, and changes the moves have already made stay in
    // the envelope.
    dragSlope = dragPoint = dragZoom = false;
}

// ---- the children's changes --------------------------------------------------------------------------

void TQFlexEnvelopeView::valueChanged(CControl* control) {
    // The children have this view as their listener; the tag tells which one changed. Apart from a
    // failed load or save, each change ends in a redraw and a notice to the view's own listener.
    if (!envelope || !control)
        return;
    TQFlexEnvelope& e = *envelope;
    const float value = control->getValue();
    switch (control->getTag()) {
    case kPositionDisplayTag: break;
    case kSlopeDisplayTag: e.setSlopeRelativ(selected, value); break;
    case kValueDisplayTag: e.setValueRelativ(selected, value); break;
    case kSyncMenuTag:
        // Entry 0 is sync type 1, hence the + 1. A value that names no entry leaves the envelope
        // alone.
        if (const int entry = entryOf(value, kSyncEntries); entry >= 0)
            e.resyncTo(float(getSyncValue(TQSyncTypes(entry + 1))));
        break;
    case kEditMenuTag:
        switch (entryOf(value, kEditEntryCount)) {
        case kEditLoad:
            // A cancelled dialog or a refused file changes nothing: the listener hears nothing.
            if (!loadFile())
                return;
            break;
        case kEditSave:
            if (!saveFile())
                return;
            break;
        case kEditSyncToSpeed: e.quantize(); break;
        case kEditMirror: e.mirror(); break;
        case kEditReverse: e.backward(); break;
        case kEditRandom: e.randomize(); break;
        case kEditRandomSlope: e.randomizeSlope(); break;
        default: break;
        }
        break;
    default: TQMSGBOX("unknown value in TQFlexEnvelopeView : val:"); break;
    }
    setDirty(true);
    if (listener)
        listener->valueChanged(this);
}

namespace {

// A dialog's answer that names no file.
bool noFile(const std::string& path) { return path == "EMPTY" || path.size() < 2; }

}  // namespace

bool TQFlexEnvelopeView::loadFile() {
    // The cast gives null when the frame has no effect or one of another type, and the chooser is
    // then created without one.
    TQFileChooser chooser(dynamic_cast<AudioEffectX*>(frame ? frame->effect : nullptr), nullptr, nullptr);
    chooser.addFileType("Preset file", "tqe");
    std::string path;
    if (!chooser.load(path, kTQFileChooserNoKey) || noFile(path))
        return false;
    TQChunk chunk;
    // The envelope reads the chunk just when the file itself could be loaded.
    if (chunk.LoadFromFile(path.c_str(), true) && envelope->loadfromchunk(chunk))
        return true;
    // Unreadable, foreign or out of range: the envelope is as it was.
    MBREAKT("loading failed");
    return false;
}

bool TQFlexEnvelopeView::saveFile() {
    TQFileChooser chooser(dynamic_cast<AudioEffectX*>(frame ? frame->effect : nullptr), nullptr, nullptr);
    chooser.addFileType("Preset file", "tqe");
    std::string path;
    if (!chooser.save(path, kTQFileChooserNoKey, "Choose a file to save", nullptr) || noFile(path))
        return false;
    // The file's header carries no tempo and no sample rate.
    TQChunk chunk;
    // The content is written twice. The first pass serves to learn the size from the cursor; the
    // chunk is then allocated to that size and filled again.
    chunk.tempo = 0.0f;
    chunk.sampleRate = 0.0f;
    chunk.writeHeader(kFileMagic);
    envelope->savetochunk(chunk);
    const uint32_t cells = chunk.getCursor();
    chunk.allocate(cells);
    chunk.setCursor(cells);
    chunk.writeHeader(kFileMagic);
    envelope->savetochunk(chunk);
    TQFileio file;
    // Reset so that an error number found after a failed write cannot stem from an earlier call.
    errno = 0;
    // The cursor counts cells of four bytes, so 300 cells make a file of 1200 bytes.
    if (!file.writetopath(path.c_str(), chunk.getCells(), cells * 4ul)) {
        // A device or pipe is refused, never waited on; the notice names the file and the reason.
        if (TQSaveTargetRefused()) {
            TQMSGBOX("saving failed: %s is not a regular file", path.c_str());
        } else {
            const std::string reason = TQSaveFailureReason("the file cannot be written");
            TQMSGBOX("saving failed: %s: %s", path.c_str(), reason.c_str());
        }
        return false;
    }
    return true;
}
