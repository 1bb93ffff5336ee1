/*
 * Synthesizes a fixed phrase sample by sample from decaying harmonic tones. Each frame's value
 * depends only on its time, with no state carried between frames, so the same rate and channel
 * count repeat the same audio.
 */
#include "Platform/aaxhost/DemoInput.h"

#include <cmath>

namespace platform::aaxhost {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Equal temperament around note 69 = 440 Hz; note 57 is twelve steps lower and gives 220 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A plucked tone: three harmonics under an exponential decay with a 5 ms attack.
double pluck(double t, double hz, double decay) {
    if (t < 0.0)
        return 0.0;
    double env = std::min(1.0, t / 0.005) * std::exp(-t / decay);
    double s = std::sin(2.0 * kPi * hz * t) + 0.5 * std::sin(4.0 * kPi * hz * t) + 0.25 * std::sin(6.0 * kPi * hz * t);
    // 1.75 is the sum of the harmonic weights 1 + 0.5 + 0.25, which keeps the tone within -1..1.
    return env * s / 1.75;
}
}  // namespace

AudioBuffer makeDemoInput(double sampleRate, int channels) {
    static const int melody[8] = {57, 60, 64, 67, 69, 67, 64, 62};
    static const int chord[3] = {50, 57, 62};
    const double noteLength = 0.5, total = 6.0;
    AudioBuffer a;
    a.channels = channels < 1 ? 1 : channels;
    a.sampleRate = sampleRate;
    size_t frames = size_t(total * sampleRate);
    a.samples.assign(frames * size_t(a.channels), 0.0f);
    for (size_t n = 0; n < frames; ++n) {
        double t = double(n) / sampleRate;
        double left = 0.0, right = 0.0;
        for (int i = 0; i < 8; ++i) {
            // A note is silent before its start but is not cut at the next one, so tails overlap.
            double v = 0.35 * pluck(t - i * noteLength, noteHz(melody[i]), 0.35);
            double pan = (i % 2) ? 0.65 : 0.35;
            // Even notes lean left: pan 0.35 gives 0.65v + 0.25v = 0.9v left and 0.6v right. Odd
            // notes mirror this.
            left += v * (1.0 - pan) * 2.0 * 0.5 + v * 0.25;
            right += v * pan * 2.0 * 0.5 + v * 0.25;
        }
        for (int c = 0; c < 3; ++c) {
            double v = 0.15 * pluck(t - 8 * noteLength, noteHz(chord[c]), 0.9);
            left += v;
            right += v;
        }
        if (a.channels == 1) {
            a.samples[n] = float(0.5 * (left + right));
        } else {
            a.samples[n * size_t(a.channels)] = float(left);
            // Channels beyond the second repeat the right signal.
            for (int c = 1; c < a.channels; ++c)
                a.samples[n * size_t(a.channels) + size_t(c)] = float(right);
        }
    }
    return a;
}

}  // namespace platform::aaxhost
