/*
 * Records up to one bar after a trigger and repeats it as enveloped segments whose length and
 * pitch can drift from one to the next. Each segment passes through attack, sustain, release and
 * rest, held in flags that blockprocess() steps frame by frame; a fresh start skips the attack.
 * When the rest runs out, startNextSegment() derives the new rate and cycle from the previous
 * ones. A trigger during an audible segment is only noted by internalprepare() and completed by
 * blockprocess() after the release. Recording comes before playback in a block, since both use the
 * same buffers.
 */
#include "effects/TQLooperX2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

constexpr float kStageStep = 0.025f;
// The release gains run 0.999, 0.974 and so on to 0.024; the next step gives -0.001, which ends
// the stage after 40 frames.
constexpr float kReleaseStart = 0.999f;
constexpr int kAttackCount = 40;    // counted for the 41 attack frames
constexpr int kReleaseFrames = 40;  // frames of the release
constexpr int kShrinkBelow = 1931;  // cycles up to this shrink by the squared law

}  // namespace

TQLooperX2::TQLooperX2(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQLooperBase(effectId, 5, info, sync, 1e-8f) {
    setName("Looper");
    defineParameter(0, "Size", 0.6f);
    defineParameter(1, "Env", 1.0f);
    defineParameter(2, "S.Chng", 0.5f);
    defineParameter(3, "P.Chng", 0.5f);
    defineParameter(4, "Gate", 0.5f);

    barSize = tqloop::barLength(info);
    for (TQArray<float>& a : loop)
        tqloop::setupArray(a, info.memoryManager);
    if (barSize > 0) {
        const unsigned long n = (unsigned long)barSize;
        // Only a bar plus kReadRoom is needed; the second bar is headroom for slower tempos.
        tqloop::allocArrays({&loop[0], &loop[1]}, std::max(2 * n, n + kReadRoom));
    }
    updateState();
    onSRATEChange();
    reset();
    for (unsigned index : {0u, 1u, 2u, 3u})
        setParameter(index, defaults[index]);
    registerWithTempoManager();
    // Comes after the parameters, because it reads the pendingLength and envelopeValue that they
    // set. The first segment thus starts without a Gate.
    internalprepare();
}

void TQLooperX2::updateState() {
    if (barSize <= 0) {
        state = 3;
        return;
    }
    const unsigned long long need = (unsigned long long)barSize + kReadRoom;
    const bool fits = loop[0].data && loop[1].data && loop[0].capacity >= need && loop[1].capacity >= need;
    state = fits ? 0 : 1;
}

void TQLooperX2::onBPMChange() {
    state = 2;
    const int n = tqloop::barLength(*sysInfo);
    if (n == barSize) {
        updateState();
        return;
    }
    barSize = n;
    // Keeps the running cycle inside the new bar; a position beyond that cycle starts over.
    if (cycleLength >= n)
        cycleLength = n - 1;
    if (playPosition >= (float)cycleLength)
        playPosition = 0.0f;
    if (n > 0) {
        const unsigned long size = (unsigned long)n + kReadRoom;
        loop[0].resize(size);
        loop[1].resize(size);
    }
    updateState();
    pendingLength = loopSyncLength(values[0]);
}

void TQLooperX2::onSRATEChange() {
    onBPMChange();
    // Cleared even when the bar length is unchanged, as audio recorded at another rate would play
    // at the wrong pitch.
    nullbuffer();
}

void TQLooperX2::nullbuffer() {
    if (barSize <= 0)
        return;
    for (TQArray<float>& a : loop) {
        // One sample more than the bar, because interpolating after the bar's last sample reads
        // its neighbour too.
        const unsigned long long n = std::min<unsigned long long>((unsigned long long)barSize + 1, a.capacity);
        if (a.data)
            std::memset(a.data, 0, (std::size_t)n * sizeof(float));
    }
}

// The stage flags and looping stay as they are. With amount and step both 0, blockprocess()
// returns early until clock() sets a step.
void TQLooperX2::reset() {
    nullbuffer();
    playPosition = 0.0f;
    currentAmount = 0.0f;
    amountStep = 0.0f;
}

void TQLooperX2::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = tqloop::clampParameter(value);
    values[index] = value;
    switch (index) {
    case 0: pendingLength = loopSyncLength(value); break;
    case 1: envelopeValue = 0.899999f * value + 0.1f; break;
    // Ranges from 0.5 to 1.5. Values within 0.01 of the centre give exactly 1, which
    // startNextSegment() tests for equality to follow the Size parameter.
    case 2: sizeFactor = std::fabs(value - 0.5f) < 0.01f ? 1.0f : value + 0.5f; break;
    // 0.85 to 1.15, about 1 at the centre; it multiplies the rate again at each new segment.
    case 3: pitchFactor = 0.3f * value + 0.85f; break;
    case 4: applyGate(value); break;
    default: break;
    }
}

void TQLooperX2::setAttribute(int, int) {}

// Size may ask for more than a bar, but no more than a bar is recorded.
int TQLooperX2::startLength() const {
    if (pendingLength > barSize)
        return barSize;
    return pendingLength < kMinCycle ? kMinCycle : pendingLength;
}

// The counter value at which the release ends. A length of 1000 with envelopeValue 0.5 gives 960 x
// 0.5 + 40 = 520, so the release starts at 480.
int TQLooperX2::startEnvelopeEnd(int length) const {
    return (int)((float)(length - kReleaseFrames) * envelopeValue) + kReleaseFrames;
}

// Three cases: an audible segment is released first and restarted later, a resting one restarts at
// once with an attack, and an idle effect starts in sustain. The first returns early, leaving
// cycle and envelope to blockprocess().
int TQLooperX2::internalprepare() {
    if (looping) {
        // A soft retrigger: a new bar is recorded from now on.
        recording = 1;
        recordPosition = 0;
        if (!resting) {
            // The segment fades out through the release and continues from the live point.
            attacking = sustaining = resting = 0;
            // A release already under way keeps its gain, so the level does not jump back up.
            if (!releasing)
                releaseGain = kReleaseStart;
            releasing = 1;
            // Marks the trigger in counter frames, so that the frames elapsed since then can be
            // found when the release ends.
            savedCounter = segmentCounter;
            retriggerPending = 1;
            return 1;
        }
        releasing = sustaining = resting = 0;
        attacking = 1;
        attackGain = 0.0f;
        playPosition = 0.0f;
        rate = 1.0f;
    } else {
        // A fresh start plays the input as it is recorded, shaped only by the release.
        playPosition = 0.0f;
        rate = 1.0f;
        attacking = releasing = resting = 0;
        sustaining = 1;
        looping = 1;
        retriggerPending = 0;
        recording = 1;
        recordPosition = 0;
    }
    segmentCounter = 0;
    cycleLength = startLength();
    envelopeEnd = startEnvelopeEnd(cycleLength);
    return 1;
}

int TQLooperX2::prepare() {
    internalprepare();
    return 1;
}

// blockprocess() does not look at looping, so the segments run on; the flag makes the next trigger
// a fresh start.
void TQLooperX2::unprepare() { looping = 0; }

void TQLooperX2::startNextSegment() {
    playPosition = 0.0f;
    attacking = 1;
    attackGain = 0.0f;
    resting = 0;
    // The drift accumulates: with a factor of 1.15 the rate goes 1, 1.15, 1.3225 and on up to 4.
    rate = std::clamp(rate * pitchFactor, 0.1f, 4.0f);
    int length;
    if (sizeFactor == 1.0f) {
        length = pendingLength;
    } else if (sizeFactor >= 1.0f || cycleLength > kShrinkBelow) {
        length = (int)(sizeFactor * (float)cycleLength);
    } else {
        // Short cycles shrink more gently: at factor 0.5 a cycle of 4000 becomes 2000, but one of
        // 1000 becomes 750.
        const float d = 1.0f - sizeFactor;
        length = (int)((float)cycleLength * (1.0f - d * d));
    }
    if (length > barSize)
        length = barSize;
    cycleLength = length < kMinCycle ? kMinCycle : length;
    // Frames needed to read the cycle at this rate: 1000 samples at rate 2 give 499. At low rates
    // envelopeEnd can exceed cycleLength; the next segment then follows the release without a
    // rest.
    const int audible = rate > 0.1f ? (int)((float)cycleLength / rate) - 1 : cycleLength;
    envelopeEnd = (int)((float)(audible - kReleaseFrames) * envelopeValue) + 2 * kReleaseFrames;
    segmentCounter = 0;
}

// Linear interpolation: position 10.25 takes sample 10 plus a quarter of the step to sample 11.
// limit is the last valid index.
void TQLooperX2::read(long long limit) {
    const float p = playPosition;
    const long long j = (long long)p;
    if (j + 1 > limit)
        return;  // beyond the arrays: the last sample stays
    const float u = p - (float)j;
    for (int c = 0; c < 2; ++c) {
        const float* d = loop[c].data;
        lastSample[c] = d[j] + u * (d[j + 1] - d[j]);
    }
}

void TQLooperX2::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    // Recording and the segment counters stand still too while the effect is fully dry.
    if (currentAmount == 0.0f && amountStep == 0.0f)
        return;
    const int n = barSize;

    if (recording) {
        int end = recordPosition + frames;
        // The last copy is cut at the bar: with n = 1000, position 900 and 256 frames, 100 are
        // stored and recording ends.
        if (end >= n) {
            recording = 0;
            end = n;
        }
        const int count = end - recordPosition;
        if (count > 0) {
            std::memcpy(loop[0].data + recordPosition, left, (std::size_t)count * sizeof(float));
            std::memcpy(loop[1].data + recordPosition, right, (std::size_t)count * sizeof(float));
        }
        recordPosition = end;
    }

    const long long limit = (long long)std::min(loop[0].capacity, loop[1].capacity) - 1;
    tqloop::TQLoopDryWetRamp gains(currentAmount, amountStep, frames);
    float* io[2] = {left, right};
    for (int k = 0; k < frames; ++k) {
        gains.next();
        // Dry gain comes first, so frames that leave the loop early during a rest still carry the
        // dry signal.
        io[0][k] *= gains.dry;
        io[1][k] *= gains.dry;
        if (!attacking && !sustaining && !releasing) {
            if (!resting)
                continue;
            if (segmentCounter + 1 < cycleLength) {
                ++segmentCounter;
                continue;
            }
            startNextSegment();
        }

        float gain;
        // The play position moves on after every audible frame, before a continued segment
        // sets it anew.
        if (attacking) {
            read(limit);
            playPosition += rate;
            gain = attackGain;
            attackGain += kStageStep;
            if (attackGain >= 1.0f) {
                attacking = 0;
                sustaining = 1;
                segmentCounter += kAttackCount;
            }
        } else if (sustaining) {
            // Past the bar the last sample is held while the envelope runs on.
            if (playPosition < (float)n)
                read(limit);
            playPosition += rate;
            gain = 1.0f;
            ++segmentCounter;
            if (segmentCounter >= envelopeEnd - kReleaseFrames) {
                sustaining = 0;
                releasing = 1;
                releaseGain = kReleaseStart;
            }
        } else {
            read(limit);
            playPosition += rate;
            gain = releaseGain;
            releaseGain -= kStageStep;
            ++segmentCounter;
            if (releaseGain <= 0.0001f) {
                releasing = 0;
                resting = 1;
                if (retriggerPending) {
                    // Continue from the live point of the new recording; resting stays set
                    // until the next segment starts.
                    retriggerPending = 0;
                    rate = 1.0f;
                    // A trigger at counter 500 whose release ends at 540 resumes at sample 40, the
                    // one recorded in the next frame's place, so playback is level with the input.
                    playPosition = (float)(segmentCounter - savedCounter);
                    cycleLength = std::max(pendingLength, kMinCycle);
                    envelopeEnd = startEnvelopeEnd(pendingLength);
                    segmentCounter = segmentCounter - savedCounter;
                    attacking = 1;
                    attackGain = 0.0f;
                }
            }
        }
        const float g = gain * gains.wet;
        io[0][k] += g * lastSample[0];
        io[1][k] += g * lastSample[1];
    }
}

void TQLooperX2::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    switch (index) {
    case 0: sizeText(value, out, capacity); break;
    case 1: tqloop::percentText(value, out, capacity); break;
    case 2:
    case 3: tqloop::bipolarPercentText(value, out, capacity); break;
    default: break;  // Gate has no text
    }
}

// Both read 0.0 % at the centre. The percentage is not the factor: S.Chng at 100 % means 1.5 times
// the length.
bool TQLooperX2::getBipolarDisplay(unsigned index) { return index == 2 || index == 3; }
