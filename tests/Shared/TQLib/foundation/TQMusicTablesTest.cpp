/*
 * Checks lookup tables for scales, controller names and filter coefficients against values written
 * out by hand and, for the coefficients, against a formula as well. The functions are called
 * directly and need no set-up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/TQMusicTables.h"

TEST(TQMusicTables, NoteOffsetsStepThroughTheScale) {
    // clang-format off
    struct Case {
        // Steps count scale degrees and the result is in semitones. Scale 1 has seven degrees, so
        // step 8 is an octave and one degree, 12 + 2 = 14, and step -1 is the top degree one
        // octave down, 11 - 12 = -1.
        int step;
        int scale;
        int expected;
    } cases[] = {
        {0, 1, 0},    {7, 1, 12},   {8, 1, 14},   {-1, 1, -1},  {-7, 1, -12}, {-8, 1, -13},
        {5, 11, 12},  {6, 11, 14},  {-1, 11, -3}, {3, 0, 3},    {-12, 0, -12}, {-13, 0, -13},
        {14, 1, 24},  {-14, 1, -24},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(getNoteOffset(c.step, c.scale), c.expected) << c.step << " in " << c.scale;
}

TEST(TQMusicTables, ScaledNotesAndOctavePositions) {
    // A note outside the scale moves down to the next one inside: 61 becomes 60, while 71 belongs
    // to the scale and stays.
    EXPECT_EQ(getScaledNote(61, 1), 60u);
    EXPECT_EQ(getScaledNote(71, 1), 71u);
    EXPECT_EQ(getScaledNote(66, 11), 64u);
    // The distance from the row's start to its octave entry is the number of notes in the scale.
    EXPECT_EQ(getOctPosition(11) - getScaleRow(11), 5);
    EXPECT_EQ(getOctPosition(1) - getScaleRow(1), 7);
    EXPECT_EQ(getOctPosition(33) - getScaleRow(33), 8);
    for (int s = 0; s < kTQNumScales; ++s)
        EXPECT_EQ(*getOctPosition(s), 12) << s;
    EXPECT_STREQ(getScaleName(25), "Hngarian Minor");
    EXPECT_STREQ(getScaleName(33), "Spanish 8 tone");
}

TEST(TQMusicTables, ControllerNames) {
    struct Case {
        int controller;
        const char* name;
    } cases[] = {
        {0, "Banksel"},     {3, "#3"},         {64, "Sustain"},        {84, "Porta "},
        {119, "#119"},      {121, "Reset "},   {127, "Poly ON"},       {128, "undefined"},
        {-1, "Aftertouch"}, {-2, "Pitchbend"}, {-3, "Programmchange"}, {-4, "undefined"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(getCCNameVirtual(c.controller), c.name) << c.controller;
        // The plain lookup takes an unsigned number, so the negative virtual controllers are left
        // out.
        if (c.controller >= 0) {
            EXPECT_STREQ(getCCName((unsigned)c.controller), c.name);
        }
    }
    EXPECT_TRUE(isCCBipolar(10));
    EXPECT_FALSE(isCCBipolar(11));
}

TEST(TQMusicTables, FilterCoefficientsPerPitch) {
    const float* svf = getSVF88200();
    EXPECT_EQ(svf[0], 0.000582f);
    EXPECT_EQ(svf[12], 0.001165f);
    EXPECT_EQ(svf[60], 0.018629f);
    EXPECT_EQ(svf[69], 0.031318f);
    EXPECT_EQ(svf[96], 0.148404f);
    EXPECT_EQ(svf[127], 0.845684f);
    for (int n = 0; n < 128; ++n) {
        const double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        const double formula = 2.0 * std::sin(M_PI * f / 88200.0);
        // Up to note 48 the table follows the formula within 0.08 percent; above that its values
        // lie below it.
        if (n <= 48) {
            EXPECT_NEAR(svf[n] / formula, 1.0, 0.0008) << n;
        } else {
            EXPECT_LT(svf[n], formula) << n;
        }
        if (n > 0) {
            EXPECT_GT(svf[n], svf[n - 1]) << n;
        }
    }
    // Scaling gives 0.845684 * 88100 / 44100, about 1.69, which is limited to 1.
    EXPECT_EQ(getFreqForPitch(127, 44100.0), 1.0f);
    EXPECT_EQ(getFreqForPitch(60, 88100.0), 0.018629f);
    EXPECT_EQ(getFreqForPitch(69, 44100.0), (float)(0.031318f * 88100.0 / 44100.0));
    EXPECT_EQ(getFreqForPitch(500, 176200.0), getFreqForPitch(127, 176200.0));  // ends at 127
}
