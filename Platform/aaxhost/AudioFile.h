#pragma once
// WAV files through libsndfile: whole-file read into interleaved floats, and a write through the
// platform's atomic file write.
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"

namespace platform::aaxhost {

struct AudioBuffer {
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<float> samples;  // interleaved

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    float at(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }
};

// Refuses files of more than maxSamples samples (all channels) with a clear error.
bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error, size_t maxSamples = size_t(1) << 28);
// 32-bit float WAV.
bool writeAudioFile(const std::string& path, const AudioBuffer& audio, std::string& error);

// Writes a 32-bit float WAV block by block under a temporary name in the target's folder (a
// device or pipe is written in place); commit() puts it in place, anything else (abort() or
// destruction) removes it.
class AudioFileWriter {
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    bool open(const std::string& path, int channels, double sampleRate, std::string& error);
    bool write(const float* interleaved, size_t frames, std::string& error);
    bool commit(std::string& error);
    void abort();

private:
    void* mFile = nullptr;  // SNDFILE*
    std::string mPath;
    files::AtomicFile mOut;
};

}  // namespace platform::aaxhost
