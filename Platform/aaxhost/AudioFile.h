#pragma once
// WAV files through libsndfile: reads into interleaved floats (the whole file or part by part), and
// a write through the platform's atomic file write.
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

// Reads a WAV file front to back, a part at a time, into interleaved floats.
class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Refuses files of more than maxSamples samples (all channels) with a clear error.
    bool open(const std::string& path, std::string& error, size_t maxSamples = size_t(1) << 28);
    // The next `frames` frames; false with an error when the file ends before them.
    bool read(float* interleaved, size_t frames, std::string& error);
    void close();

    int channels() const { return mChannels; }
    double sampleRate() const { return mSampleRate; }
    size_t frames() const { return mFrames; }

private:
    void* mFile = nullptr;  // SNDFILE*
    std::string mPath;
    int mChannels = 0;
    double mSampleRate = 0.0;
    size_t mFrames = 0;
    size_t mRead = 0;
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
