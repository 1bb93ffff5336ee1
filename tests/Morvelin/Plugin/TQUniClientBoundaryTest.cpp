// The engine at its boundaries: preset records that are not finite or not in range, input samples
// that are not finite, the last-resort silencing of a block, the floating-point mode of a block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Plugin/state/TQUniMemoryChunk.h"
#include "TQEngineRender.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using rendertest::Render;
using rendertest::transport;

namespace {

int32_t cellAt(const std::vector<unsigned char>& b, size_t i) {
    int32_t v;
    std::memcpy(&v, b.data() + i * 4, 4);
    return v;
}

std::vector<unsigned char> savedBytes(TQUniClient& e) {
    TQChunk c;
    e.save(c, 0, nullptr);
    return std::vector<unsigned char>(c.getCells(), c.getCells() + c.getByteSize());
}

// The cell of the first value of the record with this snapshot id (records start at cell 9:
// five header cells, the offset and three version cells), or 0.
size_t recordValueCell(const std::vector<unsigned char>& b, int snapId) {
    size_t i = 9;
    while (i + 1 < b.size() / 4 && cellAt(b, i) != -1) {
        const int32_t n = cellAt(b, i + 1);
        if (cellAt(b, i) == snapId)
            return i + 2;
        i += 2 + (size_t)n;
    }
    return 0;
}

void putFloat(std::vector<unsigned char>& b, size_t cell, float v) { std::memcpy(b.data() + cell * 4, &v, 4); }

bool loadBytes(TQUniClient& e, std::vector<unsigned char> bytes) {
    TQChunk c;
    c.setData(bytes.data(), bytes.size());
    return e.loadChunk(c, 0, true, true, false, false);
}

struct Level {
    double peak = 0.0;
    bool finite = true;
};

Level measure(const std::vector<float>& l, const std::vector<float>& r, size_t from = 0, size_t to = SIZE_MAX) {
    Level m;
    for (size_t i = from; i < std::min(l.size(), to); ++i) {
        m.finite &= std::isfinite(l[i]) && std::isfinite(r[i]);
        m.peak = std::max({m.peak, (double)std::fabs(l[i]), (double)std::fabs(r[i])});
    }
    return m;
}

std::vector<float> noiseBurst(size_t n, uint32_t seed, float amp) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = amp * ((float)(seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    return v;
}

}  // namespace

// Records that are not finite numbers take the table's default; finite ones outside the row's
// range are clamped to it (0..1 for levels, switches and choices, the menu for indexes); array
// values that are not finite take the array's defaults and others keep their units.
TEST(UniClientBoundary, PresetRecordsAreKeptFiniteAndInsideTheirRanges) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    std::vector<unsigned char> bytes = savedBytes(e);

    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Snapshot id, identifier, record, value expected after the load (defaults and ranges as
    // the parameter table lists them).
    struct Case {
        int snap, id;
        float record, expected;
    } cases[] = {
        {104, 0, nan, 1.0f},       // "Dry Wet": default 1
        {95, 54, 1e30f, 1.0f},     // "Rev Color"
        {102, 57, inf, 0.5f},      // "Del Feedback": default 0.5
        {103, 58, 2.0f, 1.0f},     // "Del Color"
        {3, 1, -inf, 0.7f},        // "FX Level": default 0.7
        {4, 2, -1.0f, 0.0f},       // "Grain Pan"
        {92, 60, -1e30f, 0.0f},    // "DW Env Delay"
        {115, 59, nan, 1.0f},      // "DW Env Time"
        {94, 53, 7.5f, 1.0f},      // "Rev Size"
        {96, 55, -0.25f, 0.0f},    // "Rev Tail"
        {97, 51, inf, 1.0f},       // "Reso": default 1
        {98, 50, 1e30f, 1.0f},     // "Cutoff"
        {100, 52, nan, 0.5f},      // "Filter D W"
        {101, 56, -inf, 0.4949f},  // "Del Rate"
        {57, 4, 3.0f, 1.0f},       // "Density"
        {59, 6, nan, 0.4349f},     // "Grain Size"
        {62, 7, -5.0f, 0.0f},      // "Speed"
        {63, 10, 1e30f, 1.0f},     // "Pitch"
        {1, 67, nan, 1.0f},        // "Buffer Size" (choice 6): default 1
        {58, 5, 40.0f, 1.0f},      // "DMode" (choice 3)
        {72, 21, nan, 0.0f},       // "Reverb Mode" (switch)
        {157, 34, -1e30f, 0.0f},   // "Mod Amount 1"
        {20, 89, 1e30f, 1.0f},     // "Radius"
        {169, 323, 1e30f, 5.0f},   // "DelayMode c": modes 0..5
        {174, 322, nan, 1.0f},     // "Reverb Mode" (index): default 1
        {99, 331, -7.0f, 0.0f},    // "Filters": types 0..3
        {69, 317, 9.0f, 7.0f},     // "Scale": scales and "MIDI Arp", 0..7
        {172, 315, inf, 1.0f},     // "EnvTrigger": default 1
        {126, 302, 1e30f, 7.0f},   // "Mod Source 1 c": sources 0..7
        {184, 325, 3.0f, 3.0f},    // "HarvRetrigger": in range, kept
        {121, 63, 0.25f, 0.25f},   // "Enhance": in range, kept
    };
    for (const Case& c : cases) {
        const size_t at = recordValueCell(bytes, c.snap);
        ASSERT_GT(at, 0u) << c.snap;
        ASSERT_EQ(cellAt(bytes, at - 1), 1) << c.snap;
        putFloat(bytes, at, c.record);
    }
    // Array records: moon "x" (pixels, defaults 721.5, 917.75, ...) and flight "speed" (0.5).
    const size_t moonX = recordValueCell(bytes, 6);
    const size_t speed = recordValueCell(bytes, 16);
    ASSERT_GT(moonX, 0u);
    ASSERT_GT(speed, 0u);
    putFloat(bytes, moonX + 2, nan);
    putFloat(bytes, moonX + 3, -inf);
    putFloat(bytes, moonX + 4, 1500.0f);  // a pixel coordinate keeps its unit
    putFloat(bytes, speed + 2, inf);

    ASSERT_TRUE(loadBytes(e, bytes));
    for (const Case& c : cases)
        EXPECT_EQ(e.storedValue(c.id), c.expected) << "record " << c.snap << " = " << c.record;
    const float* x = e.state.orbit.x.data;
    EXPECT_EQ(x[0], 721.5f);
    EXPECT_EQ(x[1], 917.75f);
    EXPECT_EQ(x[2], 1500.0f);
    EXPECT_EQ(e.state.flight.speed.data[0], 0.5f);

    // The state plays: finite output, the last resort never needed.
    r.play(0.0, 120.0);
    const auto in = noiseBurst(88200, 7, 0.5f);
    std::vector<float> oL, oR;
    r.render(in, in, oL, oR, 512);
    const Level m = measure(oL, oR);
    EXPECT_TRUE(m.finite);
    EXPECT_EQ(e.nonFiniteBlocks.load(), 0u);

    // A saved session goes through its own reader unchanged.
    const auto again = savedBytes(e);
    Render fresh(44100.0f);
    ASSERT_TRUE(loadBytes(*fresh.engine, again));
    EXPECT_EQ(savedBytes(*fresh.engine), again);
}

// The twelve modulation sources (302 "Mod Source 1 c" to 313 "Mod Source 12 c") at the last
// entry of their menu, "Key Range" at index 6: each loads back into a fresh engine as saved.
TEST(UniClientBoundary, ModulationSourcesAtTheirMenusLastEntryLoadBackAsSaved) {
    Render saved(44100.0f);
    for (int id = 302; id <= 313; ++id)
        saved.engine->setParameter(id, 6.0f);
    Render fresh(44100.0f);
    ASSERT_TRUE(loadBytes(*fresh.engine, savedBytes(*saved.engine)));
    for (int id = 302; id <= 313; ++id)
        EXPECT_EQ(fresh.engine->storedValue(id), 6.0f) << "Mod Source " << id - 301;
}

// Input samples that are not finite numbers count as 0, in the normal path, in blocks longer than
// the input copies and through the bypass; the sine after them is heard.
TEST(UniClientBoundary, NonFiniteInputCountsAsSilence) {
    for (bool bypassed : {false, true}) {
        SCOPED_TRACE(bypassed ? "bypassed" : "processing");
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamDryWet, 0.0f);  // "Dry Wet" all dry: the input is what comes out
        if (bypassed)
            e.setBypass(true);
        r.play(0.0, 120.0);
        const size_t n = 44100;
        auto in = rendertest::sine(n, 440.0f, 44100.0f, 0.5f);
        for (size_t i = 2000; i < 2100; ++i)
            in[i] = std::nanf("");
        in[3000] = INFINITY;
        in[3001] = -INFINITY;
        std::vector<float> oL, oR;
        r.render(in, in, oL, oR, 2048);  // longer than the 512-sample input copies
        const Level all = measure(oL, oR);
        EXPECT_TRUE(all.finite);
        EXPECT_EQ(e.nonFiniteInputs.load(), 2u * 102u);
        const double after = rendertest::rms(oL, 22050);
        EXPECT_GT(after, 0.5 * 0.7071 * 0.5) << "the sine is heard after the burst";
        EXPECT_EQ(e.nonFiniteBlocks.load(), 0u);
    }
}

// Samples that are not finite on one channel count as 0 on that channel alone: the other plays on
// untouched, processing or bypassed, in blocks longer than the input copies and in blocks of 37
// samples, where 2256 and 3736 each end a block that holds no other such sample.
TEST(UniClientBoundary, NonFiniteInputOnOneChannelLeavesTheOtherAlone) {
    const size_t n = 8192;
    for (int blockSize : {2048, 37})
        for (int bad : {0, 1}) {
            for (bool bypassed : {false, true}) {
                SCOPED_TRACE(std::to_string(blockSize) + "-sample blocks, " + (bad ? "right" : "left") +
                             (bypassed ? ", bypassed" : ", processing"));
                std::vector<float> in[2] = {rendertest::sine(n, 440.0f, 44100.0f, 0.5f),
                                            rendertest::sine(n, 660.0f, 44100.0f, 0.3f)};
                std::vector<float> clean[2] = {in[0], in[1]};
                for (size_t i : {2000, 2040, 2099, 2256, 3000, 3001, 3736}) {
                    in[bad][i] = i == 3000 ? INFINITY : (i == 3001 ? -INFINITY : std::nanf(""));
                    clean[bad][i] = 0.0f;
                }
                Render r(44100.0f);
                TQUniClient& e = *r.engine;
                e.setParameter(kParamFxLevel, 0.0f);  // no grain is heard: the engine plays the dry path
                e.setParameter(kParamDryWet, 0.0f);
                if (bypassed)
                    e.setBypass(true);
                std::vector<float> out[2];
                r.render(in[0], in[1], out[0], out[1], blockSize);  // 2048: the 512-sample input copies take parts
                EXPECT_EQ(e.nonFiniteInputs.load(), 7u);
                EXPECT_EQ(e.nonFiniteBlocks.load(), 0u);
                for (int c = 0; c < 2; ++c) {
                    // Bypassed, the input once the 441-sample crossfade is over; else the dry path.
                    const std::vector<float> expected = bypassed ? clean[c] : rendertest::dryOutput(clean[c]);
                    for (size_t i = bypassed ? 441 : 0; i < n; ++i)
                        ASSERT_NEAR(out[c][i], expected[i], 1e-6f) << "channel " << c << " sample " << i;
                }
            }
        }
}

// A block whose output holds a value that is not finite is replaced by silence and counted; the
// recursive states are cleared, so the next block plays again.
TEST(UniClientBoundary, ANonFiniteBlockBecomesSilenceAndTheNextPlaysAgain) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamDryWet, 0.5f);
    e.setParameter(kParamFilterDW, 1.0f);  // filter fully wet
    r.play(0.0, 120.0);
    const auto in = rendertest::sine(4096, 440.0f, 44100.0f, 0.5f);
    std::vector<float> oL, oR;
    r.render(in, in, oL, oR, 512);
    ASSERT_TRUE(measure(oL, oR).finite);

    // States that hold a value that is not a number would repeat it for good.
    e.filterFx.band[0][0] = std::nanf("");
    e.filterFx.low[0][1] = INFINITY;
    e.reverbFx.tank.fbL = std::nanf("");
    e.dcBlockerState[1] = std::nanf("");
    if (e.state.delay.line.size > 100)
        e.state.delay.line.data[100] = std::nanf("");
    const auto block = rendertest::sine(512, 440.0f, 44100.0f, 0.5f);
    r.render(block, block, oL, oR, 512);
    EXPECT_EQ(e.nonFiniteBlocks.load(), 1u);
    for (size_t i = 0; i < oL.size(); ++i) {
        ASSERT_EQ(oL[i], 0.0f) << i;
        ASSERT_EQ(oR[i], 0.0f) << i;
    }
    EXPECT_EQ(e.dcBlockerState[1], 0.0f);

    const auto rest = rendertest::sine(44100, 440.0f, 44100.0f, 0.5f);
    r.render(rest, rest, oL, oR, 512);
    const Level m = measure(oL, oR);
    EXPECT_TRUE(m.finite);
    EXPECT_EQ(e.nonFiniteBlocks.load(), 1u);
    EXPECT_GT(rendertest::rms(oL, 4410), 0.01) << "sound is back within 100 ms";
}

namespace {

struct Effects {
    float reverbMode, delayMode, colour, reverbSend;
};

// A one-beat recording on the host's beats of a noise burst one second long, then silence, with
// the delay at full feedback.
// Finite and its peak per second.
struct EffectsRun {
    bool finite = true;
    std::vector<double> peaks;
};

EffectsRun renderEffects(const Effects& c, size_t seconds, uint32_t* lastResort) {
    Render r(44100.0f, 99);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamReverbModeMenu, c.reverbMode);
    e.setParameter(kParamDelayModeC, c.delayMode);
    e.setParameter(kParamDelFeedback, 1.0f);  // "Del Feedback" full
    e.setParameter(kParamDelColor, c.colour);
    e.setParameter(kParamDelRate, 0.2f);
    e.setParameter(kParamDelay, 1.0f);  // "Delay" send
    e.setParameter(kParamReverb, c.reverbSend);
    e.setParameter(kParamDryWet, 1.0f);
    e.setParameter(kParamRecTriggerMode, 0.0f);  // record on the host's beats
    e.setParameter(kParamSlicePosition, 0.0f);
    e.setParameter(kParamMidiSlice, 0.0f);
    e.setParameter(kParamBufferSize, 0.4f);  // a recording of one beat
    r.play(0.0, 120.0);
    auto in = noiseBurst(44100, 3, 0.8f);
    in.resize(seconds * 44100, 0.0f);
    std::vector<float> oL, oR;
    r.render(in, in, oL, oR, 512);
    EffectsRun run;
    for (size_t k = 0; k < seconds; ++k) {
        const Level m = measure(oL, oR, k * 44100, (k + 1) * 44100);
        run.finite &= m.finite;
        run.peaks.push_back(m.peak);
    }
    *lastResort = e.nonFiniteBlocks.load();
    return run;
}

}  // namespace

// The last resort is never needed by the sound as written: each reverb algorithm, and each delay
// mode at full feedback, the modes with cross-feed also with the brightest colour.
TEST(UniClientBoundary, NormalRendersNeverNeedTheLastResort) {
    std::vector<Effects> cases;
    for (float rev : {0.0f, 1.0f, 2.0f})
        cases.push_back({rev, 5.0f, 0.5f, 1.0f});
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        cases.push_back({1.0f, mode, 0.5f, 1.0f});
    for (float mode : {4.0f, 5.0f})
        cases.push_back({1.0f, mode, 1.0f, 1.0f});
    for (const Effects& c : cases) {
        SCOPED_TRACE("reverb " + std::to_string(c.reverbMode) + ", delay mode " + std::to_string(c.delayMode) +
                     ", colour " + std::to_string(c.colour));
        uint32_t lastResort = 0;
        const EffectsRun run = renderEffects(c, 2, &lastResort);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.peaks[1], 0.001) << "the effects sound after the burst";
        EXPECT_EQ(lastResort, 0u);
    }
}

// Delay modes 5 and 4 at full feedback with the brightest colour keep ringing with a loop gain
// above 1, as written: the output stays finite, the last resort is not needed, and the level
// settles (the peak of the tenth second is printed).
TEST(UniClientBoundary, BrightDelayAtFullFeedbackSettlesFinite) {
    for (float mode : {5.0f, 4.0f}) {
        SCOPED_TRACE("delay mode " + std::to_string(mode));
        uint32_t lastResort = 0;
        const EffectsRun run = renderEffects({1.0f, mode, 1.0f, 0.0f}, 10, &lastResort);
        EXPECT_TRUE(run.finite);
        EXPECT_EQ(lastResort, 0u);
        EXPECT_LT(run.peaks[9], 4.0);
        std::printf(
            "delay mode %.0f, full feedback, colour 1: peak %.3f in the ninth second, %.3f (%.2f dBFS) in "
            "the tenth\n",
            mode, run.peaks[8], run.peaks[9], 20.0 * std::log10(std::max(run.peaks[9], 1e-30)));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The block runs with flush-to-zero and denormals-are-zero and gives the caller its mode back,
// rounding bits included.
TEST(UniClientBoundary, BlocksFlushDenormalsAndRestoreTheCallersMode) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    static unsigned seen = 0;
    e.proc.controlObserver = [](void*, int32_t) { seen = _mm_getcsr(); };
    const unsigned saved = _mm_getcsr();
    const unsigned caller = (saved & ~0x8040u) | 0x6000u;  // round toward zero, no FTZ or DAZ
    _mm_setcsr(caller);
    std::vector<float> l(256, 1e-39f), rr(256, 1e-39f);  // denormal input
    float* io[2] = {l.data(), rr.data()};
    e.processReplacing(io, io, 256);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(seen & 0x8040u, 0x8040u);
    EXPECT_EQ(seen & 0x6000u, 0x6000u);
    EXPECT_EQ(after, caller);
}
#endif
