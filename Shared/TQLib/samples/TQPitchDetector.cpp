/*
 * Tracks the dominant note of a signal by running every sample through a filter bank and deciding
 * on a note at regular ticks. calcinit places each band on the coefficient grid, and
 * computeCoefficients combines that column with the resonance row to get the filter coefficients,
 * so setParameter(0) has to follow calcinit. analyse updates the filters and envelopes and calls
 * tick, which reads the envelopes and may move currentNote. Filter state and the tick counter
 * carry over between calls.
 */
#include "samples/TQPitchDetector.h"

#include <cmath>
#include <cstring>

#include "foundation/TQFilterTables.h"
#include "foundation/TQSystemInfo.h"

namespace {

constexpr int kBands = TQPitchDetector::kBands;
constexpr float kDefaultResonance = 0.9964f;
constexpr float kDefaultRelease = 0.05f;

// The grid value of a cell: the tables hold {value, delta} pairs, cells are whole numbers.
inline float gridValue(const float* table, float cell) { return table[2 * (int)cell]; }

float clampUnit(float v) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

TQPitchDetector::TQPitchDetector(TQSystemInfo& context, int base)
    : frequencyTable(get121Filter1()), dampingTable(get121Filter2()), currentNote(base), baseNote(base),
      samplesPerMs(context.samplesPerMs), sampleRate(context.sampleRate) {
    for (int k = 0; k < kBands; ++k)
        bandNote[k] = (float)(base + k);
    releaseParameter = kDefaultRelease;
    // Must come before calcinit, since it also clears the columns and frequencies that calcinit
    // fills in; bandNote, which calcinit reads, is not touched.
    zeroDerived();
    std::memset(releaseCoefficient, 0, sizeof releaseCoefficient);
    resonance = kDefaultResonance;
    threshold = 1.0f;
    calcinit(context);
    setParameter(0, kDefaultResonance);
    releaseTime = kDefaultRelease * 1990.0f + 10.0f;
    computeRelease();
    sampleCounter = 0;
    ticksSinceChange = 0;
    holdDecay = 0.0f;
    holdLevel = 0.0f;
    selectionMode = 2;
    currentNote = base;
}

void TQPitchDetector::zeroDerived() {
    for (float* a : {bandAverage, bandFrequency, column, columnWeight, columnRest, cellA,    weightA,
                     cellB,       weightB,       cellC,  weightC,      cellD,      weightD,  f,
                     q,           band,          low,    high,         envelope,   decrement})
        std::memset(a, 0, sizeof(float) * kBands);
    rowScaled = rowCentred = rowIndex = rowWeight = rowTimes11 = rowOffset = rowRest = 0.0f;
}

void TQPitchDetector::init() {
    releaseTime = 109.5f;
    releaseParameter = kDefaultRelease;
    resonance = kDefaultResonance;
    threshold = 1.0f;
    zeroDerived();
    std::memset(releaseCoefficient, 0, sizeof releaseCoefficient);
}

void TQPitchDetector::calcinit(TQSystemInfo& context) {
    for (int k = 0; k < kBands; ++k) {
        const float j = bandNote[k] + 36.0f;
        int i = (int)j;
        if (i < 0)
            i = 0;
        if (i > TQSystemInfo::kNoteFrequencyCount - 1)
            i = TQSystemInfo::kNoteFrequencyCount - 1;
        const float t = j - (float)i;
        const TQValueDelta& entry = context.noteFrequencies[i];
        bandFrequency[k] = entry.value + t * entry.delta;
        const float c = bandFrequency[k] * 20.0f / sampleRate;
        // Subtracting 0.5 selects the column below the nearest grid point. 4410 Hz at a rate of
        // 44100 gives c = 2.0 and p = 1, so the weight is 1.0 and the rest 0, which takes column 2
        // alone.
        const int p = (int)(c - 0.5f);
        column[k] = (float)(p < 0 ? 0 : p > 10 ? 10 : p);
        // In the last column the weight is 0, because its right-hand neighbour in the flat table
        // would be the first cell of the next row.
        columnWeight[k] = p < 10 ? c - (float)p : 0.0f;
        columnRest[k] = 1.0f - columnWeight[k];
    }
}

void TQPitchDetector::computeCoefficients() {
    rowScaled = 10.0f * resonance;
    rowCentred = rowScaled - 0.5f;
    // The default resonance gives 9.964, then 9.464, hence row 9 with weight 0.964 and offset 99.
    // A resonance of 1 still gives row 9, with weight 1, so the row above it exists for all values
    // from 0 to 1.
    rowIndex = std::trunc(rowCentred);
    rowWeight = rowScaled - rowIndex;
    rowTimes11 = rowIndex * 11.0f;
    rowOffset = std::trunc(rowTimes11);
    rowRest = 1.0f - rowWeight;
    const float g = rowWeight, gRest = rowRest, o = rowOffset;
    for (int k0 = 0; k0 < kBands; k0 += 4) {
        for (int k = k0; k < k0 + 4; ++k) {
            const float a = o + column[k];
            cellA[k] = a;
            cellB[k] = a + 1.0f;
            cellC[k] = std::fmin(std::fmax(a + 11.0f, 0.0f), 120.0f);
            // The upper clamp takes effect only for row 9 and column 10, where the cell would be
            // 121; weight D is 0 there, so the substituted cell adds nothing.
            cellD[k] = std::fmin(std::fmax(a + 12.0f, 0.0f), 120.0f);
            const float w = columnWeight[k], wRest = columnRest[k];
            // The four weights add up to 1 even when one of them is negative through
            // extrapolation.
            weightA[k] = gRest * wRest;
            weightB[k] = gRest * w;
            weightC[k] = g * wRest;
            weightD[k] = g * w;
            const float fAB =
                weightA[k] * gridValue(frequencyTable, cellA[k]) + weightB[k] * gridValue(frequencyTable, cellB[k]);
            const float fCD =
                weightC[k] * gridValue(frequencyTable, cellC[k]) + weightD[k] * gridValue(frequencyTable, cellD[k]);
            f[k] = fAB + fCD;
            const float qAB =
                weightA[k] * gridValue(dampingTable, cellA[k]) + weightB[k] * gridValue(dampingTable, cellB[k]);
            const float qCD =
                weightC[k] * gridValue(dampingTable, cellC[k]) + weightD[k] * gridValue(dampingTable, cellD[k]);
            q[k] = qAB + qCD;
        }
    }
}

void TQPitchDetector::computeRelease() {
    // The reciprocal of the release time in samples: 109.5 ms at 44.1 samples per ms is about 4829
    // samples. The tiny addend keeps the divisor from being zero.
    const float coefficient = 1.0f / (releaseTime * samplesPerMs + 0.000000001f);
    for (int k = 0; k < kBands; ++k)
        releaseCoefficient[k] = coefficient;
}

void TQPitchDetector::setParameter(int index, float value) {
    switch (index) {
    case 0:
        // Above about 1.05 the corner cells A and B would leave the grid.
        resonance = clampUnit(value);
        computeCoefficients();
        break;
    case 1:
        // Unlike the resonance, this value and the two below are stored as passed, so the caller
        // keeps them in range.
        releaseParameter = value;
        releaseTime = 1990.0f * value + 10.0f;
        computeRelease();
        break;
    case 2: threshold = value; break;
    case 3: holdDecay = value; break;
    default: break;
    }
}

void TQPitchDetector::reset() {
    std::memset(bandAverage, 0, sizeof bandAverage);
    holdLevel = 0.0f;
    currentNote = baseNote;
    ticksSinceChange = 0;
}

void TQPitchDetector::analyse(const float* input, int count) {
    if (!input)
        return;
    for (int n = 0; n < count; ++n) {
        const float x = input[n];
        for (int k0 = 0; k0 < kBands; k0 += 4) {
            for (int k = k0; k < k0 + 4; ++k) {
                // The order matters: band uses the previous sample's high, low uses the new band,
                // and high uses both new values.
                band[k] += f[k] * high[k];
                low[k] += f[k] * band[k];
                high[k] = x - (low[k] + band[k] * q[k]);
                float e = envelope[k] - decrement[k];
                if (band[k] > e) {
                    e = band[k];
                    // The step is proportional to the peak, so a fall to zero takes the release
                    // time whatever the level. It is set only at a new peak, so a changed release
                    // time reaches a band at its next one.
                    decrement[k] = band[k] * releaseCoefficient[k];
                }
                envelope[k] = e < 0.0f ? 0.0f : e;
            }
        }
        // The counter persists between calls, so ticks do not depend on block size: with blocks of
        // 20 samples, the first tick comes after 12 samples of the second block.
        if (++sampleCounter >= (unsigned)kTickSamples) {
            sampleCounter = 0;
            tick();
        }
    }
}

void TQPitchDetector::tick() {
    for (int k = 0; k < kBands; ++k)
        if (envelope[k] > threshold)
            bandAverage[k] = (envelope[k] + bandAverage[k]) * 0.5f;
    int strongest = -1;
    float v = 0.0f;
    for (int k = 0; k < kBands; ++k) {
        // The strict comparison lets the lower band win a tie.
        if (bandAverage[k] > threshold && (strongest < 0 || bandAverage[k] > v)) {
            strongest = k;
            v = bandAverage[k];
        }
    }
    // After a change, the next one is possible 61 ticks later at the earliest, which is 1952
    // samples.
    if (strongest >= 0 && v > holdLevel && ticksSinceChange > kHoldTicks) {
        const int current = currentNote - baseNote;
        const float cur = current >= 0 && current < kBands ? bandAverage[current] : 0.0f;
        // The lead of at least 0.1 also rules out the current band itself, whose difference is 0.
        if (std::fabs(cur - v) >= 0.1f && cur <= v) {
            currentNote = baseNote + strongest;
            ticksSinceChange = 0;
            holdLevel = v;
        }
    }
    // The factor runs from 0.8 to 0.999 as holdDecay goes from 0 to 1. Over 61 ticks the first
    // leaves about a millionth of the level and the second about 94 percent, so only settings near
    // 1 hold back a quieter note.
    holdLevel = (0.8f + 0.199f * holdDecay) * (holdLevel < 0.0001f ? 0.0f : holdLevel);
    ++ticksSinceChange;
}
