#pragma once
// Float-buffer curve drawers: one value from 0 to 1 per column of a rectangle, rendered as a
// one-pixel curve with a filled area into a pixel buffer of their own (shown by copying that
// buffer), and a drawer that fills its buffer from a circular float source.
//
// The vertical runs that join neighbouring columns fade toward the curve colour and nearly flat
// stretches get a two-pixel edge placed by the value's fraction. All blending goes through two
// 256-entry fade tables, rebuilt when a colour changes: entry 0 is the background (or the fill)
// colour, entry 255 lies 1/256 of the way from the curve colour. Every word written is opaque.
//
// Column x draws value x - 1 (columns 0 and 1 both value 0), with value x - 2 before it and
// value x after it: the curve sits one column right of the buffer.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

class TQRawBlit;

namespace VSTGUI {
class CDrawContext;
}

class TQBufferDraw {
public:
    // Default colours (alpha 0) and zero fade tables until colours are set; a pixel buffer of
    // r's size (no memory until its first draw) and a float buffer of width + 1 zeroes.
    explicit TQBufferDraw(VSTGUI::CRect r);
    virtual ~TQBufferDraw();
    TQBufferDraw(const TQBufferDraw&) = delete;
    TQBufferDraw& operator=(const TQBufferDraw&) = delete;

    // New rectangle: the pixel buffer takes the new sizes (its memory goes when they change, and
    // the next draw makes memory of the new size) and, when the width changed, the float buffer is
    // made anew with width + 1 zeroes.
    void setSize(const VSTGUI::CRect& r);
    // The same for a size, keeping the rectangle's left and top.
    void setWidthHeight(unsigned w, unsigned h);
    // A float buffer of width + 1 zeroes for the current width (none for a width below 1).
    void allocDrawBuffer();
    // The three colours; the fade tables are rebuilt only when one of them changed.
    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    void preCacheColorFade();

    // Renders into the pixel buffer: the curve at row (H - 2) - v x (H - 4) of each column
    // (values outside 0 to 1, and NaN, taken as the nearest end or 0), the area from it to the
    // bottom filled. Nothing while the pixel buffer has no memory or there is no float buffer; a
    // height below 4 only clears the image. Only start column 0 is drawn: another start leaves
    // the image as it was.
    void bufferDrawFillRaw(unsigned start);
    // The area from the top down to the curve filled.
    void bufferDrawFillInvertRaw();
    // The area between the curve and the centre row filled; the centre row in the curve colour.
    void bufferDrawFillBipolarRaw();
    // The filled style with the curve in the curve colour over the first split columns and in
    // second from there on (the drawer's tables and colours stay as they are).
    void bufferDrawFillRawSplit(unsigned split, VSTGUI::CColor second);
    // The Raw render, then the pixel buffer drawn into c at the rectangle.
    void bufferDrawFill(VSTGUI::CDrawContext* c);
    void bufferDrawFillInvert(VSTGUI::CDrawContext* c);
    void bufferDrawFillBipolar(VSTGUI::CDrawContext* c);

    float* buffer = nullptr;  // width + 1 values; owned
    VSTGUI::CRect rect;
    VSTGUI::CColor curveColor{255, 128, 128, 0};
    VSTGUI::CColor backgroundColor{0, 0, 0, 0};
    VSTGUI::CColor fillColor{255, 255, 255, 0};
    uint32_t fadeToBackground[256] = {};  // background (0) towards the curve (255), as pixel words
    uint32_t fadeToFill[256] = {};        // fill (0) towards the curve (255)
    TQRawBlit* rawBlit = nullptr;         // owned
    uint32_t fadeBuilds = 0;              // how often the fade tables were built

protected:
    enum class Fill { Below, Above, Centre };
    struct Palette {
        uint32_t curve;
        const uint32_t* toBackground;
        const uint32_t* toFill;
    };
    // The column walk over the whole width; columns from split on use second when given.
    void render(Fill mode, const Palette* second = nullptr, long split = 0);
    static void buildFadeTable(uint32_t* table, VSTGUI::CColor curve, VSTGUI::CColor other);
    long bufferWidth = 0;  // the width the float buffer was made for
};

// A drawer bound to a circular float source that a writer fills.
class TQBufferDrawAuto : public TQBufferDraw {
public:
    // Grey default colours, tables built. The source may be set later.
    TQBufferDrawAuto(VSTGUI::CRect r, float* source, unsigned* writePosition, unsigned length);

    // Fills the buffer with one source value per column, oldest first, from one step after the
    // write position on a grid of whole steps, so that the newest values end at the right edge;
    // values outside 0 to 1 (NaN too) become 0. False (the buffer left alone) without a source
    // or while the source is shorter than the width.
    bool prepareDraw();
    // Resampled, rendered and drawn into c at the rectangle.
    void drawFilled(VSTGUI::CDrawContext* c);
    void drawFilledInvert(VSTGUI::CDrawContext* c);
    void drawFilledBipolar(VSTGUI::CDrawContext* c);
    // Rendered from the buffer as it is.
    void drawFilledRaw() { bufferDrawFillRaw(0); }
    void drawFilledInvertRaw() { bufferDrawFillInvertRaw(); }
    void drawFilledBipolarRaw() { bufferDrawFillBipolarRaw(); }

    float* source = nullptr;
    unsigned* writePosition = nullptr;
    unsigned length = 0;
};
