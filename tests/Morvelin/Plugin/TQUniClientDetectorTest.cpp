// The transient detector: sensitivity and hold tables, detection of rendered bursts with the band
// they excite, the hold that drops edges, manual mode, envelope shape and the band decision.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// Per control block of a render in 32-sample host blocks (the control block opens each one).
struct BlockLog {
    std::vector<float> pulse, gate, bandShown;
    std::vector<int> pulseBlocks() const {
        std::vector<int> b;
        for (size_t i = 0; i < pulse.size(); ++i)
            if (pulse[i] == 1.0f)
                b.push_back((int)i);
        return b;
    }
};

BlockLog renderLogged(Render& r, const std::vector<float>& in) {
    BlockLog log;
    std::vector<float> oL, oR;
    for (size_t at = 0; at < in.size(); at += 32) {
        std::vector<float> part(in.begin() + (long)at, in.begin() + (long)std::min(in.size(), at + 32));
        r.render(part, part, oL, oR, 32);
        log.pulse.push_back(r.engine->detector.pulse);
        log.gate.push_back(r.engine->detector.gate);
        log.bandShown.push_back(r.engine->detector.bandShown);
    }
    return log;
}

// Sine bursts of 20 ms at the given sample offsets, silence elsewhere.
std::vector<float> bursts(size_t n, float freq, const std::vector<size_t>& starts, float amp = 0.5f) {
    std::vector<float> v(n, 0.0f);
    const size_t len = 882;
    for (size_t s : starts)
        for (size_t i = 0; i < len && s + i < n; ++i)
            v[s + i] = amp * (float)std::sin(2.0 * M_PI * freq * (double)i / 44100.0);
    return v;
}

}  // namespace

TEST(UniClientDetector, SensitivityAndHoldTables) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    // Expected values: float32 interpolation of the three points, computed outside the engine.
    struct Row {
        float v, threshold, releaseMs, compareMs;
    } rows[] = {
        {0.0f, 0.333f, 244.0f, 8.0f},  {0.25f, 0.2665f, 183.0f, 7.0f},
        {0.5f, 0.2f, 122.0f, 6.0f},    {0.75f, 0.15f, 105.0f, 5.0f},
        {1.0f, 0.1f, 88.0f, 4.0f},     {1.7f, 0.1f, 88.0f, 4.0f},  // outside 0..1: held at the last point
        {-0.3f, 0.333f, 244.0f, 8.0f},
    };
    for (const Row& row : rows) {
        e.setParameter(kParamTrDetSens, row.v);
        EXPECT_FLOAT_EQ(e.detector.threshold, row.threshold) << row.v;
        EXPECT_FLOAT_EQ(e.detector.releaseMs, row.releaseMs) << row.v;
        EXPECT_FLOAT_EQ(e.detector.compareMs, row.compareMs) << row.v;
    }
    e.setParameter(kParamTrDetSens, 0.25f);
    EXPECT_NEAR(e.detector.compareSamples, 308.7f, 1e-3f);
    EXPECT_NEAR(e.detector.decay, 1.0 / (183.0 * 44.1), 1e-9);

    // Hold: 4 beats / trunc(1 + 31 (1 - v)); 120 BPM gives 22050 samples per beat.
    struct Hold {
        float v;
        int divisor;
    } holds[] = {{0.0f, 32}, {1.0f, 1}, {0.5f, 16}, {-2.0f, 32}, {3.0f, 1}};
    for (const Hold& h : holds) {
        e.setParameter(kParamTrDetHold, h.v);
        EXPECT_EQ(e.detector.holdDivisor, h.divisor) << h.v;
        EXPECT_FLOAT_EQ(e.rate.detectorHoldLength, 88200.0f / (float)h.divisor) << h.v;
    }
    e.setParameter(kParamTrDetHold, 0.0f);
    EXPECT_NEAR(e.rate.detectorHoldLengthMs, 62.5f, 1e-3f);  // 1/8 beat

    // A rate change sends the sensitivity again: the compare delay follows the rate.
    e.setSampleRate(96000.0f);
    EXPECT_NEAR(e.detector.compareSamples, 7.0f * 96.0f, 1e-2f);
}

TEST(UniClientDetector, BurstTrainGivesOnePulsePerBurstWithTheHoldAndTheBand) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrDetAutoMode, 1.0f);                // auto
    e.setParameter(kParamTrDetSens, 0.5f);                    // threshold 0.2
    e.setParameter(kParamTrDetHold, 0.0f);                    // hold 1/8 beat: 62.5 ms
    const std::vector<size_t> starts = {4410, 26460, 48510};  // 0.1 s, 0.6 s, 1.1 s
    const BlockLog log = renderLogged(r, bursts(66150, 2000.0f, starts));

    const std::vector<int> pulses = log.pulseBlocks();
    ASSERT_EQ(pulses.size(), starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        // Detected within 5 ms of the burst's start.
        const int startBlock = (int)(starts[k] / 32);
        EXPECT_GE(pulses[k], startBlock) << k;
        EXPECT_LE(pulses[k], startBlock + 7) << k;
        // The gate stays open for the hold: 87 control blocks of 1.378 per ms.
        int open = 0;
        for (size_t b = (size_t)pulses[k]; b < log.gate.size() && log.gate[b] == 1.0f; ++b)
            ++open;
        EXPECT_EQ(open, 87) << k;
        // The 2 kHz band is the one latched and shown.
        EXPECT_EQ(log.bandShown[(size_t)pulses[k]], 6.0f) << k;
    }
    EXPECT_EQ(e.rec.transientPulse, 0.0f);

    // A 4 kHz burst moves the band shown to the top band.
    const BlockLog high = renderLogged(r, bursts(8820, 4000.0f, {1000}));
    ASSERT_EQ(high.pulseBlocks().size(), 1u);
    EXPECT_EQ(high.bandShown.back(), 7.0f);
    // Manual mode shows the manual band whatever was latched.
    e.setParameter(kParamTrDetAutoMode, 0.0f);
    e.setParameter(kParamBandSelect, 0.3f);
    EXPECT_EQ(e.detector.bandShown, 2.0f);
    EXPECT_EQ(e.detector.bandOffset, 80.0f);
    e.setParameter(kParamTrDetAutoMode, 1.0f);
    EXPECT_EQ(e.detector.bandShown, 7.0f);
    EXPECT_EQ(e.detector.modeOffset, -50.0f);
}

TEST(UniClientDetector, EdgesDuringAHoldAreDropped) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrDetAutoMode, 1.0f);
    e.setParameter(kParamTrDetSens, 0.5f);
    e.setParameter(kParamTrDetHold, 0.75f);  // divisor 8: half a beat, 250 ms
    // Bursts every 100 ms: the hold swallows the next two, the gate reopens on the third.
    std::vector<size_t> starts;
    for (size_t k = 0; k < 9; ++k)
        starts.push_back(2000 + k * 4410);
    const BlockLog log = renderLogged(r, bursts(44100, 2000.0f, starts));
    const std::vector<int> pulses = log.pulseBlocks();
    ASSERT_EQ(pulses.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const int startBlock = (int)(starts[3 * k] / 32);
        EXPECT_GE(pulses[k], startBlock) << k;
        EXPECT_LE(pulses[k], startBlock + 7) << k;
    }
}

TEST(UniClientDetector, ManualModeWithTheFollowerAlwaysAboveGivesOnePulse) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrDetAutoMode, 0.0f);  // manual
    e.setParameter(kParamBandSelect, 0.8f);     // band 6, 2 kHz
    e.setParameter(kParamTrDetSens, 0.5f);
    e.setParameter(kParamTrDetHold, 0.0f);
    const BlockLog log = renderLogged(r, rendertest::sine(44100, 2000.0f, 44100.0f, 0.5f));
    EXPECT_EQ(log.pulseBlocks().size(), 1u);
    EXPECT_GT(e.detector.follower, e.detector.threshold);
    EXPECT_EQ(e.detector.gate, 0.0f);
    EXPECT_EQ(e.detector.bandShown, 6.0f);

    // Once the input stops and the follower has fallen, a new tone opens the gate again.
    std::vector<float> again(13230, 0.0f);
    const auto tone = rendertest::sine(4410, 2000.0f, 44100.0f, 0.5f);
    std::copy(tone.begin(), tone.end(), again.begin() + 8820);
    EXPECT_EQ(renderLogged(r, again).pulseBlocks().size(), 1u);
}

TEST(UniClientDetector, EnvelopesFollowPositivePeaksAndFallOverTheRelease) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrDetSens, 0.5f);  // release 122 ms
    // Every band passes its input straight through.
    for (int b = 0; b < 8; ++b) {
        e.rate.detectorBandB0[b] = 1.0f;
        e.rate.detectorBandB2[b] = 0.0f;
        e.rate.detectorBandA1[b] = 0.0f;
        e.rate.detectorBandA2[b] = 0.0f;
    }
    std::vector<float> in(4096, -0.8f), oL, oR;
    r.render(in, in, oL, oR, 32);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(e.detector.envelope[b], 0.0f) << b;  // negative only: no envelope
    EXPECT_EQ(e.detector.follower, 0.0f);

    // One positive peak of 0.6, then silence: linear fall to 0 in 122 ms (5380 samples).
    std::vector<float> peak(1, 0.6f);
    r.render(peak, peak, oL, oR, 32);
    EXPECT_EQ(e.detector.envelope[0], 0.6f);
    r.run(2690);
    EXPECT_NEAR(e.detector.envelope[0], 0.3f, 1e-3f);
    r.run(2691);
    EXPECT_EQ(e.detector.envelope[0], 0.0f);
}

TEST(UniClientDetector, BandDecisionKeepsTheLowerOfEqualRises) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrDetAutoMode, 1.0f);
    e.setParameter(kParamTrDetSens, 0.5f);
    struct Case {
        float rise[8];
        float best;
    } cases[] = {
        {{0, 0, 0, 0.5f, 0, 0, 0, 0}, 3.0f},
        {{0, 0.3f, 0, 0, 0, 0.3f, 0, 0}, 1.0f},
        {{0, 0.3f, 0, 0, 0, 0.31f, 0, 0}, 5.0f},
        {{0.19f, 0, 0, 0, 0, 0, 0, 0.2f}, 5.0f},  // none above 0.2: the best band stays
    };
    for (const Case& c : cases) {
        std::copy(std::begin(c.rise), std::end(c.rise), e.detector.rise);
        e.detectorControl();
        EXPECT_EQ(e.detector.bestBand, c.best);
        EXPECT_EQ(e.detector.activeBand, c.best);
    }
}

// The eight band filters, each on its own coefficients, against a float32 model computed apart
// (python3: y = ((b0 m + b2 x1) + a1 y1) + a2 y2, every operation rounded to single precision)
// after five input samples: the bands' outputs and their previous outputs.
TEST(UniClientDetector, BandFiltersFollowAFloatModelBandByBand) {
    for (bool wide : {false, true}) {
        if (tqDetectorWidePath(wide) != wide)
            continue;  // no AVX2 path on this processor
        SCOPED_TRACE(wide ? "AVX2 path" : "SSE path");
        Render r;
        TQUniClient& e = *r.engine;
        TQDetectorState& d = e.detector;
        for (int b = 0; b < 8; ++b) {
            e.rate.detectorBandB0[b] = (float)(0.1 * (b + 1));
            e.rate.detectorBandB2[b] = (float)(-0.07 * (b + 1));
            e.rate.detectorBandA1[b] = (float)(1.5 - 0.1 * b);
            e.rate.detectorBandA2[b] = (float)(-0.7 + 0.03 * b);
            d.y1[b] = d.y2[b] = 0.0f;
        }
        d.x1 = 0.0f;
        for (float m : {1.0f, -0.5f, 0.25f, 0.3f, -0.9f}) {
            e.proc.mono = m;
            e.detectorAudio();
        }
        const float y[8] = {-0.0694999918f, -0.170339987f, -0.280859977f, -0.387319982f,
                            -0.48269999f,   -0.565500021f, -0.63854003f,  -0.707759976f};
        const float previous[8] = {0.0440000072f, 0.057f,        0.053400021f,  0.0452000126f,
                                   0.0420000292f, 0.0510000139f, 0.0770000219f, 0.122400001f};
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(d.output[b], y[b]) << b;
            EXPECT_EQ(d.y1[b], y[b]) << b;
            EXPECT_EQ(d.y2[b], previous[b]) << b;
        }
        EXPECT_EQ(d.x1, -0.9f);
    }
    tqDetectorWidePath(true);
}

// An envelope jumps only to a higher band output: one that has fallen exactly onto the output keeps
// its fall. Bands that pass their input straight through, k = 1/8: 0.5 falls by 1/16 a sample,
// meets an output of 0.25 and goes on by 1/16 (a new fall would be 0.25 / 8 = 1/32). The delayed
// envelopes see the same three samples later. Worked by hand in binary fractions.
TEST(UniClientDetector, AnEnvelopeFallingOntoTheOutputKeepsItsFall) {
    const float input[] = {0.5f, 0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float fall[] = {0.5f, 0.4375f, 0.375f, 0.3125f, 0.25f, 0.1875f, 0.125f, 0.0625f, 0.0f, 0.0f};
    constexpr int kDelay = 3;
    for (bool wide : {false, true}) {
        if (tqDetectorWidePath(wide) != wide)
            continue;  // no AVX2 path on this processor
        SCOPED_TRACE(wide ? "AVX2 path" : "SSE path");
        Render r;
        TQUniClient& e = *r.engine;
        TQDetectorState& d = e.detector;
        for (int b = 0; b < 8; ++b) {
            e.rate.detectorBandB0[b] = 1.0f;
            e.rate.detectorBandB2[b] = e.rate.detectorBandA1[b] = e.rate.detectorBandA2[b] = 0.0f;
        }
        d.decay = 0.125f;
        d.compareSamples = (float)kDelay;
        for (size_t i = 0; i < std::size(input); ++i) {
            e.proc.mono = input[i];
            e.detectorAudio();
            const float now = i < std::size(fall) ? fall[i] : 0.0f;
            const float delayed = i >= kDelay && i - kDelay < std::size(fall) ? fall[i - kDelay] : 0.0f;
            for (int b = 0; b < 8; ++b) {
                ASSERT_EQ(d.envelope[b], now) << "sample " << i << ", band " << b;
                ASSERT_EQ(d.delayedEnvelope[b], delayed) << "sample " << i << ", band " << b;
            }
        }
    }
    tqDetectorWidePath(true);
}

// The detector runs ahead over whole stretches between control blocks: what each control block
// sees of it, and the output, are the same for every host block size as for one sample a block,
// on the SSE path and on the AVX2 one.
TEST(UniClientDetector, ControlBlocksSeeTheSameDetectorForAnyHostBlockSize) {
    struct Log {
        TQUniClient* engine = nullptr;
        std::vector<float> seen;
    };
    std::vector<float> in = bursts(5000, 2500.0f, {300, 2100, 3377});
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += 0.01f * (float)((i * 7919) % 101) / 101.0f - 0.005f;  // a faint rough floor
    auto renderWith = [&](int blockSize, std::vector<float>& out) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamTrDetSens, 1.0f);  // the shortest compare delay: the lines wrap often
        Log log;
        log.engine = &e;
        e.proc.observerUser = &log;
        e.proc.controlObserver = [](void* user, int32_t) {
            Log& l = *static_cast<Log*>(user);
            const TQDetectorState& d = l.engine->detector;
            l.seen.insert(l.seen.end(), std::begin(d.rise), std::end(d.rise));
            l.seen.insert(l.seen.end(), std::begin(d.envelope), std::end(d.envelope));
            l.seen.push_back(d.follower);
            l.seen.push_back(d.output[3]);
        };
        std::vector<float> oR;
        r.render(in, in, out, oR, blockSize);
        return log.seen;
    };
    tqDetectorWidePath(false);
    std::vector<float> oneOut;
    const std::vector<float> one = renderWith(1, oneOut);
    ASSERT_EQ(one.size(), (in.size() + 31) / 32 * 18);
    for (bool wide : {false, true}) {
        if (tqDetectorWidePath(wide) != wide)
            continue;  // no AVX2 path on this processor
        for (int blockSize : {1, 7, 32, 45, 300, 5000}) {
            SCOPED_TRACE(std::string(wide ? "AVX2" : "SSE") + " path, block size " + std::to_string(blockSize));
            std::vector<float> out;
            const std::vector<float> seen = renderWith(blockSize, out);
            ASSERT_EQ(seen.size(), one.size());
            for (size_t i = 0; i < one.size(); ++i)
                ASSERT_EQ(seen[i], one[i]) << "control block " << i / 18;
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], oneOut[i]) << "sample " << i;
        }
    }
    tqDetectorWidePath(true);
}
