#include "Platform/aaxhost/AudioFile.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace platform::aaxhost {

namespace {
constexpr int kMaxChannels = 64;
constexpr sf_count_t kMaxFrames = sf_count_t(1) << 31;
}  // namespace

bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    error = "cannot read audio file '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate <= 0 ||
      info.frames < 0 || info.frames > kMaxFrames / info.channels) {
    error = "audio file '" + path + "' has an unusable layout";
    sf_close(f);
    return false;
  }
  AudioBuffer a;
  a.channels = info.channels;
  a.sampleRate = info.samplerate;
  a.samples.assign(size_t(info.frames) * size_t(info.channels), 0.0f);
  sf_count_t got = info.frames > 0 ? sf_readf_float(f, a.samples.data(), info.frames) : 0;
  sf_close(f);
  if (got != info.frames) {
    error = "audio file '" + path + "' ends early (" + std::to_string(got) + " of " +
            std::to_string(info.frames) + " frames)";
    return false;
  }
  out = std::move(a);
  return true;
}

bool writeAudioFile(const std::string& path, const AudioBuffer& audio, std::string& error) {
  if (audio.channels < 1 || audio.channels > kMaxChannels || !(audio.sampleRate > 0.0)) {
    error = "nothing to write to '" + path + "'";
    return false;
  }
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path temp = target;
  temp += ".tmp" + std::to_string(getpid());
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = int(audio.sampleRate + 0.5);
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  sf_count_t frames = sf_count_t(audio.frames());
  sf_count_t put = frames > 0 ? sf_writef_float(f, audio.samples.data(), frames) : 0;
  int closeResult = sf_close(f);
  std::error_code ec;
  if (put != frames || closeResult != 0) {
    error = "writing '" + path + "' failed";
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    error = "cannot put '" + path + "' in place: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace platform::aaxhost
