/*
 * Holds what loopers have in common: bar length, parameter clamping, display text, array helpers,
 * a dry/wet ramp, a stereo history ring and a base class. The ring is written block by block and
 * read out in time order. In the base class, setdrywet() only sets a target and clock() turns it
 * into a per-frame step. The loop size goes from a 0..1 value to a sync list index, and from there
 * to a label or a sample count. A gate change starts or ends the loop.
 */
#include "effects/TQLooperBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/TQMemoryManager.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace tqloop {

namespace {

// Longer bars are not allocated (a bar below 1 BPM at 196 kHz).
constexpr double kMaxBar = 67108864.0;

void copyText(char* out, std::size_t capacity, const char* text) {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", text);
}

}  // namespace

// Four beats in whole samples, or 0 when there is no usable bar: 24000 samples per beat give
// 96000. The negated range test also rejects NaN, and the upper limit keeps the conversion to int
// in range. Callers must treat 0 as "no buffers".
int barLength(const TQSystemInfo& info) {
    const double bar = (double)(info.samplesPerBeat * 4.0f);
    if (!(bar >= 2.0 && bar <= kMaxBar))
        return 0;
    return (int)bar;
}

float clampParameter(float v) {
    // Negated so that NaN, which fails every comparison, becomes 0; a plain v < 0 would let it
    // through.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void percentText(float v, char* out, std::size_t capacity) {
    if (!out || capacity == 0)
        return;
    const float x = 100.0f * v;
    const float a = std::fabs(x);
    // Fewer decimals as the number grows: 5.25 %, 50.0 %, 100 %. The choice is made before
    // rounding, so 99.96 still prints as 100.0 %.
    const char* format = a < 10.0f ? "%1.2f %%" : (a < 100.0f ? "%2.1f %%" : "%3.0f %%");
    std::snprintf(out, capacity, format, (double)x);
}

void bipolarPercentText(float v, char* out, std::size_t capacity) {
    if (!out || capacity == 0)
        return;
    const double d = (double)v;
    // The ends get fixed text without a decimal; between them 0.75 prints as 50.0 %.
    if (d < 0.0001)
        copyText(out, capacity, "-100 %");
    else if (d > 0.99999)
        copyText(out, capacity, "100 %");
    else
        std::snprintf(out, capacity, "%2.1f %%", (double)(200.0f * v - 100.0f));
}

// Maps 0..1 to 0.03..1, so the factor stays above 0 for a clamped parameter.
float decayFactor(float v) { return 0.97f * v + 0.03f; }

// The per-frame change of a falling level; 0 means no decay, from factor 0.99 up or when there is
// no valid sample rate. Factor 0.5 at 48 samples per ms gives -0.00066667 / 24, about -0.0000278,
// so a fall from 1 to 0 takes 36000 frames or 750 ms.
float decayStep(float factor, const TQSystemInfo& info) {
    const float samples = factor * info.samplesPerMs;
    if (factor >= 0.99f || !(samples > 0.0f))
        return 0.0f;
    return -0.00066666666f / samples;
}

void setupArray(TQArray<float>& array, TQMemoryManager* manager, bool registered, bool aligned) {
    array.memoryManager = manager;
    array.registerForReset = registered;
    array.aligned = aligned;
}

// alloc() stands before && ok, so each array is still tried after one has failed. Nothing is
// released here on failure; the caller has to deal with a partly allocated set.
bool allocArrays(std::initializer_list<TQArray<float>*> arrays, unsigned long n) {
    bool ok = true;
    for (TQArray<float>* a : arrays)
        ok = a->alloc(n) && ok;
    return ok;
}

// Clears the full capacity, not just a length in use, and skips arrays without memory.
void zeroArrays(std::initializer_list<TQArray<float>*> arrays) {
    for (TQArray<float>* a : arrays)
        if (a->data && a->capacity)
            std::memset(a->data, 0, (std::size_t)a->capacity * sizeof(float));
}

// Equal-power gains for one block: square roots at both ends, straight lines between. `current`
// must come in within 0..1, or a root would be NaN; the clamp on a1 guarantees that for the next
// block.
TQLoopDryWetRamp::TQLoopDryWetRamp(float& current, float step, int frames) {
    const float a0 = current;
    float a1 = a0 + (float)frames * step;
    a1 = a1 < 0.0f ? 0.0f : (a1 > 1.0f ? 1.0f : a1);
    wet = std::sqrt(a0);
    dry = std::sqrt(1.0f - a0);
    if (a1 == a0) {
        wetStep = dryStep = 0.0f;
    } else {
        // Dividing by frames + 1 leaves the end value for the next block to start on. From 0 to
        // 0.25 over 25 frames, wet goes from 0 towards 0.5 in steps of 0.5 / 26, about 0.0192.
        const float inv = 1.0f / (float)(frames + 1);
        wetStep = (std::sqrt(a1) - wet) * inv;
        dryStep = (std::sqrt(1.0f - a1) - dry) * inv;
    }
    current = a1;
}

void TQLoopHistoryRing::setup(TQMemoryManager* manager, bool registered, bool aligned) {
    for (TQArray<float>& c : channel)
        setupArray(c, manager, registered, aligned);
}

// Raises the capacity to at least the length in use. On failure the length becomes 0, so no stale
// length outlives the lost memory.
bool TQLoopHistoryRing::alloc(unsigned long capacity, unsigned long length) {
    if (length > capacity)
        capacity = length;
    writePosition = 0;
    if (!allocArrays({&channel[0], &channel[1]}, capacity)) {
        used = 0;
        return false;
    }
    used = length;
    return true;
}

bool TQLoopHistoryRing::resize(unsigned long length) {
    // A channel that grew before the other failed keeps its larger block; the length in use stays.
    if (!channel[0].resize(length) || !channel[1].resize(length))
        return false;
    used = length;
    if (writePosition >= used)
        writePosition = 0;
    return true;
}

// writePosition is the next slot to overwrite, which in a full ring is the oldest sample. Both
// channels share it, so they cannot drift apart. A block longer than the ring leaves just its last
// `used` frames.
void TQLoopHistoryRing::write(const float* left, const float* right, int frames) {
    if (frames < 1 || !ready())
        return;
    float* l = channel[0].data;
    float* r = channel[1].data;
    unsigned long p = writePosition >= used ? 0 : writePosition;
    for (int k = 0; k < frames; ++k) {
        l[p] = left[k];
        r[p] = right[k];
        if (++p == used)
            p = 0;
    }
    writePosition = p;
}

// The destinations must each hold `used` floats and are left untouched when the ring is not ready.
// With used = 8 and p = 3 the order is 3..7, then 0..2.
void TQLoopHistoryRing::readOldestFirst(float* left, float* right) const {
    if (!ready())
        return;
    const unsigned long p = writePosition >= used ? 0 : writePosition;
    const std::size_t tail = (std::size_t)(used - p);
    std::memcpy(left, channel[0].data + p, tail * sizeof(float));
    std::memcpy(right, channel[1].data + p, tail * sizeof(float));
    std::memcpy(left + tail, channel[0].data, (std::size_t)p * sizeof(float));
    std::memcpy(right + tail, channel[1].data, (std::size_t)p * sizeof(float));
}

void TQLoopHistoryRing::zero() { zeroArrays({&channel[0], &channel[1]}); }

}  // namespace tqloop

// The first list present wins: the given one, then the fallback, then the shared default.
TQLooperBase::TQLooperBase(int effectId, int count, TQSystemInfo& info, TQPowerSyncList* sync, float bound,
                           TQPowerSyncList* fallback)
    : TQEffect(effectId, count, info, sync ? sync : (fallback ? fallback : getDefaultPowerSyncListOneBeatNoP())),
      snapBound(bound) {}

void TQLooperBase::setdrywet(float amount) { wetGain = tqloop::clampParameter(amount); }

// The snap window is lopsided: falls ramp unless their step is tiny, while rises with a step below
// snapBound jump straight to the target. With snapBound 0.01 and an interval of 64 frames, a rise
// of 0.5 (step 0.0078) jumps but an equal fall ramps.
void TQLooperBase::clock() {
    const float step = (wetGain - currentAmount) * sysInfo->controlLengthInv;
    if (step > -1e-7f && step < snapBound) {
        amountStep = 0.0f;
        currentAmount = wetGain;
    } else {
        amountStep = step;
    }
}

float TQLooperBase::getNumSteps(unsigned index, int) const { return index == 0 ? getSyncNumSteps() : 0.0f; }

void TQLooperBase::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    const TQSyncList* list = getActiveSyncList();
    if (index != 0 || !list)
        return;
    // Runs from the last entry to the first to match loopSyncIndex(), where value 0 is the last
    // entry. The labels are appended; `out` is not cleared.
    for (unsigned i = list->count; i-- > 0;)
        out.emplace_back(list->entries[i].label);
}

int TQLooperBase::internalprepare() { return 1; }

int TQLooperBase::loopSyncIndex(float value) const {
    const TQSyncList* list = getActiveSyncList();
    if (!list || list->count == 0)
        return -1;
    const float v = tqloop::clampParameter(value);
    const int index = (int)((list->countF - 1.0f) * (1.0f - v) + 0.5f);
    const int last = (int)list->count - 1;
    return index < 0 ? 0 : (index > last ? last : index);
}

const char* TQLooperBase::loopSyncLabel(float value) const {
    const int index = loopSyncIndex(value);
    return index < 0 ? "" : getActiveSyncList()->entries[index].label;
}

// 24000 samples per beat and an entry value of 0.5 give 12000. A missing list, a negative product
// or NaN gives 0, and a huge one stops at the largest int, because converting it would be
// undefined.
int TQLooperBase::loopSyncLength(float value) const {
    const int index = loopSyncIndex(value);
    if (index < 0)
        return 0;
    const double length = sysInfo->samplesPerBeatExact * getActiveSyncList()->entries[index].value;
    if (!(length >= 0.0))
        return 0;
    return length >= 2147483647.0 ? 2147483647 : (int)length;
}

// Acts on changes only, so repeating a value does nothing. A move between two different non-zero
// values counts as a new trigger and prepares again.
void TQLooperBase::applyGate(float value) {
    if (value == lastGate)
        return;
    if (value != 0.0f)
        internalprepare();
    else
        unprepare();
    lastGate = value;
}

void TQLooperBase::sizeText(float value, char* out, std::size_t capacity) const {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", loopSyncLabel(value));
}
