// The two reverbs, measured on their output. Line lengths: combs 1116 ... 1617 (left) and
// 1139 ... 1640 (right), all-passes 556, 441, 341, 225 (left) and 579, 464, 364, 248 (right).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "effects/TQReverb.h"
#include "effects/TQReverb2.h"
#include "foundation/TQAligned.h"
#include "foundation/TQSystemInfo.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

const int kCombL[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kCombR[8] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int kAllpassL[4] = {556, 441, 341, 225};
const int kAllpassR[4] = {579, 464, 364, 248};

template <class T>
T& make(FxDriver& d, const char* className) {
    std::string error;
    EXPECT_TRUE(d.create(className, error)) << error;
    return *static_cast<T*>(d.effect());
}

// True when every line of both channels holds only zeros.
bool linesSilent(const TQReverbCore& fx) {
    auto silent = [](const float* line, int n) {
        for (int i = 0; i < n; ++i)
            if (line[i] != 0.0f)
                return false;
        return true;
    };
    for (int k = 0; k < 8; ++k)
        if (!silent(fx.combBufL[k], kCombL[k]) || !silent(fx.combBufR[k], kCombR[k]))
            return false;
    for (int k = 0; k < 4; ++k)
        if (!silent(fx.allpassBufL[k], kAllpassL[k]) || !silent(fx.allpassBufR[k], kAllpassR[k]))
            return false;
    return true;
}

// Impulse response of TQReverb at full wet on both channels, after the given parameters.
Stereo reverbImpulse(std::vector<std::pair<unsigned, float>> params, std::size_t frames, bool leftOnly = false) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d.create("TQReverb", error)) << error;
    for (auto [i, v] : params)
        d.setParameter(i, v);
    d.setDryWet(1.0f);
    Stereo audio(frames);
    audio.left[100] = 1.0f;
    if (!leftOnly)
        audio.right[100] = 1.0f;
    EXPECT_TRUE(d.render(audio));
    return audio;
}

// Share of the energy in the sample-to-sample differences: higher for a brighter signal.
double brightness(std::span<const float> x) {
    double diff = 0.0, all = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double dx = (double)x[i] - (double)x[i - 1];
        diff += dx * dx;
        all += (double)x[i] * x[i];
    }
    return diff / all;
}

}  // namespace

TEST(TQReverb, EachCombReturnsAnImpulseAfterExactlyItsLength) {
    // Comb k's store is the sample it reads (Damp 0): it turns non-zero for the first time at
    // the call its line length after the impulse. The network's output does so with comb 0.
    FxDriver d;
    auto& fx = make<TQReverb>(d, "TQReverb");
    fx.setParameter(2, 0.0f);
    int firstL[8], firstR[8];
    long outL = -1, outR = -1;
    for (int k = 0; k < 8; ++k)
        firstL[k] = firstR[k] = -1;
    for (int n = 0; n < 1700; ++n) {
        const float x = n == 0 ? 1.0f : 0.0f;
        const float yl = fx.processleft(x);
        const float yr = fx.processright(x);
        if (outL < 0 && yl != 0.0f)
            outL = n;
        if (outR < 0 && yr != 0.0f)
            outR = n;
        for (int k = 0; k < 8; ++k) {
            if (firstL[k] < 0 && fx.combStoreL[k] != 0.0f)
                firstL[k] = n;
            if (firstR[k] < 0 && fx.combStoreR[k] != 0.0f)
                firstR[k] = n;
        }
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(firstL[k], kCombL[k]) << "left comb " << k;
        EXPECT_EQ(firstR[k], kCombR[k]) << "right comb " << k;
    }
    EXPECT_EQ(outL, 1116);
    EXPECT_EQ(outR, 1139);
}

TEST(TQReverb, SizeLengthensTheDecayAndDampDarkensTheTail) {
    const std::size_t frames = 6 * 44100;
    double previous = 0.0;
    for (float size : {0.0f, 0.5f, 1.0f}) {
        const Stereo out = reverbImpulse({{0, size}, {2, 0.0f}}, frames);
        const double t = tqfx::decayTime(out.left, 44100.0);
        EXPECT_GT(t, previous * 1.5) << size;
        previous = t;
    }
    // Feedback 0.98 around combs of about 1400 samples: some 10 s to fall by 60 dB.
    EXPECT_GT(previous, 5.0);

    const std::size_t from = 22050, to = 66150;  // 0.5 s to 1.5 s after the impulse
    const Stereo open = reverbImpulse({{0, 0.8f}, {2, 0.0f}}, to);
    const Stereo dark = reverbImpulse({{0, 0.8f}, {2, 1.0f}}, to);
    const double b0 = brightness(std::span<const float>(open.left).subspan(from, to - from));
    const double b1 = brightness(std::span<const float>(dark.left).subspan(from, to - from));
    EXPECT_LT(b1, 0.5 * b0);
}

TEST(TQReverb, WidthZeroGivesEqualChannelsAndOneKeepsThemApart) {
    for (float width : {0.0f, 1.0f}) {
        const Stereo out = reverbImpulse({{3, width}}, 8000, true);
        double apart = 0.0;
        for (std::size_t i = 0; i < out.frames(); ++i)
            apart = std::max(apart, (double)std::fabs(out.left[i] - out.right[i]));
        if (width == 0.0f)
            EXPECT_EQ(apart, 0.0);
        else
            EXPECT_GT(apart, 1e-4);
        EXPECT_GT(tqfx::peakDb(out.left), -60.0);
    }
}

TEST(TQReverb, ParametersAndDryWetSetTheirFields) {
    FxDriver d;
    auto& fx = make<TQReverb>(d, "TQReverb");
    // Constructed: no parameter applied, the Damp store weight 0, the cutoff off.
    EXPECT_FLOAT_EQ(fx.combFeedback, 0.84f);
    EXPECT_FLOAT_EQ(fx.wetLevel, 1.0f / 3.0f);
    EXPECT_EQ(fx.dampStore, 0.0f);
    EXPECT_EQ(fx.dampInput, 1.0f);
    EXPECT_EQ(fx.toneL->freq, 0.0);

    fx.setParameter(4, 1.0f);
    EXPECT_EQ(fx.toneL->freq, 1.0);
    EXPECT_EQ(fx.toneR->freq, 1.0);
    fx.setParameter(4, 0.5f);
    EXPECT_EQ(fx.toneL->freq, 0.0625);
    EXPECT_EQ(fx.toneR->freq, 0.0625);

    fx.setParameter(1, 0.5f);
    EXPECT_EQ(fx.wetLevel, 1.5f);
    EXPECT_EQ(fx.wetDirect, 1.5f);
    EXPECT_EQ(fx.wetCross, 0.0f);
    fx.setParameter(3, 0.0f);
    EXPECT_EQ(fx.wetDirect, 0.75f);
    EXPECT_EQ(fx.wetCross, 0.75f);
    fx.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(fx.combFeedback, 0.98f);
    fx.setParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(fx.dampStore, 0.4f);
    EXPECT_FLOAT_EQ(fx.dampInput, 0.6f);

    fx.setdrywet(0.5f);
    EXPECT_EQ(fx.wetGain, 0.5f);
    EXPECT_EQ(fx.dryGain, 0.5f);
    EXPECT_EQ(fx.dryWet, 0.125f);

    // reset: the tone filters pass their input (cutoff off, states cleared).
    double passed = 0.0;
    for (int i = 0; i < 50; ++i)
        passed = std::max(passed, std::fabs(fx.toneL->step(0.3) - 0.3));
    EXPECT_GT(passed, 0.01);
    fx.reset();
    for (double x : {0.3, -0.7, 0.1})
        EXPECT_EQ(fx.toneL->step(x), x);
    EXPECT_EQ(fx.toneR->step(0.25), 0.25);
}

TEST(TQReverb, BothReverbsNameTheirParametersAndRejectUnknownOnes) {
    FxDriver d1, d2;
    TQReverbCore* reverbs[] = {&make<TQReverb>(d1, "TQReverb"), &make<TQReverb2>(d2, "TQReverb2")};
    for (TQReverbCore* fx : reverbs) {
        EXPECT_STREQ(fx->name, "Reverb");
        char text[32];
        for (unsigned i = 0; i < 5; ++i) {
            std::strcpy(text, "x");
            fx->getParameterValueString(i, 0.5f, text, sizeof text);
            EXPECT_STREQ(text, "50.00 %") << i;
        }
        for (unsigned i = 5; i < 7; ++i) {
            std::strcpy(text, "x");
            fx->getParameterValueString(i, 0.5f, text, sizeof text);
            EXPECT_STREQ(text, "x") << i;
        }

        const unsigned unknown = (unsigned)fx->paramCount;
        platform::notify::Recorder recorder;
        platform::notify::setBackend(&recorder);
        const float feedback = fx->combFeedback;
        fx->setParameter(unknown, 0.1f);
        fx->setParameter(0, 0.5f);
        platform::notify::setBackend(nullptr);
        const auto calls = recorder.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, "unknown parameter called in TQBreverb");
        EXPECT_FLOAT_EQ(feedback, 0.84f);
        EXPECT_FLOAT_EQ(fx->combFeedback, 0.84f);  // 0.28 x 0.5 + 0.7
    }
    EXPECT_STREQ(reverbs[0]->getParameterName(4), "Cutoff");
    EXPECT_STREQ(reverbs[1]->getParameterName(5), "Dry");
}

TEST(TQReverb, FullyDryPassesTheSignalAndClearsTheLinesForGood) {
    // Blocks of 64: clearCount 1553, 1489, ... and -1 in the 26th dry block. Larger blocks clear
    // fewer positions per line; either way no part of the old tail may come back.
    for (int frames : {64, 512, 1618}) {
        FxDriver d(44100.0f, 120.0, frames);
        auto& fx = make<TQReverb>(d, "TQReverb");
        fx.setParameter(0, 1.0f);
        fx.setdrywet(1.0f);
        Stereo loud = Stereo::both(tqfx::noise(20000, 3, 0.5f));
        for (std::size_t at = 0; at + frames <= loud.frames(); at += frames)
            fx.blockprocess(loud.left.data() + at, loud.right.data() + at, frames);
        ASSERT_FALSE(linesSilent(fx));

        fx.setdrywet(0.0f);
        const Stereo input = Stereo::both(tqfx::noise((std::size_t)frames, 4, 0.5f));
        std::vector<int> counts;
        for (int block = 0; block < 40; ++block) {
            Stereo audio = input;
            fx.blockprocess(audio.left.data(), audio.right.data(), frames);
            ASSERT_EQ(audio.left, input.left) << frames << " block " << block;
            ASSERT_EQ(audio.right, input.right);
            counts.push_back(fx.clearCount);
        }
        if (frames == 64) {
            for (int b = 0; b < 25; ++b)
                EXPECT_EQ(counts[b], 1553 - 64 * b) << b;
            EXPECT_EQ(counts[25], -1);
        }
        EXPECT_EQ(counts.back(), -1);
        EXPECT_TRUE(linesSilent(fx)) << frames;

        // Wet again on silence: only the network's tiny offset comes out.
        fx.setdrywet(1.0f);
        Stereo quiet(4096);
        for (std::size_t at = 0; at + frames <= quiet.frames(); at += frames)
            fx.blockprocess(quiet.left.data() + at, quiet.right.data() + at, frames);
        EXPECT_LT(tqfx::peakDb(quiet.left), -120.0) << frames;
        EXPECT_LT(tqfx::peakDb(quiet.right), -120.0) << frames;
    }
}

TEST(TQReverb, WetOnlyPathIsTheNetworkThroughTheToneFilters) {
    // blockprocessWet: the crossed network output alone (no dry, no wet gain), high-passed once
    // a cutoff is set. Two reverbs fed alike: blockprocess at full wet gives the same numbers.
    for (float cutoff : {0.0f, 0.3f}) {
        FxDriver d1, d2;
        auto& a = make<TQReverb>(d1, "TQReverb");
        auto& b = make<TQReverb>(d2, "TQReverb");
        for (TQReverb* fx : {&a, &b}) {
            fx->setParameter(1, 0.5f);
            fx->setParameter(3, 0.6f);
            fx->setParameter(4, cutoff);
        }
        a.setdrywet(0.3f);  // ignored by the wet-only path
        b.setdrywet(1.0f);
        Stereo x = Stereo(tqfx::noise(3000, 5, 0.5f), tqfx::noise(3000, 6, 0.5f));
        Stereo y = x;
        a.blockprocessWet(x.left.data(), x.right.data(), 3000);
        b.blockprocess(y.left.data(), y.right.data(), 3000);
        EXPECT_EQ(x.left, y.left) << cutoff;
        EXPECT_EQ(x.right, y.right) << cutoff;
        EXPECT_GT(tqfx::rmsDb(std::span<const float>(x.left).subspan(1500)), -60.0);
    }
}

TEST(TQReverb, OneSampleProcessAddsTheReverbToTheUnscaledInput) {
    // process reads each line before it advances it: comb 0 returns the impulse's input share
    // (2 x 0.015) 1116 calls later, through the all-passes (sign kept) and the width mix
    // (1/3 of the left network) at wet gain 0.5; the dry signal stays at full level.
    FxDriver d;
    auto& fx = make<TQReverb>(d, "TQReverb");
    fx.setdrywet(0.5f);
    long first = -1;
    float value = 0.0f;
    for (int n = 0; n < 1300; ++n) {
        float l = n == 0 ? 1.0f : 0.0f, r = l;
        fx.process(&l, &r);
        if (n == 0)
            EXPECT_EQ(l, 1.0f);
        else if (first < 0 && l != 0.0f) {
            first = n;
            value = l;
        }
    }
    EXPECT_EQ(first, 1116);
    EXPECT_NEAR(value, 0.5f * (1.0f / 3.0f) * 0.03f, 1e-8f);
}

TEST(TQReverb, FailedLineAllocationLeavesTheAudioUntouched) {
    static int calls;
    calls = 0;
    const auto saved = tqreverb::lineAllocator;
    tqreverb::lineAllocator = [](unsigned long n) -> float* {
        return ++calls % 24 == 7 ? nullptr : TQAlocAlignedFloat(n);  // one line of each
    };
    FxDriver d1, d2;
    const auto before = d1.memory().entries.size();
    auto* a = new TQReverb(0, d1.context());
    auto* b = new TQReverb2(0, d2.context());
    tqreverb::lineAllocator = saved;
    d1.adopt(std::unique_ptr<TQEffect>(a));
    d2.adopt(std::unique_ptr<TQEffect>(b));
    for (TQReverbCore* fx : {(TQReverbCore*)a, (TQReverbCore*)b}) {
        EXPECT_EQ(fx->state, 1);
        EXPECT_EQ(fx->prepare(), 0);
        fx->setdrywet(1.0f);
        fx->clock();
        const Stereo input = Stereo::both(tqfx::noise(200, 8, 0.5f));
        Stereo audio = input;
        fx->blockprocess(audio.left.data(), audio.right.data(), 200);
        fx->blockprocessWet(audio.left.data(), audio.right.data(), 200);
        fx->process(&audio.left[0], &audio.right[0]);
        fx->reset();
        EXPECT_EQ(audio.left, input.left);
        EXPECT_EQ(audio.right, input.right);
    }
    // The memory manager lists no line of theirs once they are gone.
    EXPECT_EQ(d1.memory().entries.size(), before + 6);  // the two tone filters' states
    d1.destroyEffect();
    EXPECT_EQ(d1.memory().entries.size(), before);
}

TEST(TQReverb2, WetRampsLinearlyOverOneControlInterval) {
    FxDriver d(44100.0f, 120.0, 200);
    auto& fx = make<TQReverb2>(d, "TQReverb2");
    fx.setParameter(5, 1.0f);
    fx.setdrywet(0.25f);
    for (int i = 0; i < 3; ++i) {  // settle every ramp
        fx.clock();
        Stereo s(200);
        fx.blockprocess(s.left.data(), s.right.data(), 200);
    }
    fx.clock();
    EXPECT_EQ(fx.curWet, 0.25f);
    EXPECT_EQ(fx.wetStep, 0.0f);

    fx.setdrywet(1.0f);
    fx.clock();
    Stereo s(100);
    fx.blockprocess(s.left.data(), s.right.data(), 100);
    EXPECT_NEAR(fx.curWet, 0.625f, 1e-5f);
    fx.blockprocess(s.left.data(), s.right.data(), 100);
    EXPECT_NEAR(fx.curWet, 1.0f, 1e-5f);
    fx.clock();  // the remaining step is below 1e-7: it lands on the target
    EXPECT_EQ(fx.curWet, 1.0f);
    EXPECT_EQ(fx.wetStep, 0.0f);
}

TEST(TQReverb2, DryLevelStartsAtOneAndRampsToTheBaseLevel) {
    // Constructed with dry/wet 0: the wet ramp rests at 0, the dry ramp runs from 1.0 to the
    // base's 0.70710677 over the first control interval; the signal is scaled by it alone.
    FxDriver d(44100.0f, 120.0, 200);
    auto& fx = make<TQReverb2>(d, "TQReverb2");
    EXPECT_EQ(fx.curDry, 1.0f);
    EXPECT_EQ(fx.curWet, 0.0f);
    fx.clock();
    Stereo s = Stereo::both(tqfx::dc(400, 1.0f));
    fx.blockprocess(s.left.data(), s.right.data(), 200);
    fx.clock();
    fx.blockprocess(s.left.data() + 200, s.right.data() + 200, 200);
    const float step = (0.70710677f - 1.0f) / 200.0f;
    EXPECT_NEAR(s.left[0], 1.0f + step, 1e-5f);
    EXPECT_NEAR(s.left[99], 1.0f + 100 * step, 1e-5f);
    EXPECT_NEAR(s.left[199], 0.70710677f, 1e-5f);
    EXPECT_EQ(s.left[300], 0.70710677f);
    EXPECT_EQ(s.right[300], 0.70710677f);
}

TEST(TQReverb2, TheWetLevelScalesBothTheInputAndTheOutput) {
    // Dry 0: half the wet level is a quarter of the reverb (-12 dB).
    auto level = [](float wet) {
        FxDriver d(44100.0f, 120.0, 200);
        std::string error;
        EXPECT_TRUE(d.create("TQReverb2", error));
        d.setParameter(5, 0.0f);
        d.setDryWet(wet);
        Stereo audio = Stereo::both(tqfx::noise(44100, 9, 0.5f));
        EXPECT_TRUE(d.render(audio));
        return tqfx::rmsDb(std::span<const float>(audio.left).subspan(22050));
    };
    EXPECT_NEAR(level(1.0f) - level(0.5f), 20.0 * std::log10(4.0), 0.01);
}

TEST(TQReverb2, FullyDryRestsAfterClearingTheLinesOnce) {
    FxDriver d(44100.0f, 120.0, 200);
    auto& fx = make<TQReverb2>(d, "TQReverb2");
    fx.setParameter(5, 1.0f);
    fx.setdrywet(1.0f);
    for (int i = 0; i < 20; ++i) {
        fx.clock();
        Stereo s = Stereo::both(tqfx::noise(200, (uint32_t)i, 0.5f));
        fx.blockprocess(s.left.data(), s.right.data(), 200);
    }
    fx.setdrywet(0.0f);
    fx.clock();
    Stereo fade = Stereo::both(tqfx::noise(200, 30, 0.5f));
    fx.blockprocess(fade.left.data(), fade.right.data(), 200);  // still ramping
    ASSERT_FALSE(linesSilent(fx));

    for (int block = 0; block < 3; ++block) {
        fx.clock();
        const Stereo input = Stereo::both(tqfx::noise(200, 40 + (uint32_t)block, 0.5f));
        Stereo audio = input;
        fx.blockprocess(audio.left.data(), audio.right.data(), 200);
        EXPECT_EQ(audio.left, input.left) << block;
        EXPECT_EQ(audio.right, input.right) << block;
        EXPECT_TRUE(fx.muted);
        if (block == 0) {
            EXPECT_TRUE(linesSilent(fx));
        }
        // Later rest blocks touch nothing: a planted sample stays.
        fx.combBufL[0][5] = 0.5f;
    }
    EXPECT_EQ(fx.combBufL[0][5], 0.5f);

    // The wet path leaves both buffers as they are.
    const Stereo input = Stereo::both(tqfx::noise(200, 50, 0.5f));
    Stereo audio = input;
    fx.blockprocessWet(audio.left.data(), audio.right.data(), 200);
    EXPECT_EQ(audio.left, input.left);
    EXPECT_EQ(audio.right, input.right);
}

TEST(TQReverb, BothStayFiniteAndAllocateNothingUnderChanges) {
    // Noise with every parameter and the dry/wet moving, at the edge rates and both intervals.
    for (const char* name : {"TQReverb", "TQReverb2"})
        for (float rate : {44100.0f, 192000.0f})
            for (int control : {200, 32}) {
                FxDriver d(rate, 120.0, control);
                std::string error;
                ASSERT_TRUE(d.create(name, error));
                const std::size_t n = (std::size_t)rate;
                for (unsigned p = 0; p < (unsigned)d.effect()->paramCount; ++p) {
                    d.setParameter(p, 1.0f, n / 8 * (p + 1));
                    d.setParameter(p, 0.0f, n / 2 + n / 16 * p);
                }
                d.setDryWet(1.0f, n / 4);
                d.setDryWet(0.0f, n * 5 / 8);
                d.setDryWet(0.8f, n * 7 / 8);
                Stereo audio = Stereo::both(tqfx::noise(n, 12, 1.0f));
                ASSERT_TRUE(d.prepare());
                tqtest::AllocationCounter allocations;
                d.process(audio.left.data(), audio.right.data(), n);
                allocations.pause();
                EXPECT_EQ(allocations.count(), 0) << name << rate << control;
                EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << name << rate << control;
                EXPECT_TRUE(tqfx::checkFinite(audio.right).ok()) << name << rate << control;
            }
}
