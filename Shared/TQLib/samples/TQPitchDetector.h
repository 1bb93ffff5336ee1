#pragma once
// Finds the strongest note of a mono signal with a bank of 64 resonant band-pass filters, one per
// semitone from a base note. Each band drives a peak envelope with a linear release; every 32
// samples (a tick) the envelopes are averaged, the strongest band found, and the current note
// moves to it when it is clearly stronger than the current note's band and the current note has
// held for more than 60 ticks.
//
// The bands are two-integrator state-variable filters whose frequency (f) and damping (q)
// coefficients are interpolated bilinearly from the two 11 x 11 coefficient grids of
// foundation/TQFilterTables.h (columns: frequency steps of rate / 20; rows: resonance steps).
// Column and row weights lie between 0.5 and 1.5 above the first step, so the interpolation
// extrapolates on purpose. Every per-band quantity is an array of 64 floats, computed four bands
// at a time. The detector allocates nothing.
class TQSystemInfo;

class TQPitchDetector {
public:
    static constexpr int kBands = 64;
    static constexpr int kTickSamples = 32;
    static constexpr unsigned kHoldTicks = 60;

    TQPitchDetector(TQSystemInfo& context, int baseNote);

    // Default parameters and every derived array zeroed; bands, note and counters stay. The bank
    // passes nothing until calcinit and setParameter(0) and (1) are called again.
    void init();
    // Band frequencies and grid columns from the context's note-frequency table and the rate
    // copied at construction.
    void calcinit(TQSystemInfo& context);
    // 0 resonance (0..1, default 0.9964; recomputes f and q), 1 release (0..1, default 0.05:
    // 1990 x value + 10 ms), 2 threshold (1.0), 3 hold decay (0..1, 0). Other indices: nothing.
    void setParameter(int index, float value);
    // Decision state only: averages, hold level, current note (base), ticks since change.
    void reset();
    // Runs the bank over count samples; the result is currentNote.
    void analyse(const float* input, int count);

    // Per band k (note base + k).
    alignas(16) float bandAverage[kBands];
    alignas(16) float bandFrequency[kBands];
    alignas(16) float column[kBands];
    alignas(16) float columnWeight[kBands];
    alignas(16) float columnRest[kBands];  // 1 - column weight
    alignas(16) float cellA[kBands], weightA[kBands];
    alignas(16) float cellB[kBands], weightB[kBands];
    alignas(16) float cellC[kBands], weightC[kBands];
    alignas(16) float cellD[kBands], weightD[kBands];
    const float* frequencyTable;
    const float* dampingTable;
    alignas(16) float f[kBands];  // frequency coefficient
    alignas(16) float q[kBands];  // damping coefficient
    alignas(16) float band[kBands];
    alignas(16) float low[kBands];
    alignas(16) float high[kBands];
    alignas(16) float envelope[kBands];
    alignas(16) float decrement[kBands];
    alignas(16) float releaseCoefficient[kBands];
    alignas(16) float bandNote[kBands];

    int currentNote;
    unsigned sampleCounter = 0;
    unsigned ticksSinceChange = 0;
    float holdDecay = 0.0f;
    float holdLevel = 0.0f;
    int baseNote;
    int selectionMode = 2;
    float samplesPerMs;
    float sampleRate;
    float releaseTime = 109.5f;
    float releaseParameter = 0.05f;
    float resonance = 0.9964f;
    // R = 10 x resonance, R - 0.5, r = its truncation, the row weight R - r, r x 11, the row
    // offset trunc(r x 11), 1 - row weight.
    float rowScaled = 0.0f, rowCentred = 0.0f, rowIndex = 0.0f, rowWeight = 0.0f, rowTimes11 = 0.0f, rowOffset = 0.0f,
          rowRest = 0.0f;
    float threshold = 1.0f;

private:
    void zeroDerived();
    void computeCoefficients();
    void computeRelease();
    void tick();
};
