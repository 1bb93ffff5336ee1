/*
 * Draws cables between pairs of points, read from external arrays, into two alpha layers: a static
 * one, and an overlay that holds the cable being dragged. Each update compares the arrays with the
 * saved copies and steps a small state machine: state 0 has all cables in the static layer, state
 * 1 redraws that layer without the dragged cable, and state 2 redraws just the overlay. A render
 * first refreshes the saved copies, then draws from them, and also records in a coarse index map
 * which cable passes through which cell, for hover lookups. Drawing to the screen copies the
 * layers.
 */
#include "graphviews/TQCableView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "foundation/TQLIB.h"
#include "graphviews/TQAlphaMaps.h"
#include "graphviews/TQAlphaPixel.h"
#include "gui/TQFrame.h"
#include "gui/TQGuiStartup.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using tqalpha::truncated;

namespace {

constexpr int kStatic = 0, kOverlay = 1;
// The stamps reach this far around their point: columns -1 to +5, rows -3 to +3 (shadow and
// core are 7 x 7); the end dots are 14 x 14, columns -6 to +7 and rows -8 to +5.
constexpr int kStampColumns = 5, kStampRows = 3;

// The shared sine curve at t (0 to 1): 0 at 0, 1 at 1.
float sineCurve(float t) {
    // Without a table the curve falls back to a straight line.
    if (curve.count < 2 || !curve.points)
        return t;
    const float p = t * curve.lastIndex;
    // Stopping at count - 2 lets t = 1, or a sum slightly above it, run along the last segment
    // instead of starting from the final point.
    const int j = std::clamp(truncated(p), 0, int(curve.count) - 2);
    return curve.points[j].value + (p - float(j)) * curve.points[j].delta;
}

// The sag factors' generator: x' = rem(int32(16807 x), 2^31 - 1), no added constant.
int32_t sagStep(int32_t x) { return int32_t(uint32_t(x) * 16807u) % 2147483647; }

// The smallest box around what a render drew.
struct Box {
    // Starts inverted, so left > right still holds at the end if nothing was added; render relies
    // on this to spot an empty result.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    void add(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0), top = std::min(top, y0), right = std::max(right, x1), bottom = std::max(bottom, y1);
    }
};

}  // namespace

// A drawn cable's ends with the number of cables drawn between them.
struct TQCableView::Bundle {
    int left, right, leftY, rightY;
    int uses;
};

TQCableView::TQCableView(const CRect& rect, CControlListener* l, int tag, TQFrame* f) : TQControl(rect, l, tag, f) {
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    layers[kStatic] = new TQBufferAlpha(width, height, f);
    layers[kOverlay] = new TQBufferAlpha(width, height, f);
    layers[kStatic]->setFillColor(kBrightBlue, 50);
    layers[kStatic]->setFillColorRight(kBrightBlue, 50);
    layers[kStatic]->fillStyle = 1;
    layers[kStatic]->clearAlpha();
    layers[kOverlay]->fillStyle = 1;
    // One entry more than the width, because render repeats a curve's last value behind its end.
    columnBuffer.assign(size_t(std::max(width, 0)) + 1, 0.0f);
    setMouseEnabled(false);
}

TQCableView::~TQCableView() {
    clearInternBuffer();
    delete layers[kStatic];
    delete layers[kOverlay];
}

// ---- data ----------------------------------------------------------------------------------------

void TQCableView::clearInternBuffer() {
    // Swapping with an empty vector releases the memory, which clear() need not do.
    for (std::vector<float>& copy : saved)
        std::vector<float>().swap(copy);
    std::vector<float>().swap(sagFactors);
}

// Keeps the pointers, not the data, so the arrays must stay valid until they are replaced here.
// All eight arrays are required, whereas style may be null. A missing array or a count of 0 resets
// the view to empty.
void TQCableView::setExternData(float* x1, float* y1, float* x2, float* y2, float* extra, unsigned n, float* red,
                                float* green, float* blue, float* style) {
    clearInternBuffer();
    float* const given[kArrays] = {x1, y1, x2, y2, extra, red, green, blue};
    const bool complete = std::all_of(std::begin(given), std::end(given), [](const float* a) { return a != nullptr; });
    if (n == 0 || !complete) {
        // Nothing to draw: the layers are emptied at once.
        std::fill(std::begin(source), std::end(source), nullptr);
        styleValue = nullptr;
        count = 0;
        state = 0;
        dragged = -1;
        for (int i : {kStatic, kOverlay}) {
            layers[i]->clearAlpha();
            region[i] = {};
        }
        setLayerOffscreen(layers[kStatic]->getContext());
        setDirty(true);
        return;
    }
    std::copy(std::begin(given), std::end(given), source);
    styleValue = style;
    count = n;
    // Until the next render the copies match nothing, so that every cable counts as changed.
    for (std::vector<float>& copy : saved)
        copy.assign(n, std::numeric_limits<float>::quiet_NaN());
    sagFactors.resize(n);
    sagFactors[0] = 0.98f;
    int32_t x = 645637;
    for (unsigned k = 1; k < n; ++k) {
        x = sagStep(x);
        // The remainder keeps its sign, so x * 2^-32 lies between -0.5 and 0.5 and the factor
        // between 0 and 1. The second cable gets x = -2033680829 and a factor of about 0.027. The
        // fixed seed gives a cable index the same sag each time data is set.
        sagFactors[k] = float(x) * 0x1p-32f + 0.5f;
    }
}

void TQCableView::saveLocal() {
    if (!hasData())
        return;
    for (int a = 0; a < kArrays; ++a)
        std::copy(source[a], source[a] + count, saved[a].begin());
    if (styleValue)
        savedStyle = *styleValue;
}

// Compares all eight arrays byte by byte, so a new colour counts as a change here, while
// getDirtyIndex looks at the end points alone.
bool TQCableView::isObjDirty() const {
    if (!hasData())
        return false;
    for (int a = 0; a < kArrays; ++a)
        if (std::memcmp(source[a], saved[a].data(), count * sizeof(float)) != 0)
            return true;
    return styleValue && *styleValue != savedStyle;
}

// Returns the first cable at or after from whose ends differ from the saved copies, or -1. Calling
// it again with the result + 1 tells whether a second cable moved.
int TQCableView::getDirtyIndex(int from) const {
    if (!hasData())
        return -1;
    for (uint32_t i = uint32_t(std::max(from, 0)); i < count; ++i)
        for (int a : {kX1, kY1, kX2, kY2})
            if (source[a][i] != saved[a][i])
                return int(i);
    return -1;
}

// ---- index map -----------------------------------------------------------------------------------

void TQCableView::setIndexResolution(unsigned cells) {
    cellSize = cells;
    resetIndexMap();
}

void TQCableView::resetIndexMap() {
    indexMap.clear();
    mapColumns = mapRows = 0;
    if (cellSize == 0)
        return;
    const int width = int(size.right - size.left), height = int(size.bottom - size.top);
    // The extra column and row give the far edge a cell: width 100 with cells of 10 makes 11
    // columns, so x = 100 falls into column 10. A cell value of -1 means no cable.
    mapColumns = std::max(width, 0) / int(cellSize) + 1;
    mapRows = std::max(height, 0) / int(cellSize) + 1;
    indexMap.assign(size_t(mapColumns) * size_t(mapRows), -1.0f);
}

void TQCableView::clearIndexMap() {
    std::vector<float>().swap(indexMap);
    mapColumns = mapRows = 0;
}

void TQCableView::setIndexPtr(float* x, float* y, float* result) {
    hoverX = x;
    hoverY = y;
    hoverResult = result;
}

float* TQCableView::cell(int col, int row) {
    if (col < 0 || row < 0 || col >= mapColumns || row >= mapRows)
        return nullptr;
    // Cells are stored column by column, the same layout that evaluateIndex computes for itself.
    return &indexMap[size_t(col) * size_t(mapRows) + size_t(row)];
}

void TQCableView::markCell(int col, int row, float value) {
    if (float* c = cell(col, row))
        *c = value;
}

float TQCableView::evaluateIndex(unsigned x, unsigned y) const {
    const long width = size.right - size.left, height = size.bottom - size.top;
    if (indexMap.empty() || height < 1 || long(x) > width || long(y) > height)
        return -1.0f;
    // y counts from the top but map rows count from the bottom: with height 100 and cells of 10, y
    // = 30 becomes 70, which is row 7. y = 0 is taken as 99, so it reads row 9 and not the extra
    // row 10.
    const long fromBottom = y == 0 ? height - 1 : height - long(y);
    const long col = long(x) / long(cellSize), row = fromBottom / long(cellSize);
    if (col >= mapColumns || row >= mapRows)
        return -1.0f;
    return indexMap[size_t(col) * size_t(mapRows) + size_t(row)];
}

// ---- update --------------------------------------------------------------------------------------

bool TQCableView::leftButtonHeld() const {
    const CFrame* f = getFrame();
    return f && f->getCurrentMouseButtons() == kMouseLeft;
}

void TQCableView::update(CDrawContext*) {
    if (!isVisible())
        return;
    if (!indexMap.empty() && hoverResult && hoverX && hoverY) {
        *hoverResult = -1.0f;
        const int width = int(size.right - size.left), height = int(size.bottom - size.top);
        const int x = truncated(*hoverX), y = truncated(*hoverY);
        if (x >= 0 && x <= width && y >= 0 && y <= height) {
            // The hover position is used without a flip, so hoverY counts from the bottom like the
            // map rows, unlike the y of evaluateIndex.
            const float* c = cell(x / int(cellSize), (y == height ? height - 1 : y) / int(cellSize));
            *hoverResult = c ? *c : -1.0f;
        }
    }
    // State 1 does not outlast an update: the static layer is redrawn without the dragged cable
    // and the overlay follows at once. The loop ends because a step taken in state 1 leads to
    // state 0 or 2.
    do
        changeStep();
    while (state == 1);
}

// Advances the drag by one step. While the button is up, or the drag is blocked, any change
// redraws all cables in the static layer; otherwise the state decides which layer is redrawn. A
// block lasts until the button is released.
void TQCableView::changeStep() {
    const bool held = leftButtonHeld();
    if (!held || dragBlocked) {
        if (!held)
            dragBlocked = false;
        if (state != 0) {
            // The state must change before render, which picks its layer and cables from it. This
            // puts the dragged cable back among the others.
            state = 0;
            render();
        } else if (isObjDirty()) {
            render();
        }
        return;
    }
    if (state == 0) {
        // The first update that sees the button held decides about the whole press: exactly one
        // cable with moved ends starts a drag, while none or several block it until release.
        const int first = getDirtyIndex(0);
        if (first < 0) {
            dragBlocked = true;
        } else if (getDirtyIndex(first + 1) < 0) {
            dragged = first;
            state = 1;
            render();
        } else {
            dragBlocked = true;
            render();
        }
        return;
    }
    const int first = getDirtyIndex(0);
    if (state == 1) {
        // The render of state 0 to 1 has already saved the new ends, so usually nothing differs
        // here and dragged keeps its value.
        if (first >= 0)
            dragged = first;
        if (dragged < 0 || uint32_t(dragged) >= count) {
            state = 0;  // no cable to drag
            return;
        }
        // The dragged cable is the first changed one, so the overlay renders it.
        state = 2;
        layers[kOverlay]->clearAlpha();
        region[kOverlay] = {};
        render();
        return;
    }
    if (first < 0)
        return;
    // Another cable moved, so the drag is over: state 0 makes the render below draw everything
    // into the static layer.
    if (first != dragged) {
        dragged = first;
        dragBlocked = true;
        state = 0;
    }
    render();
}

// ---- render --------------------------------------------------------------------------------------

void TQCableView::render() {
    // Mode 0 draws all cables and mode 1 all but the dragged one, both into the static layer; mode
    // 2 draws the dragged one alone into the overlay.
    const int mode = state;
    const int target = mode == 2 ? kOverlay : kStatic;
    TQBufferAlpha& layer = *layers[target];
    const int W = layer.W, H = layer.H;
    ++renders[target];

    // Has to come first: the loop below reads the saved copies and the saved style, and the saving
    // also marks the present data as seen.
    saveLocal();
    // The map is emptied for either layer, so after a mode 2 render it knows the dragged cable
    // alone.
    std::fill(indexMap.begin(), indexMap.end(), -1.0f);
    Region& touched = region[target];
    // Clears just what the last render of this layer touched, so the region stored at the end must
    // cover every pixel drawn.
    layer.clearAlpha(touched.left, touched.right, touched.top, touched.bottom);

    std::vector<Bundle> bundles;
    Box box;
    const float spacing = truncated(savedStyle) == 1 ? 12.0f : 2.5f;
    const unsigned char shift = mode == 1 ? 1 : 0;
    const bool scaled = layer.lineWeight <= 1.0f;
    const int cells = int(cellSize);
    const uint32_t n0 = hasData() ? count : 0;
    for (uint32_t i = 0; i < n0; ++i) {
        if ((mode == 1 && int(i) == dragged) || (mode == 2 && int(i) != dragged))
            continue;
        // Ends: the left one first; x2 is never left of 20.
        const float x1 = saved[kX1][i], y1 = saved[kY1][i], x2 = saved[kX2][i], y2 = saved[kY2][i];
        const int xa = truncated(x1);
        int xb = truncated(x2);
        // An x2 of 5 or of 20.9 becomes 20; 21 stays 21.
        if (xb < 21)
            xb = 20;
        int left, right;
        float leftY, rightY;
        if (x2 < x1) {
            left = xb, right = xa, leftY = y2, rightY = y1;
        } else {
            if (xa < 0)
                continue;
            left = xa, right = xb, leftY = y1, rightY = y2;
        }
        // Keeps at least one column between the ends and the right end at W - 2 or less. With W =
        // 100, ends at 99 and 120 become 97 and 98.
        const int r = left == right ? right + 1 : right;
        const int rightEnd = r >= W - 1 ? W - 2 : r;
        const int leftEnd = r >= W - 1 && left >= W - 2 ? W - 3 : left;
        const int n = rightEnd - leftEnd;

        // Cables between the same ends bend apart.
        float bend = 0.0f;
        const Bundle key{leftEnd, rightEnd, truncated(leftY), truncated(rightY), 1};
        auto match = std::find_if(bundles.begin(), bundles.end(), [&key](const Bundle& b) {
            return b.left == key.left && b.right == key.right && b.leftY == key.leftY && b.rightY == key.rightY;
        });
        if (match != bundles.end()) {
            const int uses = match->uses++;
            const float sx = n > 699 ? 0.5f : float(n) / 1400.0f;
            const int rise = truncated(std::fabs(rightY - leftY));
            const float sy = rise > 699 ? 1.0f : float(rise) / 700.0f;
            const float p = sx * sy;
            // The second cable between the same ends gets one unit of bend, the third two, and so
            // on. A unit is 0.2, or 0.1 once the cable is at least 700 wide and 700 high. With 0.2
            // the seventh cable would reach 1.2, so it takes a random value instead.
            bend = (p < 0.5f ? 0.2f : 0.2f - 0.2f * p) * float(uses);
            if (bend > 1.0f)
                bend = TQLIB::getRandStartValue();
        } else {
            bundles.push_back(key);
        }

        layer.setGraphColor({uint8_t(truncated(saved[kRed][i]) & 0xff), uint8_t(truncated(saved[kGreen][i]) & 0xff),
                             uint8_t(truncated(saved[kBlue][i]) & 0xff), 0});
        const CColor colour = layer.graphColor;

        // The curve, one row position per column.
        const bool hasCurve = n >= 0 && size_t(n) + 2 <= columnBuffer.size() && H > 0;
        if (hasCurve) {
            const float dy = rightY - leftY;
            const bool level = leftY == rightY;
            const float sag = std::max(0.3f * sagFactors[i] + 0.2f, 0.2f);
            // The sag lies between 0.2 and 0.5, and the depth matters for level cables alone. The
            // first cable at height 200 has a sag of 0.494 and a depth of about 48.8; t * (1 - t)
            // peaks at 0.25, so its middle hangs about 12 rows lower.
            const float depth = (std::fabs(dy) + std::min(leftY, rightY) * sag) * sag;
            const float step = n > 0 ? 1.0f / float(n) : 0.0f;
            int lastRow = cells > 0 ? truncated(leftY / float(cells)) : 0;
            float t = 0.0f;
            for (int k = 0; k <= n; ++k, t += step) {
                float y;
                if (level) {
                    y = float(H + 1) - leftY + depth * t * (1.0f - t);
                } else {
                    const float c = sineCurve(t);
                    // The external y counts from the bottom and layer rows from the top, hence H +
                    // 1 - y. The bend term is 0 at both ends, where c equals t, so bundled cables
                    // still meet there.
                    y = float(H + 1) - leftY - c * dy + bend * (c - t) * dy;
                }
                y = std::clamp(y, 0.0f, float(H));  // NaN stays and reads as row 0 below
                if (!(y == y))
                    y = 0.0f;
                // Right and bottom are exclusive: a point at column 40, row 60 adds columns 35 to
                // 45 and rows 57 to 63.
                box.add(leftEnd + k - kStampColumns, truncated(y) - kStampRows, leftEnd + k + kStampColumns + 1,
                        truncated(y) + kStampRows + 1);
                columnBuffer[size_t(k)] = scaled ? y / float(H) : y;

                // Index map: the cells around the curve, and the rows between when it jumps.
                if (!indexMap.empty()) {
                    // Taking off half a cell makes the 2 x 2 block straddle the point: with cells
                    // of 10, column 43 marks cells 3 and 4, column 47 marks 4 and 5. Later cables
                    // overwrite the marks of earlier ones.
                    const int col = truncated(float(leftEnd + k) / float(cells) - 0.5f);
                    const int row = truncated((float(H) - y) / float(cells) - 0.5f);
                    const float* here = cell(col, row);
                    const float number = float(i);
                    if (!here || *here != number) {
                        for (int dc : {0, 1})
                            for (int dr : {0, 1})
                                markCell(col + dc, row + dr, number);
                        // Blocks two rows apart still touch, so a gap needs a jump of three or
                        // more. Going from row 2 to row 8 fills rows 2 to 7; the block itself has
                        // marked 8 and 9.
                        if (std::abs(row - lastRow) >= 3) {
                            // Only rows inside the map can take a mark.
                            const int lo = std::max(std::min(lastRow, row + 1), 0);
                            const int hi = std::min(std::max(lastRow, row - 1), mapRows - 1);
                            for (int rr = lo; rr <= hi; ++rr)
                                if (rr != row) {
                                    markCell(col, rr, number);
                                    markCell(col + 1, rr, number);
                                }
                        }
                        lastRow = row;
                    }
                }
            }
            columnBuffer[size_t(n) + 1] = columnBuffer[size_t(n)];
        }

        // Stamps every `spacing` pixels of arc: a shadow at each point, the core two points later.
        if (hasCurve && n > 0) {
            const float back = scaled ? float(H) : 1.0f;
            float ring[3][2] = {};
            int points = 0;
            // Starting below zero moves the first stamp in from the left end by spacing + 3, which
            // is 5.5 pixels of arc for the dense style.
            float arc = -3.0f;
            auto stamp = [&](float px, float py) {
                layer.drawAlphaMap2({12, 12, 11, 255}, px, py, s_AlphaMap3, 7, shift);
                ring[points % 3][0] = px;
                ring[points % 3][1] = py;
                // Delaying the core by two points keeps the next two shadows from covering it. The
                // last two points of a cable therefore have a shadow but no core.
                if (++points >= 3) {
                    const float* core = ring[(points - 3) % 3];
                    layer.drawAlphaMap2(colour, core[0], core[1], s_AlphaMap2, 7, shift);
                }
            };
            for (int x = 0; x < n; ++x) {
                const float ya = columnBuffer[size_t(x)] * back, yb = columnBuffer[size_t(x) + 1] * back;
                const float length = std::sqrt((ya - yb) * (ya - yb) + 1.0f);
                // f is the fraction of the column at which the next stamp falls, so it needs arc
                // as it was before this column. A steep column takes several: a drop of 10 rows is
                // about 10.05 long and holds about four stamps at spacing 2.5.
                float f = (spacing - arc) / length;
                arc += length;
                while (arc >= spacing) {
                    stamp(float(leftEnd + x) + f, ya + f * (yb - ya));
                    arc -= spacing;
                    f += spacing / length;
                }
            }
        }

        if (endDots) {
            const int yl = truncated(float(H + 2) - float(truncated(leftY)));
            // For ends in the same column this undoes the widening above, so both dots sit in one
            // column.
            const int xr = left == right ? rightEnd - 1 : rightEnd;
            const int yr = truncated(float(H + 2) - float(truncated(rightY)));
            const CColor dot{colour.red, colour.green, colour.blue, 255};
            layer.drawAlphaMap(dot, leftEnd, yl, s_AlphaMap, 14);
            layer.drawAlphaMap(dot, xr, yr, s_AlphaMap, 14);
            box.add(leftEnd - 6, yl - 8, leftEnd + 8, yl + 6);
            box.add(xr - 6, yr - 8, xr + 8, yr + 6);
        }
    }

    touched = box.left > box.right ? Region{}
                                   : Region{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, W),
                                            std::min(box.bottom, H)};
    // A box lying wholly outside the layer is inverted or empty after clipping and is stored as no
    // region at all.
    if (touched.right <= touched.left || touched.bottom <= touched.top)
        touched = {};
    layer.premult(touched.left, touched.right, touched.top, touched.bottom);
    if (target == kStatic)
        setLayerOffscreen(layer.getContext());
    // After mode 1 the overlay render normally follows within the same update and marks the view
    // dirty itself.
    if (mode != 1)
        setDirty(true);
}

// ---- drawing -------------------------------------------------------------------------------------

void TQCableView::copyLayers(CDrawContext* context, const CRect& rect) {
    const CPoint from{rect.left - size.left, rect.top - size.top};
    for (int i : {kStatic, kOverlay}) {
        // The overlay keeps its old picture after a drag, so it may be copied in state 2 alone,
        // and on top of the static layer.
        if (i == kOverlay && state != 2)
            break;
        if (COffscreenContext* image = layers[i]->getContext())
            image->copyFrom(context, rect, from);
    }
}

void TQCableView::draw(CDrawContext* context) {
    if (isVisible() && context) {
        copyLayers(context, size);
        drawDebug(context, size);
    }
    setDirty(false);
}

void TQCableView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (isVisible() && context) {
        CRect r = updateRect;
        r.bound(size);
        copyLayers(context, r);
    }
    setDirty(false);
}

void TQCableView::drawDebug(CDrawContext* context, const CRect&) {
    if (indexMap.empty() || !context)
        return;
    const int cells = int(cellSize);
    const int width = int(size.right - size.left), height = int(size.bottom - size.top);
    const int hover = hoverResult ? truncated(*hoverResult) : -1;
    context->setLineWidth(1);
    context->setFont(gSystemFont, cells);
    // Whole cells only; the map's extra column and row are left out. The unchecked cell() result
    // is valid as long as the map was built for the current size.
    for (int col = 0; col < width / cells; ++col)
        for (int row = 0; row < height / cells; ++row) {
            const int value = truncated(*cell(col, row));
            if (value < 0)
                continue;
            // Map row r is drawn r cells below the top, although map rows count from the bottom.
            const CRect box{size.left + col * cells, size.top + row * cells, size.left + (col + 1) * cells,
                            size.top + (row + 1) * cells};
            const CColor line = value == hover ? kRedCColor : kWhiteCColor;
            char text[16];
            std::snprintf(text, sizeof text, "%d", value);
            context->setFontColor(kWhiteCColor);
            context->drawString(text, box, 0, kAlignCenter);
            context->setFrameColor(line);
            context->drawRect(box, kStyleStroked);
        }
}

void TQCableView::setViewSize(CRect& rect, bool) {
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    // A move without a new size keeps both layers and their cables.
    if (width != size.right - size.left || height != size.bottom - size.top) {
        for (int i : {kStatic, kOverlay}) {
            TQBufferAlpha& layer = *layers[i];
            layer.remakeImage(width, height, frame);
            layer.setDimension(width, height);
            layer.clearAlpha();
            // The old bounds refer to the old image, and the new one has just been cleared in
            // full.
            region[i] = {};
        }
        layers[kOverlay]->lineWeight = 1.0f;
        layers[kOverlay]->fillStyle = 0;
        columnBuffer.assign(size_t(std::max(width, 0)) + 1, 0.0f);
        // Must precede resetIndexMap, which takes its dimensions from size.
        TQControl::setViewSize(rect, true);
        // The map follows the new size; the cables come back with the next change.
        if (!indexMap.empty())
            resetIndexMap();
        // The static image was remade above, so its context is handed over again.
        setLayerOffscreen(layers[kStatic]->getContext());
        return;
    }
    TQControl::setViewSize(rect, true);
}

// Gives a snapshot of the state and the static image's size; second points at the overlay layer's
// own context, not at a copy.
CLayerCable TQCableView::getLayerCable() const {
    CLayerCable facts;
    facts.state = state;
    const TQBitmap* bitmap = layers[kStatic]->getBitmap();
    facts.size = {bitmap->getWidth(), bitmap->getHeight()};
    facts.second = layers[kOverlay]->getContext();
    return facts;
}
