// The "Reverb" algorithm on its own: derived values against the worked numbers, and its impulse
// response (decay time, stereo, finite output).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TQNoteTable.h"
#include "Plugin/effects/TQUniClientReverbTank.h"

namespace {

using reverbtest::NoteTable;

struct Tank {
    explicit Tank(float rate)
        : fixed(20, std::vector<float>(lengthFor(rate))), tankL((size_t)(22000 * rate / 44100)), tankR(tankL.size()) {
        float shelf[5], lfoStep, quadCoef;
        TQReverbTank::rateConstants(rate, shelf, lfoStep, quadCoef);
        tank.prepare(rate, shelf, lfoStep, quadCoef);
        float* lines[20];
        for (int i = 0; i < 20; ++i)
            lines[i] = fixed[i].data();
        tank.bindLines(lines, (int32_t)fixed[0].size(), tankL.data(), tankR.data(), (int32_t)tankL.size());
        blocks = rate * 0.001f / 32.0f;
    }
    static size_t lengthFor(float rate) { return (size_t)std::max(22000.0f, 22000.0f * rate / 44100.0f); }
    void set(float size, float tail, float color) {
        tank.setSize(0.2f + 0.8f * size, 22.0f * blocks);
        tank.setTail(tail, notes.t);
        tank.setColor(color);
    }
    // Runs n samples of (in, in) and returns the left and right outputs.
    void run(const std::vector<float>& in, std::vector<float>& l, std::vector<float>& r) {
        l.resize(in.size());
        r.resize(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            if (counter++ % 32 == 0)
                tank.control(blocks);
            tank.process(in[i], in[i], l[i], r[i]);
        }
    }

    NoteTable notes;
    std::vector<std::vector<float>> fixed;
    std::vector<float> tankL, tankR;
    TQReverbTank tank;
    float blocks = 0.0f;
    long counter = 0;
};

// Time for the backward-integrated energy of x to fall by 60 dB, extrapolated from -5..-35 dB.
double rt60(const std::vector<float>& x, double rate) {
    std::vector<double> e(x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        e[i] = e[i + 1] + (double)x[i] * x[i];
    double t5 = -1, t35 = -1;
    for (size_t i = 0; i < x.size(); ++i) {
        const double db = 10.0 * std::log10(e[i] / e[0] + 1e-30);
        if (t5 < 0 && db <= -5.0)
            t5 = (double)i / rate;
        if (t35 < 0 && db <= -35.0) {
            t35 = (double)i / rate;
            break;
        }
    }
    if (t5 < 0 || t35 < 0)
        return -1.0;
    return 2.0 * (t35 - t5);
}

}  // namespace

TEST(ReverbTank, DerivedValuesMatchTheWorkedNumbers) {
    Tank t(44100.0f);
    t.set(0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(t.tank.R, 0.6505f, 5e-4f);
    std::vector<float> in(32, 0.0f), l, r;
    t.run(in, l, r);
    EXPECT_NEAR(t.tank.gainL, 0.5054f, 5e-4f);
    EXPECT_NEAR(t.tank.gainR, 0.5356f, 5e-4f);
    EXPECT_NEAR(t.tank.tankDelayGlide[0].last, 4668.1f, 0.1f);

    struct TailCase {
        float tail, early, late;
    };
    for (const TailCase& c :
         {TailCase{0.0f, 0.6532f, 0.2706f}, TailCase{0.5f, 0.5465f, 0.4485f}, TailCase{1.0f, 0.0f, 0.707f}}) {
        t.tank.setTail(c.tail, t.notes.t);
        EXPECT_NEAR(t.tank.early, c.early, 2e-4f) << c.tail;
        EXPECT_NEAR(t.tank.late, c.late, 2e-4f) << c.tail;
    }

    struct SizeCase {
        float size, L, c, M, predelay;
    };
    for (const SizeCase& c :
         {SizeCase{0.0f, 10.42f, 0.4824f, 43.8f, 295.7f}, SizeCase{1.0f, 48.98f, 0.6667f, 88.0f, 707.1f}}) {
        t.tank.setSize(0.2f + 0.8f * c.size, 1.0f);
        EXPECT_NEAR(t.tank.L, c.L, 0.01f) << c.size;
        EXPECT_NEAR(t.tank.c, c.c, 1e-4f) << c.size;
        EXPECT_NEAR(t.tank.M, c.M, 0.05f) << c.size;
        EXPECT_NEAR(t.tank.predelayGlide.last, c.predelay, 0.05f) << c.size;
    }
}

TEST(ReverbTank, ColourLowPassAndItsUpperBound) {
    // b = t / (1 + t) of the colour low-pass, computed independently from the series.
    struct Case {
        float rate, b;
    };
    for (const Case& c : {Case{44100.0f, 0.90925f}, Case{32000.0f, 0.91835f}}) {
        Tank t(c.rate);
        t.tank.setColor(1.0f);
        EXPECT_NEAR(t.tank.colorB[0], c.b, 2e-4f) << c.rate;
        EXPECT_NEAR(t.tank.colorA[0], 1.0f - 2.0f * c.b, 4e-4f) << c.rate;
    }
}

TEST(ReverbTank, DecayTimeFollowsTailAndSurvivesHighRates) {
    std::vector<double> measured;
    std::vector<double> decay;
    for (float tail : {0.25f, 0.75f}) {
        Tank t(44100.0f);
        t.set(0.5f, tail, 0.7f);
        std::vector<float> in(44100 * 6, 0.0f), l, r;
        in[2048] = 1.0f;
        t.run(in, l, r);
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v));
        std::vector<float> tail2(l.begin() + 2048, l.end());
        measured.push_back(rt60(tail2, 44100.0));
        decay.push_back(t.tank.R);
        // The output is stereo even for a mono input.
        double diff = 0.0;
        for (size_t i = 0; i < l.size(); ++i)
            diff += std::fabs(l[i] - r[i]);
        EXPECT_GT(diff, 1.0);
    }
    ASSERT_GT(measured[0], 0.0);
    ASSERT_GT(measured[1], 0.0);
    // RT60 scales with the decay time R (a loop of about 3.8 tank times loses 2 pi tau / R each pass).
    EXPECT_NEAR(measured[1] / measured[0], decay[1] / decay[0], 0.2 * decay[1] / decay[0]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(measured[i], 1.0 * decay[i]) << i;
        EXPECT_LT(measured[i], 8.0 * decay[i]) << i;
    }

    // At 192 kHz the largest size keeps about the same decay: every tank delay fits its line.
    double at[2];
    int k = 0;
    for (float rate : {44100.0f, 192000.0f}) {
        Tank t(rate);
        t.set(1.0f, 0.0f, 1.0f);
        std::vector<float> in((size_t)(rate * 8), 0.0f), l, r;
        in[4096] = 1.0f;
        t.run(in, l, r);
        ASSERT_GE(t.tank.fixedLength, (int32_t)(t.tank.tankAllpassGlide[2].last + t.tank.M + 2)) << rate;
        at[k++] = rt60(std::vector<float>(l.begin() + 4096, l.end()), rate);
    }
    EXPECT_NEAR(at[1], at[0], 0.25 * at[0]);  // lines read modulo 22000 give about 40 %
}

// The right channel's second diffusion stage takes out c^3 of the predelayed input, the part that
// passes straight through three allpasses of coefficient c: so the first sample of an impulse's
// response is the same on both outputs (the right branch carries nothing yet), at every size.
TEST(ReverbTank, TheDirectPartOfTheRightDiffusionCancels) {
    for (float size : {0.0f, 0.5f, 1.0f}) {
        Tank t(44100.0f);
        t.set(size, 0.5f, 0.5f);
        std::vector<float> silent(44100, 0.0f), l, r;
        t.run(silent, l, r);  // glides and ramps settle
        std::vector<float> imp(4096, 0.0f);
        imp[0] = 1.0f;
        t.run(imp, l, r);
        size_t first = 0;
        while (first < l.size() && l[first] == 0.0f && r[first] == 0.0f)
            ++first;
        ASSERT_LT(first, l.size()) << size;
        EXPECT_GT(std::fabs(l[first]), 1e-6f) << size;
        EXPECT_NEAR(l[first], r[first], 1e-7f * std::fabs(l[first])) << size;
        EXPECT_NE(l[first + 400], r[first + 400]) << size;  // the channels part later
    }
}
