#pragma once
// Float-buffer curve drawers: one value from 0 to 1 per column of a rectangle, rendered as a
// curve with a filled area into a pixel buffer of their own (shown by copying that buffer), and
// a drawer that fills its buffer from a circular float source.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

class TQRawBlit;

class TQBufferDraw {
public:
    explicit TQBufferDraw(VSTGUI::CRect rect);
    virtual ~TQBufferDraw();
    TQBufferDraw(const TQBufferDraw&) = delete;
    TQBufferDraw& operator=(const TQBufferDraw&) = delete;

    // New rectangle: the pixel buffer takes the new sizes (its memory goes when they change) and,
    // when the width changed, the float buffer is made anew with width + 1 zeroes.
    void setSize(const VSTGUI::CRect& rect);
    // The three colours; the fade tables are rebuilt when one of them changed.
    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);

    // The curve at row (height - 2) - value x (height - 4) of each column, with the area below
    // it filled and the steps between neighbouring columns shaded. Nothing while the pixel buffer
    // has no memory or there is no float buffer.
    void bufferDrawFillRaw(unsigned startColumn);
    // The same with the area from the top edge down to the curve filled.
    void bufferDrawFillInvertRaw();
    // The same with the area between the centre row and the curve filled.
    void bufferDrawFillBipolarRaw();

    float* buffer = nullptr;  // width + 1 values; owned
    VSTGUI::CRect rect;
    VSTGUI::CColor curveColor{255, 128, 128, 0};
    VSTGUI::CColor backgroundColor{0, 0, 0, 0};
    VSTGUI::CColor fillColor{255, 255, 255, 0};
    uint32_t fadeToBackground[256] = {};  // curve (0) towards background (255), as pixel words
    uint32_t fadeToFill[256] = {};        // curve (0) towards fill (255)
    TQRawBlit* rawBlit = nullptr;         // owned

protected:
    enum class Fill { Below, Above, Centre };
    void render(Fill mode, unsigned startColumn);
    void buildFadeTables();
    long bufferWidth = 0;  // the width the float buffer was made for
};

// A drawer bound to a circular float source that a writer fills.
class TQBufferDrawAuto : public TQBufferDraw {
public:
    TQBufferDrawAuto(VSTGUI::CRect rect, float* source, unsigned* writePosition, unsigned length);

    // Fills the buffer with one source value per column, oldest first, from just after the write
    // position. False (the buffer left alone) without a source or while the source is shorter
    // than the width.
    bool prepareDraw();

    float* source = nullptr;
    unsigned* writePosition = nullptr;
    unsigned length = 0;
};
