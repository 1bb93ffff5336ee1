#pragma once
// Two period detectors.
//
// TQYinPitchDetector follows a stream of mono samples: it keeps the positions of the last 16 upward
// zero crossings in a ring of 0.1 s and compares the waveform after the newest reference crossing with
// the waveform after earlier ones; a good match at a distance of 201 samples or more becomes the
// period, which is also written into the context (detectedPeriod, detectionError).
//
// doYinAnalyse cuts a whole mono sample into blocks and, for each block, searches the lag with the
// smallest sum of absolute differences; a lag above the smallest one tried is a cycle. It writes, for
// every frame, the position at which its cycle begins.
#include <cstdint>
#include <vector>

class TQSystemInfo;

class TQYinPitchDetector {
public:
    static constexpr int kSlots = 16;

    TQYinPitchDetector() = default;
    ~TQYinPitchDetector() { delete[] ring; }
    TQYinPitchDetector(const TQYinPitchDetector&) = delete;
    TQYinPitchDetector& operator=(const TQYinPitchDetector&) = delete;

    // Keeps the context (not owned); with one, allocates the ring for its sample rate. Then reset().
    void init(TQSystemInfo* context);
    // A fresh ring for the context's current sample rate (after a rate change); the previous ring is
    // released. Crossings and the write position that no longer lie inside the ring are dropped.
    void alloc();
    // Clears the detection state; the period becomes 0.
    void reset();
    // Runs over count samples; the period in samples after them (count 0: the period, nothing else).
    // Needs a context.
    float process(const float* input, unsigned count);

    float* ring = nullptr;  // N + 1 cells; cell N repeats the last sample written at N - 1
    uint32_t N = 0;
    int32_t crossing[kSlots] = {};
    float fraction[kSlots] = {};
    float difference[kSlots] = {};
    float level[kSlots] = {};
    uint32_t currentSlot = 0;
    uint32_t referenceSlot = 0;
    uint32_t writePosition = 0;
    uint32_t sinceReference = 0;
    uint32_t inSegment = 0;
    TQSystemInfo* context = nullptr;
    float previousSample = 0.0f;
    float period = 0.0f;

private:
    void allocateRing();
    // The search and the period update at an upward zero crossing.
    void onCrossing(float x);
};

// Fills cycleMap[0 ... frames - 1] from samples at sampleRate. Mode bit 0 skips quiet blocks, bit 1
// spreads the cycles found evenly over the sample at the end; modes above 3 act as 0.
//
// Every entry holds a frame position below frames: the start of its cycle, or for a run of blocks
// without a cycle the start of that run; a skipped quiet block holds the start of the run before it,
// or its own start when none is open. A sample too short for one
// block, or a rate too low for a block, gives an all-zero map; spreading without a cycle keeps the map
// of the block pass.
// The block constants of doYinAnalyse, each product formed in single precision and truncated: half
// block W, block length L = 2W, smallest lag m, quiet threshold q (for a block's sum of absolute
// samples). 608, 1216, 30, 13.0 at 44.1 kHz. W is 0 for a rate that gives no block.
struct TQYinBlock {
    uint32_t W = 0;
    uint32_t L = 0;
    uint32_t m = 0;
    float q = 0.0f;
};
TQYinBlock yinBlockConstants(float sampleRate);

// Rewrites the map from n cycle starts: per = frames / n entries of 0, then runs of per + 1 entries
// holding cycles[1], cycles[2], ... until frames entries are written. Nothing for n 0 or frames 0.
void yinSpreadCycles(const int32_t* cycles, uint64_t n, int32_t* cycleMap, uint64_t frames);

// One cycle the analysis found: its first frame and its length.
struct TQYinCycle {
    int32_t start;
    int32_t length;
};

// With cycles given, the cycles found are appended to it in order.
void doYinAnalyse(const float* samples, int32_t* cycleMap, uint64_t frames, uint32_t mode, float sampleRate,
                  std::vector<TQYinCycle>* cycles = nullptr);
