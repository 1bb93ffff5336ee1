// The delay on the engine: divisions, modes, echo times measured on the output, modulation sweep,
// and tails that stay finite and decay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Plugin/process/TQUniClientAudioStages.h"
#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// Runs the delay alone on (in, in) with its control step every 32 samples.
void runDelay(TQUniClient& e, const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& l,
              std::vector<float>& r, long& counter) {
    l.resize(inL.size());
    r.resize(inL.size());
    for (size_t i = 0; i < inL.size(); ++i) {
        if (counter++ % 32 == 0)
            e.delayControl();
        e.ramps.advance();
        float a = inL[i], b = inR[i];
        e.delayAudio(a, b);
        l[i] = a;
        r[i] = b;
    }
}

size_t firstAbove(const std::vector<float>& x, size_t from, float level) {
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > level)
            return i;
    return x.size();
}

}  // namespace

TEST(UniClientDelay, DivisionsModesAndEchoTimes) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamDelRate, 0.5f);
    EXPECT_EQ(e.recordFor(kParamDelRate)->step, 15);
    EXPECT_EQ(e.rate.delayBeats, 0.75f);
    EXPECT_NEAR(e.rate.delayLengthClamped, 16537.5f, 0.01f);
    e.setParameter(kParamDelRate, 0.0f);
    EXPECT_EQ(e.rate.delayBeats, 4.0f);
    e.setParameter(kParamDelRate, 1.0f);
    EXPECT_EQ(e.rate.delayBeats, 0.05f);
    EXPECT_NEAR(e.rate.delayLengthClamped, 1102.5f, 0.01f);
    e.setParameter(kParamDelRate, 2.0f);  // past the table: 0 beats, T at its floor of 64 samples
    EXPECT_EQ(e.rate.delayBeats, 0.0f);
    EXPECT_EQ(e.rate.delayLengthClamped, 64.0f);
    e.delayControl();  // the modulation phase of an endless rate restarts
    EXPECT_EQ(e.delayFx.phase, 0.0f);

    // Mode 1 at 1/8 beat: the left echo after T, the right one after 0.75 T + 1.
    e.grains.destinations[11] = 1.0f;
    e.setParameter(kParamDelRate, (23.0f - 4.5f + 0.25f) / 22.0f);  // index 23, 0.125 beats
    ASSERT_EQ(e.rate.delayBeats, 0.125f);
    e.setParameter(kParamDelFeedback, 0.0f);
    e.setParameter(kParamDelayModeC, 1.0f);
    long counter = 0;
    std::vector<float> silent(8192, 0.0f), l, rr;
    runDelay(e, silent, silent, l, rr, counter);  // the amount and times settle
    std::vector<float> imp(8192, 0.0f);
    imp[0] = 1.0f;
    runDelay(e, imp, imp, l, rr, counter);
    const float T = 0.125f * 22050.0f;  // 2756.25 samples
    EXPECT_NEAR((float)firstAbove(l, 1, 0.05f), T, 1.5f);
    EXPECT_NEAR((float)firstAbove(rr, 1, 0.05f), 0.75f * T + 1.0f, 1.5f);

    // A mode above 5: no feedback, no cross-feed, both times 0.
    e.setParameter(kParamDelFeedback, 1.0f);
    e.setParameter(kParamDelayModeC, 6.0f);
    EXPECT_EQ(e.delayFx.feedback, 0.0f);
    EXPECT_EQ(e.delayFx.cross, 0.0f);
    runDelay(e, silent, silent, l, rr, counter);
    EXPECT_EQ(e.delayFx.leftTime, 0.0f);
    EXPECT_EQ(e.delayFx.rightTime, 0.0f);
}

TEST(UniClientDelay, FlangerSweepsAndTailsKeepSounding) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.grains.destinations[11] = 1.0f;
    e.setParameter(kParamDelRate, (13.0f - 4.5f + 0.25f) / 22.0f);  // index 13, one beat
    ASSERT_EQ(e.rate.delayBeats, 1.0f);
    e.setParameter(kParamDelayModeC, 2.0f);
    long counter = 0;
    std::vector<float> silent(44100 * 2, 0.0f), l, rr;
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < silent.size(); i += 32) {
        std::vector<float> block(32, 0.0f);
        runDelay(e, block, block, l, rr, counter);
        const float ms = e.delayFx.leftTime / (44.1f / 32.0f) / 32.0f;
        lo = std::min(lo, ms);
        hi = std::max(hi, ms);
    }
    EXPECT_NEAR(lo, 1.0625f, 0.01f);
    EXPECT_NEAR(hi, 3.1875f, 0.01f);

    // "Delay" at 0 stops the input, the tail keeps sounding and decays.
    e.setParameter(kParamDelayModeC, 0.0f);
    e.setParameter(kParamDelRate, (20.0f - 4.5f + 0.25f) / 22.0f);  // index 20, a quarter beat
    e.setParameter(kParamDelFeedback, 0.8f);
    runDelay(e, silent, silent, l, rr, counter);
    std::vector<float> imp(2048, 0.0f);
    imp[0] = 1.0f;
    runDelay(e, imp, imp, l, rr, counter);
    e.grains.destinations[11] = 0.0f;
    std::vector<float> after(44100, 0.0f);
    runDelay(e, after, after, l, rr, counter);
    double early = 0.0, late = 0.0;
    for (size_t i = 0; i < 22050; ++i)
        early += (double)l[i] * l[i];
    for (size_t i = 22050; i < l.size(); ++i)
        late += (double)l[i] * l[i];
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late, early);
}

// Every mode at 44.1 and 192 kHz: full feedback on a loud input stays finite; with the default
// feedback and colour the tail is quieter a while after the input stops.
TEST(UniClientDelay, EveryModeStaysFiniteAndDecays) {
    for (float rate : {44100.0f, 192000.0f}) {
        Render r(rate);
        TQUniClient& e = *r.engine;
        e.grains.destinations[11] = 1.0f;
        e.setParameter(kParamDelRate, 0.9f);
        for (int mode = 0; mode <= 6; ++mode) {
            e.setParameter(kParamDelayModeC, (float)mode);
            for (float fb : {1.0f, 0.5f}) {
                e.setParameter(kParamDelFeedback, fb);
                e.setParameter(kParamDelColor, fb);
                long counter = 0;
                const size_t n = (size_t)(rate * 0.5f);
                auto loud = rendertest::sine(n, 330.0f, rate, 2.0f * fb);
                std::vector<float> l, rr;
                runDelay(e, loud, loud, l, rr, counter);
                std::vector<float> silent((size_t)(rate * 2.0f), 0.0f);
                runDelay(e, silent, silent, l, rr, counter);
                for (size_t i = 0; i < l.size(); ++i)
                    ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(rr[i])) << rate << " " << mode;
                if (fb == 1.0f)
                    continue;
                double first = 0.0, last = 0.0;
                const size_t q = l.size() / 4;
                for (size_t i = 0; i < q; ++i)
                    first += (double)l[i] * l[i] + (double)rr[i] * rr[i];
                for (size_t i = 3 * q; i < l.size(); ++i)
                    last += (double)l[i] * l[i] + (double)rr[i] * rr[i];
                EXPECT_LE(last, first * 0.01 + 1e-9) << rate << " " << mode;
            }
        }
    }
}

// The cross-feed subtracts the left line's input of two samples before from the right input, and
// the right line is written one sample late: a left impulse at sample 0 comes out on the right
// first at 3 + int(0.75 T), with the interpolation weight 1 - frac(0.75 T), times -c / (1 + t)^2
// of the two 128 Hz high-passes.
TEST(UniClientDelay, FirstCrossFedEchoArrivesAtItsSample) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.grains.destinations[11] = 1.0f;
    e.setParameter(kParamDelRate, (23.0f - 4.5f + 0.25f) / 22.0f);  // index 23, 0.125 beats
    e.setParameter(kParamDelFeedback, 0.0f);
    e.setParameter(kParamDelayModeC, 1.0f);  // cross-feed 0.125
    long counter = 0;
    std::vector<float> silent(8192, 0.0f), l, rr;
    runDelay(e, silent, silent, l, rr, counter);
    std::vector<float> imp(4096, 0.0f);
    imp[0] = 1.0f;
    runDelay(e, imp, silent, l, rr, counter);
    const double right = 0.75 * 0.125 * 22050.0;  // 2067.1875
    const size_t first = 3 + (size_t)right;
    for (size_t i = 0; i < first; ++i)
        ASSERT_EQ(rr[i], 0.0f) << i;
    const double w = M_PI * 128.0 / 44100.0;
    const double t = w + 0.333333 * w * w * w + 1.333333 * std::pow(w, 5);
    const double expected = -0.125 * (1.0 - (right - std::floor(right))) / ((1.0 + t) * (1.0 + t));
    EXPECT_NEAR(rr[first], expected, 2e-5);
}

// The left feedback passes the soft clipper x (1 - |x| / 4): the second echo of a 1 kHz burst
// keeps (1 - A / 4) of the first echo's peak A, relative to what a quiet burst keeps (the linear
// part of the loop, 0.9 and the filters, is the same for both). The first echo is linear.
TEST(UniClientDelay, FeedbackIsSoftlyClippedByAQuarterOfItsLevel) {
    struct Echoes {
        double first, second;
    };
    auto echoes = [](float level) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.grains.destinations[11] = 1.0f;
        e.setParameter(kParamDelRate, (17.0f - 4.5f + 0.25f) / 22.0f);  // index 17, half a beat: 11025
        e.setParameter(kParamDelFeedback, 1.0f);                        // 0.9 in mode 0
        e.setParameter(kParamDelColor, 1.0f);                           // 19.9 kHz
        e.setParameter(kParamDelayModeC, 0.0f);
        long counter = 0;
        std::vector<float> silent(8192, 0.0f), l, rr;
        runDelay(e, silent, silent, l, rr, counter);
        std::vector<float> in(2 * 11025 + 2000, 0.0f);
        for (size_t i = 0; i < 441; ++i)
            in[i] = level * (float)std::sin(2.0 * M_PI * 1000.0 * (double)i / 44100.0);
        runDelay(e, in, in, l, rr, counter);
        auto peak = [&](size_t from) {
            float p = 0.0f;
            for (size_t i = from; i < from + 800; ++i)
                p = std::max(p, std::fabs(l[i]));
            return (double)p;
        };
        return Echoes{peak(11025 - 100), peak(2 * 11025 - 100)};
    };
    const Echoes quiet = echoes(0.05f);
    for (float level : {1.0f, 0.75f, 0.5f}) {
        const Echoes loud = echoes(level);
        EXPECT_NEAR(loud.first / level, quiet.first / 0.05, 1e-3) << level;
        const double kept = (loud.second / loud.first) / (quiet.second / quiet.first);
        EXPECT_NEAR(kept, (1.0 - loud.first / 4.0) / (1.0 - quiet.first / 4.0), 0.012) << level;
    }
}

// Feedback at full, turned after the mode is chosen, keeps the mode's limit of each pass round the
// left line: 0.9 in modes 0 to 3, 0.727 in modes 4 and 5 (the modes table). The output is a sum of
// passes, pass k scaled by the loop gain to the k: against a render whose loop gain is set to 0.5
// directly, the ratio of successive echoes is limit / 0.5 times that render's, whatever the loop's
// other gains (high-pass, colour, the clipper's filters, cross-feed, interpolation). A quiet impulse
// keeps the clipper linear.
TEST(UniClientDelay, FullFeedbackAfterTheModeKeepsTheModesLimit) {
    constexpr float kDirect = 0.5f;
    constexpr int kEchoes = 5;
    // The left output's energy around each echo of an impulse: windows of one echo period around
    // each peak, the period being the first echo's time.
    auto echoEnergies = [](int mode, bool direct) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.grains.destinations[11] = 1.0f;
        e.setParameter(kParamDelRate, (17.0f - 4.5f + 0.25f) / 22.0f);  // index 17, half a beat
        e.setParameter(kParamDelColor, 1.0f);
        e.setParameter(kParamDelayModeC, (float)mode);
        if (direct)
            e.delayFx.feedback = kDirect;
        else
            e.setParameter(kParamDelFeedback, 1.0f);
        long counter = 0;
        std::vector<float> silent(8192, 0.0f), l, rr;
        runDelay(e, silent, silent, l, rr, counter);  // the amount and the loop gain settle
        std::vector<float> imp((kEchoes + 1) * 11025, 0.0f);
        imp[0] = 0.01f;
        runDelay(e, imp, std::vector<float>(imp.size(), 0.0f), l, rr, counter);
        l[0] = 0.0f;
        auto peakIn = [&](size_t from, size_t to) {
            size_t at = from;
            for (size_t i = from; i < to && i < l.size(); ++i)
                if (std::fabs(l[i]) > std::fabs(l[at]))
                    at = i;
            return at;
        };
        const size_t first = peakIn(1, 11025 + 1000);
        const size_t half = first / 2;
        std::vector<double> energies;
        size_t at = first;
        for (int k = 0; k < kEchoes; ++k) {
            double sum = 0.0;
            for (size_t i = at - half; i < at + half && i < l.size(); ++i)
                sum += (double)l[i] * l[i];
            energies.push_back(sum);
            at = peakIn(at + half, at + 3 * half);
        }
        return energies;
    };
    const struct {
        int mode;
        double limit;
    } modes[] = {{0, 0.9}, {1, 0.9}, {2, 0.9}, {3, 0.9}, {4, 0.727}, {5, 0.727}};
    for (const auto& m : modes) {
        const std::vector<double> full = echoEnergies(m.mode, false);
        const std::vector<double> direct = echoEnergies(m.mode, true);
        for (int k = 1; k < kEchoes; ++k) {
            const double kept = kDirect * std::sqrt((full[k] / full[k - 1]) / (direct[k] / direct[k - 1]));
            EXPECT_NEAR(kept, m.limit, 0.01) << "mode " << m.mode << ", echo " << k;
        }
    }
}

#if defined(__SSE2__)
// The feedback clipper with its history in registers, as the sample loop runs it over a run, gives
// the samples and leaves the state of the clipper one sample at a time: quiet, loud (past the
// clip's turning point), sign changes and a value that is not a number, split into runs.
TEST(UniClientDelay, ClipperInRegistersMatchesTheClipperSampleBySample) {
    std::vector<float> in;
    for (int i = 0; i < 600; ++i)
        in.push_back((i < 200 ? 0.1f : i < 400 ? 3.5f : 1.2f) * (float)std::sin(0.37 * i) + (i % 7 == 0 ? 0.5f : 0.0f));
    in[450] = std::nanf("");
    TQOversampledClipper one;
    TQOversampledClipper runs;
    for (size_t at = 0; at < in.size(); at += 32) {
        tqstages::DelayClipperInRegisters c(runs);
        for (size_t i = at; i < std::min(in.size(), at + 32); ++i) {
            const float expected = one.process(in[i], tqstages::delaySoftClip);
            const float got = c.process(in[i]);
            if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(got)) << i;
            } else {
                ASSERT_EQ(got, expected) << i;
            }
        }
        c.store(runs);
        ASSERT_EQ(runs.s0, one.s0);
        ASSERT_EQ(runs.s1, one.s1);
        ASSERT_EQ(runs.s2, one.s2);
        for (int k = 0; k < 4; ++k) {
            const float a[4] = {runs.h[k].a, runs.h[k].b, runs.h[k].c, runs.h[k].d};
            const float b[4] = {one.h[k].a, one.h[k].b, one.h[k].c, one.h[k].d};
            for (int q = 0; q < 4; ++q) {
                if (!std::isnan(b[q])) {
                    ASSERT_EQ(a[q], b[q]) << at << " " << k << " " << q;
                }
            }
        }
    }
}
#endif
