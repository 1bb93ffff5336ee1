#pragma once
// WAV files through libsndfile: whole-file read into interleaved floats, and a write that goes
// to a temporary name in the same folder first.
#include <string>
#include <vector>

namespace platform::aaxhost {

struct AudioBuffer {
  int channels = 0;
  double sampleRate = 0.0;
  std::vector<float> samples;  // interleaved

  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  float at(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }
};

bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error);
// 32-bit float WAV.
bool writeAudioFile(const std::string& path, const AudioBuffer& audio, std::string& error);

}  // namespace platform::aaxhost
