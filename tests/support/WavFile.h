#pragma once
// Reading a rendered audio file through libsndfile (any format it knows), samples as floats with
// the channels interleaved. A test that includes this links libsndfile.
#include <sndfile.h>

#include <string>
#include <vector>

namespace tqtest {

struct WavData {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved; empty when the file could not be read
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

inline WavData readWavFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    WavData w;
    if (!f)
        return w;
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    if (got != info.frames)
        return WavData{};
    return w;
}

}  // namespace tqtest
