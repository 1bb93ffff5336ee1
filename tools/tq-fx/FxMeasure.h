#pragma once
// Measurements of effect output. Levels are in dB relative to 1.0 (a full-scale sine peaks at
// 0 dB); silence measures -infinity.
#include <cstddef>
#include <span>
#include <vector>

namespace tqfx {

// The first index whose magnitude reaches the threshold, or -1.
long firstArrival(std::span<const float> x, float threshold);
// Echo arrivals: every stretch of samples at or above the threshold (stretches closer than
// `holdoff` samples count as one) gives the index of its largest magnitude.
std::vector<std::size_t> arrivals(std::span<const float> x, float threshold, std::size_t holdoff = 16);

double rmsDb(std::span<const float> x);
double peakDb(std::span<const float> x);
// Amplitude of the component at hz (Hann-windowed Goertzel), in dB: a sine of amplitude A gives
// 20 log10 A.
double goertzelDb(std::span<const float> x, double rate, double hz);

// Frequency from the rising zero crossings (interpolated between samples); 0 with fewer than two.
double zeroCrossingHz(std::span<const float> x, double rate);
// Frequency from the highest normalised autocorrelation peak between minHz and maxHz
// (parabolic interpolation); 0 when nothing is found.
double autocorrelationHz(std::span<const float> x, double rate, double minHz, double maxHz);

// The lag in 0..maxLag at which `delayed` matches `reference` best (by FFT cross-correlation).
long crossCorrelationLag(std::span<const float> reference, std::span<const float> delayed, std::size_t maxLag);

// Reverberation time in seconds from the energy-decay curve: the slope between fromDb and toDb
// (both below 0) extrapolated to 60 dB; 0 when the curve never reaches toDb.
double decayTime(std::span<const float> x, double rate, double fromDb = -5.0, double toDb = -25.0);

struct FiniteReport {
    std::size_t nan = 0, infinite = 0, subnormal = 0;
    long firstBad = -1;  // index of the first such sample
    bool ok() const { return nan == 0 && infinite == 0 && subnormal == 0; }
};
// NaN, infinite and subnormal samples.
FiniteReport checkFinite(std::span<const float> x);

}  // namespace tqfx
