// The pitch and speed effects under stress: full-scale sines and noise, every parameter at 0 and
// at 1, at 44.1 to 192 kHz and with control intervals of 200 and 32. The output stays finite and
// bounded, and processing allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

TEST(PitchEffects, StayFiniteAndAllocateNothingUnderStress) {
    // Each row is an effect class with the attribute ids and values that choose its mode. A row
    // runs at 3 rates, 2 control intervals and 2 parameter values, so the 7 rows make 84 runs,
    // each with a new driver.
    struct Setup {
        const char* className;
        std::vector<std::pair<int, int>> attributes;
    };
    const Setup setups[] = {
        {"TQPitchDelayVortane", {{0, 0}, {1, 1}, {3, 4}}},
        {"TQPitchDelayVortane", {{0, 2}, {1, 2}, {3, 18}}},
        {"TQPitchDelay", {}},
        {"TQPitcher", {}},
        {"TQTapeFingerX", {{0, 0}}},
        {"TQTapeFingerX", {{0, 1}}},
        {"TQVinyl", {}},
    };
    for (const Setup& setup : setups) {
        for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
            for (int control : {200, 32}) {
                for (float value : {0.0f, 1.0f}) {
                    FxDriver d(rate, 120.0, control);
                    std::string error;
                    ASSERT_TRUE(d.create(setup.className, error)) << error;
                    for (const auto& [id, v] : setup.attributes)
                        d.setAttribute(id, v);
                    for (unsigned i = 0; i < (unsigned)d.effect()->paramCount; ++i)
                        d.setParameter(i, value);
                    // Triggers and gate changes on the way, and a dry/wet change.
                    d.setParameter(2, value == 0.0f ? 0.3f : 0.6f, (std::size_t)(rate * 0.1));
                    d.setParameter(3, 0.5f, (std::size_t)(rate * 0.2));
                    d.setDryWet(1.0f);
                    d.setDryWet(0.6f, (std::size_t)(rate * 0.3));
                    // Half a second leaves room after the last scheduled change at 0.3 s. At 44.1
                    // kHz that is 22050 frames, with changes near 4410, 8820 and 13230.
                    const std::size_t frames = (std::size_t)(rate * 0.5f);
                    std::vector<float> left = tqfx::sine(frames, rate, 97.0, 1.0f);
                    std::vector<float> right = tqfx::noise(frames, 11, 1.0f);
                    const std::vector<float> high = tqfx::sine(frames, rate, 5003.0, 1.0f);
                    // The left input jumps from 97 Hz to 5003 Hz at 0.25 s, between two of the
                    // changes, so one run covers both a low and a high pitch.
                    for (std::size_t k = frames / 2; k < frames; ++k)
                        left[k] = high[k];
                    // This has to come before the counter is created, so that setting up is not
                    // counted as processing.
                    ASSERT_TRUE(d.prepare()) << setup.className;
                    tqtest::AllocationCounter allocations;
                    d.process(left.data(), right.data(), frames);
                    // The count is read and then paused before the label is built, because strings
                    // and test messages may allocate themselves.
                    const long made = allocations.count();
                    allocations.pause();
                    const std::string where = std::string(setup.className) + " " + std::to_string((int)rate) + " " +
                                              std::to_string(control) + " " + std::to_string(value);
                    EXPECT_EQ(made, 0) << where;
                    // Processing worked in place, so the two input vectors now hold the output.
                    for (const std::vector<float>* out : {&left, &right}) {
                        const tqfx::FiniteReport report = tqfx::checkFinite(*out);
                        EXPECT_EQ(report.nan + report.infinite, 0u) << where;
                        // 12 dB is about four times in amplitude: gain above the full-scale input
                        // is accepted, runaway feedback is not.
                        EXPECT_LT(tqfx::peakDb(*out), 12.0) << where;
                    }
                }
            }
        }
    }
}
