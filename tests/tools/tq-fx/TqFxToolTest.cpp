// tq-fx run as a child process; its WAV output read back with sox.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/aaxhost/AudioFile.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Drives the command-line tool as its users do and judges it by exit code, printed text and the
// samples it renders. tool() runs one command line and folds stderr into the captured text, so a
// failed check can show the tool's own message. Rendered files come back through readWithSox() as
// two float channels, which nonZero() reduces to the sample positions of the echoes, compared
// exactly with positions worked out by hand. writeStereo() makes the input where a test needs a
// file instead of a generated impulse.
tqtest::CommandResult tool(const std::string& args) {
    // The arguments reach the shell as they are, so one string can hold several options; a caller
    // must quote any path it puts in.
    return tqtest::runCommand(tqtest::shellQuote(TQ_FX_TOOL) + " " + args + " 2>&1");
}

// Both channels grow together, one entry per sample frame, so an index is a position in samples at
// the file's rate.
struct Samples {
    std::vector<float> left, right;
};

// The samples as sox decodes them (its text format: time, then one column per channel).
Samples readWithSox(const fs::path& wav) {
    // sox's own warnings are dropped to keep them out of the rows. If sox prints nothing, both
    // channels come back empty and the callers' size or echo checks fail.
    const auto r = tqtest::runCommand("sox " + tqtest::shellQuote(wav.string()) + " -t dat - 2>/dev/null");
    Samples s;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        // The text format opens with header lines that start with a semicolon; they hold no
        // samples.
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream fields(line);
        double t, l, rr;
        // The time is read only to step over it. A row must have two sample columns to count, so a
        // mono file would give no samples at all.
        if (fields >> t >> l >> rr) {
            s.left.push_back((float)l);
            s.right.push_back((float)rr);
        }
    }
    return s;
}

// Returns positions, not values, in rising order. The magnitude is tested, so an inverted echo
// counts too, while residue below 0.01 is ignored.
std::vector<std::size_t> nonZero(const std::vector<float>& x, float threshold = 0.01f) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= threshold)
            at.push_back(i);
    return at;
}

// Interleaves the channels as left, right, left, right. The length is taken from left, so right
// must be at least as long. ASSERT_TRUE needs a function that returns void, and on failure it
// leaves only this helper: the calling test is marked failed but runs on.
void writeStereo(const fs::path& path, double rate, const std::vector<float>& left, const std::vector<float>& right) {
    platform::aaxhost::AudioBuffer b;
    b.channels = 2;
    b.sampleRate = rate;
    for (std::size_t i = 0; i < left.size(); ++i) {
        b.samples.push_back(left[i]);
        b.samples.push_back(right[i]);
    }
    std::string error;
    ASSERT_TRUE(platform::aaxhost::writeAudioFile(path.string(), b, error)) << error;
}

}  // namespace

TEST(TqFxTool, ImpulseResponseOfTheDelayReadsBackWithSox) {
    const auto dir = tqtest::makeTempDir("fx");
    const auto ir = dir / "ir.wav";
    const auto r = tool(
        "render TQDelay --impulse --seconds 3 --drywet 1 --param 0=0.25 --param 1=0 --param 2=0 "
        "--param 3=0 --out " +
        tqtest::shellQuote(ir.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // soxi reads the header only; the strings below match its column layout, spaces included.
    const auto info = tqtest::runCommand("soxi " + tqtest::shellQuote(ir.string()) + " 2>/dev/null");
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos);
    // 3 s x 44100 = 132300 frames: the length is what --seconds asks for, with no tail added after
    // it.
    EXPECT_NE(info.out.find("132300 samples"), std::string::npos);
    EXPECT_NE(info.out.find("32-bit Floating Point"), std::string::npos);
    // Decodes all the audio and throws it away, which checks the data behind the header as well.
    EXPECT_EQ(tqtest::runCommand("sox " + tqtest::shellQuote(ir.string()) + " -n stat 2>/dev/null").exitCode, 0);
    const Samples s = readWithSox(ir);
    // Must stop the test on a mismatch, because sample 22049 is indexed directly below.
    ASSERT_EQ(s.left.size(), 132300u);
    // The only echo: (N - 1) x 0.25 with N = 88200 (120 BPM, 44.1 kHz).
    EXPECT_EQ(nonZero(s.left), std::vector<std::size_t>{22049});
    // 88199 x 0.25 = 22049.75, and the fraction is dropped. A single entry also shows that the
    // impulse at sample 0 is not mixed into the output.
    EXPECT_EQ(nonZero(s.right), std::vector<std::size_t>{22049});
    EXPECT_NEAR(s.left[22049], 1.0f, 1e-6f);
    // Written under a temporary name: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
}

TEST(TqFxTool, ContainerPlaysItsSelectedDelayWetOnly) {
    const auto dir = tqtest::makeTempDir("fxbox");
    const auto out = dir / "box.wav";
    const auto r = tool(
        "render TQEffectContainer --impulse --seconds 1 --param 0=0.25 --param 1=0 --param 2=0 "
        "--param 3=0 --out " +
        tqtest::shellQuote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Samples s = readWithSox(out);
    // One second is enough, as the echo at 22049 falls just before its middle.
    ASSERT_EQ(s.left.size(), 44100u);
    // The delay's echo alone: the container is driven wet only, so the impulse itself is gone.
    EXPECT_EQ(nonZero(s.left), std::vector<std::size_t>{22049});
    EXPECT_EQ(nonZero(s.right), std::vector<std::size_t>{22049});
    EXPECT_NEAR(s.left[22049], 1.0f, 1e-6f);

    const auto list = tool("list");
    EXPECT_NE(list.out.find("Effect Container"), std::string::npos) << list.out;
    const auto describe = tool("describe TQEffectContainer");
    ASSERT_EQ(describe.exitCode, 0) << describe.out;
    for (const char* part : {"name Effect Container", "\"Delay\"", "\"Cutoff\"", "clock yes"})
        EXPECT_NE(describe.out.find(part), std::string::npos) << part << "\n" << describe.out;
}

TEST(TqFxTool, InputFilesTempoChangesAndWidth) {
    const auto dir = tqtest::makeTempDir("fxin");
    // Left-only clicks at 0 and 2 s.
    std::vector<float> left(3 * 44100, 0.0f), right(3 * 44100, 0.0f);
    // Only the left channel carries the clicks, so that a move to the other side can be seen.
    // 88200 is 2 x 44100, which puts the second click after the changes made at 1 s.
    left[0] = left[88200] = 1.0f;
    writeStereo(dir / "in.wav", 44100.0, left, right);
    // "1/4 T" (step 9 of 14): 0.75 beat, 16537 samples at 120 BPM and 22050 after the change to
    // 90 BPM at 1 s; Width 1 puts the echoes on the right.
    const auto out = dir / "out.wav";
    auto r = tool("render TQDelay --in " + tqtest::shellQuote((dir / "in.wav").string()) +
                  " --attr 0=1 --param 0=0.642857 --param 1=0 --param 2=1 --param 3=0 --drywet 1"
                  " --tempo-at 1=90 --out " +
                  tqtest::shellQuote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    Samples s = readWithSox(out);
    // Without --seconds the output is exactly as long as the input.
    ASSERT_EQ(s.left.size(), left.size());
    EXPECT_TRUE(nonZero(s.left).empty());
    // At 120 BPM a beat is 22050 samples and 0.75 of it 16537.5, cut to 16537. At 90 BPM a beat is
    // 29400 samples and 0.75 of it exactly 22050, counted from the second click.
    EXPECT_EQ(nonZero(s.right), (std::vector<std::size_t>{16537, 88200 + 22050}));

    // A change of Delay at 1 s without the smooth change holds at once; --seconds pads the input.
    r = tool("render TQDelay --in " + tqtest::shellQuote((dir / "in.wav").string()) +
             " --attr -1=0 --param 0=0.25 --param 1=0 --param 2=0 --param 3=0 --drywet 1"
             " --param-at 1:0=0.125 --seconds 4 --control 32 --out " +
             tqtest::shellQuote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    s = readWithSox(out);
    ASSERT_EQ(s.left.size(), 4u * 44100u);
    // The first click still meets 0.25. The second comes after the change: 88199 x 0.125 =
    // 11024.875, cut to 11024.
    EXPECT_EQ(nonZero(s.left), (std::vector<std::size_t>{22049, 88200 + 11024}));
    // A change at 0 s holds from the start, in place of the default Delay (0.5).
    r = tool("render TQDelay --in " + tqtest::shellQuote((dir / "in.wav").string()) +
             " --attr -1=0 --param 1=0 --param 2=0 --param 3=0 --drywet 1 --param-at 0:0=0.125 --control 32"
             " --out " +
             tqtest::shellQuote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    s = readWithSox(out);
    // With the default of 0.5 still in force at the start, the first echo would come near 44099
    // instead of 11024.
    EXPECT_EQ(nonZero(s.left), (std::vector<std::size_t>{11024, 88200 + 11024}));

    // Another rate than the file's is refused, as the host does.
    r = tool("render TQDelay --in " + tqtest::shellQuote((dir / "in.wav").string()) + " --rate 48000 --out " +
             tqtest::shellQuote((dir / "refused.wav").string()));
    // The command line itself is well formed, so this is exit code 1 and not the 2 given for a bad
    // request.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("44100 Hz"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "refused.wav"));
}

TEST(TqFxTool, ListDescribeAndHelp) {
    auto r = tool("list");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("TQDelay"), std::string::npos);
    EXPECT_NE(r.out.find("Delay"), std::string::npos);

    r = tool("describe TQDelay");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* part : {"\"Delay\"", "\"Feedback\"", "\"Width\"", "\"Cutoff\"", "default 0.5", "\"50.00 %\"",
                             "time mode", "smooth time change", "clock yes"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Attributes change what describe prints: with attribute 0 at 1 the text holds note lengths,
    // with 2 it holds 127 steps and a note name.
    r = tool("describe TQDelay --attr 0=1");
    EXPECT_NE(r.out.find("\"1/128\"  \"1/8 T\"  \"1/1\""), std::string::npos) << r.out;
    r = tool("describe TQDelay --attr 0=2");
    EXPECT_NE(r.out.find("steps 127"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"C-2\""), std::string::npos) << r.out;

    // Help wins over the usual demands: "render --help" names no effect, source or output and
    // still ends with 0.
    for (const char* help : {"--help", "render --help", "-h"}) {
        r = tool(help);
        EXPECT_EQ(r.exitCode, 0) << help;
        EXPECT_NE(r.out.find("usage: tq-fx"), std::string::npos) << help;
        EXPECT_NE(r.out.find("--param-at SEC:I=V"), std::string::npos) << help;
    }
}

TEST(TqFxTool, BadRequestsFailClearly) {
    const auto dir = tqtest::makeTempDir("fxbad");
    const std::string out = " --out " + tqtest::shellQuote((dir / "o.wav").string());
    // Code 2 stands for a request refused from its command line, code 1 for one that fails on its
    // data or files: a sine above half the default 44100 Hz, an input that does not exist, an
    // output folder that does not exist. The text in says has to occur somewhere in the output.
    const struct {
        std::string args;
        int exit;
        const char* says;
    } cases[] = {
        {"", 2, "no command"},
        {"frobnicate", 2, "unknown command"},
        {"describe", 2, "which effect"},
        {"describe Delay", 2, "unknown effect class 'Delay'"},
        {"render TQNothing --impulse" + out, 2, "unknown effect class"},
        {"render TQDelay" + out, 2, "exactly one source"},
        {"render TQDelay --impulse --noise" + out, 2, "exactly one source"},
        {"render TQDelay --impulse", 2, "--out"},
        {"render TQDelay --impulse --param 4=0.5" + out, 2, "out of range"},
        {"render TQDelay --impulse --param 0=1.5" + out, 2, "outside 0..1"},
        {"render TQDelay --impulse --param 0=nan" + out, 2, "not a number"},
        {"render TQDelay --impulse --param 0" + out, 2, "lacks '='"},
        {"render TQDelay --impulse --drywet 2" + out, 2, "outside 0..1"},
        {"render TQDelay --impulse --rate 8000" + out, 2, "11050 to 196000"},
        {"render TQDelay --impulse --tempo 0" + out, 2, "1 to 999"},
        {"render TQDelay --impulse --tempo-at 1=5000" + out, 2, "1 to 999"},
        {"render TQDelay --impulse --control 0" + out, 2, "--control"},
        {"render TQDelay --impulse --seconds -1" + out, 2, "--seconds"},
        {"render TQDelay --impulse --param-at -0.001:0=0.5" + out, 2, "a time of 0 or more seconds"},
        {"render TQDelay --impulse --attr x=1" + out, 2, "whole number"},
        {"render TQDelay --sine 30000" + out, 1, "half the sample rate"},
        {"render TQDelay --impulse --bogus" + out, 2, "unknown option --bogus"},
        {"render TQDelay --in " + tqtest::shellQuote((dir / "missing.wav").string()) + out, 1, "missing.wav"},
        {"render TQDelay --impulse --out " + tqtest::shellQuote((dir / "no" / "such" / "o.wav").string()), 1, ""},
    };
    for (const auto& c : cases) {
        const auto r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        // The prefix shows that the message comes from the tool and not from the shell that
        // started it.
        EXPECT_NE(r.out.find("tq-fx: "), std::string::npos) << c.args;
    }
    // Holds for the whole table: no refused request leaves an output or temporary file, and the
    // missing output folder is not created either.
    EXPECT_TRUE(fs::is_empty(dir));
}
