/*
 * Splits the view's rectangle into graph, header and loop strip, paints a table into them and
 * turns mouse and wheel input into table writes. The table's flag word helps to choose the painter
 * and the meaning of a press, so most paths start by reading it. A press stores the mode and start
 * of a drag, moves act on that stored state, and the release ends the drag. Edits mark the view
 * dirty and, in filled-graph mode, render the curve's buffer again, while update polls the table
 * for changes made elsewhere. Painting and freehand drawing hold the table's reader lock, so a
 * successful aquirelock has to be paired with releaselock.
 */
#include "models/views/TQTableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSync.h"
#include "gui/TQColours.h"
#include "gui/TQFrame.h"
#include "gui/TQRawBlit.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// The mask tells button bits from modifier bits in the same word, so a move with only shift held
// counts as having no button.
constexpr long kMouseButtons = kMouseLeft | kMouseMiddle | kMouseRight;
constexpr long kBeatsPerBar = 4;

// The grey of the beat labels: drawn opaque (its alpha byte is 0).
constexpr CColor kLabelGrey{25, 25, 25, 255};

// Maps a value into 0 to 1 within the table's range: with min -10 and max 10, 5 gives 0.75. A
// range of zero gives 0 instead of a division by zero, and values outside the range stop at the
// nearer end.
float relativeOf(const TQTable& t, float v) {
    const float range = t.max - t.min;
    return range != 0.0f ? clip01((v - t.min) / range) : 0.0f;
}

// Joins the points in order, as one stroke of segments.
void polyline(CDrawContext* c, const std::vector<CPoint>& points) {
    if (points.size() < 2)
        return;
    // drawLines takes a start and an end for each segment, so inner points are stored twice: A, B,
    // C becomes A, B, B, C and counts as two segments.
    std::vector<CPoint> ends;
    ends.reserve(2 * (points.size() - 1));
    for (std::size_t i = 1; i < points.size(); ++i) {
        ends.push_back(points[i - 1]);
        ends.push_back(points[i]);
    }
    c->drawLines(ends.data(), long(points.size() - 1));
}

}  // namespace

// A NaN fails both comparisons and comes back unchanged, so callers that may have one must catch
// it themselves.
float clip01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The table is still null here, so the display bits read as 0 and the graph takes the whole
// rectangle until setTable lays the view out again.
TQTableView::TQTableView(CRect size, CControlListener* l, int t, TQFrame* f, bool layout)
    : TQControl(size, l, t, f), drawer(size), layoutState(layout) {
    graph = size;
    setViewSize(size);
}

// The lock goes first, so that no reader is held on the table during the teardown. Children are
// released with forget, the drag's copy is deleted, and the table itself is left to its owner.
TQTableView::~TQTableView() {
    lock.reset();
    for (TQControl*& child : children)
        if (child) {
            child->forget();
            child = nullptr;
        }
    delete editCopy;
    editCopy = nullptr;
}

// Without a table the bits are 0, which turns each optional strip and mode off and lets the layout
// run before a table is set.
uint32_t TQTableView::displayBits() const { return table ? table->flags.load(std::memory_order_relaxed) : 0u; }

// Scales the relative value back to the table's range: min -10, max 10 and a relative 0.75 give 5.
// The table must not be null.
float TQTableView::cellValue(unsigned long i) const {
    return table->min + table->getValueRelative(i) * (table->max - table->min);
}

bool TQTableView::hasButton(long buttons) const { return (buttons & kMouseButtons) != 0; }

void TQTableView::setTable(TQTable* t) {
    // The reader belongs to the old table, so it is released before the pointer changes.
    lock.reset();
    table = t;
    // setViewSize takes a non-const reference, so it gets a copy and not the member it may itself
    // be updating.
    CRect r = size;
    setViewSize(r);
    if (t && (displayBits() & kTQTableViewWatchValues))
        values.resize(t->size);
}

void TQTableView::setColors(CColor curve, CColor background, CColor fill) { drawer.setColors(curve, background, fill); }

void TQTableView::setViewSize(CRect& r, bool invalid) {
    TQControl::setViewSize(r, invalid);
    const uint32_t bits = displayBits();
    graph = r;
    header = headerBox = loopStrip = CRect();
    // The header is cut from the top before the loop strip is cut from the bottom, and the drawer
    // gets what is left. A view from 0 to 100 with a header and a strip of 10 leaves the graph 8
    // to 90.
    if (bits & kTQTableViewHeader) {
        header = {r.left, r.top, r.right, r.top + 8};
        graph.top = r.top + 8;
        if (showHeaderBox)
            headerBox = {graph.right + 2, header.top, graph.right + 12, header.bottom};
    }
    const CCoord strip = table ? CCoord(table->loopStripHeight) : 0;
    if ((bits & kTQTableViewLoopStrip) && strip >= 1) {
        graph.bottom -= strip;
        loopStrip = {graph.left, graph.bottom, graph.right, graph.bottom + strip};
    }
    drawer.setSize(graph);
}

long TQTableView::getOptimalWidth() const {
    const long w = long(size.right - size.left);
    const long n = table ? long(table->size) : 0;
    if (n <= 0)
        return w;
    long m = w - 3 * n + 2;
    // Up to a multiple of n (towards plus infinity).
    const long rest = ((m % n) + n) % n;
    // The remainder was made non-negative above, because % keeps the sign of m. For m = -5 and n =
    // 16 it is 11, so 5 is added and m becomes 0; an exact multiple stays as it is.
    if (rest != 0)
        m += n - rest;
    return 3 * (m - 1) + 2;
}

// Drops any reader still held, takes a new one and only then tests the busy flag. On failure
// nothing stays locked, so callers release only after a true result.
bool TQTableView::aquirelock() {
    lock.reset();
    if (!table)
        return false;
    lock.emplace(*table);
    if (!*lock || (table->flags.load() & kTQTableBusy)) {
        lock.reset();
        return false;
    }
    return true;
}

// Positions beyond the graph's sides stop at the first or last cell, so a drag may leave the view.
// The result keeps its fraction, which callers cut off when they need a whole cell.
float TQTableView::cellAt(CCoord x) const {
    const unsigned long n = table ? table->size : 0;
    if (n == 0 || graph.right <= graph.left)
        return 0.0f;
    if (x < graph.left)
        return 0.0f;
    if (x > graph.right)
        return float(n - 1);
    const float width = float(graph.right - graph.left), offset = float(x - graph.left);
    const uint32_t bits = displayBits();
    // Bars with cell lines spread the whole table over the width, so zoom and scroll are left out:
    // 16 cells over 160 pixels put offset 80 at cell 8.
    if ((bits & kTQTableViewCellLines) && !(bits & kTQTableViewCurve))
        return float(n) * offset / width;
    // The zoomed section has a whole number of cells, and scrollX shares out the hidden ones. With
    // 16 cells, zoomX 0.5 and scrollX 1, 8 are visible, and the middle of the graph is 4 + 8 =
    // cell 12.
    const float visible = std::trunc((1.0f - zoomX) * float(n));
    return visible * offset / width + (float(n) - visible) * scrollX;
}

// The inverse of the height formula in drawPolyline, so a drawn curve passes under the mouse; the
// two must change together. With height 100, zoomY 0.2 and scrollY 0.5, z is 200, and a point 50
// above the bottom gives (50 + 50) / 200 = 0.5.
float TQTableView::valueAt(CCoord y) const {
    if (y > graph.bottom)
        return 0.0f;
    if (y < graph.top)
        return 1.0f;
    const float h = float(graph.bottom - graph.top);
    if (h <= 0.0f)
        return 0.0f;
    const float z = (zoomY * 5.0f + 1.0f) * h;
    return (float(graph.bottom - y) + (z - h) * (1.0f - scrollY)) / z;
}

// ---- the filled graph

void TQTableView::updateGraphBuffer() {
    float g = glideSource ? *glideSource : 0.0f;
    // Remembering the glide used here keeps update from rendering again until the source changes.
    lastGlide = g;
    const unsigned long n = table ? table->size : 0;
    const long W = long(drawer.rect.right - drawer.rect.left);
    if (n == 0 || W < 1 || !drawer.buffer)
        return;
    float* out = drawer.buffer;
    // Each cell gets the same whole number of columns. A width of 100 with 16 cells gives 6 each,
    // and the 4 columns left over repeat the last value in the final loop.
    const long p = W / long(n);
    g = g >= 0.0f ? std::min(g, 1.0f) : 0.0f;  // a glide outside 0..1 (or NaN) ramps no further
    // The glide decides how many of a cell's columns ramp up from the previous value: 0.5 of 6
    // columns is 3, which take 0, 1/3 and 2/3 of the step before the rest hold the new value. The
    // first cell ramps from 0. With s = 0 the ramp loop does not run, so nothing is divided by
    // zero.
    const long s = long(g * float(p));
    long column = 0;
    float previous = 0.0f, last = 0.0f;
    for (unsigned long i = 0; i < n; ++i) {
        const float r = table->getValueRelative(i);
        for (long k = 0; k < s; ++k)
            out[column++] = previous + (r - previous) * float(k) / float(s);
        for (long k = s; k < p; ++k)
            out[column++] = r;
        previous = last = r;
    }
    for (; column < W; ++column)
        out[column] = last;
    if (displayBits() & kTQTableViewBipolar)
        drawer.bufferDrawFillBipolarRaw();
    else
        drawer.bufferDrawFillRaw(0);
}

void TQTableView::renderIfFilled() {
    if (displayBits() & kTQTableViewFilledGraph)
        updateGraphBuffer();
}

void TQTableView::drawAntiAliased(CDrawContext* c) {
    const bool hadPixels = drawer.rawBlit->pixels != nullptr;
    drawer.rawBlit->draw(c, graph, CPoint());
    if (!hadPixels) {
        updateGraphBuffer();
        drawer.rawBlit->draw(c, graph, CPoint());
    }
}

// ---- drawing

void TQTableView::draw(CDrawContext* c) {
    if (!isVisible() || !table || !c)
        return;
    // A busy table skips this pass and leaves the dirty flag as it was, so a pending redraw is not
    // lost.
    if (!aquirelock())
        return;
    const unsigned long n = table->size;
    if (n == 0) {
        releaselock();
        return;
    }
    if (needsFirstRender) {
        // The flag is cleared before the call so the first pass happens once. Any dirty mark that
        // update sets is cleared again at the end of this draw.
        needsFirstRender = false;
        update(nullptr);
    }
    if (displayBits() & kTQTableViewFilledGraph)
        drawAntiAliased(c);
    else if (stepBitmap)
        drawBitmaps(c, n);
    else
        drawVector(c, n);
    releaselock();
    setDirty(false);
}

void TQTableView::drawRect(CDrawContext* c, const CRect& r) {
    if (!c || !checkUpdate(r) || !isVisible())
        return;
    // The other modes repaint in full; only the filled graph has an offscreen image from which a
    // damaged part can be copied.
    if (!(displayBits() & kTQTableViewFilledGraph)) {
        draw(c);
        return;
    }
    TQRawBlit* image = drawer.rawBlit;
    // Read before the draw, because an offscreen that exists only afterwards has not yet been
    // filled from the table.
    const bool hadOffscreen = image->offscreen != nullptr;
    image->draw(c, graph, CPoint());
    if (needsFirstRender || !hadOffscreen) {
        needsFirstRender = false;
        updateGraphBuffer();
    }
    if (!image->offscreen)
        return;
    // The part is cut to the view and the graph, and its source offset is counted from the graph's
    // corner: with the graph at left 20, a part starting at 50 is copied from column 30.
    CRect part = r;
    part.bound(size);
    part.bound(graph);
    if (!part.isEmpty())
        image->offscreen->copyFrom(c, part, CPoint{part.left - graph.left, part.top - graph.top}, false, -1);
}

void TQTableView::drawBitmaps(CDrawContext* c, unsigned long n) {
    const CCoord w = (size.right - size.left) / CCoord(n), h = size.bottom - size.top;
    const bool integer = (table->flags.load() & kTQTableIntegerMode) != 0;
    // Integer tables wider than one step use the value itself as the frame: min -2 and value 3
    // show frame 5. Others, including on/off tables with a range of 1, spread the relative value
    // over all frames, so 1 shows the last one and 0.5 of 16 frames gives 7.5, cut to 7.
    const bool byValue = integer && table->max - table->min > 1.0f;
    const long readCell = long(table->readPos.load(std::memory_order_relaxed));
    const long frames = std::max<long>(frameCount, 1);
    const uint32_t bits = displayBits();
    long previousTop = -1;
    std::vector<CPoint> levels;
    // One map entry is needed for each whole value, both ends included: 0 to 12 needs 13. A
    // smaller map is not used at all, which keeps the lookup below within its data.
    const unsigned long mapNeeded = (unsigned long)(std::fabs(table->max - table->min)) + 1;
    const bool mapped =
        integer && (bits & kTQTableViewConnectors) && valueMap && valueMap->data && valueMap->size >= mapNeeded;
    for (unsigned long i = 0; i < n; ++i) {
        long index =
            byValue ? std::lround(cellValue(i) - table->min) : long(float(frames - 1) * table->getValueRelative(i));
        // Frame counts and value ranges are set independently, so the index is held within the
        // strip of frames.
        index = std::clamp(index, 0L, frames - 1);
        CBitmap* bitmap = long(i) == readCell && currentStepBitmap ? currentStepBitmap : stepBitmap;
        CRect cell{size.left + CCoord(i) * w, size.top, size.left + CCoord(i + 1) * w, size.bottom};
        const CPoint offset = horizontalFrames ? CPoint{index * w, 0} : CPoint{0, index * h};
        if (getTransparency())
            bitmap->drawTransparent(c, cell, offset);
        else
            bitmap->draw(c, cell, offset);
        // Fractional tables get a vertical stroke at the left edge of each cell, from the previous
        // level to this one. The first cell has no previous level, which -1 marks.
        if ((bits & kTQTableViewConnectors) && !integer) {
            const long top = long(size.bottom) - long(table->getValueRelative(i) * float(h));
            if (previousTop >= 0) {
                c->setFrameColor(stepLineColor);
                c->moveTo({cell.left, previousTop});
                c->lineTo({cell.left, top});
            }
            previousTop = top;
        }
        if (mapped) {
            const long v = std::clamp(std::lround(cellValue(i) - table->min), 0L, long(mapNeeded - 1));
            levels.push_back({cell.left + w / 2, size.bottom - CCoord(valueMap->data[v])});
        }
    }
    // The mapped levels are joined only after the loop, so that later frames cannot cover the
    // line.
    if (levels.size() >= 2) {
        c->setFrameColor(stepLineColor);
        polyline(c, levels);
    }
}

// The numbered steps are also the stacking order, since later ones paint over earlier ones; the
// play position comes last and stays visible. The caller holds the lock and has ruled out an empty
// table.
void TQTableView::drawVector(CDrawContext* c, unsigned long n) {
    const uint32_t bits = displayBits();
    const CCoord h = graph.bottom - graph.top;
    c->setLineWidth(1);
    c->setLineStyle(kLineStyleSolid);
    // 1. background
    if (!(bits & kTQTableViewNoBackground)) {
        if (backgroundBitmap) {
            CRect r = size;
            backgroundBitmap->draw(c, r, CPoint());
        } else {
            c->setFillColor(backgroundColor);
            c->drawRect({size.left + 1, size.top + 1, size.right, size.bottom}, kStyleFilled);
        }
    }
    // 2. header box
    if ((bits & kTQTableViewHeaderBox) && !headerBox.isEmpty()) {
        c->setFrameColor(lineColor);
        c->drawRect(headerBox, kStyleStroked);
        const CCoord middle = (headerBox.top + headerBox.bottom) / 2;
        c->moveTo({headerBox.left, middle});
        c->lineTo({headerBox.right, middle});
    }
    // 3. zero and default lines
    const float z = zoomY * 5.0f + 1.0f;
    auto level = [&](float r) {
        return CCoord(float(graph.bottom) + (1.0f - z) * float(h) * (1.0f - scrollY) - r * float(h));
    };
    c->setFrameColor(lineColor);
    for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? showZeroLine : showDefaultLine))
            continue;
        // relativeOf limits the result, so a zero below the table's range counts as the bottom:
        // with min 1 and max 10, the zero line uses 0.
        const CCoord y = level(relativeOf(*table, k == 0 ? 0.0f : table->defaultValue));
        c->moveTo({graph.left, y});
        c->lineTo({graph.right, y});
    }
    // 4. overlay
    if (overlay && overlay->size > 0)
        drawPolyline(c, *overlay, false, bits);
    // 5. bars, or 6. the curve
    long playColumn = -1;
    if (!(bits & kTQTableViewCurve))
        drawBars(c, n, bits);
    else
        playColumn = drawPolyline(c, *table, true, bits);
    // Bars can leave the dashed style set, so width and style are put back before the grid is
    // drawn.
    c->setLineWidth(1);
    c->setLineStyle(kLineStyleSolid);
    // 7. beat grid
    if (bits & kTQTableViewBeatGrid)
        drawBeatGrid(c);
    // 8. labels
    if (bits & kTQTableViewHeader)
        drawLabels(c);
    // 9. loop region
    if ((bits & kTQTableViewLoopStrip) && !loopStrip.isEmpty()) {
        // The loop strip covers the whole table whatever the zoom: 16 cells over 160 pixels give
        // 10 pixels a cell, so a loop from 4 to 8 fills 40 to 80.
        const float scale = float(loopStrip.right - loopStrip.left) / float(n);
        c->setFillColor(markerColor);
        c->drawRect({loopStrip.left + CCoord(table->loopStart * scale), loopStrip.top,
                     loopStrip.left + CCoord(table->loopEnd * scale), loopStrip.bottom},
                    kStyleFilled);
    }
    // 10. play position
    if (playColumn >= 0) {
        c->setFrameColor(markerColor);
        c->moveTo({graph.left + playColumn, graph.top + 1});
        c->lineTo({graph.left + playColumn, graph.bottom - 1});
    }
}

void TQTableView::drawBars(CDrawContext* c, unsigned long n, uint32_t bits) {
    const CCoord width = graph.right - graph.left, count = CCoord(n);
    CCoord b, step;
    // The beat grid spaces the bars by 2 pixels, otherwise by 1. The n bars have n - 1 gaps
    // between them, hence the + 2: a width of 158 with 16 cells gives (158 - 32 + 2) / 16 = 8 and
    // a step of 10.
    if (bits & kTQTableViewBeatGrid) {
        b = (width - 2 * count + 2) / count;
        step = b + 2;
    } else {
        b = width / count - 1;
        step = b + 1;
    }
    const CCoord gh = graph.bottom - graph.top;
    const CCoord middle = graph.bottom - gh / 2;
    const long readCell = long(table->readPos.load(std::memory_order_relaxed));
    const bool highlight = (bits & kTQTableViewFollowRead) != 0;
    const CLineStyle lines = (bits & kTQTableViewDashed) ? kLineStyleOnOff : kLineStyleSolid;
    CCoord previousTop = 0;
    for (unsigned long i = 0; i < n; ++i) {
        // One row is held back, so a full value stays below the graph's top edge: in a height of
        // 100, 1 gives 99.
        const CCoord height = CCoord(table->getValueRelative(i) * float(gh - 1));
        const CCoord x0 = graph.left + 1 + CCoord(i) * step, x1 = graph.left + b + 2 + CCoord(i) * step;
        CRect bar{x0, graph.bottom - height, x1, graph.bottom};
        // A bipolar bar runs between the middle and the cell's level. Taking the smaller and
        // larger coordinate keeps the rectangle upright for values on either side.
        if (bits & kTQTableViewBipolar)
            bar = {x0, std::min(middle, graph.bottom - height), x1, std::max(middle, graph.bottom - height)};
        if (barBitmap) {
            if (bits & kTQTableViewBarsTransparent)
                barBitmap->drawTransparent(c, bar, CPoint());
            else
                barBitmap->draw(c, bar, CPoint());
        } else {
            // While following the read position, only the cell being read keeps the bar colour and
            // the others take the marker colour; otherwise all use the bar colour.
            c->setFillColor(!highlight || long(i) == readCell ? barColor : markerColor);
            c->drawRect(bar, kStyleFilled);
        }
        const CCoord top = graph.bottom - height;
        if ((bits & kTQTableViewConnectors) && i > 0) {
            c->setLineStyle(lines);
            c->setFrameColor(stepLineColor);
            c->moveTo({x0, previousTop});
            c->lineTo({x0, top});
        }
        previousTop = top;
    }
    if (bits & kTQTableViewCellLines) {
        c->setLineStyle(lines);
        c->setFrameColor(lineColor);
        for (unsigned long i = 1; i < n; ++i) {
            const CCoord x = graph.left + CCoord(i) * step;
            c->moveTo({x, graph.top + 1});
            c->lineTo({x, graph.bottom});
        }
    }
}

long TQTableView::drawPolyline(CDrawContext* c, TQTable& source, bool curve, uint32_t bits) {
    const CCoord width = graph.right - graph.left, h = graph.bottom - graph.top;
    if (width <= 0 || h <= 0)
        return -1;
    // The curve shows a section of whole cells, moved by scrollX. With 16 cells, a width of 160
    // and both zoomX and scrollX at 0.5, it shows 8 cells, starts at 4 and advances 0.05 per
    // column.
    const float visible = std::trunc((1.0f - zoomX) * float(source.size));
    const float step = visible / float(width);
    float position = (float(source.size) - visible) * scrollX;
    const float z = zoomY * 5.0f + 1.0f;
    const float read = table->readPos.load(std::memory_order_relaxed);
    long playColumn = -1;
    std::vector<CPoint> points;
    points.reserve(std::size_t(width));
    for (CCoord x = 0; x < width; ++x, position += step) {
        // zoomY stretches the curve and scrollY picks the part in view. With height 100, zoomY 0.2
        // and scrollY 0.5, z is 2, so 0.25 lands on the bottom edge and 0.75 on the top. Values
        // outside that band are clamped to the edges.
        float above = z * float(h) * source.getValueRelative(position) + (1.0f - z) * float(h) * (1.0f - scrollY);
        above = std::clamp(above, 0.0f, float(h));
        points.push_back({graph.left + x, graph.bottom - CCoord(above)});
        // Takes the first column within one step of the read position. If the read position is
        // scrolled out of view, the result stays -1 and no marker is drawn.
        if (curve && (bits & kTQTableViewFollowRead) && playColumn < 0 && std::fabs(position - read) < step)
            playColumn = long(x);
    }
    c->setLineStyle(kLineStyleSolid);
    c->setLineWidth(curve ? 2 : 1);
    c->setFrameColor(curve ? barColor : lineColor);
    polyline(c, points);
    if (curve && (bits & kTQTableViewFilledCurve)) {
        c->setLineWidth(1);
        for (const CPoint& p : points) {
            c->moveTo(p);
            c->lineTo({p.x, graph.bottom});
        }
    }
    c->setLineWidth(1);
    return playColumn;
}

void TQTableView::drawBeatGrid(CDrawContext* c) {
    const float length = table->length;
    const float visible = (1.0f - zoomX) * length;
    const float width = float(graph.right - graph.left);
    if (!(visible > 0.0f) || width <= 0.0f)
        return;  // no beats to show
    const float first = (length - visible) * scrollX;
    const double* sync = getSyncValues();
    float d = 0.0f;
    // Looks from index 7 down for the first sync value whose lines are at least 16 pixels apart.
    // With 4 units visible over 160 pixels, 0.25 gives 10 and is passed over, while 0.5 gives 20
    // and is taken.
    for (int k = 7; k >= 1; --k)
        if (width * float(sync[k]) / visible >= 16.0f) {
            d = float(sync[k]);
            break;
        }
    float spacing = width * d / visible;
    // When no value fitted, spacing is 0 and doubling would never end, so it starts at 1 and grows
    // to 2, 4 and 8.
    if (!(spacing > 0.0f))
        spacing = 1.0f;
    while (spacing < 8.0f)
        spacing *= 2.0f;
    float x = float(graph.left);
    // Shifts the first line to the next multiple of d. If the section starts at 5 and d is 2, that
    // is 2.5 spacings, so the line falls half a spacing in, at 6.
    if (d > 0.0f) {
        const float beats = first / d;
        x += (1.0f - (beats - std::floor(beats))) * (width * d / visible);
    }
    c->setFrameColor(lineColor);
    for (; x < float(graph.right); x += spacing) {
        c->moveTo({CCoord(x), graph.top});
        c->lineTo({CCoord(x), graph.bottom});
    }
}

void TQTableView::drawLabels(CDrawContext* c) {
    c->setFillColor(TQLIB::getTQColor(kTQColour10));
    c->drawRect(header, kStyleFilled);
    const float length = table->length;
    const float visible = (1.0f - zoomX) * length;
    const float width = float(header.right - header.left);
    if (visible > 0.0f && width > 0.0f) {
        const float first = (length - visible) * scrollX;
        const float perBeat = width / visible;
        if (font)
            c->setFont(font, fontSize);
        // Clipping keeps the text inside the header; it is reset after the loop so that it does
        // not cut off later drawing.
        c->setClipRect(header);
        for (long beat = long(std::ceil(first)); float(beat) < first + visible; ++beat) {
            // Beats count from 0 but are shown from 1: beat 5 is bar 2, beat 2, written as 2.2.
            const long bar = beat / kBeatsPerBar + 1, inBar = beat % kBeatsPerBar + 1;
            char text[32];
            bool black = true;
            // Bar starts are labelled at any zoom. Other beats appear only above 20 pixels a beat,
            // first as the beat alone and above 30 with the bar in front, so that the labels have
            // room.
            if (inBar == 1) {
                std::snprintf(text, sizeof text, "%ld", bar);
            } else if (perBeat <= 20.0f) {
                continue;
            } else if (perBeat <= 30.0f) {
                std::snprintf(text, sizeof text, "%ld", inBar);
                black = false;
            } else {
                std::snprintf(text, sizeof text, "%ld.%ld", bar, inBar);
                black = false;
            }
            const CCoord x = header.left + CCoord((float(beat) - first) * perBeat);
            CRect r{x - 3, header.top, x - 3 + 16, header.bottom};
            r.bound(header);
            c->setFontColor(black ? kBlackCColor : kLabelGrey);
            c->drawString(text, r, 0, kAlignLeft);
        }
        c->resetClipRect();
    }
    c->setFrameColor(kBlackCColor);
    c->drawRect(header, kStyleStroked);
}

// ---- refresh

void TQTableView::update(CDrawContext* c) {
    // Nothing is polled while hidden; the remembered values stay old, so a change made meanwhile
    // is noticed at the first update after the view is shown.
    if (!isVisible())
        return;
    const uint32_t bits = displayBits();
    // layoutState is kept opposite to the flag bit, so finding them equal means the bit has
    // flipped. The state is then inverted and the rectangles are laid out again, once per flip.
    if (layoutState == ((bits & kTQTableViewLayoutSwitch) != 0)) {
        layoutState = !layoutState;
        CRect r = size;
        setViewSize(r);
    }
    for (TQControl* child : children)
        if (child)
            child->update(c);
    if (table) {
        if (bits & kTQTableViewFollowRead) {
            const float read = table->readPos.load(std::memory_order_relaxed);
            if (read != lastReadPos) {
                lastReadPos = read;
                renderIfFilled();
                setDirty(true);
            }
        }
        if (glideSource && *glideSource != lastGlide) {
            lastGlide = *glideSource;
            renderIfFilled();
            setDirty(true);
        }
        const unsigned long row = table->getYChange();
        if (row != lastRow) {
            lastRow = row;
            setDirty(true);
        }
    }
    updateInfo();
    // The data test covers a watch bit set after setTable, when values was never sized, and the
    // smaller count covers a table that has since changed size. Storing each difference means that
    // only new changes cause the next redraw.
    if (table && (bits & kTQTableViewWatchValues) && values.data) {
        const unsigned long count = std::min<unsigned long>(values.size, table->size);
        bool changed = false;
        for (unsigned long i = 0; i < count; ++i) {
            const float v = cellValue(i);
            if (v != values.data[i]) {
                values.data[i] = v;
                changed = true;
            }
        }
        if (changed)
            setDirty(true);
    }
}

// ---- mouse, wheel, commands

void TQTableView::clearLoopFlags() { loopDrag = dragLoopStart = dragLoopEnd = moveLoop = false; }

// Cases are tried in a fixed order and the first match wins: header box, menu, loop strip, toggle,
// child control, drawing. Only the loop strip and drawing set dragging, so onMouseMoved ignores
// moves after the other cases.
MouseResult TQTableView::onMouseDown(CPoint& p, const long& buttons, unsigned touch) {
    const uint32_t bits = displayBits();
    if (!getMouseableArea().pointInside(p) || !isVisible() || !table || !(bits & kTQTableViewEditable))
        return kMouseNotHandled;
    const unsigned long n = table->size;
    // 1, 2: the header box tells the listener.
    mousePoint = p;
    if (!headerBox.isEmpty() && headerBox.pointInside(p)) {
        if (listener)
            listener->valueChanged(this);
        return kMouseHandledNoTracking;
    }
    // 3: the menu.
    if ((buttons & (kMouseRight | kKeyCommand)) && menu) {
        menu->setVisible(true);
        menu->setAdditionalID(tag);
        menu->setAdditionalIDOffset(long(cellAt(p.x)));
        // The menu's area is one cell wide; at least 1 is used as the count so that an empty table
        // does not divide by zero.
        const CCoord count = n ? CCoord(n) : 1;
        CRect area{p.x, size.top, p.x + (size.right - size.left - 2 * count + 2) / count, size.bottom};
        CPoint where = p;
        menu->showModal(TQModalMode(2), &where, tag, &area, false);
        return kMouseHandledNoTracking;
    }
    const bool onLoop = (bits & kTQTableViewLoopStrip) && !loopStrip.isEmpty() && loopStrip.pointInside(p);
    const bool toggles = (bits & kTQTableViewToggle) != 0;
    TQControl* child = nullptr;
    for (TQControl* candidate : children)
        if (candidate && candidate->hitTest(p)) {
            child = candidate;
            break;
        }
    // 4: an undo step, unless the press is a child's.
    if (onLoop || toggles || !child)
        TQBeginEditChunkClass(table);
    // 5, 6: the loop region.
    dragPoint = p;
    clearLoopFlags();
    if (onLoop) {
        loopDrag = true;
        const float cell = cellAt(p.x), s = table->loopStart, e = table->loopEnd;
        if (cell < s) {
            dragLoopStart = true;
        } else if (cell > e) {
            dragLoopEnd = true;
        } else {
            // Where the press falls within the loop chooses what moves. In a loop from 4 to 8,
            // cell 4.5 gives 0.125 and drags the start, 7.5 gives 0.875 and drags the end, and 6
            // moves the whole loop. In an empty loop hit exactly, 0 / 0 fails both tests and also
            // moves it.
            const float f = (cell - s) / (e - s);
            if (f < 0.2f)
                dragLoopStart = true;
            else if (f > 0.8f)
                dragLoopEnd = true;
            else {
                moveLoop = true;
                loopDragCell = int32_t(cell);
            }
        }
        dragging = true;
        return kMouseHandled;
    }
    // 7: toggling.
    if (toggles) {
        // The fraction is cut off so that the read and the write address the same whole cell.
        // Returning without tracking makes one press flip one cell once.
        const float cell = std::trunc(cellAt(dragPoint.x));
        table->setValueRelative(cell, table->getValueRelative(cell) == 0.0f ? 1.0f : 0.0f);
        setDirty(true);
        renderIfFilled();
        return kMouseHandledNoTracking;
    }
    // 8: a child control.
    if (child)
        return child->onMouseDown(p, buttons, touch);
    // 9, 10: drawing starts at the press, or the all-cells drag takes its base values.
    pressedCell = (unsigned long)cellAt(p.x);
    pressedValue = valueAt(p.y);
    if (buttons & kKeyOption) {
        dragValue = 0.0f;
        if (!editCopy)
            editCopy = new TQTable(table->context, n);
        // The copy is sized to the table and refilled at each such press, so the drag works from
        // the values as they were when it began.
        editCopy->setSize(n, kTQTableCopyFresh);
        for (unsigned long i = 0; i < n && i < editCopy->size; ++i)
            editCopy->setValueRelative(i, table->getValueRelative(i));
        allCellsDrag = true;
    } else {
        table->setValueRelative(pressedCell, pressedValue);
    }
    // 11, 12
    showInfo();
    dragging = true;
    fineDrag = (buttons & kKeyShift) != 0;
    lineDrag = (buttons & kKeyControl) != 0;
    if (fineDrag)
        dragValue = table->getValueRelative(cellAt(dragPoint.x));
    if (mouseFlag)
        *mouseFlag = 1.0f;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQTableView::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    if (!dragging || !table)
        return kMouseHandled;
    const CCoord dx = p.x - mousePoint.x, dy = p.y - mousePoint.y;
    // mousePoint holds the last event's position and dragPoint adds up the differences. The
    // earlier x is kept so that freehand drawing can cover the whole distance moved.
    mousePoint = p;
    const CCoord previousX = dragPoint.x;
    dragPoint.x += dx;
    dragPoint.y += dy;
    if (allCellsDrag && editCopy) {
        // y grows downwards, so the factor is negative: 50 pixels up add 0.1.
        dragValue += float(dy) * -0.002f;
        const unsigned long n = std::min<unsigned long>(table->size, editCopy->size);
        // Each move adds the total offset to the copy, not to the table, so clipping does no
        // lasting harm: 0.9 raised by 0.3 stops at 1 and returns to 0.9 when the mouse goes back.
        for (unsigned long i = 0; i < n; ++i)
            table->setValueRelative(i, clip01(editCopy->getValueRelative(i) + dragValue));
        setDirty(true);
        renderIfFilled();
        return kMouseHandled;
    }
    if (fineDrag) {
        dragValue += float(dy) * -0.002f;
        table->setValueRelative(pressedCell, dragValue);
        setDirty(true);
        renderIfFilled();
        return kMouseHandled;
    }
    if (loopDrag) {
        if (!hasButton(buttons)) {
            clearLoopFlags();
            loopDragCell = 0;
            return kMouseHandled;
        }
        long s = long(table->loopStart), e = long(table->loopEnd);
        const long cell = long(cellAt(dragPoint.x)), size = long(table->size), m = table->minLoopLength;
        if (dragLoopStart)
            s = cell;
        if (dragLoopEnd)
            e = cell;
        if (moveLoop) {
            // A whole-loop drag goes by cells moved since the last event, so the cell is stored
            // again after each step.
            s += cell - loopDragCell;
            e += cell - loopDragCell;
            loopDragCell = int32_t(cell);
        }
        // Keeps the loop at its minimum length by pushing the end first and then, at the table's
        // edge, the start. With size 16 and minimum 4, 10 to 11 becomes 10 to 14, and 15 to 16
        // becomes 12 to 16.
        if (e - s < m) {
            e = std::min(s + m, size);
            if (e - s < m)
                s = std::max(e - m, 0L);
        }
        if (s >= 0 && s <= size)
            table->setLoopS(float(s));
        if (e >= 0 && e <= size)
            table->setLoopE(float(e));
        setValue(0.0f);
        if (listener)
            listener->valueChanged(this);
        setDirty(true);
        renderIfFilled();
        return kMouseHandled;
    }
    // Drawing, while the cells can be read.
    if (!aquirelock())
        return kMouseHandled;
    if (!hasButton(buttons)) {
        clearLoopFlags();
        dragging = false;
    }
    const float y = valueAt(dragPoint.y);
    if (lineDrag) {
        const long cell = long(cellAt(dragPoint.x)), from = long(pressedCell);
        if (cell == from) {
            pressedValue = y;
            table->setValueRelative(pressedCell, y);
        } else {
            // Draws a straight ramp from the pressed cell, which keeps its own value, to the cell
            // under the mouse. From cell 2 at 0.2 to cell 6 at 1, cells 3 to 6 get 0.4, 0.6, 0.8
            // and 1.
            const long k = std::abs(cell - from), dir = cell > from ? 1 : -1;
            for (long i = 1; i <= k; ++i)
                table->setValueRelative((unsigned long)(from + dir * i),
                                        pressedValue + float(i) * (y - pressedValue) / float(k));
        }
    } else {
        // A fast move can jump over cells, so each cell between the last x and this one gets the
        // value. Taking the smaller x first lets the loop run upwards in both directions.
        const long a = long(cellAt(std::min(previousX, dragPoint.x))),
                   b = long(cellAt(std::max(previousX, dragPoint.x)));
        for (long cell = a; cell <= b; ++cell)
            table->setValueRelative(float(cell), y);
    }
    setDirty(true);
    renderIfFilled();
    releaselock();
    return kMouseHandled;
}

MouseResult TQTableView::onMouseUp(CPoint&, const long& buttons, unsigned) {
    dragging = false;
    allCellsDrag = false;
    if (frame) {
        // The info's hiding is scheduled from the frame's clock, and -1 cancels a pending show.
        hideTime = frame->clock + frame->infoHideDelay;
        showTime = -1;
    }
    // A loop press returns before mouseFlag is raised, so this path can leave without lowering it.
    if (loopDrag && !hasButton(buttons)) {
        clearLoopFlags();
        loopDragCell = 0;
        return kMouseHandled;
    }
    if (!hasButton(buttons))
        clearLoopFlags();
    if (mouseFlag)
        *mouseFlag = 0.0f;
    setDirty(true);
    renderIfFilled();
    return kMouseHandled;
}

void TQTableView::onMouseCancelled(unsigned) {
    dragging = false;
    allCellsDrag = false;
}

MouseResult TQTableView::onMouseEntered(CPoint&, const long&) {
    if (frame) {
        showTime = frame->clock + frame->infoShowDelay;
        hideTime = -1;
    }
    return kMouseHandled;
}

MouseResult TQTableView::onMouseExited(CPoint&, const long&) {
    if (frame) {
        // During a drag the mouse may leave the view without hiding the info; onMouseUp schedules
        // that instead.
        if (!dragging)
            hideTime = frame->clock + frame->infoHideDelay;
        showTime = -1;
    }
    return kMouseHandled;
}

bool TQTableView::onWheel(const CPoint& p, const float& distance, const long& buttons) {
    if (!size.pointInside(p) || !isVisible() || !table || !(displayBits() & kTQTableViewEditable) || table->size == 0)
        return false;
    const unsigned long cell = (unsigned long)cellAt(p.x);
    if (table->flags.load() & kTQTableIntegerMode) {
        // Integer tables move by one whole value in the wheel's direction, however large the
        // distance, and stop at the table's limits.
        const float v = std::trunc(std::round(cellValue(cell)) + (distance > 0.0f ? 1.0f : -1.0f));
        table->setValue(cell, std::clamp(v, table->min, table->max));
    } else {
        // A distance of 1 adds 0.05 * 0.35 = 0.0175 to the relative value; with shift it adds a
        // quarter of that.
        const float s = (buttons & kKeyShift) ? -0.0875f : -0.35f;
        table->setValueRelative(cell, table->getValueRelative(cell) + distance * -0.05f * s);
    }
    setDirty(true);
    renderIfFilled();
    return true;
}

// The sender's tag is the command. A button also reports its other values, and the test for
// exactly 1 keeps those from running the command a second time.
void TQTableView::valueChanged(CControl* c) {
    if (!c)
        return;
    const long command = c->getTag();
    switch (command) {
    case kTQTableViewCopy:
    case kTQTableViewPaste:
    case kTQTableViewRandomize:
    case kTQTableViewDefaultize:
        if (c->getValue() != 1.0f || !table)
            break;
        if (command == kTQTableViewCopy)
            table->copy();
        else if (command == kTQTableViewPaste)
            table->paste();
        else if (command == kTQTableViewRandomize)
            table->randomize();
        else
            table->defaultize();
        // The filled graph shows the new values at once.
        renderIfFilled();
        break;
    default: TQMSGBOX("unknown value innTQTableView valuechanged : val:"); break;
    }
    setDirty(true);
}
