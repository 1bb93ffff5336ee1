/*
 * Generates the mono signals that are fed to an effect, each as a fresh vector of the requested
 * length. The functions keep no state between calls, so the same arguments give the same samples
 * again.
 */
#include "FxSignals.h"

#include <cmath>

namespace tqfx {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

std::vector<float> impulse(std::size_t frames, std::size_t at, float amplitude) {
    std::vector<float> x(frames, 0.0f);
    if (at < frames)
        x[at] = amplitude;
    return x;
}

std::vector<float> dc(std::size_t frames, float level) { return std::vector<float>(frames, level); }

std::vector<float> sine(std::size_t frames, double rate, double hz, float amplitude) {
    std::vector<float> x(frames);
    const double step = kTwoPi * hz / rate;
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = (float)(amplitude * std::sin(step * (double)i));
    return x;
}

std::vector<float> noise(std::size_t frames, uint32_t seed, float amplitude) {
    std::vector<float> x(frames);
    uint64_t s = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t i = 0; i < frames; ++i) {
        // splitmix64
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly and 9007199254740992 is 2^53, so u stays below 1. A
        // u of 0.25 at amplitude 0.5 gives -0.25.
        const double u = (double)(z >> 11) * (1.0 / 9007199254740992.0);  // 0..1
        x[i] = (float)(amplitude * (2.0 * u - 1.0));
    }
    return x;
}

std::vector<float> clickTrain(std::size_t frames, std::size_t period, float amplitude, std::size_t first) {
    std::vector<float> x(frames, 0.0f);
    if (period == 0)
        return x;
    // A period of 0 has already returned, as it would hold i in place and never end this loop.
    for (std::size_t i = first; i < frames; i += period)
        x[i] = amplitude;
    return x;
}

std::vector<float> sweep(std::size_t frames, double rate, double startHz, double endHz, float amplitude) {
    std::vector<float> x(frames);
    if (frames == 0)
        return x;
    const double seconds = (double)frames / rate;
    // The ratio must be above 0 for the logarithm. Equal frequencies make k 0, which the general
    // formula would divide by, so the phase then falls back to that of a plain sine.
    const double k = std::log(endHz / startHz);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = (double)i / rate;
        // phase = 2 pi f0 T / k * (e^(k t / T) - 1)
        const double phase =
            k == 0.0 ? kTwoPi * startHz * t : kTwoPi * startHz * seconds / k * (std::exp(k * t / seconds) - 1.0);
        x[i] = (float)(amplitude * std::sin(phase));
    }
    return x;
}

}  // namespace tqfx
