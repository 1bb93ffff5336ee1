#pragma once
// A software renderer over the memory of a transparent offscreen context. As a graph renderer it
// turns one curve position per column (in rows from row 0) into an anti-aliased curve about one
// and a half pixels thick, optionally filled under the curve or toward the middle row with a
// colour or a colour ramp; a second family draws glowing curves whose glow follows the slope. As
// a stamp canvas it blends small alpha maps in a colour onto the image.
//
// The image holds the offscreen's words: native-endian 0xAARRGGBB, W pixels a row, row 0 first in
// memory. The curve writes straight colour with its alpha and the fills and fill style 0
// premultiply it; stamps, rectangles and lines use the over blend. Which way up the image is
// shown is the viewing control's business.
//
// Every pixel written is clipped to the image; curve positions are held within rows 0 to H - 1
// (NaN as row 0). Everything that paints does nothing while there is no image or while W x H is
// larger than the image.
#include <cstdint>
#include <functional>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"

class TQBitmap;
class TQFrame;

namespace VSTGUI {
class COffscreenContext;
}

class TQBufferAlpha {
public:
    // A w x h image (none for 0 x 0), a value buffer of w + 4 zeroes, fill style 2, the graph
    // colour bright blue and line weight 0.5.
    TQBufferAlpha(int w, int h, TQFrame* frame);
    virtual ~TQBufferAlpha();
    TQBufferAlpha(const TQBufferAlpha&) = delete;
    TQBufferAlpha& operator=(const TQBufferAlpha&) = delete;

    // Size and buffers.
    // W = w; a new h remakes the accumulators and the height buffer. The image is not touched.
    void setDimension(int w, int h);
    // A value buffer of W + 4 zeroes.
    void createInternBuffer();
    // The image becomes the offscreen's memory (null without one).
    void initUseBmpData();
    void deAllocHeightBuffers();
    // When the bitmap is not w x h: a new transparent offscreen of w x h on frame (none when
    // either is 0) and the image pointer follows it. The sizes of the renderer stay as they are.
    void remakeImage(int w, int h, TQFrame* frame);

    TQBitmap* getBitmap() const { return bitmap; }
    // The offscreen whose memory is the image; null for an empty image.
    VSTGUI::COffscreenContext* getContext() const;

    // Colours and fill.
    void setGraphColor(VSTGUI::CColor c);
    static void prepareColor(VSTGUI::CColor& c) { c.alpha = 0; }
    void setFillColor(VSTGUI::CColor c, unsigned char alpha);
    void setFillColorRight(VSTGUI::CColor c, unsigned char alpha);
    // 1: a ramp from the fill colour to the right fill colour across the columns; 2: along the
    // rows (with fill style 2 from the middle row out); other modes: the fill colour. A repeated
    // mode keeps its table; the table follows a change of size with the colours it was made of.
    void setFillMode(unsigned mode);

    // The graph: the curve of the value buffer with the fill of the fill style.
    void transferBufferToImage();
    void drawBufferLineWidth2VARIANT(int from, int to);
    void fillUnder(int from, int to);
    void fillBipolar(int from, int to);
    void fillMiddleUp(int x);
    void fillMiddleDown(int x);
    // A sine and a few ramps and plateaus, rendered.
    void createTestBuffer();

    // The glow graphs read values from 0 to 1 (row v x (H - 1)): updateImage from the value
    // buffer straight into the image, updateImageMulti from values (to - from + 1 of them, the
    // last read as the next column's) blended over it.
    void updateImage(int from, int to);
    void updateImageMulti(int from, int to, const float* values);
    // One glow strip in column x from row position y toward higher rows (extent > 0) or lower
    // ones; returns the last row reached (plus one toward higher rows).
    int energyGradient(float extent, float y, int x, int w, int h, float k, int startAlpha);
    // The same into the first column accumulator.
    int energyGradientMulti(float extent, float y, int x, int w, int h, float k, int startAlpha);
    void fillUnderMulti(int x);
    // Curves with slope-dependent glow tails, from the value buffer or from positions (to - from
    // + 1 of them), the latter blended over the image.
    void drawBufferLineWidth2Single(int from, int to);
    void drawBufferLineWidth2Multi(int from, int to, const float* positions);
    void drawVertLine(int x, int y1, int y2, int alpha);

    // Pixels.
    void clearAlpha();
    void clearAlpha(int x0, int x1);
    void clearAlpha(int x0, int x1, int y0, int y1);
    void premult(int x, int y0, int y1);
    void premult(int x0, int x1, int y0, int y1);
    // Every row of columns x0 to x1 - 1, pixels of alpha 0 skipped.
    void premult(int x0, int x1);
    void drawPix(int x, int y, VSTGUI::CColor c);
    void fillRect(VSTGUI::CPoint p1, VSTGUI::CPoint p2, VSTGUI::CColor c);
    // In the graph colour; nothing when to.x <= from.x.
    void lineTo(VSTGUI::CPoint from, VSTGUI::CPoint to);
    void plotLineWidth(int, float, int, float, float) {}

    // Stamps in colour c (its alpha is not used).
    // A size x size map, its top-left cell at (x - size / 2 + 1, y - size / 2 - 1).
    void drawAlphaMap(VSTGUI::CColor c, int x, int y, const unsigned char* map, unsigned size);
    // The stamp of a 10 x 10 grid of size x size stamps for the tenths of x and y, coverage
    // shifted right by shift bits.
    void drawAlphaMap2(VSTGUI::CColor c, float x, float y, const unsigned char* maps, unsigned size,
                       unsigned char shift);
    // The outer ring of a 7 x 7 stamp of the grid, coverage halved when half is set.
    void drawAlphaMap7x7(VSTGUI::CColor c, float x, float y, const unsigned char* maps, bool half);
    // An 8-pixel vertical stroke shared between two columns; map and size are not read.
    void drawAlphaLine(VSTGUI::CColor c, float x, float y, const unsigned char* map, unsigned size);
    // A cross of ramp values: right, left and (twice) down from the centre.
    void drawGradient(VSTGUI::CColor c, float x, float y, const unsigned char* ramp, unsigned n);

    // The over blend of colour c at coverage a (1 to 255; 0 leaves the pixel) onto one pixel.
    static uint32_t overBlend(uint32_t pixel, VSTGUI::CColor c, int a);

    TQBitmap* bitmap = nullptr;  // owned, with the offscreen
    uint32_t* image = nullptr;
    uint32_t fillStyle = 2;  // 0 curve only, 1 fill under it, 2 fill toward the middle row
    VSTGUI::CColor graphColor{69, 196, 220, 0};
    VSTGUI::CColor fillColor{0, 0, 0, 0};
    VSTGUI::CColor fillColorRight{0, 0, 0, 0};
    int32_t W = 0;
    int32_t H = 0;
    float* valueBuffer = nullptr;          // W + 4
    float* heightBuffer = nullptr;         // H + 3
    uint16_t* accumulator[3] = {};         // H + 3 cells each
    VSTGUI::CColor* colorTable = nullptr;  // owned
    uint32_t colorTableMode = 0;
    float testPhase = 0.0f;
    float scale = 1.0f;
    float lineWeight = 0.5f;

private:
    bool canPaint() const;
    void blendAt(int x, int y, VSTGUI::CColor c, int a);
    // Rebuilds the table when W or H differ from the size it was made for.
    void refreshColorTable();
    void buildColorTable();
    VSTGUI::CColor tableColour(int x, int y) const;
    float rowPosition(float v) const;
    void writeColumn(const uint16_t* cells, int x);
    void blendColumn(const uint16_t* cells, int x);
    void addCell(uint16_t* cells, int row, int value) const;
    void setCell(uint16_t* cells, int row, int value) const;
    int layRun(uint16_t* cells, int row, int dir, int amount) const;
    int strongRun(uint16_t* cells, int row, int dir, int amount, int& rest) const;
    void tailRows(uint16_t* cells, int row, int dir, int j0, float G, float u, float a, bool set) const;
    // Columns from to to - 1 (clipped to the image) over the three rotating accumulators:
    // step(x, prev, cur, next) works on those of columns x - 1, x and x + 1, the last cleared
    // first; then column x - 1 is complete and, from column firstShown on, written (blended over
    // the image when blend is set). The last column is written after the walk.
    using ColumnStep = std::function<void(int x, uint16_t* prev, uint16_t* cur, uint16_t* next)>;
    void walkColumns(int from, int to, int firstShown, bool blend, const ColumnStep& step);
    void clearCells(uint16_t* cells) const;
    int glowStrip(float extent, float y, int x, int h, float k, int startAlpha, bool intoCells);

    long imagePixels = 0;  // pixels of the offscreen's memory
    long valueCount = 0;   // floats of the value buffer
    int32_t tableW = 0;    // the size, fill colours and fill style the colour table was made for
    int32_t tableH = 0;
    VSTGUI::CColor tableLeft, tableRight;
    uint32_t tableStyle = 0;
};
