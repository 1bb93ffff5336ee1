/*
 * Describes a set of small audio files and builds them on disk the first time a test needs one.
 * The table in all() holds what is expected of a file, while folder() runs the sox,
 * sndfile-convert and python commands that make the files and keeps their directory for the rest
 * of the process. Nothing here compares the two, so a changed row needs the matching change in its
 * command or in the script. path() sets off the build, whereas get() reads just the table and
 * leaves the disk alone. referenceSamples() decodes a file through libsndfile, which gives tests a
 * second opinion independent of the readers under test.
 */
#pragma once
// Audio fixture files made at test time by sox, sndfile-convert and python3 (struct and the aifc
// module), once per test process, with what each file is known to hold. Expected sample values
// come from libsndfile's own float reading (referenceSamples).
#include <sndfile.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFile.h"
#include "support/TestEnv.h"

namespace audiofixtures {

namespace af = platform::audiofile;

// One row ties a file to two separate verdicts, the layer's reader (status) and the library's
// reader (formatCode), and they can differ: w3ch.wav is Ok for the first and refused by the
// second.
struct Fixture {
    // File name relative to folder(), and the key that get() searches for.
    const char* name;
    af::Status status;  // what the layer's reader says
    af::Container container;
    // Eight-bit samples are Unsigned8 in the WAV rows and Signed8 in the AIFF row, so the bit
    // depth alone does not settle this value.
    af::Encoding encoding;
    // Byte order of the samples, which the container does not decide by itself: csowt.aif is an
    // AIFC file with little-endian samples.
    af::ByteOrder order;
    int channels;
    int rate;
    // Samples per channel, not in total. For wodd.wav the script writes 2500 data bytes, and 2
    // channels of 2 bytes make 4 bytes a frame, hence 625.
    int frames;
    // In the accepted rows a stereo code is the mono code of the same sample type plus 7, for
    // example 2 and 9 for 16-bit or 7 and 14 for 64-bit float.
    int formatCode;  // what the library's WAV/AIFF reader makes of it; 0 = refused
};

using C = af::Container;
using E = af::Encoding;
using O = af::ByteOrder;
using S = af::Status;

// Everything the readers are tested on. Layouts are set by the commands below.
inline const std::vector<Fixture>& all() {
    // Values follow the member order of Fixture, so a new member has to be added to the rows as
    // well. The Damaged rows expect zero channels, rate and frames although their "fmt " chunks
    // name 2 channels at 44100, while the Unsupported culaw.aif still expects its real counts.
    static const std::vector<Fixture> fixtures = {
        // WAV from sox (sox writes 24- and 32-bit and float as WAVE_FORMAT_EXTENSIBLE)
        {"w8m.wav", S::Ok, C::Wav, E::Unsigned8, O::Little, 1, 44100, 500, 1},
        {"w8s.wav", S::Ok, C::Wav, E::Unsigned8, O::Little, 2, 22050, 300, 8},
        {"w16m.wav", S::Ok, C::Wav, E::Int16, O::Little, 1, 48000, 700, 2},
        {"w16s.wav", S::Ok, C::Wav, E::Int16, O::Little, 2, 44100, 1000, 9},
        {"w24m.wav", S::Ok, C::Wav, E::Int24, O::Little, 1, 44100, 400, 3},
        {"w24s.wav", S::Ok, C::Wav, E::Int24, O::Little, 2, 44100, 1000, 10},
        {"w32m.wav", S::Ok, C::Wav, E::Int32, O::Little, 1, 96000, 300, 4},
        {"w32s.wav", S::Ok, C::Wav, E::Int32, O::Little, 2, 44100, 600, 11},
        {"wf32m.wav", S::Ok, C::Wav, E::Float32, O::Little, 1, 44100, 300, 5},
        {"wf32s.wav", S::Ok, C::Wav, E::Float32, O::Little, 2, 44100, 1500, 12},
        {"wf64m.wav", S::Ok, C::Wav, E::Float64, O::Little, 1, 44100, 200, 7},
        {"wf64s.wav", S::Ok, C::Wav, E::Float64, O::Little, 2, 44100, 200, 14},
        // WAV made by python: an odd-size chunk between "fmt " and "data"; an 18-byte "fmt "
        {"wodd.wav", S::Ok, C::Wav, E::Int16, O::Little, 2, 44100, 625, 9},
        {"wfmt18.wav", S::Ok, C::Wav, E::Int16, O::Little, 1, 32000, 333, 2},
        // AIFF from sox; one made by python with an "SSND" offset of 16
        {"a8s.aiff", S::Ok, C::Aiff, E::Signed8, O::Big, 2, 44100, 700, 8},
        {"a16m.aiff", S::Ok, C::Aiff, E::Int16, O::Big, 1, 44100, 500, 2},
        {"a24s.aiff", S::Ok, C::Aiff, E::Int24, O::Big, 2, 48000, 1000, 10},
        {"a32m.aiff", S::Ok, C::Aiff, E::Int32, O::Big, 1, 44100, 300, 4},
        {"a16off.aif", S::Ok, C::Aiff, E::Int16, O::Big, 2, 44100, 250, 9},
        // AIFC: python's aifc module ("NONE", "sowt"), sox ("fl32", "fl64"), python struct ("twos")
        {"cnone.aif", S::Ok, C::Aifc, E::Int16, O::Big, 2, 44100, 300, 9},
        {"csowt.aif", S::Ok, C::Aifc, E::Int16, O::Little, 2, 44100, 300, 9},
        {"cfl32.aif", S::Ok, C::Aifc, E::Float32, O::Big, 2, 44100, 400, 12},
        {"cfl64.aif", S::Ok, C::Aifc, E::Float64, O::Big, 1, 44100, 400, 7},
        {"ctwos.aif", S::Ok, C::Aifc, E::Int16, O::Big, 1, 22050, 200, 2},
        // Refused by the readers
        {"w3ch.wav", S::Ok, C::Wav, E::Int16, O::Little, 3, 44100, 100, 0},
        {"a3ch.aiff", S::Ok, C::Aiff, E::Int16, O::Big, 3, 44100, 100, 0},
        {"wnodata.wav", S::Damaged, C::Wav, E::Unsupported, O::Little, 0, 0, 0, 0},
        {"wdatafirst.wav", S::Damaged, C::Wav, E::Unsupported, O::Little, 0, 0, 0, 0},
        {"culaw.aif", S::Unsupported, C::Aifc, E::Unsupported, O::Little, 2, 44100, 300, 0},
        {"s16.caf", S::Ok, C::Other, E::Int16, O::Big, 2, 44100, 1000, 0},
    };
    return fixtures;
}

// The python part: files whose chunks are laid out by hand, and the aifc module's files.
inline const char* pythonScript() {
    // The raw string hands escapes such as \0 to python untouched. chunk() stores the unpadded
    // length and adds a zero byte after an odd body, so the 13-byte junk chunk says 13 but takes
    // up 14. ext80() builds AIFF's 80-bit rate: 44100 needs 16 bits, so e = 15, the exponent field
    // is 0x3FFF + 15 = 0x400E, and a left shift by 48 puts the top bit at bit 63. samples()
    // depends on its arguments alone, so paired files such as wlist.wav and wlistref.wav carry
    // identical audio.
    return R"PY(
import aifc, struct, sys, os
d = sys.argv[1]
def samples(n, seed):
    # deterministic bytes covering the whole range, negative values among them
    return bytes(((i * 73 + seed * 151 + (i >> 3) * 29) & 255) for i in range(n))
def chunk(tag, body, order='<'):
    return tag + struct.pack(order + 'I', len(body)) + body + (b'\0' if len(body) & 1 else b'')
def riff(name, chunks):
    body = b'WAVE' + b''.join(chunks)
    open(os.path.join(d, name), 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
def fmt(ch, rate, bits, extra=b''):
    align = ch * bits // 8
    return chunk(b'fmt ', struct.pack('<HHIIHH', 1, ch, rate, rate * align, align, bits) + extra)
riff('wodd.wav', [fmt(2, 44100, 16), chunk(b'junk', b'x' * 13), chunk(b'data', samples(2500, 1))])
riff('wfmt18.wav', [fmt(1, 32000, 16, b'\0\0'), chunk(b'data', samples(666, 2))])
riff('wnodata.wav', [fmt(2, 44100, 16), chunk(b'LIST', b'INFOabcd')])
riff('wdatafirst.wav', [chunk(b'data', samples(400, 3)), fmt(2, 44100, 16)])
def ext80(rate):
    e = rate.bit_length() - 1
    return struct.pack('>HQ', 0x3FFF + e, rate << (63 - e))
def form(name, kind, chunks):
    body = kind + b''.join(chunks)
    open(os.path.join(d, name), 'wb').write(b'FORM' + struct.pack('>I', len(body)) + body)
def comm(ch, frames, bits, rate, comp=b''):
    return chunk(b'COMM', struct.pack('>hIh', ch, frames, bits) + ext80(rate) + comp, '>')
def ssnd(data, offset=0):
    return chunk(b'SSND', struct.pack('>II', offset, 0) + b'\x55' * offset + data, '>')
form('a16off.aif', b'AIFF', [comm(2, 250, 16, 44100), ssnd(samples(1000, 4), 16)])
form('ctwos.aif', b'AIFC', [chunk(b'FVER', struct.pack('>I', 0xA2805140), '>'),
                            comm(1, 200, 16, 22050, b'twos' + b'\x00'), ssnd(samples(400, 5))])
# A plain AIFF whose long COMM chunk carries "sowt" (its samples stay big-endian), beside the
# same samples in an ordinary AIFF; rate fields that decode as 0 (1.0, exponent 0x7FFF, 2^40); a
# WAV with a "data" chunk inside its LIST chunk, beside the same samples without the LIST chunk.
form('asowt.aif', b'AIFF', [comm(2, 300, 16, 44100, b'sowt' + b'\x00'), ssnd(samples(1200, 7))])
form('asowtref.aif', b'AIFF', [comm(2, 300, 16, 44100), ssnd(samples(1200, 7))])
for name, field in (('arate1.aif', struct.pack('>HQ', 0x3FFF, 1 << 63)),
                    ('arate7fff.aif', struct.pack('>HQ', 0x7FFF, 1 << 63)), ('arate2p40.aif', ext80(1 << 40))):
    form(name, b'AIFF', [chunk(b'COMM', struct.pack('>hIh', 2, 100, 16) + field, '>'), ssnd(samples(400, 8))])
riff('wlist.wav', [fmt(2, 44100, 16), chunk(b'LIST', b'INFO' + chunk(b'data', b'abcdef')),
                   chunk(b'data', samples(2000, 9))])
riff('wlistref.wav', [fmt(2, 44100, 16), chunk(b'data', samples(2000, 9))])
# The same samples after an odd-sized LIST chunk (one pad byte) holding a "data" chunk, which
# libsndfile backs out of, and before a chunk of other bytes.
riff('wlistodd.wav', [fmt(2, 44100, 16), chunk(b'LIST', b'INFO' + chunk(b'data', b'abcdef') + b'x'),
                      chunk(b'data', samples(2000, 9)), chunk(b'LIST', b'INFO' + chunk(b'ISFT', b'\x7f' * 8))])
for name, comp in (('cnone.aif', b'NONE'), ('csowt.aif', b'sowt'), ('culaw.aif', b'ulaw')):
    a = aifc.open(os.path.join(d, name), 'wb')
    a.setnchannels(2); a.setsampwidth(2); a.setframerate(44100); a.setcomptype(comp, b'x')
    a.writeframes(samples(1200, 6))
    a.close()
)PY";
}

// Only builds the command text; folder() runs it. Frames 400, 2 channels and type "aifc" end in
// "-t aifc <out> synth 400s sine 440 sine 661".
inline std::string sox(const std::string& out, int rate, int channels, int bits, const char* encoding, int frames,
                       const char* type = nullptr) {
    // Option order matters to sox: the rate before -n belongs to the empty input, and what follows
    // -n describes the output file. -D turns dithering off, which would otherwise add random noise
    // to the samples.
    std::string cmd =
        "sox -D -r " + std::to_string(rate) + " -n -c " + std::to_string(channels) + " -b " + std::to_string(bits);
    // A null encoding leaves the choice to sox.
    if (encoding)
        cmd += std::string(" -e ") + encoding;
    // Without a type sox goes by the file extension. The AIFC fixtures end in .aif, which means
    // plain AIFF to sox, so they have to name "aifc" here.
    if (type)
        cmd += std::string(" -t ") + type;
    // The trailing "s" makes sox count the length in samples; a bare number would mean seconds.
    cmd += " " + tqtest::shellQuote(out) + " synth " + std::to_string(frames) + "s sine 440";
    // Each channel gets a tone of its own, so swapped or duplicated channels show up in the sample
    // values.
    if (channels > 1)
        cmd += " sine 661";
    if (channels > 2)
        cmd += " sine 990";
    return cmd;
}

// The folder holding every fixture (made on first use).
inline const std::filesystem::path& folder() {
    // The static's initializer runs once, even with several threads calling. If it throws, the
    // static stays unset and the next call goes through the whole build again.
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = tqtest::makeTempDir("audio-fixtures");
        auto at = [&](const char* n) { return (d / n).string(); };
        // The script has to be on disk before the last command below runs it.
        tqtest::writeFile(d / "make.py", pythonScript());
        // Commands run from top to bottom, and sndfile-convert reads w16s.wav, so it must stay
        // below the sox line that makes that file. "-W ignore" keeps python's warnings, such as
        // the deprecation notice of aifc, out of the captured output.
        std::vector<std::string> cmds = {
            sox(at("w8m.wav"), 44100, 1, 8, "unsigned", 500),
            sox(at("w8s.wav"), 22050, 2, 8, "unsigned", 300),
            sox(at("w16m.wav"), 48000, 1, 16, "signed", 700),
            sox(at("w16s.wav"), 44100, 2, 16, "signed", 1000),
            sox(at("w24m.wav"), 44100, 1, 24, "signed", 400),
            sox(at("w24s.wav"), 44100, 2, 24, "signed", 1000),
            sox(at("w32m.wav"), 96000, 1, 32, "signed", 300),
            sox(at("w32s.wav"), 44100, 2, 32, "signed", 600),
            sox(at("wf32m.wav"), 44100, 1, 32, "floating-point", 300),
            sox(at("wf32s.wav"), 44100, 2, 32, "floating-point", 1500),
            sox(at("wf64m.wav"), 44100, 1, 64, "floating-point", 200),
            sox(at("wf64s.wav"), 44100, 2, 64, "floating-point", 200),
            sox(at("a8s.aiff"), 44100, 2, 8, "signed", 700),
            sox(at("a16m.aiff"), 44100, 1, 16, "signed", 500),
            sox(at("a24s.aiff"), 48000, 2, 24, "signed", 1000),
            sox(at("a32m.aiff"), 44100, 1, 32, "signed", 300),
            sox(at("cfl32.aif"), 44100, 2, 32, "floating-point", 400, "aifc"),
            sox(at("cfl64.aif"), 44100, 1, 64, "floating-point", 400, "aifc"),
            sox(at("w3ch.wav"), 44100, 3, 16, "signed", 100),
            sox(at("a3ch.aiff"), 44100, 3, 16, "signed", 100),
            "sndfile-convert " + tqtest::shellQuote(at("w16s.wav")) + " " + tqtest::shellQuote(at("s16.caf")),
            "/usr/bin/python3 -W ignore " + tqtest::shellQuote(at("make.py")) + " " + tqtest::shellQuote(d.string()),
        };
        for (const std::string& cmd : cmds) {
            // stderr is folded into stdout so that the exception below can show the tool's own
            // message.
            const tqtest::CommandResult r = tqtest::runCommand(cmd + " 2>&1");
            // One failed command stops the build, so a missing tool surfaces here with its command
            // line instead of later as an unreadable fixture.
            if (r.exitCode != 0)
                throw std::runtime_error("fixture command failed: " + cmd + "\n" + r.out);
        }
        return d;
    }();
    return dir;
}

// Does not check the name against the table, because the script also makes files without a row,
// such as asowt.aif and wlist.wav; get() throws for those.
inline std::string path(const std::string& name) { return (folder() / name).string(); }

// A fixture by name.
inline const Fixture& get(const std::string& name) {
    // The reference returned points into the static table and stays valid for the whole run.
    for (const Fixture& f : all())
        if (name == f.name)
            return f;
    throw std::runtime_error("no fixture " + name);
}

// libsndfile's float reading of a file, de-interleaved; empty when it cannot read it.
struct Reference {
    // Stays 0 unless the whole file was read, which tells a failed read from a readable file
    // without frames.
    int channels = 0;
    int rate = 0;
    std::vector<float> left, right;  // right = left for mono
};

// Samples come back as floats, with integer formats scaled by libsndfile to the range -1 to 1, so
// 16-bit -32768 reads as -1.0.
inline Reference referenceSamples(const std::string& file) {
    Reference ref;
    // libsndfile wants the format field zeroed before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return ref;
    std::vector<float> inter(size_t(info.frames) * size_t(info.channels));
    // sf_readf_float counts frames, not single values, so the buffer needs frames times channels
    // floats.
    const sf_count_t got = sf_readf_float(f, inter.data(), info.frames);
    sf_close(f);
    // A short read counts as a failure. The handle is already closed, and ref is still empty at
    // this point.
    if (got != info.frames)
        return ref;
    ref.channels = info.channels;
    ref.rate = info.samplerate;
    for (sf_count_t i = 0; i < got; ++i) {
        ref.left.push_back(inter[size_t(i) * size_t(info.channels)]);
        // In stereo, frame 3 takes left from index 6 and right from index 7; in mono both come
        // from index 3. Channels past the second are dropped.
        ref.right.push_back(inter[size_t(i) * size_t(info.channels) + (info.channels > 1 ? 1 : 0)]);
    }
    return ref;
}

// A file's bytes.
inline std::string bytesOf(const std::string& file) { return tqtest::readFile(file); }

}  // namespace audiofixtures
