// The glow graphs of the alpha-buffer renderer: per column a short vertical gradient from the
// curve toward each neighbour's level with a quadratic falloff, and curves with slope-dependent
// glow tails on the column accumulators.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphviews/TQAlphaPixel.h"
#include "graphviews/TQBufferAlpha.h"

using namespace VSTGUI;
using namespace tqalpha;

namespace {

uint32_t graphPixel(CColor c, int alpha) {
    // Callers pass sums of coverage that can exceed 255; the clamp keeps them inside the alpha
    // byte.
    return uint32_t(std::clamp(alpha, 0, 255)) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

}  // namespace

int TQBufferAlpha::energyGradient(float extent, float y, int x, int, int h, float k, int startAlpha) {
    return glowStrip(extent, y, x, h, k, startAlpha, false);
}

int TQBufferAlpha::energyGradientMulti(float extent, float y, int x, int, int h, float k, int startAlpha) {
    return glowStrip(extent, y, x, h, k, startAlpha, true);
}

// Pairs of rows (row, row + 1) from the row next to y in the direction of extent; the strength g
// starts by the extent and k and drops by 1 / |extent| per pair. The row a pair shares with the
// one before adds what it received from that pair (the first pair adds startAlpha).
int TQBufferAlpha::glowStrip(float extent, float y, int x, int h, float k, int startAlpha, bool intoCells) {
    const int dir = extent > 0 ? 1 : -1;
    const float m = std::fabs(extent == 0 ? 0.0001f : extent);
    // The starting strength is k up to an extent of 1 and rises evenly to 1 at an extent of 3.
    // With k = 0.5 an extent of 2 gives 0.75.
    float g = k;
    if (m >= 1.0f)
        g = m >= 3.0f ? 1.0f : k + (1.0f - k) * (0.5f * m - 0.5f);
    const int r = truncated(y);
    const int r1 = r + dir;
    // Row -1 is allowed because its pair still reaches row 0. The early result still spans rows r
    // and r + 1, which the caller has drawn itself.
    if (r1 >= h - 1 || r1 < -1 || g <= 0)
        return dir < 0 ? std::max(r1, 0) : r + 2;
    const float f = (y - float(r)) * 255.0f, fLow = 255.0f - f;
    const float step = 1.0f / m;
    auto put = [&](int row, int alpha) {
        if (row < 0 || row >= H)
            return;
        if (intoCells) {
            if (accumulator[0])
                accumulator[0][row] = uint16_t(std::clamp(alpha, 0, 255));
        } else if (x >= 0 && x < W && canPaint()) {
            image[size_t(row) * size_t(W) + size_t(x)] = graphPixel(graphColor, alpha);
        }
    };
    // put stores and does not add, so a row shared by two pairs is written twice, the second time
    // with carry restoring the first share. startAlpha does the same for the curve pixel the
    // caller has already drawn.
    int carry = startAlpha, row = r1;
    for (;;) {
        // This equals g + k * g * (1 - g), so it is 1 at g = 1 and fades to 0 with g. For an
        // extent of 2, k = 0.5, y = 10.25 and startAlpha 63, the first pair gives 161 + 63 = 224
        // in row 11 and 53 in row 12; the second raises row 12 to 65 + 53 = 118 and puts 21 in row
        // 13.
        const float q = (1.0f - ((1.0f - g) * (1.0f - g) + g)) * k + g;
        const int low = truncated(q * fLow), high = truncated(q * f);
        if (dir > 0) {
            put(row, low + carry);
            put(row + 1, high);
            carry = high;
        } else {
            put(row, low);
            put(row + 1, high + carry);
            carry = row < 0 ? 0 : low;
        }
        g -= step;
        const int nextRow = row + dir;
        if (nextRow >= h - 1 || nextRow < -1 || g <= 0)
            break;
        row = nextRow;
    }
    return dir < 0 ? std::max(row, 0) : row + 1;
}

void TQBufferAlpha::updateImage(int from, int to) {
    if (!canPaint() || !valueBuffer || valueCount < long(W) + 4)
        return;
    from = std::max(from, 0);
    to = std::min(to, W);
    const float rows = float(H - 1);
    float prev = rowPosition(valueBuffer[std::max(from - 1, 0)] * rows);
    for (int x = from; x < to; ++x) {
        const float cur = rowPosition(valueBuffer[x] * rows);
        const float next = x == W - 1 ? cur : rowPosition(valueBuffer[x + 1] * rows);
        const int r = int(cur);
        const float fraction = cur - float(r);
        const int lo = truncated(fraction * 255.0f), hi = truncated(255.0f - fraction * 255.0f);
        auto at = [&](int y) -> uint32_t& { return image[size_t(y) * size_t(W) + size_t(x)]; };
        // A stronger pixel already there is kept. These two writes count where a strip returns
        // early, as near the last row; elsewhere the strips overwrite them with lo or hi included.
        if (r + 1 < H && int(at(r + 1) >> 24) < lo)
            at(r + 1) = graphPixel(graphColor, lo);
        if (int(at(r) >> 24) < hi)
            at(r) = graphPixel(graphColor, hi);
        const float up = std::max(prev - cur, next - cur), down = std::min(prev - cur, next - cur);
        const int top = energyGradient(up > 0 ? up : 0.001f, cur, x, W, H, lineWeight, lo);
        const int bottom = energyGradient(down < 0 ? down : -0.001f, cur, x, W, H, lineWeight, hi);
        if (fillStyle != 1 && fillStyle != 2)
            premult(x, bottom, top);
        prev = cur;
    }
}

void TQBufferAlpha::updateImageMulti(int from, int to, const float* values) {
    if (!canPaint() || !values || !accumulator[0])
        return;
    // values[0] belongs to the column asked for, even when that lies left of the image. With from
    // = -2, column 0 reads values[2] and its left neighbour values[1].
    const int base = from;
    from = std::max(from, 0);
    to = std::min(to, W);
    const float rows = float(H - 1);
    uint16_t* cells = accumulator[0];
    float prev = rowPosition(values[from > base ? from - 1 - base : 0] * rows);
    for (int x = from; x < to; ++x) {
        const float cur = rowPosition(values[x - base] * rows);
        const float next = x == W - 1 ? cur : rowPosition(values[x + 1 - base] * rows);
        const int r = int(cur);
        const float fraction = cur - float(r);
        const int lo = truncated(fraction * 255.0f), hi = truncated(255.0f - fraction * 255.0f);
        // The column is gathered in the cells first and blended once per row. Blending each write
        // of the strips directly would count the rows shared by two pairs twice.
        std::memset(cells, 0, size_t(H) * sizeof(uint16_t));
        if (r + 1 < H)
            cells[r + 1] = uint16_t(lo & 0xff);
        cells[r] = uint16_t(hi & 0xff);
        const float up = std::max(prev - cur, next - cur), down = std::min(prev - cur, next - cur);
        const int top = energyGradientMulti(up > 0 ? up : 0.001f, cur, x, W, H, lineWeight, lo);
        const int bottom = energyGradientMulti(down < 0 ? down : -0.001f, cur, x, W, H, lineWeight, hi);
        for (int y = std::max(bottom, 0); y < std::min(top, H - 1); ++y)
            if (cells[y] & 0xff)
                blendAt(x, y, graphColor, cells[y] & 0xff);
        // Must run before the next column clears the cells, from which it finds the curve.
        if (fillStyle == 1)
            fillUnderMulti(x);
        prev = cur;
    }
}

void TQBufferAlpha::fillUnderMulti(int x) {
    if (!canPaint() || !accumulator[0] || x < 0 || x >= W)
        return;
    refreshColorTable();
    const uint16_t* cells = accumulator[0];
    int y = 0;
    for (; y < H && cells[y] == 0; ++y) {
        const CColor c = tableColour(x, y);
        if (c.alpha)
            blendAt(x, y, c, c.alpha);
    }
    if (y >= H)
        return;
    const CColor c = tableColour(x, y);
    int before = -1;
    // Works on the rising side only. The weight w leans toward the graph colour: a cell of 128
    // gives 191, so fill 0 and graph 200 mix to 149. This goes over the curve pixel that has
    // already been blended.
    do {
        const int a = cells[y];
        const float rest = 1.0f - float(a) / 255.0f;
        const int w = truncated(255.0f - rest * rest * 255.0f);
        auto mix = [w](int fill, int graph) { return uint8_t((fill * (256 - w) + graph * w) >> 8); };
        const CColor mixed{mix(c.red, graphColor.red), mix(c.green, graphColor.green), mix(c.blue, graphColor.blue), 0};
        blendAt(x, y, mixed, std::max<int>(a, c.alpha) & 255);
        before = a;
        ++y;
    } while (y < H && cells[y] > before);
}

void TQBufferAlpha::drawVertLine(int x, int y1, int y2, int alpha) {
    // Only the low eight bits count, so an alpha of 256 draws nothing. Both end rows are included,
    // in either order.
    const int a = alpha & 255;
    if (a == 0 || !canPaint())
        return;
    for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), H - 1); ++y)
        blendAt(x, y, graphColor, a);
}

// Rows from row on (by dir) take the amount, then 255 less while the last exceeded 510; the
// row after them takes the last minus 255 (rest), and is returned.
int TQBufferAlpha::strongRun(uint16_t* cells, int row, int dir, int amount, int& rest) const {
    const int lowest = -2 * (H + 3);
    // An amount of 800 gives 800, 545 and 290 on successive rows and a rest of 35 on the fourth.
    // Cells above 255 show as full coverage.
    for (;;) {
        addCell(cells, row, amount);
        row += dir;
        if (amount <= 510 || row < lowest || row > H + 3)
            break;
        amount -= 255;
    }
    rest = amount - 255;
    addCell(cells, row, rest);
    return row;
}

// A glow tail: rows from row on (by dir) take trunc(g_j a + g_(j - 1) (1 - a)) for j from j0 on
// while g_j = G - j u is above 0 (g_(-1) = g_0 = G), then the row after them trunc(g_last (1 -
// a)); set or added.
void TQBufferAlpha::tailRows(uint16_t* cells, int row, int dir, int j0, float G, float u, float a, bool set) const {
    // With G = 100, u = 40, a = 0.25 and j0 = 1 the rows take 90, 50 and a last 15. Each blends
    // two neighbouring strengths, which shifts the tail by the fraction of a row. Because u is
    // positive the strength runs out, and the row limits stop long tails that have left the cells.
    auto strength = [&](int j) { return j <= 0 ? G : G - float(j) * u; };
    auto put = [&](int at, int value) { set ? setCell(cells, at, value) : addCell(cells, at, value); };
    const int lowest = -2 * (H + 3);
    float last = G;
    for (int j = j0; strength(j) > 0 && row >= lowest && row <= H + 3; ++j, row += dir) {
        put(row, truncated(strength(j) * a + strength(j - 1) * (1.0f - a)));
        last = strength(j);
    }
    put(row, truncated(last * (1.0f - a)));
}

void TQBufferAlpha::drawBufferLineWidth2Single(int from, int to) {
    if (!valueBuffer || valueCount < long(W) + 4)
        return;
    const float k = lineWeight;
    walkColumns(from, to, 0, false, [&](int x, uint16_t* prev, uint16_t* cur, uint16_t* next) {
        const float P = rowPosition(valueBuffer[x]), N = rowPosition(valueBuffer[x + 1]);
        const float d = N - P, ad = std::fabs(d);
        const int r = int(P), rN = int(N);
        const float fr = P - float(r), fN = N - float(rN);
        // The glow G grows with the slope up to 3.5 rows and is 0 on a flat curve. The core T is
        // at least two full rows, so a flat curve at 10.25 shows 191, 255 and 64 in rows 10 to 12.
        const float G = k * (ad < 3.5f ? ad * 72.85715f : 255.0f);
        const int T = truncated((ad > 2.0f ? 255.0f * ad : 510.0f) + G);
        const float u = 255.0f / (ad + 1.0f);
        int rest;
        if (d >= 0) {
            const int w = truncated((1.0f - fr) * 255.0f);
            addCell(cur, r, w);
            const int R = T - w;
            if (R < 256)
                addCell(cur, r + 1, R);
            else
                strongRun(cur, r + 1, 1, R, rest);
            // The next column from rN toward row 0, the previous one from r toward higher rows.
            setCell(next, rN, truncated(G * fN));
            tailRows(next, rN - 1, -1, 1, G, u, fN, true);
            // The previous column's tail starts at the curve's entry point P and the next one's at
            // its exit point N, each running toward the other end of the stroke.
            addCell(prev, r, truncated(G * (1.0f - fr)));
            if (G > 0)
                tailRows(prev, r + 1, 1, 0, G, u, 1.0f - fr, false);
        } else {
            const int a1 = truncated(fr * 255.0f);
            addCell(cur, r + 2, a1);
            addCell(cur, r + 1, 255);
            // A falling stroke is laid from its high end back. From 10.25 to 7.25 with k = 0.5, T
            // is 874: row 12 gets 63, row 11 gets 255, and the remaining 556 runs as 556, 301 and
            // a rest of 46 in row 8.
            const int R = T - a1 - 255;
            int e = r;
            rest = R;
            if (R < 256)
                addCell(cur, r, R);
            else
                e = strongRun(cur, r, -1, R, rest);
            // The next column from e toward higher rows, the previous one from r + 1 toward row 0.
            const float a = float(rest) / 255.0f;
            // The glow starts at row e, where the stroke ran out, and takes its fraction from the
            // coverage left there instead of from N.
            setCell(next, e, truncated(a * G));
            tailRows(next, e + 1, 1, 1, G, u, a, true);
            addCell(prev, r + 2, truncated(G * fr));
            if (G > 0)
                tailRows(prev, r + 1, -1, 0, G, u, fr, false);
        }
    });
}

void TQBufferAlpha::drawBufferLineWidth2Multi(int from, int to, const float* positions) {
    if (!positions || !heightBuffer)
        return;
    const int base = from;
    float* h = heightBuffer;
    walkColumns(from, to, std::max(from, 0), true, [&](int x, uint16_t* prev, uint16_t* cur, uint16_t* next) {
        const float P = rowPosition(positions[x - base]), N = rowPosition(positions[x + 1 - base]);
        const float d = N - P, ad = std::fabs(d);
        const int r = int(P), rN = int(N);
        const float fr = P - float(r), fN = N - float(rN);
        // The tail profile: from min(|d|, 1) down by 1 / |d| while above 0, then 0.
        int c = 0;
        // Too flat a slope leaves c at 0 and so avoids dividing by zero. A slope of 2 gives the
        // profile 1, 0.5, 0 with c = 2; a slope of 0.5 gives 0.5, 0 with c = 1. The limit on c
        // leaves room for the closing 0 within the H + 3 entries.
        if (truncated(ad * 255.0f) != 0) {
            const float fall = 1.0f / ad;
            for (float v = std::min(ad, 1.0f); v > 0 && c < H + 2; v -= fall)
                h[c++] = v;
            h[c] = 0.0f;
        }
        const int w0 = truncated(255.0f - fr * 255.0f);
        if (d >= 0) {
            addCell(cur, r, w0);
            // The column holds 255 for the line itself plus 255 per row of slope. A flat curve at
            // 10.25 gives 191 in row 10 and 63 in row 11.
            layRun(cur, r + 1, 1, truncated(ad * 255.0f) + truncated(fr * 255.0f));
            for (int i = 1; i <= c; ++i) {
                addCell(prev, r + i, truncated(255.0f * (h[i] + (h[i - 1] - h[i]) * fr)));
                setCell(next, r + c + 1 - i, truncated(255.0f * (h[i - 1] + (h[i] - h[i - 1]) * fr)));
            }
            // Below a slope of 1 the head fades with the slope, so a flat curve leaves nothing in
            // its neighbours.
            addCell(prev, r, ad > 1.0f ? w0 : truncated(float(w0) * ad));
        } else {
            addCell(cur, r + 1, truncated(fr * 255.0f));
            layRun(cur, r, -1, truncated(ad * 255.0f) + w0);
            // The two tails run in opposite directions over the same rows. With a slope of -2 and
            // N on a whole row, the next column gets 127 in row rN + 1 and 0 in rN + 2, the
            // previous one 127 and 255.
            for (int i = 1; i <= c; ++i) {
                setCell(next, rN + i, truncated(255.0f * (h[i] + (h[i - 1] - h[i]) * fN)));
                addCell(prev, rN + c + 1 - i, truncated(255.0f * (h[i - 1] + (h[i] - h[i - 1]) * fN)));
            }
            const int head = truncated(255.0f - 255.0f * fN);
            setCell(next, rN, ad >= 1.0f ? head : truncated(float(head) * ad));
        }
    });
}
