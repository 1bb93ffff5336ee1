#pragma once
// Feeds one input to the audio-file readers: the bytes are written to a scratch file named as a
// WAV and as an AIFF file, each opened through the audio-file factory and read whole with getData.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "samples/TQAudioFileBase.h"
#include "samples/TQAudioFiles.h"

namespace audiofuzz {

// Readers announcing more frames than this are opened but not read (the arrays would be huge).
constexpr int kMaxFrames = 1 << 22;

// A scratch folder for the files, made once per process.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/audiofuzz.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::string(".");
        return pattern;
    }();
    return folder;
}

// Opens a file through the factory and reads it; the frame count opened (0 when refused).
inline int readThrough(const std::string& path) {
    TQAudioFiles files;
    const int frames = files.openFile(path.c_str(), nullptr, 44100.0f);
    if (frames > 0 && frames <= kMaxFrames) {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* out[2] = {left.data(), right.data()};
        files.audioFile->getData(out);
    }
    delete files.audioFile;
    return frames;
}

// Frames opened by the two readers together.
inline int fuzzOne(const uint8_t* data, std::size_t size) {
    int opened = 0;
    for (const char* name : {"/in.wav", "/in.aif"}) {
        const std::string path = scratchFolder() + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            continue;
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) == 0 && written)
            opened += readThrough(path);
    }
    return opened;
}

}  // namespace audiofuzz
