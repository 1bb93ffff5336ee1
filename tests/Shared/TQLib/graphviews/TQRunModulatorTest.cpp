// The speed modulators of the brush animation: the constant kind never changes and never draws;
// the random walk moves by 0.005 plus noise, is held within 0.001 to 0.01 and flips its sign on
// its second draw. Expected values from an independent single-precision model of the walk.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/TQLIB.h"
#include "graphviews/TQRunModulator.h"

TEST(TQRunModulator, TheConstantKindKeepsItsValueAndDrawsNothing) {
    TQLIB::randStart = 64523;
    TQRunModulator m(0.0025f);
    for (int i = 0; i < 3; ++i) {
        m.trigger();
        EXPECT_EQ(m.tick(), 0.0025f);
    }
    EXPECT_EQ(TQLIB::randStart.load(), 64523);
}

TEST(TQRunModulator2, ATriggerWalksClampsAndFlipsWithTwoDraws) {
    struct Case {
        const char* what;
        int32_t seed;
        float start, end;
        int32_t after;  // the shared generator's state: two draws on
    };
    // clang-format off
    for (const Case& c : {
             Case{"from -0.01 the sum stays below 0.001: held there, flipped",      64523, -0.01f, -0.001f,        956007971},
             Case{"from -0.01, not flipped",                                    123456789, -0.01f,  0.001f,        389190797},
             Case{"noise above the middle, not flipped",                        123456789, 0.002f,  0.00809721556f, 389190797},
             Case{"noise below the middle, flipped",                            250842257, 0.002f, -0.00292576756f, 1880617033},
             Case{"noise below the middle, not flipped",                        564395062, 0.002f,  0.00282593304f, -1519752034},
             Case{"held at 0.01",                                               123456789, 0.009f,  0.01f,          389190797},
         }) {
        // clang-format on
        SCOPED_TRACE(c.what);
        TQLIB::randStart = c.seed;
        TQRunModulator2 m(c.start);
        m.trigger();
        EXPECT_FLOAT_EQ(m.tick(), c.end);
        EXPECT_EQ(TQLIB::randStart.load(), c.after);
    }
}
