// tq-audio runs as a child process; its files are checked with sndfile-info, soxi and libsndfile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "Platform/audiofile/Writer.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace audiofixtures;

namespace {

// Standard error is dropped by default, so output compared whole holds standard output alone. With
// withErrors it is merged in, which the checks on refusal messages need. The arguments reach the
// shell as they stand, so every path in them must go through q() first.
tqtest::CommandResult tool(const std::string& args, bool withErrors = false) {
    return tqtest::runCommand(tqtest::shellQuote(TQ_AUDIO_TOOL) + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null"));
}

std::string q(const std::string& s) { return tqtest::shellQuote(s); }
std::string q(const fs::path& p) { return tqtest::shellQuote(p.string()); }

// Two lower-case digits a byte with one space between bytes, none at the ends: "RI" gives "52 49".
// The loop variable is unsigned because the headers hold bytes above 7f. As a negative char, c4
// would index before the table instead of at 12 and 4.
std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

// Three independent readers check each converted file: a byte comparison of the header, the
// sndfile-info and soxi programs, and the decoded samples. An error shared by the tool's own
// reader and writer would therefore still show.
TEST(TqAudioTool, ConvertWritesFilesOtherToolsRead) {
    const fs::path dir = tqtest::makeTempDir("convert");
    const std::string source = path("w16s.wav");  // 1000 frames, 16-bit stereo, 44100 Hz
    struct Case {
        const char* name;
        // Bytes before the first sample. WAV: 12 for RIFF, 24 for "fmt ", 8 for the data chunk's
        // head. AIFF: 12 for FORM, 26 for COMM, 16 for SSND with its offset and block size.
        size_t headerSize;
        // The sizes inside depend on the 4000 sample bytes. WAV is little-endian: c4 0f is 4036,
        // the file less its first 8 bytes, and a0 0f is 4000. AIFF is big-endian: 0f ce is 4046,
        // again the file less 8, and 0f a8 is 4008, the samples plus 8 bytes of offset and block
        // size.
        const char* header;
        const char* format;  // sndfile-info's format word: WAV or AIFF, 16-bit PCM
    } cases[] = {
        {"out.wav", 44,
         "52 49 46 46 c4 0f 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 44 ac 00 00 10 b1 02 00 04 00 10 00 "
         "64 61 74 61 a0 0f 00 00",
         "0x00010002"},
        {"out.aiff", 54,
         "46 4f 52 4d 00 00 0f ce 41 49 46 46 43 4f 4d 4d 00 00 00 12 00 02 00 00 03 e8 00 10 40 0e ac 44 00 00 00 00 "
         "00 00 53 53 4e 44 00 00 0f a8 00 00 00 00 00 00 00 00",
         "0x00020002"},
    };
    const Reference in = referenceSamples(source);
    ASSERT_EQ(in.left.size(), 1000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        const tqtest::CommandResult run = tool("convert " + q(source) + " " + q(out));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const std::string bytes = tqtest::readFile(out);
        // 1000 frames of two 16-bit channels make 4000 bytes, with nothing after them.
        ASSERT_EQ(bytes.size(), c.headerSize + 4000);
        EXPECT_EQ(hexBytes(bytes.substr(0, c.headerSize)), c.header);

        const std::string info = tqtest::runCommand("sndfile-info " + q(out)).out;
        for (const char* line : {"Sample Rate : 44100", "Frames      : 1000", "Channels    : 2"})
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
        EXPECT_NE(info.find(std::string("Format      : ") + c.format), std::string::npos) << info;
        EXPECT_EQ(tqtest::runCommand("soxi -c " + q(out)).out, "2\n");
        EXPECT_EQ(tqtest::runCommand("soxi -r " + q(out)).out, "44100\n");
        EXPECT_EQ(tqtest::runCommand("soxi -b " + q(out)).out, "16\n");
        EXPECT_EQ(tqtest::runCommand("soxi -s " + q(out)).out, "1000\n");

        // The 16-bit values written: each source sample (v / 32768) times 32767, truncated.
        const Reference back = referenceSamples(out.string());
        // Must stop the test on a mismatch, since the loop below indexes 1000 samples.
        ASSERT_EQ(back.left.size(), 1000u);
        for (size_t i = 0; i < 1000; ++i) {
            // Exact equality holds because a 16-bit integer fits a float without rounding. For
            // example 16384 is read as 0.5, scaled to 16383.5 and cut to 16383; -32768 becomes
            // -32767.
            ASSERT_EQ(back.left[i] * 32768.0f, float(int(in.left[i] * 32767.0f))) << i;
            ASSERT_EQ(back.right[i] * 32768.0f, float(int(in.right[i] * 32767.0f))) << i;
        }
    }
    // AIFC in, WAV out; the decoder's MP3 in, AIFF out.
    EXPECT_EQ(tool("convert " + q(path("csowt.aif")) + " " + q(dir / "from-sowt.wav")).exitCode, 0);
    EXPECT_EQ(referenceSamples((dir / "from-sowt.wav").string()).left.size(), 300u);
    ASSERT_EQ(tqtest::runCommand("sndfile-convert " + q(source) + " " + q(dir / "in.mp3")).exitCode, 0);
    EXPECT_EQ(tool("convert " + q(dir / "in.mp3") + " " + q(dir / "from-mp3.aif")).exitCode, 0);
    // MP3 codes whole blocks of samples, so exactly 1000 frames means the padding was not carried
    // into the output.
    EXPECT_EQ(referenceSamples((dir / "from-mp3.aif").string()).left.size(), 1000u);
}

// Every name a folder takes (up to 255 bytes) is written: the temporary's name keeps only the
// first 200 bytes of it. A writer killed at work leaves its temporary behind; the next write of the
// same file removes it, and leaves a writer still at work alone.
TEST(TqAudioTool, ConvertTakesEveryValidNameAndSweepsWhatKilledWritersLeft) {
    const fs::path dir = tqtest::makeTempDir("names");
    const std::string source = path("w16s.wav");  // 1000 frames
    // A set, because the order of a directory listing is unspecified. Comparing the whole set also
    // catches leftovers that no check names.
    auto namesIn = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    };
    // A temporary's name adds 14 bytes: a dot, ".tmp-" and 8 more characters. Without the cut, 242
    // would be the first length to fail, as 242 + 14 = 256 exceeds 255. 255 is the longest name
    // itself.
    for (size_t length : {242u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".wav";
        const tqtest::CommandResult run = tool("convert " + q(source) + " " + q(dir / name), true);
        EXPECT_EQ(run.exitCode, 0) << length << ": " << run.out;
        EXPECT_EQ(tqtest::runCommand("soxi -s " + q(dir / name)).out, "1000\n") << length;
        EXPECT_EQ(namesIn(), std::set<std::string>{name}) << length;
        // Each round expects its own file to be alone in the folder.
        fs::remove(dir / name);
    }

    const std::string name = std::string(251, 'k') + ".wav";
    const fs::path target = dir / name;
    // The cut drops the extension: a dot, 200 times 'k' and ".tmp-" make a prefix of 206 bytes.
    const std::string temporary = "." + name.substr(0, 200) + ".tmp-";
    // The child reports on ready once its temporary exists. Nothing is ever written to never, and
    // the child holds a write end of it too, so its read blocks until the signal comes.
    int ready[2], never[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(never), 0);
    const pid_t child = ::fork();
    // The child stops halfway through a file, with neither a finish nor an abort. It must not
    // return into the test runner, hence the _exit after the read.
    if (child == 0) {
        platform::audiofile::Writer w;
        const int16_t frames[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The chain stops at the first step that fails and the child then sends '0', so the parent
        // ends at an assertion with the cause narrowed down.
        const bool started =
            w.create(target.string(), platform::audiofile::Container::Wav) == platform::audiofile::Status::Ok &&
            w.begin(44100) && w.write(frames, 4);
        char c = started ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(never[0], &c, 1);  // waits for the kill
        ::_exit(0);
    }
    char started = 0;
    // Blocks until the child has reported, so the listing that follows cannot run before the
    // temporary is there.
    ASSERT_EQ(::read(ready[0], &started, 1), 1);
    ASSERT_EQ(started, '1');
    const std::set<std::string> theirs = namesIn();
    // Only the temporary is there: the target's own name does not appear while the writer is at
    // work.
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs.begin()->rfind(temporary, 0), 0u) << *theirs.begin();
    // 206 + 8 = 214 bytes, well within the limit of 255 although the target's name fills it.
    EXPECT_EQ(theirs.begin()->size(), temporary.size() + 8);

    // A writer of the same file at work here leaves the child's temporary alone while it lives.
    platform::audiofile::Writer working;
    ASSERT_EQ(working.create(target.string(), platform::audiofile::Container::Wav), platform::audiofile::Status::Ok);
    ASSERT_TRUE(working.begin(44100));
    const std::string own = fs::path(working.temporaryPath()).filename().string();
    EXPECT_EQ(own.rfind(temporary, 0), 0u) << own;
    // The child is still alive here, so starting a second writer for the same target must have
    // kept both temporaries.
    EXPECT_EQ(namesIn(), (std::set<std::string>{*theirs.begin(), own}));
    ::kill(child, SIGKILL);
    // waitpid returns only when the child has ended and been reaped. Without it the convert below
    // could start while the killed writer still counts as alive.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], never[0], never[1]})
        ::close(fd);

    // The next write removes the killed writer's temporary, not the one at work.
    const tqtest::CommandResult run = tool("convert " + q(source) + " " + q(target), true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(tqtest::runCommand("soxi -s " + q(target)).out, "1000\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{name, own})) << "the killed writer's temporary stayed";
    // Aborting takes away this writer's temporary and leaves the target that the convert made in
    // the meantime.
    working.abort();
    EXPECT_EQ(namesIn(), std::set<std::string>{name});
}

// An output named by a link to nothing is made where the link points (from the link's own folder)
// and the link stays; a link into a folder that does not exist is refused, naming both, and
// nothing is made.
TEST(TqAudioTool, ALinkToNothingMakesTheFileItNames) {
    const fs::path dir = tqtest::makeTempDir("dangling");
    const std::string source = path("w16s.wav");
    ASSERT_EQ(tool("convert " + q(source) + " " + q(dir / "plain.aiff")).exitCode, 0);
    // The bytes of an ordinary write are kept for comparison. The file is then removed so that the
    // final listing shows only what the linked writes made.
    const std::string plain = tqtest::readFile(dir / "plain.aiff");
    fs::remove(dir / "plain.aiff");
    fs::create_directories(dir / "sub");
    // A relative link is resolved from the folder that holds it, so this one means sub/made.aiff,
    // wherever the tool is started.
    fs::create_symlink("made.aiff", dir / "sub" / "out.aiff");
    fs::create_symlink("no folder/made.aiff", dir / "bad.aiff");

    const tqtest::CommandResult made = tool("convert " + q(source) + " " + q(dir / "sub" / "out.aiff"), true);
    EXPECT_EQ(made.exitCode, 0) << made.out;
    EXPECT_TRUE(fs::is_symlink(dir / "sub" / "out.aiff"));
    EXPECT_TRUE(tqtest::readFile(dir / "sub" / "made.aiff") == plain) << "not the file a plain write makes";

    const tqtest::CommandResult refused = tool("convert " + q(source) + " " + q(dir / "bad.aiff"), true);
    EXPECT_EQ(refused.exitCode, 1);
    // The link's text is relative, but the message gives the joined path, so the user sees which
    // folder is absent.
    EXPECT_EQ(refused.out, "tq-audio: cannot write '" + (dir / "bad.aiff").string() + "': it links to '" +
                               (dir / "no folder" / "made.aiff").string() + "', in a folder that does not exist\n");
    EXPECT_TRUE(fs::is_symlink(dir / "bad.aiff"));
    std::set<std::string> names, inSub;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir / "sub"))
        inSub.insert(e.path().filename().string());
    // Neither "no folder" nor a temporary was made on the way to the refusal.
    EXPECT_EQ(names, (std::set<std::string>{"bad.aiff", "sub"}));
    EXPECT_EQ(inSub, (std::set<std::string>{"made.aiff", "out.aiff"}));
}

TEST(TqAudioTool, InfoTellsWhatTheReaderFound) {
    tqtest::CommandResult run = tool("info " + q(path("w24s.wav")));
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so an added line or a changed order fails too.
    EXPECT_EQ(run.out,
              "reader: TQAudioFileWAV\n"
              "format code: 10 (stereo, 24-bit integer)\n"
              "frames: 1000\n"
              "rate: 44100\n"
              "channels: 2\n"
              "bits: 24\n");
    run = tool("info " + q(path("cfl64.aif")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "reader: TQAudioFileAIFF\n"
              "format code: 7 (mono, 64-bit float)\n"
              "frames: 400\n"
              "rate: 44100\n"
              "channels: 1\n"
              "bits: 64\n");
}

// Exit code 2 means the command line itself is wrong; 1 means a well-formed command failed on its
// input or output file.
TEST(TqAudioTool, RefusesWithClearErrorsAndExitCodes) {
    const fs::path dir = tqtest::makeTempDir("errors");
    tqtest::writeFile(dir / "notes.wav", std::string(200, 'n'));
    tqtest::writeFile(dir / "keep.wav", "previous");
    const std::string src = q(path("w16s.wav"));
    struct Case {
        std::string args;
        int exitCode;
        // Looked for anywhere in the merged output, so only the telling part of each message is
        // fixed.
        const char* message;
    } cases[] = {
        {"", 2, "usage: tq-audio"},
        {"play x.wav", 2, "unknown command 'play'"},
        {"info", 2, "info takes one FILE"},
        {"convert " + src, 2, "convert takes IN and OUT"},
        {"info " + q(dir / "missing.wav"), 1, "cannot be opened"},
        {"info " + q(dir / "notes.wav"), 1, "not an audio file"},
        {"info " + q(path("w3ch.wav")), 1, "3 channels"},
        {"info " + q(path("culaw.aif")), 1, "sample encoding is not supported"},
        {"info " + q(path("wnodata.wav")), 1, "damaged"},
        {"info " + q(path("s16.caf")), 1, "not an AIFF or AIFC file"},
        {"convert " + src + " " + q(dir / "OUT.WAV"), 1, "must end in 'v'"},
        {"convert " + src + " " + q(dir / "none" / "out.wav"), 1, "No such file or directory"},
        {"convert " + q(dir / "notes.wav") + " " + q(dir / "keep.wav"), 1, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const tqtest::CommandResult run = tool(c.args, true);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
    // The last case names an existing output but an unreadable input; the old content must survive
    // it.
    EXPECT_EQ(tqtest::readFile(dir / "keep.wav"), "previous");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // None of the refused converts left an output or a temporary behind.
    EXPECT_EQ(names, (std::vector<std::string>{"keep.wav", "notes.wav"}));

    // Standard error is dropped here, so the help text must arrive on standard output.
    const tqtest::CommandResult help = tool("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: tq-audio info FILE", 0), 0u);
}

TEST(TqAudioTool, PreviewRendersStraightOrSynced) {
    // Two seconds of 440 Hz (made by sox): straight gives the file back; synced (one bar: speed
    // 0.75, advance 1.5002) about two thirds as long at the same pitch; --speed 0.5 (advance
    // 1.0002) about as long as the file.
    const fs::path dir = tqtest::makeTempDir("preview");
    const fs::path in = dir / "tone.wav";
    ASSERT_EQ(tqtest::runCommand("sox -n -r 44100 -c 2 -b 16 " + q(in) + " synth 2 sine 440 vol 0.5").exitCode, 0);
    const Reference source = referenceSamples(in.string());
    ASSERT_EQ(source.left.size(), 88200u);

    // Estimates the pitch from rising zero crossings. The first one only marks the start, so n
    // counts whole periods, and the rate times n over the span gives Hz. Fewer than two crossings
    // give 0.
    auto crossingHz = [](const std::vector<float>& x) {
        double first = -1, last = -1;
        int n = 0;
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i - 1] < 0 && x[i] >= 0) {
                // Places the crossing between two samples by a straight line: from -0.25 to 0.75
                // it lies 0.25 after the earlier one. Whole-sample positions would be too coarse
                // over the few periods measured.
                const double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
                if (first < 0)
                    first = at;
                else
                    ++n;
                last = at;
            }
        return n ? 44100.0 * n / (last - first) : 0.0;
    };
    const struct {
        const char* options;
        // 58800 is 88200 / 1.5. A tolerance of 0 marks the straight case, which is also compared
        // sample by sample.
        double frames, tolerance;
    } cases[] = {{"", 88200, 0}, {" --synced", 58800, 3000}, {" --synced --speed 0.5", 88200, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const fs::path out = dir / "out.wav";
        const tqtest::CommandResult run = tool("preview " + q(in) + " " + q(out) + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const Reference played = referenceSamples(out.string());
        EXPECT_EQ(played.channels, 2);
        EXPECT_EQ(played.rate, 44100);
        EXPECT_NEAR(double(played.left.size()), c.frames, c.tolerance);
        // Inside the second grain, before its crossfade.
        const std::vector<float> middle(played.left.begin() + 100, played.left.begin() + 650);
        // Simply playing the file 1.5 times as fast would give 660 Hz, so this shows that the
        // length changes without the pitch.
        EXPECT_NEAR(crossingHz(middle), 440.0, 2.0);
        if (c.tolerance == 0) {
            // The step of 97 spreads 910 checks over the file. 1e-4 is about three 16-bit steps of
            // 1/32768.
            for (size_t i = 0; i < 88200; i += 97)
                ASSERT_NEAR(played.left[i], source.left[i], 1e-4) << i;
        }
    }

    EXPECT_EQ(tool("preview " + q(in)).exitCode, 2);
    EXPECT_EQ(tool("preview " + q(in) + " " + q(dir / "x.wav") + " --speed 0").exitCode, 2);
    EXPECT_EQ(tool("preview " + q(in) + " " + q(dir / "x.wav") + " --fast").exitCode, 2);
    const tqtest::CommandResult missing = tool("preview " + q(dir / "none.wav") + " " + q(dir / "x.wav"), true);
    // An absent input is a file error, not a usage error like the three calls above.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("cannot read"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
}

TEST(TqAudioTool, CyclesAndGrainRenderings) {
    const fs::path dir = tqtest::makeTempDir("grain");
    // A 441 Hz sine without dither: one period of 100 frames repeated exactly.
    const fs::path tone = dir / "tone.wav", shortTone = dir / "short.wav";
    // 44100 / 441 is exactly 100 frames a period. Dither would add noise and make the periods
    // differ, hence -D.
    ASSERT_EQ(tqtest::runCommand("sox -D -n -r 44100 -c 1 -b 16 " + q(tone) + " synth 1 sine 441 vol 0.5").exitCode, 0);
    ASSERT_EQ(tqtest::runCommand("sox -D -n -r 44100 -c 1 -b 16 " + q(shortTone) + " synth 3648s sine 441").exitCode,
              0);

    const tqtest::CommandResult cycles = tool("cycles " + q(tone) + " --mode 1");
    ASSERT_EQ(cycles.exitCode, 0) << cycles.out;
    EXPECT_NE(cycles.out.find("frames: 44100\n"), std::string::npos) << cycles.out;
    EXPECT_NE(cycles.out.find("mode: 1\n"), std::string::npos);
    // Cycles of 100 frames until the next block of 1216 would not fit: starts 0 ... 42800.
    EXPECT_NE(cycles.out.find("cycles: 429\n"), std::string::npos) << cycles.out;
    // All 429 cycles have the length 100. The last start is 42800, as 42800 + 1216 = 44016 still
    // fits in 44100 frames, while 42900 + 1216 = 44116 does not.
    EXPECT_NE(cycles.out.find("   100  429\n"), std::string::npos) << cycles.out;
    // The analysis alone writes no cache. This check must precede the grain command, which leaves
    // that file beside the tone.
    EXPECT_FALSE(fs::exists(dir / "tone.tqaf"));

    // 3648 samples are three blocks of 1216. This command accepts the short tone, while grain
    // refuses the same file below.
    const tqtest::CommandResult few = tool("cycles " + q(shortTone));
    EXPECT_EQ(few.exitCode, 0);
    EXPECT_NE(few.out.find("cycles: "), std::string::npos);

    const fs::path out = dir / "out.wav";
    const tqtest::CommandResult grain =
        tool("grain " + q(tone) + " " + q(out) + " --pitch 2 --position 5000 --seconds 0.5");
    ASSERT_EQ(grain.exitCode, 0) << grain.out;
    // 0.5 s at 44100 Hz is 22050 frames; the output is stereo although the tone is mono.
    EXPECT_EQ(tqtest::runCommand("soxi -s " + q(out)).out, "22050\n");
    EXPECT_EQ(tqtest::runCommand("soxi -c " + q(out)).out, "2\n");
    EXPECT_TRUE(fs::exists(dir / "tone.tqaf"));  // the sampler's cache

    struct Refusal {
        std::string args;
        int exitCode;
        const char* says;
    } refusals[] = {
        {"grain " + q(shortTone) + " " + q(dir / "s.wav"), 1, "too short for the cycle analysis"},
        {"grain " + q(dir / "none.wav") + " " + q(dir / "s.wav"), 1, "cannot read"},
        {"grain " + q(tone) + " " + q(dir / "s.aiff"), 1, "must end in 'v'"},
        {"grain " + q(tone) + " " + q(dir / "s.wav") + " --pitch 0", 2, "--pitch takes"},
        {"grain " + q(tone) + " " + q(dir / "s.wav") + " --seconds", 2, "tq-audio: --seconds needs a value\n"},
        {"cycles " + q(tone) + " --mode 4", 2, "--mode takes"},
        {"cycles " + q(dir / "none.wav"), 1, "cannot read"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args);
        const tqtest::CommandResult run = tool(r.args, true);
        EXPECT_EQ(run.exitCode, r.exitCode) << run.out;
        EXPECT_NE(run.out.find(r.says), std::string::npos) << run.out;
    }
    // Checked after the loop, so it covers every refusal that names s.wav as its output.
    EXPECT_FALSE(fs::exists(dir / "s.wav"));
}
