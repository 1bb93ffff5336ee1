#pragma once
// Tools that prepare single-cycle waveforms from a recorded mono sample: fades, peak
// normalisation, DC removal, two ways of cutting a sample into cycles (at zero crossings, or at
// the period of the detected note) and the pieces of a repeat-position search. All work on
// caller-owned memory, in place unless said; only the two capture functions allocate (the cycles
// they append belong to the caller, who deletes each record and its samples).
#include <vector>

class TQSystemInfo;

struct TQWaveCycle {
    TQWaveCycle() = default;
    ~TQWaveCycle() { delete[] samples; }
    TQWaveCycle(const TQWaveCycle&) = delete;
    TQWaveCycle& operator=(const TQWaveCycle&) = delete;

    float level = 0.0f;        // mean absolute value (zero-crossing capture) or 1.0 (pitched)
    int length = 0;            // samples of the cycle
    float polarity = 1.0f;     // sign of the sample after the half-wave (zero-crossing capture)
    float* samples = nullptr;  // length + 1 floats
};

// Quarter-sine fade in (from 0) or out (from 1); neither reaches its end value in the buffer.
void sinefade(float* buffer, unsigned long count, bool fadeIn);
// Scales the peak to target; a buffer whose peak is 0.000001 or less stays as it is.
void normalize(float* buffer, unsigned long count, float target);
// Subtracts the mean (summed in double precision).
void removeDC(float* buffer, unsigned long count);
// One cycle per half-wave between two sign changes of at least 5 samples. Always true.
bool doWaveTableCatch(float* samples, unsigned long count, std::vector<TQWaveCycle*>& out);
// About 16 cycles one period of the detected note long (the period taken at 44100 Hz whatever
// the context's rate), after silences of 200 samples and more are squeezed to one sample. A
// sample that squeezes to 12,789 samples or fewer gives none. Always true.
bool doWaveTableCatchPitched(float* samples, unsigned long count, TQSystemInfo& context,
                             std::vector<TQWaveCycle*>& out);
// The sum of |buffer[i]|; buffer 16-byte aligned, count at least 4.
float getIntegralAlignedBuffer(const float* buffer, int count);
// The lag in fromLag .. toLag - 1 whose window of toLag samples differs least from the start
// (lags where buffer[0] - buffer[lag] > 0.05 are skipped); 0 when fromLag >= toLag or none.
unsigned getRepeatPositionSSE(const float* buffer, unsigned fromLag, unsigned toLag);
// The largest |sample|; 0 for count 0.
float getMaxPeak(const float* buffer, unsigned count);
// output[b] = sum of |input| over block b; a last partial block gets its own cell, summed over
// the samples that exist. Output holds (count + blockLength - 1) / blockLength cells.
void getBlockedIntegral(const float* input, int count, float* output, int blockLength);
// Mean |buffer[i] - buffer[count + i]| over i < count; 0 for count 0.
float compareBuffer(const float* buffer, unsigned count);
// Lag searches over fromLag .. toLag - 1 (buffer: 2 toLag - 1 samples, sums: toLag floats);
// -1 when no lag qualifies. The fast one tests every second lag on every second sample, then
// the lags result - 3 .. result + 2 in full.
int getRepeatpositionFast(const float* buffer, float* sums, int fromLag, int toLag);
int getRepeatposition(const float* buffer, float* sums, int fromLag, int toLag);
