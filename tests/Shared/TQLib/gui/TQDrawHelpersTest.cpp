/*
 * Checks where tiled bars, nine-part backgrounds, aligned strings and boxes beside an anchor end
 * up. Probe bitmaps write each draw call into a shared log and then draw normally, while fills and
 * texts are read from a recording backend, so two separate records are compared. The log keeps
 * call order, which makes the order of caps, tiles and corners part of what is tested. Taking the
 * log empties it, but the recording keeps growing until a test clears it. The expected numbers
 * follow from the deliberately different sizes of the probes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQDrawHelpers.h"
#include "gui/TQResizableBackground.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using Log = std::vector<std::string>;

namespace {

// The order is left, top, right, bottom, not width and height; the expected log lines rely on it.
std::string text(const CRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// A bitmap of the given size that writes the rectangle and offset of every draw, then draws.
class Probe : public CBitmap {
public:
    // Keeps a reference to the log, which therefore has to outlive the probe.
    Probe(const char* name, long w, long h, Log& log) : CBitmap(image(w, h)), name(name), log(log) {}
    void draw(CDrawContext* context, CRect& rect, const CPoint& offset) override {
        // The offset is appended only when it is not zero, so a line without "@" also asserts a
        // zero offset.
        std::string line = name + " " + text(rect);
        if (offset.x || offset.y)
            line += " @" + std::to_string(offset.x) + "," + std::to_string(offset.y);
        log.push_back(line);
        // Draws for real as well, so the probe changes nothing for the code under test.
        CBitmap::draw(context, rect, offset);
    }

private:
    // Static because it runs while the base class is still being built. A width or height of 0
    // gives an image without pixels, which the tests for tiles without extent use.
    static CGImageRef image(long w, long h) {
        auto made = std::make_shared<platform::graphics::Image>();
        made->width = int(w);
        made->height = int(h);
        made->pixels.assign(std::size_t(w * h * 4), 0xff);
        return made;
    }
    std::string name;
    Log& log;
};

// The platform rectangle a filled drawRect of r becomes (inset by one pixel at the top).
std::string filled(const CRect& r) {
    auto n = [](CCoord v) { return std::to_string(v); };
    return "fillRect " + n(r.left) + " " + n(r.top + 1) + " " + n(std::max<CCoord>(r.right - r.left - 1, 0)) + " " +
           n(std::max<CCoord>(r.bottom - r.top - 1, 0));
}

CRect shifted(CRect r, CCoord dx, CCoord dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The log and the recording come before the members that refer to them. The caps are 5 and 4 wide,
// so an exchange of left and right shows in the numbers.
struct Bench {
    Log log;
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};
    Probe leftCap{"lc", 5, 8, log}, rightCap{"rc", 4, 8, log}, middle{"mid", 10, 8, log};
    // Hands over the lines so far and leaves the log empty for the next call.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    // Does not clear the recording, so a test has to do that before the call whose fills it wants
    // to see.
    Log fills() { return vstguitest::only(recording.calls(), {"fillRect"}); }
};

}  // namespace

// Both caps come first, then the tiles between them. From 10 to 50 the middle runs from 15 to 46,
// in steps of 10, and the last tile is cut to one column.
TEST(TQDrawHelpers, BarsPlaceCapsAndCutTheirTiles) {
    Bench b;
    drawLeftMiddleRight(&b.context, &b.leftCap, &b.middle, &b.rightCap, {10, 3, 50, 11});
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11", "rc 46 3 50 11", "mid 15 3 25 11", "mid 25 3 35 11", "mid 35 3 45 11",
                             "mid 45 3 46 11"}));
    // Narrower than both caps: both caps and one middle tile of negative width.
    drawLeftMiddleRight(&b.context, &b.leftCap, &b.middle, &b.rightCap, {10, 3, 17, 11});
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11", "rc 13 3 17 11", "mid 15 3 13 11"}));

    b.recording.clear();
    drawLeftRightColor(&b.context, &b.leftCap, &b.rightCap, CColor{1, 2, 3, 255}, {10, 3, 50, 11});
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11", "rc 46 3 50 11"}));
    // The fill covers just the gap between the caps, from 15 to 46.
    EXPECT_EQ(b.fills(), (Log{filled({15, 3, 46, 11})}));
    // The helper leaves its colour set in the context, so a caller must not count on the earlier
    // fill colour.
    EXPECT_EQ(b.context.getFillColor(), (CColor{1, 2, 3, 255}));

    struct Tiling {
        CRect r;
        Log expected;
    };
    // A rest narrower than a tile is cut, an exact fit adds no empty tile, and a rectangle without
    // width draws nothing at all.
    for (const Tiling& t :
         {Tiling{{10, 0, 40, 5}, {"mid 10 0 20 5", "mid 20 0 30 5", "mid 30 0 40 5"}},  // three exactly
          Tiling{{10, 0, 35, 5}, {"mid 10 0 20 5", "mid 20 0 30 5", "mid 30 0 35 5"}},
          Tiling{{10, 0, 20, 5}, {"mid 10 0 20 5"}}, Tiling{{10, 0, 10, 5}, {}}}) {
        drawContinues(&b.context, &b.middle, t.r);
        EXPECT_EQ(b.take(), t.expected) << text(t.r);
    }

    // The height of 8 replaces that of the rectangle, giving 3 to 11 instead of 3 to 40. The 16 is
    // passed to every part as its vertical offset into the bitmap.
    drawRangeWithOffset(&b.context, {10, 3, 50, 40}, &b.leftCap, &b.rightCap, &b.middle, 8, 16);
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11 @0,16", "rc 46 3 50 11 @0,16", "mid 15 3 25 11 @0,16",
                             "mid 25 3 35 11 @0,16", "mid 35 3 45 11 @0,16", "mid 45 3 46 11 @0,16"}));
}

// A tile of width 0 never moves the run forward, so each helper has to stop after one tile or it
// would loop for ever.
TEST(TQDrawHelpers, TilesWithoutWidthEndTheirRun) {
    Bench b;
    Probe flat("flat", 0, 8, b.log);
    drawLeftMiddleRight(&b.context, &b.leftCap, &flat, &b.rightCap, {10, 3, 50, 11});
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11", "rc 46 3 50 11", "flat 15 3 15 11"}));
    // Here the single tile receives the whole rectangle, unlike in the bar, where it keeps its
    // width of 0.
    drawContinues(&b.context, &flat, {10, 3, 50, 11});
    EXPECT_EQ(b.take(), (Log{"flat 10 3 50 11"}));
    // The end lies at 10 + 40 * 0.5 = 30, short of the right cap at 46, so that cap is missing.
    drawRangeWithRelative(&b.context, {10, 3, 50, 11}, &b.leftCap, &b.rightCap, &flat, 0.5f);
    EXPECT_EQ(b.take(), (Log{"lc 10 3 15 11", "flat 15 3 15 11"}));
    // A background whose edge tiles have no extent draws its corners and fill only.
    Probe c("c", 4, 4, b.log), none("none", 0, 0, b.log);
    TQResizableBackground background;
    background.init(CColor{1, 1, 1, 255}, &c, &c, &none, &c, &c, &none, &none, &none, nullptr, false);
    // Validity depends on the bitmaps being present, not on their having any size.
    ASSERT_TRUE(background.valid);
    background.draw({0, 0, 40, 30}, &b.context);
    // One probe serves as all four corners, so four lines mean that no edge tile was drawn.
    EXPECT_EQ(b.take().size(), 4u);
    // Missing bitmaps or context: nothing.
    drawLeftMiddleRight(&b.context, nullptr, &b.middle, &b.rightCap, {0, 0, 40, 8});
    drawRangeWithRelative(nullptr, {0, 0, 40, 8}, &b.leftCap, &b.rightCap, &b.middle, 1.0f);
    drawContinues(&b.context, nullptr, {0, 0, 40, 8});
    EXPECT_TRUE(b.take().empty());
}

// The bar is uncovered from the left up to 10 + 40 * relative, truncated: 0.9375 gives 47.5 and so
// 47. The right cap stays at 46 and is cut there, rather than moving along with the end.
TEST(TQDrawHelpers, RangeWithRelativeRevealsTheRightCapLast) {
    struct Case {
        float relative;
        Log expected;
    };
    for (const Case& c : {
             Case{0.0f, {"lc 10 3 10 11"}},  // the left cap with no width, nothing else
             Case{0.1f, {"lc 10 3 14 11"}},  // end = 10 + 4 stops inside the left cap
             Case{0.5f, {"lc 10 3 15 11", "mid 15 3 25 11", "mid 25 3 30 11"}},
             Case{0.9375f,
                  {"lc 10 3 15 11", "mid 15 3 25 11", "mid 25 3 35 11", "mid 35 3 45 11", "mid 45 3 46 11",
                   "rc 46 3 47 11"}},  // end 47: one column of the right cap
             Case{1.0f,
                  {"lc 10 3 15 11", "mid 15 3 25 11", "mid 25 3 35 11", "mid 35 3 45 11", "mid 45 3 46 11",
                   "rc 46 3 50 11"}},
         }) {
        // A fresh bench for each case, so nothing is carried over from the previous one.
        Bench b;
        // The bar is as high as the right cap (8), whatever the rectangle's height.
        drawRangeWithRelative(&b.context, {10, 3, 50, 40}, &b.leftCap, &b.rightCap, &b.middle, c.relative);
        EXPECT_EQ(b.take(), c.expected) << c.relative;
    }
}

// All eight parts differ in size, so a part measured by its neighbour's width or height gives a
// wrong number somewhere.
TEST(TQDrawHelpers, ResizableBackgroundDrawsNinePartsOrCornersAndFill) {
    Bench b;
    Probe tl("tl", 6, 5, b.log), tr("tr", 4, 3, b.log), bl("bl", 5, 4, b.log), br("br", 3, 6, b.log);
    Probe top("top", 12, 2, b.log), bottom("bottom", 15, 3, b.log), left("left", 2, 9, b.log),
        right("right", 3, 20, b.log);
    const CColor fill{9, 8, 7, 255};
    const CCoord dx = 10, dy = 20;  // the background at (10, 20), 40 x 30
    // Turns rectangles relative to the background into log lines at its real position, which also
    // shows that the drawing is not tied to the origin.
    auto at = [&](std::initializer_list<std::pair<const char*, CRect>> parts) {
        Log out;
        for (const auto& [name, r] : parts)
            out.push_back(std::string(name) + " " + text(shifted(r, dx, dy)));
        return out;
    };
    // Each corner keeps its own size and touches its own corner of the 40 x 30 area: the top right
    // one, 4 x 3, starts at 40 - 4 = 36.
    const Log corners =
        at({{"tl", {0, 0, 6, 5}}, {"tr", {36, 0, 40, 3}}, {"bl", {0, 26, 5, 30}}, {"br", {37, 24, 40, 30}}});

    TQResizableBackground full;
    full.init(fill, &tl, &tr, &top, &bl, &br, &bottom, &left, &right, nullptr, false);
    ASSERT_TRUE(full.valid);
    full.draw({dx, dy, dx + 40, dy + 30}, &b.context);
    // Corners first, then top, bottom, left and right. Each edge runs between the two corners it
    // joins and its last tile is cut: the top goes from 6 to 36 in steps of 12 and ends with a
    // tile of 6.
    Log expected = corners;
    for (const Log& edge :
         {at({{"top", {6, 0, 18, 2}}, {"top", {18, 0, 30, 2}}, {"top", {30, 0, 36, 2}}}),
          at({{"bottom", {5, 27, 20, 30}}, {"bottom", {20, 27, 35, 30}}, {"bottom", {35, 27, 37, 30}}}),
          at({{"left", {0, 5, 2, 14}}, {"left", {0, 14, 2, 23}}, {"left", {0, 23, 2, 26}}}),
          at({{"right", {37, 3, 40, 23}}, {"right", {37, 23, 40, 24}}})})
        expected.insert(expected.end(), edge.begin(), edge.end());
    EXPECT_EQ(b.take(), expected);
    // The fill reaches one pixel under the edges.
    EXPECT_EQ(b.fills(), (Log{filled(shifted({1, 1, 38, 28}, dx, dy))}));
    EXPECT_EQ(b.context.getFillColor(), fill);

    b.recording.clear();
    TQResizableBackground cornersOnly;
    cornersOnly.init(fill, &tl, &tr, nullptr, &bl, &br, nullptr, nullptr, nullptr, &top, true);
    ASSERT_TRUE(cornersOnly.valid);
    // The extra bitmap is only stored; the log below contains the corners and nothing else.
    EXPECT_EQ(cornersOnly.extra, &top);
    cornersOnly.draw({dx, dy, dx + 40, dy + 30}, &b.context);
    EXPECT_EQ(b.take(), corners);
    // Without edges the fill needs three pieces to avoid the corners: a full-height centre from 6
    // to 36, then a strip between the corners on each side.
    EXPECT_EQ(b.fills(), (Log{filled(shifted({6, 0, 36, 30}, dx, dy)), filled(shifted({0, 5, 6, 26}, dx, dy)),
                              filled(shifted({36, 3, 40, 24}, dx, dy))}));

    // An incomplete set is invalid and draws nothing.
    struct Incomplete {
        // Passed as the last argument of init. When it is true the edges are optional, but all
        // four corners are still required.
        bool corners;
        // Holds what is passed as the left edge; null is the case where it is missing. The next
        // field does the same for the bottom right corner.
        CBitmap* missingEdge;
        CBitmap* missingCorner;
    };
    for (const Incomplete& c :
         {Incomplete{false, nullptr, &br}, Incomplete{false, &left, nullptr}, Incomplete{true, &left, nullptr}}) {
        TQResizableBackground background;
        background.init(fill, &tl, &tr, &top, &bl, c.missingCorner, &bottom, c.missingEdge, &right, nullptr, c.corners);
        EXPECT_FALSE(background.valid);
        // take has already emptied the log, but the fills of earlier draws would still be in the
        // recording.
        b.recording.clear();
        background.draw({0, 0, 40, 30}, &b.context);
        EXPECT_TRUE(b.take().empty());
        EXPECT_TRUE(b.fills().empty());
    }
}

// Mode 0 cuts at the left edge, 1 cuts and centres, 2 centres without cutting and falls back to
// the left edge when too wide. 3, like the larger 99, aligns right without cutting.
TEST(TQDrawHelpers, StringsAreCutOrAlignedByMode) {
    // Through the recording backend every character of a 10-pixel font is 5 pixels wide.
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    auto* font = new CFontDesc("Helvetica", 10, 0);
    context.setFont(font);
    // The context holds its own reference, so the font stays usable for the rest of the test.
    font->forget();
    const CRect box{100, 0, 123, 20};  // 23 wide: four characters fit
    auto drawn = [&](const char* s, unsigned mode, CRect r = {100, 0, 123, 20}) {
        recording.clear();
        drawStringAligned(&context, r, s, mode);
        const Log calls = vstguitest::only(recording.calls(), {"drawText"});
        // Anything but exactly one text call gives "none", so a string drawn twice fails as well.
        if (calls.size() != 1)
            return std::string("none");
        // drawText "font" size traits "text" x y ...: keep the text and x.
        const std::string& line = calls[0];
        // Skips the quoted font name: the third quotation mark opens the text and the next one
        // closes it.
        const std::size_t open = line.find('"', line.find('"', line.find('"') + 1) + 1),
                          close = line.find('"', open + 1);
        const std::size_t xEnd = line.find(' ', close + 2);
        return line.substr(open + 1, close - open - 1) + " x" + line.substr(close + 2, xEnd - close - 2);
    };
    EXPECT_EQ(drawn("abcdefgh", 0), "abcd x100");
    EXPECT_EQ(drawn("abcdefgh", 1), "abcd x101");  // (23 - 20) / 2 = 1.5, truncated
    // (23 - 10) / 2 = 6.5, truncated to 6.
    EXPECT_EQ(drawn("ab", 1), "ab x106");
    EXPECT_EQ(drawn("ab", 2), "ab x106");
    EXPECT_EQ(drawn("abcdefgh", 2), "abcdefgh x100");  // too wide: left, uncut
    // 123 - 40 = 83, which lies left of the box.
    EXPECT_EQ(drawn("abcdefgh", 3), "abcdefgh x83");   // right-aligned, uncut
    EXPECT_EQ(drawn("abcdefgh", 99), "abcdefgh x83");
    // Each of these characters takes two bytes; four of them, eight bytes, are kept, so the cut
    // counts characters and never splits one.
    EXPECT_EQ(drawn("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 0),
              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 x100");  // whole characters
    // Long texts are cut by width alone, not by a buffer.
    const std::string longText(600, 'w');
    // 600 characters need 3000 of the 3500 pixels, so nothing may be lost.
    const CRect wide{0, 0, 5 * 700, 20};
    recording.clear();
    drawStringAligned(&context, wide, longText.c_str(), 0);
    const Log whole = vstguitest::only(recording.calls(), {"drawText"});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NE(whole[0].find("\"" + longText + "\""), std::string::npos);
    recording.clear();
    // 1500 pixels hold exactly 300 characters.
    drawStringAligned(&context, {0, 0, 5 * 300, 20}, longText.c_str(), 1);
    EXPECT_NE(vstguitest::only(recording.calls(), {"drawText"})[0].find("\"" + std::string(300, 'w') + "\""),
              std::string::npos);
    // A rectangle of negative width leaves nothing to draw in modes 0 and 1.
    EXPECT_EQ(drawn("abc", 0, {100, 0, 90, 20}), " x100");
    EXPECT_EQ(drawn("abc", 1, {100, 0, 90, 20}), " x95");
    // Null text and null context have no expectation of their own; the test passes by returning
    // from both calls.
    drawStringAligned(&context, box, nullptr, 0);
    drawStringAligned(nullptr, box, "abc", 0);
}

// Sides 0 to 3 are left, right, above and below; other values put the box at the origin. Only the
// box's size counts, not its own position. For side 0: x = 100 - 5 - 30 = 65 and y = 50 + (20 -
// 10) / 2 = 55.
TEST(TQDrawHelpers, CalcPositionPlacesBesideTheAnchor) {
    struct Case {
        int side;
        CRect anchor, box;
        int gap;
        CRect expected;
    };
    const CRect anchor{100, 50, 140, 70}, box{7, 7, 37, 17};  // 40 x 20 and 30 x 10
    for (const Case& c : {
             Case{0, anchor, box, 5, {65, 55, 95, 65}},
             Case{1, anchor, box, 5, {145, 55, 175, 65}},
             Case{2, anchor, box, 5, {105, 35, 135, 45}},
             Case{3, anchor, box, 5, {105, 75, 135, 85}},
             Case{4, anchor, box, 5, {0, 0, 30, 10}},
             Case{-1, anchor, box, 5, {0, 0, 30, 10}},
             // Negative edges move to 0 keeping the size.
             Case{0, {10, 5, 30, 15}, {0, 0, 30, 20}, 4, {0, 0, 30, 20}},
             Case{2, {10, 5, 30, 15}, {0, 0, 30, 20}, 4, {5, 0, 35, 20}},
             Case{1, {10, 0, 30, 4}, {0, 0, 30, 20}, 4, {34, 0, 64, 20}},
         }) {
        // In the rows near the origin each axis is limited by itself: side 2 gives y = 5 - 4 - 20
        // = -19, which becomes 0, while x stays at 5.
        EXPECT_EQ(calcPosition(c.side, c.anchor, c.box, c.gap), c.expected) << c.side << " " << text(c.anchor);
    }
}
