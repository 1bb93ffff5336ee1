// The brush animation: construction and the schedule of scatter, gather and recolour on the
// shared step count, each checked against an independent single-precision model of the
// animation run from the same generator state (positions, colours, speeds and the number of
// draws, read off the generator's state); then the stamps, the fade of the brushes' span, a new
// size and drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "foundation/TQLIB.h"
#include "graphviews/TQAIView.h"
#include "graphviews/TQAlphaMaps.h"
#include "graphviews/TQAlphaPixel.h"
#include "graphviews/TQBufferAlpha.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using tqalpha::pack;

namespace {

// The shared generator and the shared schedule, as a test sets them.
void startFrom(int32_t seed, int32_t count, int32_t nexttrig) {
    TQLIB::randStart = seed;
    TQAIView::count = count;
    TQAIView::nexttrig = nexttrig;
}

struct Expected {
    int index;
    float x, y;
    CColor colour;
    float xSpeed, ySpeed;
};

void expectBrushes(const TQAIView& view, std::initializer_list<Expected> brushes) {
    for (const Expected& e : brushes) {
        SCOPED_TRACE(e.index);
        const TQBrush& b = view.brushes[e.index];
        EXPECT_FLOAT_EQ(b.x, e.x);
        EXPECT_FLOAT_EQ(b.y, e.y);
        EXPECT_EQ(b.colour, e.colour);
        ASSERT_EQ(b.xModulators.size(), 1u);
        ASSERT_EQ(b.yModulators.size(), 1u);
        EXPECT_FLOAT_EQ(b.xModulators[0]->value, e.xSpeed);
        EXPECT_FLOAT_EQ(b.yModulators[0]->value, e.ySpeed);
    }
}

bool isWalk(const TQGenericModulator& m) { return dynamic_cast<const TQRunModulator2*>(&m) != nullptr; }

uint32_t* pixels(TQAIView& view) { return view.buffer->image; }

}  // namespace

// From the generator's start state: construction draws 64 numbers; for 49 steps the brushes only
// move from the corner by their speeds; step 50 scatters them with new red and green and sets
// the next interval; by step 300 a y trigger (77), two gathers at one point (154, 231) and a
// recolour (213) have come.
TEST(TQAIView, BuildsMovesAndScattersOnTheSharedSchedule) {
    startFrom(64523, 0, 50);
    TQAIView view({0, 0, 300, 120}, nullptr, 0, nullptr);
    EXPECT_EQ(TQLIB::randStart.load(), -986851573) << "64 draws";
    EXPECT_FALSE(view.getMouseEnabled());
    EXPECT_EQ(view.buffer->W, 300);
    EXPECT_EQ(view.buffer->H, 120);
    EXPECT_EQ(view.buffer->fillColor, CColor(69, 196, 220, 50));
    EXPECT_EQ(view.buffer->fillColorRight, CColor(69, 196, 220, 50));
    EXPECT_EQ(view.buffer->fillStyle, 1u);
    // The kinds the draws chose: brush 0 both constant, brush 1 a walking y, brush 15 a walking x.
    EXPECT_FALSE(isWalk(*view.brushes[0].xModulators[0]) || isWalk(*view.brushes[0].yModulators[0]));
    EXPECT_TRUE(!isWalk(*view.brushes[1].xModulators[0]) && isWalk(*view.brushes[1].yModulators[0]));
    EXPECT_TRUE(isWalk(*view.brushes[15].xModulators[0]) && !isWalk(*view.brushes[15].yModulators[0]));
    for (const TQBrush& b : view.brushes)
        EXPECT_EQ(b.x + b.y, 0.0f);

    float before[16][2];
    for (int step = 1; step <= 49; ++step) {
        for (int i = 0; i < 16; ++i)
            before[i][0] = view.brushes[i].x, before[i][1] = view.brushes[i].y;
        view.tick();
        for (int i = 0; i < 16; ++i)
            for (float d : {view.brushes[i].x - before[i][0], view.brushes[i].y - before[i][1]}) {
                EXPECT_GT(d, 0.00199f) << "brush " << i << " step " << step;
                EXPECT_LT(d, 0.00301f) << "brush " << i << " step " << step;
            }
        if (step == 25)
            expectBrushes(view, {{0, 0.0680646971f, 0.0515811816f, {0, 0, 0, 0}, 0.0027225879f, 0.00206324691f},
                                 {1, 0.0722726583f, 0.0699735358f, {0, 0, 0, 0}, 0.00289090583f, 0.00279894122f},
                                 {15, 0.0723248497f, 0.0567557514f, {0, 0, 0, 0}, 0.00289299455f, 0.00227023056f}});
    }
    EXPECT_EQ(TQLIB::randStart.load(), -986851573) << "no draws while the brushes only move";
    EXPECT_EQ(TQAIView::nexttrig, 50);

    view.tick();
    EXPECT_EQ(TQAIView::count, 50);
    EXPECT_EQ(TQAIView::nexttrig, 63);
    EXPECT_EQ(TQLIB::randStart.load(), 248940706) << "1 + 16 x 4 draws";
    expectBrushes(view, {{0, 0.00560674071f, 0.233234674f, {146, 46, 0, 0}, 0.0027225879f, 0.00206324691f},
                         {1, 0.738335013f, 0.197501391f, {247, 59, 0, 0}, 0.00289090583f, 0.00279894122f},
                         {15, 0.750315785f, 0.557961047f, {158, 162, 0, 0}, 0.00289299455f, 0.00227023056f}});

    for (int step = 51; step <= 300; ++step)
        view.tick();
    EXPECT_EQ(TQAIView::count, 300);
    EXPECT_EQ(TQAIView::nexttrig, 417) << "set by the gather at 231: 231 + 100 + 86";
    EXPECT_EQ(TQLIB::randStart.load(), 337693954);
    expectBrushes(view, {{0, 0.300318062f, 0.245624751f, {192, 217, 10, 0}, 0.0027225879f, 0.00206324691f},
                         {1, 0.3119317f, 0.793260455f, {107, 186, 198, 0}, 0.00289090583f, 0.00999999978f},
                         {15, 0.364017397f, 0.259907067f, {176, 114, 23, 0}, 0.00364576746f, 0.00227023056f}});
}

// Step 77 gathers in one of three ways chosen by the fifth and sixth of its six draws; step 213
// gives every brush a new blue and triggers its x speeds.
TEST(TQAIView, GathersAtStep77AndRecoloursAtStep213) {
    struct Case {
        const char* what;
        int32_t seed;
        int32_t step;
        int32_t nexttrig, after;
        std::initializer_list<Expected> brushes;
    };
    // clang-format off
    for (const Case& c : {
             Case{"only the y speeds are triggered", 64523, 77, 1000, -820655133,
                  {{0, 0.0027225879f, 0.00206324691f, {}, 0.0027225879f, 0.00206324691f},
                   {1, 0.00289090583f, 0.00279894122f, {}, 0.00289090583f, -0.00515078101f},
                   {2, 0.00232431199f, 0.0026920638f, {}, 0.00232431199f, 0.0026920638f}}},
             Case{"all brushes meet at one point", 123456789, 77, 182, -1996204283,
                  {{0, 0.730574489f, 0.766381502f, {}, 0, 0.005880835f},
                   {1, 0.730574489f, 0.766381502f, {}, 0, 0.00231461227f},
                   {2, 0.730574489f, 0.766381502f, {}, 0, 0.00241388218f}}},
             Case{"even and odd brushes meet at two points", 752526745, 77, 190, -1767140327,
                  {{0, 0.957499623f, 0.69594574f, {}, 0, 0.00999999978f},
                   {1, 0.760376632f, 0.650366783f, {}, 0, 0.00211074715f},
                   {2, 0.957499623f, 0.69594574f, {}, 0, 0.0020127045f}}},
             Case{"recolour", 64523, 213, 1000, 1361708171,
                  {{0, 0.0027225879f, 0.00206324691f, {0, 0, 195, 0}, 0.0027225879f, 0.00206324691f},
                   {1, 0.00289090583f, 0.00279894122f, {0, 0, 146, 0}, 0.00289090583f, 0.00279894122f},
                   {15, 0.00289299455f, 0.00227023056f, {0, 0, 192, 0}, -0.00385141419f, 0.00227023056f}}},
         }) {
        // clang-format on
        SCOPED_TRACE(c.what);
        startFrom(c.seed, 0, 1000);
        TQAIView view({0, 0, 200, 100}, nullptr, 0, nullptr);
        TQAIView::count = c.step - 1;
        float xSpeeds[16];
        for (int i = 0; i < 16; ++i)
            xSpeeds[i] = view.brushes[i].xModulators[0]->value;
        view.tick();
        EXPECT_EQ(TQAIView::count, c.step);
        EXPECT_EQ(TQAIView::nexttrig, c.nexttrig);
        EXPECT_EQ(TQLIB::randStart.load(), c.after);
        for (Expected e : c.brushes) {
            if (c.step == 77)  // a gather leaves the x speeds alone
                e.xSpeed = xSpeeds[e.index];
            expectBrushes(view, {e});
        }
    }
}

// A brush at x = 1 stamps at the view's width: only the stamp's columns left of it land in the
// image, none wraps onto another row; without a span between the brushes nothing fades.
TEST(TQAIView, ABrushAtTheRightEdgeStampsClipped) {
    startFrom(64523, 0, 50);
    TQAIView view({0, 0, 40, 20}, nullptr, 0, nullptr);
    for (TQBrush& b : view.brushes) {
        b.xModulators.clear();
        b.yModulators.clear();
        b.x = 1.0f;
        b.y = 0.5f;
        b.colour = {255, 0, 0, 0};
    }
    view.tick();
    // The 14 x 14 stamp at (40, 10) covers columns 34 to 47 and rows 2 to 15.
    const uint32_t* p = pixels(view);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inStamp = x >= 34 && y >= 2 && y <= 15 && s_AlphaMap[(y - 2) * 14 + (x - 34)] != 0;
            EXPECT_EQ((p[y * 40 + x] >> 24) != 0, inStamp) << x << ", " << y;
            if (inStamp) {
                EXPECT_EQ(p[y * 40 + x] & 0xffff, 0u) << "red only";
            }
        }
    EXPECT_NE(p[9 * 40 + 39] >> 24, 0u) << "the last column is painted";
}

// The fade darkens (channel x alpha) >> 8 every row of the columns from the leftmost brush, or
// 400 when all lie right of it, up to the rightmost one; pixels of alpha 0 and the rest stay.
TEST(TQAIView, TheFadeCoversTheBrushesSpanFromColumn400AtTheMost) {
    struct Case {
        const char* what;
        float first;  // brush 0's x; the others at 0.75, column 600
        int from;
    };
    const uint32_t painted = pack(200, 100, 50, 128), faded = pack(100, 50, 25, 128);
    const uint32_t clear = pack(255, 255, 255, 0);
    for (const Case& c : {Case{"all at column 600", 0.75f, 400}, Case{"one at column 100", 0.125f, 100}}) {
        SCOPED_TRACE(c.what);
        startFrom(64523, 0, 50);
        TQAIView view({0, 0, 800, 30}, nullptr, 0, nullptr);
        uint32_t* p = pixels(view);
        for (int i = 0; i < 800 * 30; ++i)
            p[i] = painted;
        p[25 * 800 + 450] = clear;
        for (TQBrush& b : view.brushes) {
            b.xModulators.clear();
            b.yModulators.clear();
            b.x = 0.75f;
            b.y = 0.0f;  // stamps on rows 0 to 5
        }
        view.brushes[0].x = c.first;
        view.tick();
        for (int y : {6, 20, 29}) {
            EXPECT_EQ(p[y * 800 + c.from - 1], painted) << y;
            EXPECT_EQ(p[y * 800 + c.from], faded) << y;
            EXPECT_EQ(p[y * 800 + 599], faded) << y;
            EXPECT_EQ(p[y * 800 + 600], painted) << y;
            EXPECT_EQ(p[y * 800 + 799], painted) << y;
        }
        EXPECT_EQ(p[25 * 800 + 450], clear);
    }
}

TEST(TQAIView, ANewSizeClearsTheImageAndTheSameSizeKeepsIt) {
    startFrom(64523, 0, 50);
    TQAIView view({0, 0, 40, 20}, nullptr, 0, nullptr);
    struct Case {
        CRect to;
        bool kept;
    };
    for (const Case& c : {Case{{10, 10, 50, 30}, true}, Case{{0, 0, 41, 30}, false}, Case{{0, 0, 41, 31}, false},
                          Case{{0, 0, 40, 31}, false}}) {
        SCOPED_TRACE(c.to.right);
        const int w = int(c.to.right - c.to.left), h = int(c.to.bottom - c.to.top);
        std::memset(view.buffer->image, 0x5a, size_t(view.buffer->W) * size_t(view.buffer->H) * 4);
        const COffscreenContext* before = view.buffer->getContext();
        CRect to = c.to;
        view.setViewSize(to);
        EXPECT_EQ(view.getViewSize(), c.to);
        EXPECT_EQ(view.buffer->W, w);
        EXPECT_EQ(view.buffer->H, h);
        ASSERT_NE(view.buffer->getContext(), nullptr);
        // (the pixel count below is read only from an image of the new size)
        ASSERT_EQ(view.buffer->getContext()->getWidth(), w);
        ASSERT_EQ(view.buffer->getContext()->getHeight(), h);
        // The image is the pixels of the context the view draws; a kept image keeps its context
        // (a new one may come at the old one's address, so a new address proves nothing).
        EXPECT_EQ(static_cast<const void*>(view.buffer->image), view.buffer->getContext()->getPixels());
        if (c.kept) {
            EXPECT_EQ(view.buffer->getContext(), before);
        }
        int marked = 0, cleared = 0;
        for (int i = 0; i < w * h; ++i) {
            marked += view.buffer->image[i] == 0x5a5a5a5au;
            cleared += view.buffer->image[i] == 0;
        }
        EXPECT_EQ(marked, c.kept ? w * h : 0);
        EXPECT_EQ(cleared, c.kept ? 0 : w * h);
        view.update(nullptr);  // stamps into the image of the new size
    }
}

// update takes five steps of the schedule, which every view shares.
TEST(TQAIView, UpdatesTakeFiveStepsOfTheSharedCount) {
    startFrom(64523, 0, 50);
    TQAIView a({0, 0, 40, 20}, nullptr, 0, nullptr), b({0, 0, 40, 20}, nullptr, 0, nullptr);
    a.setDirty(false);
    a.update(nullptr);
    EXPECT_EQ(TQAIView::count, 5);
    EXPECT_TRUE(a.isDirty());
    b.update(nullptr);
    EXPECT_EQ(TQAIView::count, 10);
    a.tick();
    EXPECT_EQ(TQAIView::count, 11);
}

// The image upright at the view's place; a part only within the view; nothing while hidden.
TEST(TQAIView, DrawsItsImageUprightAtItsPlace) {
    startFrom(64523, 0, 50);
    TQAIView view({5, 5, 25, 15}, nullptr, 0, nullptr);
    uint32_t* p = pixels(view);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            p[y * 20 + x] = pack(10 * x, 20 * y, 7, 255);
    auto at = [](const COffscreenContext& c, int x, int y) {
        return static_cast<const uint32_t*>(c.getPixels())[y * 40 + x];
    };
    const uint32_t black = pack(0, 0, 0, 255);

    COffscreenContext whole(nullptr, 40, 30, kBlackCColor);
    view.draw(&whole);
    EXPECT_EQ(at(whole, 5, 5), pack(0, 0, 7, 255));
    EXPECT_EQ(at(whole, 24, 14), pack(190, 180, 7, 255));
    EXPECT_EQ(at(whole, 5, 14), pack(0, 180, 7, 255)) << "row 9 at the bottom";
    EXPECT_EQ(at(whole, 4, 5), black);
    EXPECT_EQ(at(whole, 25, 15), black);

    COffscreenContext part(nullptr, 40, 30, kBlackCColor);
    view.drawRect(&part, {0, 12, 10, 30});
    EXPECT_EQ(at(part, 6, 13), pack(10, 160, 7, 255));
    EXPECT_EQ(at(part, 6, 11), black) << "above the part";
    EXPECT_EQ(at(part, 12, 13), black) << "right of the part";
    EXPECT_EQ(at(part, 6, 16), black) << "below the view";

    view.setVisible(false);
    COffscreenContext hidden(nullptr, 40, 30, kBlackCColor);
    view.draw(&hidden);
    view.drawRect(&hidden, {0, 0, 40, 30});
    EXPECT_EQ(at(hidden, 10, 10), black);
}
