// The cable view: sag factors, the curve's sag and bundling, the stamp spacing, the ends, the
// index map and the hover look-up, the drag machine counted per layer, the regions that keep
// the layers free of stale pixels, and the layer that shows the static layer and, while one
// cable is dragged, the overlay. Expected numbers were worked out apart from the code (python3
// in single precision).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "Platform/view/Event.h"
#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "support/SampleViewFixture.h"
#include "foundation/TQLIB.h"
#include "graphviews/TQCableView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;
namespace pv = platform::view;

namespace {

struct CableScene {
    ManualTime time;
    pv::HostView host{1000, 900};
    TestPlugin plugin;
    TestEditor* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 1000, 900}, &host, editor);
    ~CableScene() {
        release();
        frame->forget();
    }
    // A cable view of w x h at (10, 20), owned by the frame.
    TQCableView* view(int w = 300, int h = 100) {
        auto* v = new TQCableView({10, 20, 10 + w, 20 + h}, nullptr, 1, frame);
        frame->addView(v);
        return v;
    }
    void press(unsigned long modifiers = 0) { host.setPointerState({0, 0}, 1, modifiers); }
    void release() { host.setPointerState({0, 0}, 0, 0); }
};

// The owner's arrays; add every cable before attaching.
struct Cables {
    std::vector<float> x1, y1, x2, y2, extra, red, green, blue;
    float style = 0;
    Cables& add(float ax, float ay, float bx, float by, CColor c = {230, 120, 50, 255}) {
        x1.push_back(ax), y1.push_back(ay), x2.push_back(bx), y2.push_back(by), extra.push_back(0);
        red.push_back(c.red), green.push_back(c.green), blue.push_back(c.blue);
        return *this;
    }
    void attach(TQCableView& v) {
        v.setExternData(x1.data(), y1.data(), x2.data(), y2.data(), extra.data(), unsigned(x1.size()), red.data(),
                        green.data(), blue.data(), &style);
    }
};

int alphaAt(const TQBufferAlpha& b, int x, int y) { return int(b.image[size_t(y) * size_t(b.W) + size_t(x)] >> 24); }

std::vector<uint32_t> pixels(const TQBufferAlpha& b) { return {b.image, b.image + size_t(b.W) * size_t(b.H)}; }

bool empty(const TQBufferAlpha& b) {
    for (uint32_t p : pixels(b))
        if (p)
            return false;
    return true;
}

// The alpha-weighted mean row of column x, or -1 for an empty column.
double meanRow(const TQBufferAlpha& b, int x) {
    double sum = 0, weight = 0;
    for (int y = 0; y < b.H; ++y) {
        sum += double(alphaAt(b, x, y)) * y;
        weight += alphaAt(b, x, y);
    }
    return weight > 0 ? sum / weight : -1;
}

// The sine curve of the cables, exactly.
double sine(double t) { return 0.5 + 0.5 * std::sin(std::numbers::pi * t - std::numbers::pi / 2); }

// The straight colour of a pixel word (0xAARRGGBB, premultiplied) as 0xRRGGBBAA.
uint32_t rgba(const CGImageRef& image, int x, int y) {
    const std::uint8_t* p = image->pixels.data() + (std::size_t(y) * image->width + x) * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// The sag factors come from a generator that restarts on every call.
TEST(TQCableView, SagFactorsAreTheSameForEveryCallWithTheSameCount) {
    CableScene s;
    TQCableView* v = s.view();
    for (int before : {7, 2, 4}) {
        SCOPED_TRACE(before);
        Cables first, four;
        for (int i = 0; i < before; ++i)
            first.add(30, 10 + i, 200, 50);
        first.attach(*v);
        for (int i = 0; i < 4; ++i)
            four.add(30, 10 + i, 200, 50);
        four.attach(*v);
        ASSERT_EQ(v->sagFactors.size(), 4u);
        EXPECT_FLOAT_EQ(v->sagFactors[0], 0.98f);
        EXPECT_FLOAT_EQ(v->sagFactors[1], 0.026496797800064087f);
        EXPECT_FLOAT_EQ(v->sagFactors[2], 0.3314419388771057f);
        EXPECT_FLOAT_EQ(v->sagFactors[3], 0.5443732142448425f);
    }
}

// A level cable from (0, 50) to (200, 50) in 300 x 100 sags by 50 x 0.494 x 0.494 / 4 = 3.0504
// at its middle, downward on screen: row 101 - 50 + 3.05.
TEST(TQCableView, ALevelCableSagsDownwardByItsFactor) {
    CableScene s;
    TQCableView* v = s.view(300, 100);
    Cables c;
    c.add(0, 50, 200, 50);
    c.attach(*v);
    v->update(nullptr);
    const TQBufferAlpha& image = *v->getBuffer(0);
    EXPECT_NEAR(v->columnBuffer[0] * 100, 51.0, 1e-4);
    EXPECT_NEAR(v->columnBuffer[100] * 100, 51.0 + 3.0504, 1e-3);
    EXPECT_NEAR(v->columnBuffer[200] * 100, 51.0, 1e-3);
    // The picture (the stamps' pixels centre 1.5 columns right of their points): at a tenth of
    // the length the cable hangs 3.05 x 4 x 0.1 x 0.9 below its ends.
    EXPECT_NEAR(meanRow(image, 102) - meanRow(image, 22), 3.05 * (1 - 4 * 0.1 * 0.9), 0.3);
    EXPECT_GT(meanRow(image, 102), meanRow(image, 180));
}

// Cables between the same ends bend apart: the first by 0, each further one by 0.2 more while
// the bundle is short and low (p = n / 1400 x rise / 700 < 0.5), by 0.1 for a wide and tall one
// (p = 0.5), and by a value of the shared generator once the bend would pass 1.
TEST(TQCableView, IdenticalCablesBendApart) {
    struct Case {
        const char* what;
        int w, h;
        float xa, ya, xb, yb;
        int copies;
        double bend;  // of the last copy
        int32_t seed;
    };
    // clang-format off
    const Case cases[] = {
        {"one cable",                 300, 100,  30, 20, 230,  80, 1, 0.0, 0},
        {"two cables",                300, 100,  30, 20, 230,  80, 2, 0.2, 0},
        {"three cables",              300, 100,  30, 20, 230,  80, 3, 0.4, 0},
        {"the left end given second", 300, 100, 230, 80,  30,  20, 2, 0.2, 0},
        {"wide and tall",             800, 800,  10, 20, 760, 760, 2, 0.1, 0},
        {"past 1: random",            300, 100,  30, 20, 230,  80, 7, 0.5488209128379822, 12345},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CableScene s;
        TQCableView* v = s.view(k.w, k.h);
        Cables c;
        for (int i = 0; i < k.copies; ++i)
            c.add(k.xa, k.ya, k.xb, k.yb);
        c.attach(*v);
        TQLIB::randStart = k.seed;
        v->update(nullptr);
        if (k.seed) {
            EXPECT_EQ(TQLIB::randStart.load(), 209684132);  // one step from 12345
        }
        // The last copy's curve at a quarter of its length.
        const float left = std::min(k.xa, k.xb), right = std::max(k.xa, k.xb);
        const float ly = k.xa < k.xb ? k.ya : k.yb, ry = k.xa < k.xb ? k.yb : k.ya;
        const int n = int(right - left), q = n / 4;
        const double t = double(q) / n, c0 = sine(t), dy = ry - ly;
        const double row = v->columnBuffer[size_t(q)] * k.h;
        const double plain = k.h + 1 - ly - c0 * dy;
        EXPECT_NEAR((row - plain) / ((c0 - t) * dy), k.bend, 0.003);
    }
}

// The ends: x2 below 21, negative values included, is drawn at x = 20; a cable whose x1 is
// negative (and x2 not left of it) is not drawn at all.
TEST(TQCableView, TheSecondEndIsNeverLeftOf20) {
    auto render = [](float x2, float x1 = 120) {
        CableScene s;
        TQCableView* v = s.view();
        Cables c;
        c.add(x1, 30, x2, 70);
        c.attach(*v);
        v->endDots = true;
        v->update(nullptr);
        return pixels(*v->getBuffer(0));
    };
    const std::vector<uint32_t> at20 = render(20);
    // The left end dot is drawn round x = 20, from column 20 - 6 on (its outer cells are empty).
    int first = 0;
    while (first < 300 &&
           std::none_of(
               at20.begin(), at20.end(),
               [&at20, first](const uint32_t& p) { return p && size_t(&p - at20.data()) % 300 == size_t(first); }))
        ++first;
    EXPECT_GE(first, 14);
    EXPECT_LE(first, 16);
    for (float x2 : {-1000.0f, -40.0f, -0.5f, 0.0f, 12.0f, 20.99f}) {
        SCOPED_TRACE(x2);
        EXPECT_EQ(render(x2), at20);
    }
    EXPECT_NE(render(21), at20);
    EXPECT_NE(render(0, 40), at20);  // x1 = 40 right of x2: drawn from 20 to 40
    const std::vector<uint32_t> none = render(80, -1);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint32_t p) { return p == 0; }));
}

// Dotted cables (style 1) place a stamp every 12 pixels of arc, from 15 pixels after the start
// (the arc counter starts at -3); other styles every 2.5 pixels, so that a level stretch
// repeats every 5 columns. A stamp's disc covers columns from one left of its point to five right
// of it: its pixels centre 1.5 columns right of the point.
TEST(TQCableView, TheStyleSpacesTheStamps) {
    CableScene s;
    TQCableView* v = s.view(300, 100);
    Cables c;
    // Nearly level: the rise of a hundredth of a pixel keeps it off the sag of level cables.
    c.add(40, 50, 250, 50.01f);
    c.style = 1;
    c.attach(*v);
    v->update(nullptr);
    const TQBufferAlpha& image = *v->getBuffer(0);
    std::vector<double> centres;
    double sum = 0, weight = 0;
    for (int x = 0; x < 300; ++x) {
        double a = 0;
        for (int y = 0; y < 100; ++y)
            a += alphaAt(image, x, y);
        if (a > 0) {
            sum += a * x, weight += a;
        } else if (weight > 0) {
            centres.push_back(sum / weight);
            sum = weight = 0;
        }
    }
    // 40 + 15 + 12 k up to 250, the last two without a core but with their shadows.
    ASSERT_EQ(centres.size(), 17u);
    for (size_t k = 0; k < centres.size(); ++k)
        EXPECT_NEAR(centres[k], 40 + 15 + 12.0 * double(k) + 1.5, 0.6) << k;

    c.style = 0.5f;  // truncates to 0
    v->update(nullptr);
    int gaps = 0, changes = 0;
    for (int x = 60; x < 230; ++x) {
        EXPECT_EQ(image.image[size_t(49) * 300 + size_t(x)], image.image[size_t(49) * 300 + size_t(x) + 5]) << x;
        changes += image.image[size_t(49) * 300 + size_t(x)] != image.image[size_t(49) * 300 + size_t(x) + 1];
        gaps += meanRow(image, x) < 0;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_GT(changes, 0);
}

// The index map holds cable numbers with rows counted from the bottom; y = 0 (the top edge)
// reads the same cell as y = 1. A cable at height 90 in 100 rows of cells of 10 marks map rows
// 8 and 9, so that row 10 (where y = 0 would land unadjusted) stays empty.
TEST(TQCableView, TheIndexMapAndTheHoverLookUp) {
    CableScene s;
    TQCableView* v = s.view(300, 100);
    Cables c;
    c.add(0, 90, 150, 90.01f).add(30, 10, 250, 20);
    c.attach(*v);
    v->setIndexResolution(10);
    float hx = 0, hy = 0, result = 7;
    v->setIndexPtr(&hx, &hy, &result);
    v->update(nullptr);
    for (unsigned x : {5u, 60u, 140u}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(v->evaluateIndex(x, 0), 0.0f);
        EXPECT_EQ(v->evaluateIndex(x, 0), v->evaluateIndex(x, 1));
        EXPECT_EQ(v->evaluateIndex(x, 30), -1.0f);
    }
    EXPECT_EQ(v->evaluateIndex(301, 50), -1.0f);
    EXPECT_EQ(v->evaluateIndex(100, 101), -1.0f);

    struct Hover {
        float x, y, cable;
    };
    // clang-format off
    const Hover hovers[] = {
        {60, 90, 0}, {60, 89, 0}, {140, 90, 0}, {60, 100, 0},  // the upper cable
        {40, 11, 1}, {200, 17, 1},               // the lower one
        {60, 50, -1}, {280, 90, -1},             // away from both
        {-5, 90, -1}, {-15, 90, -1},             // left of the view
        {60, -1, -1}, {60, 101, -1}, {301, 90, -1},
    };
    // clang-format on
    for (const Hover& h : hovers) {
        SCOPED_TRACE(std::to_string(h.x) + ", " + std::to_string(h.y));
        hx = h.x, hy = h.y, result = 7;
        v->update(nullptr);
        EXPECT_EQ(result, h.cable);
    }
    // Without a map nothing is looked up.
    v->clearIndexMap();
    result = 7;
    v->update(nullptr);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(v->evaluateIndex(60, 10), -1.0f);
}

// Marks that fall outside the map are dropped: rows one beyond the top when the height is not a
// multiple of the cell size, and rows below the bottom filled toward a cable that starts
// beneath the view. None of them lands in another column's cells.
TEST(TQCableView, IndexMarksOutsideTheMapAreDropped) {
    CableScene s;
    TQCableView* v = s.view(200, 96);  // 21 columns of 10 rows
    Cables c;
    c.add(20, 96, 60, 95.5f).add(120, -40, 180, 50);
    c.attach(*v);
    v->setIndexResolution(10);
    v->update(nullptr);
    EXPECT_EQ(v->evaluateIndex(40, 1), 0.0f);    // the top row holds the upper cable
    EXPECT_EQ(v->evaluateIndex(125, 95), 1.0f);  // the bottom row the lower one
    for (unsigned x = 0; x < 200; x += 10) {
        SCOPED_TRACE(x);
        if (x < 110 || x > 190) {
            EXPECT_EQ(v->evaluateIndex(x, 95), -1.0f);  // bottom row
        }
        if (x < 10 || x > 70) {
            EXPECT_EQ(v->evaluateIndex(x, 1), -1.0f);  // top row
        }
    }
}

// A width that is no multiple of the cell size: 205 pixels in cells of 10 make 21 map columns,
// the last one over pixels 200 to 204, which the look-up and the hover reach up to x = W. A short
// cable at height 50 from x = 196 to the right edge enters map column 19 at its first column and
// marks columns 19 and 20 in rows 4 and 5; the debug grid draws whole cells only, so not column 20.
TEST(TQCableView, TheMapsLastColumnCoversAWidthThatIsNoMultipleOfTheCells) {
    CableScene s;
    TQCableView* v = s.view(205, 100);
    Cables c;
    c.add(196, 50, 204, 50.01f);
    c.attach(*v);
    v->setIndexResolution(10);
    float hx = 0, hy = 50, result = 7;
    v->setIndexPtr(&hx, &hy, &result);
    v->update(nullptr);
    struct Case {
        unsigned x;
        float cable;
    };
    const Case cases[] = {{189, -1}, {190, 0}, {199, 0}, {200, 0}, {204, 0}, {205, 0}, {206, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        EXPECT_EQ(v->evaluateIndex(k.x, 50), k.cable);  // row 5 from the bottom
        EXPECT_EQ(v->evaluateIndex(k.x, 55), k.cable);  // row 4
        hx = float(k.x), result = 7;
        v->update(nullptr);
        EXPECT_EQ(result, k.cable);
    }
    sampleviews::Recorder r;
    v->drawDebug(&r.context, v->getViewSize());
    EXPECT_EQ(r.lines("drawText").size(), 2u);
}

// A count of 0 clears the data, and the view draws nothing from then on.
TEST(TQCableView, ACountOf0ClearsTheDataAndTheImage) {
    CableScene s;
    TQCableView* v = s.view();
    Cables c;
    c.add(30, 20, 200, 80).add(40, 70, 260, 10);
    c.attach(*v);
    v->update(nullptr);
    ASSERT_FALSE(empty(*v->getBuffer(0)));
    v->setExternData(c.x1.data(), c.y1.data(), c.x2.data(), c.y2.data(), c.extra.data(), 0, c.red.data(),
                     c.green.data(), c.blue.data(), &c.style);
    EXPECT_TRUE(v->sagFactors.empty());
    EXPECT_FALSE(v->isObjDirty());
    EXPECT_EQ(v->getDirtyIndex(0), -1);
    EXPECT_TRUE(empty(*v->getBuffer(0)));
    c.x1[0] = 50;
    const unsigned before = v->renders[0];
    v->update(nullptr);
    EXPECT_EQ(v->renders[0], before);
    EXPECT_TRUE(empty(*v->getBuffer(0)));
    // A missing array counts as no data too.
    c.attach(*v);
    v->update(nullptr);
    v->setExternData(c.x1.data(), nullptr, c.x2.data(), c.y2.data(), c.extra.data(), 2, c.red.data(), c.green.data(),
                     c.blue.data(), nullptr);
    EXPECT_TRUE(empty(*v->getBuffer(0)));
    EXPECT_FALSE(v->isObjDirty());
}

// Change detection: byte for byte over the eight arrays and the style value; the dirty index
// only over the ends.
TEST(TQCableView, ChangesAreFoundAgainstTheLastRender) {
    CableScene s;
    TQCableView* v = s.view();
    Cables c;
    c.add(30, 20, 200, 80).add(40, 70, 260, 10).add(50, 50, 150, 55);
    c.attach(*v);
    EXPECT_TRUE(v->isObjDirty());  // nothing rendered yet
    v->update(nullptr);
    EXPECT_FALSE(v->isObjDirty());
    EXPECT_EQ(v->getDirtyIndex(0), -1);
    c.green[1] = 3;
    EXPECT_TRUE(v->isObjDirty());
    EXPECT_EQ(v->getDirtyIndex(0), -1);
    c.green[1] = c.green[0];
    v->saveLocal();
    c.style = 1;
    EXPECT_TRUE(v->isObjDirty());
    c.style = 0;
    c.extra[2] = -0.0f;  // equal as floats, not as bytes
    EXPECT_TRUE(v->isObjDirty());
    c.extra[2] = 0;
    c.y2[1] = 11, c.x1[2] = 51;
    EXPECT_EQ(v->getDirtyIndex(0), 1);
    EXPECT_EQ(v->getDirtyIndex(2), 2);
    EXPECT_EQ(v->getDirtyIndex(3), -1);
    EXPECT_EQ(v->getDirtyIndex(-4), 1);
}

// The drag machine, counted per layer (static, overlay): a press moving one cable renders the
// static layer without it and the overlay with it, then only the overlay; the release renders
// everything again. A press that moves nothing first, or more than one cable, or another cable
// later, blocks the drag until the release: every change is then a full render. Only the left
// button alone counts as held.
TEST(TQCableView, ADragRendersTheDraggedCableAloneIntoTheOverlay) {
    enum Hold { kFree, kLeft, kLeftShift, kRight };
    struct Step {
        Hold hold;
        std::vector<int> moved;
        int state;
        unsigned staticRenders, overlayRenders;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one cable dragged",
         {{kFree, {}, 0, 1, 0},
          {kLeft, {1}, 2, 2, 1},
          {kLeft, {1}, 2, 2, 2},
          {kLeft, {}, 2, 2, 2},
          {kLeft, {1}, 2, 2, 3},
          {kFree, {}, 0, 3, 3},
          {kFree, {}, 0, 3, 3}}},
        {"a press that moves nothing at first",
         {{kFree, {}, 0, 1, 0},
          {kLeft, {}, 0, 1, 0},
          {kLeft, {1}, 0, 2, 0},
          {kLeft, {1}, 0, 3, 0},
          {kFree, {}, 0, 3, 0}}},
        {"two cables at once",
         {{kFree, {}, 0, 1, 0}, {kLeft, {0, 2}, 0, 2, 0}, {kLeft, {1}, 0, 3, 0}, {kFree, {1}, 0, 4, 0}}},
        {"another cable during the drag",
         {{kFree, {}, 0, 1, 0}, {kLeft, {1}, 2, 2, 1}, {kLeft, {0}, 0, 3, 1}, {kLeft, {0}, 0, 4, 1}}},
        {"the left button with shift, or the right one",
         {{kFree, {}, 0, 1, 0}, {kLeftShift, {1}, 0, 2, 0}, {kRight, {1}, 0, 3, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CableScene s;
        TQCableView* v = s.view();
        Cables c;
        c.add(30, 20, 200, 80).add(40, 70, 260, 10).add(50, 50, 150, 55);
        c.attach(*v);
        int n = 0;
        for (const Step& step : k.steps) {
            SCOPED_TRACE(n++);
            switch (step.hold) {
            case kFree: s.release(); break;
            case kLeft: s.press(); break;
            case kLeftShift: s.press(pv::kShiftKeyMask); break;
            case kRight: s.host.setPointerState({0, 0}, 2, 0); break;
            }
            for (int i : step.moved)
                c.x2[size_t(i)] += 7, c.y2[size_t(i)] += 3;
            v->update(nullptr);
            EXPECT_EQ(v->state, step.state);
            EXPECT_EQ(v->renders[0], step.staticRenders);
            EXPECT_EQ(v->renders[1], step.overlayRenders);
        }
    }
}

// What the layers hold during a drag, and that no render leaves stale pixels behind: after the
// drag each layer equals a fresh render of what it shows.
TEST(TQCableView, TheLayersHoldTheirCablesWithoutStalePixels) {
    CableScene s;
    TQCableView* v = s.view();
    Cables c;
    c.add(30, 20, 200, 80, {240, 90, 40, 255}).add(40, 85, 260, 10, {80, 220, 120, 255});
    c.attach(*v);
    v->endDots = true;
    v->update(nullptr);
    const TQBufferAlpha &still = *v->getBuffer(0), &overlay = *v->getBuffer(1);
    // Probes: cable 0 near its left end, cable 1 near its left end (rows from the top).
    // Probes: cable 0 at its middle (column 119, about row 51), cable 1 on its left end dot.
    int row0 = 44;
    for (int y = 44; y < 58; ++y)
        if (alphaAt(still, 119, y) > alphaAt(still, 119, row0))
            row0 = y;
    auto onCable0 = [row0](const TQBufferAlpha& b) { return alphaAt(b, 119, row0); };
    auto onCable1 = [](const TQBufferAlpha& b) { return alphaAt(b, 42, 100 + 1 - 85 - 1); };
    const int full = onCable0(still);
    ASSERT_GT(full, 200);
    ASSERT_GT(onCable1(still), 200);

    s.press();
    for (int step = 0; step < 6; ++step) {
        c.x2[1] -= 30, c.y2[1] += 12;
        v->update(nullptr);
        ASSERT_EQ(v->state, 2);
    }
    EXPECT_EQ(onCable1(still), 0);
    EXPECT_GT(onCable0(still), 60);  // drawn at half strength while the drag lasts
    EXPECT_LT(onCable0(still), full);
    EXPECT_GT(onCable1(overlay), 200);
    EXPECT_EQ(onCable0(overlay), 0);
    // Fresh renders need the button up (it is read by every view).
    s.release();
    {
        CableScene fresh;
        TQCableView* alone = fresh.view();
        Cables one;
        one.add(c.x1[1], c.y1[1], c.x2[1], c.y2[1], {80, 220, 120, 255});
        one.attach(*alone);
        alone->endDots = true;
        alone->update(nullptr);
        EXPECT_EQ(pixels(overlay), pixels(*alone->getBuffer(0)));
    }

    v->update(nullptr);
    CableScene fresh;
    TQCableView* again = fresh.view();
    Cables same = c;
    same.attach(*again);
    again->endDots = true;
    again->update(nullptr);
    EXPECT_EQ(pixels(still), pixels(*again->getBuffer(0)));
}

// A cable moved across the view leaves no stamp behind, and every pixel a render leaves is
// premultiplied (no colour above its alpha), up to the stamps' outer rows and columns.
TEST(TQCableView, AMovedCableLeavesNothingBehind) {
    struct Move {
        float xa, ya, xb, yb;
    };
    const Move moves[] = {{30, 80, 200, 85}, {60, 20, 280, 10}, {22, 50, 120, 50}, {150, 95, 160, 5}};
    CableScene s;
    TQCableView* v = s.view();
    Cables c;
    c.add(30, 80, 200, 85, {250, 250, 240, 255});
    c.attach(*v);
    for (bool dots : {false, true}) {
        v->endDots = dots;
        for (const Move& m : moves) {
            SCOPED_TRACE(std::to_string(m.xa) + " " + std::to_string(m.ya) + (dots ? " dots" : ""));
            c.x1[0] = m.xa, c.y1[0] = m.ya, c.x2[0] = m.xb, c.y2[0] = m.yb;
            v->update(nullptr);
            for (uint32_t p : pixels(*v->getBuffer(0)))
                ASSERT_LE(std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff}), p >> 24) << std::hex << p;
            CableScene fresh;
            TQCableView* once = fresh.view();
            Cables same = c;
            same.attach(*once);
            once->endDots = dots;
            once->update(nullptr);
            EXPECT_EQ(pixels(*v->getBuffer(0)), pixels(*once->getBuffer(0)));
        }
    }
}

TEST(TQCableView, TheLayerShowsTheStaticLayerAndTheOverlayOnlyInState2) {
    CableScene s;
    TQCableView* cables = s.view(100, 50);
    const CLayerRef layer = cables->getLayer();
    ASSERT_NE(layer, nullptr);
    auto* own = dynamic_cast<TQCocoaViewLayerMorvelin*>(layer.get());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->image(), nullptr);
    ASSERT_NE(own->image2(), nullptr);
    for (const auto& sub : {own->image(), own->image2()}) {
        EXPECT_EQ(sub->frame().width, 100);
        EXPECT_EQ(sub->frame().height, 50);
        EXPECT_EQ(sub->contents(), nullptr);  // nothing until a render hands it over
    }
    EXPECT_TRUE(layer->masksToBounds());

    // A render hands the static layer's image to the layer; later updates without one do not.
    Cables c;
    c.add(22, 40, 90, 10, {0, 0, 255, 255}).add(22, 10, 90, 40, {255, 0, 0, 255});
    c.attach(*cables);
    cables->update(nullptr);
    ASSERT_NE(own->image()->contents(), nullptr);
    const CGImageRef shown = own->image()->contents();
    // The blue cable's strongest pixel in column 42 (it runs above the red one there).
    int blueRow = 0;
    for (int y = 0; y < 25; ++y)
        if (alphaAt(*cables->getBuffer(0), 42, y) > alphaAt(*cables->getBuffer(0), 42, blueRow))
            blueRow = y;
    ASSERT_GT(alphaAt(*cables->getBuffer(0), 42, blueRow), 200);
    EXPECT_EQ(rgba(shown, 42, blueRow) & 0xffff00ffu, 0x0000ffu);  // no red, opaque
    cables->update(nullptr);
    EXPECT_EQ(own->image()->contents(), shown);

    // Dragging the red cable: the overlay shows above the static layer.
    s.press();
    c.y2[1] = 35;
    cables->update(nullptr);
    ASSERT_EQ(cables->state, 2);
    cables->invalid();
    // The layer's image is still the static layer: drawn again without the red cable, the blue
    // one at half strength.
    const uint32_t dimmed = rgba(own->image()->contents(), 42, blueRow);
    EXPECT_EQ(dimmed & 0xffff0000u, 0u);
    EXPECT_GT(dimmed & 0xffu, 100u);
    EXPECT_FALSE(own->image2()->isHidden());
    ASSERT_NE(own->image2()->contents(), nullptr);
    EXPECT_EQ(rgba(own->image2()->contents(), 42, blueRow), 0u);  // the blue cable is not in it

    // draw puts the overlay over the static layer in the context and leaves the static layer
    // as it is.
    const std::vector<uint32_t> before = pixels(*cables->getBuffer(0));
    COffscreenContext target(s.frame, 200, 100, CColor{0, 0, 0, 0}, true);
    cables->draw(&target);
    EXPECT_EQ(pixels(*cables->getBuffer(0)), before);
    const CGImageRef drawn = target.getCGImage();
    ASSERT_NE(drawn, nullptr);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y) {
            const bool inStatic = alphaAt(*cables->getBuffer(0), x, y) != 0;
            const bool inOverlay = alphaAt(*cables->getBuffer(1), x, y) != 0;
            EXPECT_EQ((rgba(drawn, 10 + x, 20 + y) & 0xff) != 0, inStatic || inOverlay) << x << ", " << y;
        }

    s.release();
    cables->update(nullptr);
    cables->invalid();
    EXPECT_TRUE(own->image2()->isHidden());
    EXPECT_NE(own->image()->contents(), shown);
}

TEST(TQCableView, AnOffscreenHandedToALayerOutsideTheListIsNotShown) {
    CableScene s;
    auto* box = new TQViewContainer({0, 0, 200, 200}, nullptr, 0, s.frame);
    s.frame->addView(box);
    auto* cables = new TQCableView({0, 0, 100, 50}, nullptr, 1, s.frame);
    box->addControl(cables, 0, 0);
    box->setVisible(false);
    ASSERT_NE(cables->getLayer(), nullptr);
    EXPECT_EQ(cables->getLayer()->superlayer(), nullptr);
    COffscreenContext* first = cables->getBuffer(0)->getContext();
    first->setFillColor(kRedCColor);
    first->drawRect({0, 0, first->getWidth(), first->getHeight()}, kStyleFilled);
    cables->setLayerOffscreen(first);
    EXPECT_EQ(imageOfLayer(cables->getLayer())->contents(), nullptr);
    box->setVisible(true);
    cables->setLayerOffscreen(first);
    ASSERT_NE(imageOfLayer(cables->getLayer())->contents(), nullptr);
    // A view without a layer of its own: nothing happens.
    CView loose({0, 0, 10, 10});
    loose.setLayerOffscreen(first);
    EXPECT_EQ(loose.getLayer(), nullptr);
}

// A new size remakes both layers, cleared, and the map follows it.
TEST(TQCableView, ANewSizeRemakesTheLayersAndTheMap) {
    CableScene s;
    TQCableView* v = s.view(300, 100);
    Cables c;
    c.add(30, 20, 200, 80);
    c.attach(*v);
    v->setIndexResolution(10);
    v->update(nullptr);
    CRect same{10, 20, 310, 120};
    v->setViewSize(same);
    EXPECT_FALSE(empty(*v->getBuffer(0)));
    CRect bigger{10, 20, 410, 220};
    v->setViewSize(bigger);
    for (int i : {0, 1}) {
        EXPECT_EQ(v->getBuffer(i)->W, 400);
        EXPECT_EQ(v->getBuffer(i)->H, 200);
        EXPECT_TRUE(empty(*v->getBuffer(i)));
    }
    EXPECT_EQ(v->columnBuffer.size(), 401u);
    EXPECT_EQ(v->evaluateIndex(400, 200), -1.0f);
    c.x2[0] = 390, c.y2[0] = 190;
    v->update(nullptr);
    EXPECT_EQ(v->evaluateIndex(385, 200 - 189), 0.0f);
}
