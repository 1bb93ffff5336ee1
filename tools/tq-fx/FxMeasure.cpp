/*
 * Measures rendered signals: arrival times, levels, pitch, delay, decay and irregular float
 * values. The functions keep no state between calls and only read their input. Levels go through
 * one decibel helper, which gives minus infinity for silence, while the pitch and decay
 * measurements return 0 when they find no usable answer. The FFT serves the cross-correlation
 * alone.
 */
#include "FxMeasure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

namespace tqfx {

namespace {

constexpr double kPi = 3.141592653589793;

double toDb(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    // Reorders the input by bit-reversed index. j counts along with i but carries from the top bit
    // down: for n = 8 it runs 4, 2, 6, 1 and so on. Swapping only when i < j keeps a pair from
    // being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // The two directions differ only in the sign of the angle. The inverse is not divided by
        // n, so its results are n times too large, which does not matter to a caller that only
        // looks for the largest one.
        const double angle = 2.0 * kPi / (double)len * (inverse ? 1.0 : -1.0);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

}  // namespace

long firstArrival(std::span<const float> x, float threshold) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= threshold)
            return (long)i;
    return -1;
}

std::vector<std::size_t> arrivals(std::span<const float> x, float threshold, std::size_t holdoff) {
    std::vector<std::size_t> out;
    std::size_t i = 0;
    while (i < x.size()) {
        if (std::fabs(x[i]) < threshold) {
            ++i;
            continue;
        }
        std::size_t best = i, lastAbove = i;
        // Each sample at or above the threshold extends the window by holdoff. With a holdoff of 3
        // and such samples at 10, 12 and 17, the window first reaches 13, then 15, and closes; 17
        // starts a new arrival. The louder of 10 and 12 is reported, the earlier one on a tie.
        for (std::size_t k = i; k < x.size() && k <= lastAbove + holdoff; ++k) {
            if (std::fabs(x[k]) >= threshold) {
                lastAbove = k;
                if (std::fabs(x[k]) > std::fabs(x[best]))
                    best = k;
            }
        }
        out.push_back(best);
        i = lastAbove + holdoff + 1;
    }
    return out;
}

double rmsDb(std::span<const float> x) {
    if (x.empty())
        return toDb(0.0);
    double sum = 0.0;
    for (float v : x)
        sum += (double)v * v;
    return toDb(std::sqrt(sum / (double)x.size()));
}

double peakDb(std::span<const float> x) {
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, (double)std::fabs(v));
    return toDb(peak);
}

// Goertzel recurrence at a single frequency, which need not fall on an FFT bin. The Hann window
// limits leakage from other frequencies; its n - 1 divisor is why fewer than two samples count as
// silence.
double goertzelDb(std::span<const float> x, double rate, double hz) {
    const std::size_t n = x.size();
    if (n < 2)
        return toDb(0.0);
    const double w = 2.0 * kPi * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2.0 * kPi * (double)i / (double)(n - 1));
        windowSum += win;
        const double s0 = (double)x[i] * win + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    // Dividing by the window's sum undoes its attenuation, and the factor 2 restores the half of a
    // sine's amplitude that sits at the negative frequency. A full-scale sine at hz thus reads
    // about 0 dB.
    return toDb(2.0 * std::sqrt(re * re + im * im) / windowSum);
}

double zeroCrossingHz(std::span<const float> x, double rate) {
    double first = -1.0, last = -1.0;
    long count = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Linear interpolation places the crossing between samples: from -0.25 to 0.75 it lies
            // 0.25 after sample i - 1.
            const double t = (double)(i - 1) + (double)x[i - 1] / ((double)x[i - 1] - (double)x[i]);
            if (count == 0)
                first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2 || last <= first)
        return 0.0;
    // count crossings enclose count - 1 periods: 5 crossings over 400 samples at 44100 Hz give 441
    // Hz.
    return (double)(count - 1) * rate / (last - first);
}

double autocorrelationHz(std::span<const float> x, double rate, double minHz, double maxHz) {
    if (!(minHz > 0.0 && maxHz > minHz))
        return 0.0;
    // High frequencies mean short lags: 50 to 1000 Hz at 44100 Hz searches lags 44 to 882.
    // Rounding outwards keeps both limits inside the range.
    const std::size_t minLag = std::max<std::size_t>(1, (std::size_t)std::floor(rate / maxHz));
    const std::size_t maxLag = (std::size_t)std::ceil(rate / minHz);
    if (maxLag + 2 >= x.size())
        return 0.0;
    auto r = [&](std::size_t lag) {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = 0; i + lag < x.size(); ++i) {
            sum += (double)x[i] * x[i + lag];
            e0 += (double)x[i] * x[i];
            e1 += (double)x[i + lag] * x[i + lag];
        }
        // Normalising by the energy of both overlapping stretches keeps long lags, which have
        // fewer products to sum, comparable with short ones.
        return e0 > 0.0 && e1 > 0.0 ? sum / std::sqrt(e0 * e1) : 0.0;
    };
    // Holds one lag beyond each end of the search range, because the peak test and the
    // interpolation read both neighbours.
    std::vector<double> values(maxLag + 2, 0.0);
    for (std::size_t lag = minLag > 1 ? minLag - 1 : 0; lag <= maxLag + 1; ++lag)
        values[lag] = r(lag);
    // The first local maximum that comes within 90 % of the highest one avoids octave errors.
    double best = 0.0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, values[lag]);
    if (best <= 0.0)
        return 0.0;
    for (std::size_t lag = std::max<std::size_t>(minLag, 1); lag <= maxLag; ++lag) {
        if (values[lag] >= 0.9 * best && values[lag] >= values[lag - 1] && values[lag] >= values[lag + 1]) {
            // The vertex of a parabola through the three points refines the lag: 0.8, 1.0 and 0.9
            // give a shift of about +0.17 samples.
            const double a = values[lag - 1], b = values[lag], c = values[lag + 1];
            const double denom = a - 2.0 * b + c;
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return rate / ((double)lag + shift);
        }
    }
    return 0.0;
}

long crossCorrelationLag(std::span<const float> reference, std::span<const float> delayed, std::size_t maxLag) {
    // Padding to at least the combined length keeps the circular correlation from wrapping one
    // signal's end onto the other's start. Two signals of 1000 samples use n = 2048.
    const std::size_t need = reference.size() + delayed.size();
    std::size_t n = 1;
    while (n < need)
        n <<= 1;
    std::vector<std::complex<double>> a(n), b(n);
    for (std::size_t i = 0; i < reference.size(); ++i)
        a[i] = reference[i];
    for (std::size_t i = 0; i < delayed.size(); ++i)
        b[i] = delayed[i];
    fft(a, false);
    fft(b, false);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = std::conj(a[i]) * b[i];
    fft(a, true);
    // a[lag] = sum reference[i] * delayed[i + lag]
    long best = 0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (std::size_t lag = 0; lag <= maxLag && lag < n; ++lag) {
        // The strict comparison keeps the smallest lag when several are equal.
        if (a[lag].real() > bestValue) {
            bestValue = a[lag].real();
            best = (long)lag;
        }
    }
    return best;
}

// Estimates the time for a 60 dB fall from the energy still to come at each sample. Both levels
// are relative to the total energy, with fromDb the higher; the parameter toDb hides the helper of
// that name here.
double decayTime(std::span<const float> x, double rate, double fromDb, double toDb) {
    const std::size_t n = x.size();
    std::vector<double> edc(n + 1, 0.0);
    // Summing from the end makes the curve fall or stay level throughout, so the samples between
    // the two levels form one continuous run.
    for (std::size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + (double)x[i] * x[i];
    if (n == 0 || edc[0] <= 0.0)
        return 0.0;
    // Least-squares line through the curve between the two levels.
    double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0;
    long count = 0;
    bool reached = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double db = 10.0 * std::log10(edc[i] / edc[0] + 1e-300);
        if (db > fromDb)
            continue;
        if (db < toDb) {
            reached = true;
            break;
        }
        const double t = (double)i / rate;
        st += t;
        sd += db;
        stt += t * t;
        std_ += t * db;
        ++count;
    }
    // A signal that ends before its curve drops below toDb gives 0 rather than a time fitted to
    // part of the range.
    if (!reached || count < 2)
        return 0.0;
    const double slope = ((double)count * std_ - st * sd) / ((double)count * stt - st * st);
    // The slope is in dB per second, so -30 gives 2 seconds.
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

FiniteReport checkFinite(std::span<const float> x) {
    FiniteReport r;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float v = x[i];
        // Each sample counts in at most one class, and firstBad keeps the earliest index of them
        // all. Zero is excluded from the subnormals explicitly, since it too lies below FLT_MIN.
        bool bad = true;
        if (std::isnan(v))
            ++r.nan;
        else if (std::isinf(v))
            ++r.infinite;
        else if (v != 0.0f && std::fabs(v) < FLT_MIN)
            ++r.subnormal;
        else
            bad = false;
        if (bad && r.firstBad < 0)
            r.firstBad = (long)i;
    }
    return r;
}

}  // namespace tqfx
