// The grain voice and its grain reader, on sources filled through setData.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/TQSystemInfo.h"
#include "samples/TQSamplerPlus.h"
#include "samples/TQSamplerPlusData.h"

namespace {

// A source of `frames` frames at `rate`: left[i] = f(i), right[i] = -f(i).
template <typename F>
void fill(TQSamplerPlusData& d, unsigned frames, F f, unsigned long rate = 44100) {
    float* l = TQSamplerPlusData::allocChannel(frames);
    float* r = TQSamplerPlusData::allocChannel(frames);
    for (unsigned i = 0; i < frames; ++i) {
        l[i] = f(i);
        r[i] = -f(i);
    }
    ASSERT_TRUE(d.setData(l, r, frames, rate));
}

class GrainVoice : public ::testing::Test {
protected:
    GrainVoice() : system(64, nullptr, nullptr, nullptr) {
        data.init(2);
        voice.init(0, &system, &data);
    }

    // Indices of the voice's active readers.
    std::vector<int> activeReaders() const {
        std::vector<int> out;
        for (uint64_t k = voice.firstReader; k < voice.firstReader + 16; ++k)
            if (data.readers[k].active)
                out.push_back(int(k));
        return out;
    }

    TQSystemInfo system;
    TQSamplerPlusData data;
    TQSamplerPlus voice;
};

}  // namespace

TEST_F(GrainVoice, DefaultsStartAGrainOf3528FramesEvery881Samples) {
    fill(data, 44100, [](unsigned) { return 1.0f; });
    std::vector<int> starts;
    std::vector<int> ends;
    std::vector<bool> was(16, false);
    float l, r;
    for (int t = 0; t < 8000; ++t) {
        voice.process(&l, &r, 1);
        for (int k = 0; k < 16; ++k) {
            const TQGrainReadKN& g = data.readers[size_t(k)];
            if (g.active && g.position == 1.0)
                starts.push_back(t);
            if (was[size_t(k)] && !g.active)
                ends.push_back(t);
            was[size_t(k)] = g.active;
        }
    }
    // The countdown drops by the block before the test: the first grain is due one sample early.
    const std::vector<int> wantStarts = {0, 880, 1761, 2642, 3523, 4404, 5285, 6166, 7047, 7928};
    EXPECT_EQ(starts, wantStarts);
    ASSERT_GE(ends.size(), 2u);
    EXPECT_EQ(ends[0], 3527);  // the grain's last sample (its position reaching 3528) is 0
    EXPECT_EQ(ends[1], 880 + 3527);
    EXPECT_EQ(activeReaders().size(), 4u);  // about four grains overlap
    EXPECT_EQ(data.readers[0].length, 3528u);
    EXPECT_EQ(data.readers[0].rangeEnd, 3528);
}

TEST_F(GrainVoice, GrainIsTheWindowedInterpolatedSample) {
    // A ramp: interpolation at fractional positions is exact, and the window shapes it.
    fill(data, 10000, [](unsigned i) { return float(i) / 10000.0f; });
    voice.position = 4000;
    voice.grainLength = 1000;
    voice.grainSpacing = 100000.0f;
    voice.setPitch(0.5);
    std::vector<float> l(1000), r(1000);
    voice.process(l.data(), r.data(), 200);  // pieces of the control interval
    voice.process(l.data() + 200, r.data() + 200, 800);
    for (int i = 0; i < 1000; ++i) {
        const double p = 0.5 * i;
        const double x = p / 1000.0 * 255.0;
        const int j = int(x);
        const double w =
            TQDSPWindow::sinewindow[j] + (TQDSPWindow::sinewindow[j + 1] - TQDSPWindow::sinewindow[j]) * (x - j);
        const double want = (4000.0 + p) / 10000.0 * w;
        ASSERT_NEAR(l[size_t(i)], want, 1e-5) << i;
        ASSERT_NEAR(r[size_t(i)], -want, 1e-5) << i;
    }
}

TEST_F(GrainVoice, NotReadyLeavesTheOutputsAlone) {
    float l[64], r[64];
    std::fill(l, l + 64, 7.0f);
    std::fill(r, r + 64, 7.0f);
    voice.process(l, r, 64);  // nothing loaded
    fill(data, 5000, [](unsigned) { return 1.0f; });
    data.ready.store(0);
    voice.process(l, r, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(l[i] == 7.0f && r[i] == 7.0f);
    EXPECT_EQ(data.inUse.load(), 0);
    EXPECT_TRUE(activeReaders().empty());
}

TEST_F(GrainVoice, PlainPlaybackRepeatsTheSampleAtThePosition) {
    fill(data, 5000, [](unsigned i) { return float(i); });
    voice.readersPerVoice = 0;
    voice.position = 10;
    float l[64], r[64];
    voice.process(l, r, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(l[i] == 10.0f && r[i] == -10.0f) << i;
    voice.processSampleNoReadyCheck(l, r);
    EXPECT_EQ(l[0], 10.0f);
    // Beyond the sample: untouched.
    voice.position = 5000;
    l[0] = 3.0f;
    voice.process(l, r, 64);
    EXPECT_EQ(l[0], 3.0f);
}

TEST_F(GrainVoice, GrainsStartAtTheCycleMapsEntries) {
    fill(data, 10000, [](unsigned) { return 1.0f; });
    data.cycleMap = new uint32_t[10001];
    for (uint32_t k = 0; k <= 10000; ++k)
        data.cycleMap[k] = k / 100 * 100 + 7;
    voice.grainLength = 500;
    struct Case {
        uint64_t position;
        double offset;
    };
    const Case cases[] = {
        {1234, 1207},   // the start of the cycle holding the position
        {9999, 9500},   // limited to frames - grain length
        {50000, 9500},  // beyond the last frame: the map's last entry, limited
    };
    float l[8], r[8];
    for (const Case& c : cases) {
        data.readers[0].active = false;
        voice.currentReader = 0;
        data.countdowns[0] = 0;
        voice.position = c.position;
        voice.process(l, r, 1);
        EXPECT_TRUE(data.readers[0].active);
        EXPECT_EQ(data.readers[0].offset, c.offset) << c.position;
    }
    data.cycleMap[9999] = 42;
    data.readers[0].active = false;
    voice.currentReader = 0;
    data.countdowns[0] = 0;
    voice.position = 50000;
    voice.process(l, r, 1);
    EXPECT_EQ(data.readers[0].offset, 42.0);
}

TEST_F(GrainVoice, SpacingBelowTheBlockStartsSeveralGrainsAtItsFirstSample) {
    fill(data, 20000, [](unsigned) { return 1.0f; });
    voice.grainSpacing = 9.0f;  // a grain every 10 samples
    float l[64], r[64];
    voice.process(l, r, 64);
    const auto active = activeReaders();
    ASSERT_EQ(active.size(), 7u);  // due at 0, 10, ... 60: all start at sample 0
    for (int k : active)
        EXPECT_EQ(data.readers[size_t(k)].position, 64.0);
    EXPECT_EQ(data.countdowns[0], 6);
    // Seven equal grains from the same place: seven times one grain.
    const double x = 32.0 / 3528.0 * 255.0;
    const int j = int(x);
    const double one =
        TQDSPWindow::sinewindow[j] + (TQDSPWindow::sinewindow[j + 1] - TQDSPWindow::sinewindow[j]) * (x - j);
    EXPECT_NEAR(l[32], 7.0 * one, 1e-5);
    EXPECT_GT(l[32], 0.0f);

    // A negative spacing still moves on by one sample per grain: due at 6 - 8, -1 and 0.
    voice.grainSpacing = -5.0f;
    voice.process(l, r, 8);
    EXPECT_EQ(activeReaders().size(), 10u);
    EXPECT_EQ(data.countdowns[0], 1);
}

TEST_F(GrainVoice, PitchAndFileRate) {
    fill(data, 20000, [](unsigned) { return 1.0f; });
    voice.setPitch(2.0);
    EXPECT_EQ(voice.pitch, 2.0);
    voice.setPitch(0.0);
    EXPECT_DOUBLE_EQ(voice.pitch, 0.1);
    voice.setPitch(2.0);
    voice.grainSpacing = 100000.0f;
    float l, r;
    int end = -1;
    for (int t = 0; t < 4000 && end < 0; ++t) {
        voice.process(&l, &r, 1);
        if (!data.readers[0].active)
            end = t;
    }
    EXPECT_EQ(end, 1763);  // (3527 + 1) / 2 - 1: half the samples of a grain at pitch 1

    TQSamplerPlusData slow;
    slow.init(1);
    fill(slow, 20000, [](unsigned) { return 1.0f; }, 22050);
    TQSamplerPlus v;
    v.init(0, &system, &slow);
    v.setPitch(1.0);
    EXPECT_NEAR(v.pitch, 0.5, 1e-6);
    v.setPitch(3.0);
    EXPECT_NEAR(v.pitch, 1.5, 1e-6);
}

TEST_F(GrainVoice, GrainReaderEndsWhenItsNextPositionReachesTheLength) {
    fill(data, 100, [](unsigned) { return 1.0f; });
    TQGrainReadKN g = data.readers[0];
    g.setSize(4);
    g.length = 4;
    g.increment = 1.0;
    g.offset = 10;
    g.position = 0;
    g.active = true;
    float l[8], r[8];
    std::fill(l, l + 8, 9.0f);
    g.blockProcess(l, r, 8);
    EXPECT_FALSE(g.active);
    EXPECT_EQ(g.position, 4.0);
    EXPECT_EQ(l[0], TQDSPWindow::sinewindow[0]);
    EXPECT_GT(l[1], 0.0f);
    EXPECT_GT(l[2], 0.0f);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(l[i], 0.0f) << i;

    // The same by single samples through the voice.
    voice.grainLength = 4;
    voice.grainSpacing = 100000.0f;
    std::vector<float> out;
    for (int t = 0; t < 6; ++t) {
        voice.processSampleNoReadyCheck(l, r);
        out.push_back(l[0]);
    }
    EXPECT_GT(out[1], 0.0f);
    EXPECT_GT(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_FALSE(data.readers[0].active);
    EXPECT_EQ(data.readers[0].position, 4.0);
}

TEST_F(GrainVoice, GrainsThatCannotFitAndVoicesWithoutReadersStaySilent) {
    fill(data, 3000, [](unsigned) { return 1.0f; });
    float l[64], r[64];
    // The default grain (3528 frames) is longer than this sample: no grain starts.
    voice.process(l, r, 64);
    EXPECT_TRUE(activeReaders().empty());
    EXPECT_EQ(l[0], 0.0f);

    // A voice beyond the source's two voices.
    TQSamplerPlus stray;
    stray.init(5, &system, &data);
    stray.grainLength = 100;
    std::fill(l, l + 64, 7.0f);
    stray.process(l, r, 64);
    EXPECT_EQ(l[0], 0.0f);
    stray.processSampleNoReadyCheck(l, r);
    EXPECT_EQ(l[0], 0.0f);

    // More than 16 readers per voice count as 16: voice 0 never touches voice 1's readers.
    voice.grainLength = 100;
    voice.grainSpacing = 0.0f;
    voice.readersPerVoice = 40;
    data.countdowns[0] = 0;
    voice.process(l, r, 64);
    EXPECT_EQ(activeReaders().size(), 16u);
    for (size_t k = 16; k < 32; ++k)
        EXPECT_FALSE(data.readers[k].active);
}

TEST_F(GrainVoice, LongBlocksAreRenderedInPiecesOfTheScratchSize) {
    fill(data, 20000, [](unsigned i) { return std::sin(float(i) * 0.01f); });
    TQSamplerPlusData other;
    other.init(1);
    fill(other, 20000, [](unsigned i) { return std::sin(float(i) * 0.01f); });
    TQSamplerPlus pieces;
    pieces.init(0, &system, &other);
    voice.grainSpacing = pieces.grainSpacing = 150.0f;
    voice.position = pieces.position = 5000;
    std::vector<float> a(1000), ar(1000), b(1000), br(1000);
    voice.process(a.data(), ar.data(), 1000);  // the scratch holds 200
    for (int i = 0; i < 1000; i += 200)
        pieces.process(b.data() + i, br.data() + i, 200);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ar, br);
}

// Overlapping grains keep the channels apart. A grain every 800 samples, 3200 long, at pitch 1 from
// one place: all grains are in phase for sines whose period divides 800, so each output is its own
// channel's sine times the sum of four sine windows, whose mean is 4 x 2/pi.
TEST_F(GrainVoice, OverlappingGrainsKeepEachChannelToItsOwnOutput) {
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        int periods[2];  // left, right source sine in samples; 0 is silence
    };
    const Case cases[] = {{{40, 0}}, {{0, 16}}, {{40, 16}}};
    const double a = 0.5;
    const double want = a * 8.0 / kPi;
    auto sine = [&](int p, unsigned i) {
        return p == 0 ? 0.0f : float(a * std::sin(2.0 * kPi * (i % unsigned(p)) / p));
    };
    // The amplitude of the sine of period p in x, a whole number of periods long.
    auto amplitude = [&](const std::vector<float>& x, int p) {
        double re = 0.0, im = 0.0;
        for (size_t t = 0; t < x.size(); ++t) {
            re += x[t] * std::cos(2.0 * kPi * double(t % size_t(p)) / p);
            im += x[t] * std::sin(2.0 * kPi * double(t % size_t(p)) / p);
        }
        return 2.0 * std::hypot(re, im) / double(x.size());
    };
    for (const Case& c : cases) {
        TQSamplerPlusData source;
        source.init(1);
        float* l = TQSamplerPlusData::allocChannel(10000);
        float* r = TQSamplerPlusData::allocChannel(10000);
        for (unsigned i = 0; i < 10000; ++i) {
            l[i] = sine(c.periods[0], i);
            r[i] = sine(c.periods[1], i);
        }
        ASSERT_TRUE(source.setData(l, r, 10000, 44100));
        TQSamplerPlus v;
        v.init(0, &system, &source);
        v.position = 2000;
        v.grainLength = 3200;
        v.grainSpacing = 799.0f;
        // 4000 samples once the first grain has ended: whole periods of the windows' sum and both sines.
        std::vector<float> out[2];
        float sample[2];
        for (int t = 0; t < 8000; ++t) {
            v.process(&sample[0], &sample[1], 1);
            for (int ch = 0; ch < 2 && t >= 4000; ++ch)
                out[ch].push_back(sample[ch]);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int p : c.periods) {
                if (p == 0)
                    continue;
                EXPECT_NEAR(amplitude(out[ch], p), p == c.periods[ch] ? want : 0.0, 1e-3)
                    << "periods " << c.periods[0] << "/" << c.periods[1] << ", output " << ch << ", period " << p;
            }
    }
}

// Four voices play on one thread while the editor loads, deactivates and re-loads the source.
TEST(SamplerPlusThreads, VoicesPlayWhileTheEditorReplacesTheSource) {
    TQSystemInfo system(64, nullptr, nullptr, nullptr);
    TQSamplerPlusData data;
    data.init(4);
    data.analysisMode = 4;
    TQSamplerPlus voices[4];
    for (int v = 0; v < 4; ++v) {
        voices[v].init(v, &system, &data);
        voices[v].grainLength = 300;
        voices[v].grainSpacing = 40.0f;
        voices[v].position = uint64_t(100 * v);
    }
    auto fillSource = [&](unsigned frames, float level) {
        float* l = TQSamplerPlusData::allocChannel(frames);
        for (unsigned i = 0; i < frames; ++i)
            l[i] = level;
        if (data.setData(l, nullptr, frames, 44100))
            return true;
        TQSamplerPlusData::freeChannel(l);  // not taken
        return false;
    };
    ASSERT_TRUE(fillSource(2000, 0.25f));

    std::atomic<bool> done{false};
    std::atomic<long> blocks{0}, nonFinite{0};
    std::thread audio([&] {
        float l[128], r[128];
        for (uint64_t block = 0; !done.load(); ++block) {
            for (TQSamplerPlus& v : voices) {
                v.position = (block * 37 + v.voiceIndex * 500) % 4000;  // beyond the sample at times
                std::fill(l, l + 128, 0.0f);  // a source that is not ready leaves them as they are
                std::fill(r, r + 128, 0.0f);
                v.process(l, r, 128);
                for (int i = 0; i < 128; ++i)
                    if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                        nonFinite.fetch_add(1);
            }
            blocks.fetch_add(1);
            // A host's audio thread is idle between its blocks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    long refused = 0;
    for (unsigned round = 0; std::chrono::steady_clock::now() < until; ++round) {
        refused += !fillSource(400 + round % 1500, 0.5f);
        data.setActive(false);
        data.setActive(true);  // no file: stays empty
        refused += !fillSource(3000 - round % 1000, 1.0f);
    }
    done.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0);
    // The editor gives up only when a voice holds the source for 2 s.
    EXPECT_EQ(refused, 0);  // a voice never holds the source for long
}
