// The gated beat stretcher, driven block by block (control interval 200 unless said). At 44.1 kHz
// the pre-roll P is 5512 samples; at 120 BPM the region L is 8 x 22050 = 176400 samples. Ramp
// signals (sample t holds the value t) show which recorded sample the grains play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "effects/TQBeatStretcher.h"
#include "foundation/TQSystemInfo.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

constexpr int kP = 5512;

struct Rig {
    explicit Rig(float rate = 44100.0f, double tempo = 120.0, int control = 200) : driver(rate, tempo, control) {
        std::string error;
        EXPECT_TRUE(driver.create("TQBeatStretcher", error)) << error;
        fx = static_cast<TQBeatStretcher*>(driver.effect());
    }
    // Dry/wet at `amount` at once (the ramp lands on it).
    void settle(float amount) {
        fx->setdrywet(amount);
        fx->bruteForceReset();
    }
    // Blocks of `block` frames (one clock() before each when `clocked`) over audio[from, to).
    void run(Stereo& audio, std::size_t from, std::size_t to, int block = 200, bool clocked = true) {
        for (std::size_t at = from; at < to; at += (std::size_t)block) {
            const int n = (int)std::min<std::size_t>((std::size_t)block, to - at);
            if (clocked)
                fx->clock();
            fx->blockprocess(audio.left.data() + at, audio.right.data() + at, n);
        }
    }
    void setTempo(double bpm) {
        driver.context().applyTempo(bpm);
        driver.tempoManager().informClientsBPM();
    }

    FxDriver driver;
    TQBeatStretcher* fx = nullptr;
};

// Left: t, right: -t.
Stereo ramp(std::size_t frames) {
    Stereo s(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        s.left[t] = (float)t;
        s.right[t] = -(float)t;
    }
    return s;
}

}  // namespace

TEST(TQBeatStretcher, GateCopiesTheLastPInputsToTheRecordStart) {
    // Blocks of 200 wrap the ring in mid-block; the copy starts with the oldest sample.
    Rig r;
    Stereo audio = ramp(7000);
    r.run(audio, 0, 7000);
    EXPECT_EQ(audio.left[6999], 6999.0f);  // not prepared: the blocks pass unchanged
    r.fx->setParameter(3, 1.0f);
    ASSERT_TRUE(r.fx->prepared);
    for (int i = 0; i < kP; ++i) {
        ASSERT_EQ(r.fx->recL.data[i], (float)(7000 - kP + i)) << i;
        ASSERT_EQ(r.fx->recR.data[i], -(float)(7000 - kP + i)) << i;
    }
}

TEST(TQBeatStretcher, AmountSetsHowFarEachGrainAdvancesInTheRecording) {
    // Grains of P samples with crossfades of 553 (XFade 0). Outside the crossfades grain k plays
    // recorded sample k x (int)(P x Amount) + its position: Amount 1 plays the recording in
    // order (crossfades included), 0.5 takes twice as long, 0 restarts at one position.
    const std::size_t gate = 1000;
    const std::size_t frames = gate + 4 * kP;
    for (float amount : {1.0f, 0.5f, 0.0f}) {
        Rig r;
        r.fx->setParameter(0, amount);
        r.fx->setParameter(1, 1.0f);
        r.fx->setParameter(2, 0.0f);
        r.settle(1.0f);
        Stereo audio = ramp(frames);
        r.run(audio, 0, gate);
        r.fx->setParameter(3, 1.0f);
        ASSERT_EQ(r.fx->reader.grainLength, (unsigned)kP);
        ASSERT_EQ(r.fx->reader.fadeLength, 553u);
        r.run(audio, gate, frames);
        const int advance = (int)(kP * amount);
        for (int k = 0; k < 4; ++k)
            for (int pos : {0, 1, 100, kP / 2, kP - 554}) {
                const std::size_t t = gate + (std::size_t)(k * kP + pos);
                const float source = (float)(gate + (std::size_t)(k * advance + pos));
                EXPECT_EQ(audio.left[t], source) << amount << " grain " << k << " pos " << pos;
                EXPECT_EQ(audio.right[t], -source) << amount << " grain " << k << " pos " << pos;
            }
        if (amount == 1.0f) {
            for (std::size_t t = gate; t < frames; ++t)  // a crossfade of a sample with itself
                ASSERT_NEAR(audio.left[t], (float)t, 0.01f) << t;
        } else {
            // The crossfade starts after the zone's first sample.
            const std::size_t zone = gate + kP - 553;
            EXPECT_EQ(audio.left[zone], (float)(zone));
            EXPECT_NE(audio.left[zone + 1], (float)(zone + 1));
        }
    }
}

TEST(TQBeatStretcher, GrainSizeAndCrossfadeFollowTheirParameters) {
    const struct {
        float rate, grainsize, xfade;
        unsigned grain, fade;
    } cases[] = {
        {44100.0f, 0.0f, 0.0f, 1760, 178},   // (1756 x 0.1 + 3)
        {44100.0f, 1.0f, 0.0f, 5512, 553},   // (5508 x 0.1 + 3)
        {44100.0f, 1.0f, 1.0f, 5512, 5511},  // the whole grain but one sample
        {96000.0f, 1.0f, 0.0f, 11998, 1202}, {96000.0f, 0.0f, 0.0f, 1760, 178},
    };
    for (const auto& c : cases) {
        Rig r(c.rate);
        r.fx->setParameter(1, c.grainsize);
        r.fx->setParameter(2, c.xfade);
        r.fx->setParameter(3, 1.0f);
        EXPECT_EQ(r.fx->grainSamples, (int)c.grain) << c.rate << " " << c.grainsize;
        EXPECT_EQ(r.fx->reader.grainLength, c.grain);
        EXPECT_EQ(r.fx->reader.fadeLength, c.fade) << c.rate << " " << c.grainsize << " " << c.xfade;
    }

    Rig r;
    char text[32];
    // clang-format off
    const struct {
        unsigned index;
        float value;
        const char* text;
    } texts[] = {
        {0, 0.05f, "5.00 %"}, {0, 0.5f, "50.0 %"}, {0, 1.0f, "100 %"},   {2, 0.2f, "20.0 %"},
        {1, 0.5f, "0.0 %"},   {1, 0.0f, "-100 %"}, {1, 1.0f, "100 %"},   {1, 0.75f, "50.0 %"},
        {3, 0.5f, "x"},       {4, 0.5f, "x"},
    };
    // clang-format on
    for (const auto& t : texts) {
        std::strcpy(text, "x");
        r.fx->getParameterValueString(t.index, t.value, text, sizeof text);
        EXPECT_STREQ(text, t.text) << t.index << " " << t.value;
    }
    EXPECT_STREQ(r.fx->name, "Stretcher");
    EXPECT_STREQ(r.fx->getParameterName(3), "Gate");

    platform::notify::Recorder recorder;
    platform::notify::setBackend(&recorder);
    r.fx->setParameter(4, 0.3f);
    platform::notify::setBackend(nullptr);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].text, "unknown parameter called in TQBeatStretcher");
}

TEST(TQBeatStretcher, GateRepeatsNothingRegatesWithAFadeAndStopsAtZero) {
    Rig r;
    r.fx->setParameter(0, 0.5f);
    r.settle(1.0f);
    Stereo audio = ramp(20000);
    r.run(audio, 0, 2000);
    r.fx->setParameter(3, 0.7f);
    r.run(audio, 2000, 3000);
    const int recPos = r.fx->recPos;
    const unsigned grainPos = r.fx->reader.grainPos;
    r.fx->setParameter(3, 0.7f);  // the same value: nothing happens
    EXPECT_EQ(r.fx->recPos, recPos);
    EXPECT_EQ(r.fx->reader.grainPos, grainPos);
    EXPECT_EQ(r.fx->fadeCount, 0);

    // A new value while playing: recording and grains start over, and the first 100 samples fade
    // from the last output held (that of the sample before) into the new grains.
    const float held = audio.left[2999];
    r.fx->setParameter(3, 1.0f);
    EXPECT_EQ(r.fx->fadeCount, 100);
    r.run(audio, 3000, 3200);
    for (int i = 0; i < 100; ++i) {
        const float f = (float)(99 - i) * 0.01f;
        const float grain = (float)(3000 + i);  // the new region starts with this block
        EXPECT_FLOAT_EQ(audio.left[3000 + (std::size_t)i], grain * (1.0f - f) + held * f) << i;
    }
    EXPECT_EQ(audio.left[3150], 3150.0f);

    // Gate 0: the next block passes unchanged.
    r.fx->setParameter(3, 0.0f);
    EXPECT_FALSE(r.fx->prepared);
    const Stereo before = audio;
    r.run(audio, 3200, 3400);
    EXPECT_EQ(audio.left, before.left);
    EXPECT_EQ(audio.right, before.right);
}

TEST(TQBeatStretcher, DryWetRampsPerSampleAcrossTheBlock) {
    // 240 BPM: L = 88200. The gate opens on silence, so once the region has played through the
    // grains are silent and a DC input shows the dry gain alone: it falls from sqrt(1 - 0) to
    // sqrt(1 - 0.64) in steps of 1/201 of the way, then holds.
    Rig r(44100.0f, 240.0);
    ASSERT_EQ(r.fx->regionSamples, 88200);
    r.settle(0.0f);
    r.fx->setParameter(0, 1.0f);
    const std::size_t end = 88200 + 400;
    Stereo audio(end);
    r.fx->setParameter(3, 1.0f);
    r.run(audio, 0, 88200);
    for (std::size_t t = 88200; t < end; ++t)
        audio.left[t] = audio.right[t] = 1.0f;
    r.fx->setdrywet(0.64f);
    r.run(audio, 88200, end);
    for (int i : {0, 1, 100, 199}) {
        const float expected = 1.0f + (float)(i + 1) * (0.6f - 1.0f) / 201.0f;
        EXPECT_NEAR(audio.left[88200 + (std::size_t)i], expected, 1e-5f) << i;
    }
    EXPECT_NEAR(audio.left[88500], 0.6f, 1e-6f);
    EXPECT_NEAR(audio.right[88500], 0.6f, 1e-6f);
}

TEST(TQBeatStretcher, BlocksLongerThanTheIntervalAndPGiveTheSameOutput) {
    // One block of 20000 frames (beyond the interval of 200 and P) against blocks of 200.
    Stereo input = Stereo(tqfx::noise(30000, 21, 0.5f), tqfx::noise(30000, 22, 0.5f));
    Stereo out[2] = {input, input};
    for (int k = 0; k < 2; ++k) {
        Rig r;
        r.fx->setParameter(0, 0.5f);
        r.fx->setParameter(2, 0.6f);
        r.settle(1.0f);
        r.run(out[k], 0, 6000);
        r.fx->setParameter(3, 1.0f);
        r.run(out[k], 6000, 26000, k == 0 ? 200 : 20000, false);
        r.run(out[k], 26000, 30000, k == 0 ? 200 : 4000, false);
    }
    EXPECT_EQ(out[0].left, out[1].left);
    EXPECT_EQ(out[0].right, out[1].right);
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(out[0].left).subspan(6000)), -20.0);
}

TEST(TQBeatStretcher, StaysFiniteAndAllocatesNothingThroughGatesAndTempoChanges) {
    // Noise with gates, parameter and dry/wet moves and tempo changes that shrink and grow the
    // region while grains play (tempo notices are left out of the count).
    for (float rate : {44100.0f, 192000.0f})
        for (int control : {200, 32}) {
            Rig r(rate, 120.0, control);
            const std::size_t second = (std::size_t)rate;
            Stereo audio = Stereo::both(tqfx::noise(4 * second, 31, 0.8f));
            struct Step {
                std::size_t at;
                std::function<void()> run;
                bool counted = true;
            };
            std::vector<Step> steps = {
                {second / 4, [&] { r.fx->setParameter(3, 1.0f); }},
                {second / 3,
                 [&] {
                     r.fx->setdrywet(1.0f);
                     r.fx->setParameter(0, 1.0f);
                 }},
                {second / 2, [&] { r.setTempo(300.0); }, false},
                {second * 3 / 4,
                 [&] {
                     r.fx->setParameter(1, 0.0f);
                     r.fx->setParameter(2, 1.0f);
                 }},
                {second, [&] { r.setTempo(40.0); }, false},
                {second * 5 / 4,
                 [&] {
                     r.fx->setParameter(3, 0.4f);
                     r.fx->setParameter(0, 0.3f);
                 }},
                {second * 2,
                 [&] {
                     r.fx->setParameter(3, 0.0f);
                     r.fx->setdrywet(0.5f);
                 }},
                {second * 2 + 500, [&] { r.fx->setParameter(3, 1.0f); }},
                {second * 3, [&] { r.setTempo(120.0); }, false},
            };
            std::size_t next = 0;
            tqtest::AllocationCounter allocations;
            for (std::size_t at = 0; at < audio.frames(); at += (std::size_t)control) {
                while (next < steps.size() && steps[next].at <= at) {
                    if (!steps[next].counted)
                        allocations.pause();
                    steps[next++].run();
                    allocations.resume();
                }
                const int n = (int)std::min<std::size_t>((std::size_t)control, audio.frames() - at);
                r.fx->clock();
                r.fx->blockprocess(audio.left.data() + at, audio.right.data() + at, n);
            }
            allocations.pause();
            EXPECT_EQ(allocations.count(), 0) << rate << " " << control;
            EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << rate << " " << control;
            EXPECT_TRUE(tqfx::checkFinite(audio.right).ok()) << rate << " " << control;
            EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).last(second / 2)), -30.0);
        }
}
