#pragma once
// Test signals for effects: mono float vectors and the stereo pair the driver processes.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tqfx {

struct Stereo {
    std::vector<float> left, right;

    Stereo() = default;
    explicit Stereo(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    Stereo(std::vector<float> l, std::vector<float> r) : left(std::move(l)), right(std::move(r)) {}
    // The same signal on both channels.
    static Stereo both(const std::vector<float>& mono) { return Stereo(mono, mono); }
    std::size_t frames() const { return left.size(); }
};

// One sample of `amplitude` at frame `at`, zeros elsewhere.
std::vector<float> impulse(std::size_t frames, std::size_t at = 0, float amplitude = 1.0f);
std::vector<float> dc(std::size_t frames, float level);
// amplitude * sin(2 pi hz t), phase 0 at frame 0, computed in double.
std::vector<float> sine(std::size_t frames, double rate, double hz, float amplitude = 1.0f);
// White noise, uniform in -amplitude..amplitude; the same seed gives the same samples everywhere.
std::vector<float> noise(std::size_t frames, uint32_t seed, float amplitude = 1.0f);
// Single-sample clicks every `period` frames, the first at `first`.
std::vector<float> clickTrain(std::size_t frames, std::size_t period, float amplitude = 1.0f, std::size_t first = 0);
// A sine whose frequency rises (or falls) exponentially from startHz to endHz over the frames.
std::vector<float> sweep(std::size_t frames, double rate, double startHz, double endHz, float amplitude = 1.0f);

}  // namespace tqfx
