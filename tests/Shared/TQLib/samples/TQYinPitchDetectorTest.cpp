// Period detection: the whole-sample cycle analysis and the streaming detector.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/TQSystemInfo.h"
#include "samples/TQYinPitchDetector.h"
#include "support/AllocationCounter.h"

namespace {

// One period of a sine of `period` frames, repeated exactly.
std::vector<float> repeatedSine(size_t frames, int period, float amplitude = 0.8f) {
    std::vector<float> cycle(static_cast<size_t>(period));
    for (int i = 0; i < period; ++i)
        cycle[size_t(i)] = amplitude * float(std::sin(2.0 * M_PI * i / period));
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = cycle[i % size_t(period)];
    return s;
}

constexpr int32_t kUnwritten = -77;

std::vector<int32_t> analyse(const std::vector<float>& s, uint32_t mode, float rate) {
    std::vector<int32_t> map(s.size(), kUnwritten);
    doYinAnalyse(s.data(), map.data(), s.size(), mode, rate);
    return map;
}

}  // namespace

TEST(YinAnalyse, BlockConstantsAreTruncatedSinglePrecisionProducts) {
    // 44100 x 0.013786848 is 607.99999... in double precision; the single-precision product is 608.
    const TQYinBlock a = yinBlockConstants(44100.0f);
    EXPECT_EQ(a.W, 608u);
    EXPECT_EQ(a.L, 1216u);
    EXPECT_EQ(a.m, 30u);
    EXPECT_FLOAT_EQ(a.q, 13.0f);
    const TQYinBlock b = yinBlockConstants(48000.0f);
    EXPECT_EQ(b.W, 661u);
    EXPECT_EQ(b.L, 1322u);
    EXPECT_EQ(b.m, 32u);
    EXPECT_EQ(yinBlockConstants(50.0f).W, 0u);
}

TEST(YinAnalyse, RepeatedWaveformGivesItsCycleStarts) {
    const size_t frames = 20000;
    const auto map = analyse(repeatedSine(frames, 100), 0, 44100.0f);
    // Cycles of 100 frames from 0 until the next block would not fit (position >= frames - 1216).
    const int32_t end = int32_t(((frames - 1216 + 99) / 100) * 100);
    for (size_t i = 0; i < frames; ++i) {
        const int32_t want = int32_t(i) < end ? int32_t(i / 100) * 100 : end;
        ASSERT_EQ(map[i], want) << "frame " << i;
    }
    EXPECT_GE(end, int32_t(frames) - 1217);
}

TEST(YinAnalyse, SmallestLagAndShortSamplesGiveNoCycle) {
    struct Case {
        const char* what;
        float rate;
        int period;
        size_t frames;
        bool cycles;
    };
    const Case cases[] = {
        {"lag m at 44.1 kHz", 44100.0f, 30, 8000, false},     {"lag m + 1 at 44.1 kHz", 44100.0f, 31, 8000, true},
        {"lag m at 48 kHz", 48000.0f, 32, 8000, false},       {"lag m + 1 at 48 kHz", 48000.0f, 33, 8000, true},
        {"L frames at 44.1 kHz", 44100.0f, 100, 1216, false}, {"L + 1 frames at 44.1 kHz", 44100.0f, 100, 1217, true},
        {"L frames at 48 kHz", 48000.0f, 100, 1322, false},   {"L + 1 frames at 48 kHz", 48000.0f, 100, 1323, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto map = analyse(repeatedSine(c.frames, c.period), 0, c.rate);
        bool allZero = true;
        for (int32_t v : map)
            allZero = allZero && v == 0;
        EXPECT_EQ(allZero, !c.cycles);
        if (c.cycles) {
            EXPECT_EQ(map[size_t(c.period)], c.period);
        }
    }
}

TEST(YinAnalyse, SilenceAndRatesWithoutBlocksGiveAZeroMap) {
    const std::vector<float> silence(30000, 0.0f);
    for (uint32_t mode : {0u, 2u, 7u}) {
        const auto map = analyse(silence, mode, 44100.0f);
        for (int32_t v : map)
            ASSERT_EQ(v, 0) << "mode " << mode;
    }
    // A rate too low for one block is not analysed (and does not hang).
    const auto map = analyse(repeatedSine(5000, 100), 0, 50.0f);
    for (int32_t v : map)
        ASSERT_EQ(v, 0);

    // A sample shorter than one block at a very high rate (a block of 22 M samples at 800 MHz)
    // allocates nothing: its scratch follows the sample, not the rate.
    const std::vector<float> shortSample = repeatedSine(100, 10);
    std::vector<int32_t> cycleMap(shortSample.size(), -1);
    tqtest::AllocationCounter allocations;
    doYinAnalyse(shortSample.data(), cycleMap.data(), shortSample.size(), 0, 8.0e8f, nullptr);
    EXPECT_EQ(allocations.count(), 0);
    allocations.pause();
    EXPECT_EQ(cycleMap, std::vector<int32_t>(shortSample.size(), 0));
}

TEST(YinAnalyse, QuietBlocksAreSkippedButEveryEntryLiesInTheSample) {
    // Sound, a silent middle of several blocks, sound again.
    auto s = repeatedSine(40000, 100);
    std::fill(s.begin() + 12000, s.begin() + 26000, 0.0f);
    for (uint32_t mode : {1u, 3u}) {
        SCOPED_TRACE(mode);
        const auto map = analyse(s, mode, 44100.0f);
        for (size_t i = 0; i < map.size(); ++i)
            ASSERT_TRUE(map[i] >= 0 && map[i] < int32_t(map.size())) << "frame " << i << " holds " << map[i];
        if (mode == 1) {
            EXPECT_EQ(map[150], 100);
            EXPECT_LE(map[20000], 20000);
            EXPECT_EQ(map[30050], map[30000] + (30050 - map[30000]) / 100 * 100);
        }
    }
}

TEST(YinAnalyse, SpreadingSevenCyclesOverOneHundredThousandFrames) {
    const int32_t cycles[7] = {0, 900, 1700, 2600, 3100, 4000, 4800};
    std::vector<int32_t> map(100000, kUnwritten);
    yinSpreadCycles(cycles, 7, map.data(), map.size());
    for (size_t i = 0; i < 14285; ++i)
        ASSERT_EQ(map[i], 0);
    size_t at = 14285;
    for (int k = 1; k <= 6; ++k) {
        const size_t run = k < 6 ? 14286 : 14285;
        for (size_t i = 0; i < run; ++i)
            ASSERT_EQ(map[at + i], cycles[k]) << "run " << k << " entry " << i;
        at += run;
    }
    EXPECT_EQ(at, map.size());

    // Through the analysis: a 100-frame waveform spread has the first cycle's length of zeros.
    const auto spread = analyse(repeatedSine(20000, 100), 2, 44100.0f);
    const size_t n = (20000 - 1216 + 99) / 100;  // cycles found
    const size_t per = 20000 / n;
    EXPECT_EQ(spread[per - 1], 0);
    EXPECT_EQ(spread[per], 100);
    EXPECT_EQ(spread[per + per], 100);
    EXPECT_EQ(spread[per + per + 1], 200);
}

// ---- streaming detector ----

class YinDetector : public ::testing::Test {
protected:
    YinDetector() : context(64, nullptr, nullptr, nullptr) { detector.init(&context); }

    void feed(const std::vector<float>& s) { detector.process(s.data(), unsigned(s.size())); }

    TQSystemInfo context;
    TQYinPitchDetector detector;
};

TEST_F(YinDetector, SineGivesAMultipleOfItsPeriod) {
    EXPECT_EQ(detector.N, 4410u);
    const float period = detector.process(repeatedSine(44100, 300).data(), 44100);
    ASSERT_GT(period, 0.0f);
    const float multiple = period / 300.0f;
    EXPECT_NEAR(period, std::round(multiple) * 300.0f, 0.5f);
    EXPECT_EQ(context.detectedPeriod, period);
    EXPECT_LT(context.detectionError, 0.05f);
}

TEST_F(YinDetector, CrossingsCloserThan33SamplesToTheReferenceDoNotReplaceIt) {
    auto run = [](size_t negatives) {
        std::vector<float> s(negatives, -0.5f);
        s.push_back(0.5f);
        return s;
    };
    feed(run(1));  // first crossing, 2 samples after the start
    EXPECT_EQ(detector.currentSlot, 1u);
    EXPECT_EQ(detector.referenceSlot, 0u);
    feed(run(10));  // 13 samples after the start
    EXPECT_EQ(detector.currentSlot, 2u);
    EXPECT_EQ(detector.referenceSlot, 0u);
    feed(run(40));  // 54 samples after the start
    EXPECT_EQ(detector.currentSlot, 3u);
    EXPECT_EQ(detector.referenceSlot, 3u);
    EXPECT_EQ(detector.sinceReference, 1u);
}

TEST_F(YinDetector, AcceptsDistancesFrom201AndKeepsAPeriodWithin4) {
    // Two crossings `distance` apart, the later one the reference; the next crossing searches.
    auto search = [&](int32_t distance, float period) {
        detector.reset();
        std::fill(detector.ring, detector.ring + detector.N + 1, 0.0f);
        detector.crossing[0] = 100;
        detector.crossing[1] = 100 + distance;
        detector.level[0] = 0.5f;
        detector.level[1] = 0.5f;
        detector.currentSlot = 1;
        detector.referenceSlot = 1;
        detector.sinceReference = 40;
        detector.inSegment = 40;
        detector.writePosition = uint32_t(100 + distance + 40);
        detector.previousSample = -0.5f;
        detector.period = period;
        std::fill(std::begin(detector.difference), std::end(detector.difference), 0.0f);
        context.detectedPeriod = -1.0f;
        const float x = 0.5f;
        return detector.process(&x, 1);
    };
    EXPECT_EQ(search(200, 0.0f), 0.0f);
    EXPECT_EQ(context.detectedPeriod, -1.0f);
    EXPECT_EQ(search(201, 0.0f), 201.0f);
    EXPECT_EQ(context.detectedPeriod, 201.0f);
    EXPECT_EQ(search(201, 198.0f), 198.0f);  // within 4: kept
    EXPECT_EQ(search(201, 197.0f), 201.0f);  // 4 away: replaced
}

TEST_F(YinDetector, CountZeroReturnsThePeriodAndTouchesNothing) {
    feed(repeatedSine(3000, 300));
    detector.period = 123.0f;
    const uint32_t position = detector.writePosition;
    const float previous = detector.previousSample;
    EXPECT_EQ(detector.process(nullptr, 0), 123.0f);
    EXPECT_EQ(detector.writePosition, position);
    EXPECT_EQ(detector.previousSample, previous);
}

TEST_F(YinDetector, LongSilenceAfterCloseCrossingsAtTheRingsEndStaysInTheRing) {
    // Reference near the ring's end, two more crossings within 33 samples, then no crossing for
    // more than a whole ring: the comparison positions must wrap as often as needed.
    const size_t n = detector.N;
    std::vector<float> s(3 * n, 0.5f);
    s[n - 34] = -1.0f;
    s[n - 4] = -1.0f;
    s[n - 2] = -1.0f;
    feed(s);
    EXPECT_EQ(detector.currentSlot, 3u);
    EXPECT_EQ(detector.referenceSlot, 1u);
}

TEST_F(YinDetector, NewRingAfterARateChange) {
    feed(repeatedSine(10000, 300));
    context.applySampleRate(22050.0f);
    detector.alloc();
    EXPECT_EQ(detector.N, 2205u);
    EXPECT_LT(detector.writePosition, detector.N);
    for (int32_t c : detector.crossing)
        EXPECT_LT(c, int32_t(detector.N));
    feed(repeatedSine(10000, 300));  // runs inside the new ring (ASan)
}
