// tq-testcard [--helpers | --controls | --menu | --images | --buttons | --xy | --fields | --curves] OUTPUT.png: renders the drawing test card (lines, the rectangle rule, ellipses,
// arcs, polygons, aligned, rotated and wrapped text, strip frames, keyed and tinted bitmaps and
// offscreen copies) at the editor's design size 2002 x 1362 through the layer compositor and
// writes it as a PNG. Exit status 1 when the file cannot be written.
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>

#include "Platform/graphics/CairoContext.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/Layer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"
#include "Card.h"
#include "gui/TQFrame.h"
#include "Platform/cli/ToolCli.h"

using namespace VSTGUI;
using namespace testcard;
namespace pg = platform::graphics;

namespace {

// The page holds a grid of 4 columns and 3 rows. With the pitch below, the last cell runs to x =
// 1998 and y = 1356, so both sizes must grow together with the cell constants if a row or column
// is added.
constexpr int kWidth = 2002, kHeight = 1362;
// The cell sizes are the pitch from one cell to the next, gap included; kTop keeps the strip above
// the first row free for the page title.
constexpr int kCellW = 500, kCellH = 430, kTop = 70;

// Column and row count from 0. The 4 taken off each side is the gap between neighbours: cell(2, 1)
// starts at x = 1002, y = 500 and ends at 1498, 926.
CRect cell(int column, int row) {
    const CCoord x = 2 + column * kCellW, y = kTop + row * kCellH;
    return {x, y, x + kCellW - 4, y + kCellH - 4};
}

// Draws with the context that the twelve cells share, so line style, width and draw mode are put
// back before it returns. Leftover settings would show up in the cells drawn after it.
void lines(CDrawContext& dc, const CRect& r) {
    // Widths run from 1 to 5 while the colours alternate; the last pass, i = 4, is the dashed one,
    // so the dash is seen at width 5.
    for (int i = 0; i < 5; ++i) {
        dc.setLineWidth(i + 1);
        dc.setFrameColor(i % 2 ? kOrange : kInk);
        dc.setLineStyle(i == 4 ? kLineStyleOnOff : kLineStyleSolid);
        dc.moveTo({r.left + 20, r.top + 50 + i * 22});
        dc.lineTo({r.right - 20, r.top + 50 + i * 22});
    }
    // The dash and the width of 5 from the last pass would otherwise carry over into the fans
    // below.
    dc.setLineStyle(kLineStyleSolid);
    dc.setLineWidth(1);
    // Two equal fans, the left one without antialiasing and the right one 230 further on with it.
    // The twelve lines of a fan share their bottom point and end 18 apart at the top, from upright
    // to 198 across, which puts many slopes side by side.
    for (int aa = 0; aa < 2; ++aa) {
        dc.setDrawMode(aa ? kDrawModeAntialias : static_cast<CDrawMode>(0));
        dc.setFrameColor(aa ? kTeal : kInk);
        for (int k = 0; k < 12; ++k) {
            dc.moveTo({r.left + 30 + aa * 230, r.top + 400});
            dc.lineTo({r.left + 30 + aa * 230 + k * 18, r.top + 180});
        }
    }
    dc.setDrawMode(static_cast<CDrawMode>(0));
    // Eight points make four separate segments: entry 2i is the start and 2i + 1 the end. The
    // count given to drawLines is therefore 4, the number of pairs, not of points.
    CPoint segs[8];
    for (int i = 0; i < 4; ++i) {
        segs[2 * i] = {r.right - 60 + i * 10, r.top + 200};
        segs[2 * i + 1] = {r.right - 60 + i * 10, r.top + 380};
    }
    dc.setFrameColor(kOrange);
    dc.drawLines(segs, 4);
}

// The rectangle rule seen eight times larger: drawn into an offscreen, copied back scaled.
void rectangleRule(CDrawContext& dc, const CRect& r) {
    // The offscreen has its own colours and line width, so nothing set on it reaches dc. The four
    // shapes fill one quarter each of the 24 x 24 area, which keeps their edges apart when
    // enlarged.
    COffscreenContext oc(nullptr, 24, 24, kGrey);
    oc.setFrameColor(kInk);
    oc.drawRect({2, 2, 12, 12}, kStyleStroked);  // outlines pixels 2..11
    oc.setFillColor(kOrange);
    oc.drawRect({14, 2, 22, 10}, kStyleFilled);
    oc.setFillColor(kTeal);
    oc.setLineWidth(2);
    oc.drawRect({2, 14, 12, 22}, kStyleFilledStroked);
    oc.setLineWidth(1);
    oc.setFrameColor(kMagenta);
    oc.drawRect({14, 14, 14, 22}, kStyleStroked);  // width 0
    // Taken after the last of the four rectangles, so that the image holds them together.
    auto image = oc.getCGImage();
    // The native context may be null, and so may the image; then the enlarged view is skipped,
    // while the release below is still made and the two rectangles at the right are still drawn.
    auto* cg = dc.beginCGContext(true);
    if (cg && image) {
        cg->setInterpolationQuality(0);
        // The last two numbers are width and height, not a right and bottom edge. The scale is 15:
        // 24 pixels become 360, and offscreen pixel (2, 2) covers 30 to 45 from the picture's
        // corner in both directions.
        cg->drawImage(*image, {double(r.left + 20), double(r.top + 40), 24 * 15, 24 * 15});
        cg->setStrokeColor({0, 0, 0, 0.5f});
        cg->setLineWidth(1);
        // The loop includes 24, since 24 pixels have 25 borders. The lines sit at multiples of 15,
        // the same factor as the image scale, and end at 20 + 360 = 380 and 40 + 360 = 400; change
        // the scale and these numbers must follow.
        for (int i = 0; i <= 24; ++i) {  // pixel grid
            const pg::Point v[2] = {{r.left + 20 + i * 15.0, double(r.top + 40)},
                                    {r.left + 20 + i * 15.0, r.top + 400.0}};
            const pg::Point h[2] = {{double(r.left + 20), r.top + 40 + i * 15.0},
                                    {r.left + 380.0, r.top + 40 + i * 15.0}};
            cg->strokeLineSegments(v, 2);
            cg->strokeLineSegments(h, 2);
        }
    }
    dc.releaseCGContext(cg);
    // The same two styles once more at their real size, drawn straight into dc. Colours have to be
    // set again here because those above went to the offscreen.
    dc.setFrameColor(kInk);
    dc.drawRect({r.left + 400, r.top + 60, r.left + 480, r.top + 140}, kStyleStroked);
    dc.setFillColor(kOrange);
    dc.drawRect({r.left + 400, r.top + 160, r.left + 480, r.top + 240}, kStyleFilled);
}

// The first two ellipses use draw mode 0 as left by the earlier cells, the others antialiasing, so
// both renderings of a curve can be compared in one cell. The second has equal sides of 160 and is
// a circle.
void ellipses(CDrawContext& dc, const CRect& r) {
    dc.setFillColor(kTeal);
    dc.setFrameColor(kInk);
    dc.drawEllipse({r.left + 20, r.top + 50, r.left + 220, r.top + 150}, kStyleFilledStroked);
    dc.drawEllipse({r.left + 250, r.top + 40, r.left + 410, r.top + 200}, kStyleStroked);
    dc.setDrawMode(kDrawModeAntialias);
    dc.setLineWidth(3);
    dc.setFrameColor(kOrange);
    dc.drawEllipse({r.left + 20, r.top + 220, r.left + 140, r.top + 400}, kStyleStroked);
    dc.setFillColor(kMagenta);
    dc.drawEllipse({r.left + 180, r.top + 240, r.left + 360, r.top + 400}, kStyleFilled);
    dc.setLineStyle(kLineStyleOnOff);  // ellipses stay solid
    dc.drawEllipse({r.left + 380, r.top + 260, r.left + 480, r.top + 360}, kStyleStroked);
    // Style, width and mode go back to the plain values that the following cells start from.
    dc.setLineStyle(kLineStyleSolid);
    dc.setLineWidth(1);
    dc.setDrawMode(static_cast<CDrawMode>(0));
}

void arcs(CDrawContext& dc, const CRect& r) {
    dc.setDrawMode(kDrawModeAntialias);
    // Pairs of start and end angle in degrees. They cover a quarter, a half, three quarters, a
    // negative start, an end at 360 and an almost closed circle, which are the cases where angle
    // handling can differ.
    const float ranges[][2] = {{0, 90}, {0, 180}, {45, 315}, {-90, 90}, {90, 360}, {0, 359}};
    for (int i = 0; i < 6; ++i) {
        // Three boxes to a row: i = 4 lands in column 1 of row 1, at 180 from the left and 230
        // from the top of the cell.
        const CCoord x = r.left + 20 + (i % 3) * 160, y = r.top + 50 + (i / 3) * 180;
        dc.setFrameColor(kInk);
        // The width has to be set to 1 again in each pass, since the arc of the pass before left
        // it at 4.
        dc.setLineWidth(1);
        dc.drawRect({x, y, x + 140, y + 140}, kStyleStroked);
        dc.setLineWidth(4);
        dc.setFrameColor(i % 2 ? kOrange : kTeal);
        // The arc's rectangle lies 10 inside the outlined box, so a wrong centre or radius shows
        // as an uneven margin.
        dc.drawArc({x + 10, y + 10, x + 130, y + 130}, ranges[i][0], ranges[i][1], kStyleStroked);
    }
    dc.setLineWidth(1);
    dc.setDrawMode(static_cast<CDrawMode>(0));
}

void polygons(CDrawContext& dc, const CRect& r) {
    CPoint star[10];
    for (int i = 0; i < 10; ++i) {
        // The ten corners are 36 degrees apart, starting at -90, which points up because y grows
        // downward. Even corners lie on radius 95, odd ones on 40, and this alternation makes the
        // five tips.
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, rad = i % 2 ? 40 : 95;
        // CCoord is an integer type here, so the offsets are rounded before the cast, which alone
        // would cut off the fraction. Corner 1 has the angle -54: 40 * cos gives 23.5 and becomes
        // 24, 40 * sin gives -32.4 and becomes -32.
        star[i] = {r.left + 120 + CCoord(std::lround(rad * std::cos(a))),
                   r.top + 150 + CCoord(std::lround(rad * std::sin(a)))};
    }
    dc.setDrawMode(kDrawModeAntialias);
    dc.setFillColor(kOrange);
    dc.setFrameColor(kInk);
    dc.drawPolygon(star, 10, kStyleFilledStroked, true);
    const CPoint zig[] = {{r.left + 260, r.top + 60},  {r.left + 300, r.top + 240}, {r.left + 340, r.top + 60},
                          {r.left + 380, r.top + 240}, {r.left + 420, r.top + 60},  {r.left + 460, r.top + 240}};
    dc.setLineWidth(3);
    dc.setFrameColor(kTeal);
    dc.drawPolygon(zig, 6, kStyleStroked, false);
    dc.setLineWidth(1);
    // Rounded rectangles go through the native context, as they are built as a path. The context
    // can be null, in which case the pair is left out but the release below is still reached.
    auto* cg = dc.beginCGContext(true);
    if (cg) {
        for (int roundTop = 0; roundTop < 2; ++roundTop) {
            // Starts an empty path for this pass, so that the second rectangle is drawn without
            // the first one in it. The rectangle added next is given as position, width 200 and
            // height 110.
            cg->beginPath();
            cg->addPath(CDrawContext::roundedRect({double(r.left + 30 + roundTop * 230), double(r.top + 280), 200, 110},
                                                  20, roundTop != 0));
            cg->setFillColor({0.0f, 0.67f, 0.67f, 1});
            cg->setStrokeColor({1, 1, 1, 1});
            cg->setShouldAntialias(true);
            cg->drawPath(pg::PathDrawingMode::kFillStroke);
        }
    }
    dc.releaseCGContext(cg);
    dc.setDrawMode(static_cast<CDrawMode>(0));
}

// One outlined box for each row shows where the text should sit: the outline and drawString get
// the same rectangle, so a shift in alignment is visible against the frame.
void alignedText(CDrawContext& dc, const CRect& r) {
    const struct {
        const char* font;
        long style;
        CHoriTxtAlign align;
        const char* text;
    } rows[] = {{"TealFont-Regular", 0, kAlignLeft, "TealFont-Regular left"},
                {"TealFont-Medium", 0, kAlignCenter, "TealFont-Medium centred"},
                {"TealFont-Bold", 0, kAlignRight, "TealFont-Bold right"},
                {"Helvetica", kFontUnderline, kAlignCenter, "Helvetica underlined"},
                {"Lucida Grande", kFontItalic, kAlignLeft, "Lucida Grande italic"},
                {"Arial", kFontBold, kAlignCenter, "A centred line far wider than its box"}};
    int i = 0;
    for (const auto& row : rows) {
        // Cells are 496 wide, so the inset of 130 leaves the sixth box 236, against 416 for the
        // others.
        const CCoord inset = i == 5 ? 130 : 40;  // the last box is too narrow for its line
        const CRect box{r.left + inset, r.top + 45 + i * 58, r.right - inset, r.top + 85 + i * 58};
        dc.setFrameColor(kGrey);
        dc.drawRect(box, kStyleStroked);
        // The new font starts with one reference, owned here. setFont makes the context hold its
        // own, so forget can follow at once and drawString still has a font; calling forget before
        // setFont would destroy it too early.
        auto* font = new CFontDesc(row.font, 20, row.style);
        dc.setFont(font);
        font->forget();
        dc.setFontColor(kInk);
        dc.drawString(row.text, box, 0, row.align);
        ++i;
    }
    // The spacing is context state and is set back to 0 below, or the text in later cells would be
    // spread out too. No font is chosen here, so the line uses the bold Arial of the last row.
    dc.setFontSpace(4);
    dc.setFontColor(kOrange);
    dc.drawString("spaced by 4", CRect{r.left + 40, r.top + 390, r.right - 40, r.top + 420}, 0, kAlignLeft);
    dc.setFontSpace(0);
}

void rotatedText(CDrawContext& dc, const CRect& r) {
    // The rotation places text by the clip rectangle, which the rectangle form narrows to its box.
    const CRect up{r.left + 40, r.top + 50, r.left + 90, r.top + 400};
    const CRect down{r.left + 150, r.top + 50, r.left + 200, r.top + 400};
    // Both tuples must have the same type for the braced list to form, hence the equal casts of
    // the two styles. The boxes are 50 wide and 350 high, so the text fits only when it is turned.
    for (auto [box, style, text] : {std::tuple{up, long(kFontRotateUp), "Rotated up, centred"},
                                    std::tuple{down, long(kFontRotateDown), "Down"}}) {
        dc.setFrameColor(kGrey);
        dc.drawRect(box, kStyleStroked);
        auto* font = new CFontDesc("TealFont-Medium", 20, style);
        dc.setFont(font);
        font->forget();
        dc.setFontColor(kInk);
        dc.drawString(text, box, 0, kAlignCenter);
    }
    auto* font = new CFontDesc("TealFont-Regular", 16, 0);
    dc.setFont(font);
    font->forget();
    dc.setFontColor(kTeal);
    // The same letter in two encodings: here the single byte 8e, which cannot stand alone in
    // UTF-8, and in the next call the two bytes c3 a9. Both go through the same drawString, so the
    // lines show whether it copes with either form.
    dc.drawString("caf\x8e (Mac Roman)", CRect{r.left + 290, r.top + 60, r.right - 10, r.top + 90}, 0, kAlignLeft);
    dc.drawString("caf\xc3\xa9 \xe2\x80\x94 UTF-8", CRect{r.left + 290, r.top + 100, r.right - 10, r.top + 130}, 0,
                  kAlignLeft);
}

void multiLine(CDrawContext& dc, const CRect& r) {
    const char* text =
        "Grains are short slices of the input, each with its own pitch, pan and envelope. Many of them "
        "overlapping make a cloud whose density, spray and texture follow the knobs; when there are more "
        "lines than the box can hold, the last one that fits ends with an ellipsis.";
    // One text in three shapes: 456 x 115 wide, 220 x 210 tall with smaller bold type, and 216 x
    // 70, which is small enough to force the text to be cut off.
    const CRect boxes[] = {{r.left + 20, r.top + 45, r.right - 20, r.top + 160},
                           {r.left + 20, r.top + 190, r.left + 240, r.top + 400},
                           {r.left + 260, r.top + 190, r.right - 20, r.top + 260}};
    int i = 0;
    for (const CRect& box : boxes) {
        dc.setFrameColor(kGrey);
        dc.drawRect(box, kStyleStroked);
        auto* font = new CFontDesc(i == 1 ? "TealFont-Bold" : "TealFont-Regular", i == 1 ? 13 : 15, kFontMultiLine);
        dc.setFont(font);
        font->forget();
        dc.setFontColor(i == 2 ? kOrange : kInk);
        // The text call gets no box, only the point 0, 0, so the clip rectangle is the one place
        // where the box is passed on. It must be set before the call.
        dc.setClipRect(box);
        dc.drawStringUTF8(text, CPoint{});
        // Must be undone in each pass: the outline of the next box lies outside this clip and
        // would be cut away.
        dc.resetClipRect();
        ++i;
    }
}

void stripFrames(CDrawContext& dc, const CRect& r, CFrame& frame) {
    // Six frames of 60 x 60 stacked vertically: a pointer turning a sixth of a turn each.
    constexpr int kFrame = 60;
    // The pixel function gets coordinates of the whole 60 x 360 strip, so the frame number is y /
    // 60 and the row inside the frame y % 60. Row 130 is row 10 of frame 2.
    CBitmap* strip = pixelBitmap(frame, kFrame, kFrame * 6, [](long x, long y) -> std::uint32_t {
        const long k = y / kFrame;
        // The centre of 60 pixels numbered 0 to 59 is 29.5, between two pixels, which keeps the
        // disc symmetric.
        const double cx = x - 29.5, cy = (y % kFrame) - 29.5, d = std::hypot(cx, cy);
        if (d > 28)
            return 0;
        const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 3;
        // Splits the pixel's offset into a part along the pointer's direction and a part at right
        // angles to it. In frame 0 the direction is straight up: pixel (30, 10) has the offset
        // (0.5, -19.5), so along is 19.5 and across 0.5, and it belongs to the pointer.
        const double along = cx * std::cos(a) + cy * std::sin(a), across = -cx * std::sin(a) + cy * std::cos(a);
        // Requiring a positive along keeps one half of the line; without it the pointer would run
        // through the centre to both sides and its direction could not be told.
        if (along > 0 && std::fabs(across) < 3)
            return 0xffff8c00;
        return d > 25 ? 0xffe6e6e6 : 0xff26606a;
    });
    for (int k = 0; k < 6; ++k) {
        // The source offset k * 60 picks the frame, while the size of dest limits the copy to a
        // single one. Frames are set 78 apart, leaving 18 between them.
        CRect dest{r.left + 20 + k * 78, r.top + 60, r.left + 20 + k * 78 + kFrame, r.top + 60 + kFrame};
        strip->draw(&dc, dest, CPoint{0, k * kFrame});
    }
    CRect whole{r.left + 20, r.top + 150, r.left + 20 + kFrame, r.top + 150 + kFrame * 4};
    strip->draw(&dc, whole, CPoint{0, 0});  // the strip itself, first four frames
    for (int a = 0; a < 4; ++a) {           // alpha blends of frame 2
        CRect dest{r.left + 120 + a * 90, r.top + 200, r.left + 120 + a * 90 + kFrame, r.top + 200 + kFrame};
        // The four alpha values are 255, 185, 115 and 45. Frame 2 starts at row 120 of the strip.
        strip->drawAlphaBlend(&dc, dest, CPoint{0, 2 * kFrame}, static_cast<unsigned char>(255 - a * 70));
    }
    strip->forget();
}

void checkerboard(CDrawContext& dc, const CRect& r) {
    for (CCoord y = r.top; y < r.bottom; y += 10)
        for (CCoord x = r.left; x < r.right; x += 10) {
            // Adds the column and row number of the square; an odd sum gives the dark grey, an
            // even one the light, so direct neighbours differ. It counts from the corner of r,
            // which makes the pattern independent of where the area lies.
            dc.setFillColor(((x - r.left) / 10 + (y - r.top) / 10) % 2 ? CColor{90, 90, 90, 255}
                                                                       : CColor{160, 160, 160, 255});
            // In coordinates a square reaches one above and one to the right of its 10 x 10 place,
            // so neighbours overlap by one and the later one wins. The limits cut the last row and
            // column to r, with the extra 1 added after the limit on the right.
            dc.drawRect({x, y - 1, std::min(x + 10, r.right) + 1, std::min(y + 10, r.bottom)}, kStyleFilled);
        }
}

void keyedAndTinted(CDrawContext& dc, const CRect& r, CFrame& frame) {
    auto glyph = [](long x, long y) -> std::uint32_t {  // an orange ring on magenta
        const double d = std::hypot(x - 49.5, y - 49.5);
        return d > 20 && d < 40 ? 0xffff8c00 : 0xffff00ff;
    };
    // Both bitmaps come from the same pixel function, so the transparent colour set on the second
    // is the one difference between the two pictures. The board behind them shows through where
    // pixels are left out.
    CBitmap* plain = pixelBitmap(frame, 100, 100, glyph);
    CBitmap* keyed = pixelBitmap(frame, 100, 100, glyph);
    keyed->setTransparentColor(kMagenta);
    const CRect back{r.left + 20, r.top + 40, r.right - 20, r.top + 180};
    checkerboard(dc, back);
    CRect a{r.left + 40, r.top + 60, r.left + 140, r.top + 160};
    plain->drawTransparent(&dc, a, CPoint());  // no key set: drawn as it is
    CRect b{r.left + 190, r.top + 60, r.left + 290, r.top + 160};
    keyed->drawTransparent(&dc, b, CPoint());
    // Soft-edged image, tinted teal: the silhouette keeps its coverage.
    auto soft = std::make_shared<pg::Image>();
    soft->width = soft->height = 100;
    soft->hasAlpha = true;
    // Four bytes for each pixel, rows without padding: pixel (3, 2) starts at (2 * 100 + 3) * 4 =
    // 812.
    soft->pixels.resize(100 * 100 * 4);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double d = std::hypot(x - 49.5, y - 49.5);
            std::uint8_t* p = &soft->pixels[(y * 100 + x) * 4];
            // The colour bytes are stored as they are, not multiplied by the alpha in the fourth
            // byte. With x and y below 100 the doubled values stay at 198 or less.
            p[0] = std::uint8_t(x * 2), p[1] = std::uint8_t(y * 2), p[2] = 40;
            // Alpha is full up to a distance of 20 from the centre, zero from 48 on and falls
            // evenly over the 28 between. At a distance of 34 it is 255 * 14 / 28 = 127.5, rounded
            // to 128.
            p[3] = d >= 48 ? 0 : d <= 20 ? 255 : std::uint8_t(std::lround(255 * (48 - d) / 28));
        }
    // Both bitmaps are built on the same shared image, and this one is drawn after the other has
    // been tinted. The left picture keeps its own colours only if tint leaves the shared pixels
    // alone.
    auto* original = new CBitmap(CGImageRef(soft));
    auto* tinted = new CBitmap(CGImageRef(soft));
    tinted->tint(kTeal);
    const CRect back2{r.left + 20, r.top + 200, r.right - 20, r.top + 400};
    checkerboard(dc, back2);
    CRect c{r.left + 40, r.top + 240, r.left + 140, r.top + 340};
    original->draw(&dc, c, CPoint());
    CRect d{r.left + 190, r.top + 240, r.left + 290, r.top + 340};
    tinted->draw(&dc, d, CPoint());
    CRect e{r.left + 340, r.top + 240, r.left + 440, r.top + 340};
    tinted->drawAlphaBlend(&dc, e, CPoint(), 110);
    // The four references are dropped after the last draw; the pixel data in soft is freed by its
    // shared pointers.
    for (CBitmap* bm : {plain, keyed, original, tinted})
        bm->forget();
}

void offscreenCopy(CDrawContext& dc, const CRect& r) {
    COffscreenContext oc(nullptr, 200, 150, {20, 24, 30, 255});
    oc.setDrawMode(kDrawModeAntialias);
    oc.setFillColor(kOrange);
    oc.drawEllipse({20, 20, 120, 120}, kStyleFilled);
    oc.setFillColor(kTeal);
    // Painted after the ellipse, so it covers the part where they overlap, x from 90 to 120. The
    // picture is unlike in its four quarters, which makes a wrong offset or a missing mirroring in
    // the copies easy to see.
    oc.drawRect({90, 40, 180, 130}, kStyleFilled);
    auto* font = new CFontDesc("TealFont-Bold", 22, 0);
    oc.setFont(font);
    font->forget();
    oc.setFontColor(kInk);
    oc.drawString("offscreen", CRect{0, 0, 200, 40}, 0, kAlignCenter);
    oc.copyFrom(&dc, {r.left + 20, r.top + 50, r.left + 220, r.top + 200});                   // whole
    oc.copyFrom(&dc, {r.left + 260, r.top + 50, r.left + 360, r.top + 125}, {100, 75});       // bottom-right quarter
    // The last argument is the sum of the target's top and bottom. Mirroring about the middle maps
    // y to top + bottom - y: with the cell at 930 the sum is 1170 + 1320 = 2490, so row 1170
    // changes places with 1320.
    oc.copyFrom(&dc, {r.left + 20, r.top + 240, r.left + 220, r.top + 390}, CPoint(), false,  // mirrored
                int(r.top + 240 + r.top + 390));
    auto* bm = new CBitmapForOC(oc.getCGImage());
    CRect dest{r.left + 260, r.top + 240, r.left + 460, r.top + 390};
    bm->drawAlphaBlend(&dc, dest, CPoint(), 128);
    bm->forget();
}

}  // namespace

// The page of images and radio matrices (ImagesPage.cpp) renders and writes itself.
namespace testcard {
// Declared in testcard itself, not in the unnamed namespace above, where the declaration would
// name a different function local to this source. main takes 0 as success and prints the error
// text for anything else.
int writeImagesPage(const char* output, std::string* error);
}

// The page of text fields, path controls, list view and panels (FieldsPage.cpp) writes itself.
namespace testcard {
int writeFieldsPage(const char* output, std::string* error);
}

// Draws a page through one layer of the compositor and writes it as a PNG.
int writeLayerPage(int width, int height, const char* output, std::function<void(pg::Context&)> draw) {
    // A single layer covers the page from 0, 0, so the page's coordinates are the pixel positions
    // in the picture.
    auto root = platform::view::Layer::create();
    root->setFrame({0, 0, double(width), double(height)});
    root->setBackgroundColor(pg::Color{0.08f, 0.09f, 0.11f, 1});
    // The drawing context exists only inside this callback, which is why the pages build their
    // frame and CDrawContext in there and drop them before it returns. The lambda holds its own
    // copy of draw.
    root->setDrawCallback([draw](platform::view::Layer&, pg::Context& context) { draw(context); });
    root->setNeedsDisplay();
    platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    std::string error;
    // On failure the reason goes to stderr and the result is 1. The page functions hand this
    // number back to main unchanged, so it is the exit status of the process.
    if (!compositor.writePng(*root, width, height, output, &error)) {
        std::fprintf(stderr, "tq-testcard: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// ---- tq-testcard --buttons OUTPUT.png: buttons in their looks and knobs (strip, bar, handle) ----
#include <algorithm>
#include <vector>

#include "foundation/TQLIB.h"
#include "gui/TQButton.h"
#include "gui/TQColours.h"
#include "gui/TQKnob.h"
#include "vstgui/CParamDisplay.h"

namespace buttonspage {

constexpr int kPageWidth = 980, kPageHeight = 560;

// Two states of three frames (plain, pressed, hover), 90 x 30 each: dark off, teal on.
CBitmap* buttonStrip(CFrame& frame) {
    return pixelBitmap(frame, 90, 180, [](long x, long y) -> std::uint32_t {
        // Frames 0 to 2 are the off state and 3 to 5 the on state, in the order plain, pressed,
        // hover. Row 130 gives f = 4 and row 10: state 1, kind 1, the pressed look of a button
        // that is on.
        const long f = y / 30, row = y % 30, state = f / 3, kind = f % 3;
        if (row == 0 || row == 29 || x == 0 || x == 89)
            return kind == 2 ? 0xffffffff : 0xff101418;
        std::uint32_t base = state ? 0xff00aaaa : 0xff3a4450;
        if (kind == 1)
            base = state ? 0xff006a6a : 0xff262c34;
        if (kind == 2)
            base = state ? 0xff30d0d0 : 0xff56606c;
        // A lamp on the left, lit in state 1.
        const long dx = x - 14, dy = row - 15;
        // Squared distance against 5 squared, so the lamp has a radius of 5 around (14, 15). Its
        // colour depends on the state alone and stays the same when pressed or hovered.
        if (dx * dx + dy * dy < 25)
            return state ? 0xffffe060 : 0xff181c20;
        return base;
    });
}

// A rotary strip of frames 56 x 56: a disc with a pointer from -135 to +135 degrees.
CBitmap* rotaryStrip(CFrame& frame, int frames) {
    // The frame count is a parameter because the angle step depends on it; it must be at least 2,
    // since the angle is divided by frames - 1. The knobs that use the strip have to be given the
    // same frame size and count.
    return pixelBitmap(frame, 56, 56L * frames, [frames](long x, long y) -> std::uint32_t {
        const long f = y / 56, row = y % 56;
        const double dx = x - 27.5, dy = row - 27.5, r = std::sqrt(dx * dx + dy * dy);
        if (r > 26)
            return 0x00000000;
        // Dividing by frames - 1 puts the first frame at exactly -135 and the last at +135. With
        // 31 frames a step is 9 degrees, and frame 15 points straight up.
        const double angle = (-135.0 + 270.0 * double(f) / double(frames - 1)) * std::numbers::pi / 180.0;
        // Distance from the pointer's ray.
        const double px = std::sin(angle), py = -std::cos(angle);
        const double along = dx * px + dy * py, across = std::fabs(dx * py - dy * px);
        // The pointer runs from 6 to 24 along its direction and 2.2 to either side. The test comes
        // before the one for the dark rim, so the pointer wins where both would match.
        if (along > 6 && along < 24 && across < 2.2)
            return 0xffff8c00;
        if (r > 24)
            return 0xff101418;
        return 0xff4a5560;
    });
}

// A handle of w x h.
CBitmap* handle(CFrame& frame, long w, long h) {
    return pixelBitmap(frame, w, h, [w, h](long x, long y) -> std::uint32_t {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            return 0xff101418;
        return 0xffe6e6e6;
    });
}

// A slot drawn under a handle.
CBitmap* slot(CFrame& frame, long w, long h, bool vertical) {
    return pixelBitmap(frame, w, h, [w, h, vertical](long x, long y) -> std::uint32_t {
        // A vertical slot compares x, as its line has a fixed x, and a horizontal one y. Less than
        // 2 from the middle leaves three pixels: for w = 30 these are 14, 15 and 16.
        const bool line = vertical ? std::abs(x - w / 2) < 2 : std::abs(y - h / 2) < 2;
        return line ? 0xff0a0c0e : 0xff2a323a;
    });
}

// Adding 0.5 before the cast rounds values from 0 upward to the nearest whole number: 0.42 becomes
// "42 %". The caller's buffer must hold kConverterTextSize characters, the limit given to
// snprintf.
void percent(float v, char* text) { std::snprintf(text, kConverterTextSize, "%d %%", int(v * 100.0f + 0.5f)); }

// Lives at file scope because a button on the page keeps its address, not its value.
float gLinked = 0.42f;

// A filled panel behind a group.
class Backdrop : public TQControl {
public:
    Backdrop(TQFrame* frame, const CRect& r) : TQControl(r, nullptr, 0, frame) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(kPanel);
        context->drawRect(size, kStyleFilled);
    }
};

// Draws one left-aligned line in its own rectangle. It sets font and colour itself, as a view
// cannot rely on what the view drawn before it left in the context.
class Title : public TQControl {
public:
    Title(TQFrame* frame, const CRect& r, const char* text, int fontSize = 13)
        : TQControl(r, nullptr, 0, frame), text(text), fontSize(fontSize) {}
    void draw(CDrawContext* context) override {
        context->setFont(gNormalFont, fontSize);
        context->setFontColor(kInk);
        context->drawString(text, size, 0, kAlignLeft);
    }
    // Just the pointer is stored, so the text must outlive the view; the captions on this page are
    // string literals.
    const char* text;
    int fontSize;
};

int render(const char* output) {
    return writeLayerPage(kPageWidth, kPageHeight, output, [](pg::Context& context) {
        auto* frame = new TQFrame({0, 0, kPageWidth, kPageHeight}, nullptr, nullptr);
        std::vector<CBitmap*> bitmaps;
        // Notes each generated bitmap so that its reference can be dropped at the end, and returns
        // it for use in the same expression.
        auto keep = [&](CBitmap* b) {
            bitmaps.push_back(b);
            return b;
        };
        auto title = [&](CCoord x, CCoord y, const char* text, int size = 13) {
            frame->addView(new Title(frame, {x, y, x + 300, y + 18}, text, size));
        };
        title(20, 12, "Buttons and knobs", 20);
        // The panels are added before the controls that lie on them, because the frame draws its
        // views in the order they were added.
        for (const CRect& r : {CRect{10, 42, 340, 290}, CRect{350, 42, 700, 390}, CRect{710, 42, 970, 260}})
            frame->addView(new Backdrop(frame, r));
        // The plain look's caption and outline colour and its "on" fill (the editor sets its own table).
        TQLIB::setTQColor(kTQColour1, CColor{230, 230, 230, 255});
        TQLIB::setTQColor(kTQColour10, kTeal);

        // Strip buttons with pressed and hover frames: each state plain, pressed, hovered.
        title(20, 50, "Strip (layout 3): off / on  x  plain, pressed, hover");
        CBitmap* strip = keep(buttonStrip(*frame));
        // The looks are held by setting pressed and mouseOver directly, as no mouse takes part.
        // Rows are the two states and columns the three looks: an on button under the pointer
        // stands at x = 220, y = 115.
        for (int state = 0; state < 2; ++state)
            for (int kind = 0; kind < 3; ++kind) {
                const CCoord x = 20 + kind * 100, y = 75 + state * 40;
                auto* b = new TQButton({x, y, x + 90, y + 30}, nullptr, 0, frame, nullptr, state == 1, 1);
                b->setBackground(strip);
                b->bitmapLayout = 3;
                b->pressed = kind == 1;
                b->mouseOver = kind == 2;
                frame->addView(b);
            }

        // Plain looks: off and on, with captions, a coloured list and a converter's text.
        title(20, 170, "Plain look: off, on, caption, list, converter");
        const char* captions[] = {nullptr, nullptr, "Play", nullptr, nullptr};
        for (int i = 0; i < 5; ++i) {
            const CCoord x = 20 + (i % 3) * 100, y = 195 + (i / 3) * 40;
            // Buttons 1, 2 and 4 are on, 0 and 3 off. Button 2 is the one with a caption; 3 gets a
            // list and 4 a converter in the branches below.
            auto* b = new TQButton({x, y, x + 90, y + 30}, nullptr, 0, frame, captions[i], i != 0 && i != 3, 1);
            b->font = gNormalFont;
            b->fontSize = 14;
            b->textAlignment = kAlignCenter;
            // The list has a font, size and alignment of its own, set here apart from those of the
            // button.
            if (i == 3) {
                b->coloredText.font = gNormalFont;
                b->coloredText.fontSize = 14;
                b->coloredText.alignment = kAlignCenter;
                b->coloredText.yOffset = 0;
                b->coloredText.addEntry("Sine", kOrange);
                b->coloredText.addEntry("Saw", kTeal);
            }
            if (i == 4) {
                b->linkedValue = &gLinked;
                b->setstrconvert(percent);
                b->color = {60, 70, 84, 255};
                b->fontColor = kInk;
            }
            frame->addView(b);
        }

        // Strip knobs across their range, the clamped index beside the plain one.
        title(360, 50, "Strip knobs: 0, 0.25, 0.5, 0.75, 1");
        // The 56 and 31 given to the knobs below are this strip's frame height and frame count. If
        // they differ from the strip, the knobs cut it at the wrong rows.
        CBitmap* rotary = keep(rotaryStrip(*frame, 31));
        for (int i = 0; i < 5; ++i) {
            const CCoord x = 360 + i * 66;
            auto* k = new TQKnob({x, 75, x + 56, 131}, nullptr, 0, frame, rotary, 56, 31, 1.0f);
            k->setValue(float(i) * 0.25f);
            frame->addView(k);
        }
        title(360, 145, "Cell 0.42 of 0..1, 0.84 of 0..2, 3.0 (clamped)");
        // The knobs keep pointers to these cells, and static storage keeps them valid for as long
        // as any knob lives.
        static float cells[3] = {0.42f, 0.84f, 3.0f};
        for (int i = 0; i < 3; ++i) {
            const CCoord x = 360 + i * 66;
            auto* k = new TQKnob({x, 170, x + 56, 226}, nullptr, 0, frame, rotary, 56, 31, 1.0f);
            // The first two knobs should look the same, since 0.84 of 2 and 0.42 of 1 are the same
            // share of the range. The third cell lies beyond its range and shows the clamping.
            k->externalValue = &cells[i];
            if (i == 1)
                k->externalMax = 2.0f;
            frame->addView(k);
        }

        // Bar and number looks.
        title(360, 245, "Bar look (0.2, 0.6, 1.0) and number look");
        for (int i = 0; i < 3; ++i) {
            const CCoord x = 360 + i * 40;
            // Without a bitmap the frame size and count are 0. The drawStyle of 1 selects the bar,
            // while the single knob after the loop leaves it unset and shows its number.
            auto* k = new TQKnob({x, 270, x + 28, 370}, nullptr, 0, frame, nullptr, 0, 0, 1.0f);
            k->drawStyle = 1;
            k->setValue(0.2f + 0.4f * float(i));
            frame->addView(k);
        }
        auto* number = new TQKnob({500, 300, 580, 330}, nullptr, 0, frame, nullptr, 0, 0, 1.0f);
        number->font = gNormalFont;
        number->fontSize = 16;
        number->setValue(0.75f);
        frame->addView(number);

        // Moving handles: a vertical fader and a horizontal slider.
        title(720, 50, "Handles: vertical 0.7, horizontal 0.3");
        CBitmap* knobHandle = keep(handle(*frame, 30, 14));
        // The 14 is the handle's length in the direction it moves: its height for this fader and
        // its width for the slider below. The slot drawn under it has the size of the view, 30 x
        // 160 here and 190 x 30 there.
        auto* fader = new TQKnob({720, 75, 750, 235}, nullptr, 0, frame, knobHandle, 14, 1, 1.0f);
        fader->absoluteMode = 2;
        fader->orientation = 2;
        fader->underlayBitmap = keep(slot(*frame, 30, 160, true));
        fader->setValue(0.7f);
        frame->addView(fader);
        CBitmap* sideHandle = keep(handle(*frame, 14, 30));
        auto* slider = new TQKnob({770, 140, 960, 170}, nullptr, 0, frame, sideHandle, 14, 1, 1.0f);
        slider->absoluteMode = 2;
        slider->orientation = 1;
        slider->underlayBitmap = keep(slot(*frame, 190, 30, false));
        slider->setValue(0.3f);
        frame->addView(slider);

        // The frame draws its views through this context, which is released before the frame it
        // was made for. The bitmaps come last, when the views that show them are gone.
        auto* dc = new CDrawContext(frame, &context, nullptr);
        frame->draw(dc);
        dc->forget();
        frame->forget();
        for (CBitmap* b : bitmaps)
            b->forget();
    });
}

}  // namespace buttonspage
// ---- end of the buttons page ----

// ---- The pixel views page (--xy): XY trails of twelve moving points over 20 fade steps of
// 251 ms, one poly object view per drawing mode 0 to 3, and offscreen-rendered views over
// generated sprite sheets.
#include <vector>

#include "Platform/runloop/Clock.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQRawBlit.h"
#include "gui/TQXYDraw.h"

namespace xypage {

constexpr int kW = 1220, kH = 800;

// Eight 24 x 24 cells of discs with a soft rim, one hue each.
CBitmap* discSheet(CFrame& frame) {
    return pixelBitmap(frame, 192, 24, [](long x, long y) -> std::uint32_t {
        // The sheet's width of 192 gives cell numbers 0 to 7, one for each entry in hues. A wider
        // sheet needs more colours, or the index runs past the table.
        const long cellIndex = x / 24;
        const double dx = double(x % 24) - 11.5, dy = double(y) - 11.5, d = std::sqrt(dx * dx + dy * dy);
        // Opaque up to a radius of 8, then falling to 0 at 11.5: at a distance of 9.75 the share
        // is 1.75 / 3.5 = 0.5, which is stored as alpha 127. The hues carry no alpha, so the
        // shifted value fills the top byte.
        const double a = d < 8 ? 1.0 : d < 11.5 ? (11.5 - d) / 3.5 : 0.0;
        const std::uint32_t hues[8] = {0xff5050, 0xffa030, 0xf0e040, 0x60e060, 0x40d0d0, 0x5080ff, 0xa060ff, 0xff60c0};
        return std::uint32_t(a * 255.0) << 24 | hues[cellIndex];
    });
}

// A 30 x 150 fader cap strip: a vertical gradient bar with a bright centre line.
CBitmap* faderSheet(CFrame& frame) {
    return pixelBitmap(frame, 30, 150, [](long x, long y) -> std::uint32_t {
        if (x < 3 || x > 26)
            return 0;
        const std::uint32_t v = std::uint32_t(90 + y);
        // Rows 12, 37, 62 and so on to 137 are white. Elsewhere v runs from 90 to 239 and fits a
        // byte: row 40 has v = 130 and gives 0xff824128.
        return 0xff000000u | (y % 25 == 12 ? 0xffffffu : (v << 16 | (v / 2) << 8 | 40));
    });
}

// Owns the numbers that a TQPolyObjectView reads through pointers. It must outlive the view and
// its vectors must not be resized after bind; the pages below declare it before the view, so the
// view is destroyed first.
struct Arrays {
    float count = 0;
    std::vector<float> a[kPolyAttributes];
    // Attributes that a page does not fill in stay 0 for all objects, and the vectors have equal
    // length n.
    explicit Arrays(int n) : count(float(n)) {
        for (auto& v : a)
            v.assign(std::size_t(n), 0.0f);
    }
    // Hands the view the count and one array for each attribute, then calls saveLocal when the
    // sources are in place. The callers fill the arrays before they call this.
    void bind(TQPolyObjectView& v) {
        v.countSource = &count;
        for (int k = 0; k < kPolyAttributes; ++k)
            v.bind(TQPolyAttribute(k), a[k].data(), int32_t(a[k].size()));
        v.saveLocal();
    }
};

void label(CDrawContext& dc, const CRect& r, const char* title) { panel(dc, r, title, gNormalFont); }

void draw(CDrawContext& dc, TQFrame* frame) {
    dc.setFont(gNormalFont, 22);
    dc.setFontColor(kInk);
    dc.drawString("Pixel buffer, XY view and poly object views", CRect{0, 8, kW, 40}, 0, kAlignCenter);

    // XY trails: the points move on Lissajous paths, plotted 40 times per 251 ms step; the view
    // fades (circle mode, 0.94) and is shown after steps 5, 10 and 20.
    const CRect xyPanel{10, 50, 600, 300};
    label(dc, xyPanel, "XY trails: after 5, 10 and 20 steps of 251 ms (circle mode)");
    // A clock moved by hand replaces the real one, so the fading depends on the steps below and
    // not on how fast the program runs.
    platform::runloop::ManualClock clock(0);
    platform::runloop::setClock(&clock);
    {
        // As large as the view, which is 166 x 166. The buffer, fade and colour are passed by
        // address and declared before the view, so they are still there when it is destroyed.
        TQRawBlit blit(166, 166);
        float fade = 0.94f;
        CColor colour = kWhiteCColor;
        TQXYDraw view(CRect{30, 100, 196, 266}, nullptr, 557, frame);
        view.initalize(&blit, &colour, &fade, true);
        view.draw(&dc);  // makes the memory
        int shown = 0;
        for (int step = 1; step <= 20; ++step) {
            for (int k = 0; k < 40; ++k) {
                // Time runs on without a gap between steps: step 1 ends at 79 / 300 and step 2
                // starts at 80 / 300, so the trail is one continuous path.
                const double t = (step * 40 + k) / 300.0;
                for (int p = 0; p < 12; ++p) {
                    // Centre 83 and reach 70 keep the points between 13 and 153, inside the buffer
                    // of 166. The factor and the offset by p give each of the twelve points a path
                    // of its own.
                    const double x = 83 + 70 * std::sin(t * (1.0 + 0.17 * p) + p);
                    const double y = 83 + 70 * std::cos(t * (1.3 + 0.11 * p) + 2 * p);
                    const CColor c{std::uint8_t(120 + 11 * p), std::uint8_t(230 - 15 * p), std::uint8_t(60 + 16 * p),
                                   255};
                    blit.drawPixel(long(x), long(y), c);
                }
            }
            // Has to come before update: the clock stands still by itself, and the fade is tied to
            // the time that has passed.
            clock.skip(251);
            view.update(&dc);
            // The same view is moved to a new place and drawn there, so one run leaves three
            // pictures, at x = 30, 220 and 410. The black area is filled first, so that the view
            // lies over it and not over the panel.
            if (step == 5 || step == 10 || step == 20) {
                CRect at{30 + shown * 190, 100, 196 + shown * 190, 266};
                view.setViewSize(at);
                dc.setFillColor(kBlackCColor);
                dc.drawRect(at, kStyleFilled);
                view.draw(&dc);
                ++shown;
            }
        }
    }
    // Must happen before draw returns, because the clock is a local variable and its address would
    // stay installed.
    platform::runloop::setClock(nullptr);

    // One view per drawing mode 0 to 3.
    const char* modeTitles[4] = {"Mode 0: sprites (alpha-blended)", "Mode 1: rectangles", "Mode 2: lines",
                                 "Mode 3: dashed lines"};
    CBitmap* discs = discSheet(*frame);
    for (int m = 0; m < 4; ++m) {
        // Two panels to a row: mode 3 gets the rectangle from 910, 300 to 1200, 540.
        const CRect r{CCoord(610 + (m % 2) * 300), CCoord(50 + (m / 2) * 250), CCoord(900 + (m % 2) * 300),
                      CCoord(290 + (m / 2) * 250)};
        label(dc, r, modeTitles[m]);
        Arrays o(12);
        for (int i = 0; i < 12; ++i) {
            // Modes 0 and 1 place the objects in two rows of six with a small stagger. The line
            // modes start them on one level, 22 apart, with width growing and height shrinking, so
            // that no two lines are alike.
            if (m <= 1) {
                o.a[kPolyX][i] = float(10 + (i % 6) * 44);
                o.a[kPolyY][i] = float(10 + (i / 6) * 80 + (i % 3) * 14);  // upward from the bottom
                o.a[kPolyWidth][i] = m == 0 ? 24.0f : float(14 + 3 * i);
                o.a[kPolyHeight][i] = m == 0 ? 24.0f : float(20 + 5 * (i % 4));
            } else {
                o.a[kPolyX][i] = float(10 + i * 22);
                o.a[kPolyY][i] = 10;
                o.a[kPolyWidth][i] = float(30 + i * 20);
                o.a[kPolyHeight][i] = float(190 - i * 8);
            }
            // The numbers put into this attribute depend on the mode: 80 to 245 for the sprites,
            // and 1 to 4 in turn for the other three modes.
            o.a[kPolyAlpha][i] = m == 0 ? float(80 + 15 * i) : float(1 + i % 4);
            // The offset of a disc in the sheet, in steps of its width of 24. After the eighth the
            // discs repeat: object 9 has offset 24, the second disc.
            o.a[kPolySpriteX][i] = float((i % 8) * 24);
            o.a[kPolyRed][i] = float(60 + 16 * i), o.a[kPolyGreen][i] = float(220 - 12 * i), o.a[kPolyBlue][i] = 180;
        }
        TQPolyObjectView v(CRect{r.left + 10, r.top + 34, r.right - 10, r.bottom - 10}, nullptr, 526 + m, frame);
        v.mode = std::uint32_t(m);
        v.spriteBitmap = discs;
        v.alphaBlend = m == 0;
        o.bind(v);
        v.draw(&dc);
    }

    // Offscreen rendering: discs scattered over and past the left and top edges with object
    // alphas, fader caps, and mode 7 (the object colour through the sprite's alpha).
    const CRect offPanel{10, 310, 600, 790};
    label(dc, offPanel, "Offscreen: discs with object alpha (cut at the edges), faders, mode 7");
    dc.setFillColor(kGrey);
    dc.drawRect({30, 350, 580, 530}, kStyleFilled);
    {
        Arrays o(60);
        for (int i = 0; i < 60; ++i) {
            // Multiplying by 37 and taking the remainder scatters the discs without a random
            // source, so the picture is the same in each run. Values go down to -12, which puts
            // half of a 24 wide disc outside the view.
            o.a[kPolyX][i] = float((i * 37) % 560) - 12.0f;
            o.a[kPolyY][i] = float((i * 23) % 190) - 12.0f;
            o.a[kPolyWidth][i] = o.a[kPolyHeight][i] = 24;
            // The remainder is at most 195, so alpha stays between 60 and 255.
            o.a[kPolyAlpha][i] = float(60 + (i * 53) % 196);
            o.a[kPolySpriteX][i] = float((i % 8) * 24);
        }
        TQPolyObjectView v(CRect{30, 350, 580, 530}, nullptr, 530, frame);
        v.spriteBitmap = discs;
        v.alphaBlend = true;
        o.bind(v);
        // This call is what sets the view apart from those of the mode panels: it prepares the
        // offscreen rendering. It follows bind and must come before draw.
        v.setupSuperBlit(nullptr, false);
        v.draw(&dc);
    }
    CBitmap* faders = faderSheet(*frame);
    {
        Arrays o(12);
        for (int i = 0; i < 12; ++i) {
            o.a[kPolyX][i] = float(i * 34);
            o.a[kPolyY][i] = float(10 + (i * 29) % 80);
            o.a[kPolyWidth][i] = 30;
            o.a[kPolyHeight][i] = float(60 + (i * 17) % 90);
            o.a[kPolySpriteY][i] = float((i * 7) % 20);
        }
        TQPolyObjectView v(CRect{30, 545, 440, 775}, nullptr, 537, frame);
        v.spriteBitmap = faders;
        o.bind(v);
        v.setupSuperBlit(nullptr, false);
        v.draw(&dc);
    }
    {
        Arrays o(16);
        for (int i = 0; i < 16; ++i) {
            // A grid of 4 x 4 with a pitch of 30, so the 24 wide sprites are 6 apart. The object
            // colours go from red to green while the sheet's own hues repeat after eight, which
            // makes it visible which of the two is used.
            o.a[kPolyX][i] = float((i % 4) * 30);
            o.a[kPolyY][i] = float((i / 4) * 30);
            o.a[kPolyWidth][i] = o.a[kPolyHeight][i] = 24;
            o.a[kPolySpriteX][i] = float((i % 8) * 24);
            o.a[kPolyRed][i] = float(255 - i * 12), o.a[kPolyGreen][i] = float(i * 15), o.a[kPolyBlue][i] = 200;
        }
        TQPolyObjectView v(CRect{455, 545, 580, 775}, nullptr, 538, frame);
        v.spriteBitmap = discs;
        v.mode = 7;
        o.bind(v);
        v.setupSuperBlit(nullptr, false);
        v.draw(&dc);
    }
    // The views that used the two sheets lived in the blocks above and are gone by now.
    faders->forget();
    discs->forget();
}

// Renders the page to output; the process exit status.
int run(const char* output) {
    return writeLayerPage(kW, kH, output, [](pg::Context& context) {
        auto* frame = new TQFrame({0, 0, kW, kH}, nullptr, nullptr);
        auto* dc = new CDrawContext(frame, &context, nullptr);
        draw(*dc, frame);
        dc->forget();
        frame->forget();
    });
}

}  // namespace xypage
// ---- end of the pixel views page

// ---- The curve displays page (--curves): bar and strip level meters, envelope curves, the wave
// shapes, a scope in its three fills, a range control and a drag image.
#include "gui/TQDragImage.h"
#include "gui/TQEnvelopeView.h"
#include "gui/TQLevelMeter.h"
#include "gui/TQMinMaxControl.h"
#include "gui/TQWaveViews.h"

namespace curvespage {

constexpr int kW = 1100, kH = 640;

void draw(CDrawContext& dc, TQFrame* frame) {
    dc.setFont(gNormalFont, 22);
    dc.setFontColor(kInk);
    dc.drawString("Level meters, envelope, wave and scope displays, range control, drag image", CRect{0, 8, kW, 40}, 0,
                  kAlignCenter);

    const CRect meters{10, 50, 360, 330};
    panel(dc, meters, "Bar meters 0.002 .. 1.0; strip meter frames", gNormalFont);
    const float levels[6] = {0.002f, 0.02f, 0.05f, 0.2f, 0.5f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        // The meter is given the address of this copy, which lasts as long as the meter: both end
        // with the pass.
        float v = levels[i];
        CRect r{meters.left + 20 + i * 30, meters.top + 40, meters.left + 40 + i * 30, meters.bottom - 20};
        TQLevelMeter m(r, nullptr, 0, frame, &v, false);
        m.draw(&dc);
    }
    float wide = 0.3f;
    CRect h{meters.left + 210, meters.top + 40, meters.right - 10, meters.top + 60};
    // The last argument is true for this wide meter and false for the upright ones above.
    TQLevelMeter hm(h, nullptr, 0, frame, &wide, true);
    hm.draw(&dc);
    // A strip of 10 frames of 20 x 100: a bar of the frame's height in each.
    CBitmap* strip = pixelBitmap(*frame, 20, 1000, [](long x, long y) -> std::uint32_t {
        const long f = y / 100, row = y % 100;
        // Frame f lights its lowest (f + 1) * 10 rows: frame 0 the rows 90 to 99, frame 9 all 100.
        // The colour moves from green to red as the frame number rises.
        const bool lit = row >= 100 - (f + 1) * 10 && x > 2 && x < 17;
        return lit ? 0xff000000u | std::uint32_t(80 + f * 17) << 16 | std::uint32_t(220 - f * 18) << 8 | 60
                   : 0xff202020u;
    });
    // The last value is far above 1, so that a level beyond full scale is shown as well.
    float peaks[3] = {0.04f, 0.3f, 4.0f};
    for (int i = 0; i < 3; ++i) {
        TQLevelMeterPic pic({meters.left + 220 + i * 40, meters.top + 90, meters.left + 240 + i * 40, meters.top + 190},
                            nullptr, 0, frame, strip, 10, &peaks[i]);
        // Comes before draw so that the frame shown belongs to the current value of the cell.
        pic.update(&dc);
        pic.draw(&dc);
    }
    strip->forget();

    const CRect env{370, 50, 730, 330};
    panel(dc, env, "Envelopes (A H D S R)", gNormalFont);
    const float shapes[3][5] = {
        {0.5f, 0.25f, 0.5f, 0.5f, 1.0f}, {0.0f, 1.0f, 1.5f, 0.2f, 2.0f}, {1.0f, 1.0f, 1.0f, 0.5f, 3.0f}};
    for (int i = 0; i < 3; ++i) {
        // The view takes pointers to cells that can be changed, while the table is constant, so
        // each pass works on its own copy.
        float cells[5];
        std::copy(shapes[i], shapes[i] + 5, cells);
        TQEnvelopeView v({env.left + 20, env.top + 40 + i * 80, env.left + 340, env.top + 110 + i * 80}, nullptr, 0,
                         frame);
        v.setColors({255, 200, 90, 255}, {30, 34, 40, 255}, {120, 90, 40, 255});
        // The order of the cells is the column order of the shapes table: attack, hold, decay,
        // sustain, release.
        v.attackCell = &cells[0], v.holdCell = &cells[1], v.decayCell = &cells[2], v.sustainCell = &cells[3],
        v.releaseCell = &cells[4];
        v.draw(&dc);  // memory
        // The update stands between two draws on purpose: the first draw creates the memory, and
        // the second shows what the update made of the cells.
        v.update(&dc);
        v.draw(&dc);
    }

    const CRect waves{740, 50, 1090, 330};
    panel(dc, waves, "Wave shapes 0-4 (rate 0.5), fading frame", gNormalFont);
    for (int i = 0; i < 5; ++i) {
        // One cell for the rate and one for the shape number, both floats. They are declared
        // before the view that points to them and so outlive it.
        float rate = 0.5f, shape = float(i);
        TQWaveFormView v({waves.left + 20, waves.top + 40 + i * 48, waves.right - 20, waves.top + 82 + i * 48}, nullptr,
                         0, frame);
        v.setColors({90, 220, 255, 255}, {20, 24, 30, 255}, {30, 90, 120, 255});
        v.frameWidth = 4;
        v.frameColor = {0, 0, 0, 255};
        v.rateCell = &rate, v.shapeCell = &shape;
        v.draw(&dc);
    }

    const CRect scope{10, 340, 540, 630};
    panel(dc, scope, "Scope: fills from the bottom, the top and the centre", gNormalFont);
    // The product of a sine and a slower cosine is scaled by 0.4 around 0.5, so the samples stay
    // between 0.1 and 0.9 and the wave swells and shrinks across the buffer.
    std::vector<float> source(2048);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = 0.5f + 0.4f * float(std::sin(double(k) * 0.021) * std::cos(double(k) * 0.0037));
    unsigned write = 700;
    for (int i = 0; i < 3; ++i) {
        TQScopeView v({scope.left + 20, scope.top + 40 + i * 80, scope.right - 20, scope.top + 110 + i * 80}, nullptr,
                      0, frame);
        // The scope reads the samples and the write position through pointers; the three views
        // share both, so any difference between the pictures comes from fillMode.
        v.autoDrawer.source = source.data();
        v.autoDrawer.writePosition = &write;
        v.autoDrawer.length = unsigned(source.size());
        v.fillMode = std::uint32_t(i);
        v.setColors({255, 255, 255, 255}, {25, 30, 36, 255}, {70, 130, 90, 255});
        v.draw(&dc);
    }

    const CRect ctl{550, 340, 1090, 630};
    panel(dc, ctl, "Range control (plain, progress, wrapped) and a dragged image", gNormalFont);
    // The third pair has its lower end, 0.8, above its upper end, 0.25. This is the wrapped range,
    // and it is the one control for which wrapAllowed is set.
    float lo[3] = {0.2f, 0.1f, 0.8f}, hi[3] = {0.7f, 0.9f, 0.25f}, progress = 0.6f;
    for (int i = 0; i < 3; ++i) {
        TQMinMaxControl c({ctl.left + 20, ctl.top + 50 + i * 40, ctl.right - 20, ctl.top + 70 + i * 40}, nullptr, 1, 2,
                          frame);
        c.minCell = &lo[i], c.maxCell = &hi[i];
        if (i == 1)
            c.progressCell = &progress;
        c.wrapAllowed = i == 2;
        dc.setFillColor(kGrey);
        // Painted before the control, so that its full extent can be seen around the range.
        dc.drawRect(c.getViewSize(), kStyleFilled);
        c.draw(&dc);
    }
    CBitmap* disc = pixelBitmap(*frame, 40, 40, [](long x, long y) -> std::uint32_t {
        const double dx = x - 19.5, dy = y - 19.5;
        // 361 is 19 squared, so the disc just fits the 40 x 40 bitmap; the pixels around it are
        // fully transparent.
        return dx * dx + dy * dy < 361 ? 0xffe08030u : 0x00000000u;
    });
    TQDragImage image({ctl.left + 40, ctl.top + 200, ctl.left + 80, ctl.top + 240}, nullptr, 0, frame, disc);
    image.setTransparency(true);
    // The press hits the middle of the image, 20 in from its left and top edges. From there the
    // pointer moves 140 to the right and 10 down.
    CPoint press{ctl.left + 60, ctl.top + 220}, moved{ctl.left + 200, ctl.top + 230};
    // The press has to come before the move, as it starts the drag; the move alone would have
    // nothing to carry.
    image.onMouseDown(press, kMouseLeft, 0);
    image.onMouseMoved(moved, kMouseLeft, 0);
    image.draw(&dc);  // shown where it was dragged to
    disc->forget();
}

int run(const char* output) {
    return writeLayerPage(kW, kH, output, [](pg::Context& context) {
        auto* frame = new TQFrame({0, 0, kW, kH}, nullptr, nullptr);
        auto* dc = new CDrawContext(frame, &context, nullptr);
        draw(*dc, frame);
        dc->forget();
        frame->forget();
    });
}

}  // namespace curvespage
// ---- end of the curve displays page

namespace {

// Why the arguments are not [PAGE] OUTPUT.png; empty when they are.
std::string wrongArguments(int argc, char** argv) {
    // The list must name each page that main handles: a word missing here is refused as an unknown
    // option before main gets to its branches. The usage text repeats the same names.
    const char* const pages[] = {"--helpers", "--controls", "--menu",   "--images",
                                 "--buttons", "--xy",       "--fields", "--curves"};
    auto isPage = [&](const char* word) {
        return std::any_of(std::begin(pages), std::end(pages), [&](const char* p) { return !std::strcmp(p, word); });
    };
    if (argc < 2)
        return "no OUTPUT.png given";
    const bool page = isPage(argv[1]);
    // A first word that looks like an option but is no page is reported here, before the word
    // count, so a mistyped page name gets this message and not one about a missing file.
    if (!page && toolcli::isOption(argv[1]))
        return std::string("unknown option ") + argv[1];
    // With a page name there are three words counting the program, without one two. Only the form
    // with a page can be too short here: "--menu" alone gives "--menu needs OUTPUT.png".
    const int words = page ? 3 : 2;
    if (argc < words)
        return std::string(argv[1]) + " needs OUTPUT.png";
    // argv[words] is the first word too many, and the one that is named in the message.
    if (argc > words)
        return std::string("unexpected argument '") + argv[words] + "'";
    const char* output = argv[words - 1];
    if (!output[0])
        return "the OUTPUT.png name is empty";
    // Catches "--menu --xy", where a second page stands in place of the file. A file name can
    // therefore not begin with a dash, but "./-card.png" works.
    if (output[0] == '-')
        return std::string(isPage(output) ? "only one page may be given: " : "unknown option ") + output;
    return "";
}

}  // namespace

// Checks the words first, then lets five of the pages write themselves and return. The helpers,
// controls and menu pages and the default card share the layer code at the end, where they differ
// in size and draw callback.
int main(int argc, char** argv) {
    const char* const usage =
        "usage: tq-testcard [--helpers | --controls | --menu | --images | --buttons | --xy | --fields | --curves] "
        "OUTPUT.png\n";
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(usage);
    // Past this point argc is 2 or 3, and the last word is a file name that is neither empty nor
    // starts with a dash. The code below relies on this when it takes the last argument as the
    // output.
    if (const std::string why = wrongArguments(argc, argv); !why.empty())
        return toolcli::usageError("tq-testcard", why.c_str(), usage);
    if (argc == 3 && std::strcmp(argv[1], "--images") == 0 && argv[2][0] && argv[2][0] != '-') {
        std::string error;
        if (writeImagesPage(argv[2], &error) == 0)
            return 0;
        std::fprintf(stderr, "tq-testcard: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--buttons") == 0 && argv[2][0] && argv[2][0] != '-')
        return buttonspage::render(argv[2]);  // the buttons page
    if (argc == 3 && std::strcmp(argv[1], "--fields") == 0 && argv[2][0] && argv[2][0] != '-') {
        std::string error;
        if (testcard::writeFieldsPage(argv[2], &error) == 0)
            return 0;
        std::fprintf(stderr, "tq-testcard: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--xy") == 0 && argv[2][0] && argv[2][0] != '-')
        return xypage::run(argv[2]);  // pixel views page
    if (argc == 3 && std::strcmp(argv[1], "--curves") == 0 && argv[2][0] && argv[2][0] != '-')
        return curvespage::run(argv[2]);  // curve displays page
    // At most one of the three is true. If none is, there was no page name and the default card is
    // drawn at 2002 x 1362.
    const bool helpers = argc == 3 && std::strcmp(argv[1], "--helpers") == 0;
    const bool controls = argc == 3 && std::strcmp(argv[1], "--controls") == 0;
    const bool menu = argc == 3 && std::strcmp(argv[1], "--menu") == 0;
    const char* output = argv[argc - 1];
    // The size is picked by the same flags as the draw callback below, so a new page in this part
    // has to be added in both places.
    const int width = helpers ? kHelpersWidth : controls ? kControlsWidth : menu ? kMenuWidth : kWidth;
    const int height = helpers ? kHelpersHeight : controls ? kControlsHeight : menu ? kMenuHeight : kHeight;
    auto root = platform::view::Layer::create();
    root->setFrame({0, 0, double(width), double(height)});
    root->setBackgroundColor(pg::Color{0.08f, 0.09f, 0.11f, 1});
    if (menu) {
        root->setDrawCallback([](platform::view::Layer&, pg::Context& context) {
            TQFrame* frame = buildMenuPage();
            auto* dc = new CDrawContext(frame, &context, nullptr);
            // The background is filled before the frame draws, or it would cover the menus.
            dc->setFillColor({214, 218, 222, 255});
            dc->drawRect({0, 0, kMenuWidth, kMenuHeight}, kStyleFilled);
            frame->draw(dc);
            dc->forget();
            // Releases the last use of the menu frame, whose destructor also drops the generated
            // bitmaps, so nothing else needs to be freed here.
            frame->forget();
        });
    } else if (controls) {
        root->setDrawCallback([](platform::view::Layer&, pg::Context& context) {
            auto* frame = new TQFrame({0, 0, kControlsWidth, kControlsHeight}, nullptr, nullptr);
            // Puts the controls into the frame, which must be done before the frame is drawn.
            buildControlsPage(frame);
            auto* dc = new CDrawContext(frame, &context, nullptr);
            frame->draw(dc);
            dc->forget();
            frame->forget();
        });
    } else if (helpers) {
        root->setDrawCallback([](platform::view::Layer&, pg::Context& context) {
            // This page draws straight into the context and not through views, so a plain CFrame
            // will do. It is still needed for the context and is passed on to the page.
            auto* frame = new CFrame({0, 0, kHelpersWidth, kHelpersHeight}, nullptr, nullptr);
            auto* dc = new CDrawContext(frame, &context, nullptr);
            drawHelpersPage(*dc, *frame);
            dc->forget();
            frame->forget();
        });
    } else
        root->setDrawCallback([](platform::view::Layer&, pg::Context& context) {
            auto* frame = new CFrame({0, 0, kWidth, kHeight}, nullptr, nullptr);
            auto* dc = new CDrawContext(frame, &context, nullptr);
            auto* title = new CFontDesc("TealFont-Bold", 30, 0);
            dc->setFont(title);
            title->forget();
            dc->setFontColor(kInk);
            dc->drawString("Morvelin drawing test card  2002 \xc3\x97 1362", CRect{0, 10, kWidth, 60}, 0, kAlignCenter);
            // A shared font that is borrowed, so unlike the title font it is not released here.
            CFontDesc* label = gNormalFont;
            const char* titles[] = {"Lines: widths 1-5, dash, antialias off / on, segments",
                                    "Rectangle rule (offscreen, x15)",
                                    "Ellipses and circles",
                                    "Arcs",
                                    "Polygons and rounded rectangles",
                                    "Aligned text",
                                    "Rotated text and encodings",
                                    "Multi-line text",
                                    "Strip frames and alpha blends",
                                    "Keyed and tinted bitmaps",
                                    "Offscreen copies",
                                    "Colours"};
            // The index ties together the title, the cell and the case below. Cell 6 is column 2
            // of row 1, with its corner at 1002, 500. A further cell needs a title, a case and a
            // larger bound.
            for (int i = 0; i < 12; ++i) {
                const CRect c = cell(i % 4, i / 4);
                // The panel is drawn first, as the cell's content goes on top of it.
                panel(*dc, c, titles[i], label);
                switch (i) {
                case 0: lines(*dc, c); break;
                case 1: rectangleRule(*dc, c); break;
                case 2: ellipses(*dc, c); break;
                case 3: arcs(*dc, c); break;
                case 4: polygons(*dc, c); break;
                case 5: alignedText(*dc, c); break;
                case 6: rotatedText(*dc, c); break;
                case 7: multiLine(*dc, c); break;
                case 8: stripFrames(*dc, c, *frame); break;
                case 9: keyedAndTinted(*dc, c, *frame); break;
                case 10: offscreenCopy(*dc, c); break;
                default:
                    // Reached for i = 11 only. The 16 swatches are 105 x 80 with gaps of 10; the
                    // factor 17 makes red run exactly from 0 to 255 and green back, while blue
                    // goes from 64 to 184, so no value leaves the range of a byte.
                    for (int k = 0; k < 16; ++k) {
                        const CColor colour{std::uint8_t(k * 17), std::uint8_t(255 - k * 17), std::uint8_t(k * 8 + 64),
                                            255};
                        dc->setFillColor(colour);
                        dc->drawRect({c.left + 20 + (k % 4) * 115, c.top + 45 + (k / 4) * 90,
                                      c.left + 125 + (k % 4) * 115, c.top + 125 + (k / 4) * 90},
                                     kStyleFilled);
                    }
                }
            }
            dc->forget();
            frame->forget();
        });
    // Requested once the callback is in place and before the compositor renders the layer.
    root->setNeedsDisplay();
    platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    std::string error;
    // A failure to write is the exit status 1; the file name is the last argument, with or without
    // a page name before it.
    if (!compositor.writePng(*root, width, height, output, &error)) {
        std::fprintf(stderr, "tq-testcard: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
