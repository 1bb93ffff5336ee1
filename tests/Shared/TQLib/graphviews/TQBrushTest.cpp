// A brush moves by the sum of its modulators' values, held within the unit square.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "graphviews/TQBrush.h"

TEST(TQBrush, StartsAtTheCornerUncoloured) {
    TQBrush b;
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_TRUE(b.xModulators.empty());
    EXPECT_TRUE(b.yModulators.empty());
    EXPECT_EQ(b.colour, VSTGUI::CColor(0, 0, 0, 0));
}

TEST(TQBrush, ATickAddsTheSpeedsAndHoldsThePlaceInsideTheSquare) {
    struct Case {
        const char* what;
        float start;
        std::vector<float> speeds;
        float x, y;  // y starts at 1 - start and moves by the negated speeds
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The speeds are summed before the place is added: 2^-25 + 2^-27 twice rounds to one step of
    // 0.5's spacing (2^-24), while adding them to 0.5 one by one would round up twice.
    const float s = 0x1p-25f + 0x1p-27f;
    for (const Case& c : {
             Case{"one speed", 0.25f, {0.0025f}, 0.2525f, 0.7475f},
             Case{"two speeds", 0.5f, {0.125f, -0.25f}, 0.375f, 0.625f},
             Case{"no speeds", 0.75f, {}, 0.75f, 0.25f},
             Case{"beyond the edges", 0.9f, {0.3f}, 1.0f, 0.0f},
             Case{"not a number", 0.5f, {nan}, 0.0f, 0.0f},
             Case{"speeds summed first", 0.5f, {s, s}, 0.5f + 0x1p-24f, 0.5f - 0x1p-24f},
         }) {
        SCOPED_TRACE(c.what);
        TQBrush b;
        b.x = c.start;
        b.y = 1.0f - c.start;
        for (float v : c.speeds) {
            b.xModulators.push_back(std::make_unique<TQRunModulator>(v));
            b.yModulators.push_back(std::make_unique<TQRunModulator>(-v));
        }
        b.tick();
        EXPECT_EQ(b.x, c.x);
        EXPECT_FLOAT_EQ(b.y, c.y);
    }
}
