#include "samples/TQAudioFileAIFF.h"

#include <cstring>
#include <string>

#include "Platform/audiofile/Reader.h"
#include "Platform/audiofile/Writer.h"

using platform::audiofile::ByteOrder;
using platform::audiofile::Container;

namespace {
constexpr unsigned kMaxRate = (1u << 30) - 1;
}

int TQAudioFileAIFF::openFile(const char* path, std::string*, float) {
    if (!open(path, false))
        return 0;
    return readHeader();
}

int TQAudioFileAIFF::readHeader() {
    const platform::audiofile::Reader* r = reader();
    if (r == nullptr)
        return 0;
    platform::audiofile::Description d = r->description();
    const bool aifc = d.container == Container::Aifc;
    // A plain AIFF has no compression type, whatever its COMM chunk holds beyond the rate: its
    // samples are big-endian integers.
    if (!aifc && d.encoding == platform::audiofile::Encoding::Float32)
        d.encoding = platform::audiofile::Encoding::Int32;
    const bool floatPlain = !aifc && d.encoding == platform::audiofile::Encoding::Float64;
    // The rate as the 80-bit field decodes; what decodes as 0 refuses the file.
    unsigned char stored[10];
    std::memcpy(stored, d.storedRate, sizeof stored);
    const unsigned rate = d.rateField ? decodeSamplerate(stored) : 0;
    if ((d.container != Container::Aiff && !aifc) || floatPlain || rate == 0 || !takeLayout(d)) {
        close();
        return 0;
    }
    sampleRate = rate;
    // Byte-swapped ("sowt") samples of an AIFC file; nothing sets the flag again.
    if (aifc && d.byteOrder == ByteOrder::Little && bitsPerSample > 8)
        bigEndian = 0;
    return int(numFrames);
}

bool TQAudioFileAIFF::writeFile(const char* path, unsigned frames, unsigned rate, unsigned code) {
    if (!open(path, true))
        return false;
    return writeHeader(frames, rate, code);
}

bool TQAudioFileAIFF::writeHeader(unsigned, unsigned rate, unsigned) {
    platform::audiofile::Writer* w = writer();
    if (w == nullptr)
        return false;
    // Once audio is written the header keeps its rate; the file stays open.
    if (w->isStarted() && w->framesWritten() > 0 && int64_t(rate) != w->sampleRate())
        return false;
    if (rate > kMaxRate || !w->begin(int(rate))) {
        writeError = rate > kMaxRate ? "cannot write a file at " + std::to_string(rate) + " Hz" : w->error();
        dropFile();
        return false;
    }
    return true;
}

void TQAudioFileAIFF::encodeSamplerate(unsigned rate, unsigned char* out) {
    if (rate <= 1) {
        out[0] = 0x3F;
        out[1] = 0xFF;
        out[2] = 0x80;
        return;
    }
    out[0] = 0x40;
    if (rate > kMaxRate) {
        out[1] = 0x1D;  // beyond the encodable range: exponent only
        return;
    }
    int p = 31;
    while (!(rate >> p))
        --p;
    out[1] = (unsigned char)(p - 1);
    const uint32_t m = rate << (31 - p);
    out[2] = (unsigned char)(m >> 24);
    out[3] = (unsigned char)(m >> 16);
    out[4] = (unsigned char)(m >> 8);
    out[5] = (unsigned char)m;
}

unsigned TQAudioFileAIFF::decodeSamplerate(unsigned char* in) {
    if (in[0] != 0x40 || in[1] > 28)
        return 0;
    const uint32_t m = uint32_t(in[2]) << 24 | uint32_t(in[3]) << 16 | uint32_t(in[4]) << 8 | uint32_t(in[5]);
    return m >> (30 - in[1]);
}
