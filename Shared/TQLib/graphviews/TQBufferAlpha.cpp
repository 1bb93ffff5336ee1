/*
 * Renders a curve in software into the pixels of an offscreen image. transferBufferToImage clears
 * the image, walks the value buffer column by column through three rotating accumulators of row
 * coverage, writes each finished column, and then fills by finding the curve again through its
 * alpha. Stamps, lines and rectangles skip the accumulators and blend straight onto the image.
 * Size, value buffer and offscreen change by separate calls, so a resize needs setDimension,
 * createInternBuffer and remakeImage together; canPaint and the value count stop the graph while
 * the image or the value buffer is too small.
 */
#include "graphviews/TQBufferAlpha.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/TQAligned.h"
#include "graphviews/TQAlphaPixel.h"
#include "gui/TQFrame.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace tqalpha;

namespace {

// The whole part (floor) and the tenth of a stamp position; false for a position that is not finite.
// Positions beyond 1e8 either way lie far off any image and are read at 1e8.
bool splitTenths(float v, int& whole, int& tenth) {
    if (!std::isfinite(v))
        return false;
    const float kept = std::clamp(v, -1.0e8f, 1.0e8f);
    const float f = std::floor(kept);
    whole = int(f);
    // The factor 9.999 keeps the result at 9 even when the difference rounds to 1.0, as for -1e-10
    // with its floor of -1. A position of 3.25 gives whole 3 and tenth 2; -0.5 gives -1 and 4.
    tenth = std::clamp(int((kept - f) * 9.999f), 0, 9);
    return true;
}

// A fill colour as a pixel: premultiplied by its own alpha.
uint32_t fillPixel(CColor c) { return premultiplied(pack(c.red, c.green, c.blue, c.alpha)); }

// A curve pixel of alpha a on the curve's rising edge mixed toward the fill colour c, then
// premultiplied by the larger of the two alphas.
uint32_t mixIntoFill(uint32_t p, CColor c) {
    // Pixel 200 at alpha 128 over a fill of 100 at alpha 64 mixes to (200 * 128 + 128 * 100) >> 8
    // = 150, which the larger alpha 128 scales to 75.
    const int a = alphaOf(p), A = std::max<int>(c.alpha, a);
    auto channel = [&](int pixel, int colour) { return ((pixel * a + (256 - a) * colour) >> 8) * A >> 8; };
    return pack(channel(redOf(p), c.red), channel(greenOf(p), c.green), channel(blueOf(p), c.blue), A);
}

// v runs from 0 to 255 while the weights add up to 256, so 0 gives left exactly and 255 stops just
// short: a ramp from 0 to 255 ends at 254.
CColor rampEntry(CColor left, CColor right, int v) {
    auto mix = [v](int l, int r) { return uint8_t((v * r + (256 - v) * l) >> 8); };
    return {mix(left.red, right.red), mix(left.green, right.green), mix(left.blue, right.blue),
            mix(left.alpha, right.alpha)};
}

}  // namespace

// W must be set before createInternBuffer, which sizes the value buffer by it. H starts at -1 so
// that even a height of 0 counts as new.
TQBufferAlpha::TQBufferAlpha(int w, int h, TQFrame* frame) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    bitmap = new TQBitmap();
    remakeImage(w, h, frame);
    W = w;
    createInternBuffer();
    H = -1;  // setDimension makes the accumulators
    setDimension(w, h);
}

TQBufferAlpha::~TQBufferAlpha() {
    TQDeAlocAligned(valueBuffer);
    deAllocHeightBuffers();
    delete[] colorTable;
    bitmap->forget();
}

// Only what depends on the height is remade. After W grows, the routines that read the value
// buffer draw nothing until createInternBuffer has made it long enough.
void TQBufferAlpha::setDimension(int w, int h) {
    W = w;
    if (h == H)
        return;
    H = h;
    deAllocHeightBuffers();
    // Three spare rows take what a curve near the last row spills past it; addCell and setCell
    // check against the same H + 3.
    const auto cells = static_cast<unsigned long>(std::max(H, 0)) + 3;
    for (uint16_t*& cellsOf : accumulator)
        cellsOf = static_cast<uint16_t*>(TQAlocAligned(cells * sizeof(uint16_t)));
    heightBuffer = TQAlocAlignedFloat(cells);
}

void TQBufferAlpha::createInternBuffer() {
    TQDeAlocAligned(valueBuffer);
    valueCount = long(std::max(W, 0)) + 4;
    valueBuffer = TQAlocAlignedFloatZeroed((unsigned long)valueCount);
}

// imagePixels comes from the offscreen's own size, not from W and H, so canPaint can tell when the
// renderer has outgrown the image. Call this whenever the offscreen is replaced.
void TQBufferAlpha::initUseBmpData() {
    COffscreenContext* offscreen = bitmap->offscreen;
    image = offscreen ? static_cast<uint32_t*>(offscreen->getPixels()) : nullptr;
    imagePixels = image ? offscreen->getWidth() * offscreen->getHeight() : 0;
}

void TQBufferAlpha::deAllocHeightBuffers() {
    for (uint16_t*& cells : accumulator) {
        TQDeAlocAligned(cells);
        cells = nullptr;
    }
    TQDeAlocAligned(heightBuffer);
    heightBuffer = nullptr;
}

// An empty size counts as up to date without an offscreen. Once the old offscreen is released,
// image is stale until initUseBmpData reads the new pointer.
void TQBufferAlpha::remakeImage(int w, int h, TQFrame* frame) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    const bool empty = w == 0 || h == 0;
    if (bitmap->getWidth() == w && bitmap->getHeight() == h && (empty || bitmap->offscreen))
        return;
    bitmap->setSize(w, h);
    if (bitmap->offscreen)
        bitmap->offscreen->forget();
    bitmap->offscreen = empty ? nullptr : new COffscreenContext(frame, w, h, CColor{0, 0, 0, 0}, true);
    initUseBmpData();
}

COffscreenContext* TQBufferAlpha::getContext() const { return bitmap->offscreen; }

// Colours and fill.

void TQBufferAlpha::setGraphColor(CColor c) { graphColor = {c.red, c.green, c.blue, 0}; }

void TQBufferAlpha::setFillColor(CColor c, unsigned char alpha) { fillColor = {c.red, c.green, c.blue, alpha}; }

void TQBufferAlpha::setFillColorRight(CColor c, unsigned char alpha) {
    fillColorRight = {c.red, c.green, c.blue, alpha};
}

// New colours or a new fill style reach the ramp only when the mode changes: 2 while the mode is 2
// just checks the size, whereas 0 followed by 2 copies the current colours and builds afresh.
void TQBufferAlpha::setFillMode(unsigned mode) {
    if (mode == colorTableMode) {
        refreshColorTable();
        return;
    }
    colorTableMode = mode;
    tableLeft = fillColor;
    tableRight = fillColorRight;
    tableStyle = fillStyle;
    buildColorTable();
}

void TQBufferAlpha::refreshColorTable() {
    if ((colorTableMode == 1 || colorTableMode == 2) && (tableW != W || tableH != H))
        buildColorTable();
}

void TQBufferAlpha::buildColorTable() {
    delete[] colorTable;
    colorTable = nullptr;
    // Recorded even when no table results, so refreshColorTable does not rebuild again and again
    // for an empty size.
    tableW = W;
    tableH = H;
    if (colorTableMode == 1 && W > 0) {
        // With W = 4 the ramp positions are 0, 63, 127 and 191, so the last column stays short of
        // the right colour.
        colorTable = new CColor[size_t(W)];
        for (int i = 0; i < W; ++i)
            colorTable[i] = rampEntry(tableLeft, tableRight, int(255LL * i / W));
    } else if (colorTableMode == 2 && H > 0) {
        colorTable = new CColor[size_t(H)];
        // The ramp is mirrored around the middle row. With H = 5 that is row 2, and rows 1 and 3
        // take position 127. Rows 0 and 4 are set afterwards, because c + i ends at 2c - 1 and
        // misses the last row of an odd height.
        if (tableStyle == 2 && H > 1) {
            const int c = H >> 1;
            colorTable[c] = tableLeft;
            const float inverse = 1.0f / float(c);
            for (int i = 0; i < std::max(c, 1); ++i) {
                const CColor e = rampEntry(tableLeft, tableRight, int(float(i) * 255.0f * inverse));
                colorTable[c + i] = e;
                colorTable[c - i] = e;
            }
            colorTable[0] = colorTable[H - 1] = tableRight;
        } else if (tableStyle == 2) {
            // For a single row c would be 0 and its inverse a division by zero.
            colorTable[0] = tableRight;
        } else {
            for (int i = 0; i < H; ++i)
                colorTable[i] = rampEntry(tableLeft, tableRight, int(255LL * i / H));
        }
    }
}

CColor TQBufferAlpha::tableColour(int x, int y) const {
    if (colorTable && colorTableMode == 1 && x >= 0 && x < tableW)
        return colorTable[x];
    if (colorTable && colorTableMode == 2 && y >= 0 && y < tableH)
        return colorTable[y];
    return fillColor;
}

// Pixels.

bool TQBufferAlpha::canPaint() const { return image && W > 0 && H > 0 && long(W) * long(H) <= imagePixels; }

// Since a is at least 1 here, na is too and the division cannot be by zero. Colour 200 at coverage
// 128 stays 200 on an empty pixel; on an opaque 100 it gives 100 + 49 = 149 at alpha 254. The mask
// drops the low byte, so a product below 256 adds alpha but no colour.
uint32_t TQBufferAlpha::overBlend(uint32_t p, CColor c, int a) {
    if (a <= 0)
        return p;
    a = std::min(a, 255);
    const int pa = alphaOf(p);
    const int na = ((255 - a) * pa >> 8) + a;
    auto channel = [&](int colour, int pixel) {
        return ((colour * a) & 0xff00) / na + (((pixel * pa >> 8) * (255 - a)) >> 8);
    };
    return pack(channel(c.red, redOf(p)), channel(c.green, greenOf(p)), channel(c.blue, blueOf(p)), na);
}

// Clips against W and H only. Callers must have passed canPaint first, as image is not tested
// here.
void TQBufferAlpha::blendAt(int x, int y, CColor c, int a) {
    if (x < 0 || y < 0 || x >= W || y >= H || a <= 0)
        return;
    uint32_t& p = image[size_t(y) * size_t(W) + size_t(x)];
    p = overBlend(p, c, a);
}

// Wipes the whole offscreen memory whatever W and H say; the ranged forms clip to W x H.
void TQBufferAlpha::clearAlpha() {
    if (image)
        std::memset(image, 0, size_t(imagePixels) * 4);
}

void TQBufferAlpha::clearAlpha(int x0, int x1) { clearAlpha(x0, x1, 0, H); }

void TQBufferAlpha::clearAlpha(int x0, int x1, int y0, int y1) {
    if (!canPaint())
        return;
    x0 = std::max(x0, 0), x1 = std::min(x1, W), y0 = std::max(y0, 0), y1 = std::min(y1, H);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image[size_t(y) * size_t(W) + size_t(x)] = 0;
}

void TQBufferAlpha::premult(int x, int y0, int y1) { premult(x, x + 1, y0, y1); }

// Premultiplying scales the colour by the alpha, so a translucent pixel sent through twice comes
// out darker. It belongs after the steps that need straight colour.
void TQBufferAlpha::premult(int x0, int x1, int y0, int y1) {
    if (!canPaint())
        return;
    x0 = std::max(x0, 0), x1 = std::min(x1, W), y0 = std::max(y0, 0), y1 = std::min(y1, H);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t& p = image[size_t(y) * size_t(W) + size_t(x)];
            p = premultiplied(p);
        }
}

void TQBufferAlpha::premult(int x0, int x1) {
    if (!canPaint())
        return;
    x0 = std::max(x0, 0), x1 = std::min(x1, W);
    for (int y = 0; y < H; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t& p = image[size_t(y) * size_t(W) + size_t(x)];
            if (alphaOf(p))
                p = premultiplied(p);
        }
}

// Overwrites with the result overBlend has at coverage 255, where the old pixel drops out: 200
// becomes 199.
void TQBufferAlpha::drawPix(int x, int y, CColor c) {
    if (!canPaint() || x < 0 || y < 0 || x >= W || y >= H)
        return;
    auto channel = [](int v) { return ((v * 255) & 0xff00) / 255; };
    image[size_t(y) * size_t(W) + size_t(x)] = pack(channel(c.red), channel(c.green), channel(c.blue), 255);
}

void TQBufferAlpha::fillRect(CPoint p1, CPoint p2, CColor c) {
    if (c.alpha < 1 || !canPaint())
        return;
    // p1 is inside the rectangle, p2 outside. Clipping in long, before narrowing to int, keeps
    // far-off corners from wrapping.
    const long x0 = std::max(p1.x, 0L), x1 = std::min(p2.x, long(W));
    const long y0 = std::max(p1.y, 0L), y1 = std::min(p2.y, long(H));
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x)
            blendAt(int(x), int(y), c, c.alpha);
}

// Steps one column at a time, leaving out to.x, and shares each position between rows r and r + 1
// by its fraction.
void TQBufferAlpha::lineTo(CPoint from, CPoint to) {
    if (to.x <= from.x || !canPaint())
        return;
    const float m = float(to.y - from.y) / float(to.x - from.x);
    float y = float(from.y);
    long x = from.x;
    if (x < 0) {  // columns left of the image only move y
        y += m * float(-x);
        x = 0;
    }
    const int dir = m > 0 ? 1 : -1;
    for (; x < to.x && x < W; ++x, y += m) {
        const float whole = std::floor(std::clamp(y, -1.0e8f, 1.0e8f));
        const int r = int(whole);
        const int v = truncated((y - whole) * 255.0f);
        if (v != 0)
            blendAt(int(x), r + 1, graphColor, v);
        blendAt(int(x), r, graphColor, 255 - v);
        // A slope above one row per column needs extra rows. With m = 3 and y on a whole row, rows
        // r, r + 1 and r + 2 get full coverage before |m - j| falls to 1.
        if (std::fabs(m) > 1.0f) {
            int j = 0;
            do {
                blendAt(int(x), r + 1 + j * dir, graphColor, 255 - v);
                if (v != 0)
                    blendAt(int(x), r + j * dir, graphColor, v);
                ++j;
                const long row = long(r) + long(j) * dir;
                if (row < -1 || row > H)  // the rest lies outside the image
                    break;
            } while (std::fabs(m - float(j * dir)) > 1.0f);
        }
    }
}

// Stamps.

void TQBufferAlpha::drawAlphaMap(CColor c, int x, int y, const unsigned char* map, unsigned size) {
    if (!map || !canPaint())
        return;
    const int half = int(size / 2);
    // Worked out wide: a stamp at the ends of the int range lies off the image, not wrapped.
    const long long left = (long long)x - half + 1, top = (long long)y - half - 1;
    // Tested before narrowing, since a stamp that overlaps the image has coordinates that fit an
    // int. Size 8 at (10, 10) covers columns 7 to 14 and rows 5 to 12.
    if (left >= W || top >= H || left + (long long)size <= 0 || top + (long long)size <= 0)
        return;
    const int x0 = int(left), y0 = int(top);
    for (int r = 0; r < int(size); ++r)
        for (int col = 0; col < int(size); ++col)
            if (const int a = map[r * int(size) + col])
                blendAt(x0 + col, y0 + r, c, a);
}

void TQBufferAlpha::drawAlphaMap2(CColor c, float x, float y, const unsigned char* maps, unsigned size,
                                  unsigned char shift) {
    int ix, fx, iy, fy;
    if (!maps || !canPaint() || !splitTenths(x, ix, fx) || !splitTenths(y, iy, fy))
        return;
    const int n = int(size);
    // The sheet is one picture 10n bytes wide, so maps must hold 100 * n * n bytes. For n = 5, fx
    // = 3 and fy = 2 the stamp starts at 5 * 5 * 10 * 2 + 5 * 3 = 515 and its next row at 565.
    const unsigned char* stamp = maps + n * n * 10 * fy + n * fx;
    const int x0 = ix - n / 2 + 2, y0 = iy - n / 2;
    for (int r = 0; r < n; ++r)
        for (int col = 0; col < n; ++col)
            if (const int a = stamp[r * 10 * n + col] >> shift)
                blendAt(x0 + col, y0 + r, c, a);
}

void TQBufferAlpha::drawAlphaMap7x7(CColor c, float x, float y, const unsigned char* maps, bool half) {
    int ix, fx, iy, fy;
    if (!maps || !canPaint() || !splitTenths(x, ix, fx) || !splitTenths(y, iy, fy))
        return;
    const unsigned char* stamp = maps + 7 * 7 * 10 * fy + 7 * fx;
    const int x0 = ix - 1, y0 = iy - 3;
    auto cell = [&](int r, int col) {
        const int a = half ? stamp[r * 70 + col] >> 1 : stamp[r * 70 + col];
        blendAt(x0 + col, y0 + r, c, a);
    };
    // The middle 3 x 3 block and the four 2 x 2 corners are left out.
    for (int r : {0, 1, 5, 6})
        for (int col : {2, 3, 4})
            cell(r, col);
    for (int r : {2, 3, 4})
        for (int col : {0, 1, 5, 6})
            cell(r, col);
}

void TQBufferAlpha::drawAlphaLine(CColor c, float x, float y, const unsigned char*, unsigned) {
    if (!canPaint() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const float keptX = std::clamp(x, -1.0e8f, 1.0e8f);
    const float wholeX = std::floor(keptX);
    const float f = keptX - wholeX;
    const int ix = int(wholeX), iy = int(std::floor(std::clamp(y, -1.0e8f, 1.0e8f)));
    for (int j = 0; j < 8; ++j) {
        // Strength grows from 20 to 224.75 along the stroke, split by the fraction of x. At x =
        // 4.25 the first row gives 15 to column 4 and 5 to column 5.
        const float s = 20.0f + 29.25f * float(j);
        blendAt(ix, iy + j, c, truncated(s * (1.0f - f)) & 255);
        blendAt(ix + 1, iy + j, c, truncated(s * f) & 255);
    }
}

void TQBufferAlpha::drawGradient(CColor c, float x, float y, const unsigned char* ramp, unsigned n) {
    if (!ramp || !canPaint() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const int ix = int(std::floor(std::clamp(x, -1.0e8f, 1.0e8f)));
    const int iy = int(std::floor(std::clamp(y, -1.0e8f, 1.0e8f)));
    for (int j = 0; j < int(n); ++j) {
        const int a = ramp[j];
        if (a == 0)
            continue;
        // At j = 0 all four blends hit the centre: a ramp value of 128 on an empty pixel raises
        // its alpha to 128, 191, 222 and then 238.
        blendAt(ix + j, iy, c, a);
        blendAt(ix - j, iy, c, a);
        blendAt(ix, iy + j, c, a);
        blendAt(ix, iy + j, c, a);
    }
}

// Column accumulators.

void TQBufferAlpha::addCell(uint16_t* cells, int row, int value) const {
    // Rows outside the cells are dropped, so callers may run past either end. Sums may pass 255
    // and are capped only when the column is shown.
    if (row >= 0 && row < H + 3)
        cells[row] = uint16_t(cells[row] + value);
}

void TQBufferAlpha::setCell(uint16_t* cells, int row, int value) const {
    if (row >= 0 && row < H + 3)
        cells[row] = uint16_t(value);
}

void TQBufferAlpha::clearCells(uint16_t* cells) const { std::memset(cells, 0, size_t(H + 3) * sizeof(uint16_t)); }

// An amount below 256 goes into the first row; a larger one in rows of 255 while more than 255
// remains, the next row taking the rest. Returns the row that took the rest.
int TQBufferAlpha::layRun(uint16_t* cells, int row, int dir, int amount) const {
    if (amount < 256) {
        addCell(cells, row, amount);
        return row;
    }
    // An amount of 600 lays 255, 255 and 90 on three rows. The row test ends a run that has left
    // the cells.
    do {
        addCell(cells, row, 255);
        amount -= 255;
        row += dir;
    } while (amount > 255 && row >= -1 && row <= H + 3);
    addCell(cells, row, amount);
    return row;
}

float TQBufferAlpha::rowPosition(float v) const {
    // The negated comparison also catches NaN. With the result at most H - 1, its whole part
    // indexes the image and the row after it still fits the cells.
    if (!(v >= 0.0f))
        return 0.0f;
    return std::min(v, float(H - 1));
}

// Column x from accumulated cells: the graph colour at the cell's strength (at most 255),
// premultiplied unless a fill follows.
void TQBufferAlpha::writeColumn(const uint16_t* cells, int x) {
    if (x < 0 || x >= W)
        return;
    int first = -1, last = -1;
    for (int i = 0; i < H; ++i) {
        if (const int a = cells[i]) {
            image[size_t(i) * size_t(W) + size_t(x)] =
                pack(graphColor.red, graphColor.green, graphColor.blue, std::min(a, 255));
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // The fills need straight colour and premultiply the curve themselves, so doing it here too
    // would darken it twice.
    if (first >= 0 && fillStyle != 1 && fillStyle != 2)
        premult(x, first, last + 1);
}

void TQBufferAlpha::blendColumn(const uint16_t* cells, int x) {
    for (int i = 0; i < H; ++i)
        if (const int a = cells[i])
            blendAt(x, i, graphColor, std::min(a, 255));
}

// The graph.

void TQBufferAlpha::transferBufferToImage() {
    if (W < 1 || H < 1 || !canPaint())
        return;
    // The order is fixed. Empty cells leave the image untouched and the fills take alpha 0 as
    // outside the curve, so stale pixels would pass for curve, and the curve must be drawn before
    // it is filled.
    clearAlpha();
    refreshColorTable();
    drawBufferLineWidth2VARIANT(0, W);
    if (fillStyle == 2)
        fillBipolar(0, W);
    else if (fillStyle == 1)
        fillUnder(0, W);
}

// A step spreads coverage over its own column and both neighbours, so column x - 1 is complete
// only after step x. On the first step prev stands for column from - 1, which firstShown can hold
// back.
void TQBufferAlpha::walkColumns(int from, int to, int firstShown, bool blend, const ColumnStep& step) {
    from = std::max(from, 0);
    to = std::min(to, W);
    if (from >= to || !canPaint() || !accumulator[0])
        return;
    uint16_t *prev = accumulator[0], *cur = accumulator[1], *next = accumulator[2];
    clearCells(prev);
    clearCells(cur);
    auto show = [&](const uint16_t* cells, int x) {
        if (blend)
            blendColumn(cells, x);
        else
            writeColumn(cells, x);
    };
    for (int x = from; x < to; ++x) {
        clearCells(next);
        step(x, prev, cur, next);
        if (x - 1 >= firstShown)
            show(prev, x - 1);
        // Pointers rotate and no cells are copied. After step 5, column 5 becomes prev, column 6
        // with the spill it already holds becomes cur, and the shown column 4 is recycled as next.
        uint16_t* old = prev;
        prev = cur;
        cur = next;
        next = old;
    }
    show(prev, to - 1);
}

void TQBufferAlpha::drawBufferLineWidth2VARIANT(int from, int to) {
    if (!valueBuffer || valueCount < long(W) + 4)
        return;
    // A column's coverage adds up to 255 per row of slope plus the thickness, 382 for a weight of
    // 0.5. A flat curve at 10.25 puts 191 in row 10 and 191 in row 11.
    const float k = lineWeight;
    const int thickness = truncated(k * 255.0f + 255.0f);
    const int shift = k < 0.98f ? 0 : 1;
    walkColumns(from, to, 0, false, [&](int x, uint16_t* prev, uint16_t* cur, uint16_t* next) {
        const float P = rowPosition(valueBuffer[x]), N = rowPosition(valueBuffer[x + 1]);
        const float d = N - P, ad = std::fabs(d);
        const float y0 = d > 0 ? P : N;
        const int r0 = int(y0);
        const int w0 = truncated((float(r0) - y0) * 255.0f + 255.0f);
        addCell(cur, r0, w0);
        // What the first row leaves. From row 10 to row 13 that is 765 + 382 - 255 = 892, laid as
        // 255 in rows 11 to 13 and 127 in row 14.
        int T = truncated(ad * 255.0f) + thickness - w0;
        if (T < 256) {
            addCell(cur, r0 + 1, T);
            return;
        }
        // Full rows of 255, each spilling to the neighbouring columns by its share t.
        const float amp = (d == 0 || ad < 1.0f) ? 0.0f : ad < 2.0f ? 255.0f * (ad - 1.0f) : 255.0f;
        // The share t is larger toward N, so rows near P spill mostly into the previous column and
        // rows near N into the next. Spilling needs a slope above 1 and is at full strength from 2
        // on.
        const float top = d > 0 ? P : P + 1.0f;
        const float kk = d > 0 ? k : d == 0 ? 10.0f : -k;
        const float inverse = 1.0f / (kk + N - top);
        const int s = shift == 0 ? 0 : d < 0 ? 1 : -1;
        float t = (float(r0 + 1) - top) * inverse;
        int row = r0 + 1;
        do {
            addCell(cur, row, 255);
            if (amp != 0.0f) {
                addCell(next, row + s, truncated(t * amp));
                addCell(prev, row - s, truncated((1.0f - t) * amp));
            }
            T -= 255;
            ++row;
            t += inverse;
        } while (T > 255 && row <= H + 3);
        addCell(cur, row, T);
    });
}

// Needs a freshly drawn curve in straight colour, because an earlier visible fill would be taken
// for the curve. A column without a curve is filled from row 0 to the end.
void TQBufferAlpha::fillUnder(int from, int to) {
    if (!canPaint())
        return;
    refreshColorTable();
    from = std::max(from, 0);
    to = std::min(to, W);
    for (int x = from; x < to; ++x) {
        auto at = [&](int y) -> uint32_t& { return image[size_t(y) * size_t(W) + size_t(x)]; };
        int y = 0;
        for (; y < H && alphaOf(at(y)) == 0; ++y)
            at(y) = fillPixel(tableColour(x, y));
        if (y >= H)
            continue;
        const CColor c = tableColour(x, y);
        int before = -1;
        // While alpha rises, the curve borders the fill and is mixed with it; from the peak on it
        // is only premultiplied. Alphas 0, 0, 191, 191, 0 give two filled rows, one mixed and one
        // premultiplied. The old alpha is kept in before because mixing can raise it.
        do {
            before = alphaOf(at(y));
            at(y) = mixIntoFill(at(y), c);
            ++y;
        } while (y < H && alphaOf(at(y)) > before);
        for (; y < H && alphaOf(at(y)) != 0; ++y)
            at(y) = premultiplied(at(y));
    }
}

void TQBufferAlpha::fillBipolar(int from, int to) {
    if (!canPaint())
        return;
    from = std::max(from, 0);
    to = std::min(to, W);
    const int half = H >> 1;
    for (int x = from; x < to; ++x) {
        int y = 0;
        while (y < H && alphaOf(image[size_t(y) * size_t(W) + size_t(x)]) == 0)
            ++y;
        if (y >= H)
            continue;
        // The first unbroken run of curve pixels is weighed by alpha on both sides of the middle,
        // and a tie goes to fillMiddleDown. With H = 100, a curve in rows 60 to 62 is filled from
        // row 49 on, one in rows 20 and 21 from row 48 back.
        long upper = 0, lower = 0;
        for (; y < H; ++y) {
            const int a = alphaOf(image[size_t(y) * size_t(W) + size_t(x)]);
            if (a == 0)
                break;
            (y < half ? upper : lower) += a;
        }
        if (upper < lower)
            fillMiddleUp(x);
        else
            fillMiddleDown(x);
    }
}

void TQBufferAlpha::fillMiddleUp(int x) {
    if (!canPaint() || x < 0 || x >= W)
        return;
    refreshColorTable();
    auto at = [&](int y) -> uint32_t& { return image[size_t(y) * size_t(W) + size_t(x)]; };
    // Curve pixels before mid are only premultiplied, as no fill reaches them. Without a curve
    // everything from mid on would be filled; fillBipolar skips such columns.
    const int mid = H / 2 - 1;
    int y = 0;
    for (; y < H && alphaOf(at(y)) == 0; ++y)
        if (y >= mid)
            at(y) = fillPixel(tableColour(x, y));
    if (y >= H)
        return;
    int before = -1;
    do {
        before = alphaOf(at(y));
        at(y) = y < mid ? premultiplied(at(y)) : mixIntoFill(at(y), tableColour(x, y));
        ++y;
    } while (y < H && alphaOf(at(y)) > before);
    for (; y < H && alphaOf(at(y)) != 0; ++y)
        at(y) = premultiplied(at(y));
}

void TQBufferAlpha::fillMiddleDown(int x) {
    if (!canPaint() || x < 0 || x >= W)
        return;
    refreshColorTable();
    auto at = [&](int y) -> uint32_t& { return image[size_t(y) * size_t(W) + size_t(x)]; };
    // Mirrors fillMiddleUp, scanning from the last row. Its fill starts at half - 2, right before
    // the row where fillMiddleUp starts, so the two neither overlap nor leave a gap.
    const int half = H / 2;
    int y = H - 1;
    for (; y >= 0 && alphaOf(at(y)) == 0; --y)
        if (y <= half - 2)
            at(y) = fillPixel(tableColour(x, y));
    if (y < 0)
        return;
    int before = -1;
    do {
        before = alphaOf(at(y));
        at(y) = y < half - 1 ? mixIntoFill(at(y), tableColour(x, y)) : premultiplied(at(y));
        --y;
    } while (y >= 0 && alphaOf(at(y)) > before);
    for (; y >= 0 && alphaOf(at(y)) != 0; --y)
        at(y) = premultiplied(at(y));
}

void TQBufferAlpha::createTestBuffer() {
    if (!valueBuffer || W < 1 || valueCount < long(W) + 4)
        return;
    const float top = float(std::max(H - 1, 0));
    // Values are row positions, not fractions: for H = 101 the point t = 0.6 gives 0.1 + 0.1 * 4 =
    // 0.5, which is row 50.
    for (int i = 0; i <= W; ++i) {
        const float t = float(i) / float(W);
        float v;
        if (t < 0.5f)
            v = 0.47f * std::sin(float(i) * (113.04f * testPhase + 6.28f) / float(W)) + 0.48f;
        else if (t < 0.7f)
            v = 0.1f + (t - 0.5f) * 4.0f;  // a ramp from 0.1 to 0.9
        else if (t < 0.85f)
            v = 0.9f;
        else
            v = 0.2f;
        valueBuffer[i] = v * top;
    }
    for (int i = W + 1; i < W + 4; ++i)
        valueBuffer[i] = valueBuffer[W];
    transferBufferToImage();
}
