// The older audio-file class: reading WAV and AIFF files into floats (the fixture matrix of the
// audio-file layer and files laid out by python), its refusals, raw reads and writes, and the
// 16-bit stereo files it writes, checked with sndfile-info, soxi and sox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "samples/TQAudiofile.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace audiofixtures;

namespace {

// Files laid out byte by byte.
const char kPython[] = R"PY(
import struct, sys, os
d = sys.argv[1]
def chunk(tag, body, o='<'):
    return tag + struct.pack(o + 'I', len(body)) + body + (b'\0' if len(body) & 1 else b'')
def riff(name, chunks):
    body = b'WAVE' + b''.join(chunks)
    open(os.path.join(d, name), 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
def fmt(tag, ch, rate, bits):
    align = ch * bits // 8
    return chunk(b'fmt ', struct.pack('<HHIIHH', tag, ch, rate, rate * align, align, bits))
def ext80(rate):
    e = rate.bit_length() - 1
    return struct.pack('>HQ', 0x3FFF + e, rate << (63 - e))
def form(name, chunks, kind=b'AIFF'):
    body = kind + b''.join(chunks)
    open(os.path.join(d, name), 'wb').write(b'FORM' + struct.pack('>I', len(body)) + body)
def comm(ch, frames, bits, rate):
    return chunk(b'COMM', struct.pack('>hIh', ch, frames, bits) + ext80(rate), '>')
def ssnd(data):
    return chunk(b'SSND', struct.pack('>II', 0, 0) + data, '>')
frames = b'\x12\x34\xfe\xdc' + b'\x80\x00\x7f\xff' + b'\x00\x01\xff\xff'
form('a1234.aiff', [comm(2, 3, 16, 44100), ssnd(frames)])
form('a32000.aiff', [comm(2, 3, 16, 32000), ssnd(frames)])
form('aname.aiff', [chunk(b'NAME', b'abc', '>'), comm(2, 3, 16, 44100), ssnd(frames)])
riff('w24.wav', [fmt(1, 1, 44100, 24), chunk(b'data', b'\x00\x00\x80\xff\xff\x7f\x01\x00\x00')])
riff('wfloat.wav', [fmt(3, 1, 44100, 32), chunk(b'data', struct.pack('<3f', 0.5, -0.5, 0.25))])
riff('wd.wav', [fmt(1, 2, 44100, 16), chunk(b'abcd', b'xyzd'), chunk(b'data', frames)])
riff('wzero.wav', [fmt(1, 2, 44100, 16), chunk(b'data', b'')])
head = b'WAVE' + fmt(1, 2, 44100, 16) + b'data' + struct.pack('<I', 0x7ffffff0) + frames
open(os.path.join(d, 'wlong.wav'), 'wb').write(b'RIFF' + struct.pack('<I', len(head)) + head)
open(os.path.join(d, 'wcut.wav'), 'wb').write(open(os.path.join(d, 'wd.wav'), 'rb').read()[:30])
open(os.path.join(d, 'avi.wav'), 'wb').write(b'RIFF' + struct.pack('<I', 20) + b'AVI LIST' + b'\0' * 12)
open(os.path.join(d, 'text.wav'), 'wb').write(b'just some text, not audio')
)PY";

const fs::path& ownFolder() {
    static const fs::path dir = [] {
        const fs::path d = tqtest::makeTempDir("older-fixtures");
        tqtest::writeFile(d / "make.py", kPython);
        const std::string cmds[] = {
            sox((d / "m4410.wav").string(), 44100, 1, 16, "signed", 2205),
            // Data sections of exactly one and two blocks (1024 bytes of 16-bit, 972 of 24-bit data).
            sox((d / "s256.wav").string(), 44100, 2, 16, "signed", 256),
            sox((d / "s256.aiff").string(), 44100, 2, 16, "signed", 256),
            sox((d / "s512.wav").string(), 44100, 2, 16, "signed", 512),
            sox((d / "s512.aiff").string(), 44100, 2, 16, "signed", 512),
            sox((d / "s162.wav").string(), 44100, 2, 24, "signed", 162),
            sox((d / "s162.aiff").string(), 44100, 2, 24, "signed", 162),
            "/usr/bin/python3 " + tqtest::shellQuote((d / "make.py").string()) + " " + tqtest::shellQuote(d.string()),
        };
        for (const std::string& cmd : cmds) {
            const tqtest::CommandResult r = tqtest::runCommand(cmd + " 2>&1");
            if (r.exitCode != 0)
                throw std::runtime_error("fixture command failed: " + cmd + "\n" + r.out);
        }
        return d;
    }();
    return dir;
}

std::string own(const char* name) { return (ownFolder() / name).string(); }

// The closed state: read index 0, frames 0, block 1024, 44100 Hz, 1 channel, format 2, 16 bits.
void expectClosed(const TQAudiofile& f) {
    EXPECT_EQ(f.getmode(), 0);
    EXPECT_EQ(f.getreadindex(), 0);
    EXPECT_EQ(f.getnumsamples(), 0);
    EXPECT_EQ(f.getblocksize(), 1024);
    EXPECT_EQ(f.getsrate(), 44100);
    EXPECT_EQ(f.getnumchan(), 1);
    EXPECT_EQ(f.getformat(), 2);
    EXPECT_EQ(f.getbitrate(), 16);
}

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

size_t filesIn(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct Progress {
    std::vector<float> calls;
    static void record(void* user, float fraction) { static_cast<Progress*>(user)->calls.push_back(fraction); }
};

}  // namespace

TEST(TQAudiofileRead, FixturesReadAsLibsndfileReadsThem) {
    // Every 16- and 24-bit PCM fixture of one or two channels (WAV at any rate, AIFF at its five rates).
    // clang-format off
  const struct {
    std::string file;
    int format, readIndex, bits, channels, rate, frames;
  } cases[] = {
      {own("m4410.wav"), 0, 0, 16, 1, 44100, 2205},  {path("w16m.wav"), 0, 0, 16, 1, 48000, 700},
      {path("w16s.wav"), 0, 4, 16, 2, 44100, 1000},  {path("w24m.wav"), 0, 2, 24, 1, 44100, 400},
      {path("w24s.wav"), 0, 6, 24, 2, 44100, 1000},  {path("wodd.wav"), 0, 4, 16, 2, 44100, 625},
      {path("wfmt18.wav"), 0, 0, 16, 1, 32000, 333}, {path("a16m.aiff"), 1, 1, 16, 1, 44100, 500},
      {path("a24s.aiff"), 1, 7, 24, 2, 48000, 1000}, {path("a16off.aif"), 1, 5, 16, 2, 44100, 250},
      {own("s256.wav"), 0, 4, 16, 2, 44100, 256},    {own("s256.aiff"), 1, 5, 16, 2, 44100, 256},
      {own("s512.wav"), 0, 4, 16, 2, 44100, 512},    {own("s512.aiff"), 1, 5, 16, 2, 44100, 512},
      {own("s162.wav"), 0, 6, 24, 2, 44100, 162},    {own("s162.aiff"), 1, 7, 24, 2, 44100, 162},
  };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TQAudiofile f(22050);
        ASSERT_EQ(f.openafread(c.file.c_str()), 1);
        EXPECT_EQ(f.getmode(), 1);
        EXPECT_EQ(f.getformat(), c.format);
        EXPECT_EQ(f.getreadindex(), c.readIndex);
        EXPECT_EQ(f.getbitrate(), c.bits);
        EXPECT_EQ(f.getnumchan(), c.channels);
        EXPECT_EQ(f.getsrate(), c.rate);
        ASSERT_EQ(f.getnumsamples(), c.frames);

        std::vector<float> left(size_t(c.frames) + 1, 7.0f), right(size_t(c.frames) + 1, 7.0f);
        Progress progress;
        f.progress = &Progress::record;
        f.progressUser = &progress;
        ASSERT_EQ(f.readfloat(left.data(), right.data()), 1);
        // 24-bit data goes in blocks of 972 bytes, 16-bit in blocks of 1024; one call before each.
        const int block = c.bits == 24 ? 972 : 1024;
        EXPECT_EQ(f.getblocksize(), block);
        const int total = c.frames * c.channels * c.bits / 8;
        ASSERT_EQ(progress.calls.size(), size_t(total / block + (total % block != 0)));
        for (size_t k = 0; k < progress.calls.size(); ++k)
            EXPECT_FLOAT_EQ(progress.calls[k], float(k * block) / float(total));

        const Reference ref = referenceSamples(c.file);
        ASSERT_EQ(ref.left.size(), size_t(c.frames));
        for (size_t i = 0; i < size_t(c.frames); ++i) {
            ASSERT_EQ(left[i], ref.left[i]) << i;
            ASSERT_EQ(right[i], ref.right[i]) << i;  // mono: the same values in both
        }
        EXPECT_EQ(left[size_t(c.frames)], 7.0f);

        // The same data piece by piece, and as 16-bit values.
        ASSERT_EQ(f.openafread(c.file.c_str()), 1);
        std::vector<float> l2(size_t(c.frames)), r2(size_t(c.frames));
        ASSERT_EQ(f.readfloat(l2.data(), r2.data(), 100), 1);
        ASSERT_EQ(f.readfloat(l2.data() + 100, r2.data() + 100, c.frames - 100), 1);
        EXPECT_EQ(f.readfloat(l2.data(), r2.data(), 1), 0);  // nothing left
        EXPECT_EQ(l2, std::vector<float>(ref.left.begin(), ref.left.end()));
        std::vector<short> s1(size_t(c.frames)), s2(size_t(c.frames));
        ASSERT_TRUE(f.readshort(s1.data(), s2.data()));
        for (size_t i = 0; i < size_t(c.frames); ++i)
            ASSERT_EQ(s2[i], short(ref.right[i] * 32767.0f)) << i;

        EXPECT_EQ(f.close(), 1);
        expectClosed(f);
    }
}

TEST(TQAudiofileRead, ConvertsStoredBytesExactly) {
    // A stereo 16-bit AIFF frame 12 34 FE DC; 24-bit WAV frames 00 00 80 and FF FF 7F.
    TQAudiofile f;
    float l[4] = {}, r[4] = {};
    ASSERT_EQ(f.openafread(own("a1234.aiff").c_str()), 1);
    EXPECT_EQ(f.getreadindex(), 5);
    ASSERT_EQ(f.readfloat(l, r), 1);
    EXPECT_EQ(l[0], float(0x1234) * std::ldexp(1.0f, -15));
    EXPECT_EQ(r[0], float(-0x0124) * std::ldexp(1.0f, -15));
    EXPECT_EQ(l[1], -1.0f);
    EXPECT_EQ(r[1], 32767.0f / 32768.0f);
    EXPECT_EQ(r[2], -1.0f / 32768.0f);

    ASSERT_EQ(f.openafread(own("w24.wav").c_str()), 1);
    EXPECT_EQ(f.getreadindex(), 2);
    ASSERT_EQ(f.readfloat(l, r), 1);
    EXPECT_EQ(l[0], -1.0f);
    EXPECT_EQ(l[1], 8388607.0f * std::ldexp(1.0f, -23));
    EXPECT_EQ(l[2], std::ldexp(1.0f, -23));
    EXPECT_EQ(r[1], l[1]);

    // The converters on their own: whole frames only, the position advances.
    unsigned char bytes[] = {0x34, 0x12, 0xDC, 0xFE, 0x01};
    float a[3] = {9, 9, 9}, b[3] = {9, 9, 9};
    int pos = 1;
    f.read16bitstereo(bytes, a, b, pos, 5);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(a[1], float(0x1234) / 32768.0f);
    EXPECT_EQ(b[1], float(-0x0124) / 32768.0f);
    f.read24bitstereosw(bytes, a, b, pos, 5);  // less than one 6-byte frame
    EXPECT_EQ(pos, 2);
    f.read16bitmonosw(bytes, a, b, pos, 2);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(a[2], float(0x3412) / 32768.0f);
    EXPECT_EQ(b[2], a[2]);
    EXPECT_EQ(a[0], 9.0f);
    EXPECT_EQ(TQAudiofile::swap4bytes(0x12345678), 0x78563412);
    EXPECT_EQ(TQAudiofile::swap4bytes(int(0x800000FFu)), int(0xFF000080u));
}

TEST(TQAudiofileRead, RefusedFilesLeaveTheObjectClosed) {
    const fs::path folder = tqtest::makeTempDir("older-refused");
    const struct {
        std::string file;
        int result;
    } cases[] = {
        {own("wfloat.wav"), 2},  // float tag 3
        {path("wf32s.wav"), 2},  // float, extensible
        {path("w8m.wav"), 2},    // 8-bit
        {path("w32m.wav"), 2},   // 32-bit
        {path("w3ch.wav"), 2},   // three channels
        {path("cnone.aif"), 0},  // any AIFC
        {path("csowt.aif"), 0},
        {path("cfl32.aif"), 0},
        {path("culaw.aif"), 0},
        {own("a32000.aiff"), 2},   // not one of the five AIFF rates
        {path("a8s.aiff"), 2},     // AIFF of 8 bits
        {path("a32m.aiff"), 2},    // and of 32 bits
        {path("a3ch.aiff"), 0},    // AIFF of three channels
        {path("wnodata.wav"), 0},  // no "data" chunk
        {own("wcut.wav"), 0},      // a cut header
        {path("s16.caf"), 2},      // neither RIFF nor FORM
        {own("text.wav"), 2},
        {own("avi.wav"), 2},  // RIFF, but not WAVE
        {"x", 3},             // one character
        {"", 3},
        {(folder / "missing.wav").string(), 3},
        {folder.string(), 3},  // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TQAudiofile f(48000);
        ASSERT_EQ(f.openafread(own("m4410.wav").c_str()), 1);  // a refused open closes this first
        ASSERT_EQ(f.openafread(c.file.c_str()), c.result);
        expectClosed(f);
        float l[2] = {5, 5}, r[2] = {5, 5};
        EXPECT_EQ(f.readfloat(l, r), 0);
        EXPECT_EQ(l[0], 5.0f);
        EXPECT_FALSE(f.rawread(l, 4));
    }
    TQAudiofile f;
    EXPECT_EQ(f.openafread(nullptr), 3);
    expectClosed(f);
}

TEST(TQAudiofileRead, ChunksSizesAndEmptyData) {
    TQAudiofile f;
    float l[8] = {}, r[8] = {};
    // "data" after a chunk whose last byte is 'd'; an AIFF whose first chunk is not "COMM".
    for (const char* name : {"wd.wav", "aname.aiff"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(f.openafread(own(name).c_str()), 1);
        ASSERT_EQ(f.getnumsamples(), 3);
        ASSERT_EQ(f.readfloat(l, r), 1);
        EXPECT_EQ(std::string(name) == "wd.wav" ? l[0] : r[0], float(name[0] == 'w' ? 0x3412 : -0x0124) / 32768.0f);
    }
    // A data size of 0 opens, and reading it fails.
    ASSERT_EQ(f.openafread(own("wzero.wav").c_str()), 1);
    EXPECT_EQ(f.getnumsamples(), 0);
    EXPECT_EQ(f.readfloat(l, r), 0);
    // A data size beyond the file: the frames the file holds, never the header's claim.
    ASSERT_EQ(f.openafread(own("wlong.wav").c_str()), 1);
    EXPECT_EQ(f.getnumsamples(), 3);
    EXPECT_EQ(f.readfloat(l, r), 1);
    EXPECT_EQ(f.readfloat(l, r, 1), 0);
    EXPECT_EQ(f.readfloat(l, r, -1), 0);
}

TEST(TQAudiofileRead, RawReadsHandOutTheStoredBytes) {
    // w16s.wav: 16-bit stereo, data after the 44-byte header.
    const std::string stored = bytesOf(path("w16s.wav")).substr(44);
    TQAudiofile f;
    ASSERT_EQ(f.openafread(path("w16s.wav").c_str()), 1);
    unsigned char buf[16] = {};
    ASSERT_TRUE(f.rawread(buf, 3));  // a piece of a frame
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), stored.substr(0, 3));
    ASSERT_TRUE(f.rawreadreal(buf, 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), stored.substr(3, 6));
    EXPECT_FALSE(f.rawreadswapped(buf, 6));  // not a multiple of 4: nothing read
    ASSERT_TRUE(f.rawreadunswapped(buf, 8));
    const std::string next = stored.substr(9, 8);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(buf), 8)),
              hex(std::string{next[3], next[2], next[1], next[0], next[7], next[6], next[5], next[4]}));
    // A read beyond the data falls short, and says so.
    std::vector<unsigned char> rest(stored.size());
    EXPECT_FALSE(f.rawreadswapped(rest.data(), int(stored.size() - 16)));
    EXPECT_FALSE(f.rawread(buf, 4));
    EXPECT_FALSE(f.rawread(nullptr, 4));
}

TEST(TQAudiofileWrite, HeadersSizesAndSamples) {
    const fs::path dir = tqtest::makeTempDir("older-write");
    // Values whose products with 32767 are exact: m / 1024 for |m| < 512; then the clipped ones.
    const int n = 1000;
    std::vector<float> left(n), right(n);
    std::vector<int16_t> expected(2 * n);
    for (int i = 0; i < n; ++i) {
        const int m = i % 1023 - 511;
        left[size_t(i)] = float(m) / 1024.0f;
        right[size_t(i)] = float(-m) / 1024.0f;
        expected[size_t(2 * i)] = int16_t(m * 32767 / 1024);
        expected[size_t(2 * i + 1)] = int16_t(-m * 32767 / 1024);
    }
    const float specials[][2] = {{1.5f, -1.5f}, {1.0f, -1.0f}, {NAN, -3.0e9f}};
    const int16_t specialValues[][2] = {{32767, -32767}, {32767, -32767}, {32767, -32767}};
    for (int k = 0; k < 3; ++k) {
        left[size_t(k)] = specials[k][0];
        right[size_t(k)] = specials[k][1];
        expected[size_t(2 * k)] = specialValues[k][0];
        expected[size_t(2 * k + 1)] = specialValues[k][1];
    }
    // The WAV header of 1000 frames at 44100 Hz, and the AIFF header, whose rate field ends in
    // 09 09 (both packed with python3's struct).
    const char* wavHeader =
        "52 49 46 46 c4 0f 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 44 ac 00 00 10 b1 02 00 "
        "04 00 10 00 64 61 74 61 a0 0f 00 00";
    const char* aiffHeader =
        "46 4f 52 4d 00 00 0f ce 41 49 46 46 43 4f 4d 4d 00 00 00 12 00 02 00 00 03 e8 00 10 40 0e ac 44 "
        "00 00 00 00 09 09 53 53 4e 44 00 00 0f a8 00 00 00 00 00 00 00 00";
    for (const char* name : {"take.wav", "take.aif"}) {
        SCOPED_TRACE(name);
        const bool wav = name[5] == 'w';
        const std::string target = (dir / name).string();
        TQAudiofile f;
        ASSERT_EQ(f.openafwrite(target.c_str()), 1);
        EXPECT_EQ(f.getmode(), 2);
        EXPECT_EQ(f.getformat(), wav ? 0 : 1);
        ASSERT_EQ(f.writefloat(left.data(), right.data(), n), 1);
        EXPECT_FALSE(fs::exists(target));  // in place once closed
        ASSERT_EQ(f.close(), 1);
        expectClosed(f);

        const std::string bytes = tqtest::readFile(target);
        const size_t head = wav ? 44 : 54;
        ASSERT_EQ(bytes.size(), head + 4000);
        EXPECT_EQ(hex(bytes.substr(0, head)), wav ? wavHeader : aiffHeader);

        const tqtest::CommandResult info = tqtest::runCommand("sndfile-info " + tqtest::shellQuote(target) + " 2>&1");
        EXPECT_NE(info.out.find("Channels    : 2"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Sample Rate : 44100"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Frames      : 1000"), std::string::npos) << info.out;
        // libsndfile's format word: WAV or AIFF, 16-bit PCM.
        EXPECT_NE(info.out.find(wav ? "Format      : 0x00010002" : "Format      : 0x00020002"), std::string::npos)
            << info.out;
        const tqtest::CommandResult soxi = tqtest::runCommand("soxi " + tqtest::shellQuote(target) + " 2>&1");
        EXPECT_NE(soxi.out.find("Channels       : 2"), std::string::npos) << soxi.out;
        EXPECT_NE(soxi.out.find("Sample Rate    : 44100"), std::string::npos) << soxi.out;
        EXPECT_NE(soxi.out.find("Precision      : 16-bit"), std::string::npos) << soxi.out;
        EXPECT_NE(soxi.out.find("1000 samples"), std::string::npos) << soxi.out;
        const tqtest::CommandResult raw =
            tqtest::runCommand("sox " + tqtest::shellQuote(target) + " -t raw -e signed -b 16 -L -");
        ASSERT_EQ(raw.out.size(), 4000u);
        std::vector<int16_t> read(2 * n);
        std::memcpy(read.data(), raw.out.data(), 4000);
        EXPECT_EQ(read, expected);
    }
}

TEST(TQAudiofileWrite, FormatByLastCharacterRateAndEmptyWrites) {
    const fs::path dir = tqtest::makeTempDir("older-kind");
    float one[4] = {0.5f, -0.5f, 0.25f, 0.0f};
    for (const char* name : {"a.aif", "b.aiff", "c.AIF", "d.AIFF", "e.wav", "f.WAV", "g"}) {
        SCOPED_TRACE(name);
        const bool aiff = name[std::strlen(name) - 1] == 'f';
        TQAudiofile f(48000);
        const std::string target = (dir / name).string();
        ASSERT_EQ(f.openafwrite(target.c_str()), 1);
        ASSERT_EQ(f.writefloat(one, one, 4), 1);
        ASSERT_EQ(f.close(), 1);
        const std::string bytes = tqtest::readFile(target);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), aiff ? "FORM" : "RIFF");
        // WAV at the object's rate; AIFF at 44100 whatever the rate.
        EXPECT_EQ(hex(bytes.substr(aiff ? 28 : 24, 4)), aiff ? "40 0e ac 44" : "80 bb 00 00");
    }

    // No frames: the header goes out and 0 comes back; the file holds the header alone (packed
    // with python3's struct).
    const struct {
        const char* name;
        const char* header;
    } emptyFiles[] = {
        {"empty.wav",
         "52 49 46 46 24 00 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 44 ac 00 00 10 b1 02 00 "
         "04 00 10 00 64 61 74 61 00 00 00 00"},
        {"empty.aif",
         "46 4f 52 4d 00 00 00 2e 41 49 46 46 43 4f 4d 4d 00 00 00 12 00 02 00 00 00 00 00 10 40 0e ac 44 "
         "00 00 00 00 09 09 53 53 4e 44 00 00 00 08 00 00 00 00 00 00 00 00"},
    };
    TQAudiofile f;
    for (const auto& e : emptyFiles) {
        const std::string empty = (dir / e.name).string();
        ASSERT_EQ(f.openafwrite(empty.c_str()), 1);
        EXPECT_EQ(f.writefloat(one, one, 0), 0);
        EXPECT_EQ(f.close(), 1);
        EXPECT_EQ(hex(tqtest::readFile(empty)), e.header) << e.name;
    }
    // Writing without an open file; opening for writing and closing at once leaves no file.
    EXPECT_EQ(f.writefloat(one, one, 4), 3);
    const std::string none = (dir / "none.wav").string();
    ASSERT_EQ(f.openafwrite(none.c_str()), 1);
    EXPECT_EQ(f.close(), 1);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_EQ(filesIn(dir), 9u);
}

TEST(TQAudiofileWrite, RawWritesLandAsDescribed) {
    const fs::path dir = tqtest::makeTempDir("older-raw");
    const unsigned char in[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const int16_t native[2] = {0x1234, 0x5678};
    const struct {
        const char* name;
        std::string data;  // the file's sample bytes: rawwrite, rawwriteswapped, rawwritedata
    } cases[] = {
        {"r.wav", "01 02 03 04 05 06 07 08 04 03 02 01 08 07 06 05 34 12 78 56"},
        {"r.aif", "01 02 03 04 05 06 07 08 04 03 02 01 08 07 06 05 12 34 56 78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wav = c.name[2] == 'w';
        TQAudiofile f;
        const std::string target = (dir / c.name).string();
        ASSERT_EQ(f.openafwrite(target.c_str()), 1);
        EXPECT_FALSE(f.rawwrite(in, 8));  // no header set up yet
        ASSERT_EQ(wav ? f.writewavheader(5) : f.writeaifheader(5), 1);
        EXPECT_FALSE(f.rawwrite(in, 6));  // not whole frames: nothing written
        EXPECT_FALSE(f.rawwriteswapped(in, 3));
        ASSERT_TRUE(f.rawwrite(in, 8));
        ASSERT_TRUE(f.rawwriteswapped(in, 8));
        ASSERT_TRUE(f.rawwritedata(native, 4));
        ASSERT_EQ(f.close(), 1);
        const std::string bytes = tqtest::readFile(target);
        const size_t head = wav ? 44 : 54;
        ASSERT_EQ(bytes.size(), head + 20);
        EXPECT_EQ(hex(bytes.substr(head)), c.data);
        EXPECT_EQ(referenceSamples(target).left.size(), 5u);  // the header counts the frames written
    }
    TQAudiofile none;
    EXPECT_FALSE(none.rawwritedata(native, 4));  // format 2
}

TEST(TQAudiofileWrite, FailedWritesKeepThePreviousFile) {
    std::vector<float> data(20000, 0.25f);

    // A folder without write rights: nothing created, the file there untouched.
    const fs::path locked = tqtest::makeTempDir("older-locked");
    const std::string target = (locked / "take.wav").string();
    tqtest::writeFile(target, "the previous take");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root the rights would not apply: write as an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(9);
        TQAudiofile f;
        const int opened = f.openafwrite(target.c_str());
        const int written = f.writefloat(data.data(), data.data(), 100);
        f.close();
        _exit(opened * 4 + written);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // not opened; writing answers 3
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(tqtest::readFile(target), "the previous take");
    EXPECT_EQ(filesIn(locked), 1u);

    // The file system refuses the data half-way: the write fails and the old file stays.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 16384;
    TQAudiofile f;
    ASSERT_EQ(f.openafwrite(target.c_str()), 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int written = f.writefloat(data.data(), data.data(), 20000);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, 0);
    f.close();
    EXPECT_EQ(tqtest::readFile(target), "the previous take");
    EXPECT_EQ(filesIn(locked), 1u);

    // A missing folder, no path.
    EXPECT_EQ(f.openafwrite((locked / "none" / "x.wav").c_str()), 0);
    EXPECT_EQ(f.openafwrite(nullptr), 0);
    expectClosed(f);
}
