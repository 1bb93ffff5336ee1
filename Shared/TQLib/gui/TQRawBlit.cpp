/*
 * Plots, blends and fades pixel words in memory and copies the result into a drawing context. Both
 * draw methods go through show, which creates the offscreen on first use and so gives the plotting
 * methods memory to write to; until then they return without effect, unless pixels was pointed
 * elsewhere. A size change drops that memory, and the next show builds it again. Single-pixel
 * blends share blendAt, while the alpha fades share scaleWords.
 */
#include "gui/TQRawBlit.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// A float result stored into a byte: truncated toward zero, its low 8 bits kept (0 for what no
// integer holds).
uint8_t lowByte(float v) {
    // The negated comparison also catches NaN; converting such values to an integer would be
    // undefined.
    if (!(std::fabs(v) < 2147483648.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

int64_t roundedWidth(long w) { return (w / 4) * 4 + 4; }

}  // namespace

// The const_cast is there because atomic_ref is given a non-const word; the load itself writes
// nothing.
uint32_t TQRawBlit::loadWord(const uint32_t* p) {
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).load(std::memory_order_relaxed);
}

void TQRawBlit::storeWord(uint32_t* p, uint32_t v) {
    std::atomic_ref<uint32_t>(*p).store(v, std::memory_order_relaxed);
}

TQRawBlit::TQRawBlit(long w, long h) {
    // Without this test (0, 0) would get a width of 4, since roundedWidth(0) is 4.
    if (w != 0 || h != 0) {
        width = roundedWidth(w);
        height = h;
        pixelCount = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    }
}

TQRawBlit::~TQRawBlit() {
    if (offscreen)
        offscreen->forget();
    offscreen = nullptr;
    pixels = nullptr;
}

void TQRawBlit::setSize(long w, long h) {
    const int64_t newWidth = roundedWidth(w);
    const uint32_t newCount = static_cast<uint32_t>(newWidth) * static_cast<uint32_t>(h);
    // The width is compared as well because equal counts can hide a new stride: 8 x 6 and 12 x 4
    // both have 48 pixels.
    if (newCount != pixelCount || newWidth != width) {
        dealloc();
        pixels = nullptr;  // memory of somebody else is not of the new size either
    }
    width = newWidth;
    height = h;
    pixelCount = newCount;
}

bool TQRawBlit::hasForeignPixels() const { return pixels && (!offscreen || offscreen->getPixels() != pixels); }

void TQRawBlit::dealloc() {
    // Has to be decided before the offscreen is released: with offscreen null, the buffer's own
    // pixels would look foreign and the dangling pointer would be kept.
    const bool foreign = hasForeignPixels();
    if (offscreen)
        offscreen->forget();
    offscreen = nullptr;
    if (!foreign)
        pixels = nullptr;
}

void TQRawBlit::show(CDrawContext* context, const CRect& rect, const CPoint& offset, int flip, CColor background) {
    if (!context)
        return;
    // Taken before an offscreen may be created, because the answer decides whether pixels adopts
    // the new memory or keeps pointing at its outside source.
    const bool foreign = hasForeignPixels();
    if (!offscreen) {
        offscreen = new COffscreenContext(context->getFrame(), long(width), long(height), background, false);
        if (!foreign)
            pixels = static_cast<uint32_t*>(offscreen->getPixels());
        if (!foreign)
            return;  // fresh memory: the first image comes with the next draw
    }
    if (foreign) {
        auto* own = static_cast<uint32_t*>(offscreen->getPixels());
        if (!own)
            return;
        const int64_t count = int64_t(offscreen->getWidth()) * offscreen->getHeight();
        // The smaller count bounds the copy on both sides. Words are copied by index, so the
        // foreign memory must use the same row stride.
        const int64_t n = count < int64_t(pixelCount) ? count : int64_t(pixelCount);
        for (int64_t i = 0; i < n; ++i)
            own[i] = loadWord(pixels + i);
    }
    offscreen->copyFrom(context, rect, offset, false, flip);
}

void TQRawBlit::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    show(context, rect, offset, -1, kBlackCColor);
}

void TQRawBlit::drawRaw(CDrawContext* context, CRect& rect, const CPoint& offset, int flip) {
    show(context, rect, offset, flip, kTransparentCColor);
}

void TQRawBlit::fill(CColor colour) {
    if (!pixels)
        return;
    const uint32_t v = tqPixelWord(colour);
    for (uint32_t i = 0; i < pixelCount; ++i)
        storeWord(pixels + i, v);
}

void TQRawBlit::drawPixel(long x, long y, CColor colour) {
    if (!pixels)
        return;
    storeWord(pixels + y * width + x, tqPixelWord(colour));
}

void TQRawBlit::blendAt(int64_t index, CColor colour, float a) {
    uint32_t word = loadWord(pixels + index);
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    const uint8_t components[3] = {colour.blue, colour.green, colour.red};
    // Bytes 0, 1, 2 are blue, green, red on a little-endian machine. Blue 200 at weight 0.25 over
    // 100 gives 50 + 75 = 125. A weight outside 0 to 1 can leave the byte range, and lowByte then
    // wraps the result.
    for (int k = 0; k < 3; ++k)
        b[k] = lowByte(float(components[k]) * a + float(b[k]) * (1.0f - a));
    std::memcpy(&word, b, 4);
    storeWord(pixels + index, word);
}

void TQRawBlit::drawPixel(long x, long y, CColor colour, float alpha) {
    if (!pixels)
        return;
    blendAt(int64_t(y) * width + x, colour, alpha);
}

void TQRawBlit::horizLine(unsigned y, unsigned x1, unsigned x2, CColor colour) {
    if (!pixels)
        return;
    const uint32_t v = tqPixelWord(colour);
    // The end is exclusive, so x1 >= x2 draws nothing.
    for (unsigned x = x1; x < x2; ++x)
        storeWord(pixels + int64_t(y) * width + x, v);
}

void TQRawBlit::vertLine(unsigned x, unsigned y1, unsigned y2, CColor colour) {
    if (!pixels)
        return;
    const uint32_t v = tqPixelWord(colour);
    for (unsigned y = y1; y < y2; ++y)
        storeWord(pixels + int64_t(y) * width + x, v);
}

namespace {

// Calls touch(x, y) for every pixel of the line from (x1, y1) to (x2, y2): a float coordinate on
// the minor axis starts half a pixel in from the endpoint with the smaller major coordinate.
template <class Int, class Touch>
void walkLine(Int x1, Int y1, Int x2, Int y2, Touch touch) {
    const Int dx = x1 > x2 ? x1 - x2 : x2 - x1;
    const Int dy = y1 > y2 ? y1 - y2 : y2 - y1;
    // Exact diagonals take this branch, so dy == 0 here means both endpoints coincide, and such a
    // line touches no pixel.
    if (dx <= dy) {
        if (dy == 0)
            return;
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = float(x2 - x1) / float(dy);
        float x = float(x1) + 0.5f;
        for (Int k = 0; k < dy; ++k, x += slope)
            touch(int64_t(x), int64_t(y1 + k));
    } else {
        // Walking always goes upwards along the major axis, so the endpoint left out is the one
        // with the larger coordinate, whatever the argument order: (10, 0) to (0, 0) covers x = 0
        // to 9.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = float(y2 - y1) / float(dx);
        // The half makes truncation round to the nearest row for coordinates from 0 up: (0, 0) to
        // (4, 2) has slope 0.5 and touches rows 0, 1, 1, 2.
        float y = float(y1) + 0.5f;
        for (Int k = 0; k < dx; ++k, y += slope)
            touch(int64_t(x1 + k), int64_t(y));
    }
}

}  // namespace

void TQRawBlit::drawLine(CPoint& p1, CPoint& p2, CColor colour) {
    if (!pixels)
        return;
    const uint32_t v = tqPixelWord(colour);
    walkLine<int32_t>(int32_t(p1.x), int32_t(p1.y), int32_t(p2.x), int32_t(p2.y),
                      [&](int64_t x, int64_t y) { storeWord(pixels + y * width + x, v); });
}

void TQRawBlit::drawLineBlended(CPoint& p1, CPoint& p2, CColor colour, float alpha) {
    if (!pixels)
        return;
    walkLine<int64_t>(p1.x, p1.y, p2.x, p2.y, [&](int64_t x, int64_t y) { blendAt(y * width + x, colour, alpha); });
}

void TQRawBlit::fadeWithColor(CColor colour, float f) {
    if (!pixels)
        return;
    const int64_t n = width * height;
    const float keep = 1.0f - f;
    // The colour's share is truncated once, ahead of the loop: 255 at f = 0.25 adds 63, so an old
    // value of 100 becomes 75 + 63 = 138. Repeated fades from below settle at 249, not 255.
    const float towards[3] = {std::trunc(float(colour.alpha) * f), std::trunc(float(colour.red) * f),
                              std::trunc(float(colour.green) * f)};
    const int shifts[3] = {24, 16, 8};
    for (int64_t i = 0; i < n; ++i) {
        uint32_t w = loadWord(pixels + i);
        for (int k = 0; k < 3; ++k) {
            const float old = float((w >> shifts[k]) & 0xff);
            w = (w & ~(0xffu << shifts[k])) | uint32_t(lowByte(old * keep + towards[k])) << shifts[k];
        }
        storeWord(pixels + i, w);
    }
}

void TQRawBlit::fadeWithRawBlit(TQRawBlit* other, float f) {
    if (!pixels || !other || !other->pixels)
        return;
    // The loop runs over this buffer's count, so other must hold at least as many pixels, and the
    // same width for rows to match.
    for (uint32_t i = 0; i < pixelCount; ++i) {
        uint32_t w = loadWord(pixels + i), o = loadWord(other->pixels + i);
        uint8_t b[4], ob[4];
        std::memcpy(b, &w, 4);
        std::memcpy(ob, &o, 4);
        for (int k = 0; k < 3; ++k)
            b[k] = lowByte(float(b[k]) * (1.0f - f) + float(ob[k]) * f);
        std::memcpy(&w, b, 4);
        storeWord(pixels + i, w);
    }
}

void TQRawBlit::scaleWords(uint32_t* first, int64_t count, uint32_t m) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = loadWord(first + i);
        // Two bytes at a time in 16-bit lanes: no lane can carry into the next.
        const uint32_t even = (((w & 0x00ff00ffu) * m) >> 8) & 0x00ff00ffu;
        // These bytes are moved down before the multiplication, so their products already end in
        // the right place and need no shift back. m must fit a byte. With m = 128, 0xFF804020
        // becomes 0x7F402010.
        const uint32_t odd = (((w >> 8) & 0x00ff00ffu) * m) & 0xff00ff00u;
        storeWord(first + i, even | odd);
    }
}

namespace {

uint32_t scaleFactor(float f) {
    // 0.5 gives 127 and 1.0 gives 255. Even 255 darkens slightly, because scaleWords divides by
    // 256: a byte of 255 becomes 254.
    const float v = f * 255.0f;
    if (!(std::fabs(v) < 2147483648.0f))
        return 0;
    return uint32_t(int32_t(v)) & 0xffu;
}

}  // namespace

void TQRawBlit::fadeAlphaAway(float f) {
    if (!pixels)
        return;
    scaleWords(pixels, width * height, scaleFactor(f));
}

void TQRawBlit::fadeAlphaAwayCircleOptimization(float f) {
    if (!pixels)
        return;
    const uint32_t m = scaleFactor(f);
    const int64_t q = height / 4;
    if (q == 0)
        return;  // below 4 rows there is no middle region
    for (int64_t r = 0; r < height; ++r) {
        int64_t from = 0, count = width;
        // With a height of 100, q is 25: row 0 starts at 25 and spans 50 pixels, row 25 starts at
        // 0 and spans 100. These upper spans come from the height alone, so the width must be at
        // least 4 x q to keep them inside their rows. The lower spans are cut from the width.
        if (r <= q) {
            from = q - r;
            count = 2 * q + 2 * r;
        } else if (r > 3 * q) {
            from = r - 3 * q;
            count = width - 2 * (r - 3 * q);
        }
        if (count > 0)
            scaleWords(pixels + r * width + from, count, m);
    }
}

void TQRawBlit::drawFadingFrame(CColor colour, unsigned rings) {
    if (!pixels || rings == 0)
        return;
    // Dividing by rings + 1 keeps the innermost ring visible: 3 rings get weights 0.75, 0.5 and
    // 0.25.
    const float step = 1.0f / float(rings + 1);
    float w = 1.0f;
    for (int64_t k = 0; k < int64_t(rings); ++k) {
        w -= step;
        // Rings past the middle would name pixels outside the buffer.
        if (2 * k >= height || 2 * k >= width)
            break;
        // The corners are left to the vertical loop below, so that none is blended twice.
        for (int64_t x = k + 1; x <= width - 2 - k; ++x) {
            blendAt(k * width + x, colour, w);
            // In the middle ring of an odd height both edges are the same row, which must be
            // blended only once; the column test below does the same for the width.
            if (height - 1 - k != k)
                blendAt((height - 1 - k) * width + x, colour, w);
        }
        for (int64_t y = k; y <= height - 1 - k; ++y) {
            blendAt(y * width + k, colour, w);
            if (width - 1 - k != k)
                blendAt(y * width + (width - 1 - k), colour, w);
        }
    }
}

uint32_t TQRawBlit::charToIntCol(unsigned char red, unsigned char green, unsigned char blue,
                                 unsigned char alpha) const {
    return tqPixelWord(CColor{red, green, blue, alpha});
}

uint32_t TQRawBlit::getpixelColor(unsigned x, unsigned y) const {
    // Without memory the result is 0, the same word as a fully transparent black pixel.
    if (!pixels)
        return 0;
    return loadWord(pixels + int64_t(y) * width + x);
}
