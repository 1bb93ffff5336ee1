// The basic delay, measured on its output through the effect harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/TQDelay.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    int mode = 0;    // attribute 0
    int smooth = 1;  // attribute -1
    float delay = 0.25f;
    float feedback = 0.0f;
    float width = 0.0f;
    float cutoff = 0.0f;
    float drywet = 1.0f;
};

std::unique_ptr<FxDriver> delayDriver(const Settings& s, float rate = 44100.0f, double tempo = 120.0,
                                      int control = 200) {
    auto d = std::make_unique<FxDriver>(rate, tempo, control);
    std::string error;
    EXPECT_TRUE(d->create("TQDelay", error)) << error;
    d->setAttribute(0, s.mode);
    d->setAttribute(-1, s.smooth);
    d->setParameter(0, s.delay);
    d->setParameter(1, s.feedback);
    d->setParameter(2, s.width);
    d->setParameter(3, s.cutoff);
    d->setDryWet(s.drywet);
    return d;
}

TQDelay& delayOf(FxDriver& d) { return *static_cast<TQDelay*>(d.effect()); }

std::vector<std::size_t> echoes(const std::vector<float>& x) { return tqfx::arrivals(x, 0.1f); }

}  // namespace

TEST(TQDelay, ImpulseEchoArrivesAtTheDelayOfEachTimeMode) {
    // 120 BPM at 44.1 kHz: a bar of N = 88200 samples, 22050 per beat.
    const struct {
        const char* what;
        int mode;
        float value;
        std::size_t echo;
        double tempo = 120.0;
    } cases[] = {
        {"free 0.25: (N-1)/4", 0, 0.25f, 22049},
        {"free 0: the shortest", 0, 0.0f, 128},
        {"free 0.001: below 129 becomes 128", 0, 0.001f, 128},
        {"free 1: N-1", 0, 1.0f, 88199},
        {"tempo step 9 '1/4 T': 0.75 beat", 1, 9.0f / 14, 16537},
        {"tempo step 10 '1/4': one beat", 1, 10.0f / 14, 22050},
        {"tempo step 0 '1/128': 1/32 beat", 1, 0.0f, 689},
        {"tempo step 13 '1/1': three beats", 1, 13.0f / 14, 66150},
        {"tempo step 14 '1/1': four beats, clamped to N-1", 1, 1.0f, 88199},
        // Halfway between MIDI notes 0 and 1 (8.1758 and 8.6620 Hz): 44100 / 8.41888 Hz.
        {"note 0: between notes 0 and 1", 2, 0.0f, 5238},
        // Halfway between notes 69 and 70 (440 and 466.16 Hz): 44100 / 453.08 Hz.
        {"note 69", 2, 69.0f / 126, 97},
        // At 2500 BPM the bar (4233 samples) is shorter than note 0's period: held at N-1.
        {"note 0 beyond the bar", 2, 0.0f, 4232, 2500.0},
        // At 2020.5 BPM the bar is 4 * 44100 * 60 / 2020.5 = 5238.3 samples: N = 5238, note 0's
        // period exactly, one sample more than the line holds.
        {"note 0 on a bar of exactly its period", 2, 0.0f, 5237, 2020.5},
    };
    for (const auto& c : cases) {
        Settings s;
        s.mode = c.mode;
        s.delay = c.value;
        auto d = delayDriver(s, 44100.0f, c.tempo);
        Stereo audio = Stereo::both(tqfx::impulse(c.echo + 1000));
        ASSERT_TRUE(d->render(audio));
        EXPECT_EQ(echoes(audio.left), std::vector<std::size_t>{c.echo}) << c.what;
        EXPECT_EQ(echoes(audio.right), std::vector<std::size_t>{c.echo}) << c.what;
        EXPECT_NEAR(audio.left[c.echo], 1.0f, 1e-6f) << c.what;
    }
}

TEST(TQDelay, FeedbackRepeatsAtNinetyEightPercentOfTheValue) {
    Settings s;
    s.delay = 0.1f;  // (88199 * 0.1) = 8819
    s.feedback = 0.5f;
    auto d = delayDriver(s);
    Stereo audio = Stereo::both(tqfx::impulse(40000));
    ASSERT_TRUE(d->render(audio));
    const std::vector<std::size_t> expected = {8819, 17638, 26457, 35276};
    EXPECT_EQ(tqfx::arrivals(audio.left, 0.05f), expected);
    EXPECT_NEAR(audio.left[8819], 1.0f, 1e-6f);
    EXPECT_NEAR(audio.left[17638], 0.49f, 1e-6f);
    EXPECT_NEAR(audio.left[26457], 0.49f * 0.49f, 1e-6f);

    // The feedback is taken before the high-pass: each repeat is the first echo's filtered
    // shape scaled by 0.49, not filtered once more.
    s.cutoff = 0.5f;
    auto f = delayDriver(s);
    Stereo filtered = Stereo::both(tqfx::impulse(40000));
    ASSERT_TRUE(f->render(filtered));
    double ringing = 0.0;
    for (std::size_t k = 0; k < 300; ++k) {
        EXPECT_NEAR(filtered.left[17638 + k], 0.49f * filtered.left[8819 + k], 1e-6f) << k;
        ringing += std::fabs(filtered.left[8819 + k + 1]);
    }
    EXPECT_GT(ringing, 0.1);  // the filter does shape the echo
}

TEST(TQDelay, WidthCrossesTheChannelsOnBothPaths) {
    // A left-only impulse; the echo's left and right levels.
    const struct {
        float width;
        bool wetOnly;
        float left, right;
    } cases[] = {
        {0.0f, false, 1.0f, 0.0f}, {0.5f, false, 0.5f, 0.5f},   {1.0f, false, 0.0f, 1.0f}, {0.25f, false, 0.75f, 0.25f},
        {0.0f, true, 1.0f, 0.0f},  {0.25f, true, 0.75f, 0.25f}, {1.0f, true, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        Settings s;
        s.width = c.width;
        auto d = delayDriver(s);
        d->setWetOnly(c.wetOnly);
        Stereo audio(tqfx::impulse(30000), std::vector<float>(30000, 0.0f));
        ASSERT_TRUE(d->render(audio));
        EXPECT_NEAR(audio.left[22049], c.left, 1e-6f) << c.width << " " << c.wetOnly;
        EXPECT_NEAR(audio.right[22049], c.right, 1e-6f) << c.width << " " << c.wetOnly;
        EXPECT_EQ(audio.left[0], 0.0f);  // no dry signal at dry/wet 1, none on the wet path
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.01f).size() + tqfx::arrivals(audio.right, 0.01f).size(),
                  (c.left > 0 ? 1u : 0u) + (c.right > 0 ? 1u : 0u));
    }
}

TEST(TQDelay, CutoffZeroPassesTheDelayedSignalAndHigherCutoffsHighPass) {
    Settings s;
    const auto in = tqfx::noise(44100, 3, 0.5f);
    auto d = delayDriver(s);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 22049; i < in.size(); ++i)
        ASSERT_NEAR(audio.left[i], in[i - 22049], 2e-9f) << i;

    // A 100 Hz sine: Cutoff 0.5 (freq 0.0625, about 440 Hz) takes it down, Cutoff 0 keeps it.
    auto level = [](float cutoff) {
        Settings t;
        t.cutoff = cutoff;
        t.delay = 0.0f;
        auto e = delayDriver(t);
        Stereo a = Stereo::both(tqfx::sine(44100, 44100.0, 100.0, 0.5f));
        e->render(a);
        return tqfx::goertzelDb(std::span<const float>(a.left).subspan(4410), 44100.0, 100.0);
    };
    EXPECT_NEAR(level(0.0f), 20 * std::log10(0.5), 0.1);
    EXPECT_LT(level(0.5f), 20 * std::log10(0.5) - 10.0);
}

TEST(TQDelay, DryWetMixesTheInputWithTheEcho) {
    Settings s;
    s.drywet = 0.5f;
    auto d = delayDriver(s);
    Stereo audio = Stereo::both(tqfx::impulse(30000));
    ASSERT_TRUE(d->render(audio));
    EXPECT_NEAR(audio.left[0], 0.70710677f, 1e-6f);
    EXPECT_NEAR(audio.left[22049], 0.70710677f, 1e-6f);
}

TEST(TQDelay, TempoChangeMidStreamMovesTheTempoStepEcho) {
    Settings s;
    s.mode = 1;
    s.delay = 9.0f / 14;  // "1/4 T": 0.75 beat
    auto d = delayDriver(s);
    d->setTempo(90.0, 44000);  // 29400 samples per beat from here on
    Stereo audio = Stereo::both(tqfx::impulse(132300));
    audio.left[88200] = audio.right[88200] = 1.0f;
    ASSERT_TRUE(d->render(audio));
    const std::vector<std::size_t> expected = {0 + 16537, 88200 + 22050};
    EXPECT_EQ(echoes(audio.left), expected);
    EXPECT_EQ(echoes(audio.right), expected);
}

TEST(TQDelay, UnchangedBarIgnoresTempoNotices) {
    // A glide in progress, then a tempo notice whose bar is the bar already held.
    auto run = [](bool notice) {
        Settings s;
        s.feedback = 0.3f;
        auto d = delayDriver(s);
        d->setParameter(0, 0.5f, 4000);
        if (notice)
            d->setTempo(120.0, 6000);
        Stereo audio = Stereo::both(tqfx::noise(60000, 5, 0.5f));
        d->render(audio);
        return audio.left;
    };
    const auto plain = run(false);
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(plain).subspan(22049)), -20.0);
    EXPECT_EQ(run(true), plain);
}

TEST(TQDelay, SmoothChangeGlidesInPitchAndLandsOnTheNewTime) {
    // From 22049 to 11024 samples at 1.0 s (a control boundary).
    const std::size_t change = 44000;
    {
        // A 500 Hz sine read by a head that hurries to the shorter delay comes out higher.
        Settings s;
        auto d = delayDriver(s);
        d->setParameter(0, 0.125f, change);
        Stereo audio = Stereo::both(tqfx::sine(5 * 44100, 44100.0, 500.0, 0.5f));
        ASSERT_TRUE(d->render(audio));
        auto hz = [&](std::size_t from, std::size_t length) {
            return tqfx::zeroCrossingHz(std::span<const float>(audio.left).subspan(from, length), 44100.0);
        };
        EXPECT_NEAR(hz(30000, 10000), 500.0, 0.5);
        const double early = hz(change + 400, 2000);
        EXPECT_GT(early, 800.0);  // the head starts at nearly twice the speed
        const double later = hz(change + 40000, 2000);
        EXPECT_GT(later, 505.0);  // still bending, closer to the pitch
        EXPECT_LT(later, early);
        EXPECT_NEAR(hz(4 * 44100, 20000), 500.0, 0.5);  // landed
    }
    {
        // Towards a longer delay more than one interval away the head slows with the square of
        // the ratio: (11224 / 22249)^2 is about 0.26 at first, so 500 Hz comes out near 130-165 Hz.
        Settings s;
        s.delay = 0.125f;
        auto d = delayDriver(s);
        d->setParameter(0, 0.25f, change);
        Stereo audio = Stereo::both(tqfx::sine(change + 4000, 44100.0, 500.0, 0.5f));
        ASSERT_TRUE(d->render(audio));
        const double slow =
            tqfx::zeroCrossingHz(std::span<const float>(audio.left).subspan(change + 400, 2000), 44100.0);
        EXPECT_GT(slow, 110.0);
        EXPECT_LT(slow, 190.0);
    }
    {
        // Once the glide has closed the gap an impulse echoes at the new delay (to within the
        // interpolated sample), also where the bar is long.
        const struct {
            float rate;
            std::size_t changeAt;
            float value, newValue;
            std::size_t from, to, impulseAt;
        } cases[] = {
            {44100.0f, change, 0.25f, 0.125f, 22049, 11024, 4 * 44100},
            {44100.0f, change, 0.125f, 0.25f, 11024, 22049, 6 * 44100},  // closes more slowly
            {192000.0f, 100000, 0.25f, 0.125f, 95999, 47999, 750000},    // a bar of 384000 samples
        };
        for (const auto& c : cases) {
            Settings s;
            s.delay = c.value;
            auto d = delayDriver(s, c.rate);
            d->setParameter(0, c.newValue, c.changeAt);
            Stereo audio = Stereo::both(tqfx::impulse(c.impulseAt + c.to + 1000, c.impulseAt));
            audio.left[0] = audio.right[0] = 1.0f;
            ASSERT_TRUE(d->render(audio));
            const auto found = tqfx::arrivals(audio.left, 0.3f);
            ASSERT_EQ(found.size(), 2u) << c.rate;
            EXPECT_EQ(found[0], c.from) << c.rate;
            EXPECT_NEAR((double)found[1], (double)(c.impulseAt + c.to), 1.0) << c.rate;
        }
    }
    {
        // Without the smooth change the new delay holds from the boundary on.
        Settings s;
        s.smooth = 0;
        auto d = delayDriver(s);
        d->setParameter(0, 0.125f, change);
        Stereo audio = Stereo::both(tqfx::impulse(70000, change));
        ASSERT_TRUE(d->render(audio));
        EXPECT_EQ(echoes(audio.left), std::vector<std::size_t>{change + 11024});
    }
}

TEST(TQDelay, AGlidingHeadReadsBetweenTheSamples) {
    // A ramp (1e-6 per sample) read by a head that slows to about a quarter of the speed: on both
    // paths each output sample rises by the head's step, never by a whole sample or by nothing.
    const std::size_t change = 44000;
    for (bool wetOnly : {false, true}) {
        Settings s;
        s.delay = 0.125f;
        s.drywet = 1.0f;
        auto d = delayDriver(s);
        d->setWetOnly(wetOnly);
        d->setParameter(0, 0.25f, change);
        std::vector<float> ramp(change + 3000);
        for (std::size_t n = 0; n < ramp.size(); ++n)
            ramp[n] = (float)((double)n * 1e-6);
        Stereo audio = Stereo::both(ramp);
        if (!wetOnly)
            std::fill(audio.left.begin() + (long)change, audio.left.end(), 0.0f);  // the echo alone
        ASSERT_TRUE(d->render(audio));
        for (std::size_t n = change + 401; n < change + 2400; ++n) {
            const double step = (double)audio.left[n] - (double)audio.left[n - 1];
            ASSERT_GT(step, 0.1e-6) << wetOnly << " " << n;
            ASSERT_LT(step, 0.5e-6) << wetOnly << " " << n;
        }
    }
}

TEST(TQDelay, TempoStepChangeRescalesTheStoredAudio) {
    // A 441 Hz sine; the delay changes between one beat (22050) and half a beat (11025) at a
    // boundary after the line is full. With the smooth change the stored audio is squeezed
    // (pitch doubled) or stretched (pitch halved) into the new delay; without it the line is read
    // as it stands.
    const std::size_t change = 60000;
    const struct {
        float from, to;
        int smooth;
        double hz;
    } cases[] = {
        {10.0f / 14, 8.0f / 14, 1, 882.0},
        {8.0f / 14, 10.0f / 14, 1, 220.5},
        {10.0f / 14, 8.0f / 14, 0, 441.0},
        {8.0f / 14, 10.0f / 14, 0, 441.0},
    };
    for (const auto& c : cases) {
        Settings s;
        s.mode = 1;
        s.smooth = c.smooth;
        s.delay = c.from;
        auto d = delayDriver(s);
        d->setParameter(0, c.to, change);
        Stereo audio = Stereo::both(tqfx::sine(change + 60000, 44100.0, 441.0, 0.5f));
        ASSERT_TRUE(d->render(audio));
        const double after =
            tqfx::zeroCrossingHz(std::span<const float>(audio.left).subspan(change + 200, 8000), 44100.0);
        EXPECT_NEAR(after, c.hz, c.hz * 0.01) << c.from << " -> " << c.to << " smooth " << c.smooth;
        const double settled =
            tqfx::zeroCrossingHz(std::span<const float>(audio.left).subspan(change + 23000, 8000), 44100.0);
        EXPECT_NEAR(settled, 441.0, 2.0);
    }
}

TEST(TQDelay, ResetKeepsTheLengthAtZeroUntilTheDelayIsSentAgain) {
    Settings s;
    s.smooth = 0;
    s.cutoff = 1.0f;
    auto d = delayDriver(s);
    TQDelay& fx = delayOf(*d);
    ASSERT_TRUE(d->prepare());
    fx.reset();
    EXPECT_EQ(fx.delayLength, 0u);
    ASSERT_EQ(fx.prepare(), 1);
    // Length 0 reads the line one bar back; feedback is 0.5 (x 0.98 not applied) after a reset.
    Stereo audio = Stereo::both(tqfx::impulse(180000));
    d->process(audio.left.data(), audio.right.data(), audio.frames());
    EXPECT_EQ(echoes(audio.left), (std::vector<std::size_t>{88200, 176400}));
    EXPECT_NEAR(audio.left[176400], 0.5f, 1e-6f);
    // The cutoff is back at 0 too: the echo is the impulse alone, with no high-pass ringing.
    EXPECT_NEAR(audio.left[88201], 0.0f, 1e-6f);

    fx.setParameter(0, 0.25f);
    fx.setParameter(1, 0.0f);
    ASSERT_EQ(fx.prepare(), 1);
    Stereo again = Stereo::both(tqfx::impulse(30000));
    d->process(again.left.data(), again.right.data(), again.frames());
    EXPECT_EQ(echoes(again.left), std::vector<std::size_t>{22049});
}

TEST(TQDelay, SampleRateChangeKeepsTheStoredValues) {
    // 48 kHz from 0.5 s on: a bar of 96000 samples, so Delay 0.25 is 23999 samples; Feedback 0
    // and Width 0 still hold (a single echo on the same channel).
    Settings s;
    s.smooth = 0;
    s.width = 0.0f;
    auto d = delayDriver(s);
    d->setSampleRate(48000.0f, 22000);
    Stereo audio(tqfx::impulse(120000, 44100), std::vector<float>(120000, 0.0f));
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(echoes(audio.left), std::vector<std::size_t>{44100 + 23999});
    EXPECT_TRUE(echoes(audio.right).empty());
    EXPECT_EQ(delayOf(*d).bufferSize, 96000u);
}

TEST(TQDelay, ValueTextsAndStepsFollowTheTimeMode) {
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQDelay fx(0, info);
    // clang-format off
    const struct {
        int mode;
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0, 0.25f, "25.00 %"},     {0, 1, 0.5f, "50.00 %"},      {0, 3, 1.0f, "100.00 %"},
        {1, 0, 0.0f, "1/128"},        {1, 0, 1.0f / 14, "1/64 T"},  {1, 0, 9.0f / 14, "1/4 T"},
        {1, 0, 13.0f / 14, "1/1"},    {1, 0, 1.0f, "1/1"},          {1, 2, 0.125f, "12.50 %"},
        {2, 0, 0.0f, "C-2"},          {2, 0, 61.0f / 126, "C#3"},   {2, 0, 69.0f / 126, "A3"},
        {2, 0, 1.0f, "F#8"},          {2, 1, 0.0f, "0.00 %"},
    };
    // clang-format on
    for (const auto& c : cases) {
        fx.setAttribute(0, c.mode);
        char text[32] = "";
        fx.getParameterValueString(c.index, c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.mode << " " << c.index << " " << c.value;
    }
    char keep[8] = "keep";
    fx.getParameterValueString(4, 0.5f, keep, sizeof keep);
    EXPECT_STREQ(keep, "keep");
    const struct {
        int mode;
        float steps0, steps1;
    } steps[] = {{0, 0.0f, 0.0f}, {1, 0.0f, 0.0f}, {2, 127.0f, 0.0f}};
    for (const auto& s : steps) {
        fx.setAttribute(0, s.mode);
        EXPECT_EQ(fx.getNumSteps(0, 0), s.steps0);
        EXPECT_EQ(fx.getNumSteps(1, 0), s.steps1);
    }
    EXPECT_STREQ(fx.name, "Delay");
    EXPECT_TRUE(fx.needsClock());
    const char* names[] = {"Delay", "Feedback", "Width", "Cutoff"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
        EXPECT_EQ(fx.values[i], 0.0f);  // stored values start at 0
    }
}

TEST(TQDelay, RegistersLastAndLeavesBothManagersAsTheyWere) {
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info(1, &memory, &tempo, nullptr);
    int marker = 0;
    memory.addResetMemory(&marker, 4);
    struct Other : TQBPMChangeClient {
        void onBPMChange() override {}
        void onSRATEChange() override {}
        void onBlockSizeChange() override {}
    } other;
    tempo.addClient(&other);
    {
        TQDelay a(0, info);
        // Two lines of a bar and three 8-byte states of each filter.
        ASSERT_EQ(memory.entries.size(), 9u);
        int lines = 0, states = 0;
        for (std::size_t k = 1; k < memory.entries.size(); ++k) {
            lines += memory.entries[k].bytes == 88200u * 4u;
            states += memory.entries[k].bytes == 8u;
        }
        EXPECT_EQ(lines, 2);
        EXPECT_EQ(states, 6);
        EXPECT_EQ(tempo.clients, (std::vector<TQBPMChangeClient*>{&other, &a}));
        {
            TQDelay b(0, info);
            EXPECT_EQ(tempo.clients, (std::vector<TQBPMChangeClient*>{&other, &a, &b}));
            // A bar that grows reallocates the lines and keeps them registered, once each.
            info.applyTempo(60.0);
            tempo.informClientsBPM();
            EXPECT_EQ(memory.entries.size(), 17u);
            EXPECT_EQ(b.bufferSize, 176400u);
            EXPECT_EQ(b.capacity, 176400u);
        }
        EXPECT_EQ(memory.entries.size(), 9u);
        EXPECT_EQ(tempo.clients, (std::vector<TQBPMChangeClient*>{&other, &a}));
        // A memory reset clears the lines.
        a.setAttribute(-1, 0);
        a.setParameter(0, 0.01f);
        a.prepare();
        float l[4] = {1, 1, 1, 1}, r[4] = {1, 1, 1, 1};
        a.blockprocess(l, r, 4);
        memory.reset();
        float z[2000] = {}, zr[2000] = {};
        a.blockprocess(z, zr, 2000);
        for (float v : z)
            ASSERT_LT(std::fabs(v), 1e-6f);
    }
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].buffer, &marker);
    EXPECT_EQ(tempo.clients, std::vector<TQBPMChangeClient*>{&other});
}

TEST(TQDelay, FailedLinesLeaveTheAudioUntouched) {
    // Below 1 BPM a bar does not fit a line.
    auto d = delayDriver(Settings{}, 44100.0f, 0.001);
    TQDelay& fx = delayOf(*d);
    EXPECT_EQ(fx.state, 1);
    const auto in = tqfx::noise(5000, 2, 0.5f);
    Stereo audio = Stereo::both(in);
    EXPECT_FALSE(d->render(audio));
    EXPECT_EQ(audio.left, in);
    EXPECT_EQ(audio.right, in);
    fx.blockprocessWet(audio.left.data(), audio.right.data(), (int)audio.frames());
    EXPECT_EQ(audio.left, in);

    // A tempo that fits allocates the lines and the delay works.
    d->context().applyTempo(120.0);
    d->tempoManager().informClientsBPM();
    EXPECT_EQ(fx.state, 0);
    Stereo again = Stereo::both(tqfx::impulse(30000));
    ASSERT_TRUE(d->render(again));
    EXPECT_EQ(echoes(again.left), std::vector<std::size_t>{22049});
}

TEST(TQDelay, FiniteAndAllocationFreeAtEveryRateAndInterval) {
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        for (int control : {200, 32}) {
            Settings s;
            s.feedback = 1.0f;
            s.cutoff = 0.3f;
            s.width = 0.7f;
            s.drywet = 0.6f;
            auto d = delayDriver(s, rate, 120.0, control);
            const std::size_t second = (std::size_t)rate;
            // Time changes in every mode, with and without the smooth change.
            d->setParameter(0, 0.9f, second / 4);
            d->setAttribute(0, 1, second / 2);
            d->setParameter(0, 0.3f, second / 2);
            d->setAttribute(-1, 0, second * 3 / 4);
            d->setParameter(0, 0.8f, second * 3 / 4);
            d->setAttribute(0, 2, second);
            d->setParameter(0, 0.6f, second);
            d->setAttribute(-1, 1, second * 5 / 4);
            d->setParameter(0, 0.1f, second * 5 / 4);
            d->setDryWet(1.0f, second * 3 / 2);
            std::vector<float> in = tqfx::noise(second, 9, 0.5f);
            in.resize(2 * second, 0.0f);  // a silent tail lets the feedback ring out
            Stereo audio = Stereo::both(in);
            ASSERT_TRUE(d->prepare());
            tqtest::AllocationCounter allocations;
            ASSERT_TRUE(allocations.active());
            d->process(audio.left.data(), audio.right.data(), audio.frames());
            const long made = allocations.count();
            allocations.pause();
            EXPECT_EQ(made, 0) << rate << " Hz, interval " << control;
            for (const auto* channel : {&audio.left, &audio.right}) {
                const tqfx::FiniteReport r = tqfx::checkFinite(*channel);
                EXPECT_TRUE(r.ok()) << rate << " Hz, interval " << control << ": NaN " << r.nan << ", inf "
                                    << r.infinite << ", subnormal " << r.subnormal << " from " << r.firstBad;
            }
            EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).subspan(second)), -60.0);
        }
    }
}

TEST(TQDelay, WildValuesStayInsideTheLines) {
    // Values outside 0..1, values that are not numbers, mode switches, tempo and rate changes.
    Settings s;
    s.feedback = 0.9f;
    auto d = delayDriver(s, 44100.0f, 120.0, 32);
    const float wild[] = {-1.0f, 2.0f, NAN, INFINITY, -INFINITY, 1e30f, 0.999999f, 0.0f};
    uint32_t x = 12345;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (std::size_t at = 0; at < 88200; at += 640) {
        const unsigned what = next() % 6;
        if (what == 0)
            d->setAttribute(0, (int)(next() % 5) - 1, at);  // -1..3
        else if (what == 1)
            d->setAttribute(-1, (int)(next() % 2), at);
        else if (what == 2)
            d->setTempo(next() % 8 == 0 ? 2500.0 : 30.0 + next() % 300,
                        at);  // 2500: a bar shorter than note 0's period
        else if (what == 3 && at > 0)
            d->setSampleRate((next() % 2) ? 48000.0f : 22050.0f, at);
        else
            d->setParameter(next() % 5, wild[next() % 8], at);
    }
    Stereo audio = Stereo::both(tqfx::noise(88200, 4, 0.5f));
    d->render(audio);
    // A tempo change zeroes grown lines while the filters keep their state, so the high-pass may
    // ring down through a few subnormal samples there; nothing may be NaN or infinite.
    for (const auto* channel : {&audio.left, &audio.right}) {
        const tqfx::FiniteReport r = tqfx::checkFinite(*channel);
        EXPECT_EQ(r.nan + r.infinite, 0u) << "NaN " << r.nan << ", inf " << r.infinite << " from " << r.firstBad;
    }
    // Every stored value lies in 0..1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(d->effect()->values[i], 0.0f);
        EXPECT_LE(d->effect()->values[i], 1.0f);
    }
}
