#pragma once
// Feeds one input to the older audio-file reader and to the sample data's record reader: the bytes
// are written to a scratch file named as a WAV and as an AIFF file, each opened with openafread and
// read whole, in pieces and raw; and the bytes, as 32-bit cells, are read as a sample-data record
// (normally and skipped), whose result is written and read back; and as a rompler record and a
// rompler file.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "foundation/TQChunk.h"
#include "samples/TQAudiofile.h"
#include "samples/TQRompler.h"
#include "samples/TQSampleData.h"

namespace samplefuzz {

// Files announcing more frames than this are opened but not read (the arrays would be huge).
constexpr int kMaxFrames = 1 << 22;

// A scratch folder for the files, made once per process.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/samplefuzz.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::string(".");
        return pattern;
    }();
    return folder;
}

// Opens a file with the older reader and reads it every way; the frames read (0 when refused).
inline int readFile(const std::string& path) {
    TQAudiofile file;
    if (file.openafread(path.c_str()) != 1)
        return 0;
    const int frames = file.getnumsamples();
    if (frames > kMaxFrames)
        return 0;
    std::vector<float> left(size_t(frames) + 1), right(size_t(frames) + 1);
    file.readfloat(left.data(), right.data());
    std::vector<short> l16(size_t(frames) + 1), r16(size_t(frames) + 1);
    file.readshort(l16.data(), r16.data());
    if (file.openafread(path.c_str()) == 1) {
        file.readfloat(left.data(), right.data(), frames / 3);
        unsigned char raw[16];
        file.rawread(raw, 5);
        file.rawreadswapped(raw, 8);
        file.readfloat(left.data(), right.data(), frames - frames / 3 - 2);
    }
    file.close();
    return frames;
}

// Reads the bytes as a record; 1 when it was read.
inline int readRecord(const uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    TQSampleData sample;
    TQChunk chunk;
    chunk.setExternalData(bytes.data(), size);
    const int result = sample.read(chunk, false);
    TQChunk skipped;
    skipped.setExternalData(bytes.data(), size);
    TQSampleData other;
    other.read(skipped, true);
    if (result == TQSampleData::kReadOk) {
        // What was read is written and read back, with and without the audio.
        for (bool audio : {true, false}) {
            sample.storeAudio = audio;
            TQChunk out;
            sample.write(out);
            const uint32_t cells = out.getCursor();
            out.allocate(cells);
            out.setCursor(0);
            sample.write(out);
            TQChunk in;
            in.setData(out.getCells(), size_t(cells) * 4);
            other.read(in, false);
        }
        sample.cutEnd(sample.frames / 2);
        sample.normalize(1.0f);
        sample.nextZero(true, -1);
        sample.prevZero(false, -1);
    }
    return result;
}

// Answers every message at once without showing it.
class SilentMessages : public platform::notify::Backend {
public:
    int show(const platform::notify::Call&) override { return 0; }
};

// Reads the bytes as a rompler record (normally and skipped) and as a rompler file; what was read is
// saved and loaded back. 1 when the record was read.
inline int readRompler(const uint8_t* data, std::size_t size) {
    static SilentMessages silent;
    platform::notify::setBackend(&silent);
    std::vector<uint8_t> bytes(data, data + size);
    TQRompler rompler, skipped;
    TQChunk chunk;
    chunk.setExternalData(bytes.data(), size);
    const int result = rompler.read(chunk, false);
    TQChunk again;
    again.setExternalData(bytes.data(), size);
    skipped.read(again, true);
    if (result == TQRompler::kReadOk && rompler.getZoneCount() > 0) {
        const std::string file = scratchFolder() + "/back.tqr";
        if (rompler.saveTQRom(file.c_str()))
            skipped.loadTQRom(file.c_str());
        TQSampleZone* map[128][128] = {};
        rompler.createMap(map);
        rompler.mapEqual();
        rompler.multiNormalize();
    }
    const std::string file = scratchFolder() + "/in.tqr";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) == 0 && written)
            skipped.loadTQRom(file.c_str());
    }
    platform::notify::setBackend(nullptr);
    return result;
}

// Frames read from the file forms and the records' results.
inline int fuzzOne(const uint8_t* data, std::size_t size) {
    int seen = 0;
    for (const char* name : {"/in.wav", "/in.aif"}) {
        const std::string path = scratchFolder() + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            continue;
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) == 0 && written)
            seen += readFile(path);
    }
    return seen + readRecord(data, size) + readRompler(data, size);
}

}  // namespace samplefuzz
