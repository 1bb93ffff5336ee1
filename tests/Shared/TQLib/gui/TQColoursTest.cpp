/*
 * Pins exact byte results for a shared colour table and for the free functions that pack, blend,
 * scale and add colours. Table entries are handed out by reference, so a change made in one check
 * is still there for the checks after it. The arithmetic cases fix where a channel clamps, wraps
 * or drops its fraction, and which alpha survives.
 */
#include <gtest/gtest.h>

#include <limits>

#include "gui/TQColours.h"

using VSTGUI::CColor;

TEST(TQColours, TableStartsWithTheDefaultColoursAndRefusesIndexesOutsideIt) {
    // Compared before the stores further down, which leave entries 3, 10 and 14 changed.
    const CColor expected[15] = {{150, 150, 150, 50}, {200, 200, 200, 0}, {16, 16, 16, 16},   {50, 50, 50, 50},
                                 {200, 200, 200, 0},  {240, 245, 250, 0}, {100, 100, 100, 0}, {200, 210, 250, 0},
                                 {130, 140, 170, 0},  {100, 110, 140, 0}, {60, 60, 60, 0},    {190, 190, 190, 0},
                                 {0, 200, 0, 0},      {250, 250, 10, 0},  {200, 210, 250, 0}};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(TQLIB::getTQColor(TQColours(i)), expected[i]) << i;

    // Outside 0..14: entry 0 is read and nothing is stored anywhere.
    for (int index : {-1, 15, 16, 1000, -2147483647 - 1}) {
        // Addresses are compared, not colours, because a copy of entry 0 would have equal values.
        EXPECT_EQ(&TQLIB::getTQColor(TQColours(index)), &TQLIB::getTQColor(kTQColour0)) << index;
        TQLIB::setTQColor(TQColours(index), CColor{1, 2, 3, 4});
        TQLIB::setTQColor(TQColours(index), 5, 6, 7);
    }
    // A bad index is treated differently on writing: a store redirected to entry 0, as reads are,
    // would show up here.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(TQLIB::getTQColor(TQColours(i)), expected[i]) << i;

    TQLIB::setTQColor(kTQColour10, CColor{1, 2, 3, 4});
    EXPECT_EQ(TQLIB::getTQColor(kTQColour10), (CColor{1, 2, 3, 4}));
    // -56 as an unsigned byte is 200, and 'a' is 97.
    TQLIB::setTQColor(kTQColour14, char(-56), 'a', 0);  // bytes, alpha 0
    EXPECT_EQ(TQLIB::getTQColor(kTQColour14), (CColor{200, 97, 0, 0}));
    TQLIB::getTQColor(kTQColour3).red = 9;  // a reference to the entry
    EXPECT_EQ(TQLIB::getTQColor(kTQColour3).red, 9);
}

TEST(TQColours, PackingKeepsRedInTheLowestByte) {
    EXPECT_EQ(colToInt(CColor{0x11, 0x22, 0x33, 0x44}), 0x44332211);
    EXPECT_EQ(intToCol(0x44332211), (CColor{0x11, 0x22, 0x33, 0x44}));
    // The top bit makes the int negative, yet alpha must come out as 0xff.
    EXPECT_EQ(intToCol(int(0xff000080u)), (CColor{0x80, 0, 0, 0xff}));
    // Each argument keeps its low byte only: 0x1ff and -1 give 0xff, 256 gives 0.
    EXPECT_EQ(intToCol(0x1ff, -1, 256, 65), (CColor{0xff, 0xff, 0, 65}));
    EXPECT_EQ(charToCol(1, 2, 3, 4), (CColor{1, 2, 3, 4}));
}

TEST(TQColours, ArithmeticIsEightBitAsWritten) {
    CColor out;
    // The factor is the share of the first colour: a + (b - a) * (1 - f), fraction dropped, so
    // alpha is 0 + 191.25, stored as 191.
    calcCol(0.25f, CColor{0, 0, 0, 0}, CColor{200, 100, 40, 255}, out);
    EXPECT_EQ(out, (CColor{150, 75, 30, 191}));
    calcCol(1.0f, CColor{10, 20, 30, 40}, CColor{200, 100, 40, 255}, out);
    EXPECT_EQ(out, (CColor{10, 20, 30, 40}));
    calcCol(0.0f, CColor{10, 20, 30, 40}, CColor{200, 100, 40, 255}, out);
    EXPECT_EQ(out, (CColor{200, 100, 40, 255}));
    // Falling channels: 200 + trunc(-190 * 0.5) = 105.
    calcCol(0.5f, CColor{200, 0, 0, 0}, CColor{10, 0, 0, 0}, out);
    EXPECT_EQ(out.red, 105);
    // Wild factors wrap in 8 bits instead of overflowing.
    calcCol(-1e30f, CColor{0, 0, 0, 0}, CColor{1, 0, 0, 0}, out);
    calcCol(std::numeric_limits<float>::quiet_NaN(), CColor{7, 0, 0, 0}, CColor{1, 0, 0, 0}, out);
    // A NaN factor adds nothing, so the first colour's 7 stays.
    EXPECT_EQ(out.red, 7);

    const float a[3] = {0, 100, 255}, b[3] = {200, 50, 0};
    // The arrays hold three channels, so the 254 in alpha comes from the call itself.
    calcCol(0.25f, a, b, out);
    EXPECT_EQ(out, (CColor{150, 62, 63, 254}));  // 150; -37.5 + 100 = 62.5; -191.25 + 255 = 63.75

    CColor grey{200, 200, 200, 255}, mixed{200, 100, 50, 128};
    // Scaling clamps where other helpers wrap: 400 becomes 255, negatives become 0, and alpha is
    // not scaled.
    EXPECT_EQ(multCol(grey, 2.0f), (CColor{255, 255, 255, 255}));
    EXPECT_EQ(multCol(mixed, 0.5f), (CColor{100, 50, 25, 128}));
    EXPECT_EQ(multCol(mixed, -1.0f), (CColor{0, 0, 0, 128}));
    EXPECT_EQ(mixed, (CColor{200, 100, 50, 128}));  // the argument is left alone

    const CColor x{10, 20, 30, 40}, y{250, 240, 230, 220};
    // The factor runs opposite to calcCol: 0 gives the first colour.
    EXPECT_EQ(mixColors(x, y, 0.0f), x);
    // f = 1: (y * 255 + x) >> 8, so y is never reached.
    EXPECT_EQ(mixColors(x, y, 1.0f), (CColor{249, 239, 229, 219}));
    EXPECT_EQ(mixColors(x, y, 0.5f), (CColor{129, 129, 129, 129}));  // w = 127: (y 127 + x 129) >> 8

    // Each colour has its own weight here, and alpha 9 is taken from the first unmixed.
    CColor p{200, 100, 0, 9}, q{100, 100, 7, 1};
    // (200 * 127 + 100 * 255) >> 8 = 198; (100 * 127 + 100 * 255) >> 8 = 149; (7 * 255) >> 8 = 6.
    EXPECT_EQ(mixColors(p, 0.5f, q, 1.0f), (CColor{198, 149, 6, 9}));
    // Weights past 1 wrap modulo 256: (200 * 510) >> 8 = 398 -> 142.
    EXPECT_EQ(mixColors(p, 2.0f, q, 0.0f).red, 142);

    CColor sum{0, 0, 0, 77};
    addColors(sum, p, q);
    // Red is 200 + 100 = 300, which wraps to 44; alpha stays the target's own 77.
    EXPECT_EQ(sum, (CColor{44, 200, 7, 77}));
    CColor c{250, 1, 2, 3};
    colorAdd(c, 0x1010);  // low byte 0x10
    // 250 + 16 = 266 wraps to 10, and alpha is left out of the addition.
    EXPECT_EQ(c, (CColor{10, 17, 18, 3}));
}
