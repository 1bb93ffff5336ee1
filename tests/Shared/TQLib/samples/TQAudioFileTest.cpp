// The audio-file classes: the readers over the generated fixture matrix, the converters, the
// writers' headers and samples, failed writes, the decoder and the factory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "samples/TQAudioFileAIFF.h"
#include "samples/TQAudioFileDecoder.h"
#include "samples/TQAudioFileWAV.h"
#include "samples/TQAudioFiles.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace audiofixtures;

namespace {

// Gives the bytes as lowercase pairs with single spaces between them, so 0x0F 0xA8 becomes "0f a8"
// and a mismatch can be read byte by byte. The loop variable is unsigned because a negative char
// shifted right by 4 would index outside the digits.
std::string hex(const std::string& bytes) {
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

// The two headers a writer produces for 1000 frames at 44100 Hz.
const char kWavHeader1000[] =
    "52 49 46 46 c4 0f 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 44 ac 00 00 10 b1 02 00 "
    "04 00 10 00 64 61 74 61 a0 0f 00 00";
// 54 bytes before the samples. The FORM size 0x0fce is 4046, the file's 4054 bytes less the first
// 8. COMM has 18 bytes: 2 channels, 0x3e8 = 1000 frames, 16 bits and the rate as an extended
// number. The SSND size 0x0fa8 is 4008, two 4-byte fields and 4000 bytes of samples.
const char kAiffHeader1000[] =
    "46 4f 52 4d 00 00 0f ce 41 49 46 46 43 4f 4d 4d 00 00 00 12 00 02 00 00 03 e8 00 10 40 0e ac 44 "
    "00 00 00 00 00 00 53 53 4e 44 00 00 0f a8 00 00 00 00 00 00 00 00";

// The length is compared first because the unsigned subtraction would wrap for a text shorter than
// the tail. Case counts.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Two channel buffers with the pointer pair that getData and setData take. The pointers lead into
// the object's own vectors, so a copied Channels would still point into the original, and a vector
// that grows would leave its pointer stale. The tests fill with 7, which no sample between -1 and
// 1 can equal, so an untouched entry stands out.
struct Channels {
    std::vector<float> left, right;
    float* ptr[2];
    Channels(size_t frames, float fill) : left(frames, fill), right(frames, fill) {
        ptr[0] = left.data(), ptr[1] = right.data();
    }
};

}  // namespace

TEST(TQAudioFileReaders, FixtureMatrixOpensWithItsCodeFramesAndSamples) {
    for (const Fixture& f : all()) {
        // Fixtures with code 0 have no format to compare and do not belong to this matrix.
        if (f.formatCode == 0)
            continue;
        SCOPED_TRACE(f.name);
        TQAudioFiles files;
        const int frames = files.openFile(path(f.name).c_str(), nullptr, 44100.0f);
        TQAudioFileBase* file = files.audioFile;
        ASSERT_NE(file, nullptr);
        const bool wav = endsWith(f.name, ".wav");
        EXPECT_EQ(file->fileType, wav ? 1 : 2);
        ASSERT_EQ(frames, f.frames);
        EXPECT_EQ(file->formatCode, f.formatCode);
        EXPECT_EQ(file->numFrames, uint32_t(f.frames));
        EXPECT_EQ(file->sampleRate, uint32_t(f.rate));
        EXPECT_EQ(file->numChannels, uint32_t(f.channels));
        EXPECT_EQ(file->bitsPerSample, uint32_t(8 * af::bytesPerSample(f.encoding)));
        // The length of the sample data in bytes: 1000 frames of 16-bit stereo would give 1000 * 2
        // * 2 = 4000.
        EXPECT_EQ(file->dataSize, uint32_t(f.frames * f.channels * af::bytesPerSample(f.encoding)));
        EXPECT_EQ(file->isMono(), f.channels == 1);
        // The comparison and the && bind tighter than ?:, so 1 is expected only for a big-endian
        // fixture that is no WAV file. A little-endian AIFF fixture expects 0.
        EXPECT_EQ(file->bigEndian, f.order == af::ByteOrder::Big && !wav ? 1 : 0);

        // One more frame than the file holds: getData must not touch it.
        Channels out(size_t(frames) + 1, 7.0f);
        ASSERT_TRUE(file->getData(out.ptr));
        EXPECT_EQ(out.left[size_t(frames)], 7.0f);
        EXPECT_EQ(out.right[size_t(frames)], 7.0f);
        // The guard entries go, so that the vector comparisons below match in length as well as in
        // content.
        out.left.pop_back();
        out.right.pop_back();

        // libsndfile reads 8-bit data at 1/128 (unsigned WAV data centred on 128); the readers at 1/256.
        Reference ref = referenceSamples(path(f.name));
        ASSERT_EQ(ref.left.size(), size_t(frames));
        // Halving brings the reference to the readers' scale: a signed byte of 64 is 64 / 128 =
        // 0.5 for libsndfile and 64 / 256 = 0.25 here.
        if (af::bytesPerSample(f.encoding) == 1)
            for (size_t i = 0; i < ref.left.size(); ++i)
                ref.left[i] *= 0.5f, ref.right[i] *= 0.5f;
        EXPECT_EQ(out.left, ref.left);
        EXPECT_EQ(out.right, ref.right);
        // In a stereo fixture the channels differ, so a reader that copied one channel into both
        // would be noticed.
        if (f.channels == 2) {
            EXPECT_NE(out.left, out.right);
        }
        // The holder leaves its last object to the caller, so each test deletes it.
        delete file;
    }
}

TEST(TQAudioFileReaders, RefusedFilesGiveNoFramesAndAreClosed) {
    // Among them AIFF files whose rate field decodes as 0: 1.0, exponent 0x7FFF, 2^40.
    const char* names[] = {"w3ch.wav", "a3ch.aiff",  "wnodata.wav",   "wdatafirst.wav", "culaw.aif",
                           "s16.caf",  "arate1.aif", "arate7fff.aif", "arate2p40.aif"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TQAudioFiles files;
        EXPECT_EQ(files.openFile(path(name).c_str(), nullptr, 44100.0f), 0);
        TQAudioFileBase* file = files.audioFile;
        ASSERT_NE(file, nullptr);  // the failed reader stays held
        EXPECT_EQ(file->fileHandle, nullptr);
        EXPECT_EQ(file->numFrames, 0u);
        EXPECT_EQ(file->formatCode, 0);
        Channels out(4, 7.0f);
        EXPECT_FALSE(file->getData(out.ptr));
        // A refused getData must leave the caller's buffer as it was, not clear it.
        EXPECT_EQ(out.left[0], 7.0f);
        delete file;
    }
    // A reader of the other kind sees a container it does not read.
    TQAudioFileWAV wav;
    // The reader goes by the container's own tag here. No factory is involved, so the file name
    // plays no part.
    EXPECT_EQ(wav.openFile(path("a16m.aiff").c_str(), nullptr, 0), 0);
    TQAudioFileAIFF aiff;
    EXPECT_EQ(aiff.openFile(path("w16s.wav").c_str(), nullptr, 0), 0);
    EXPECT_EQ(aiff.openFile(nullptr, nullptr, 0), 0);
}

TEST(TQAudioFileReaders, ChunksAndTypesAsTheFileStoresThem) {
    // A plain AIFF whose long COMM chunk carries "sowt" is read big-endian, as an AIFF without it;
    // a WAV with a "data" chunk inside its LIST chunk is read from the top-level "data" chunk, also
    // when that LIST chunk has an odd size and a chunk follows the samples. The samples are
    // libsndfile's reading of the same bytes laid out plainly.
    const struct {
        const char* name;
        // The file with the same samples laid out plainly, from which the reference is read.
        const char* plain;
        int frames, code, bigEndian;
    } cases[] = {{"asowt.aif", "asowtref.aif", 300, 9, 1},
                 {"wlist.wav", "wlistref.wav", 500, 9, 0},
                 {"wlistodd.wav", "wlistref.wav", 500, 9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQAudioFiles files;
        ASSERT_EQ(files.openFile(path(c.name).c_str(), nullptr, 44100.0f), c.frames);
        TQAudioFileBase* file = files.audioFile;
        EXPECT_EQ(file->formatCode, c.code);
        EXPECT_EQ(file->bigEndian, c.bigEndian);
        EXPECT_EQ(file->sampleRate, 44100u);
        Channels out(size_t(c.frames), 7.0f);
        ASSERT_TRUE(file->getData(out.ptr));
        const Reference ref = referenceSamples(path(c.plain));
        EXPECT_EQ(out.left, ref.left);
        EXPECT_EQ(out.right, ref.right);
        delete file;
    }
}

// The limit is tested from both sides. 0x7FFFFFFC bytes at 4 bytes per frame are 0x1FFFFFFF
// frames, which must still open, while 0x80000000 bytes no longer fit a signed 32-bit number and
// must be refused.
TEST(TQAudioFileReaders, DataOf2GBOrMoreIsRefused) {
    // Sparse files whose data really is that long: 2^31 bytes and 2^31 - 4 bytes of 16-bit stereo.
    const fs::path dir = tqtest::makeTempDir("huge");
    struct Case {
        uint32_t dataBytes;
        int frames;
    } cases[] = {{0x80000000u, 0}, {0x7FFFFFFCu, 0x1FFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        std::string header = "RIFF";
        // Appends the number byte by byte, lowest first, so the header does not depend on the byte
        // order of the machine.
        auto le32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header += char(v >> (8 * i));
        };
        // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 are 36, plus
        // the data.
        le32(36 + c.dataBytes);
        header += "WAVEfmt ";
        le32(16);
        // The length 4 is given because the text holds zero bytes, at the first of which a plain C
        // string would end. The fields are format 1 (PCM) and 2 channels.
        header += std::string("\x01\x00\x02\x00", 4);
        le32(44100);
        le32(44100 * 4);
        header += std::string("\x04\x00\x10\x00", 4);
        header += "data";
        le32(c.dataBytes);
        const fs::path file = dir / "huge.wav";
        tqtest::writeFile(file, header);
        // Lengthens the file to what its header announces without writing the samples. Header and
        // length agree, so a refusal comes from the size and not from missing data.
        fs::resize_file(file, 44 + uint64_t(c.dataBytes));
        TQAudioFileWAV wav;
        EXPECT_EQ(wav.openFile(file.c_str(), nullptr, 0), c.frames);
        // A refused file must be closed again, while an accepted one stays open for getData.
        EXPECT_EQ(wav.fileHandle != nullptr, c.frames != 0);
        // Frees the name for the next case. The reader may still hold the file open, which POSIX
        // allows.
        fs::remove(file);
    }
}

// In frames of 4 bytes the blocks hold 256, 256 and 113 frames, together 625. A position lost
// between two blocks or a dropped tail would show in the comparison.
TEST(TQAudioFileReaders, GetDataWalksBlocksAndSkipsUnconvertedCodes) {
    // 2500 bytes of code 9: two blocks of 1024 bytes and a tail of 452; 625 frames in all.
    TQAudioFileWAV wav;
    ASSERT_EQ(wav.openFile(path("wodd.wav").c_str(), nullptr, 0), 625);
    ASSERT_EQ(wav.dataSize, 2500u);
    Channels out(700, 7.0f);
    ASSERT_TRUE(wav.getData(out.ptr));
    const Reference ref = referenceSamples(path("wodd.wav"));
    // Compares over the reference's 625 frames alone, because the output has 700 entries. The last
    // frame and the first entry behind it are then looked at singly.
    EXPECT_TRUE(std::equal(ref.left.begin(), ref.left.end(), out.left.begin()));
    EXPECT_EQ(out.left[624], ref.left[624]);
    EXPECT_EQ(out.left[625], 7.0f);

    // 64-bit integer codes (and unknown ones) read the data and convert nothing.
    for (int code : {6, 13, 15}) {
        TQAudioFileWAV other;
        ASSERT_EQ(other.openFile(path("wodd.wav").c_str(), nullptr, 0), 625);
        // Changed after opening, so the same 2500 bytes meet a code for which nothing is
        // converted. getData still reports success, so its result alone does not tell a caller
        // that samples arrived.
        other.formatCode = code;
        Channels untouched(625, 7.0f);
        EXPECT_TRUE(other.getData(untouched.ptr));
        EXPECT_EQ(untouched.left, std::vector<float>(625, 7.0f));
    }

    // No file, no outputs.
    TQAudioFileWAV closed;
    EXPECT_FALSE(closed.getData(out.ptr));
    TQAudioFileWAV open;
    ASSERT_EQ(open.openFile(path("wodd.wav").c_str(), nullptr, 0), 625);
    // One missing channel is enough for a refusal.
    float* missing[2] = {out.left.data(), nullptr};
    EXPECT_FALSE(open.getData(missing));
    EXPECT_FALSE(open.getData(nullptr));
    // Closing keeps what callers read after getData.
    open.closeFile();
    EXPECT_EQ(open.fileHandle, nullptr);
    // The frame count does not survive closing. A caller that needs it later has to keep what
    // openFile returned, whereas the format code and the rate stay readable.
    EXPECT_EQ(open.numFrames, 0u);
    EXPECT_EQ(open.formatCode, 9);
    EXPECT_EQ(open.sampleRate, 44100u);
}

TEST(TQAudioFileBase, ConvertersFollowTheByteOrderAndTakeWholeFrames) {
    TQAudioFileWAV le;   // bigEndian 0
    TQAudioFileAIFF be;  // bigEndian 1
    // Each row gives raw bytes and the samples expected from them. For a mono code both channels
    // expect the same values. Several rows end in a partial frame: five bytes of code 9 are one
    // 4-byte stereo frame and one byte left over. 24-bit 00 00 80 in little-endian order is
    // -8388608, and divided by 8388608 that is -1. 7F FF FF FF in big-endian order expects exactly
    // 1, because a float cannot hold the value just below it.
    struct Case {
        bool big;
        int code;
        std::vector<unsigned char> bytes;
        std::vector<float> left, right;  // expected
    } cases[] = {
        {false, 1, {0x80, 0x7F, 0x01}, {-0.5f, 127.0f / 256, 1.0f / 256}, {-0.5f, 127.0f / 256, 1.0f / 256}},
        {false, 8, {0x80, 0x40, 0xFF}, {-0.5f}, {0.25f}},
        {false, 9, {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12}, {-1.0f}, {32767.0f / 32768}},
        {true, 9, {0x80, 0x00, 0x7F, 0xFF, 0x12}, {-1.0f}, {32767.0f / 32768}},
        {false,
         3,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01},
         {-1.0f, float(8388607.0 / 8388608)},
         {-1.0f, float(8388607.0 / 8388608)}},
        {true, 10, {0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}, {-1.0f}, {float(1.0 / 8388608)}},
        {false,
         4,
         {0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00},
         {-1.0f, float(1.0 / 2147483648.0)},
         {-1.0f, float(1.0 / 2147483648.0)}},
        {true, 11, {0x7F, 0xFF, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00}, {1.0f}, {0.5f}},
        {false, 12, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}, {1.0f}, {-2.0f}},
        {true, 5, {0x3E, 0x80, 0x00, 0x00}, {0.25f}, {0.25f}},
        {false, 7, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {1.0f}, {1.0f}},
        {true, 14, {0x3F, 0xD0, 0, 0, 0, 0, 0, 0, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}, {0.25f}, {-0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The two readers are of different classes, so one side is cast to the base to give the
        // conditional a common type. The choice of object also chooses the byte order.
        TQAudioFileBase& file = c.big ? static_cast<TQAudioFileBase&>(be) : le;
        // Six entries hold the free one in front, at most three frames, and a guard behind them.
        Channels out(6, 7.0f);
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        // Starts at 1 rather than 0 to show that a converter writes from the given position on and
        // moves it by the frames it stored, as getData needs from block to block.
        int position = 1;
        const int bytes = int(buffer.size());
        switch (c.code) {
        case 1: file.readMono8Bit(buffer.data(), out.ptr, position, bytes); break;
        case 3: file.readMono24Bit(buffer.data(), out.ptr, position, bytes); break;
        case 4: file.readMono32Bit(buffer.data(), out.ptr, position, bytes); break;
        case 5: file.readMono32BitFloat(buffer.data(), out.ptr, position, bytes); break;
        case 7: file.readMono64BitFloat(buffer.data(), out.ptr, position, bytes); break;
        case 8: file.readStereo8Bit(buffer.data(), out.ptr, position, bytes); break;
        case 9: file.readStereo16Bit(buffer.data(), out.ptr, position, bytes); break;
        case 10: file.readStereo24Bit(buffer.data(), out.ptr, position, bytes); break;
        case 11: file.readStereo32Bit(buffer.data(), out.ptr, position, bytes); break;
        case 12: file.readStereo32BitFloat(buffer.data(), out.ptr, position, bytes); break;
        case 14: file.readStereo64BitFloat(buffer.data(), out.ptr, position, bytes); break;
        }
        EXPECT_EQ(position, 1 + int(c.left.size()));  // a partial frame at the end is left alone
        EXPECT_EQ(out.left[0], 7.0f);
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(out.left[1 + i], c.left[i]) << i;
            EXPECT_EQ(out.right[1 + i], c.right[i]) << i;
        }
        EXPECT_EQ(out.left[1 + c.left.size()], 7.0f);
    }
    unsigned char b[4] = {};
    le.put16Bit(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    be.put16Bit(b, 0x1234);
    EXPECT_EQ(b[0], 0x12);
    le.put32Bit(b, 0x01020304);
    EXPECT_EQ(std::memcmp(b, "\x04\x03\x02\x01", 4), 0);
    // -2 is FF FF FF FE in two's complement, so a swapped order would put FE first.
    be.put32Bit(b, -2);
    EXPECT_EQ(std::memcmp(b, "\xFF\xFF\xFF\xFE", 4), 0);
    // Filled with x to show that putTag writes exactly four characters and no closing zero: the
    // fifth character stays x, and the array's own zero ends the text.
    char tag[6] = "xxxxx";
    le.putTag(tag, "fmt ");
    EXPECT_STREQ(tag, "fmt x");
    EXPECT_FALSE(le.isMono());  // no format yet
}

TEST(TQAudioFileAIFF, SampleRatesAsExtendedNumbers) {
    // clang-format off
  struct Case {
    // The exponent is 16383 plus the position of the rate's highest bit, and the mantissa is the
    // rate moved up to its top bit. 44100 is 0xAC44 with the highest bit at 15, so 0x3FFF + 15 =
    // 0x400E is followed by AC 44. 96000 is 48000 doubled: the same mantissa BB 80 with the
    // exponent one higher. Rate 0 gets the bytes of rate 1, and 1 << 30 gets a zero mantissa.
    unsigned rate;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}}, {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {2, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},       {0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},       {96000, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {1u << 30, {0x40, 0x1D, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<unsigned char> out(10, 0);
        TQAudioFileAIFF::encodeSamplerate(c.rate, out.data());
        EXPECT_EQ(out, c.bytes);
    }
    unsigned char r96000[10] = {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    unsigned char one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    unsigned char huge[10] = {0x40, 0x1D, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TQAudioFileAIFF::decodeSamplerate(r96000), 96000u);
    // Rate 1 can be encoded but decodes as 0, so it does not survive the round trip.
    EXPECT_EQ(TQAudioFileAIFF::decodeSamplerate(one), 0u);
    EXPECT_EQ(TQAudioFileAIFF::decodeSamplerate(huge), 0u);
    // The round trip is checked from 2 up to 2^30 - 1. 123456789 and (1 << 29) + 1 have low bits
    // far from their highest one, which an encoder that kept too few mantissa bytes would lose.
    for (unsigned rate : {2u, 3u, 11025u, 22050u, 44100u, 192000u, 123456789u, (1u << 29) + 1, (1u << 30) - 1}) {
        unsigned char b[10] = {};
        TQAudioFileAIFF::encodeSamplerate(rate, b);
        EXPECT_EQ(TQAudioFileAIFF::decodeSamplerate(b), rate);
    }
}

TEST(TQAudioFileWriters, WriteTheHeadersOfA16BitStereoFile) {
    // The header's frame count is the count written, however the header was started.
    struct Case {
        const char* name;
        unsigned announced;  // frames given to writeFile
        bool rewrite;        // writeHeader with the final count before closing
    } cases[] = {{"exact", 1000, false}, {"provisional", 0, true}, {"wrong", 5, false}};
    const fs::path dir = tqtest::makeTempDir("headers");
    std::vector<float> left(1000), right(1000);
    for (int i = 0; i < 1000; ++i) {
        // Left is a sine and right a ramp from -0.5 to 0.49, so swapped channels would not pass.
        left[size_t(i)] = std::sin(float(i) * 0.05f) * 0.8f;
        right[size_t(i)] = float(i % 100) / 100.0f - 0.5f;
    }
    float* in[2] = {left.data(), right.data()};
    for (const Case& c : cases) {
        for (const char* ext : {".wav", ".aif"}) {
            SCOPED_TRACE(std::string(c.name) + ext);
            const std::string target = (dir / (std::string(c.name) + ext)).string();
            TQAudioFiles files;
            ASSERT_EQ(files.writeFile(target.c_str(), c.announced, 44100, 9), 1);
            TQAudioFileBase* w = files.audioFile;
            EXPECT_EQ(w->sampleRate, ext[1] == 'w' ? 44100u : 0u);  // only the WAV writer records the rate
            // The 1000 frames go in as pieces of 300, 0 and 700. An empty piece counts as success
            // and must not move the position or the frame count.
            ASSERT_TRUE(w->setData(in, 300, false));
            ASSERT_TRUE(w->setData(in, 0, false));
            // setData reads from the start of the arrays it is given, so the caller moves the
            // pointers on for the next piece.
            float* rest[2] = {left.data() + 300, right.data() + 300};
            ASSERT_TRUE(w->setData(rest, 700, false));
            if (c.rewrite) {
                ASSERT_TRUE(w->writeHeader(1000, 44100, 9));
            }
            w->closeFile();
            // A closed writer refuses further samples, even a single frame.
            EXPECT_FALSE(w->setData(in, 1, false));  // closed
            delete w;

            const std::string bytes = tqtest::readFile(target);
            const bool wav = ext[1] == 'w';
            const size_t head = wav ? 44 : 54;
            ASSERT_EQ(bytes.size(), head + 4000);
            // One expected header serves all three cases: the one that announced 5 frames and
            // wrote 1000 must end with 1000 in its header as well.
            EXPECT_EQ(hex(bytes.substr(0, head)), wav ? kWavHeader1000 : kAiffHeader1000);
            const Reference ref = referenceSamples(target);
            ASSERT_EQ(ref.left.size(), 1000u);
            for (size_t i = 0; i < 1000; ++i) {
                // The writer multiplies by 32767 and cuts off the fraction, while libsndfile
                // divides by 32768. A sample of -0.5 is stored as -16383, and the reference times
                // 32768 gives back just that number, so exact comparison works.
                ASSERT_EQ(ref.left[i] * 32768.0f, float(int(left[i] * 32767.0f))) << i;
                ASSERT_EQ(ref.right[i] * 32768.0f, float(int(right[i] * 32767.0f))) << i;
            }
        }
    }
}

TEST(TQAudioFileWriters, SetDataClipsAndStoresInTheFilesByteOrder) {
    const fs::path dir = tqtest::makeTempDir("clip");
    // The half keeps the product well inside the step: cut off, it gives 4660 = 0x1234, where a
    // product a little below 4660 would have become 4659.
    const float v1234 = 4660.5f / 32767.0f;  // converts to 0x1234
    std::vector<float> left = {v1234, 1.0f, -1.0f, 0.5f, 1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), -0.5f};
    std::vector<float> right = {0.0f, -1.0f, 1.0f, -0.5f, -1.5f, 2.0f, std::numeric_limits<float>::infinity(), 0.25f};
    // Values beyond full scale stop at 32767 or -32767, so -32768 does not occur. 0.5 * 32767 =
    // 16383.5 is cut towards zero to 16383, and -0.5 to -16383. The NaN on the left and the
    // infinity on the right both expect 32767.
    const int16_t expectLeft[] = {0x1234, 32767, -32767, 16383, 32767, -32767, 32767, -16383};
    const int16_t expectRight[] = {0, -32767, 32767, -16383, -32767, 32767, 32767, 8191};
    float* in[2] = {left.data(), right.data()};
    for (const char* name : {"order.wav", "order.aiff"}) {
        SCOPED_TRACE(name);
        // "order." has six characters, so index 6 is the first letter of the extension.
        const bool wav = name[6] == 'w';
        const std::string target = (dir / name).string();
        TQAudioFiles files;
        ASSERT_EQ(files.writeFile(target.c_str(), 8, 44100, 9), 1);
        ASSERT_TRUE(files.audioFile->setData(in, 8, true));  // closes after the last piece
        EXPECT_EQ(files.audioFile->fileHandle, nullptr);
        delete files.audioFile;
        const std::string bytes = tqtest::readFile(target);
        const size_t data = wav ? 44 : 54;
        // 8 frames of 4 bytes.
        ASSERT_EQ(bytes.size(), data + 32);
        EXPECT_EQ(hex(bytes.substr(data, 2)), wav ? "34 12" : "12 34");
        for (size_t i = 0; i < 8; ++i) {
            // Reads one stored sample back in the file's byte order. The shift binds tighter than
            // the |, and the cast to 16 bits restores the sign: 01 80 in a WAV file is 0x8001,
            // which is -32767.
            auto at = [&](size_t off) {
                const unsigned char a = (unsigned char)bytes[off], b = (unsigned char)bytes[off + 1];
                return int16_t(wav ? (a | b << 8) : (a << 8 | b));
            };
            EXPECT_EQ(at(data + 4 * i), expectLeft[i]) << i;
            // The channels alternate, left first, so the right sample sits 2 bytes behind the left
            // one of the same frame.
            EXPECT_EQ(at(data + 4 * i + 2), expectRight[i]) << i;
        }
    }
}

TEST(TQAudioFileWriters, AFailedWriteLeavesThePreviousFile) {
    const fs::path dir = tqtest::makeTempDir("failed");
    const std::string target = (dir / "take.wav").string();
    tqtest::writeFile(target, "the previous take");
    // 20000 frames of 4 bytes are 80000 bytes, well over the limit of 16384 set below.
    std::vector<float> left(20000, 0.25f), right(20000, -0.25f);
    float* in[2] = {left.data(), right.data()};

    // The file system refuses files larger than 16 kB during the write.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write that passes the limit fail
    // with an error the writer can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit goes down. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 16384;
    TQAudioFiles files;
    // The writer starts before the limit applies, so the failure falls into setData and not into
    // writeFile.
    ASSERT_EQ(files.writeFile(target.c_str(), 20000, 44100, 9), 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later. The limit holds for the whole process, including the
    // test's own output, so it is lifted before any expectation can print.
    const bool written = files.audioFile->setData(in, 20000, true);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(files.audioFile->fileHandle, nullptr);
    EXPECT_EQ(files.audioFile->numFrames, 0u);
    EXPECT_FALSE(files.audioFile->setData(in, 1, false));
    delete files.audioFile;
    // The target still holds its old text, and as the only entry in the folder: the failed writer
    // must also remove whatever it had written so far.
    EXPECT_EQ(tqtest::readFile(target), "the previous take");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Writers that cannot start: a missing folder, a rate the AIFF header cannot hold.
    TQAudioFiles other;
    EXPECT_EQ(other.writeFile((dir / "none" / "x.wav").c_str(), 10, 44100, 9), 0);
    ASSERT_NE(other.audioFile, nullptr);  // the failed writer stays held
    EXPECT_EQ(other.audioFile->fileHandle, nullptr);
    float* none[2] = {nullptr, nullptr};
    EXPECT_FALSE(other.audioFile->setData(none, 1, false));
    // 2^30 is the rate whose mantissa came out empty in the encoding test, so the writer refuses
    // it before a file appears. The call also replaces the failed WAV writer held until now.
    EXPECT_EQ(other.writeFile((dir / "fast.aif").c_str(), 10, 1u << 30, 9), 0);
    EXPECT_EQ(other.audioFile->fileHandle, nullptr);
    delete other.audioFile;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(TQAudioFileDecoder, DecodesAtTheRequestedRate) {
    const fs::path dir = tqtest::makeTempDir("decoder");
    const std::string wav48 = (dir / "tone48.wav").string(), mp3 = (dir / "tone.mp3").string();
    // One second of tone: 48000 frames at 48 kHz, which is why 44100 frames are expected at 44.1
    // kHz below.
    ASSERT_EQ(tqtest::runCommand(sox(wav48, 48000, 2, 16, "signed", 48000) + " && sndfile-convert " +
                                 tqtest::shellQuote(wav48) + " " + tqtest::shellQuote(mp3))
                  .exitCode,
              0);
    // An MP3 through the factory: its length at the rate asked for, stereo.
    TQAudioFiles files;
    const int frames = files.openFile(mp3.c_str(), nullptr, 44100.0f);
    // The cast gives null for any other reader, so the assertion also checks that the factory
    // chose the decoder for .mp3.
    auto* decoder = dynamic_cast<TQAudioFileDecoder*>(files.audioFile);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(frames, 44100);
    EXPECT_EQ(decoder->formatCode, 9);
    EXPECT_EQ(decoder->sampleRate, 44100u);  // the rate asked for, not the file's
    EXPECT_FALSE(decoder->isMono());
    Channels out(size_t(frames), 7.0f);
    ASSERT_TRUE(decoder->getData(out.ptr));
    // getData closes the file behind it. A second call therefore fails, and reading again needs a
    // new openFile.
    EXPECT_EQ(decoder->audioFileRef, nullptr);
    EXPECT_NE(out.left, out.right);
    float tail = 0.0f;  // the whole length is filled, up to its last tenth
    // Looks for the loudest sample near the end. A decoder that counted its frames at the wrong
    // rate would leave this stretch silent or stop before it. The last 100 frames are left out.
    for (size_t i = 39000; i < 44000; ++i)
        tail = std::max(tail, std::fabs(out.right[i]));
    EXPECT_GT(tail, 0.5f);
    EXPECT_FALSE(decoder->getData(out.ptr));  // nothing open any more
    delete decoder;

    // A 48 kHz WAV read by the decoder at 44.1 kHz fills all the frames it reports.
    TQAudioFileDecoder direct;
    ASSERT_EQ(direct.openFile(wav48.c_str(), nullptr, 44100.0f), 44100);
    // In this scope the name hides the all() of the fixtures.
    Channels all(44100, 7.0f);
    ASSERT_TRUE(direct.getData(all.ptr));
    tail = 0.0f;
    for (size_t i = 43000; i < 44000; ++i)
        tail = std::max(tail, std::fabs(all.left[i]));
    EXPECT_GT(tail, 0.5f);

    // An MP3 cut short announces more than it holds: a failed read, the rest zero.
    const std::string whole = tqtest::readFile(mp3);
    // A third of the file keeps the beginning, which still announces the full 44100 frames.
    tqtest::writeFile(dir / "cut.mp3", whole.substr(0, whole.size() / 3));
    TQAudioFileDecoder cut;
    const int announced = cut.openFile((dir / "cut.mp3").c_str(), nullptr, 44100.0f);
    ASSERT_EQ(announced, 44100);
    Channels part(size_t(announced), 7.0f);
    // The false result tells a caller that the audio is incomplete, yet the buffer can be used:
    // the missing part is zero and no longer the 7 it was filled with. The file is closed on this
    // path too.
    EXPECT_FALSE(cut.getData(part.ptr));
    EXPECT_EQ(part.left.back(), 0.0f);
    EXPECT_EQ(cut.audioFileRef, nullptr);
}

TEST(TQAudioFileDecoder, FailsCleanlyAndNeverWrites) {
    const fs::path dir = tqtest::makeTempDir("nodecode");
    auto* decoder = new TQAudioFileDecoder;
    // The rate and the code have these values from construction on, before any file was opened, so
    // they do not show that a decoder holds audio.
    EXPECT_EQ(decoder->sampleRate, 44100u);
    EXPECT_EQ(decoder->formatCode, 9);
    EXPECT_EQ(decoder->openFile((dir / "missing.mp3").c_str(), nullptr, 44100.0f), 0);
    EXPECT_EQ(decoder->audioFileRef, nullptr);
    Channels out(4, 7.0f);
    EXPECT_FALSE(decoder->getData(out.ptr));
    // The same fixture opens elsewhere, so it is the rate that is refused here. A comparison with
    // NaN is false, so a plain test for rate <= 0 would let it through.
    EXPECT_EQ(decoder->openFile(path("w16s.wav").c_str(), nullptr, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(decoder->openFile(path("w16s.wav").c_str(), nullptr, -5.0f), 0);
    // The decoder only reads. Its writing methods are there because the base class has them, and
    // each one reports failure without creating a file.
    EXPECT_FALSE(decoder->writeFile((dir / "x.wav").c_str(), 10, 44100, 9));
    EXPECT_FALSE(decoder->writeHeader(10, 44100, 9));
    float* in[2] = {out.left.data(), out.right.data()};
    EXPECT_FALSE(decoder->setData(in, 4, true));
    delete decoder;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(TQAudioFiles, ChoosesReadersByTheLastLetterAndWritersByTheExtension) {
    const fs::path dir = tqtest::makeTempDir("factory");
    const std::string wav = bytesOf(path("w16s.wav")), aiff = bytesOf(path("a16m.aiff"));
    // clang-format off
  struct Case {
    // The last letter decides: v or V gives the WAV reader, f or F the AIFF reader, anything else
    // the decoder. The content does not change that choice, so misnamed.wav goes to the WAV reader
    // and yields 0 frames. The decoder goes by the content: song.mp3 holds WAV bytes and still
    // gives its 1000 frames.
    const char* name;
    const std::string* bytes;
    const char* kind;  // "wav", "aiff", "decoder"
    int frames;
  } cases[] = {
      {"upper.WAV", &wav, "wav", 1000},     {"lower.wav", &wav, "wav", 1000},     {"short.aif", &aiff, "aiff", 500},
      {"long.aiff", &aiff, "aiff", 500},    {"UPPER.AIF", &aiff, "aiff", 500},    {"comp.aifc", &aiff, "decoder", 500},
      {"song.mp3", &wav, "decoder", 1000},  {"misnamed.wav", &aiff, "wav", 0},
  };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tqtest::writeFile(dir / c.name, *c.bytes);
        TQAudioFiles files;
        EXPECT_EQ(files.openFile((dir / c.name).c_str(), nullptr, 44100.0f), c.frames);
        const std::string kind = dynamic_cast<TQAudioFileWAV*>(files.audioFile)       ? "wav"
                                 : dynamic_cast<TQAudioFileAIFF*>(files.audioFile)    ? "aiff"
                                 : dynamic_cast<TQAudioFileDecoder*>(files.audioFile) ? "decoder"
                                                                                      : "none";
        EXPECT_EQ(kind, c.kind);
        delete files.audioFile;
    }

    // Writing goes by the extension in any case; other names and no path leave the holder empty.
    // clang-format off
  struct WriteCase {
    // Unlike reading, writing looks at the whole extension: x.caf and x.aifc get no writer
    // although reading would accept such names. "wav" without a dot is no extension, and in
    // x.wav.gz the last one counts.
    const char* name;
    const char* kind;  // "wav", "aiff", "none"
  } writes[] = {
      {"out.WAV", "wav"},   {"out.Wav", "wav"},    {"out.wav", "wav"},     {"out.AIF", "aiff"},
      {"out.aiff", "aiff"}, {"out.AiFf", "aiff"},  {"x.mov", "none"},      {"x.caf", "none"},
      {"x.aifc", "none"},   {"out.txt", "none"},   {"wav", "none"},        {"x.wav.gz", "none"},
  };
    // clang-format on
    TQAudioFiles files;
    for (const WriteCase& c : writes) {
        SCOPED_TRACE(c.name);
        const bool made = std::string(c.kind) != "none";
        EXPECT_EQ(files.writeFile((dir / c.name).c_str(), 1, 44100, 9), made ? 1 : 0);
        const std::string kind = dynamic_cast<TQAudioFileWAV*>(files.audioFile)    ? "wav"
                                 : dynamic_cast<TQAudioFileAIFF*>(files.audioFile) ? "aiff"
                                 : files.audioFile                                 ? "other"
                                                                                   : "none";
        EXPECT_EQ(kind, c.kind);
        // The pointer has to be cleared after the delete, because the next writeFile deletes the
        // object it finds held and would delete this one again. Deleting also finishes the file,
        // so it comes before the check that the file exists.
        delete files.audioFile;
        files.audioFile = nullptr;
        EXPECT_EQ(fs::exists(dir / c.name), made);
        if (made) {
            const std::string head = tqtest::readFile(dir / c.name).substr(0, 4);
            // The first four bytes show that the file was written in the format its extension asks
            // for.
            EXPECT_EQ(head, std::string(c.kind) == "wav" ? "RIFF" : "FORM");
        }
    }
    EXPECT_EQ(files.writeFile(nullptr, 1, 44100, 9), 0);
    EXPECT_EQ(files.writeFile("", 1, 44100, 9), 0);
    EXPECT_EQ(files.audioFile, nullptr);
}

TEST(TQAudioFiles, EveryCallReplacesTheHeldObject) {
    const fs::path dir = tqtest::makeTempDir("replace");
    std::vector<float> left(100, 0.5f), right(100, -0.5f);
    float* in[2] = {left.data(), right.data()};
    TQAudioFiles files;

    // A writer left open is deleted by the next call, which finishes its file.
    ASSERT_EQ(files.writeFile((dir / "first.wav").c_str(), 100, 44100, 9), 1);
    ASSERT_TRUE(files.audioFile->setData(in, 100, false));
    // The samples are written but the writer is still open, and until it is finished nothing
    // appears under the target name.
    EXPECT_FALSE(fs::exists(dir / "first.wav"));
    EXPECT_EQ(files.openFile(path("w16s.wav").c_str(), nullptr, 44100.0f), 1000);
    EXPECT_EQ(referenceSamples((dir / "first.wav").string()).left.size(), 100u);
    TQAudioFileBase* reader = files.audioFile;

    // A null or empty path leaves the holder as it was.
    EXPECT_EQ(files.openFile(nullptr, nullptr, 44100.0f), 0);
    EXPECT_EQ(files.openFile("", nullptr, 44100.0f), 0);
    // Compares the pointer itself: with no path the call returns before it touches the held
    // reader.
    EXPECT_EQ(files.audioFile, reader);

    ASSERT_EQ(files.writeFile((dir / "second.aiff").c_str(), 100, 44100, 9), 1);
    ASSERT_TRUE(files.audioFile->setData(in, 100, false));
    // An extension without a writer is handled differently from a missing path: the held writer is
    // still deleted, which finishes second.aiff, and the holder is left empty.
    EXPECT_EQ(files.writeFile((dir / "third.txt").c_str(), 100, 44100, 9), 0);
    EXPECT_EQ(files.audioFile, nullptr);
    EXPECT_EQ(referenceSamples((dir / "second.aiff").string()).left.size(), 100u);
    EXPECT_EQ(files.openFile((dir / "x.caf").c_str(), nullptr, 44100.0f), 0);  // 'f': the AIFF reader, no file
    EXPECT_NE(dynamic_cast<TQAudioFileAIFF*>(files.audioFile), nullptr);
    // The failed reader is still held, so the caller has to delete it as it would one that opened.
    delete files.audioFile;
}
