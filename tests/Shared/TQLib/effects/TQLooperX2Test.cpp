// The segment looper, measured on its output (44.1 kHz, 120 BPM: a bar of 88200, unless a case
// says otherwise). Most cases record a DC of 0.5 on the right channel, whose output then traces
// the envelope: each segment begins with the attack's silent first frame, and its sustain is the
// run of frames at exactly 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "LoopRunner.h"
#include "effects/TQLooperX2.h"
#include "foundation/TQSync.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

// Size values of entries of the default list (entry m is chosen by 1 - m / 15).
constexpr float kEighth = 0.6f;          // "1/8": 11025 samples
constexpr float kQuarter = 11.0f / 15;   // "1/4": 22050
constexpr float kSixteenth = 7.0f / 15;  // "1/16": 5512
constexpr float kShortest = 0.0f;        // "1/128T": 459, started as 459

struct Knobs {
    float size = kQuarter;
    float env = 0.5f;
    float sizeChange = 0.5f;
    float pitchChange = 0.5f;
    float drywet = 1.0f;
};

std::unique_ptr<TQLooperX2> looper(LoopRunner& r, const Knobs& k, TQPowerSyncList* list = nullptr) {
    auto fx = std::make_unique<TQLooperX2>(0, r.context(), list);
    fx->setParameter(0, k.size);
    fx->setParameter(1, k.env);
    fx->setParameter(2, k.sizeChange);
    fx->setParameter(3, k.pitchChange);
    fx->setdrywet(k.drywet);
    return fx;
}

Action gate(TQLooperX2& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(4, value); }};
}

struct Segment {
    std::size_t start;                   // the attack's silent first frame
    std::size_t sustainFrom, sustainTo;  // frames at exactly `level`, [from, to)
};

// Segments traced by a recorded DC: a silent frame followed by a rise starts a segment.
std::vector<Segment> segments(const std::vector<float>& x, float level) {
    std::vector<Segment> out;
    for (std::size_t k = 1; k + 1 < x.size(); ++k) {
        if (!(x[k] == 0.0f && x[k + 1] > 0.0f))
            continue;
        Segment s{k, k, k};
        std::size_t i = k + 1;
        while (i < x.size() && x[i] != level && x[i] > 0.0f)
            ++i;
        s.sustainFrom = i;
        while (i < x.size() && x[i] == level)
            ++i;
        s.sustainTo = i;
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(TQLooperX2, CycleLengthFollowsSizeChange) {
    // From the second segment on each cycle is one segment (the first is the fresh start that
    // the constructor makes with its own Size, 0.6).
    // S.Chng 0.5: the Size length for ever; 0.0: halved while above 1931, then 3/4, never below
    // 322; 1.0: 1.5 times, never above the bar. A caller's list of 3862 samples halves to exactly
    // 1931, which shrinks by the squared law already.
    TQSyncEntry entry[1] = {{3862.5 / 22050, "3862"}};
    TQSyncList list{entry, 1, 1.0f, 1.0f};
    TQPowerSyncList power;
    power.full = &list;
    const struct {
        float size;
        float sizeChange;
        std::vector<std::size_t> cycles;
        TQPowerSyncList* list = nullptr;
    } cases[] = {
        {kQuarter, 0.5f, {22050, 22050, 22050, 22050}},
        {kEighth, 0.0f, {5512, 2756, 1378, 1033, 774, 580, 435, 326, 322, 322, 322}},
        {kEighth, 1.0f, {16537, 24805, 37207, 55810, 83715, 88200, 88200}},
        {kShortest, 0.5f, {459, 459, 459}},
        {kEighth, 0.0f, {1931, 1448, 1086, 814, 610, 457, 342, 322}, &power},
    };
    for (const auto& c : cases) {
        std::size_t frames = 2 * 11025 + 2000;
        for (std::size_t n : c.cycles)
            frames += n;
        LoopRunner r;
        Knobs k;
        k.size = c.size;
        k.sizeChange = c.sizeChange;
        k.env = 0.1f;
        auto fx = looper(r, k, c.list);
        Stereo audio = Stereo::both(std::vector<float>(frames, 0.5f));
        r.run(*fx, audio, {});
        const auto segs = segments(audio.right, 0.5f);
        ASSERT_GT(segs.size(), c.cycles.size()) << c.size << " " << c.sizeChange;
        for (std::size_t m = 0; m < c.cycles.size(); ++m)
            EXPECT_EQ(segs[m + 1].start - segs[m].start, c.cycles[m]) << c.sizeChange << " cycle " << m;
        EXPECT_EQ(audio.left, audio.right);
    }
}

TEST(TQLooperX2, RateChangesByPitchChangePerSegmentWithinItsLimits) {
    // A 2000 Hz sine is recorded on the left; each segment replays it at the segment's rate:
    // 1.15 or 0.85 times the last one, held at 4.0 and 0.1; P.Chng 0.5 keeps 1.0.
    const struct {
        float pitchChange;
        double factor;
        std::size_t count;
    } cases[] = {{1.0f, 1.15, 14}, {0.0f, 0.85, 18}, {0.5f, 1.0, 4}};
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs k;
        k.size = kSixteenth;
        k.env = 1.0f;
        k.pitchChange = c.pitchChange;
        auto fx = looper(r, k);
        const std::size_t frames = c.factor < 1.0 ? 440000 : 110000;
        Stereo audio(tqfx::sine(frames, 44100.0, 2000.0, 0.5f), std::vector<float>(frames, 0.5f));
        r.run(*fx, audio, {});
        const auto segs = segments(audio.right, 0.5f);
        ASSERT_GE(segs.size(), c.count) << c.pitchChange;
        double rate = 1.0;
        for (std::size_t m = 0; m < c.count; ++m) {
            rate = std::min(4.0, std::max(0.1, rate * c.factor));
            const Segment& s = segs[m];
            ASSERT_GT(s.sustainTo, s.sustainFrom + 1000) << m;
            const double hz = tqfx::zeroCrossingHz(
                std::span<const float>(audio.left).subspan(s.sustainFrom, s.sustainTo - s.sustainFrom), 44100.0);
            EXPECT_NEAR(hz, 2000.0 * rate, 2000.0 * rate * 0.003) << c.pitchChange << " segment " << m + 2;
        }
    }
}

TEST(TQLooperX2, ASegmentAtAnotherRateReadsBetweenTheRecordedSamples) {
    // A ramp recorded on the left (1e-5 per sample) reads back as the ramp at the play position
    // itself: the second segment plays at 1.15, so its k-th frame reads position 1.15 k, between
    // two recorded samples; a read of the sample below would be up to 1e-5 lower.
    LoopRunner r;
    Knobs k;
    k.size = kSixteenth;
    k.env = 1.0f;
    k.pitchChange = 1.0f;
    auto fx = looper(r, k);
    constexpr std::size_t frames = 30000;
    std::vector<float> ramp(frames);
    for (std::size_t i = 0; i < frames; ++i)
        ramp[i] = 1e-5f * (float)i;
    Stereo audio(ramp, std::vector<float>(frames, 0.5f));
    r.run(*fx, audio, {});
    const auto segs = segments(audio.right, 0.5f);
    ASSERT_GE(segs.size(), 1u);
    const Segment& s = segs[0];
    ASSERT_GT(s.sustainTo, s.sustainFrom + 300);
    for (std::size_t t = s.sustainFrom; t < s.sustainFrom + 300; ++t) {
        const double position = 1.15 * (double)(t - s.start);
        ASSERT_NEAR(audio.left[t], 1e-5 * position, 2e-8) << t - s.start;
    }
}

TEST(TQLooperX2, ATempoChangeThatShortensTheBarBelowThePlayPositionRestartsThePlay) {
    // Size "bar": after the fresh start (the constructor's Size, 11025 frames) the next segment
    // replays the recording from its first sample for a whole bar of 88200. At 60000 the tempo
    // doubles: the bar is 44100, the cycle 44099, and the play position, now beyond it, starts
    // again from the recording's first sample.
    constexpr std::size_t X = 60000;
    LoopRunner r;
    Knobs k;
    k.size = 1.0f;
    k.env = 1.0f;
    auto fx = looper(r, k);
    const std::vector<float> in = tqfx::noise(X + 2000, 11, 0.5f);
    Stereo audio(in, std::vector<float>(in.size(), 0.5f));
    r.run(*fx, audio, {{X, [&] { r.setTempo(240.0); }}});
    const auto segs = segments(audio.right, 0.5f);
    ASSERT_EQ(segs.size(), 1u);
    ASSERT_EQ(audio.left[X - 1], in[X - 1 - segs[0].start]);
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(audio.left[X + i], in[i]) << i;
}

TEST(TQLooperX2, AStartLastsAtLeast322Frames) {
    // A caller's list of 100 samples: every cycle lasts 322 frames. The fresh start counts its
    // first frame as the second (its counter grows after each frame), so the next segment starts
    // at frame 321.
    TQSyncEntry entry[1] = {{100.5 / 22050, "100"}};
    TQSyncList list{entry, 1, 1.0f, 1.0f};
    TQPowerSyncList power;
    power.full = &list;
    LoopRunner r;
    Knobs k;
    k.env = 0.1f;
    auto fx = looper(r, k, &power);
    Stereo audio = Stereo::both(std::vector<float>(2000, 0.5f));
    r.run(*fx, audio, {});
    const auto segs = segments(audio.right, 0.5f);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[0].start, 321u);
    EXPECT_EQ(segs[1].start - segs[0].start, 322u);
    EXPECT_EQ(segs[2].start - segs[1].start, 322u);
}

TEST(TQLooperX2, Attack41AndRelease40FramesWhateverTheBlockSize) {
    // The attack rises by 0.025 per frame from 0 over 41 frames, the release falls from 0.999 by
    // 0.025 over 40; the traces agree for every control interval.
    std::vector<std::vector<float>> traces;
    for (int control : {200, 32, 7, 1}) {
        LoopRunner r(44100.0f, 120.0, control);
        Knobs k;
        k.size = kShortest;
        auto fx = looper(r, k);
        Stereo audio = Stereo::both(std::vector<float>(14000, 0.5f));
        r.run(*fx, audio, {});
        const auto segs = segments(audio.right, 0.5f);
        ASSERT_GE(segs.size(), 4u) << control;
        for (const Segment& s : segs) {
            if (s.start + 459 >= audio.frames())
                break;
            EXPECT_EQ(s.sustainFrom - s.start, 41u) << control;
            for (std::size_t i = 0; i < 41; ++i)
                ASSERT_NEAR(audio.right[s.start + i], 0.5 * 0.025 * i, 1e-6) << control << " attack " << i;
            for (std::size_t j = 0; j < 40; ++j)
                ASSERT_NEAR(audio.right[s.sustainTo + j], 0.5 * (0.999 - 0.025 * j), 1e-5)
                    << control << " release " << j;
            EXPECT_EQ(audio.right[s.sustainTo + 40], 0.0f) << control;
        }
        traces.push_back(std::vector<float>(audio.right.begin() + 200, audio.right.end()));
    }
    for (std::size_t t = 1; t < traces.size(); ++t)
        for (std::size_t i = 0; i < traces[0].size(); ++i)
            ASSERT_NEAR(traces[t][i], traces[0][i], 1e-6) << t << " " << i;
}

TEST(TQLooperX2, AmountZeroPassesTheInputAndRecordsNothing) {
    // Noise while the amount is 0, silence after it is raised: the input passed untouched, and
    // no segment brings the noise back.
    constexpr std::size_t A = 30000;
    LoopRunner r;
    Knobs k;
    k.size = kShortest;
    k.drywet = 0.0f;
    auto fx = looper(r, k);
    std::vector<float> in = tqfx::noise(A, 3, 0.5f);
    in.resize(A + 20000, 0.0f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {{A, [&] { fx->setdrywet(1.0f); }}});
    for (std::size_t i = 0; i < A; ++i)
        ASSERT_EQ(audio.left[i], in[i]) << i;
    EXPECT_LT(tqfx::peakDb(std::span<const float>(audio.left).subspan(A)), -120.0);
}

TEST(TQLooperX2, SoftRetriggerFadesOutThenContinuesFromTheLivePoint) {
    // A trigger in a segment releases it over 40 frames; the continued segment then plays the
    // new recording from the samples recorded since the trigger, so it follows the live input.
    // Its resting flag stays set: a trigger during it restarts at once, without a release.
    constexpr std::size_t R = 40000, R2 = 45000;
    LoopRunner r;
    Knobs k;
    k.size = kQuarter;
    k.env = 1.0f;
    auto fx = looper(r, k);
    const std::vector<float> in = tqfx::noise(R2 + 2000, 9, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, R, 1.0f), gate(*fx, R2, 0.5f)});

    // Before R the looper replays older audio; from R the release fades what it played.
    std::size_t differing = 0;
    for (std::size_t i = R - 1000; i < R; ++i)
        differing += audio.left[i] != in[i];
    EXPECT_GT(differing, 900u);
    LoopRunner ref;
    auto plain = looper(ref, k);
    Stereo unbroken = Stereo::both(in);
    ref.run(*plain, unbroken, {});
    for (std::size_t j = 0; j < 40; ++j)
        ASSERT_NEAR(audio.left[R + j], (0.999 - 0.025 * j) * unbroken.left[R + j], 1e-5) << j;
    for (std::size_t i = 0; i < 41; ++i)
        ASSERT_NEAR(audio.left[R + 40 + i], 0.025 * i * in[R + 40 + i], 1e-5) << i;
    for (std::size_t i = R + 81; i < R2; ++i)
        ASSERT_EQ(audio.left[i], in[i]) << i;
    // The trigger in the continued segment: an attack from the live point at once.
    for (std::size_t i = 0; i < 41; ++i)
        ASSERT_NEAR(audio.left[R2 + i], 0.025 * i * in[R2 + i], 1e-5) << i;
    EXPECT_EQ(audio.left[R2], 0.0f);
}

TEST(TQLooperX2, GateOffLetsTheSegmentsGoOnAndTheNextGateStartsAfresh) {
    // Gate 0 only ends the looping: the segments keep replaying the bar. The next Gate on is a
    // fresh start, which plays the input as it is recorded at full level, without an attack.
    constexpr std::size_t R = 20000, Z = 60000, G = 90000;
    LoopRunner r;
    Knobs k;
    k.size = kEighth;
    auto fx = looper(r, k);
    const std::vector<float> in = tqfx::noise(G + 6000, 4, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, R, 1.0f), gate(*fx, Z, 0.0f), gate(*fx, G, 1.0f)});
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).subspan(Z + 11025, 20000)), -20.0);
    std::size_t same = 0;
    for (std::size_t i = Z; i < G; ++i)
        same += audio.left[i] == in[i];
    EXPECT_LT(same, 1000u);
    for (std::size_t i = G; i < G + 5000; ++i)
        ASSERT_EQ(audio.left[i], in[i]) << i;
}

TEST(TQLooperX2, ReleasesPastTheBarReadTheSilenceAfterTheRecording) {
    // A bar-long segment at rate 1 (Env 1.0: an envelope value of 0.999999) sustains to the
    // bar's second last sample and releases over the bar's last one and the 39 samples after it,
    // which hold no recording: the release falls silent. The arrays keep that room after a tempo
    // change that grows the bar beyond their first size.
    const struct {
        double tempo;
        double changeTo;  // 0: none
        std::size_t bar;
    } cases[] = {{240.0, 0.0, 44100}, {480.0, 200.0, 52920}};
    for (const auto& c : cases) {
        LoopRunner r(44100.0f, c.tempo);
        Knobs k;
        k.size = 1.0f;  // "bar"
        k.env = 1.0f;
        auto fx = looper(r, k);
        Stereo audio = Stereo::both(std::vector<float>(200000, 0.5f));
        std::vector<Action> actions;
        if (c.changeTo > 0.0)
            actions.push_back({1000, [&] { r.setTempo(c.changeTo); }});
        r.run(*fx, audio, actions);
        EXPECT_EQ(fx->barSize, (int)c.bar);
        const auto segs = segments(audio.right, 0.5f);
        ASSERT_GE(segs.size(), 2u);
        const Segment& s = segs[0];
        EXPECT_EQ(s.sustainTo - s.sustainFrom, c.bar - 42) << c.tempo;
        EXPECT_NEAR(audio.right[s.sustainTo], 0.999f * 0.5f, 1e-7f);
        for (std::size_t j = 1; j < 40; ++j)
            ASSERT_EQ(audio.right[s.sustainTo + j], 0.0f) << c.tempo << " " << j;
    }
}

TEST(TQLooperX2, SegmentLongerThanTheArraysHoldsItsLastSample) {
    // A caller's list with a 16-beat entry: the segment continued after a trigger is that long.
    // Its sustain holds the last recorded sample once the bar is passed, and its release, far
    // beyond the arrays, fades that sample.
    TQSyncEntry entries[1] = {{16.0, "4 bars"}};
    TQSyncList list{entries, 1, 1.0f, 1.0f};
    TQPowerSyncList power;
    power.full = &list;
    constexpr std::size_t R = 1000, N = 88200;
    LoopRunner r;
    Knobs k;
    k.size = 1.0f;
    k.env = 0.5f;
    auto fx = looper(r, k, &power);
    const std::vector<float> in = tqfx::noise(R + 200000, 2, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, R, 1.0f)});
    const float held = in[R + N - 1];
    for (std::size_t i = R + N; i < R + 193000; i += 997)
        ASSERT_EQ(audio.left[i], held) << i;
    // The release starts once the counter reaches (352800 - 40) x 0.55: 194018 frames after R,
    // beyond the arrays' 176400.
    std::size_t end = R + N;
    while (end < audio.frames() && audio.left[end] == held)
        ++end;
    ASSERT_LT(end + 40, audio.frames());
    EXPECT_GT(end, R + 2 * N);
    for (std::size_t j = 0; j < 40; ++j)
        ASSERT_NEAR(audio.left[end + j], (0.999 - 0.025 * j) * held, 1e-5) << j;
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok());
}

TEST(TQLooperX2, TextsMenusAndBipolarDisplays) {
    LoopRunner r;
    TQLooperX2 fx(0, r.context(), nullptr);
    EXPECT_STREQ(fx.name, "Looper");
    const char* names[] = {"Size", "Env", "S.Chng", "P.Chng", "Gate"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
    const struct {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.6f, "1/8"},   {0, 1.0f, "bar"},    {1, 1.0f, "100 %"}, {1, 0.05f, "5.00 %"},
        {2, 0.5f, "0.0 %"}, {2, 0.0f, "-100 %"}, {3, 1.0f, "100 %"}, {4, 1.0f, "untouched"},
    };
    for (const auto& c : cases) {
        char out[32] = "untouched";
        fx.getParameterValueString(c.index, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
    }
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(fx.getBipolarDisplay(i), i == 2 || i == 3) << i;
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), "1/128T");
}

TEST(TQLooperX2, StaysFiniteAndAllocatesNothingWhileLooping) {
    // Noise with triggers, Gate off, changes of every knob and tempo changes that shrink the bar
    // and grow it beyond the first arrays (tempo notices are left out of the count).
    for (float rate : looptest::stressRates) {
        LoopRunner r(rate);
        Knobs k;
        k.size = 1.0f;
        k.env = 0.8f;
        k.pitchChange = 1.0f;
        k.drywet = 0.7f;
        auto fx = looper(r, k);
        const std::size_t second = (std::size_t)rate;
        Stereo audio = Stereo::both(tqfx::noise(6 * second, 11, 0.5f));
        looptest::CountedRun counted;
        std::vector<Action> actions = {
            gate(*fx, second / 4, 1.0f),
            {second / 2, [&] { fx->setParameter(2, 0.0f); }},
            gate(*fx, second * 3 / 4, 0.6f),
            {second, counted.uncounted([&] { r.setTempo(170.0); })},
            {second + 1000,
             [&] {
                 fx->setParameter(0, 0.2f);
                 fx->setParameter(3, 0.0f);
             }},
            {2 * second, counted.uncounted([&] { r.setTempo(45.0); })},
            {2 * second + 10,
             [&] {
                 fx->setParameter(2, 1.0f);
                 fx->setParameter(3, 1.0f);
             }},
            gate(*fx, 2 * second + 400, 0.0f),
            gate(*fx, 2 * second + 800, 1.0f),
            {3 * second, counted.uncounted([&] { r.setTempo(200.0); })},
            {3 * second + 10,
             [&] {
                 fx->setParameter(1, 0.0f);
                 fx->setdrywet(0.0f);
             }},
            {4 * second, counted.uncounted([&] { r.setTempo(90.0); })},
            {4 * second + 20,
             [&] {
                 fx->setdrywet(1.0f);
                 fx->setParameter(2, 0.5f);
             }},
            gate(*fx, 4 * second + 333, 0.5f),
        };
        const long made = counted.run(r, *fx, audio, actions);
        looptest::expectSteady(made, audio, second / 2, std::to_string(rate));
    }
}
