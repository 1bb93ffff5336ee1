// morvelin-host as a user runs it: exit codes, messages, describe, render levels and timing,
// session files.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "support/DeviceNodes.h"
#include "support/Levels.h"
#include "support/TestEnv.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;

namespace {

// Runs the morvelin-host program as a child process and judges it by its exit code, its two output
// streams and the files it leaves. A test prepares inputs in a temporary folder, passes a command
// line to host(), and reads the results back with readWav or readFile. Many tests use the TestGain
// bundle, whose output can be predicted sample by sample. In the cases here the exit code is 0 for
// success, 2 for a command line that is refused and 1 for work that failed.
const std::string kBundle = std::string(TQ_TEST_BUNDLE_DIR) + "/TestGain.aaxplugin";

struct HostRun {
    int rc = -1;
    std::string out, err;
};

// prefix goes before the program (e.g. a command that lowers its rights).
HostRun host(const std::string& args, const std::string& prefix = "") {
    // A new folder for each run keeps its streams apart from those of earlier runs. The call waits
    // for the child to end, so both files are complete when they are read.
    fs::path dir = tqtest::makeTempDir("run");
    std::string cmd = prefix + " '" + MORVELIN_HOST_PROGRAM + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                      (dir / "err").string() + "'";
    int status = std::system(cmd.c_str());
    HostRun r;
    // A run ended by a signal gives -1 here, or 128 plus the signal number if the shell reports
    // it. Neither can pass for the codes 0, 1 and 2 that the tests expect.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = tqtest::readFile(dir / "out");
    r.err = tqtest::readFile(dir / "err");
    return r;
}

// The command line goes through a shell, so paths are put in single quotes to keep blanks and
// special characters literal. The path itself must not contain a single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

using Wav = tqtest::WavData;
Wav readWav(const fs::path& p) { return tqtest::readWavFile(p.string()); }

// Samples are interleaved, and the frame count is their number divided by the channels. The
// default 24-bit format rounds the values, so tests that compare exactly read the file back and
// work from that. A failed assertion here leaves only this helper; the calling test goes on.
void writeWav(const fs::path& p, int channels, int rate, const std::vector<float>& samples,
              int format = SF_FORMAT_PCM_24) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
}

using tqtest::rms;

// Stereo noise at 48 kHz, a quarter second.
fs::path noiseFile(const fs::path& dir) {
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> s(12000 * 2);
    for (auto& x : s)
        x = d(rng);
    fs::path p = dir / "noise.wav";
    writeWav(p, 2, 48000, s);
    return p;
}

// The host reads at most 2^28 samples of a file, counted over all its channels: 2^27 stereo frames.
constexpr uint64_t kStereoFrameLimit = uint64_t(1) << 27;

// A 16-bit WAV at 48 kHz of `frames` silent frames, sparse: only its header takes room on disk.
fs::path silentWav(const fs::path& p, int channels, uint64_t frames) {
    // Two bytes a sample. The sizes in a WAV header are 32-bit, so the data must stay below 4 GiB;
    // the longest file made here, 2^27 + 1 stereo frames, has 536870916 bytes.
    const uint64_t data = frames * uint64_t(channels) * 2;
    std::string h;
    // The bytes are appended as they lie in memory, which matches the little-endian order of WAV
    // only on a little-endian machine.
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 are the 36 added
    // to the data.
    u32(uint32_t(36 + data));
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(48000);
    u32(uint32_t(48000 * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    h += "data";
    u32(uint32_t(data));
    tqtest::writeFile(p, h);
    // Growing the file fills it with zero bytes, which are silence in signed 16-bit samples.
    fs::resize_file(p, h.size() + data);
    return p;
}

}  // namespace

TEST(MorvelinHost, UsageAndCommandLineErrors) {
    struct Case {
        std::string args;
        int rc;
        std::string stream, text;
    };
    // Many rows sit at the edge of a range. 4294967296 is 2^32, one more than the largest seed;
    // loop 4:1 fails because A must lie below B; a position of -1e-320 is below zero by next to
    // nothing and still renders. The seed rows name no bundle, so the complaint about the seed has
    // to come before any about the missing bundle.
    const Case cases[] = {
        {"--help", 0, "out", "usage: morvelin-host COMMAND"},
        {"render --help", 0, "out", "--midi SCRIPT"},
        {"", 2, "err", "usage: morvelin-host COMMAND"},
        {"play", 2, "err", "unknown command 'play'"},
        {"render --volume 3", 2, "err", "render: unknown option --volume"},
        {"render --in", 2, "err", "--in needs a value"},
        {"render --block 0 --bundle " + q(kBundle), 2, "err", "--block must be 1 to 65536"},
        {"render --set gain --bundle " + q(kBundle), 2, "err", "--set takes ID=VALUE"},
        {"render --set gain=2 --bundle " + q(kBundle), 2, "err", "render: --set gain=2: the value must be a number"},
        {"render --set gain=-0.5 --bundle " + q(kBundle), 2, "err", "usage: morvelin-host COMMAND"},
        {"render --set gain=0.5@-1 --bundle " + q(kBundle), 2, "err", "the time must be seconds from 0"},
        {"render --loop 4:1 --bundle " + q(kBundle), 2, "err", "--loop takes A:B"},
        {"render --position 9.7e12 --bundle " + q(kBundle), 2, "err",
         "--position must be quarter notes from 0 to 1000000000"},
        {"render --position -1e-320 --stopped --seconds 0 --out " + q(tqtest::makeTempDir("tiny") / "out.wav") +
             " --bundle " + q(kBundle),
         0, "out", "rendered the demo input"},
        {"render --loop 0:1e13 --bundle " + q(kBundle), 2, "err",
         "--loop takes A:B quarter notes with 0 <= A < B <= 1000000000"},
        {"describe /nowhere/X.aaxplugin", 1, "err", "no plug-in bundle at '/nowhere/X.aaxplugin'"},
        {"session load x", 2, "err", "session: takes save FILE or restore FILE"},
        {"render --seed -1", 2, "err", "--seed must be a whole number from 0 to 4294967295"},
        {"render --seed 4294967296", 2, "err", "--seed must be a whole number from 0 to 4294967295"},
        {"view --seed 7x", 2, "err", "--seed must be a whole number"},
        {"describe --seed 7", 2, "err", "describe: unknown option --seed"},
    };
    for (const Case& c : cases) {
        HostRun r = host(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.err;
        // The stream matters as much as the text: help that was asked for goes to standard output,
        // the same usage text after a mistake to standard error.
        const std::string& s = c.stream == "out" ? r.out : r.err;
        EXPECT_NE(s.find(c.text), std::string::npos) << c.args << "\n" << s;
    }
}

TEST(MorvelinHost, DescribePrintsEffectComponentsAndParameters) {
    HostRun r = host("describe " + q(kBundle));
    ASSERT_EQ(r.rc, 0) << r.err;
    // Each entry is a line with its indentation, spacing and newline, so a change in the layout of
    // describe fails here; the order of the lines is not checked. The last entry shows that an
    // assertion inside the plug-in is passed on as a note while the command still exits with 0.
    for (const char* line :
         {"manufacturer: Test Makers\n", "effects: 1\n", "effect 1: TestGain\n", "  manufacturer id: 'TqTs'\n",
          "  product id: 'TGan'\n", "  category: 0x2000\n", "  components: 2\n",
          "  component 1: 'TGmo' in mono out mono\n", "  component 2: 'TGst' in stereo out stereo\n",
          "    MIDI node: field 4, input, \"TestGain\", channels 0x1\n", "    data port: field 6, 8 bytes, type 1\n",
          "  master bypass: \"MasterBypassID\"\n", "  parameters: 5\n",
          "    \"gain\" \"Gain\" class float  type continuous  steps 2147483647  default 1.000000  "
          "value 1.000000  display \"100.00%\"\n",
          "    \"invert\" \"Invert\" class bool  type discrete  steps 2  default 0.000000  "
          "value 0.000000  display \"Off\"\n",
          "note: plug-in assertion: err == 0 (TestGain.cpp:1)\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST(MorvelinHost, RenderAtHalfGainIsSixDecibelsDownAndDelayedExactly) {
    fs::path dir = tqtest::makeTempDir("render");
    fs::path in = noiseFile(dir);
    Wav input = readWav(in);
    // The result must not depend on the block size. Of the 12000 frames, 512 and 37 leave a short
    // last block, 1 makes the ten-frame delay span several blocks, and 4096 holds the whole delay
    // in the first.
    for (const char* block : {"512", "1", "37", "4096"}) {
        fs::path out = dir / (std::string("out") + block + ".wav");
        HostRun r = host("render --bundle " + q(kBundle) + " --in " + q(in) + " --out " + q(out) +
                         " --set gain=0.5 --set delay=0.01 --block " + block);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.err.find("rendering 100%"), std::string::npos) << r.err;
        Wav w = readWav(out);
        ASSERT_EQ(w.channels, 2);
        ASSERT_EQ(w.rate, 48000);
        // The output is as long as the input, so the last 10 delayed frames fall off the end.
        ASSERT_EQ(w.samples.size(), input.samples.size());
        for (size_t i = 0; i < w.samples.size(); ++i) {
            size_t frame = i / 2;
            // A delay of 0.01 comes out as 10 frames, which are 20 interleaved samples. Exact
            // equality is fair: a float holds each 24-bit input value exactly, and halving it
            // loses no bits.
            float want = frame < 10 ? 0.0f : 0.5f * input.samples[i - 20];
            ASSERT_EQ(w.samples[i], want) << "block " << block << " sample " << i;
        }
        // The input without its last 10 frames and the output without its first 10 cover the same
        // material, so their ratio is the gain alone: 20 log10 of 0.5 is -6.0206 dB.
        std::vector<float> tailIn(input.samples.begin(), input.samples.end() - 20);
        std::vector<float> tailOut(w.samples.begin() + 20, w.samples.end());
        EXPECT_NEAR(20.0 * std::log10(rms(tailOut) / rms(tailIn)), -6.0206, 1e-3);
    }
}

// The input file feeds the plug-in's channels: a stereo file a stereo plug-in channel by channel,
// the mean of its two channels a mono one, a mono file both channels of a stereo one; past the end
// of the file the input is silence. The files are longer than the parts the host reads at a time;
// block sizes that end inside the file and past it. The summary's peak is the largest magnitude
// written.
TEST(MorvelinHost, RenderFeedsTheFileToThePluginAndSilenceAfterIt) {
    fs::path dir = tqtest::makeTempDir("feed");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-0.9f, 0.9f);
    std::vector<float> stereo(40000 * 2), mono(40000);
    for (auto& x : stereo)
        x = d(rng);
    for (auto& x : mono)
        x = d(rng);
    writeWav(dir / "stereo.wav", 2, 48000, stereo);
    writeWav(dir / "mono.wav", 1, 48000, mono);
    // The expected values come from the files as read back, since writing them at 24 bits has
    // already rounded the random numbers.
    const Wav st = readWav(dir / "stereo.wav"), mo = readWav(dir / "mono.wav");
    ASSERT_EQ(st.frames(), 40000u);
    ASSERT_EQ(mo.frames(), 40000u);
    // Expected output frame f, channel c, for each case.
    struct Case {
        std::string file, flags;
        int channels;
        // A plain function pointer is enough because the lambdas below capture nothing; both files
        // and the position are passed in.
        float (*want)(const Wav&, const Wav&, size_t, int);
    };
    const Case cases[] = {
        {"stereo.wav", "", 2, [](const Wav& s, const Wav&, size_t f, int c) { return s.samples[2 * f + size_t(c)]; }},
        {"stereo.wav", "--mono", 1,
         [](const Wav& s, const Wav&, size_t f, int) { return 0.5f * (s.samples[2 * f] + s.samples[2 * f + 1]); }},
        {"mono.wav", "", 2, [](const Wav&, const Wav& m, size_t f, int) { return m.samples[f]; }},
    };
    for (const Case& k : cases) {
        // With blocks of 300 the file ends 100 frames into a block, as 40000 is 133 x 300 + 100.
        // With 4096 the tenth block holds both the end of the file, at its frame 3136, and the end
        // of the render, at 3636.
        for (const char* block : {"1", "300", "4096"}) {
            fs::path out = dir / "out.wav";
            // 40500 frames: 500 past the end of the file.
            HostRun r = host("render " + k.flags + " --bundle " + q(kBundle) + " --in " + q(dir / k.file) + " --out " +
                             q(out) + " --seconds 0.84375 --block " + block);
            ASSERT_EQ(r.rc, 0) << r.err;
            Wav w = readWav(out);
            ASSERT_EQ(w.channels, k.channels);
            ASSERT_EQ(w.frames(), 40500u);
            float peak = 0.0f;
            for (size_t f = 0; f < 40500; ++f) {
                for (int c = 0; c < k.channels; ++c) {
                    const float want = f < 40000 ? k.want(st, mo, f, c) : 0.0f;
                    ASSERT_EQ(w.samples[f * size_t(k.channels) + size_t(c)], want)
                        << k.file << k.flags << " block " << block << " frame " << f << " channel " << c;
                    // The peak is taken from the expected output, not from the file: in the mono
                    // case the mean of two channels has a smaller peak than either may have.
                    peak = std::max(peak, std::fabs(want));
                }
            }
            char line[64];
            // The peak is compared as printed text, so rounding to two decimals has to match the
            // host's.
            std::snprintf(line, sizeof line, "peak %.2f dBFS", 20.0 * std::log10(double(peak)));
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        }
    }
}

// The summary's peak is the largest magnitude written wherever it lies in a block (a sample that
// is not a number never wins); NaN or an infinity in the output brings a warning.
TEST(MorvelinHost, RenderSummaryFindsThePeakAndTellsNonFiniteOutput) {
    fs::path dir = tqtest::makeTempDir("summary");
    struct Set {
        size_t frame;
        int channel;
        float value;
    };
    struct Case {
        std::vector<Set> sets;
        const char* peak;  // 20 log10 of the largest finite magnitude (python3), or inf
        bool warning;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    // The untouched samples are 0.25, or -12.04 dBFS, and this is the peak left when the only
    // replaced sample is NaN. A value of -0.5 checks that the sign is ignored, frame 22 is the
    // very last one, and minus infinity counts as an infinite peak like plus infinity.
    const Case cases[] = {
        {{{5, 1, -0.5f}}, "peak -6.02 dBFS", false},
        {{{22, 0, 0.5f}}, "peak -6.02 dBFS", false},
        {{{2, 0, nan}}, "peak -12.04 dBFS", true},
        {{{1, 0, 0.5f}, {5, 1, nan}}, "peak -6.02 dBFS", true},  // the NaN comes after the peak
        {{{21, 1, inf}}, "peak inf dBFS", true},
        {{{9, 0, -inf}}, "peak inf dBFS", true},
    };
    for (const Case& k : cases) {
        // 23 frames of a quarter, some samples replaced.
        std::vector<float> s(23 * 2, 0.25f);
        for (const Set& x : k.sets)
            s[2 * x.frame + size_t(x.channel)] = x.value;
        // The file must hold floats, since integer samples cannot carry NaN or an infinity.
        writeWav(dir / "in.wav", 2, 48000, s, SF_FORMAT_FLOAT);
        // Blocks of 8 split the 23 frames into 8, 8 and 7, so the peak must be carried from block
        // to block; 512 puts them all into one short block.
        for (const char* block : {"8", "512"}) {
            HostRun r = host("render --bundle " + q(kBundle) + " --in " + q(dir / "in.wav") + " --out " +
                             q(dir / "out.wav") + " --block " + block);
            ASSERT_EQ(r.rc, 0) << r.err;
            EXPECT_NE(r.out.find(k.peak), std::string::npos) << k.peak << " block " << block << "\n" << r.out;
            // This checks both ways: a missing warning fails, and so does one on finite output.
            EXPECT_EQ(r.err.find("NaN or infinite samples") != std::string::npos, k.warning)
                << k.peak << " block " << block << "\n"
                << r.err;
        }
    }
}

TEST(MorvelinHost, MonoRenderOfTheDemoAndMidiFromAScript) {
    fs::path dir = tqtest::makeTempDir("demo");
    HostRun demo = host("render --bundle " + q(kBundle) + " --out " + q(dir / "demo.wav"));
    ASSERT_EQ(demo.rc, 0) << demo.err;
    EXPECT_NE(demo.out.find("rendered the demo input through TestGain"), std::string::npos) << demo.out;
    Wav d = readWav(dir / "demo.wav");
    EXPECT_EQ(d.channels, 2);
    // With no input file the demo sets the length and rate: six seconds at 44100 Hz in two
    // channels.
    EXPECT_EQ(d.samples.size(), size_t(6 * 44100 * 2));
    EXPECT_GT(rms(d.samples), 0.01);

    writeWav(dir / "silence.wav", 1, 48000, std::vector<float>(48000, 0.0f));
    // A note-on with velocity 0 means note-off in MIDI. It is still delivered and counted, hence 2
    // events in the summary, but only the first note may leave a click.
    tqtest::writeFile(dir / "notes.txt", "0.25 on 1 60 127\n0.5 on 1 62 0  # velocity 0: no click\n");
    HostRun r = host("render --mono --bundle " + q(kBundle) + " --in " + q(dir / "silence.wav") + " --midi " +
                     q(dir / "notes.txt") + " --out " + q(dir / "midi.wav") + " --block 100");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("2 MIDI events delivered\n"), std::string::npos) << r.out;

    // 257 events in one block: the plug-in takes 256, the summary says so and counts the one left.
    std::string many;
    // The remainder keeps the controller value within the 0 to 127 that a MIDI data byte can hold.
    // All events share one time, which puts them into the same block.
    for (int i = 0; i < 257; ++i)
        many += "0.25 cc 1 7 " + std::to_string(i % 128) + "\n";
    tqtest::writeFile(dir / "many.txt", many);
    HostRun full = host("render --mono --bundle " + q(kBundle) + " --in " + q(dir / "silence.wav") + " --midi " +
                        q(dir / "many.txt") + " --out " + q(dir / "many.wav") + " --block 100");
    ASSERT_EQ(full.rc, 0) << full.err;
    EXPECT_NE(full.out.find("256 MIDI events delivered, 1 dropped"), std::string::npos) << full.out;
    EXPECT_NE(full.err.find("1 MIDI events dropped (more than 256 in one block)"), std::string::npos) << full.err;
    // This goes back to the first MIDI run, not the one with 257 events. 0.25 s at 48 kHz is frame
    // 12000, where the single 1.0 must be; the note at 0.5 s, frame 24000, must leave its sample
    // at zero.
    Wav m = readWav(dir / "midi.wav");
    ASSERT_EQ(m.channels, 1);
    ASSERT_EQ(m.samples.size(), 48000u);
    for (size_t i = 0; i < m.samples.size(); ++i)
        ASSERT_EQ(m.samples[i], i == 12000 ? 1.0f : 0.0f) << i;

    tqtest::writeFile(dir / "bad.txt", "0.25 on 1 60 127\n1 wobble\n");
    // The good first line does not help: the script is refused as a whole, and no output file
    // appears.
    HostRun bad = host("render --mono --bundle " + q(kBundle) + " --in " + q(dir / "silence.wav") + " --midi " +
                       q(dir / "bad.txt") + " --out " + q(dir / "never.wav"));
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find("MIDI script line 2"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir / "never.wav"));
}

TEST(MorvelinHost, RenderErrorsLeaveNoOutput) {
    fs::path dir = tqtest::makeTempDir("errors");
    fs::path in = noiseFile(dir);
    // The output path already holds a file, so each failing render also has to show that it leaves
    // old content in place.
    tqtest::writeFile(dir / "keep.wav", "previous");
    tqtest::writeFile(dir / "empty.chunk", "");
    struct Case {
        std::string args, text;
    };
    // The long file is made while this table is filled, so it is in the folder for every case. It
    // has one frame more than the limit of 134217728. The rate 47998.25 has to appear in the
    // message with its fraction, and an unknown parameter is an error with a time after it as well
    // as without.
    const Case cases[] = {
        {"--in " + q(dir / "missing.wav"), "cannot read audio file"},
        {"--in " + q(in) + " --rate 44100", "runs at 48000 Hz but --rate asks 44100 Hz"},
        {"--in " + q(in) + " --rate 47998.25", "runs at 48000 Hz but --rate asks 47998.25 Hz"},
        {"--in " + q(in) + " --preset " + q(dir / "empty.chunk"), "empty.chunk': the plug-in refused chunk 'TGch'"},
        {"--in " + q(in) + " --set volume=1", "the plug-in has no parameter 'volume'"},
        {"--in " + q(in) + " --preset " + q(in), "the plug-in refused chunk 'TGch'"},
        {"--in " + q(in) + " --set volume=1@0.1", "the plug-in has no parameter 'volume'"},
        {"--in " + q(silentWav(dir / "long.wav", 2, kStereoFrameLimit + 1)) + " --seconds 0.01",
         "long.wav' is too long for this host (134217729 frames)"},
    };
    for (const Case& c : cases) {
        HostRun r = host("render --bundle " + q(kBundle) + " --out " + q(dir / "keep.wav") + " " + c.args);
        EXPECT_EQ(r.rc, 1) << c.args;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_EQ(tqtest::readFile(dir / "keep.wav"), "previous") << c.args;
    }
    size_t files = 0;
    // The four files are noise.wav, long.wav, empty.chunk and keep.wav. A fifth would be something
    // a failed render left behind.
    for (auto& entry : fs::directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, 4u) << "the two inputs, the empty preset and the untouched output, nothing else";
}

// A stereo file of the longest length the host reads plays: the part rendered is its silence.
TEST(MorvelinHost, RenderTakesAStereoFileOfTheLongestLength) {
    fs::path dir = tqtest::makeTempDir("longest");
    const fs::path in = silentWav(dir / "longest.wav", 2, kStereoFrameLimit);
    HostRun r =
        host("render --bundle " + q(kBundle) + " --in " + q(in) + " --out " + q(dir / "out.wav") + " --seconds 0.01");
    ASSERT_EQ(r.rc, 0) << r.err;
    Wav w = readWav(dir / "out.wav");
    ASSERT_EQ(w.channels, 2);
    // 0.01 s at 48 kHz is 480 frames, so only a small part of the file is rendered although its
    // full length is accepted.
    ASSERT_EQ(w.frames(), 480u);
    EXPECT_EQ(rms(w.samples), 0.0);
}

TEST(MorvelinHost, SessionSavedRestoredAndSavedAgainIsIdentical) {
    fs::path dir = tqtest::makeTempDir("session");
    HostRun save = host("session save " + q(dir / "a.chunk") + " --bundle " + q(kBundle));
    ASSERT_EQ(save.rc, 0) << save.err;
    EXPECT_NE(save.out.find("saved chunk 'TGch' (16 bytes)"), std::string::npos) << save.out;
    std::string a = tqtest::readFile(dir / "a.chunk");
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a.substr(0, 4), "TGC1");

    // The restored state is saved again at once. Equal bytes show that the plug-in took over the
    // whole chunk and writes it the same way each time.
    HostRun restore =
        host("session restore " + q(dir / "a.chunk") + " --save " + q(dir / "b.chunk") + " --bundle " + q(kBundle));
    ASSERT_EQ(restore.rc, 0) << restore.err;
    EXPECT_EQ(tqtest::readFile(dir / "b.chunk"), a);

    std::string bad = a;
    // One changed byte in the leading "TGC1" is enough for the plug-in to refuse the chunk. The
    // size stays at 16, so the refusal cannot come from the length.
    bad[0] = 'X';
    tqtest::writeFile(dir / "bad.chunk", bad);
    HostRun refused =
        host("session restore " + q(dir / "bad.chunk") + " --save " + q(dir / "c.chunk") + " --bundle " + q(kBundle));
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err.find("bad.chunk': the plug-in refused chunk 'TGch' (result -20009: invalid chunk data)"),
              std::string::npos)
        << refused.err;
    // A refused restore must stop before the save, or the file would hold a state that was not
    // asked for.
    EXPECT_FALSE(fs::exists(dir / "c.chunk"));
    // An empty file exists and can be read, so it gets as far as the plug-in's refusal; a file
    // that is not there is reported by the host as "no file".
    tqtest::writeFile(dir / "empty.chunk", "");
    HostRun empty = host("session restore " + q(dir / "empty.chunk") + " --bundle " + q(kBundle));
    EXPECT_EQ(empty.rc, 1);
    EXPECT_NE(empty.err.find("empty.chunk': the plug-in refused chunk 'TGch'"), std::string::npos) << empty.err;
    HostRun missing = host("session restore " + q(dir / "none.chunk") + " --bundle " + q(kBundle));
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("no file"), std::string::npos) << missing.err;
}

// Collects bare names, links included and not followed. A set makes comparisons independent of the
// order in which the directory lists them.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(MorvelinHost, OutputsNeverReplaceDevicesNorFollowPlantedLinks) {
    const fs::path dir = tqtest::makeTempDir("outputs");
    const std::string render = "render --bundle " + q(kBundle) + " --seconds 0.1 --out ";
    const std::string save = "session save --bundle " + q(kBundle) + " ";

    // Device nodes of the test's own stay devices: the null device takes the bytes, the full device
    // fails cleanly. Without the right to make nodes this part is left out.
    std::string why;
    // On Linux, character device 1,3 is the null device and 1,7 the full one. An empty path means
    // the node could not be made; the second is then not tried, so the reason for the first is
    // kept.
    const fs::path null = tqtest::makeCharacterDevice(dir, "null", 1, 3, &why);
    const fs::path full = null.empty() ? fs::path() : tqtest::makeCharacterDevice(dir, "full", 1, 7, &why);
    if (full.empty()) {
        std::printf("device nodes left out: %s\n", why.c_str());
        // If only the null device could be made it is removed, so the rest runs in a folder
        // without devices.
        if (!null.empty())
            fs::remove(null);
    } else {
        // The bytes have to go into the device itself. Writing a temporary file and renaming it
        // over the target would succeed too, but would turn the node into a plain file, which the
        // check after these loops finds.
        for (const std::string& args : {render + q(null), save + q(null)}) {
            HostRun r = host(args);
            EXPECT_EQ(r.rc, 0) << args << "\n" << r.err;
        }
        // The full device can be opened but fails each write for lack of space, so the error shows
        // only if the host checks its writes.
        for (const std::string& args : {render + q(full), save + q(full)}) {
            HostRun r = host(args);
            EXPECT_EQ(r.rc, 1) << args;
            EXPECT_NE(r.err.find("'" + full.string() + "' failed"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(tqtest::isCharacterDevice(null, 1, 3));
        EXPECT_TRUE(tqtest::isCharacterDevice(full, 1, 7));
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"null", "full"}));
    }

    // Links planted beside the targets, at the names a writer keyed on the process id would take
    // next and at other likely temporary names, all point at a file that must stay as it is.
    const fs::path victim = tqtest::makeTempDir("victim") / "precious";
    tqtest::writeFile(victim, "precious");
    // Linux gives here the last process id handed out. The shell and the host started next usually
    // get numbers just above it, and the 200 names leave room for other processes that start in
    // between.
    long lastPid = std::stol(tqtest::readFile("/proc/sys/kernel/ns_last_pid"));
    for (const char* name : {"out.wav", "a.chunk"}) {
        const std::string base = (dir / name).string();
        for (long pid = lastPid + 1; pid <= lastPid + 200; ++pid)
            fs::create_symlink(victim, base + ".tmp" + std::to_string(pid));
        // With these four suffixes each target has 204 links beside it, 408 in all.
        for (const char* suffix : {".tmp", ".XXXXXX", ".tmp-XXXXXX", "~"})
            fs::create_symlink(victim, base + suffix);
    }
    HostRun r = host(render + q(dir / "out.wav"));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(readWav(dir / "out.wav").channels, 2);
    r = host(save + q(dir / "a.chunk"));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(tqtest::readFile(dir / "a.chunk").substr(0, 4), "TGC1");
    // Had the host opened one of the links for writing, the bytes would have ended up in this
    // file.
    EXPECT_EQ(tqtest::readFile(victim), "precious");
    // Apart from the outputs and devices, each name must still be a link. A plain file would be a
    // temporary left behind or one that took a link's place.
    for (const auto& name : namesIn(dir)) {
        if (name == "out.wav" || name == "a.chunk" || name == "null" || name == "full")
            continue;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
}

TEST(MorvelinHost, FailedWritesKeepTheOldFileAndLeaveNoTemporary) {
    const fs::path dir = tqtest::makeTempDir("readonly");
    tqtest::writeFile(dir / "keep.wav", "previous");
    tqtest::writeFile(dir / "keep.chunk", "previous");
    // Without write permission on the folder no entry can be added or renamed in it, though the
    // two files keep their own modes. A host that puts its new file beside the target therefore
    // fails before it touches the old one.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    // Root ignores file modes unless it gives up the rights to.
    const std::string lowered = geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner" : "";
    // When root runs a program it regains the rights its bounding set allows, so they are taken
    // out of that set. For other users the prefix is empty.
    HostRun r = host("render --bundle " + q(kBundle) + " --seconds 0.1 --out " + q(dir / "keep.wav"), lowered);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot write '" + (dir / "keep.wav").string() + "'"), std::string::npos) << r.err;
    r = host("session save --bundle " + q(kBundle) + " " + q(dir / "keep.chunk"), lowered);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot write '" + (dir / "keep.chunk").string() + "'"), std::string::npos) << r.err;
    // The permission is given back so that the folder can be cleared later. The checks before this
    // use EXPECT, which does not leave the test, so a failure there still reaches this line.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(tqtest::readFile(dir / "keep.wav"), "previous");
    EXPECT_EQ(tqtest::readFile(dir / "keep.chunk"), "previous");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"keep.wav", "keep.chunk"}));
}

TEST(MorvelinHost, ViewOpensHeadless) {
    HostRun r = host("view " + q(kBundle) + " --ticks 3");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "view: 320 x 200 (width x height), timer ran 3 times\n");
    HostRun seeded = host("view " + q(kBundle) + " --ticks 3 --seed 7");
    ASSERT_EQ(seeded.rc, 0) << seeded.err;
    // The seed has to be accepted and must not change what is printed.
    EXPECT_EQ(seeded.out, r.out);
}

// A module cut short is refused before the loader maps it (which would end the host with a bus
// error), whatever the command; a bundle without its resources opens no view, though its audio runs.
TEST(MorvelinHost, CutModulesAndBundlesWithoutResourcesAreFailures) {
    const fs::path dir = tqtest::makeTempDir("broken");
    fs::path arch;
    // The architecture folder is found by its "-linux" ending, so the test works whatever
    // processor the bundle was built for.
    for (const auto& e : fs::directory_iterator(fs::path(kBundle) / "Contents"))
        if (e.path().filename().string().ends_with("-linux"))
            arch = e.path().filename();
    ASSERT_FALSE(arch.empty());
    const std::string whole = tqtest::readFile(fs::path(kBundle) / "Contents" / arch / "TestGain.so");
    // The module must be much longer than the 8192 bytes kept below, or the cut would remove
    // nothing.
    ASSERT_GT(whole.size(), 65536u);
    // <name>.aaxplugin with the module's first size bytes, and (when asked) its resource folder.
    auto makeBundle = [&](const std::string& name, size_t size, bool resources) {
        const fs::path bundle = dir / (name + ".aaxplugin");
        fs::create_directories(bundle / "Contents" / arch);
        tqtest::writeFile(bundle / "Contents" / arch / (name + ".so"), whole.substr(0, size));
        if (resources)
            fs::create_directories(bundle / "Contents" / "Resources");
        return q(bundle);
    };
    const std::string cut = makeBundle("Cut", 8192, true), bare = makeBundle("Bare", whole.size(), false);
    struct Case {
        std::string args;
        int rc;
        std::string message;
    };
    // The cut bundle has its resource folder, so only the module can be the cause. The bare bundle
    // has a whole module and fails for the view alone; its render exits with 0 and has no message
    // to look for.
    const Case cases[] = {
        {"describe " + cut, 1, "Cut.so': it is shorter than its load segments (8192 bytes"},
        {"render --seconds 0.1 --bundle " + cut + " --out " + q(dir / "cut.wav"), 1, "shorter than its load segments"},
        {"view " + cut, 1, "shorter than its load segments"},
        {"view " + bare, 1,
         "the bundle has no resources: '" + (dir / "Bare.aaxplugin/Contents/Resources").string() + "' is missing"},
        {"render --seconds 0.1 --bundle " + bare + " --out " + q(dir / "bare.wav"), 0, ""},
    };
    for (const Case& c : cases) {
        HostRun r = host(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.err;
        if (c.rc != 0) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the program's name.
            EXPECT_EQ(r.err.rfind("morvelin-host: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "cut.wav"));
}

#ifdef TQ_EDITOR_TEST_BUNDLE
// The headless editor: the host's manual clock and pointer state are what the module reads, the
// script's press, drag and release reach the frame in design pixels, and the window is written
// as a PNG.
TEST(MorvelinHost, ViewRunsTheEditorOnTheHostsClockAndInput) {
    fs::path dir = tqtest::makeTempDir("headless");
    const fs::path script = dir / "script.txt", log = dir / "editor.log", png = dir / "window.png";
    // Waiting 50 ms takes two ticks of 25 ms before the press. The two ticks asked for on the
    // command line follow the script, which is why the log has four idle lines while the summary
    // counts 2.
    tqtest::writeFile(script, "wait 50\ndown 40 40\nmove 60 50\nup 60 50\n");
    // The prefix is an environment setting for this one command; it names the file the test editor
    // writes its log to.
    HostRun r = host("view " + q(fs::path(TQ_EDITOR_TEST_BUNDLE)) + " --tick-ms 25 --ticks 2 --script " + q(script) +
                         " --png " + q(png),
                     "EDITOR_TEST_LOG=" + q(log));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "view: 1001 x 681 (width x height), timer ran 2 times\n");
    // Idle passes at the manual clock's times; the press in frame coordinates, with the left
    // button held as the plug-in reads it.
    // Silence at 44100 Hz ran in step with the clock: 1102.5 frames a tick.
    EXPECT_EQ(tqtest::readFile(log),
              "idle 25 frames 1102 level 0\nidle 50 frames 2205 level 0\ndown 40 40 buttons 2 now 2\n"
              "idle 75 frames 3307 level 0\nidle 100 frames 4410 level 0\n");
    cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 1001);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 681);
    // The stride is in bytes, so the row is found on the byte pointer before the cast to 32-bit
    // pixels.
    auto pixel = [&](int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(picture);
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(picture))[x];
    };
    // At half size the child covers 5 to 55 across and 5 to 30 down, so this point lies near its
    // middle, away from blended edges.
    EXPECT_EQ(pixel(30, 17), 0xffff0000u);    // the child, design (10, 10, 110, 60) at half size
    EXPECT_EQ(pixel(100, 100), 0xff000000u);  // the frame's background
    cairo_surface_destroy(picture);
}

// An input file plays through the plug-in in step with the clock, silence after its end.
TEST(MorvelinHost, ViewPlaysTheInputInStepWithTheClock) {
    fs::path dir = tqtest::makeTempDir("viewin");
    const fs::path wav = dir / "in.wav", log = dir / "editor.log";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    // Float samples keep 0.5 exact, so the level in the log can be compared as text.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> half(3000, 0.5f);  // 62.5 ms
    sf_write_float(f, half.data(), sf_count_t(half.size()));
    sf_close(f);
    HostRun r = host("view " + q(fs::path(TQ_EDITOR_TEST_BUNDLE)) + " --tick-ms 25 --ticks 3 --in " + q(wav),
                     "EDITOR_TEST_LOG=" + q(log));
    ASSERT_EQ(r.rc, 0) << r.err;
    // A tick is 1200 frames at 48 kHz. The 3000 frames end in the middle of the third tick,
    // between 2400 and 3600, so the level there is already 0: it tells the latest audio, not the
    // loudest of the tick.
    EXPECT_EQ(tqtest::readFile(log),
              "idle 25 frames 1200 level 0.5\nidle 50 frames 2400 level 0.5\nidle 75 frames 3600 level 0\n");
}
#endif

TEST(MorvelinHost, ViewRefusesABadScriptLineAndBadOptions) {
    fs::path dir = tqtest::makeTempDir("badscript");
    // The first two lines are valid, so the message must count lines from 1 and name the third.
    // Nothing may be printed to standard output even though those steps could have run.
    tqtest::writeFile(dir / "bad.txt", "wait 10\ndown 1 2\nsqueeze 3\n");
    HostRun r = host("view " + q(kBundle) + " --script " + q(dir / "bad.txt"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("line 3: unknown step 'squeeze'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    r = host("view " + q(kBundle) + " --script " + q(dir / "missing.txt"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;
    r = host("view " + q(kBundle) + " --preset " + q(dir / "missing.tqpe"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("missing.tqpe"), std::string::npos) << r.err;
    r = host("view " + q(kBundle) + " --in " + q(dir / "bad.txt"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("bad.txt"), std::string::npos) << r.err;
    // A value out of range is a mistake in the command line and gives 2, unlike the unreadable
    // files around it, which give 1.
    r = host("view " + q(kBundle) + " --tick-ms 0");
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("--tick-ms must be 1 to 60000"), std::string::npos) << r.err;
    // The folder does not exist, so the picture cannot be created; the view itself had nothing
    // wrong with it.
    r = host("view " + q(kBundle) + " --png " + q(dir / "missing" / "x.png"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST(MorvelinHost, TransportOptionsReachThePlugin) {
    fs::path dir = tqtest::makeTempDir("transport");
    // 10 blocks of 48 frames at 48 kHz; at 90 BPM a block moves 1440 ticks (0.0015 quarters).
    struct Case {
        std::string options;
        double tempo, playing, start, step, loopStart, loopEnd;
    };
    // A block lasts 1 ms. At 90 BPM that is 0.0015 quarters, and at the default 120 BPM 0.002.
    // When stopped the step is 0, so each block reports the start position. The loop of 0.003
    // quarters is two blocks long and wraps four times in the ten blocks.
    const Case cases[] = {
        {"--tempo 90 --position 2", 90, 1, 2.0, 0.0015, 0, 0},
        {"--tempo 90 --position 1.5 --stopped", 90, 0, 1.5, 0.0, 0, 0},
        {"--tempo 90 --loop 0:0.003", 90, 1, 0.0, 0.0015, 0.0, 0.003},
        {"", 120, 1, 0.0, 0.002, 0, 0},
    };
    for (const Case& c : cases) {
        fs::path out = dir / "probe.wav";
        // With probe set to 1 the plug-in writes the transport it reads into the first samples of
        // each block, so the WAV file carries the values back to the test.
        HostRun r = host("render --mono --bundle " + q(kBundle) +
                         " --rate 48000 --seconds 0.01 --block 48 "
                         "--set probe=1 --out " +
                         q(out) + " " + c.options);
        ASSERT_EQ(r.rc, 0) << r.err;
        Wav w = readWav(out);
        ASSERT_EQ(w.samples.size(), 480u);
        for (size_t k = 0; k < 10; ++k) {
            const float* f = &w.samples[k * 48];
            double position = c.start + c.step * double(k);
            // The wrap is worked out from the loop's start: block 3 would be at 0.0045 and is
            // expected at 0.0015.
            if (c.loopEnd > c.loopStart)
                position = c.loopStart + std::fmod(position - c.loopStart, c.loopEnd - c.loopStart);
            EXPECT_EQ(f[0], float(c.tempo)) << c.options;
            EXPECT_EQ(f[1], float(c.playing)) << c.options;
            // The position comes back as a float, which near 2 is exact to about 1e-7, hence the
            // tolerance; whole tempos such as 90 and 120 are held exactly and compared as equal.
            EXPECT_NEAR(f[2], position, 1e-6) << c.options << " block " << k;
            EXPECT_EQ(f[3], c.loopEnd > c.loopStart ? 1.0f : 0.0f) << c.options;
            EXPECT_NEAR(f[4], c.loopStart, 1e-9);
            EXPECT_NEAR(f[5], c.loopEnd, 1e-9);
            EXPECT_EQ(f[6], 4.0f);
            EXPECT_EQ(f[7], 4.0f);
            EXPECT_EQ(f[8], 0.0f);
        }
    }
}
