/*
 * Implements a stereo delay on two circular lines, each one bar long, with a write position that
 * advances by one and a fractional read position that advances by readSpeed. The distance between
 * them is the delay. setsize() turns the first parameter into a length according to timeMode, and
 * then either places the read position directly or lets it travel there at a changed speed, which
 * bends the pitch; clock() corrects that speed at each tick. A tempo change alters the ring
 * length, so both positions are wrapped again. Processing needs both lines and both filters,
 * otherwise the blocks stay untouched.
 */
#include "effects/TQDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQBsmallfilter.h"
#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQAligned.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQMusicTables.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

// Lines longer than this are not allocated (a bar below 1 BPM at 196 kHz).
constexpr double kMaxBar = 67108864.0;

constexpr float kDamp = 0.89f;

const char* const kStepLabels[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                     "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};

// Samples of one bar at the context's tempo, truncated; 0 when it does not fit a line.
uint32_t barLength(const TQSystemInfo& info) {
    // A beat of 22050 samples gives 88200. NaN fails the range test as well, and the upper bound
    // keeps the cast within uint32_t.
    const double bar = (double)info.samplesPerBeat * 4.0;
    if (!(bar >= 2.0 && bar <= kMaxBar))
        return 0;
    return (uint32_t)bar;
}

// The index inside a line of n samples.
uint32_t wrapIndex(long long index, uint32_t n) {
    // The remainder keeps the sign of the index, so -5 in a line of 100 becomes 95. n must not be
    // 0.
    index %= (long long)n;
    return (uint32_t)(index < 0 ? index + n : index);
}

uint32_t wrapSource(double position, uint32_t n) {
    position = std::fmod(position, (double)n);
    if (position < 0.0)
        position += n;
    const uint32_t i = (uint32_t)position;
    // A tiny negative position plus n can round to n itself, hence the last check.
    return i < n ? i : n - 1;
}

}  // namespace

TQDelay::TQDelay(int effectId, TQSystemInfo& info) : TQEffect(effectId, 4, info, nullptr) {
    setName("Delay");
    defineParameter(0, "Delay", 0.5f);
    defineParameter(1, "Feedback", 0.5f);
    defineParameter(2, "Width", 0.5f);
    defineParameter(3, "Cutoff", 0.5f);

    tqeffect::makeHighPassPair(info, (double)kDamp, filterLeft, filterRight);
    bufferSize = capacity = barLength(info);
    if (bufferSize)
        allocateLines(bufferSize);
    updateState();
    timeMode = 0;
    // As at a rate change, without sending the stored values (they are all 0 here).
    onBPMChange();
    reset();
    // With capacity at 0, the next change of bar length allocates new lines even if the bar gets
    // shorter.
    capacity = 0;
    registerWithTempoManager();
}

TQDelay::~TQDelay() {
    freeLines();
    delete filterLeft;
    delete filterRight;
}

bool TQDelay::ready() const { return lineLeft && lineRight && filterLeft && filterRight; }

void TQDelay::updateState() { state = ready() ? 0 : 1; }

bool TQDelay::allocateLines(uint32_t length) {
    freeLines();
    lineLeft = TQAlocAlignedFloat(length);
    lineRight = TQAlocAlignedFloat(length);
    if (!lineLeft || !lineRight) {
        freeLines();
        return false;
    }
    // The manager is remembered so that freeLines() removes the entries from the same one that
    // received them, even if memoryManager has changed by then.
    linesManager = memoryManager;
    if (linesManager) {
        linesManager->addResetMemory(lineLeft, (unsigned long)length * 4u);
        linesManager->addResetMemory(lineRight, (unsigned long)length * 4u);
    }
    std::memset(lineLeft, 0, (size_t)length * sizeof(float));
    std::memset(lineRight, 0, (size_t)length * sizeof(float));
    return true;
}

void TQDelay::freeLines() {
    // The entries go before the memory does, so the manager is not left with pointers to freed
    // lines.
    if (linesManager) {
        if (lineLeft)
            linesManager->eraseFirst(lineLeft);
        if (lineRight)
            linesManager->eraseFirst(lineRight);
    }
    TQDeAlocAligned(lineLeft);
    TQDeAlocAligned(lineRight);
    lineLeft = lineRight = nullptr;
    linesManager = nullptr;
}

void TQDelay::onBPMChange() {
    const uint32_t n = barLength(*sysInfo);
    if (n == bufferSize)
        return;
    bufferSize = n;
    if (n == 0) {
        freeLines();
        capacity = 0;
        updateState();
        return;
    }
    // A shorter bar reuses the lines and their contents and only shortens the ring, so bufferSize
    // never exceeds what is allocated.
    if (capacity < n) {
        capacity = n;
        if (!allocateLines(n))
            capacity = 0;
        updateState();
    }
    setsize(values[0]);
    // Wrapping both positions keeps their distance modulo n. When the bar drops from 88200 to
    // 44100, write 60000 becomes 15900 while read 30000 stays, and -14100 wraps to the same
    // distance of 30000.
    writePosition %= n;
    readPosition = std::fmod(readPosition, (double)n);
}

void TQDelay::onSRATEChange() {
    onBPMChange();
    // reset() overwrites the gains, the width and the delay length, so the stored values have to
    // be sent again after it.
    reset();
    resetParameter();
}

void TQDelay::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: setsize(value); break;
    // The factor holds the loop gain below 1 even at full setting, so repeats die away.
    case 1: feedbackGain = value * 0.98f; break;
    case 2:
        width = value;
        widthComplement = 1.0f - value;
        break;
    case 3: {
        const float c = value * value * value * value;
        if (c <= 1.0f && filterLeft && filterRight) {
            filterLeft->freq = (double)c;
            filterRight->freq = (double)c;
        }
        break;
    }
    default: break;
    }
}

void TQDelay::setsize(float value) {
    value = clamp01(value);
    const uint32_t n = bufferSize;
    if (n < 2)
        return;
    switch (timeMode) {
    case 0: {
        // Half of an 88200-sample bar gives 44099. Anything shorter than 129 samples becomes 128,
        // which changeLength() still caps to the ring.
        uint32_t length = (uint32_t)((float)(n - 1) * value);
        if (length < 129)
            length = 128;
        changeLength(length);
        break;
    }
    case 1: {
        readSpeed = 1.0f;
        const int step = (int)(value * 14.0f + 0.5f);
        // Even steps double from 1/32 beat and odd ones add half: step 8 is 0.5 beat and step 9 is
        // 0.75. Step 14 is 4 beats, a full bar, and is cut to n - 1 because a distance of n would
        // look the same as 0.
        double beats = (double)(1u << (step / 2)) / 32.0;
        if (step & 1)
            beats *= 1.5;
        uint32_t length = (uint32_t)(beats * (double)sysInfo->samplesPerBeat);
        if (length >= n)
            length = n - 1;
        // Must run before readPosition is moved, since lengthening starts from the old read
        // position.
        if (length != delayLength && smoothChange)
            rescale(delayLength, length);
        delayLength = length;
        readPosition = (double)wrapIndex((long long)writePosition - length, n);
        break;
    }
    case 2: {
        const float position = value * 126.0f + 0.5f;
        const int note = (int)position;
        const TQValueDelta& entry = sysInfo->noteFrequencies[note + 36];
        const float frequency = entry.value + entry.delta * (position - (float)note);
        // The delay is one period of the interpolated frequency: 440 Hz at 44.1 kHz gives 100
        // samples.
        changeLength((uint32_t)(sysInfo->sampleRate / frequency));
        break;
    }
    default: break;
    }
}

void TQDelay::changeLength(uint32_t length) {
    const uint32_t n = bufferSize;
    if (length > n - 1)
        length = n - 1;
    delayLength = length;
    // Without smoothing the read position jumps to its new place and may click; with it, only the
    // speed changes here.
    if (!smoothChange) {
        readPosition = (double)wrapIndex((long long)writePosition - length, n);
        readSpeed = 1.0f;
        return;
    }
    double distance = (double)writePosition - readPosition;
    if (distance < 0.0) {
        distance = std::fmod(distance, (double)n);
        if (distance < 0.0)
            distance += (double)n;
    }
    const long long target = (long long)length + sysInfo->controlLengthInt;
    // With a control length of 32, going from a distance of 1000 to 500 gives 1032 / 532, about
    // 1.94, so the read position catches up. The speed takes effect at once instead of waiting for
    // the next clock().
    readSpeed = target > 0 ? ((float)distance + sysInfo->controlLength) / (float)target : 1.0f;
}

void TQDelay::rescale(uint32_t oldLength, uint32_t newLength) {
    if (!ready() || newLength == 0)
        return;
    const uint32_t n = bufferSize;
    const double ratio = (double)((float)oldLength / (float)newLength);
    float* L = lineLeft;
    float* R = lineRight;
    // Shortening copies from newest to oldest, so each source is at least as old as its target and
    // not yet overwritten. From 200 to 100 samples, about every second one is kept.
    if (newLength < oldLength) {
        for (uint32_t i = 0; i < newLength; ++i) {
            const uint32_t to = wrapIndex((long long)writePosition - 1 - (long long)i, n);
            const uint32_t from = wrapSource(((double)writePosition - 0.5) - (double)i * ratio, n);
            L[to] = L[from];
            R[to] = R[from];
        }
    } else {
        // Lengthening copies from oldest to newest for the same reason, provided the read position
        // lies oldLength behind the write position. From 100 to 200, each sample is used twice.
        const double start = readPosition;
        for (uint32_t i = 0; i < newLength; ++i) {
            const uint32_t to = wrapIndex((long long)writePosition - (long long)newLength + i, n);
            const uint32_t from = wrapSource(start + (double)i * ratio, n);
            L[to] = L[from];
            R[to] = R[from];
        }
    }
}

void TQDelay::setAttribute(int attribute, int value) {
    // A new mode leaves the current delay length alone; it takes effect the next time setsize()
    // runs.
    if (attribute == 0)
        timeMode = value;
    if (timeMode == 1)
        readSpeed = 1.0f;
    if (attribute == -1)
        smoothChange = value;
}

void TQDelay::reset() {
    delayLength = 0;
    writePosition = 0;
    width = 0.0f;
    widthComplement = 1.0f;
    feedbackGain = 0.5f;
    readPosition = 0.0;
    readSpeed = 1.0f;
    tqeffect::clearPair(filterLeft, filterRight);
    if (lineLeft && lineRight) {
        std::memset(lineLeft, 0, (size_t)bufferSize * sizeof(float));
        std::memset(lineRight, 0, (size_t)bufferSize * sizeof(float));
    }
}

void TQDelay::clock() {
    const uint32_t n = bufferSize;
    if (n < 2)
        return;
    // The write position may have passed the ring's end while the read position has not, or the
    // reverse, so a negative distance is wrapped.
    long long distance = (long long)((double)writePosition - readPosition);
    if (distance < 0) {
        distance %= (long long)n;
        if (distance < 0)
            distance += n;
    }
    const long long diff = (long long)delayLength - distance;
    // Equality to the whole sample leaves the speed as it is.
    if (diff == 0)
        return;
    const int g = sysInfo->controlLengthInt;
    const long long target = (long long)delayLength + g;
    if (target <= 0)
        return;
    // The approach is proportional: with g = 32, distance 1000 and length 500, one tick closes
    // about 30 samples, and less as the gap shrinks.
    readSpeed = (float)(distance + g) / (float)target;
    // A delay that must grow by more than one control interval gets the squared ratio, which is
    // below 1, so the read position falls back faster. From 500 to 1000 the speed is about 0.27
    // instead of 0.52.
    if ((float)diff > (float)g)
        readSpeed *= readSpeed;
}

int TQDelay::prepare() {
    if (!ready())
        return 0;
    // Silence fills exactly the stretch between the two positions, so the first delayLength
    // samples read are zero.
    std::memset(lineLeft, 0, (size_t)delayLength * sizeof(float));
    std::memset(lineRight, 0, (size_t)delayLength * sizeof(float));
    readPosition = 0.0;
    readSpeed = 1.0f;
    writePosition = delayLength;
    return 1;
}

bool TQDelay::needsClock() const { return true; }

void TQDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || !ready())
        return;
    const uint32_t n = bufferSize;
    const double nf = (double)n;
    float* L = lineLeft;
    float* R = lineRight;
    TQBsmallfilter& fl = *filterLeft;
    TQBsmallfilter& fr = *filterRight;
    const float dry = dryGain;
    const float wet = wetGain;
    for (int k = 0; k < frames; ++k) {
        // Both positions are wrapped before use, not after the step, so they may rest at or beyond
        // the end between blocks.
        while (readPosition >= nf)
            readPosition -= nf;
        while (writePosition >= n)
            writePosition -= n;
        const tqeffect::StereoTap tap = tqeffect::lerpAt(L, R, readPosition, n);
        const float sL = tap.left;
        const float sR = tap.right;
        const float hL = (float)fl.step((double)sL);
        const float hR = (float)fr.step((double)sR);
        const float inL = left[k];
        const float inR = right[k];
        // The feedback takes the unfiltered tap, so repeats are not filtered again on each pass.
        // The tap is read before this slot is overwritten.
        L[writePosition] = inL + tqeffect::kAntiDenormal + sL * feedbackGain;
        R[writePosition] = inR + tqeffect::kAntiDenormal + sR * feedbackGain;
        // Width crossfades the two wet channels: 0 keeps them apart, 0.5 makes them equal and 1
        // swaps them.
        left[k] = inL * dry + wet * hL + (wet * hR - wet * hL) * width;
        right[k] = inR * dry + wet * hR + (wet * hL - wet * hR) * width;
        readPosition += readSpeed;
        writePosition += 1;
    }
}

void TQDelay::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || !ready())
        return;
    const uint32_t n = bufferSize;
    const double nf = (double)n;
    float* L = lineLeft;
    float* R = lineRight;
    for (int k = 0; k < frames; ++k) {
        while (readPosition >= nf)
            readPosition -= nf;
        while (writePosition >= n)
            writePosition -= n;
        const tqeffect::StereoTap tap = tqeffect::lerpAt(L, R, readPosition, n);
        const float sL = tap.left;
        const float sR = tap.right;
        // This variant writes the line in the same way, but its output has no dry part, no wet
        // gain and no filtering, and the filters' state does not advance.
        L[writePosition] = left[k] + tqeffect::kAntiDenormal + feedbackGain * sL;
        R[writePosition] = right[k] + tqeffect::kAntiDenormal + feedbackGain * sR;
        left[k] = widthComplement * sL + width * sR;
        right[k] = widthComplement * sR + width * sL;
        readPosition += readSpeed;
        writePosition += 1;
    }
}

void TQDelay::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = clamp01(value);
    if (index == 0 && timeMode == 2) {
        // Uses the same rounding as setsize(), so the label names the note whose table entry is
        // used. Here capacity is the size of the text buffer, not the member of that name.
        const int note = (int)(value * 126.0f + 0.5f);
        tqeffect::noteLabel(note, out, capacity);
    } else if (index == 0 && timeMode == 1) {
        std::snprintf(out, capacity, "%s", kStepLabels[(int)(value * 14.0f + 0.5f)]);
    } else {
        std::snprintf(out, capacity, "%3.2f %%", value * 100.0f);
    }
}

// The 127 steps match notes 0 to 126 of mode 2.
float TQDelay::getNumSteps(unsigned index, int) const { return index == 0 && timeMode == 2 ? 127.0f : 0.0f; }
