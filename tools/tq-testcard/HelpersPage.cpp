// The test card page of the library's drawing helpers: nine-part backgrounds in both modes,
// three-part bars, bars filled to a fraction, placement beside an anchor and aligned text.
#include <cmath>
#include <cstdio>
#include <string>

#include "Card.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQResizableBackground.h"

namespace testcard {

namespace {

// Words in the 0xAARRGGBB form pixelBitmap takes. kFillWord must stay the same colour as kFill
// (0x1d, 0x4a, 0x52 are 29, 74, 82), or the bitmaps' inner parts would stand out from the flat
// fill.
constexpr std::uint32_t kClear = 0, kEdge = 0xffe6e6e6, kShade = 0xff0a6e78, kNotch = 0xffff8c00,
                        kFillWord = 0xff1d4a52;
constexpr CColor kFill{29, 74, 82, 255};

// makeNinePart fills this by position, so the member order matters. TQResizableBackground::init
// takes the parts in another order, with top before the bottom corners.
struct NinePart {
    CBitmap *topLeft, *topRight, *bottomLeft, *bottomRight, *top, *bottom, *left, *right;
};

// Corners of 14 x 14: a quarter ring around the panel's corner. Edge tiles 12 pixels along:
// the border line with an orange notch at the start of every tile, so the tiling shows.
NinePart makeNinePart(CFrame& frame) {
    auto corner = [&](bool right, bool bottom) {
        return pixelBitmap(frame, 14, 14, [=](long x, long y) -> std::uint32_t {
            // The ring's centre lies half a pixel beyond the bitmap's inner corner, on the side
            // facing the panel's middle. In the top left corner, pixel (13, 1) is 12.51 away and
            // gets the edge colour, (13, 3) is 10.51 away and gets the fill, and (0, 0) is 19.09
            // away and stays clear.
            const double cx = right ? -0.5 : 13.5, cy = bottom ? -0.5 : 13.5;
            const double d = std::hypot(x - cx, y - cy);
            if (d > 13.5)
                return kClear;
            return d > 11 ? kEdge : kFillWord;
        });
    };
    auto horizontal = [&](bool bottom) {
        return pixelBitmap(frame, 12, 14, [=](long x, long y) -> std::uint32_t {
            // Counts rows from the panel's outer side, so one rule serves both edges: for the
            // bottom tile y = 13 gives 0, the border line. Rows 0 to 2 are line, 3 and 4 shade,
            // the rest fill.
            const long edge = bottom ? 13 - y : y;
            if (edge < 3)
                return x == 0 ? kNotch : kEdge;
            return edge < 5 ? kShade : kFillWord;
        });
    };
    auto vertical = [&](bool right) {
        return pixelBitmap(frame, 14, 12, [=](long x, long y) -> std::uint32_t {
            // The same count by columns; the notch now marks y == 0, since these tiles repeat
            // downwards.
            const long edge = right ? 13 - x : x;
            if (edge < 3)
                return y == 0 ? kNotch : kEdge;
            return edge < 5 ? kShade : kFillWord;
        });
    };
    return {corner(false, false), corner(true, false), corner(false, true), corner(true, true),
            horizontal(false),    horizontal(true),    vertical(false),     vertical(true)};
}

// Drops the references makeNinePart created, so call it once, after the last background using the
// set has been drawn.
void release(NinePart& set) {
    for (CBitmap* b :
         {set.topLeft, set.topRight, set.bottomLeft, set.bottomRight, set.top, set.bottom, set.left, set.right})
        b->forget();
}

// Leaves its own font and colour set in the context, so code that draws other text afterwards must
// set them again.
void label(CDrawContext& dc, const CRect& r, const char* text, CColor colour = kInk) {
    dc.setFont(gNormalFont, 12);
    dc.setFontColor(colour);
    dc.drawString(text, r, 0, kAlignLeft);
}

void outline(CDrawContext& dc, const CRect& r, CColor colour) {
    dc.setFrameColor(colour);
    dc.drawRect(r, kStyleStroked);
}

void backgrounds(CDrawContext& dc, const CRect& cell, NinePart& set, bool cornersOnly) {
    TQResizableBackground background;
    background.init(kFill, set.topLeft, set.topRight, set.top, set.bottomLeft, set.bottomRight, set.bottom, set.left,
                    set.right, nullptr, cornersOnly);
    // Offsets within the cell. The 280-wide sample leaves 252 between its corners, exactly 21
    // tiles of 12; the 120-wide one leaves 92, or 7 tiles and 8 pixels. The 28 x 28 sample is two
    // corners each way with nothing between. Leave at least 18 pixels under each sample for its
    // size label.
    const CRect sizes[] = {{20, 40, 300, 200},  {320, 40, 440, 100},  {320, 120, 370, 300},
                           {20, 220, 300, 260}, {390, 120, 418, 148}, {20, 280, 200, 330}};
    for (const CRect& s : sizes) {
        const CRect r{cell.left + s.left, cell.top + s.top, cell.left + s.right, cell.top + s.bottom};
        background.draw(r, &dc);
        char text[64];
        std::snprintf(text, sizeof text, "%ld x %ld", r.right - r.left, r.bottom - r.top);
        label(dc, {r.left, r.bottom + 2, r.left + 140, r.bottom + 18}, text, kGrey);
    }
}

// The order is left, right, middle, as drawRangeWithOffset takes them; drawLeftMiddleRight wants
// the middle second.
struct Bar {
    CBitmap *leftCap, *rightCap, *middle;
};

// Caps 10 pixels wide and a 16-pixel tile, rows x 20 high: row 0 teal, row 20 orange. The tile
// has a dark seam at its left column.
Bar makeBar(CFrame& frame, int rows) {
    auto shade = [](long y, bool seam) -> std::uint32_t {
        if (seam)
            return 0xff202020;
        return y < 20 ? (y % 20 < 3 ? 0xff7fe0e0 : 0xff00aaaa) : (y % 20 < 3 ? 0xffffd080 : 0xffff8c00);
    };
    auto cap = [&](bool right) {
        return pixelBitmap(frame, 10, 20 * rows, [=](long x, long y) -> std::uint32_t {
            const double cx = right ? -0.5 : 10.5;
            // Taking y modulo 20 rounds each row on its own, so a cap cut from the second row has
            // the same shape as one from the first.
            const double d = std::hypot(x - cx, (y % 20) - 9.5);
            return d <= 10.2 ? shade(y, false) : kClear;
        });
    };
    // Capturing by reference is fine here, because pixelBitmap has called the function for every
    // pixel before it returns.
    CBitmap* middle = pixelBitmap(frame, 16, 20 * rows, [&](long x, long y) { return shade(y, x == 0); });
    return {cap(false), cap(true), middle};
}

void bars(CDrawContext& dc, const CRect& cell, Bar& bar) {
    const CCoord x = cell.left + 20, y = cell.top + 40;
    label(dc, {x, y, x + 600, y + 16}, "drawLeftMiddleRight: 300, 100 and 15 wide (narrower than both caps)");
    drawLeftMiddleRight(&dc, bar.leftCap, bar.middle, bar.rightCap, {x, y + 20, x + 300, y + 40});
    drawLeftMiddleRight(&dc, bar.leftCap, bar.middle, bar.rightCap, {x + 320, y + 20, x + 420, y + 40});
    drawLeftMiddleRight(&dc, bar.leftCap, bar.middle, bar.rightCap, {x + 440, y + 20, x + 455, y + 40});

    label(dc, {x, y + 50, x + 600, y + 66}, "drawLeftRightColor (magenta between the caps)");
    drawLeftRightColor(&dc, bar.leftCap, bar.rightCap, kMagenta, {x, y + 70, x + 300, y + 90});

    label(dc, {x, y + 100, x + 400, y + 116}, "drawContinues: exactly 3 tiles (48), then 3.5 tiles (56)");
    drawContinues(&dc, bar.middle, {x, y + 120, x + 48, y + 140});
    drawContinues(&dc, bar.middle, {x + 80, y + 120, x + 136, y + 140});

    label(dc, {x, y + 150, x + 400, y + 166}, "drawRangeWithOffset: row 0 and row 20 of the same bitmaps");
    // The last argument picks the source row. Row 20 exists only in bitmaps made with two rows, so
    // this function needs bar and not slim.
    drawRangeWithOffset(&dc, {x, y + 170, x + 200, y + 200}, bar.leftCap, bar.rightCap, bar.middle, 20, 0);
    drawRangeWithOffset(&dc, {x + 220, y + 170, x + 420, y + 200}, bar.leftCap, bar.rightCap, bar.middle, 20, 20);
}

void relativeBars(CDrawContext& dc, const CRect& cell, Bar& bar) {
    // On a bar 360 wide, 0.03 is 10.8 pixels, less than the two caps' 20 together, and 0.98 stops
    // 7.2 pixels short, within the width of one cap. The loop's count of 6 must match this list.
    const float fractions[] = {0.0f, 0.03f, 0.25f, 0.5f, 0.98f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        const CCoord x = cell.left + 90, y = cell.top + 44 + i * 40;
        const CRect r{x, y, x + 360, y + 20};
        // Drawn one pixel outside the bar, so the full extent shows even at fraction 0 and the bar
        // does not paint over it.
        outline(dc, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kGrey);
        drawRangeWithRelative(&dc, r, bar.leftCap, bar.rightCap, bar.middle, fractions[i]);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", fractions[i]);
        label(dc, {cell.left + 20, y + 2, cell.left + 85, y + 18}, text);
    }
}

void placements(CDrawContext& dc, const CRect& cell) {
    // In coordinates of the area below the title, so that a negative edge clamps at its corner.
    auto toCell = [&](const CRect& r) {
        return CRect{cell.left + r.left, cell.top + r.top, cell.left + r.right, cell.top + r.bottom};
    };
    const CRect anchor{130, 150, 220, 200};
    const CRect box{0, 0, 70, 26};
    dc.setFillColor(kGrey);
    dc.drawRect(toCell(anchor), kStyleFilled);
    label(dc, toCell({anchor.left + 22, anchor.top + 22, anchor.right, anchor.top + 40}), "anchor");
    const char* names[] = {"0 left", "1 right", "2 above", "3 below"};
    const CColor colours[] = {kTeal, kOrange, kMagenta, CColor{90, 160, 255, 255}};
    // The side number passed to calcPosition also indexes names and colours, so both lists must
    // keep its order.
    for (int side = 0; side < 4; ++side) {
        const CRect r = toCell(calcPosition(side, anchor, box, 10));
        dc.setFillColor(colours[side]);
        dc.drawRect(r, kStyleFilled);
        label(dc, {r.left + 6, r.top + 5, r.right, r.top + 21}, names[side], CColor{0, 0, 0, 255});
    }
    // Near the corner: the box would start left of and above the cell; it is moved to 0.
    const CRect nearCorner{20, 40, 60, 60};
    dc.setFillColor(kGrey);
    dc.drawRect(toCell(nearCorner), kStyleFilled);
    // Only these two sides run out of room: 20 - 4 - 50 is -34 for left, 40 - 4 - 50 is -14 for
    // above. Each outline has the colour its side has in the boxes above.
    for (int side : {0, 2}) {
        const CRect r = toCell(calcPosition(side, nearCorner, {0, 0, 50, 50}, 4));
        outline(dc, r, colours[side]);
    }
    label(dc, toCell({10, 270, 360, 286}), "gap 10. Near the corner: left and above");
    label(dc, toCell({10, 288, 360, 304}), "would start outside; moved to 0 (outlines)");
}

void alignedText(CDrawContext& dc, const CRect& cell) {
    const char* text = "Grains drift through the cloud";
    auto* font = new CFontDesc("TealFont-Regular", 16, 0);
    const CCoord widths[] = {300, 120};
    // Each mode gets 100 pixels of height for a wide and a narrow box, 34 apart; the last ends at
    // 40 + 300 + 34 + 24 = 398, inside the 480-high cell.
    for (unsigned mode = 0; mode < 4; ++mode) {
        const CCoord top = cell.top + 40 + mode * 100;
        char name[16];
        std::snprintf(name, sizeof name, "mode %u", mode);
        label(dc, {cell.left, top + 4, cell.left + 56, top + 20}, name, kGrey);
        for (int w = 0; w < 2; ++w) {
            const CCoord x = cell.left + 60, y = top + w * 34;
            const CRect r{x, y, x + widths[w], y + 24};
            outline(dc, r, kGrey);
            // Set again here because label has put its own font and colour into the context.
            dc.setFont(font);
            dc.setFontColor(kInk);
            drawStringAligned(&dc, r, text, mode);
        }
    }
    font->forget();
}

}  // namespace

void drawHelpersPage(CDrawContext& dc, CFrame& frame) {
    auto* title = new CFontDesc("TealFont-Bold", 26, 0);
    dc.setFont(title);
    // The page's own reference goes at once; the drawString below relies on the one the context
    // holds since setFont.
    title->forget();
    dc.setFontColor(kInk);
    dc.drawString("Morvelin drawing helpers", CRect{0, 8, kHelpersWidth, 50}, 0, kAlignCenter);

    // With 8 between cells, the second column ends at 6 + 748 + 740 = 1494 and the second row at
    // 56 + 488 + 480 = 1024, which leaves 6 pixels to the page's right and bottom edges.
    constexpr CCoord kCellW = 740, kCellH = 480;
    auto cell = [&](int column, int row) {
        const CCoord x = 6 + column * (kCellW + 8), y = 56 + row * (kCellH + 8);
        return CRect{x, y, x + kCellW, y + kCellH};
    };
    NinePart set = makeNinePart(frame);
    // Two rows for the offset samples; the relative bars pass no row, so one is enough for them.
    Bar bar = makeBar(frame, 2), slim = makeBar(frame, 1);
    const struct {
        const char* title;
        int column, row;
    } cells[] = {{"TQResizableBackground: full nine-part", 0, 0},
                 {"TQResizableBackground: corners only, fill elsewhere", 1, 0},
                 {"drawRangeWithRelative at 0, 0.03, 0.25, 0.5, 0.98 and 1; bars", 0, 1},
                 {"calcPosition on all four sides; drawStringAligned modes", 1, 1}};
    // A panel fills its whole cell, so all of them come before any sample is drawn.
    for (const auto& c : cells)
        panel(dc, cell(c.column, c.row), c.title, gNormalFont);

    backgrounds(dc, cell(0, 0), set, false);
    backgrounds(dc, cell(1, 0), set, true);
    const CRect lowerLeft = cell(0, 1);
    relativeBars(dc, {lowerLeft.left, lowerLeft.top, lowerLeft.left + 480, lowerLeft.bottom}, slim);
    // The last relative bar ends 264 below the cell's top (44 + 5 * 40 + 20), and the first label
    // here starts at 230 + 40 = 270. Another fraction in relativeBars would run into it.
    bars(dc, {lowerLeft.left, lowerLeft.top + 230, lowerLeft.right, lowerLeft.bottom}, bar);
    const CRect lowerRight = cell(1, 1);
    placements(dc, {lowerRight.left, lowerRight.top + 32, lowerRight.left + 360, lowerRight.bottom});
    alignedText(dc, {lowerRight.left + 370, lowerRight.top, lowerRight.right, lowerRight.bottom});
    release(set);
    // The list copies the two structs but not their bitmaps, so each of the six is released once,
    // after the last drawing that uses it.
    for (const Bar& b : {bar, slim})
        for (CBitmap* bitmap : {b.leftCap, b.rightCap, b.middle})
            bitmap->forget();
}

}  // namespace testcard
