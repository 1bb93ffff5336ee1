/*
 * Turns a row of floats into a filled curve image: each value becomes a row, one walk from left to
 * right writes fill, fades and curve into a pixel buffer, and that buffer is then drawn into the
 * context. The public drawers differ only in the fill mode or second palette they hand to the
 * shared walk. Colours have to be set before that, since the walk blends by looking up prebuilt
 * tables. The circular drawer first resamples its ring into the same float buffer.
 */
#include "gui/TQBufferDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/TQRawBlit.h"

using namespace VSTGUI;

namespace {

// The drawers paint opaque images: every word they write has alpha 255, whatever the colour's
// own alpha byte says.
uint32_t opaqueWord(CColor c) {
    c.alpha = 255;
    return tqPixelWord(c);
}

// The row of a value in an image of height h, and its float position: (h - 2) - v x (h - 4).
float rowPosition(float v, long h) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    // The margin keeps the edge pixels of render inside the image: with h = 100, 0 lands on row 98
    // and 1 on row 2, so the rows next to the curve stay within 1 to 99.
    return float(h - 2) - v * float(h - 4);
}

}  // namespace

TQBufferDraw::TQBufferDraw(CRect r) {
    // setSize works through rawBlit, so it has to exist first.
    rawBlit = new TQRawBlit(long(r.right - r.left), long(r.bottom - r.top));
    setSize(r);
}

TQBufferDraw::~TQBufferDraw() {
    delete[] buffer;
    buffer = nullptr;
    delete rawBlit;
    rawBlit = nullptr;
}

void TQBufferDraw::allocDrawBuffer() {
    const long w = long(rect.right - rect.left);
    delete[] buffer;
    buffer = w >= 1 ? new float[std::size_t(w) + 1]() : nullptr;
    bufferWidth = w;
}

void TQBufferDraw::setSize(const CRect& r) {
    const long w = long(r.right - r.left), h = long(r.bottom - r.top);
    rawBlit->setSize(w, h);
    rect = r;
    // A change of height or position alone keeps the values; a new width drops them.
    if (w != bufferWidth || (!buffer && w >= 1))
        allocDrawBuffer();
}

void TQBufferDraw::setWidthHeight(unsigned w, unsigned h) {
    CRect r = rect;
    r.right = r.left + CCoord(w);
    r.bottom = r.top + CCoord(h);
    setSize(r);
}

void TQBufferDraw::buildFadeTable(uint32_t* table, CColor curve, CColor other) {
    auto channel = [](uint8_t from, uint8_t to, float f) {
        return uint8_t(int(from) + int((float(int(to) - int(from))) * f));
    };
    for (int i = 0; i < 256; ++i) {
        // f is the share of the other colour. A channel going from 200 to 100 gives 100 at entry
        // 0, 150 at 128 and 200 at 255, where the remaining 0.39 truncates to 0.
        const float f = float(i) * -0.00390625f + 1.0f;
        table[i] = opaqueWord({channel(curve.red, other.red, f), channel(curve.green, other.green, f),
                               channel(curve.blue, other.blue, f), 255});
    }
}

void TQBufferDraw::preCacheColorFade() {
    buildFadeTable(fadeToBackground, curveColor, backgroundColor);
    buildFadeTable(fadeToFill, curveColor, fillColor);
    ++fadeBuilds;
}

void TQBufferDraw::setColors(CColor curve, CColor background, CColor fill) {
    if (curve == curveColor && background == backgroundColor && fill == fillColor)
        return;
    curveColor = curve;
    backgroundColor = background;
    fillColor = fill;
    preCacheColorFade();
}

// Slides a window of three rows, previous, current and next, over the columns. Later steps
// overwrite the pixels of earlier ones, so their order matters.
void TQBufferDraw::render(Fill mode, const Palette* second, long split) {
    if (!rawBlit->pixels || !buffer)
        return;
    const long W = long(rect.right - rect.left), H = long(rect.bottom - rect.top);
    const long stride = long(rawBlit->width);
    // rect is public and can drift from the buffers; a mismatch would read past the floats or
    // write outside the pixels.
    if (W < 1 || W > bufferWidth || W > stride || H != long(rawBlit->height) || H < 0)
        return;
    uint32_t* px = rawBlit->pixels;
    const uint32_t back = opaqueWord(backgroundColor), fill = opaqueWord(fillColor);
    for (uint32_t i = 0; i < rawBlit->pixelCount; ++i)
        TQRawBlit::storeWord(px + i, back);
    if (H < 4)
        return;  // no room for a curve
    auto put = [&](long x, long y, uint32_t w) { TQRawBlit::storeWord(px + y * stride + x, w); };
    auto entry = [](float value) { return int(255.0f * value); };

    const Palette own{opaqueWord(curveColor), fadeToBackground, fadeToFill};
    const long centre = long(float(H - 2) - float((H - 4) / 2));
    float nextF = rowPosition(buffer[0], H);
    long previous = long(nextF), current = previous, next = previous;
    float currentF = nextF;
    for (long x = 0; x < W; ++x) {
        const Palette& p = second && x >= split ? *second : own;
        // 1. the fill of the column
        long from = 0, to = -1;
        switch (mode) {
        case Fill::Below: from = current, to = H - 1; break;
        case Fill::Above: from = 0, to = current - 1; break;
        case Fill::Centre: from = std::min(current, centre), to = std::max(current, centre) - 1; break;
        }
        for (long y = from; y <= to; ++y)
            put(x, y, fill);
        // 2. the shape
        const bool monotonic = (previous > current) == (next < current);
        // 3. the lead-in run, from its far end towards the curve
        const long t =
            monotonic ? previous : (std::abs(previous - current) > std::abs(next - current) ? previous : next);
        // On a slope the run starts at the previous row, at a peak or dip at the farther
        // neighbour, which covers the nearer one too. Previous 60, current 50 and next 55 form a
        // peak, so t = 60 and d = 10.
        const long d = std::abs(t - current);
        if (d > 0) {
            // With d = 10 the step is 1/11: row 60 gets entry 23 and row 51 entry 231.
            const float step = 1.0f / float(d + 1);
            const long dir = t < current ? 1 : -1;
            float value = step;
            for (long y = t; y != current; y += dir, value += step) {
                bool fromFill = false;
                // The run fades out of what lies on its side of the curve. For Below, a previous
                // row with a larger number is lower on screen and so inside the fill.
                switch (mode) {
                case Fill::Below: fromFill = previous > current; break;
                case Fill::Above: fromFill = previous <= current; break;
                case Fill::Centre: fromFill = (y > centre) != (previous > current); break;
                }
                put(x, y, (fromFill ? p.toFill : p.toBackground)[entry(value)]);
            }
        }
        // 4. the current row: the curve at a peak or dip, else the run towards the next row
        if (!monotonic) {
            put(x, current, p.curve);
        } else {
            // This run includes both ends: current 50 and next 47 give the entries 255, 191, 127
            // and 63, and a flat pair gives one pixel at 255.
            const long m = std::abs(next - current);
            const float step = 1.0f / float(m + 1);
            const long dir = next >= current ? 1 : -1;
            float value = 1.0f;
            for (long y = current;; y += dir, value -= step) {
                bool fromFill = false;
                switch (mode) {
                case Fill::Below: fromFill = next >= current; break;
                case Fill::Above: fromFill = next < current; break;
                case Fill::Centre: fromFill = (y < centre) != (next < current); break;
                }
                put(x, y, (fromFill ? p.toFill : p.toBackground)[entry(value)]);
                if (y == next)
                    break;
            }
        }
        // 5. the edge of a nearly flat stretch, placed by the fraction
        if (std::abs(current - previous) <= 1) {
            // The fraction splits the weight between the two neighbouring rows: 50.25 gives entry
            // 191 above and 63 below.
            const float f = currentF - float(current);
            const int above = int(255.0f - 255.0f * f), below = entry(f);
            // Skipped when the curve climbs by more than one row, because a fading run already
            // covers the row above; the test for the row below mirrors this.
            if (next >= current - 1) {
                bool fromFill = false;
                switch (mode) {
                case Fill::Below: fromFill = false; break;
                case Fill::Above: fromFill = true; break;
                case Fill::Centre: fromFill = current - 1 > centre; break;
                }
                put(x, current - 1, (fromFill ? p.toFill : p.toBackground)[above]);
            }
            if (next <= current + 1) {
                bool fromFill = true;
                switch (mode) {
                case Fill::Below: fromFill = true; break;
                case Fill::Above: fromFill = false; break;
                case Fill::Centre: fromFill = current + 1 < centre; break;
                }
                put(x, current + 1, (fromFill ? p.toFill : p.toBackground)[below]);
            }
        }
        // The rows move on: value x becomes the current one.
        previous = current;
        current = next;
        // Must come before nextF is reloaded, so that the fraction belongs to the current row.
        currentF = nextF;
        if (x + 1 < W) {
            nextF = rowPosition(buffer[x + 1], H);
            next = long(nextF);
        }
    }
    // Drawn after all columns so that the line runs unbroken over fill and curve.
    if (mode == Fill::Centre)
        for (long x = 0; x < W; ++x)
            put(x, centre, own.curve);
}

void TQBufferDraw::bufferDrawFillRaw(unsigned start) {
    if (start == 0)
        render(Fill::Below);
}

void TQBufferDraw::bufferDrawFillInvertRaw() { render(Fill::Above); }

void TQBufferDraw::bufferDrawFillBipolarRaw() { render(Fill::Centre); }

void TQBufferDraw::bufferDrawFillRawSplit(unsigned split, CColor second) {
    // These tables need to last only for the render call; the drawer's own tables and fadeBuilds
    // stay untouched.
    uint32_t toBackground[256], toFill[256];
    buildFadeTable(toBackground, second, backgroundColor);
    buildFadeTable(toFill, second, fillColor);
    const Palette other{opaqueWord(second), toBackground, toFill};
    render(Fill::Below, &other, long(split));
}

void TQBufferDraw::bufferDrawFill(CDrawContext* c) {
    bufferDrawFillRaw(0);
    rawBlit->draw(c, rect, CPoint());
}

void TQBufferDraw::bufferDrawFillInvert(CDrawContext* c) {
    bufferDrawFillInvertRaw();
    rawBlit->draw(c, rect, CPoint());
}

void TQBufferDraw::bufferDrawFillBipolar(CDrawContext* c) {
    bufferDrawFillBipolarRaw();
    rawBlit->draw(c, rect, CPoint());
}

// ---- the drawer of a circular source

TQBufferDrawAuto::TQBufferDrawAuto(CRect r, float* src, unsigned* write, unsigned len)
    : TQBufferDraw(r), source(src), writePosition(write), length(len) {
    setColors({169, 169, 169, 255}, {118, 118, 118, 255}, {109, 130, 109, 255});
}

bool TQBufferDrawAuto::prepareDraw() {
    const long W = long(rect.right - rect.left);
    if (W <= 0 || !buffer || !source || !writePosition)
        return false;
    // A source shorter than the view would need a step below one value per column.
    if (long(length) < W)
        return false;
    // The checks above make length at least W, so the step is 1 or more and neither modulo below
    // divides by zero.
    const float step = float(length) / float(W);
    const long whole = long(step);
    float p = float(*writePosition % length) + step;
    if (p >= float(length))
        p -= float(length);
    // Rounding down to a multiple of whole keeps the columns on the same source values while the
    // writer moves within one step. With length 1024, W = 100 and a write position anywhere from
    // 50 to 59, the columns read 60, 70, 80 and so on.
    const long start = long(p);
    p = float(start - start % whole);
    const long n = std::min(W, bufferWidth);
    for (long c = 0; c < n; ++c) {
        const unsigned index = std::min(unsigned(p), length - 1);
        const float v = source[index];
        // Unlike rowPosition, which clamps, this sends a value above 1 to the bottom row.
        buffer[c] = v >= 0.0f && v <= 1.0f ? v : 0.0f;
        p += step;
        if (p >= float(length))
            p = 0.0f;
    }
    return true;
}

void TQBufferDrawAuto::drawFilled(CDrawContext* c) {
    // When this returns false, the values already in the buffer are drawn again.
    prepareDraw();
    bufferDrawFill(c);
}

void TQBufferDrawAuto::drawFilledInvert(CDrawContext* c) {
    prepareDraw();
    bufferDrawFillInvert(c);
}

void TQBufferDrawAuto::drawFilledBipolar(CDrawContext* c) {
    prepareDraw();
    bufferDrawFillBipolar(c);
}
