/*
 * Finds waveform periods by comparing a signal with its own earlier part, once for a stream and
 * once for a whole sample. In the stream, process writes each sample to the ring and adds to the
 * differences of the stored crossings; at an upward crossing onCrossing scores them, may change
 * the period, then opens a new slot. A ring must have been allocated through init or alloc, or
 * process just returns the last period. The whole-sample pass keeps no state between calls: it
 * walks the frames by blocks or found cycles, fills the map as it goes, and may rewrite it at the
 * end.
 */
#include "samples/TQYinPitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/TQSystemInfo.h"

// ---- streaming detector ----

void TQYinPitchDetector::allocateRing() {
    // Pointer and size are cleared first, so a rate that yields no usable ring leaves none, and
    // process then does nothing. Callers must have checked context.
    delete[] ring;
    ring = nullptr;
    N = 0;
    const double cells = 0.1 * double(context->sampleRate);
    // The negated test also rejects NaN. At 44,100 Hz the ring has 4,410 cells plus the extra one.
    if (!(cells >= 1.0) || cells > 1.0e7)
        return;
    N = uint32_t(cells);
    ring = new float[size_t(N) + 1];
    std::memset(ring, 0, (size_t(N) + 1) * sizeof(float));
}

void TQYinPitchDetector::init(TQSystemInfo* ctx) {
    context = ctx;
    if (context != nullptr)
        allocateRing();
    reset();
}

void TQYinPitchDetector::alloc() {
    if (context == nullptr)
        return;
    allocateRing();
    // Positions from a larger ring would index outside the new one. With no ring N is 0, so every
    // stored crossing goes.
    for (int32_t& c : crossing)
        if (c >= int64_t(N))
            c = -1;
    if (writePosition >= N)
        writePosition = 0;
}

void TQYinPitchDetector::reset() {
    // difference is left alone: an empty slot's value isn't read, and onCrossing sets it when the
    // slot is opened.
    for (int k = 0; k < kSlots; ++k) {
        crossing[k] = -1;
        fraction[k] = 0.0f;
        level[k] = 0.0f;
    }
    currentSlot = referenceSlot = writePosition = sinceReference = inSegment = 0;
    previousSample = 0.0f;
    period = 0.0f;
}

// Runs from process after x has been stored and counted, while previousSample still holds the
// sample before it. The search comes first, because the second half replaces the slot, reference
// and counters it reads.
void TQYinPitchDetector::onCrossing(float x) {
    // The distance between two crossings, folded on the ring.
    auto folded = [&](int32_t a, int32_t b) {
        // Takes the shorter way round: with N 4,410, positions 4,400 and 90 are 100 apart. No
        // result exceeds half the ring.
        const int64_t d = std::llabs(int64_t(a) - int64_t(b));
        return std::min<int64_t>(d, int64_t(N) - d);
    };

    // Needs at least 33 samples gathered since the reference crossing. A closed slot's level is 1
    // minus its mean absolute sample, so 0.98 or more means a mean of 0.02 or less: quiet.
    if (level[0] < 0.98f && sinceReference >= 33) {
        float best = 0.05f;
        int bestSlot = -1;
        bool keep = false;
        for (int k = 0; k < kSlots; ++k) {
            // The walk starts at slot 0 and stops at the reference or the first empty slot; slots
            // beyond that are not tried.
            if (uint32_t(k) == referenceSlot || crossing[k] < 0)
                break;
            // Mean difference per sample, weighted by level, so louder segments score lower: a
            // difference of 2 over 100 samples at level 0.8 gives 0.016.
            const float score = std::fabs(difference[k]) * level[k] / float(sinceReference);
            if (score < 0.075f) {
                const int64_t d = folded(crossing[referenceSlot], crossing[k]);
                // A fair match near the present period confirms it and ends the search, so the
                // period doesn't jump to a rival. Scores from 0.05 up to 0.075 can only confirm; a
                // new period needs less than 0.05.
                if (std::fabs(float(d) - period) < 4.0f) {
                    keep = true;
                    break;
                }
                if (score < best) {
                    best = score;
                    bestSlot = k;
                }
            }
            if (k + 1 >= kSlots || level[k + 1] >= 0.98f)
                break;
        }
        if (!keep && bestSlot >= 0) {
            const int64_t d = folded(crossing[referenceSlot], crossing[bestSlot]);
            if (d >= 201) {
                // Each crossing lies its fraction after the stored sample, so the difference of
                // the fractions refines the whole-sample distance.
                period = float(d) + fraction[referenceSlot] - fraction[bestSlot];
                context->detectedPeriod = period;
                context->detectionError = best;
            }
        }
    }

    // Close the segment and open the next slot at the sample before the crossing.
    level[currentSlot] = 1.0f - level[currentSlot] / float(inSegment);
    inSegment = 0;
    currentSlot = (currentSlot + 1) % kSlots;
    crossing[currentSlot] = int32_t((writePosition == 0 ? N : writePosition) - 1);
    level[currentSlot] = 0.0f;
    // After 33 samples the new slot becomes the reference and all comparisons restart from 0.
    // Sooner, the reference stays, and 1000 keeps the new slot and the one before it out of the
    // match: at level 0.5 over 100 samples that scores 5.
    if (sinceReference >= 33) {
        std::fill(std::begin(difference), std::end(difference), 0.0f);
        sinceReference = 0;
        referenceSlot = currentSlot;
    } else {
        difference[currentSlot] = 1000.0f;
        difference[(currentSlot + kSlots - 1) % kSlots] = 1000.0f;
    }
    // Where the line between the two samples meets zero: -0.1 followed by 0.3 gives 0.25. The
    // divisor is positive, since previousSample is below 0 and x is not.
    fraction[currentSlot] = std::fabs(previousSample / (x - previousSample));
}

float TQYinPitchDetector::process(const float* input, unsigned count) {
    if (count == 0 || input == nullptr || ring == nullptr || context == nullptr)
        return period;
    for (unsigned i = 0; i < count; ++i) {
        const float x = input[i];
        ring[writePosition] = x;
        level[currentSlot] += std::fabs(x);
        for (int k = 0; k < kSlots; ++k) {
            if (crossing[k] == int64_t(writePosition)) {
                crossing[k] = -1;  // its sample has just been overwritten
            } else if (crossing[k] >= 0 && uint32_t(k) != currentSlot) {
                // The sample as far after slot k's crossing as x lies after the reference crossing.
                const uint32_t p = uint32_t((uint64_t(crossing[k]) + sinceReference) % N);
                // p + 1 can be N, which is why the ring has an extra cell. The sum below is x
                // minus the value interpolated between a and b: for x 0.3, a 0.2, b 0.4 and
                // fraction 0.25 it adds 0.05.
                const float a = ring[p], b = ring[p + 1];
                difference[k] += std::fabs((x - a) + (a - b) * fraction[k]);
            }
        }
        ++inSegment;
        if (previousSample < 0.0f && x >= 0.0f)
            onCrossing(x);
        ++sinceReference;
        if (++writePosition == N) {
            ring[N] = x;
            writePosition = 0;
        }
        previousSample = x;
    }
    return period;
}

// ---- whole-sample analysis ----

namespace {

// Sums of absolute values and of absolute differences, four lanes at a time, the lanes added at the end.
float laneSum(const float* a, const float* b, uint32_t n) {
    float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A null b gives the plain absolute sum, used for the quiet test.
    for (uint32_t i = 0; i < n; ++i)
        lane[i & 3] += std::fabs(b != nullptr ? a[i] - b[i] : a[i]);
    return ((lane[0] + lane[1]) + lane[2]) + lane[3];
}

}  // namespace

TQYinBlock yinBlockConstants(float sampleRate) {
    TQYinBlock b;
    const float wf = sampleRate * 0.013786848f;
    // A rate that gives no block, or one beyond any memory, is not analysed.
    if (!(wf >= 1.0f) || !(wf < 1.0e8f))
        return b;
    // At 48,000 Hz this gives W 661, L 1,322 and m 32.
    b.W = uint32_t(wf);
    b.L = 2 * b.W;
    const float mf = sampleRate * 0.0006802721f;
    b.m = mf >= 0.0f ? uint32_t(mf) : 0;
    b.q = sampleRate * 0.00029478458f;
    return b;
}

void yinSpreadCycles(const int32_t* cycles, uint64_t n, int32_t* cycleMap, uint64_t frames) {
    if (cycles == nullptr || cycleMap == nullptr || n == 0 || frames == 0)
        return;
    // cycles[0] is never written; its share is the leading zeros. For 10 frames and 3 cycles, per
    // is 3 and the runs are 3, 4 and 3 long. The longer runs absorb the remainder, so the whole
    // map is covered.
    const uint64_t per = frames / n;
    uint64_t written = per;
    std::fill(cycleMap, cycleMap + written, 0);
    for (uint64_t k = 1; k < n && written < frames; ++k) {
        const uint64_t run = std::min<uint64_t>(per + 1, frames - written);
        std::fill(cycleMap + written, cycleMap + written + run, cycles[k]);
        written += run;
    }
}

void doYinAnalyse(const float* samples, int32_t* cycleMap, uint64_t frames, uint32_t mode, float sampleRate,
                  std::vector<TQYinCycle>* found) {
    if (cycleMap == nullptr || frames == 0)
        return;
    if (mode > 3)
        mode = 0;
    const TQYinBlock block = yinBlockConstants(sampleRate);
    if (samples == nullptr || block.W == 0) {
        std::fill(cycleMap, cycleMap + frames, 0);
        return;
    }
    const uint32_t W = block.W, L = block.L, m = block.m;
    const float q = block.q;

    std::vector<int32_t> cycles;
    int64_t pending = -1;  // none
    int64_t position = 0;
    // A block is searched only while position is strictly below this, so a sample of exactly L
    // frames gets no search and is filled by the tail step.
    const int64_t lastStart = int64_t(frames) - int64_t(L);
    // One block of scratch, and only when a block fits in the sample: a sample shorter than a
    // block (at a high rate, a block is long) needs none.
    std::vector<float> scratch;
    if (lastStart > 0)
        scratch.assign(size_t(L) + 4, 0.0f);

    auto fill = [&](int64_t from, int64_t count, int64_t value) {
        std::fill(cycleMap + from, cycleMap + from + count, int32_t(value));
    };

    while (position < lastStart) {
        std::memcpy(scratch.data(), samples + position, size_t(L) * sizeof(float));
        // Because pending isn't set here, quiet blocks in a row without an open run each hold
        // their own start: 0, then 1,216 at 44.1 kHz.
        if ((mode & 1) != 0 && laneSum(scratch.data(), nullptr, L) < q) {
            // A skipped quiet block leaves the pending value alone.
            fill(position, L, (pending >= 0 ? pending : position));
            position += L;
            continue;
        }
        uint32_t bestLag = 0;
        if (m < W) {
            float best = 1000000.0f;
            for (uint32_t t = m; t < W; ++t) {
                if (scratch[0] - scratch[t] > 0.05f)
                    continue;
                // The window is W and t stays below W, so the reads end inside the L = 2W samples
                // copied.
                const float d = laneSum(scratch.data(), scratch.data() + t, W);
                if (d < best) {
                    best = d;
                    bestLag = t;
                }
            }
        }
        // A best match at m itself counts as no cycle, as does no match at all. A cycle is thus at
        // least one frame long and the loop always advances.
        if (bestLag > m) {
            fill(position, bestLag, position);
            cycles.push_back(int32_t(position));
            if (found != nullptr)
                found->push_back({int32_t(position), int32_t(bestLag)});
            pending = -1;
            position += bestLag;
        } else {
            // A block without a cycle carries the start of its run of such blocks.
            const int64_t value = (pending >= 0 ? pending : position);
            fill(position, L, value);
            pending = value;
            position += L;
        }
    }
    // The remaining frames, too few for a search, join the open run or form one of their own.
    if (position < int64_t(frames))
        fill(position, int64_t(frames) - position, (pending >= 0 ? pending : position));

    // Must come last, since it overwrites the map of the block pass; found keeps the true starts
    // and lengths.
    if ((mode & 2) != 0)
        yinSpreadCycles(cycles.data(), cycles.size(), cycleMap, frames);
}
