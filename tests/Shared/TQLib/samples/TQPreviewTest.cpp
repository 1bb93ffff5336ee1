// The preview player: the sync computation, straight and grain playback measured on the output,
// its setting, and the ends of long and short files.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "samples/TQPreview.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit stereo WAV file of the given samples (clipped to -1..1).
fs::path writeWav(const std::string& name, const std::vector<float>& left, const std::vector<float>& right,
                  uint32_t rate = 44100) {
    static const fs::path dir = tqtest::makeTempDir("preview");
    std::string bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        bytes.push_back((char)v);
        bytes.push_back((char)(v >> 8));
    };
    const uint32_t data = (uint32_t)left.size() * 4u;
    bytes += "RIFF";
    u32(36 + data);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    bytes += "data";
    u32(data);
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (float v : {left[i], right[i]}) {
            const float c = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
            u16((uint32_t)(uint16_t)(int16_t)std::lrint(c * 32767.0f));
        }
    }
    const fs::path p = dir / name;
    tqtest::writeFile(p, bytes);
    return p;
}

std::vector<float> tone(std::size_t frames, double hz, float amplitude = 0.5f) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * (float)std::sin(2.0 * M_PI * hz * (double)i / 44100.0);
    return x;
}

// Frequency from the rising zero crossings between two indices.
double crossingHz(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = (double)(i - 1) + (double)x[i - 1] / (double)(x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++count;
            last = at;
        }
    }
    return count > 0 ? 44100.0 * count / (last - first) : 0.0;
}

std::string storedSetting() {
    char text[16] = "absent";
    TQRegistry(TQLIB::getApplicationName()).getkeyvalue(TQPreview::kSyncedSetting, text, sizeof text);
    return text;
}

}  // namespace

TEST(TQPreview, SyncFitsTheFileIntoWholeSpans) {
    const struct {
        std::size_t frames;
        float speed, advance;
    } cases[] = {
        {176400, 1.0f, 2.0002f},  // two spans of 88200 at 1.5: one bar, v 1.0
        {88200, 0.75f, 1.5002f},
        {1000, 0.5f + 250.0f / 88200.0f, 2.0f * (0.5f + 250.0f / 88200.0f) + 0.0002f},
    };
    for (const auto& c : cases) {
        const std::vector<float> x(c.frames, 0.25f);
        const fs::path file = writeWav("sync" + std::to_string(c.frames) + ".wav", x, x);
        TQPreview p;
        p.synced = true;
        ASSERT_EQ(p.play(file.c_str()), 1);
        EXPECT_TRUE(p.playing);
        EXPECT_EQ(p.frames, (int)c.frames);
        EXPECT_FLOAT_EQ(p.speed, c.speed) << c.frames;
        EXPECT_FLOAT_EQ(p.advance, c.advance) << c.frames;
    }
    // calcspeed from speed 1.0 (divisor 2): 176400 frames are 88200 / 88200 + 0.499 -> 1 span.
    const std::vector<float> x(176400, 0.25f);
    TQPreview p;
    p.synced = true;
    ASSERT_EQ(p.play(writeWav("calc.wav", x, x).c_str()), 1);
    EXPECT_EQ(p.calcspeed(), 1);
    EXPECT_FLOAT_EQ(p.speed, 1.0f);
    p.setspeed(0.25f);  // divisor 2 - 4 x 0.25 = 1: 176400 / 88200 + 0.499 -> 2 spans
    EXPECT_EQ(p.calcspeed(), 2);
    EXPECT_FLOAT_EQ(p.speed, 0.75f);
    p.setspeed(0.5f);
    EXPECT_FLOAT_EQ(p.advance, 1.0002f);

    // No file: nothing changes.
    TQPreview idle;
    idle.setspeed(0.6f);
    EXPECT_EQ(idle.calcspeed(), 0);
    EXPECT_EQ(idle.speed, 0.6f);
    EXPECT_FLOAT_EQ(idle.advance, 1.2002f);
}

TEST(TQPreview, StraightPlaybackWritesTheFileAndEnds) {
    const std::vector<float> l = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, -0.8f, 0.9f, -1.0f};
    std::vector<float> r = l;
    for (float& v : r)
        v = -v;
    TQPreview p;
    p.synced = false;
    ASSERT_EQ(p.play(writeWav("ten.wav", l, r).c_str()), 1);
    std::vector<float> outL(16, 7.0f), outR(16, 7.0f);
    p.process(outL.data(), outR.data(), 16);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(outL[(std::size_t)i], l[(std::size_t)i], 1e-4f) << i;  // 16-bit
        EXPECT_NEAR(outR[(std::size_t)i], r[(std::size_t)i], 1e-4f) << i;  // 16-bit
    }
    for (int i = 10; i < 16; ++i) {
        EXPECT_EQ(outL[(std::size_t)i], 7.0f);
        EXPECT_EQ(outR[(std::size_t)i], 7.0f);
    }
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.frames, 0);
    EXPECT_EQ(p.left, nullptr);
    std::fill(outL.begin(), outL.end(), 7.0f);
    p.process(outL.data(), outR.data(), 16);  // idle: nothing
    EXPECT_EQ(outL, std::vector<float>(16, 7.0f));

    // Files that cannot be read leave the player idle.
    const fs::path junk = tqtest::makeTempDir("junk") / "x.wav";
    tqtest::writeFile(junk, "RIFF----WAVEjunk");
    EXPECT_EQ(p.play(junk.c_str()), 0);
    EXPECT_EQ(p.play((junk.parent_path() / "missing.wav").c_str()), 0);
    EXPECT_EQ(p.play(nullptr), 0);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.frames, 0);
}

TEST(TQPreview, SyncedToneLastsHalfAsLongAtItsPitch) {
    // Four seconds of 440 Hz synced (one bar: advance 2.0002): about two seconds out, still 440 Hz.
    const std::vector<float> x = tone(176400, 440.0);
    TQPreview p;
    p.synced = true;
    ASSERT_EQ(p.play(writeWav("tone.wav", x, x).c_str()), 1);
    std::vector<float> outL, outR;
    std::vector<float> l(512), r(512);
    while (p.playing && outL.size() < 400000) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        p.process(l.data(), r.data(), 512);
        outL.insert(outL.end(), l.begin(), l.end());
        outR.insert(outR.end(), r.begin(), r.end());
    }
    EXPECT_FALSE(p.playing);
    EXPECT_NEAR((double)outL.size(), 88200.0, 3000.0);
    // Within each grain (before its crossfade) the pitch is the file's.
    EXPECT_NEAR(crossingHz(outL, 2, 600), 440.0, 2.0);
    EXPECT_NEAR(crossingHz(outL, 2, outL.size() - 2000), 440.0, 10.0);
    double peak = 0.0;
    for (float v : outL) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, (double)std::fabs(v));
    }
    EXPECT_LT(peak, 0.51);
    EXPECT_GT(peak, 0.45);
}

TEST(TQPreview, TheSettingChoosesTheModeAndIsWrittenBack) {
    TQRegistry settings(TQLIB::getApplicationName());
    for (const char* stored : {"1", "0", "7"}) {
        ASSERT_TRUE(settings.setkeyvalue(TQPreview::kSyncedSetting, stored));
        {
            TQPreview p;
            EXPECT_EQ(p.synced, std::string(stored) == "1") << stored;
        }
        EXPECT_EQ(storedSetting(), std::string(stored) == "1" ? "1" : "0") << stored;
    }
    {
        TQPreview p;
        p.synced = true;
    }
    EXPECT_EQ(storedSetting(), "1");
}

TEST(TQPreview, LongFilesEndAndShortFilesCrossfadeInside) {
    // Beyond 2^24 frames a single-precision position would stop moving and never end.
    {
        TQPreview p;
        p.synced = false;
        const int frames = (1 << 24) + 6;
        p.left = new float[(std::size_t)frames]();
        p.right = new float[(std::size_t)frames]();
        p.frames = frames;
        p.playing = true;
        p.grainStart = (double)(1 << 24);
        std::vector<float> l(16, 7.0f), r(16, 7.0f);
        p.process(l.data(), r.data(), 16);
        EXPECT_FALSE(p.playing);
        EXPECT_EQ(l[5], 0.0f);
        EXPECT_EQ(l[6], 7.0f);
    }

    // A short file played with the grain timing of an earlier one: the crossfade source of a
    // grain three times the file's length ahead is brought into the file.
    const std::vector<float> longer = tone(10000, 300.0);
    std::vector<float> shortL(1000), shortR(1000);
    for (std::size_t i = 0; i < 1000; ++i) {
        shortL[i] = (float)i / 2000.0f;
        shortR[i] = -shortL[i];
    }
    TQPreview p;
    p.synced = true;
    ASSERT_EQ(p.play(writeWav("long.wav", longer, longer).c_str()), 1);
    std::vector<float> l(801, 0.0f), r(801, 0.0f);
    p.process(l.data(), r.data(), 801);  // one sample of grain, then 800 of the next
    ASSERT_EQ(p.phase, 800.0);
    ASSERT_EQ(p.play(writeWav("short.wav", shortL, shortR).c_str()), 1);
    p.setspeed(1.0f);
    const double phase = p.phase;
    const std::vector<float> heldL(p.left, p.left + 1000);
    std::vector<float> outL(100, 0.0f), outR(100, 0.0f);
    p.process(outL.data(), outR.data(), 100);
    // The first sample: phase 800, 1862 samples before the grain's end, inside the 2000-sample
    // crossfade, whose source lies at trunc(2662 x 2.0002 - 1862) = 3462: 462 in the file.
    const double rest = 2662.0 - phase;
    const long j = (long)std::trunc(2662.0 * (double)p.advance - rest) % 1000;
    ASSERT_EQ(j, 462);
    const float w = (float)((2000.0 - rest) / 2000.0);
    EXPECT_FLOAT_EQ(outL[0], w * heldL[(std::size_t)j] + (1.0f - w) * heldL[800]);
    for (float v : outL)
        EXPECT_TRUE(std::isfinite(v));
}
