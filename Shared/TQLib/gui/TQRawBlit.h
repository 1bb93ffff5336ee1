#pragma once
// A software buffer of 32-bit pixels that code writes into directly and that is shown by copying
// it into a drawing context. Its memory is the bitmap memory of an offscreen context made on the
// first draw; no memory exists before that. A buffer may instead be pointed at memory that
// somebody else owns (the engine's pixel view): each draw then copies that memory into the
// offscreen before showing it.
//
// Pixels are the offscreen's words: premultiplied, native-endian 0xAARRGGBB, rows top first,
// `width` pixels a row. Every pixel word is read and written as a relaxed atomic, so a writer on
// another thread may plot into shared memory while this buffer fades and draws it; a pixel half
// faded by such a race is accepted.
//
// No operation clips: callers keep every pixel they name inside width x height. Every operation
// that touches pixels does nothing while `pixels` is null.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CDrawContext;
class COffscreenContext;
}  // namespace VSTGUI

class TQRawBlit {
public:
    // Stores the width rounded down to a multiple of 4 plus 4 (the row stride), the height and
    // the pixel count; (0, 0) leaves all three 0. No memory.
    TQRawBlit(long width, long height);
    virtual ~TQRawBlit();
    TQRawBlit(const TQRawBlit&) = delete;
    TQRawBlit& operator=(const TQRawBlit&) = delete;

    // New sizes; when the pixel count changes the memory is released (as dealloc), so that no
    // operation runs past the old block. The next draw makes memory of the new size.
    void setSize(long width, long height);

    // Without an offscreen: makes one of width x height (black) and adopts its memory; draws
    // nothing. With one: draws the image into rect from the source offset, upright.
    void draw(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const VSTGUI::CPoint& offset);
    // As draw, but a new offscreen is transparent and the copy passes flip to copyFrom (-1
    // upright, 0 or more mirrored).
    void drawRaw(VSTGUI::CDrawContext* context, VSTGUI::CRect& rect, const VSTGUI::CPoint& offset, int flip);

    void fill(VSTGUI::CColor colour);
    void drawPixel(long x, long y, VSTGUI::CColor colour);
    // Blends bytes 0, 1, 2 of the pixel with the colour's blue, green and red by weight alpha;
    // byte 3 stays.
    void drawPixel(long x, long y, VSTGUI::CColor colour, float alpha);
    // Pixels x1 .. x2 - 1 of row y.
    void horizLine(unsigned y, unsigned x1, unsigned x2, VSTGUI::CColor colour);
    // Pixels y1 .. y2 - 1 of column x.
    void vertLine(unsigned x, unsigned y1, unsigned y2, VSTGUI::CColor colour);
    // One pixel per step along the major axis; the far endpoint is not touched.
    void drawLine(VSTGUI::CPoint& p1, VSTGUI::CPoint& p2, VSTGUI::CColor colour);
    void drawLineBlended(VSTGUI::CPoint& p1, VSTGUI::CPoint& p2, VSTGUI::CColor colour, float alpha);
    // Moves the alpha, red and green channels towards the colour's by amount; blue stays.
    void fadeWithColor(VSTGUI::CColor colour, float amount);
    // Moves bytes 0, 1, 2 towards those of the pixel of the same index in other; byte 3 stays.
    void fadeWithRawBlit(TQRawBlit* other, float amount);
    // Every byte b becomes (b x m) >> 8 with m the low 8 bits of trunc(amount x 255).
    void fadeAlphaAway(float amount);
    // The same, over the octagonal middle region only.
    void fadeAlphaAwayCircleOptimization(float amount);
    // Blends a border of rings one-pixel rings, the outer ring strongest.
    void drawFadingFrame(VSTGUI::CColor colour, unsigned rings);

    // The pixel word of a colour given by its bytes.
    uint32_t charToIntCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha) const;
    uint32_t getpixelColor(unsigned x, unsigned y) const;

    // Both delete the offscreen and clear the pointers; the next draw makes new memory.
    void dealloc();
    void alloc() { dealloc(); }

    // Whether pixels is memory of somebody else rather than the offscreen's.
    bool hasForeignPixels() const;

    uint32_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t pixelCount = 0;
    VSTGUI::COffscreenContext* offscreen = nullptr;

    // The per-pixel step of the scaling fades over count words from first.
    static void scaleWords(uint32_t* first, int64_t count, uint32_t m);
    // Relaxed atomic access to one pixel word.
    static uint32_t loadWord(const uint32_t* p);
    static void storeWord(uint32_t* p, uint32_t v);

private:
    void show(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const VSTGUI::CPoint& offset, int flip,
              VSTGUI::CColor background);
    void blendAt(int64_t index, VSTGUI::CColor colour, float alpha);
};

// The buffer word of a colour: alpha << 24 | red << 16 | green << 8 | blue.
inline uint32_t tqPixelWord(const VSTGUI::CColor& c) {
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}
