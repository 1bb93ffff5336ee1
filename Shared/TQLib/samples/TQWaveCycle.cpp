/*
 * Float-sample arithmetic in three groups: in-place shaping of a buffer, two cutters that append
 * heap-allocated cycles to a vector, and sums and searches that measure how well a waveform
 * matches itself at a lag. No function keeps state between calls, so their order is free. The
 * zero-crossing cutter reads the samples directly; the pitched one builds a silence-squeezed copy,
 * runs a detector over it and cuts from that copy at the detected note's period. The lag searches
 * share absSumFrom but differ in the lags they let in and in their result when none matches.
 */
#include "samples/TQWaveCycle.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/TQSystemInfo.h"
#include "samples/TQPitchDetector.h"

namespace {

constexpr float kSilence = 0.0001f;
constexpr int kLongSilence = 200;
// Samples the detector is fed before the first cut; each cut also starts this far behind the
// newest sample it has been fed.
constexpr int kWarmUp = 12789;
constexpr int kCycles = 16;

// a and b may overlap: the lag searches pass one buffer twice, so a call at lag t reads up to
// buffer[t + n - 1].
float absSumFrom(const float* a, const float* b, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += std::fabs(a[i] - b[i]);
    return s;
}

}  // namespace

void sinefade(float* buffer, unsigned long count, bool fadeIn) {
    if (!buffer || count == 0)
        return;
    // Dividing by count, not count - 1, keeps the end value out: with count 4 the step is pi/8, so
    // a fade in multiplies by 0, 0.38, 0.71, 0.92 and a fade out by 1, 0.92, 0.71, 0.38.
    const double step = (M_PI / 2.0) / (double)count;
    const double start = fadeIn ? 0.0 : M_PI / 2.0;
    for (unsigned long i = 0; i < count; ++i)
        buffer[i] *= std::sin((float)(start + (double)i * step));
}

void normalize(float* buffer, unsigned long count, float target) {
    if (!buffer || count == 0)
        return;
    float peak = 0.0f;
    for (unsigned long i = 0; i < count; ++i)
        peak = std::fmax(peak, std::fabs(buffer[i]));
    // Keeps a silent buffer from being divided by a peak of zero or blown up from rounding noise.
    if (!(peak > 0.000001f))
        return;
    const float gain = target / peak;
    for (unsigned long i = 0; i < count; ++i)
        buffer[i] *= gain;
}

void removeDC(float* buffer, unsigned long count) {
    if (!buffer || count == 0)
        return;
    double sum = 0.0;
    for (unsigned long i = 0; i < count; ++i)
        sum += buffer[i];
    const float mean = (float)(sum / (double)count);
    for (unsigned long i = 0; i < count; ++i)
        buffer[i] -= mean;
}

bool doWaveTableCatch(float* samples, unsigned long count, std::vector<TQWaveCycle*>& out) {
    if (!samples)
        return true;
    // Starting from 0 makes the first product 0, so a half-wave can only open at index 1 or later;
    // what precedes the first sign change is not captured.
    float prev = 0.0f;
    for (unsigned long i = 0; i < count; ++i) {
        // Only a strictly negative product counts, so a passage through a sample of exactly 0 is
        // no sign change here, nor in the search for the end below.
        if (prev * samples[i] < 0.0f) {
            // The next sign change after i.
            unsigned long end = i;
            while (end + 1 < count && !(samples[end] * samples[end + 1] < 0.0f))
                ++end;
            // Without a further sign change the last half-wave is incomplete and is dropped. It
            // also guarantees that samples[i + len], read for the polarity, exists.
            if (end + 1 < count) {
                const unsigned long len = end + 1 - i;
                if (len >= 5) {
                    // The record owns its array and its destructor frees it, so whoever deletes
                    // the record must not delete samples as well.
                    auto* cycle = new TQWaveCycle;
                    cycle->length = (int)len;
                    cycle->samples = new float[len + 1];
                    float sum = 0.0f;
                    for (unsigned long k = 0; k < len; ++k) {
                        cycle->samples[k] = samples[i + k];
                        sum += std::fabs(samples[i + k]);
                    }
                    cycle->samples[len] = cycle->samples[len - 1];
                    cycle->level = sum / (float)len;
                    // The sample after the cut has the opposite sign to the last one inside it.
                    // For 0.1, -0.2, -0.3, -0.3, -0.2, -0.1, 0.2 the cut is indices 1 to 5, level
                    // 0.22, polarity +1.
                    cycle->polarity = samples[i + len] > 0.0f ? 1.0f : -1.0f;
                    out.push_back(cycle);
                }
            }
        }
        prev = samples[i];
    }
    return true;
}

bool doWaveTableCatchPitched(float* samples, unsigned long count, TQSystemInfo& context,
                             std::vector<TQWaveCycle*>& out) {
    if (!samples || count == 0)
        return true;
    // Long silences squeezed: from a run's 200th silent sample on, every further one lands in the
    // slot of the run's first, so the run keeps its last sample there.
    std::unique_ptr<float[]> compacted(new float[count]);
    unsigned long c = 0;
    unsigned long runStart = 0;
    unsigned long run = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const float x = samples[i];
        if (std::fabs(x) < kSilence) {
            if (run == 0)
                runStart = c;
            ++run;
            // A run of 199 silent samples is copied whole; the 200th moves c back to just after
            // the run's first slot, so a run of 250 also leaves one cell.
            if (run >= (unsigned long)kLongSilence) {
                compacted[runStart] = x;
                c = runStart + 1;
                continue;
            }
        } else {
            run = 0;
        }
        compacted[c++] = x;
    }
    if (c < (unsigned long)kWarmUp + 1)
        return true;

    TQPitchDetector detector(context, 12);
    detector.selectionMode = 2;
    detector.analyse(compacted.get(), kWarmUp);
    // The length check above makes c at least 12,790, so step is never 0. The warm-up takes its
    // share of the sample: 44,100 cells give a step of 2,756 and cuts at 12 positions, from j = 0
    // to 30,316.
    const unsigned long step = c / kCycles;
    for (unsigned long j = 0; j + kWarmUp + 1 <= c; ++j) {
        // Every sample goes through the detector, also where no cycle is cut, so that currentNote
        // follows the sound without gaps.
        detector.analyse(compacted.get() + kWarmUp + j, 1);
        if (j % step != 0)
            continue;
        // The shifted note is clamped because it indexes noteFrequencies directly.
        int note = detector.currentNote + 36;
        if (note < 0)
            note = 0;
        if (note >= TQSystemInfo::kNoteFrequencyCount)
            note = TQSystemInfo::kNoteFrequencyCount - 1;
        // Truncated to whole samples: a note of 440 Hz gives 100.
        const int period = (int)(44100.0f / context.noteFrequencies[note].value);
        // The padding below reads index period - 2, so a period under 2 can't be stored.
        if (period < 2)
            continue;
        auto* cycle = new TQWaveCycle;
        cycle->length = period;
        cycle->level = 1.0f;
        cycle->polarity = 1.0f;
        cycle->samples = new float[(unsigned long)period + 1];
        // The cells past the compacted sample's end (a short sample and a long period) stay 0.
        for (int k = 0; k < period - 1; ++k)
            cycle->samples[k] = j + (unsigned long)k < c ? compacted[j + (unsigned long)k] : 0.0f;
        // The last cell of the cycle and the extra one both repeat the cell before: with period
        // 100, cells 0 to 98 come from the sample and cells 99 and 100 copy cell 98.
        cycle->samples[period - 1] = cycle->samples[period - 2];
        cycle->samples[period] = cycle->samples[period - 1];
        out.push_back(cycle);
    }
    return true;
}

float getIntegralAlignedBuffer(const float* buffer, int count) {
    if (!buffer || count <= 0)
        return 0.0f;
    // Except for a count of exactly 4, the last one to four samples go to the scalar loop: count 8
    // gives 4, count 9 gives 8. The grouping fixes the order of the float additions, so changing
    // it can change the last bits of the sum.
    int lanesEnd = count == 4 ? 4 : ((count - 1) / 4) * 4;
    float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < lanesEnd; i += 4)
        for (int l = 0; l < 4; ++l)
            lane[l] += std::fabs(buffer[i + l]);
    float sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
    for (int i = lanesEnd; i < count; ++i)
        sum += std::fabs(buffer[i]);
    return sum;
}

unsigned getRepeatPositionSSE(const float* buffer, unsigned fromLag, unsigned toLag) {
    if (!buffer || fromLag >= toLag)
        return 0;
    float best = 1000000.0f;
    unsigned result = 0;
    for (unsigned t = fromLag; t < toLag; ++t) {
        // One-sided: a lag whose sample lies far above buffer[0] still competes, unlike in
        // getRepeatposition.
        if (buffer[0] - buffer[t] > 0.05f)
            continue;
        // The window is toLag samples at each lag, so 2 * toLag - 1 samples must be readable. Lag
        // 0 compares the buffer with itself and wins with 0; equal sums go to the smaller lag.
        const float d = absSumFrom(buffer, buffer + t, (int)toLag);
        if (d < best) {
            best = d;
            result = t;
        }
    }
    return result;
}

float getMaxPeak(const float* buffer, unsigned count) {
    float peak = 0.0f;
    for (unsigned i = 0; buffer && i < count; ++i)
        peak = std::fmax(peak, std::fabs(buffer[i]));
    return peak;
}

void getBlockedIntegral(const float* input, int count, float* output, int blockLength) {
    if (!input || !output || count <= 0 || blockLength <= 0)
        return;
    // Rounds up: 10 samples in blocks of 4 make 3 cells, the last summing samples 8 and 9.
    const int cells = (count + blockLength - 1) / blockLength;
    for (int b = 0; b < cells; ++b) {
        output[b] = 0.0f;
        const int from = b * blockLength;
        const int to = from + blockLength < count ? from + blockLength : count;
        for (int i = from; i < to; ++i)
            output[b] += std::fabs(input[i]);
    }
}

float compareBuffer(const float* buffer, unsigned count) {
    if (!buffer || count == 0)
        return 0.0f;
    // Compares the first count samples with the next count, so the buffer must hold twice count.
    return absSumFrom(buffer, buffer + count, (int)count) / (float)count;
}

int getRepeatposition(const float* buffer, float* sums, int fromLag, int toLag) {
    if (!buffer || !sums || toLag < 1)
        return -1;
    std::memset(sums, 0, sizeof(float) * (std::size_t)toLag);
    int result = -1;
    float best = 1000000.0f;
    for (int t = fromLag < 0 ? 0 : fromLag; t < toLag; ++t) {
        // Two-sided, and written as a negation so that a NaN difference is skipped too. A skipped
        // lag keeps its 0 in sums, which therefore doesn't mean a perfect match.
        if (!(std::fabs(buffer[0] - buffer[t]) <= 0.1f))
            continue;
        sums[t] = absSumFrom(buffer, buffer + t, toLag);
        if (sums[t] < best) {
            best = sums[t];
            result = t;
        }
    }
    return result;
}

int getRepeatpositionFast(const float* buffer, float* sums, int fromLag, int toLag) {
    if (!buffer || !sums || toLag < 1)
        return -1;
    std::memset(sums, 0, sizeof(float) * (std::size_t)toLag);
    if (fromLag < 0)
        fromLag = 0;
    int result = -1;
    float best = 1000000.0f;
    for (int t = fromLag; t < toLag; t += 2) {
        float s = 0.0f;
        for (int i = 0; i < toLag; i += 2) {
            // Giving up above 200 saves time, but the partial sum is still stored and compared, so
            // when every lag runs over, the smallest partial sum chooses the lag.
            s += std::fabs(buffer[i] - buffer[t + i]);
            if (s > 200.0f)
                break;
        }
        sums[t] = s;
        if (s < best) {
            best = s;
            result = t;
        }
    }
    // A coarse result of 100 is refined over lags 97 to 102, cut to the caller's range. With
    // fromLag >= toLag the coarse loop never ran, lo is not below hi, and -1 is returned.
    const int lo = result - 3 > fromLag ? result - 3 : fromLag;
    const int hi = result + 3 < toLag ? result + 3 : toLag;
    if (lo < hi) {
        // Reset because the coarse sums cover only every second sample and would beat the full
        // sums.
        best = 1000000.0f;
        for (int t = lo; t < hi; ++t) {
            sums[t] = absSumFrom(buffer, buffer + t, toLag);
            if (sums[t] < best) {
                best = sums[t];
                result = t;
            }
        }
    }
    return result;
}
