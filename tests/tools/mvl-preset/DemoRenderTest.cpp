// The render that scripts/run makes: the host plays the built-in demo phrase through the product
// bundle with the demo preset. Also the start state it replaces (silent until a low MIDI note
// starts a recording) and the preset tool's settings arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "support/WavFile.h"

namespace {

// The command's output, errors included.
tqtest::CommandResult run(const std::string& command) { return tqtest::runCommand(command + " 2>&1"); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

using Wav = tqtest::WavData;

// Root mean square of one channel from second `from` to second `to`.
double rms(const Wav& w, int channel, double from, double to) {
    const size_t frames = w.samples.size() / (size_t)w.channels;
    const size_t a = std::min(frames, (size_t)(from * w.rate));
    const size_t b = std::min(frames, (size_t)(to * w.rate));
    if (b <= a)
        return 0.0;
    double s = 0.0;
    for (size_t i = a; i < b; ++i) {
        const double v = w.samples[i * (size_t)w.channels + (size_t)channel];
        s += v * v;
    }
    return std::sqrt(s / (double)(b - a));
}

bool allFinite(const Wav& w) {
    for (float v : w.samples)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Renders the demo phrase (6 s, stereo, 44.1 kHz, 120 BPM playing from 0) with extra options.
Wav render(const std::string& options) {
    const auto dir = tqtest::makeTempDir("render");
    const std::string out = (dir / "out.wav").string();
    const tqtest::CommandResult r = run(quoted(MORVELIN_HOST_PROGRAM) + " render --bundle " +
                                        quoted(MORVELIN_PRODUCT_BUNDLE) + " --out " + quoted(out) + " " + options);
    EXPECT_EQ(r.status, 0) << r.out;
    Wav w = tqtest::readWavFile(out);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.samples.size(), 6u * 44100u * 2u);
    return w;
}

std::string tool(const std::string& args) { return quoted(MVL_PRESET_TOOL) + " " + args; }

}  // namespace

TEST(DemoRender, TheDemoPresetGivesAGrainCloudAfterTwoSeconds) {
    const Wav w = render("--preset " + quoted(MVL_DEMO_PRESET));
    ASSERT_FALSE(w.samples.empty());
    EXPECT_TRUE(allFinite(w));
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(rms(w, c, 2.0, 6.0), 0.01) << c;
        EXPECT_GT(rms(w, c, 1.0, 2.0), 0.01) << c;  // the one-beat recording is ready at 0.5 s
    }
}

TEST(DemoRender, TheStartStateRecordsOnlyAfterALowMidiNote) {
    // Full wet and nothing recorded: once the dry/wet envelope has risen the output is silent.
    const Wav idle = render("");
    ASSERT_FALSE(idle.samples.empty());
    EXPECT_TRUE(allFinite(idle));
    for (int c = 0; c < 2; ++c) {
        EXPECT_GT(rms(idle, c, 0.0, 0.5), 0.01) << c;  // the dry intro
        EXPECT_LT(rms(idle, c, 1.5, 6.0), 1e-6) << c;
    }
    // A note at or above 36 is no recorder trigger while "MIDI Slice" is on; a lower one is, once
    // the first record length (4 beats, 2 s) has passed.
    const auto dir = tqtest::makeTempDir("midi");
    const std::string high = (dir / "high.txt").string(), low = (dir / "low.txt").string();
    tqtest::writeFile(high, "2.1 on 1 60 100\n2.3 off 1 60 0\n");
    tqtest::writeFile(low, "2.1 on 1 30 100\n2.3 off 1 30 0\n");
    const Wav highNote = render("--midi " + quoted(high));
    const Wav lowNote = render("--midi " + quoted(low));
    ASSERT_FALSE(highNote.samples.empty());
    ASSERT_FALSE(lowNote.samples.empty());
    EXPECT_TRUE(allFinite(lowNote));
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(rms(highNote, c, 1.5, 6.0), 1e-6) << c;
        EXPECT_LT(rms(lowNote, c, 1.5, 2.0), 1e-6) << c;
        EXPECT_GT(rms(lowNote, c, 2.2, 6.0), 0.01) << c;
    }
}

TEST(DemoRender, PresetToolSavesWithSettingsAndRefusesMalformedOnes) {
    const auto dir = tqtest::makeTempDir("tool");
    const std::string set = (dir / "set.tqpe").string();
    ASSERT_EQ(run(tool("save " + quoted(set) + " 229=0 67=0.4 88=0")).status, 0);
    const tqtest::CommandResult dumped = run(tool("dump " + quoted(set)));
    ASSERT_EQ(dumped.status, 0) << dumped.out;
    // Records by snapshot identifier: 1 "Buffer Size", 110 the recorder trigger, 185 "MIDI Slice".
    EXPECT_NE(dumped.out.find("\nrecord 1 n 1 first 0.4\n"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("\nrecord 110 n 1 first 0\n"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("\nrecord 185 n 1 first 0\n"), std::string::npos) << dumped.out;
    EXPECT_EQ(tqtest::readFile(MVL_DEMO_PRESET).size(), tqtest::readFile(set).size());

    // A value is a number from 0 to 1, as a host sets it; the ends are values.
    for (const char* end : {"0", "1"}) {
        ASSERT_EQ(run(tool("save " + quoted(set) + " 67=" + end)).status, 0) << end;
        const tqtest::CommandResult ended = run(tool("dump " + quoted(set)));
        EXPECT_NE(ended.out.find(std::string("\nrecord 1 n 1 first ") + end + "\n"), std::string::npos) << ended.out;
    }

    const std::string notSetting = "' is not ID=VALUE (ID 0 to 523)\n", range = " must be a number from 0 to 1\n";
    const struct {
        const char* setting;
        std::string says;  // after "mvl-preset: '"
    } bad[] = {
        {"229", "229" + notSetting},
        {"=1", "=1" + notSetting},
        {"x=1", "x=1" + notSetting},
        {"229=", "229=" + notSetting},
        {"-1=0", "-1=0" + notSetting},
        {"524=0", "524=0" + notSetting},
        {"229=abc", "229=abc': the value abc" + range},
        {"229=0.5x", "229=0.5x': the value 0.5x" + range},
        {"0=-0.5", "0=-0.5': the value -0.5" + range},
        {"0=1.5", "0=1.5': the value 1.5" + range},
        {"0=1.0000001", "0=1.0000001': the value 1.0000001" + range},
        {"0=-1e-30", "0=-1e-30': the value -1e-30" + range},
        {"0=1e30", "0=1e30': the value 1e30" + range},
        {"229=nan", "229=nan': the value nan" + range},
        {"0=inf", "0=inf': the value inf" + range},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.setting);
        const std::string out = (dir / "bad.tqpe").string();
        const tqtest::CommandResult r = run(tool("save " + quoted(out) + " " + quoted(c.setting)));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out.rfind("mvl-preset: '" + c.says, 0), 0u) << r.out;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
