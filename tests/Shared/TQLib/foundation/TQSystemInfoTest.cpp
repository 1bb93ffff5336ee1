/*
 * Pins the state a TQSystemInfo starts with, the way rate and tempo changes recompute its derived
 * timing values, its pitch tables, seed, instance numbers and module list, and the buffer registry
 * of TQMemoryManager. Floats are compared exactly, so a change in the order or precision of an
 * arithmetic step can fail a test even when the formula stays mathematically the same. Most tests
 * build their own context; the instance count and the seed's environment variable belong to the
 * process and outlast it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"

// Expected values computed independently with IEEE single-precision emulation (python3 struct).

TEST(TQSystemInfo, FreshContextHoldsDefaultsAt44100And120Bpm) {
    // Declared before sys, which keeps a pointer to it, so it is destroyed after sys.
    TQMemoryManager memory;
    TQSystemInfo sys(64, &memory, nullptr, nullptr);
    EXPECT_EQ(sys.tempo, 120.0);
    EXPECT_EQ(sys.samplesPerBeat, 22050.0f);
    EXPECT_EQ(sys.samplesPerBeatExact, 22050.0);
    // A beat divided by 200, the control length: 22050 / 200 = 110.25. The float field and its
    // Exact double are stored side by side and must change together.
    EXPECT_EQ(sys.samplesPerControl, 110.25f);
    EXPECT_EQ(sys.samplesPerControlExact, 110.25);
    // One float step above the float nearest 44.1. Multiplying by the float 0.001, itself slightly
    // too large, gives this value; dividing by 1000 would not.
    EXPECT_EQ(sys.samplesPerMs, 44.10000228881836f);
    EXPECT_EQ(sys.controlStepsPerMs, 0.22050000727176666f);
    EXPECT_EQ(sys.rateRatio, 1.0f);
    // 1024 / 44100, the default block size in seconds.
    EXPECT_EQ(sys.refBlockSeconds, 0.02321995422244072f);
    EXPECT_EQ(sys.refBlockSecondsAlt, 0.02321995422244072f);
    EXPECT_EQ(sys.twoPiOverRate, 0.00014247585204429924f);
    // 200 / 44100, the control length in seconds.
    EXPECT_EQ(sys.controlPeriod, 0.004535147454589605f);
    EXPECT_EQ(sys.rateOverTwoPi, 7018.73291015625f);
    EXPECT_EQ(sys.sampleRateInt, 44100);
    EXPECT_EQ(sys.blockSize, 1024);
    EXPECT_EQ(sys.controlLengthInt, 200);
    EXPECT_EQ(sys.voiceCount, 64.0f);
    EXPECT_EQ(sys.stepCount, -100.0f);
    EXPECT_EQ(sys.firstBlockFlag, 1.0f);
    EXPECT_EQ(sys.memoryManager, &memory);
    EXPECT_EQ(sys.chordAnalyser.root, 12);
    EXPECT_EQ(sys.chordAnalyser.chord, 11);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(sys.voiceOrder[i], 0);
        EXPECT_EQ(sys.voiceNotes[i], 0.0f);
        EXPECT_EQ(sys.voiceVelocities[i], 0.0f);
    }
    // Sixteen-byte alignment is what aligned four-float SIMD loads and stores require.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sys.voiceNotes) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sys.voicePitches) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sys.voiceVelocities) % 16, 0u);
}

// Index 36 is MIDI note 0, so A4, note 69, sits at 105. Each delta is the distance to the next
// semitone, ready for linear interpolation: 440.0023 x 0.0594631 = 26.1639.
TEST(TQSystemInfo, NoteFrequenciesAreRepeatedFloatProducts) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    struct Case {
        int index;
        float value;
        float delta;
    } cases[] = {
        {0, 1.021975040435791f, 0.06076984852552414f},  {36, 8.175814628601074f, 0.48615962266921997f},
        {105, 440.0023498535156f, 26.163923263549805f}, {163, 12543.955078125f, 745.9030151367188f},
        {193, 70959.421875f, 4219.47021484375f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sys.noteFrequencies[c.index].value, c.value) << c.index;
        EXPECT_EQ(sys.noteFrequencies[c.index].delta, c.delta) << c.index;
    }
    // Rounding errors build up over the repeated products, so A4 is slightly sharp. Computing each
    // note directly would give a different table.
    EXPECT_NE(sys.noteFrequencies[105].value, 440.0f);
}

// Index 128 stands for no transposition: 140 is 12 semitones up, a factor of 2, and 116 is 12
// down, a factor of 0.5. The ends reach 128 semitones either way.
TEST(TQSystemInfo, SemitoneFactorsArePowersOfTheTwelfthRootOfTwo) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(sys.semitoneFactors[128].value, 1.0f);
    EXPECT_EQ(sys.semitoneFactors[140].value, 2.0f);
    EXPECT_EQ(sys.semitoneFactors[116].value, 0.5f);
    EXPECT_EQ(sys.semitoneFactors[256].value, 1625.4986572265625f);
    EXPECT_EQ(sys.semitoneFactors[0].value, 0.0006151958368718624f);
    EXPECT_EQ(sys.semitoneFactors[255].delta, 91.232177734375f);
    // The last entry has no successor, so its delta is 0 and interpolating from it stays at its
    // value.
    EXPECT_EQ(sys.semitoneFactors[256].delta, 0.0f);
}

// Both limits, 11050 and 196000, are accepted. A rate outside them, or NaN, leaves the earlier
// rate and its derived values as they were.
TEST(TQSystemInfo, ApplySampleRateAcceptsOnlyItsRange) {
    struct Case {
        float rate;
        bool applied;
        float samplesPerBeat;
        float rateOverTwoPi;
    } cases[] = {
        {11049.9f, false, 22050.0f, 7018.73291015625f},
        {11050.0f, true, 5525.0f, 1758.662109375f},
        {196000.0f, true, 98000.0f, 31194.369140625f},
        {196000.1f, false, 22050.0f, 7018.73291015625f},
        {std::numeric_limits<float>::quiet_NaN(), false, 22050.0f, 7018.73291015625f},
    };
    for (const Case& c : cases) {
        // Built anew for each row, since an accepted rate would otherwise still be in place when a
        // rejected one is checked.
        TQSystemInfo sys(4, nullptr, nullptr, nullptr);
        sys.applySampleRate(c.rate);
        EXPECT_EQ(sys.sampleRate, c.applied ? c.rate : 44100.0f) << c.rate;
        EXPECT_EQ(sys.samplesPerBeat, c.samplesPerBeat) << c.rate;
        EXPECT_EQ(sys.rateOverTwoPi, c.rateOverTwoPi) << c.rate;
    }
}

// A new rate refreshes the derived values while the tempo stays at 120: 48000 / 2 = 24000 samples
// a beat, and 24000 / 200 = 120 a control step.
TEST(TQSystemInfo, ApplySampleRate48000WithEngineControlStep) {
    TQSystemInfo sys(64, nullptr, nullptr, nullptr);
    sys.applySampleRate(48000.0f);
    EXPECT_EQ(sys.sampleRateInt, 48000);
    EXPECT_EQ(sys.rateRatio, 1.088435411453247f);
    // As at 44100, the float 0.001 leaves the product one step above the exact 48.
    EXPECT_EQ(sys.samplesPerMs, 48.000003814697266f);
    EXPECT_EQ(sys.controlStepsPerMs, 0.24000000953674316f);
    EXPECT_EQ(sys.refBlockSeconds, 0.02133333310484886f);
    EXPECT_EQ(sys.twoPiOverRate, 0.00013089970161672682f);
    EXPECT_EQ(sys.controlPeriod, 0.00416666641831398f);
    EXPECT_EQ(sys.samplesPerBeatExact, 24000.0);
    EXPECT_EQ(sys.samplesPerControl, 120.0f);
}

TEST(TQSystemInfo, ApplyTempoUsesItsOwnOperationOrder) {
    // At 111 BPM, rate × 60 / bpm and rate / (bpm × 1/60) differ in the last bit.
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    sys.applyTempo(111.0);
    EXPECT_EQ(sys.tempo, 111.0);
    EXPECT_EQ(sys.samplesPerBeatExact, 23837.837837837837);
    // The rate is unchanged, yet the beat length moves by its last bit, because this call
    // recomputes it with the other expression. The result depends on which of the two calls came
    // last.
    sys.applySampleRate(44100.0f);
    EXPECT_EQ(sys.samplesPerBeatExact, 23837.83783783784);

    sys.applyTempo(140.0);
    EXPECT_EQ(sys.samplesPerBeat, 18900.0f);
    // 44100 x 60 / 140 = 18900 samples a beat, and 18900 / 200 = 94.5.
    EXPECT_EQ(sys.samplesPerControlExact, 94.5);
    EXPECT_EQ(sys.samplesPerControl, 94.5f);
}

// An instance takes the count as its number and then raises it, so numbers start at 0. Comparing
// with the count read beforehand keeps the test independent of the order in which tests run.
TEST(TQSystemInfo, InstanceNumbersCountUp) {
    // The count is the process's: it starts at 0 and goes on from what earlier tests made.
    const int32_t before = TQSystemInfo::getInstanceCount();
    EXPECT_GE(before, 0);
    TQSystemInfo first(4, nullptr, nullptr, nullptr);
    TQSystemInfo second(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(first.instanceNumber, before);
    EXPECT_EQ(second.instanceNumber, before + 1);
    EXPECT_EQ(TQSystemInfo::getInstanceCount(), before + 2);
}

// Only plain decimal digits that fit 32 bits fix the seed. 4294967296 is one too many and is
// refused, not wrapped to 0; a sign, a leading space or trailing letters are refused as well,
// though strtoul would take them. Refused text counts as unset.
TEST(TQSystemInfo, TheSeedVariableFixesTheGeneratorsStartElseTheClockDoes) {
    struct Case {
        const char* text;  // null: unset
        bool fixed;
        uint32_t seed;
    };
    // clang-format off
    const Case cases[] = {{"7", true, 7u},           {"0", true, 0u},        {"4294967295", true, 4294967295u},
                          {"4294967296", false, 0u}, {"-1", false, 0u},      {"12abc", false, 0u},
                          {"", false, 0u},           {" 5", false, 0u},      {nullptr, false, 0u}};
    // clang-format on
    for (const Case& c : cases) {
        // A std::string can't be built from a null pointer, so the unset row needs a text of its
        // own.
        const std::string label = c.text ? c.text : "(unset)";
        if (c.text)
            setenv(TQSystemInfo::kRandomSeedVariable, c.text, 1);
        else
            unsetenv(TQSystemInfo::kRandomSeedVariable);
        // The clock is read on both sides of the constructor because the second may change in
        // between; the seed must lie within the two readings.
        const uint32_t before = (uint32_t)std::time(nullptr);
        TQSystemInfo sys(4, nullptr, nullptr, nullptr);
        const uint32_t after = (uint32_t)std::time(nullptr);
        if (c.fixed) {
            EXPECT_EQ(sys.randomSeed, c.seed) << label;
        } else {
            EXPECT_GE(sys.randomSeed, before) << label;
            EXPECT_LE(sys.randomSeed, after) << label;
        }
    }
    // The environment is shared by the whole process, so the variable is cleared for the tests
    // that follow.
    unsetenv(TQSystemInfo::kRandomSeedVariable);
}

TEST(TQSystemInfo, InitModulesKeepOrderAndDuplicates) {
    TQSystemInfo sys(4, nullptr, nullptr, nullptr);
    // Made-up addresses that serve only for comparison. Neither addInitModule nor the destructor
    // of sys may follow them.
    auto* a = reinterpret_cast<TQInitInterface*>(0x10);
    auto* b = reinterpret_cast<TQInitInterface*>(0x20);
    sys.addInitModule(a);
    sys.addInitModule(b);
    sys.addInitModule(a);
    ASSERT_EQ(sys.initModules.size(), 3u);
    EXPECT_EQ(sys.initModules[1], b);
    EXPECT_EQ(sys.initModules[2], a);
}

// Ten bytes hold two floats and two bytes over. A reset to 0.5 writes only the whole floats and
// leaves the tail alone, while a reset to 0 clears all ten bytes. NaN is treated as 0.
TEST(TQMemoryManager, ResetOfATenByteBuffer) {
    struct Case {
        float resetValue;
        float firstTwo;
        unsigned char tail;
    } cases[] = {
        {0.5f, 0.5f, 0xAB},
        {0.0f, 0.0f, 0x00},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0x00},
    };
    for (const Case& c : cases) {
        alignas(16) unsigned char buffer[10];
        // A pattern other than zero shows which bytes reset() leaves untouched.
        std::memset(buffer, 0xAB, sizeof buffer);
        TQMemoryManager memory;
        memory.addResetMemory(buffer, 10);
        // The value is set on the entry after registration, and reset() reads it from there when
        // it runs.
        memory.entries[0].resetValue = c.resetValue;
        memory.reset();
        float f[2];
        std::memcpy(f, buffer, 8);
        EXPECT_EQ(f[0], c.firstTwo);
        EXPECT_EQ(f[1], c.firstTwo);
        EXPECT_EQ(buffer[8], c.tail);
        EXPECT_EQ(buffer[9], c.tail);
    }
}

// A buffer may be registered more than once. Erasing removes only its earliest entry, so from a,
// b, a the entries b and the 8-byte a remain.
TEST(TQMemoryManager, EraseFirstKeepsTheOrderOfTheRest) {
    int a, b;
    TQMemoryManager memory;
    memory.addResetMemory(&a, 4);
    memory.addResetMemory(&b, 4);
    // The size is only recorded here. This test must not call reset(), which would write 8 bytes
    // to a single int.
    memory.addResetMemory(&a, 8);
    memory.eraseFirst(&a);
    ASSERT_EQ(memory.entries.size(), 2u);
    EXPECT_EQ(memory.entries[0].buffer, &b);
    EXPECT_EQ(memory.entries[1].buffer, &a);
    EXPECT_EQ(memory.entries[1].bytes, 8u);
    // An address that was not registered matches no entry, and the list stays as it is.
    memory.eraseFirst(nullptr);
    EXPECT_EQ(memory.entries.size(), 2u);
}
