// The audio-file layer: descriptions of real files, raw reads, failures, committed and dropped
// writes, and decoding at another rate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Platform/audiofile/Decoder.h"
#include "Platform/audiofile/Reader.h"
#include "Platform/audiofile/Writer.h"
#include "Platform/audiofile/AudioFixtures.h"
#include "support/DeviceNodes.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
namespace af = platform::audiofile;
using namespace audiofixtures;

namespace {

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Frequency of a signal from its rising zero crossings.
double frequencyOf(const std::vector<float>& x, int rate, size_t from, size_t to) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : double(rate) * (crossings - 1) / double(last - first);
}

}  // namespace

TEST(AudioFileReader, DescribesEveryFixture) {
    for (const Fixture& f : all()) {
        SCOPED_TRACE(f.name);
        af::Reader reader;
        const af::Status status = reader.open(path(f.name));
        ASSERT_EQ(status, f.status) << reader.error();
        const af::Description& d = reader.description();
        EXPECT_EQ(d.container, f.container);
        if (status == af::Status::Damaged) {
            EXPECT_FALSE(reader.isOpen());
            continue;
        }
        EXPECT_EQ(d.encoding, f.encoding);
        EXPECT_EQ(d.channels, f.channels);
        EXPECT_EQ(d.sampleRate, f.rate);
        EXPECT_EQ(d.frames, f.frames);
        if (status == af::Status::Ok) {
            EXPECT_EQ(d.byteOrder, f.order);
            EXPECT_TRUE(reader.isOpen());
        } else {
            EXPECT_FALSE(reader.isOpen());  // described, but nothing left open
        }
    }
}

TEST(AudioFileReader, RawReadsHandOutStoredBytesWithinTheBuffer) {
    // wodd.wav: data begins after RIFF header (12), "fmt " (8 + 16) and the odd chunk (8 + 13 + 1).
    const std::string bytes = bytesOf(path("wodd.wav"));
    const size_t dataStart = 12 + 24 + 22 + 8;
    ASSERT_EQ(bytes.substr(dataStart - 8, 4), "data");
    af::Reader reader;
    ASSERT_EQ(reader.open(path("wodd.wav")), af::Status::Ok);

    unsigned char buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(reader.readRaw(buffer, 10), 8u);  // whole 4-byte frames only
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + dataStart, 8), 0);
    EXPECT_EQ(buffer[8], 0xEE);
    EXPECT_EQ(buffer[9], 0xEE);
    EXPECT_EQ(reader.readRaw(buffer, 3), 0u);

    // The rest comes out in one piece, never more than there is, then nothing.
    std::vector<unsigned char> rest(4000, 0xEE);
    EXPECT_EQ(reader.readRaw(rest.data(), 3996), 2492u);
    EXPECT_EQ(std::memcmp(rest.data(), bytes.data() + dataStart + 8, 2492), 0);
    EXPECT_EQ(rest[3996], 0xEE);
    EXPECT_EQ(reader.readRaw(rest.data(), 16), 0u);

    // Samples found by the chunk walk alone: after the RIFF header (12), "fmt " (8 + 16) and the
    // 19-byte LIST chunk with its pad byte (8 + 19 + 1); 2000 bytes, then a chunk of 28 others.
    const std::string listed = bytesOf(path("wlistodd.wav"));
    const size_t listedStart = 12 + 24 + 28 + 8;
    ASSERT_EQ(listed.size(), listedStart + 2000 + 28);
    ASSERT_EQ(listed.substr(listedStart - 8, 4), "data");
    af::Reader walked;
    ASSERT_EQ(walked.open(path("wlistodd.wav")), af::Status::Ok) << walked.error();
    EXPECT_EQ(walked.description().frames, 500);
    std::fill(rest.begin(), rest.end(), 0xEE);
    EXPECT_EQ(walked.readRaw(rest.data(), 4000), 2000u);
    EXPECT_EQ(std::memcmp(rest.data(), listed.data() + listedStart, 2000), 0);
    EXPECT_EQ(rest[2000], 0xEE);  // nothing of the chunk after the samples
    EXPECT_EQ(walked.readRaw(rest.data(), 16), 0u);

    // Big-endian AIFF bytes as stored, after the 16-byte "SSND" offset.
    const std::string aiff = bytesOf(path("a16off.aif"));
    const size_t ssnd = aiff.find("SSND");
    ASSERT_NE(ssnd, std::string::npos);
    af::Reader aiffReader;
    ASSERT_EQ(aiffReader.open(path("a16off.aif")), af::Status::Ok);
    std::vector<unsigned char> all(1000);
    EXPECT_EQ(aiffReader.readRaw(all.data(), all.size()), 1000u);
    EXPECT_EQ(std::memcmp(all.data(), aiff.data() + ssnd + 16 + 16, 1000), 0);
    ASSERT_TRUE(aiffReader.rewind());
    EXPECT_EQ(aiffReader.readRaw(all.data(), 4), 4u);
    EXPECT_EQ(std::memcmp(all.data(), aiff.data() + ssnd + 32, 4), 0);
}

TEST(AudioFileReader, TellsFailuresApart) {
    const fs::path dir = tqtest::makeTempDir("failures");
    tqtest::writeFile(dir / "notes.wav", std::string(300, 'a') + "\nplain text\n");
    const std::string whole = bytesOf(path("wodd.wav"));
    tqtest::writeFile(dir / "cut.wav", whole.substr(0, 30));
    struct Case {
        std::string path;
        af::Status status;
    } cases[] = {
        {(dir / "missing.wav").string(), af::Status::CannotOpen},
        {dir.string(), af::Status::CannotOpen},
        {"", af::Status::CannotOpen},
        {(dir / "notes.wav").string(), af::Status::NotAudio},
        {(dir / "cut.wav").string(), af::Status::Damaged},
        {path("culaw.aif"), af::Status::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        af::Reader reader;
        EXPECT_EQ(reader.open(c.path), c.status);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_FALSE(reader.error().empty());
        unsigned char b[8];
        EXPECT_EQ(reader.readRaw(b, sizeof b), 0u);
    }
}

TEST(AudioFileWriter, CommitPutsACompleteFileInPlace) {
    const fs::path dir = tqtest::makeTempDir("writer");
    for (af::Container container : {af::Container::Wav, af::Container::Aiff}) {
        const bool wav = container == af::Container::Wav;
        const std::string target = (dir / (wav ? "out.wav" : "out.aiff")).string();
        af::Writer w;
        ASSERT_EQ(w.create(target, container), af::Status::Ok);
        ASSERT_TRUE(w.begin(48000));
        std::vector<int16_t> frames;
        for (int i = 0; i < 3000; ++i) {
            frames.push_back(int16_t(i * 7 - 10000));
            frames.push_back(int16_t(-i * 5));
        }
        ASSERT_TRUE(w.write(frames.data(), 1000));
        ASSERT_TRUE(w.write(frames.data() + 2000, 2000));
        EXPECT_FALSE(fs::exists(target));  // nothing at the path before the commit
        EXPECT_EQ(w.temporaryPath().substr(0, dir.string().size()), dir.string());
        ASSERT_TRUE(w.commit());
        EXPECT_TRUE(fs::is_regular_file(target));

        SF_INFO info{};
        SNDFILE* f = sf_open(target.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.frames, 3000);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        std::vector<int16_t> back(6000);
        EXPECT_EQ(sf_readf_short(f, back.data(), 3000), 3000);
        sf_close(f);
        EXPECT_EQ(back, frames);
    }
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"out.aiff", "out.wav"}));  // no temporary file left
}

TEST(AudioFileWriter, DroppedOrFailedWritesLeaveNoFileAndKeepTheOldOne) {
    const fs::path dir = tqtest::makeTempDir("dropped");
    const std::string target = (dir / "keep.wav").string();
    tqtest::writeFile(target, "previous contents");
    const int16_t frame[2] = {1000, -1000};
    {
        af::Writer w;  // aborted
        ASSERT_EQ(w.create(target, af::Container::Wav), af::Status::Ok);
        ASSERT_TRUE(w.begin(44100));
        ASSERT_TRUE(w.write(frame, 1));
        w.abort();
        EXPECT_FALSE(w.commit());
    }
    {
        af::Writer w;  // destroyed without a commit
        ASSERT_EQ(w.create(target, af::Container::Aiff), af::Status::Ok);
        ASSERT_TRUE(w.begin(44100));
        ASSERT_TRUE(w.write(frame, 1));
    }
    {
        af::Writer w;  // never started: committing fails and removes the temporary file
        ASSERT_EQ(w.create(target, af::Container::Wav), af::Status::Ok);
        EXPECT_FALSE(w.commit());
    }
    {
        af::Writer w;  // a rate libsndfile refuses
        ASSERT_EQ(w.create(target, af::Container::Wav), af::Status::Ok);
        EXPECT_FALSE(w.begin(0));
    }
    {
        af::Writer w;  // a folder took the name meanwhile: the commit cannot put the file in place
        const fs::path taken = dir / "taken.wav";
        ASSERT_EQ(w.create(taken.string(), af::Container::Wav), af::Status::Ok);
        ASSERT_TRUE(w.begin(44100));
        ASSERT_TRUE(w.write(frame, 1));
        fs::create_directories(taken / "inside");
        EXPECT_FALSE(w.commit());
        EXPECT_FALSE(w.error().empty());
        EXPECT_TRUE(fs::is_directory(taken / "inside"));
        fs::remove_all(taken);
    }
    EXPECT_EQ(tqtest::readFile(target), "previous contents");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"keep.wav"});

    // Folders that cannot take the file: missing, a file in the way, and one without write rights.
    af::Writer w;
    EXPECT_EQ(w.create((dir / "no" / "x.wav").string(), af::Container::Wav), af::Status::CannotOpen);
    EXPECT_EQ(w.create((dir / "keep.wav" / "x.wav").string(), af::Container::Wav), af::Status::CannotOpen);
    EXPECT_EQ(w.create(dir.string(), af::Container::Wav), af::Status::CannotOpen);
    EXPECT_EQ(w.create((dir / "x.caf").string(), af::Container::Other), af::Status::Unsupported);
    EXPECT_FALSE(w.begin(44100));
    if (geteuid() != 0) {  // root writes anywhere
        const fs::path locked = tqtest::makeTempDir("locked");
        tqtest::writeFile(locked / "old.wav", "old");
        ::chmod(locked.c_str(), 0555);
        EXPECT_EQ(w.create((locked / "old.wav").string(), af::Container::Wav), af::Status::CannotOpen);
        ::chmod(locked.c_str(), 0755);
        EXPECT_EQ(tqtest::readFile(locked / "old.wav"), "old");
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"keep.wav"});
}

// The disk fills up half-way (a file-size limit in a child process): the write that meets it
// fails, and a commit afterwards, with room again, must not put the short file in place as a
// whole one. The old file stays and no temporary is left. A pipe (named by the child's descriptor)
// is written through a spool in TMPDIR: the failure says that it filled up and names that folder,
// and the pipe gets nothing.
TEST(AudioFileWriter, ACommitAfterAFailedWriteKeepsTheOldFile) {
    const fs::path dir = tqtest::makeTempDir("full"), spool = tqtest::makeTempDir("spool");
    ASSERT_EQ(::setenv("TMPDIR", spool.c_str(), 1), 0);
    const std::string target = (dir / "keep.wav").string();
    tqtest::writeFile(target, "previous contents");
    const std::vector<int16_t> frames(2 * 20000, 1000);  // 80 kB, the limit 16 kB
    for (const bool pipe : {false, true})
        for (af::Container container : {af::Container::Wav, af::Container::Aiff}) {
            SCOPED_TRACE(std::string(container == af::Container::Wav ? "WAV" : "AIFF") + (pipe ? " to a pipe" : ""));
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                int ends[2] = {-1, -1};
                if (pipe && ::pipe2(ends, O_NONBLOCK) != 0)
                    _exit(20);
                af::Writer w;
                if (w.create(pipe ? "/proc/self/fd/" + std::to_string(ends[1]) : target, container) != af::Status::Ok ||
                    !w.begin(44100))
                    _exit(20);
                rlimit saved{};
                getrlimit(RLIMIT_FSIZE, &saved);
                rlimit small = saved;
                small.rlim_cur = 16384;
                setrlimit(RLIMIT_FSIZE, &small);
                const bool wrote = w.write(frames.data(), 20000);
                const bool cut = w.framesWritten() < 20000;
                const std::string why = w.error();
                setrlimit(RLIMIT_FSIZE, &saved);
                const bool committed = w.commit();
                const std::string told =
                    pipe ? "the spool file in '" + spool.string() + "' filled up: File too large" : "File too large";
                char byte;
                const bool sent = pipe && ::read(ends[0], &byte, 1) > 0;
                _exit((wrote ? 1 : 0) | (cut ? 0 : 2) | (committed ? 4 : 0) | (why == told ? 0 : 8) | (sent ? 16 : 0));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // 1 the write reported whole, 2 no frame short, 4 committed, 8 another reason told, 16 the
            // pipe got bytes.
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(tqtest::readFile(target), "previous contents");
            EXPECT_EQ(entries(dir), std::vector<std::string>{"keep.wav"});
        }
    EXPECT_TRUE(fs::is_empty(spool));
}

TEST(AudioFileWriter, StartingOverBeforeAnyFrameLeavesOnlyTheLastStart) {
    // An AIFF started (its 54-byte header written), then made a WAV at another rate and committed
    // empty: the file is the 44-byte WAV header alone (packed with python3's struct), nothing of
    // the AIFF after it.
    const fs::path dir = tqtest::makeTempDir("restart");
    const std::string target = (dir / "out.wav").string();
    af::Writer w;
    ASSERT_EQ(w.create(target, af::Container::Aiff), af::Status::Ok);
    ASSERT_TRUE(w.begin(44100));
    ASSERT_TRUE(w.setContainer(af::Container::Wav)) << w.error();
    ASSERT_TRUE(w.begin(96000));
    ASSERT_TRUE(w.begin(48000));
    ASSERT_TRUE(w.commit()) << w.error();
    const unsigned char header[] = {0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56,
                                    0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                    0x02, 0x00, 0x80, 0xbb, 0x00, 0x00, 0x00, 0xee, 0x02, 0x00, 0x04,
                                    0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(tqtest::readFile(target), std::string(reinterpret_cast<const char*>(header), sizeof header));
    // Once a frame is written the format stays.
    af::Writer v;
    ASSERT_EQ(v.create((dir / "kept.wav").string(), af::Container::Wav), af::Status::Ok);
    ASSERT_TRUE(v.begin(48000));
    const int16_t frame[2] = {1, 2};
    ASSERT_TRUE(v.write(frame, 1));
    EXPECT_FALSE(v.setContainer(af::Container::Aiff));
    EXPECT_FALSE(v.begin(44100));
    EXPECT_TRUE(v.commit());
}

TEST(AudioFileWriter, ADeviceIsWrittenInPlace) {
    // A null device of the test's own: a writer that replaced its target would replace only this.
    const fs::path dir = tqtest::makeTempDir("device");
    std::string why;
    const fs::path node = tqtest::makeNullDevice(dir, &why);
    if (node.empty())
        GTEST_SKIP() << why;
    af::Writer w;
    ASSERT_EQ(w.create(node.string(), af::Container::Wav), af::Status::Ok);
    EXPECT_TRUE(w.temporaryPath().empty());
    ASSERT_TRUE(w.begin(44100));
    const int16_t frame[2] = {1, 2};
    ASSERT_TRUE(w.write(frame, 1));
    EXPECT_TRUE(w.commit());
    EXPECT_TRUE(tqtest::isCharacterDevice(node, 1, 3));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"null"});
}

TEST(AudioFileWriter, ANamedPipeIsRefusedWhenTheCallerAsks) {
    const fs::path dir = tqtest::makeTempDir("pipe");
    const fs::path pipe = dir / "take.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    af::Writer w;
    errno = 0;
    EXPECT_EQ(w.create(pipe.string(), af::Container::Wav, platform::files::NotRegularTarget::refuse),
              af::Status::CannotOpen);
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_EQ(w.error(), "it is not a regular file");
    EXPECT_FALSE(w.isCreated());
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"take.wav"});
}

TEST(AudioFileDecoder, DecodesMp3AndSpreadsMono) {
    const fs::path dir = tqtest::makeTempDir("decode");
    const std::string wav = (dir / "src.wav").string(), mp3 = (dir / "src.mp3").string();
    const std::string mono = (dir / "mono.wav").string();
    ASSERT_EQ(
        tqtest::runCommand(sox(wav, 44100, 2, 16, "signed", 22050) + " && sndfile-convert " + tqtest::shellQuote(wav) +
                           " " + tqtest::shellQuote(mp3) + " && " + sox(mono, 44100, 1, 16, "signed", 4410))
            .exitCode,
        0);
    const Reference ref = referenceSamples(mp3);  // libsndfile's own decoding
    ASSERT_EQ(ref.channels, 2);

    af::Decoder decoder;
    ASSERT_EQ(decoder.open(mp3, 44100), af::Status::Ok) << decoder.error();
    ASSERT_EQ(decoder.frames(), ref.left.size());
    std::vector<float> left(decoder.frames()), right(decoder.frames());
    uint64_t delivered = 0;
    ASSERT_TRUE(decoder.read(left.data(), right.data(), left.size(), &delivered));
    EXPECT_EQ(delivered, left.size());
    EXPECT_EQ(left, ref.left);
    EXPECT_EQ(right, ref.right);
    EXPECT_NEAR(frequencyOf(right, 44100, 2000, 20000), 661.0, 2.0);

    af::Decoder monoDecoder;
    ASSERT_EQ(monoDecoder.open(mono, 44100), af::Status::Ok);
    std::vector<float> l(4410), r(4410);
    ASSERT_TRUE(monoDecoder.read(l.data(), r.data(), 4410));
    EXPECT_EQ(l, referenceSamples(mono).left);
    EXPECT_EQ(r, l);
}

TEST(AudioFileDecoder, ConvertsRatesOverTheWholeLength) {
    const fs::path dir = tqtest::makeTempDir("rates");
    struct Case {
        int fileRate, frames, outRate;
        uint64_t expected;  // frames x out / file, rounded up
    } cases[] = {
        {48000, 4800, 44100, 4410}, {22050, 2205, 44100, 4410}, {48000, 1001, 44100, 920}, {44100, 999, 48000, 1088}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileRate);
        const std::string file =
            (dir / ("s" + std::to_string(c.fileRate) + "_" + std::to_string(c.frames) + ".wav")).string();
        ASSERT_EQ(
            tqtest::runCommand("sox -D -r " + std::to_string(c.fileRate) + " -n -c 1 -b 16 " +
                               tqtest::shellQuote(file) + " synth " + std::to_string(c.frames) + "s sine 1000 gain -6")
                .exitCode,
            0);
        af::Decoder decoder;
        ASSERT_EQ(decoder.open(file, c.outRate), af::Status::Ok);
        ASSERT_EQ(decoder.frames(), c.expected);
        std::vector<float> left(c.expected + 1, 9.0f), right(c.expected + 1, 9.0f);
        uint64_t delivered = 0;
        ASSERT_TRUE(decoder.read(left.data(), right.data(), c.expected, &delivered));
        EXPECT_GE(delivered + 2, c.expected);  // the converter may stop a frame short; the rest is zero
        EXPECT_EQ(left[c.expected], 9.0f);     // nothing past the frames asked for
        // The tone keeps its pitch and runs to the end of the arrays.
        EXPECT_NEAR(frequencyOf(left, c.outRate, 100, c.expected - 40), 1000.0, 5.0);
        float tail = 0.0f;
        for (uint64_t i = c.expected * 9 / 10; i < c.expected - 40; ++i)
            tail = std::max(tail, std::fabs(left[i]));
        EXPECT_GT(tail, 0.4f);
        EXPECT_EQ(left, right);
    }
}

TEST(AudioFileDecoder, RefusesWhatItCannotDecode) {
    const fs::path dir = tqtest::makeTempDir("undecodable");
    // The start of an MPEG-4 audio file: libsndfile does not read it.
    std::string m4a(
        "\0\0\0\x20"
        "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\0",
        32);
    m4a += std::string(256, '\0');
    tqtest::writeFile(dir / "song.m4a", m4a);
    af::Decoder decoder;
    EXPECT_EQ(decoder.open((dir / "song.m4a").string(), 44100), af::Status::Unsupported);
    EXPECT_EQ(decoder.open((dir / "none.mp3").string(), 44100), af::Status::CannotOpen);
    EXPECT_EQ(decoder.open(path("w16s.wav"), 0), af::Status::Unsupported);
    EXPECT_EQ(decoder.open(path("w16s.wav"), 44100 * 1000), af::Status::Unsupported);  // beyond the converter's ratios
    EXPECT_FALSE(decoder.isOpen());
    float l[4], r[4];
    EXPECT_FALSE(decoder.read(l, r, 4));
}
