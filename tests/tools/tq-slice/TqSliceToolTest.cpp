// tq-slice on files made by sox: marker lists of the three methods, a rendered slice read back by
// soxi, and the exit codes of bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return tqtest::shellQuote(p.string()); }

tqtest::CommandResult tool(const std::string& args) {
    return tqtest::runCommand(tqtest::shellQuote(TQ_SLICE_TOOL) + " " + args + " 2>&1");
}

// 16000 frames of a 440 Hz tone at 44.1 kHz, 16-bit stereo.
fs::path tone(const fs::path& dir) {
    const fs::path p = dir / "tone.wav";
    EXPECT_EQ(tqtest::runCommand("sox -r 44100 -n -c 2 -b 16 " + q(p) + " synth 16000s sine 440 vol 0.5").exitCode, 0);
    return p;
}

TEST(TqSliceTool, MarkersOfEqualSlicing) {
    const fs::path dir = tqtest::makeTempDir("tqslice");
    const auto r = tool("markers " + q(tone(dir)) + " --math");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string want = "17 markers\n";
    for (int k = 0; k < 16; ++k)
        want += std::to_string(k * 1000) + "\n";
    want += "15999\n";
    EXPECT_EQ(r.out, want);

    const auto rnd = tool("markers " + q(dir / "tone.wav") + " --rand");
    ASSERT_EQ(rnd.exitCode, 0) << rnd.out;
    EXPECT_EQ(rnd.out.substr(0, 11), "17 markers\n");
    EXPECT_EQ(tool("markers " + q(dir / "tone.wav") + " --rand").out, rnd.out);  // the same start seed each run
}

TEST(TqSliceTool, PlayWritesTheSlice) {
    const fs::path dir = tqtest::makeTempDir("tqslice");
    const fs::path in = tone(dir), out = dir / "slice.wav";
    // Slice 3 runs from 3000 to 4000: 999 frames, rendered in blocks of 200 samples.
    for (const char* pitch : {"0", "-12"}) {
        const auto r = tool("play " + q(in) + " " + q(out) + " --math --slice 3 --pitch " + pitch);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(tqtest::runCommand("soxi -s " + q(out)).out, "1000\n") << pitch;
        EXPECT_EQ(tqtest::runCommand("soxi -c " + q(out)).out, "2\n");
    }
    // An octave up, the source runs out after half the samples.
    ASSERT_EQ(tool("play " + q(in) + " " + q(out) + " --math --slice 3 --pitch 12").exitCode, 0);
    EXPECT_EQ(tqtest::runCommand("soxi -s " + q(out)).out, "600\n");
    const std::string stats = tqtest::runCommand("sox " + q(out) + " -n stat 2>&1").out;
    EXPECT_NE(stats.find("Maximum amplitude"), std::string::npos);
}

// A 16-bit stereo WAV file of `frames` frames of a steady tone at any sample rate, written byte by
// byte (tools refuse rates that low).
fs::path toneAt(const fs::path& dir, uint32_t rate, uint32_t frames) {
    auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(char((v >> (8 * i)) & 0xff));
    };
    std::string s = "RIFF";
    put(s, 36 + frames * 4, 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 1, 2);
    put(s, 2, 2);
    put(s, rate, 4);
    put(s, rate * 4, 4);
    put(s, 4, 2);
    put(s, 16, 2);
    s += "data";
    put(s, frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t v = (i / 10) % 2 ? 8000u : uint32_t(65536 - 8000);
        put(s, v, 2);
        put(s, v, 2);
    }
    const fs::path p = dir / ("tone" + std::to_string(rate) + ".wav");
    tqtest::writeFile(p, s);
    return p;
}

TEST(TqSliceTool, PlayRefusesRatesThatWouldStretchASliceWithoutBound) {
    // 4000 frames (16 KB): equal slice 0 holds 249 frames. At 8000 Hz it lasts 249 * 44100 / 8000
    // = 1372 samples: seven blocks of 200. At 1 Hz it would last 11 million samples.
    const fs::path dir = tqtest::makeTempDir("tqslice");
    const struct {
        uint32_t rate;
        int exitCode;
        const char* samples;
    } cases[] = {{1, 1, nullptr}, {7999, 1, nullptr}, {8000, 0, "1400\n"}};
    for (const auto& c : cases) {
        const fs::path in = toneAt(dir, c.rate, 4000), out = dir / ("slice" + std::to_string(c.rate) + ".wav");
        const auto r = tool("play " + q(in) + " " + q(out) + " --math --slice 0");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.rate << ": " << r.out;
        if (c.samples) {
            EXPECT_EQ(tqtest::runCommand("soxi -s " + q(out)).out, c.samples);
        } else {
            EXPECT_EQ(r.out.rfind("tq-slice: ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(" " + std::to_string(c.rate) + " Hz is below 8000 Hz"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(TqSliceTool, BadInput) {
    const fs::path dir = tqtest::makeTempDir("tqslice");
    const fs::path in = tone(dir);
    struct Case {
        std::string args;
        int exitCode;
    } cases[] = {
        {"markers " + q(dir / "missing.wav") + " --math", 1},
        {"markers " + q(in), 2},
        {"markers " + q(in) + " --math --rand", 2},
        {"markers " + q(in) + " --sens 2", 2},
        {"play " + q(in) + " " + q(dir / "o.wav") + " --math", 2},
        {"play " + q(in) + " " + q(dir / "o.wav") + " --math --slice 16", 2},
        {"play " + q(in) + " " + q(dir / "last.wav") + " --math --slice 15", 0},  // the last of 16 plays
        {"play " + q(in) + " " + q(dir / "o.mp3") + " --math --slice 1", 1},
        {"play " + q(in) + " " + q(dir / "o.wav") + " --sens 0 --slice 1", 1},  // a steady tone has no slices
        {"frobnicate x", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool(c.args).exitCode, c.exitCode) << c.args;
    EXPECT_FALSE(fs::exists(dir / "o.wav"));
}

// An output that cannot be written is told with the file and the system's reason.
TEST(TqSliceTool, AnOutputThatCannotBeWrittenIsToldWithItsReason) {
    const fs::path dir = tqtest::makeTempDir("tqslice");
    const fs::path in = tone(dir);
    fs::create_directory(dir / "folder.wav");
    struct Case {
        fs::path out;
        const char* reason;
    } cases[] = {{dir / "none" / "o.wav", "No such file or directory"}, {dir / "folder.wav", "Is a directory"}};
    for (const Case& c : cases) {
        const auto r = tool("play " + q(in) + " " + q(c.out) + " --math --slice 1");
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        EXPECT_EQ(r.out, "tq-slice: cannot write '" + c.out.string() + "': " + c.reason + "\n");
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.wav"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.wav"));
}

}  // namespace
