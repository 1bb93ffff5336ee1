/*
 * Shows a list of sample zones as rectangles on a grid of keys and velocities, and lets the user
 * select, move and add them. setViewSize derives graph from the view, and the mapping methods
 * convert between its pixels and keys or velocities for drawing, mouse and drops alike. draw
 * paints the grid, the zones and a running drop's preview into an offscreen image and copies that
 * to the screen. The handlers change zones or the drop fields and mark the view dirty; selections,
 * moves and drag drops are also reported to the listener. Nothing is drawn or added until zones is
 * set.
 */
#include "models/views/TQMappingEditor.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQStringHelpers.h"
#include "gui/TQColours.h"
#include "gui/TQFrame.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// Slightly above the exact quotient, so a whole product does not truncate to the pixel below: key
// 60 on a graph 1270 wide gives 600.00002 and so 600.
constexpr double kPerKey = 0.007874016;  // 1 / 127
constexpr long kNameLine = 14;
constexpr unsigned char kBitmapAlpha = 136;
// The key columns' greys and the marked root key: drawn opaque (their alpha byte is 0).
constexpr CColor kKeyC{220, 220, 220, 255};
constexpr CColor kKeyBlack{100, 100, 100, 255};
constexpr CColor kKeyWhite{150, 150, 150, 255};
constexpr CColor kMarkedRoot{205, 200, 150, 255};
constexpr CColor kRootColour{255, 200, 50, 255};
constexpr CColor kDropColour{150, 150, 250, 254};

// The semitone within the octave decides, with C at 0: 61 % 12 is 1, a black key. Expects k of 0
// or more.
bool blackKey(long k) {
    const long n = k % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// Filled rectangles leave their last column and row out: the fill reaches one pixel further.
void fill(CDrawContext* c, const CRect& r, CColor colour) {
    c->setFillColor(colour);
    c->drawRect({r.left, r.top - 1, r.right + 1, r.bottom}, kStyleFilled);
}

}  // namespace

// The bars must exist before the closing setViewSize, which places them without a null test when
// noScrollbars is false. Their tags 0, 1 and 2 are the ones valueChanged accepts.
TQMappingEditor::TQMappingEditor(CRect size, CControlListener* listener, int tag, TQFrame* frame, bool noBars)
    : TQControl(size, listener, tag, frame), noScrollbars(noBars) {
    fontSize = 16;
    if (!noScrollbars) {
        const CColor entry10 = TQLIB::getTQColor(kTQColour10);
        scrollX = new TQScrollbarX(size, this, 0, frame, zoomX, positionX);
        scrollX->color = entry10;
        scrollX->fontColor = entry10;
        scrollX->maxSize = 0.95f;
        scrollY = new TQScrollbarY(size, this, 1, frame, zoomY, positionY);
        scrollY->color = kWhiteCColor;
        scrollY->fontColor = kBlackCColor;
        scrollXY = new TQScrollXY(size, this, 2, frame, positionX, positionY, zoomX, zoomY);
        scrollXY->color = kBlackCColor;
        scrollXY->fontColor = kWhiteCColor;
        scrollXY->limitX = 1.0f;
        scrollXY->limitY = 1.0f;
    }
    setViewSize(size);
}

std::array<TQControl*, 4> TQMappingEditor::children() const { return {scrollX, scrollY, scrollXY, extra}; }

// The children are reference counted, so the editor gives up its references instead of deleting.
// That includes extra: whoever sets it hands a reference over.
TQMappingEditor::~TQMappingEditor() {
    for (TQControl* child : children())
        if (child)
            child->forget();
    if (offscreen)
        offscreen->forget();
}

// ---- Mappings ----

long TQMappingEditor::keytopix(long key) const {
    return graph.left + long(double(graph.right - graph.left) * (double(key) * kPerKey));
}

// Counts up from graph.bottom, since y grows downwards: on a graph 1270 high, velocity 100 lies
// 1000 pixels above the bottom.
long TQMappingEditor::velotopix(long velocity) const {
    return graph.bottom - long(double(graph.bottom - graph.top) * (double(velocity) * kPerKey));
}

// Truncates to a whole key: 605 pixels into a graph 1270 wide is 60.5 and so key 60. The result is
// not clamped to 0 ... 127.
long TQMappingEditor::pixtokey(long x) const {
    const double width = double(graph.right - graph.left);
    return width > 0.0 ? long(double(x - graph.left) * 127.0 / width) : 0;
}

long TQMappingEditor::pixtoVelo(long y) const {
    const double height = double(graph.bottom - graph.top);
    return height > 0.0 ? long(double(graph.bottom - y) * 127.0 / height) : 0;
}

// Tests for overlap, not containment: keys -3 to 5 still count, keys -8 to -1 do not.
bool TQMappingEditor::inRange(const TQSampleZone& z) {
    return z.lowVelocity < 128 && z.highVelocity >= 0 && z.lowKey < 128 && z.highKey >= 0;
}

// The high ends take + 1 because a zone includes its last key and velocity: key 60 alone on a
// graph 1270 wide runs from 600 to 610 instead of having no width.
CRect TQMappingEditor::zoneRect(const TQSampleZone& z) const {
    return {keytopix(z.lowKey), velotopix(z.highVelocity + 1), keytopix(z.highKey + 1), velotopix(z.lowVelocity)};
}

// ---- Layout ----

void TQMappingEditor::setViewSize(CRect& rect, bool invalid) {
    TQControl::setViewSize(rect, invalid);
    // layoutRect keeps the full view, by which draw sizes its image, while graph loses the bars'
    // strips below: a view of 400 by 300 leaves a graph of 386 by 288.
    layoutRect = rect;
    graph = rect;
    // Existing bars are hidden if the flag was switched on later; the null test covers an editor
    // made without them. Switching it off again needs the bars to exist.
    if (noScrollbars) {
        for (TQControl* bar :
             {static_cast<TQControl*>(scrollX), static_cast<TQControl*>(scrollY), static_cast<TQControl*>(scrollXY)})
            if (bar)
                bar->setVisible(false);
        return;
    }
    CRect bottom{rect.left, rect.bottom - 12, rect.right, rect.bottom};
    CRect right{rect.right - 14, rect.top, rect.right, rect.bottom};
    CRect corner{rect.right - 14, rect.bottom - 12, rect.right, rect.bottom};
    scrollX->setViewSize(bottom);
    scrollY->setViewSize(right);
    scrollXY->setViewSize(corner);
    for (TQControl* bar :
         {static_cast<TQControl*>(scrollX), static_cast<TQControl*>(scrollY), static_cast<TQControl*>(scrollXY)})
        bar->setVisible(true);
    graph.right -= 14;
    graph.bottom -= 12;
}

void TQMappingEditor::setVisible(bool state) {
    TQControl::setVisible(state);
    setMouseEnabled(state);
}

void TQMappingEditor::update(CDrawContext* c) {
    // draw paints the visible children as well, so this pass is left out while a redraw is
    // pending.
    if (!isVisible() || !zones || isDirty())
        return;
    for (TQControl* child : children())
        if (child)
            child->update(c);
}

// ---- Drawing ----

void TQMappingEditor::drawKeys(CDrawContext* c) {
    // A column ends at the pixel where the next one starts, both from keytopix, so rounding makes
    // widths differ by a pixel but leaves no gaps.
    for (long k = 0; k < 128; ++k)
        fill(c, {keytopix(k), graph.top, keytopix(k + 1), graph.bottom},
             k % 12 == 0 ? kKeyC : (blackKey(k) ? kKeyBlack : kKeyWhite));
    c->setFrameColor(kBlackCColor);
    c->setLineWidth(1);
    for (long k = 0; k < 128; ++k) {
        c->moveTo({keytopix(k), graph.top});
        c->lineTo({keytopix(k), graph.bottom});
    }
    c->moveTo({graph.left, graph.bottom - 1});
    c->lineTo({graph.right, graph.bottom - 1});
    for (long v = 12; v <= 120; v += 12) {
        c->moveTo({graph.left, velotopix(v)});
        c->lineTo({graph.right, velotopix(v)});
    }
}

// z.selected is the zone's own mark, separate from the editor's selected pointer; the caller's
// colour applies to zones without it.
void TQMappingEditor::drawRootMarker(CDrawContext* c, const TQSampleZone& z, const CRect& r, CColor unmarked) {
    fill(c, {keytopix(z.rootKey), r.top, keytopix(z.rootKey + 1), r.bottom - 1}, z.selected ? kMarkedRoot : unmarked);
}

void TQMappingEditor::drawZone(CDrawContext* c, const TQSampleZone& z, bool filled) {
    CRect r = zoneRect(z);
    c->setFrameColor(outlineColor);
    c->drawRect(r, kStyleStroked);
    if (!filled)
        return;
    // Red stands for a zone without sample data in left. It returns here, so it gets neither the
    // bitmap nor a root marker.
    if (z.sample.left == nullptr) {
        fill(c, r, kRedCColor);
        return;
    }
    if (zoneBitmap)
        zoneBitmap->drawAlphaBlend(c, r, CPoint(), kBitmapAlpha);
    else
        fill(c, r, kGreenCColor);
    // The body has been painted over the first outline, so it is drawn again; the root marker
    // follows last to stay visible.
    c->drawRect(r, kStyleStroked);
    drawRootMarker(c, z, r, kRootColour);
}

void TQMappingEditor::drawDownward(CDrawContext* c, const std::string& text, const CRect& r) {
    c->setFont(font ? font : gNormalFont, fontSize);
    c->setFontColor(kBlackCColor);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char one[2] = {text[i], 0};
        const CCoord top = r.top + CCoord(i) * kNameLine;
        c->drawString(one, {r.left, top, r.right, top + kNameLine}, 0, kAlignCenter);
    }
}

// Ignores the limit on filled zones, and draw calls it after the other zones, so overlapping ones
// do not cover the name.
void TQMappingEditor::drawSelected(CDrawContext* c, const TQSampleZone& z) {
    CRect r = zoneRect(z);
    if (selectedZoneBitmap)
        selectedZoneBitmap->drawAlphaBlend(c, r, CPoint(), kBitmapAlpha);
    else
        fill(c, r, kWhiteCColor);
    c->setFrameColor(outlineColor);
    c->drawRect(r, kStyleStroked);
    drawRootMarker(c, z, r, kYellowCColor);
    drawDownward(c, z.sample.name, r);
}

void TQMappingEditor::drawDropPreview(CDrawContext* c) {
    // Copies, because the loop advances them on each redraw while the members must keep the drop
    // position for onDrop.
    long low = dropLowVelocity, high = dropHighVelocity, key = dropKey;
    if (stackedDrop) {
        low = 1;
        high = 2;
    }
    c->setFont(font ? font : gNormalFont, fontSize);
    c->setFrameColor(outlineColor);
    for (std::size_t n = 0; n < draggedNames.size(); ++n) {
        const std::string& name = draggedNames[n];
        if (stackedDrop) {
            ++low;
            ++high;
            // Stacked names pile up from the bottom in rows of 16 pixels on one key: the third, n
            // = 2, ends 32 pixels above graph.bottom. The rows do not stand for velocities.
            const CCoord bottom = graph.bottom - CCoord(16 * n);
            const CRect box{keytopix(key), bottom - 16, keytopix(key) + 100, bottom};
            fill(c, box, kDropColour);
            c->setFontColor(kBlackCColor);
            c->drawString(name.c_str(), box, 0, kAlignLeft);
            continue;
        }
        // Side by side, each box covers dropKeySpan + 1 keys: from key 60 with a span of 2, the
        // first covers 60 to 62 and the next starts at 63.
        const CRect box{keytopix(key), velotopix(high + 1), keytopix(key + dropKeySpan + 1), velotopix(low)};
        fill(c, box, kDropColour);
        c->drawRect(box, kStyleStroked);
        CRect text = box;
        // The boxes share their velocity limits, so the first alone shows them, high above low;
        // its name starts 28 pixels lower to clear both numbers.
        if (n == 0) {
            char number[16];
            c->setFontColor(kBlackCColor);
            std::snprintf(number, sizeof number, "%d", int(high));
            c->drawString(number, {box.left, box.top, box.right, box.top + kNameLine}, 0, kAlignCenter);
            std::snprintf(number, sizeof number, "%d", int(low));
            c->drawString(number, {box.left, box.top + kNameLine, box.right, box.top + 2 * kNameLine}, 0, kAlignCenter);
            text.top += 2 * kNameLine;
        }
        drawDownward(c, name, text);
        key += dropKeySpan + 1;
    }
}

void TQMappingEditor::draw(CDrawContext* c) {
    if (!c || !isVisible() || !zones)
        return;
    // Cleared before the size test, so a view too small for a graph does not stay dirty.
    setDirty(false);
    if (graph.right <= graph.left || graph.bottom <= graph.top)
        return;
    // An image of the frame's extent down to the view, drawn in frame coordinates.
    const long w = long(layoutRect.right), h = long(layoutRect.bottom);
    // A view from 100, 50 to 500, 350 needs an image of 500 by 350, not 400 by 300, since the
    // image starts at the frame's origin.
    if (offscreen && (offscreen->getWidth() != w || offscreen->getHeight() != h)) {
        offscreen->forget();
        offscreen = nullptr;
    }
    if (!offscreen)
        offscreen = new COffscreenContext(frame, w, h, backgroundColor);
    COffscreenContext* o = offscreen;
    fill(o, layoutRect, backgroundColor);
    for (TQControl* child : children())
        if (child && child->isVisible())
            child->draw(o);
    drawKeys(o);
    o->setFrameColor(outlineColor);
    o->drawRect(graph, kStyleStroked);
    const bool filled = zones->size() <= kMaxFilledZones;
    const TQSampleZone* shownSelected = nullptr;
    for (const auto& zone : *zones) {
        if (!zone || !inRange(*zone))
            continue;
        // selected is compared by address and not dereferenced here. The match is held back so
        // that it lands on top.
        if (zone.get() == selected) {
            shownSelected = zone.get();
            continue;
        }
        drawZone(o, *zone, filled);
    }
    if (shownSelected)
        drawSelected(o, *shownSelected);
    if (dropPreview)
        drawDropPreview(o);
    o->copyFrom(c, size, layoutRect.getTopLeft());
}

// ---- Mouse ----

TQControl* TQMappingEditor::childAt(const CPoint& where, long buttons) const {
    for (TQControl* child : children())
        if (child && child->hitTest(where, buttons))
            return child;
    return nullptr;
}

// Callers must have checked zones. The list holds unique_ptrs, so the returned pointer stays valid
// when the vector grows, until the zone is removed. Limits are stored as given, without clamping.
TQSampleZone* TQMappingEditor::addZone(long lowKey, long highKey, long rootKey, long lowVelocity, long highVelocity,
                                       const char* path) {
    auto zone = std::make_unique<TQSampleZone>();
    zone->lowKey = int32_t(lowKey);
    zone->highKey = int32_t(highKey);
    zone->rootKey = int32_t(rootKey);
    zone->lowVelocity = int32_t(lowVelocity);
    zone->highVelocity = int32_t(highVelocity);
    zone->sixthSetting = 0;
    zone->tune = 0.0f;
    zone->selected = false;
    if (path)
        zone->sample.load(path);
    zones->push_back(std::move(zone));
    return zones->back().get();
}

MouseResult TQMappingEditor::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!zones || !isVisible() || !size.pointInside(where) || graph.right <= graph.left || graph.bottom <= graph.top)
        return kMouseNotHandled;
    if (buttons & kMouseDoubleClick) {
        // The key under the pointer serves as low, high and root key. The click ends here, before
        // the selection is looked at.
        const long key = pixtokey(long(where.x));
        addZone(key, key, key, 0, 127, nullptr);
        if (CFrame* f = getFrame())
            f->setDirty(true);
        return kMouseHandledNoTracking;
    }
    bool hit = false;
    // There is no break: where zones overlap the last in the list wins, and the listener hears of
    // each one hit on the way.
    for (const auto& zone : *zones) {
        if (!zone || !inRange(*zone))
            continue;
        const CRect r = zoneRect(*zone);
        // Right and bottom edges are excluded, so a point on an edge shared by two neighbours
        // belongs to one of them.
        if (!(where.x >= r.left && where.x < r.right && where.y >= r.top && where.y < r.bottom))
            continue;
        hit = true;
        selected = zone.get();
        // The value tells the listener what happened: 0 for a selection or a drop, 1 for a move in
        // onMouseMoved.
        setValue(0.0f);
        if (listener)
            listener->valueChanged(this);
        // The grab point inside the rectangle; onMouseMoved subtracts it so that the zone's corner
        // does not jump to the pointer.
        grabX = long(where.x - r.left);
        grabY = long(where.y - r.top);
    }
    if (!hit && selected) {
        selected = nullptr;
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    if (TQControl* child = childAt(where, buttons))
        return child->onMouseDown(where, buttons, touch);
    lastMousePoint = where;
    return kMouseHandled;
}

MouseResult TQMappingEditor::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    lastMousePoint = where;
    // selected points into the owner's list and is written through below, so it must be cleared
    // when its zone is removed.
    if (selected && (buttons & kMouseLeft) && graph.right > graph.left && graph.bottom > graph.top) {
        const long lowKey = pixtokey(long(where.x) - grabX);
        const long highVelocity = pixtoVelo(long(where.y) - grabY);
        // Taken before lowKey is overwritten. The other key limits shift by the same amount: keys
        // 60 to 64 with root 62, moved to low key 65, become 65 to 69 with root 67.
        const long keys = lowKey - selected->lowKey, steps = highVelocity - selected->highVelocity;
        selected->lowKey = int32_t(lowKey);
        selected->highKey += int32_t(keys);
        selected->rootKey += int32_t(keys);
        selected->highVelocity = int32_t(highVelocity);
        selected->lowVelocity += int32_t(steps);
        setValue(1.0f);
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    return kMouseHandled;
}

// ---- Drag and drop ----

long TQMappingEditor::spanAt(CCoord y) const {
    // f is the distance from the top on a scale of 24: 60 pixels down a view 240 high it is 6, the
    // span 18 and a zone 19 keys wide. A zero height is caught before the division.
    const double height = std::fabs(double(size.top - size.bottom));
    double f;
    if (y > size.bottom)
        f = 24.0;
    else if (y < size.top || height <= 0.0)
        f = 0.0;
    else
        f = double(y - size.top) * 24.0 / height;
    return long(24.0 - f);
}

void TQMappingEditor::onDragEnter(CDragContainer* drag, const CPoint& where) {
    if (!drag)
        return;
    // onDrop loops up to this count, so it relies on this event having come first.
    draggedCount = drag->getCount();
    long bytes = 0, type = -1;
    const void* item = draggedCount > 0 ? drag->first(bytes, type) : nullptr;
    // The first item decides: with type 0, a file, the names of the items are collected and the
    // drag is accepted.
    if (item && type == 0) {
        draggedNames.clear();
        for (; item; item = drag->next(bytes, type))
            draggedNames.push_back(getFileNameWithoutExtension(static_cast<const char*>(item)));
        dropPreview = true;
        drag->accept = true;
    }
    dropKey = pixtokey(long(where.x));
    dropKeySpan = stackedDrop ? 1 : spanAt(lastDragPoint.y);
    // A stacked onDrop counts these two up, so they are reset for each drag.
    dropLowVelocity = 0;
    dropHighVelocity = 127;
    setDirty(true);
}

void TQMappingEditor::onDragMove(CDragContainer*, const CPoint& where) {
    setDirty(true);
    // onDrop takes its span from lastDragPoint, not from its own point. A stacked drop has a fixed
    // span and needs neither.
    if (!stackedDrop) {
        dropKeySpan = spanAt(where.y);
        lastDragPoint = where;
    }
    dropKey = pixtokey(long(where.x));
}

void TQMappingEditor::onDragLeave(CDragContainer*, const CPoint&) {
    dropPreview = false;
    setDirty(true);
}

bool TQMappingEditor::onDrop(CDragContainer* drag, const CPoint&) {
    if (!drag || !zones)
        return false;
    long bytes = 0, type = -1;
    const void* item = drag->first(bytes, type);
    dropKeySpan = spanAt(lastDragPoint.y);
    if (stackedDrop) {
        // One below the first file's range, because the loop adds 1 before each item: three files
        // get velocities 1 to 2, 2 to 3 and 3 to 4 on the same key.
        dropLowVelocity = 0;
        dropHighVelocity = 1;
        dropKeySpan = 1;
    }
    long key = dropKey;
    bool first = true;
    for (long n = 0; n < draggedCount && item; ++n) {
        if (stackedDrop) {
            dropKeySpan = 0;
            ++dropLowVelocity;
            ++dropHighVelocity;
        }
        // Only files make zones: a text is no sample.
        if (type == 0) {
            TQSampleZone* zone =
                addZone(key, key + dropKeySpan, key, dropLowVelocity, dropHighVelocity, static_cast<const char*>(item));
            if (first)
                selected = zone;
            first = false;
        }
        item = drag->next(bytes, type);
        // Runs for skipped items too, so a text among the files leaves its keys empty.
        if (!stackedDrop)
            key += dropKeySpan + 1;
    }
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    dropPreview = false;
    setDirty(true);
    return true;
}

bool TQMappingEditor::onDrop(void** paths, long count, long, CPoint& where, std::vector<TQSampleZone*>* added) {
    if (zones && paths && count > 0) {
        // With listDropSpan 11 and listDropRootOffset 5, a list dropped on key 36 makes zones 36
        // to 47 with root 41, then 48 to 59 with root 53.
        long key = pixtokey(long(where.x));
        for (long n = 0; n < count; ++n) {
            TQSampleZone* zone =
                addZone(key, key + listDropSpan, key + listDropRootOffset, 0, 127, static_cast<const char*>(paths[n]));
            // These pointers are borrowed, as the zones belong to the list. This path neither
            // changes selected nor tells the listener.
            if (added)
                added->push_back(zone);
            key += listDropSpan + 1;
        }
    }
    setDirty(true);
    return true;
}

bool TQMappingEditor::onDrop(void** paths, long count, long kind, CPoint& where) {
    return onDrop(paths, count, kind, where, nullptr);
}

// A null control counts as tag -1 and, like an unknown tag, brings up the message box, so a new
// child reporting here needs its tag added.
void TQMappingEditor::valueChanged(CControl* control) {
    const long tag = control ? control->getTag() : -1;
    if (tag == 0 || tag == 1 || tag == 2)
        setDirty(true);
    else
        TQMSGBOX("unknown value in patternvaluechanged : val:");
}
