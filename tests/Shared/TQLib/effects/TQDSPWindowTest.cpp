// Window tables, ranges and the interpolated read; the Bessel series. Expected values computed in
// double precision from the shapes' formulas (python).
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "effects/TQDSPWindow.h"

namespace {

using W = TQDSPWindow;

}  // namespace

TEST(TQDSPWindow, TablePointsOfEveryShape) {
    W window(256);
    ASSERT_EQ(W::PleaseInitalizeWindows.load(), 1);
    const struct {
        const char* what;
        const float* table;
        int point;
        double expected;
    } cases[] = {
        {"tri", W::triwindow, 0, 0.0},
        {"tri", W::triwindow, 64, 0.5},
        {"tri", W::triwindow, 127, 0.9921875},
        {"tri", W::triwindow, 128, 0.9921875},
        {"tri", W::triwindow, 255, 0.0},
        {"tri5", W::tri5percent, 12, 0.5},
        {"tri5", W::tri5percent, 24, 1.0},
        {"tri5", W::tri5percent, 128, 1.0},
        {"tri5", W::tri5percent, 231, 1.0},
        {"tri5", W::tri5percent, 232, 23.0 / 24.0},
        {"hann", W::hannwindow, 0, 0.0},
        {"hann", W::hannwindow, 100, 0.8895402872628353},
        {"hann", W::hannwindow, 255, 0.0},
        {"sine", W::sinewindow, 0, 0.0},
        {"sine", W::sinewindow, 100, 0.9431544344712774},
        {"sine", W::sinewindow, 255, 0.0},
        {"tukey", W::tukeywindow, 20, 0.22381751351974705},  // hann point 40
        {"tukey", W::tukeywindow, 63, 0.9996585300715115},   // hann point 126
        {"tukey", W::tukeywindow, 64, 1.0},
        {"tukey", W::tukeywindow, 191, 1.0},
        {"tukey", W::tukeywindow, 235, 0.22381751351974705},
        {"blackman-harris", W::blackmanharriswindow, 0, 0.0003628},
        {"blackman-harris", W::blackmanharriswindow, 64, 0.2298094379413866},
        {"blackman-harris", W::blackmanharriswindow, 200, 0.14124744272101783},
        {"const", W::const1window, 0, 1.0},
        {"const", W::const1window, 255, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.table[c.point], c.expected, 2e-7) << c.what << " point " << c.point;
    EXPECT_EQ(W::sinewindow[255], 0.0f);  // exactly, not sin(pi) in float
    EXPECT_EQ(W::sinewindow[256], 0.0f);

    // Kaiser, beta = 16 pi: I0(beta sqrt(1 - t^2)) / I0(beta), from a double-precision series.
    // clang-format off
    const struct {
        int point;
        double expected;
    } kaiser[] = {{0, 2.6218764687457155e-21}, {1, 2.283776411056724e-19}, {32, 5.288927060337313e-08},
                  {64, 0.001352386716506434},  {100, 0.31001254586349697}, {127, 0.9996174270331193},
                  {128, 0.9996174270331193},   {200, 0.00014787473763472325}, {255, 2.6218764687457155e-21}};
    // clang-format on
    for (const auto& k : kaiser)
        EXPECT_NEAR(W::kaiserwindow[k.point] / k.expected, 1.0, 2e-5) << "kaiser point " << k.point;

    // Every guard point repeats point 255; the symmetric shapes mirror.
    for (const float* t : {W::triwindow, W::hannwindow, W::sinewindow, W::tri5percent, W::tukeywindow,
                           W::blackmanharriswindow, W::kaiserwindow, W::const1window}) {
        EXPECT_EQ(t[256], t[255]);
        for (int i = 0; i < 128; ++i)  // the Kaiser's t is formed in float: nearly symmetric
            ASSERT_NEAR(t[i], t[255 - i], 1e-5f * t[i] + 1e-7f) << i;
    }
}

TEST(TQDSPWindow, BesselSeries) {
    EXPECT_EQ(I0(0.0f), 1.0f);
    // 2.2795853 to float precision: the single-precision sum ends one step (2.4e-7) below.
    EXPECT_NEAR(I0(2.0f), 2.2795853f, 2.5e-7f);
    EXPECT_EQ(I0(-2.0f), I0(2.0f));
    EXPECT_NEAR(I0(16.0f * 3.14159265f) / 3.814062225740147e+20, 1.0, 1e-5);
    EXPECT_FLOAT_EQ(I0(0.001f), 1.00000025f);  // h^2 below 1e-6 ends the series after 1 + h^2
    EXPECT_TRUE(std::isinf(I0(1.0e4f)));       // overflows rather than running on
}

TEST(TQDSPWindow, RangesTypesAndInterpolatedReads) {
    W window(100);
    EXPECT_EQ(window.table, W::triwindow);
    EXPECT_EQ(window.rangeStart, 0);
    EXPECT_EQ(window.rangeEnd, 100);
    EXPECT_EQ((float)window.invLength, 0.01f);

    window.setSize((unsigned)-100);
    EXPECT_EQ(window.rangeStart, -100);
    EXPECT_EQ(window.rangeEnd, 0);
    EXPECT_EQ((float)window.invLength, 0.01f);
    EXPECT_EQ(window.invLength, (double)0.01f);  // formed in single precision

    window.setWindowType(kHannWindow);
    EXPECT_EQ(window.table, W::hannwindow);
    window.setWindowType((TQDSPWindowTypes)8);
    EXPECT_EQ(window.table, W::hannwindow);
    window.setWindowType((TQDSPWindowTypes)-1);
    EXPECT_EQ(window.table, W::hannwindow);
    window.setWindowType(kKaiserWindow);
    EXPECT_EQ(window.table, W::kaiserwindow);

    // Reads: t = (p - start) / length, x = 255 t, linear between points x and x + 1.
    window.setWindowType(kTriWindow);
    window.setSize(510);  // two positions per table step
    EXPECT_EQ(window.valueAt(0.0), 0.0f);
    EXPECT_FLOAT_EQ(window.valueAt(1.0), 0.5f / 128.0f);      // halfway between points 0 and 1
    EXPECT_FLOAT_EQ(window.valueAt(128.0), 0.5f);             // point 64
    EXPECT_FLOAT_EQ(window.valueAt(255.0), 127.0f / 128.0f);  // between the equal points 127 and 128
    window.setWindowType(kSineWindow);
    EXPECT_EQ(window.valueAt(510.0), W::sinewindow[255]);  // t = 1 reads point 255 exactly
    window.setWindowType(kKaiserWindow);
    EXPECT_EQ(window.valueAt(510.0), W::kaiserwindow[255]);
    window.setSize((unsigned)-510);
    EXPECT_EQ(window.valueAt(0.0), W::kaiserwindow[255]);
    EXPECT_FLOAT_EQ(window.valueAt(-255.0),
                    W::kaiserwindow[127] + (W::kaiserwindow[128] - W::kaiserwindow[127]) * 0.5f);

    // A second window leaves the shared tables as they are.
    std::vector<float> before(W::hannwindow, W::hannwindow + W::kTableSize);
    W second(32);
    EXPECT_EQ(std::vector<float>(W::hannwindow, W::hannwindow + W::kTableSize), before);
    EXPECT_EQ(second.table, W::triwindow);
}

TEST(TQDSPWindow, WindowsBuiltOnSeveralThreadsSeeFilledTables) {
    // The one-time fill is guarded: every thread's first read finds the tables complete.
    std::vector<std::thread> threads;
    std::vector<float> seen(8, -1.0f);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &seen] {
            W w(255);
            w.setWindowType(kConst1Window);
            seen[(std::size_t)t] = w.valueAt(100.0) + W::kaiserwindow[127];
        });
    for (auto& th : threads)
        th.join();
    for (float v : seen)
        EXPECT_NEAR(v, 1.0f + 0.9996174f, 1e-5f);
}
