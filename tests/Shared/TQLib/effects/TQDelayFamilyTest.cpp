// The delays of the family on hostile input: full-scale noise with every parameter at either end,
// at 44.1 to 192 kHz and both control intervals, then tempo and rate changes while they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

// Each name goes to FxDriver::create, and both tests loop over the list, so a class added here is
// covered by both.
const char* const kClasses[] = {"TQCombFilterKez", "TQDelay16",      "TQDoubleDelay",
                                "TQLevelDelay",    "TQReverseDelay", "TQTonalDelay"};

// Counts only NaN and infinite samples; subnormal ones, which the report tallies separately, are
// let through.
bool finite(const Stereo& a) {
    const auto l = tqfx::checkFinite(a.left), r = tqfx::checkFinite(a.right);
    return l.nan + l.infinite + r.nan + r.infinite == 0;
}

}  // namespace

TEST(DelayFamily, FullScaleNoiseAtEveryRateStaysFiniteWithoutAllocating) {
    for (const char* name : kClasses) {
        for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
            for (int control : {200, 32}) {
                for (float value : {0.0f, 1.0f}) {
                    FxDriver d(rate, 120.0, control);
                    std::string error;
                    ASSERT_TRUE(d.create(name, error)) << error;
                    // The count comes from the effect itself, so the loop fits a class with any
                    // number of parameters.
                    for (int i = 0; i < d.effect()->paramCount; ++i)
                        d.setParameter((unsigned)i, value);
                    d.setDryWet(1.0f);
                    // Half a second at each rate, 22050 to 96000 frames, with different seeds so
                    // that left and right carry different signals.
                    Stereo audio(tqfx::noise((std::size_t)rate / 2, 21, 1.0f),
                                 tqfx::noise((std::size_t)rate / 2, 22, 1.0f));
                    // Must come before the counter starts: only allocations made while processing
                    // count as failures.
                    ASSERT_TRUE(d.prepare()) << name;
                    tqtest::AllocationCounter allocations;
                    d.process(audio.left.data(), audio.right.data(), audio.frames());
                    // Read before the checks, so nothing they or their messages allocate enters
                    // the count.
                    const long made = allocations.count();
                    allocations.pause();
                    EXPECT_EQ(made, 0) << name << " " << rate << " " << control << " " << value;
                    EXPECT_TRUE(finite(audio)) << name << " " << rate << " " << control << " " << value;
                }
            }
        }
    }
}

TEST(DelayFamily, TempoAndRateChangesWhileRunningStayFinite) {
    // Fast and slow tempos shorten and lengthen the tempo lines under running glides.
    for (const char* name : kClasses) {
        FxDriver d(44100.0f, 120.0, 200);
        std::string error;
        ASSERT_TRUE(d.create(name, error)) << error;
        // Even parameters start at 0.1 and odd ones at 0.9.
        for (int i = 0; i < d.effect()->paramCount; ++i)
            d.setParameter((unsigned)i, i % 2 ? 0.9f : 0.1f);
        d.setParameter(0, 1.0f, 30000);
        d.setDryWet(1.0f);
        // A beat goes from 22050 samples to 13230, then 66150; the rate change makes it 144000,
        // and 160 BPM cuts it to 36000.
        d.setTempo(200.0, 20000);
        d.setTempo(40.0, 40000);
        d.setSampleRate(96000.0f, 60000);
        d.setTempo(160.0, 80000);
        d.setDryWet(0.0f, 100000);
        d.setDryWet(0.6f, 120000);
        // Leaves 40000 frames after the last change, so its effect is checked too.
        Stereo audio(tqfx::noise(160000, 31, 1.0f), tqfx::noise(160000, 32, 1.0f));
        ASSERT_TRUE(d.render(audio));
        EXPECT_TRUE(finite(audio)) << name;
    }
}
