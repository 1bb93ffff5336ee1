/*
 * A stereo feedback delay whose time is one period of a musical note, so that input makes it ring
 * at that pitch. setParameter() turns the note into delayLength; the read position then either
 * jumps there or is steered by clock(), which alters readSpeed until the distance to the write
 * position fits. blockprocess() reads the lines, writes input plus feedback, and mixes the
 * high-passed taps into the dry signal. Wet and level changes are ramped by steps that clock()
 * computes.
 */
#include "effects/TQTonalDelay.h"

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
using tqeffect::softClip;

constexpr float kSnap = 1e-7f;
constexpr float kDamp = 0.89f;

// Rounds to a note from 0 to 126; 0.5 gives 63. With the offset of 36 used in setParameter(), the
// table index runs from 36 to 162.
int noteOf(float value) { return (int)(clamp01(value) * 126.0f + 0.5f); }

}  // namespace

TQTonalDelay::TQTonalDelay(int effectId, TQSystemInfo& info) : TQEffect(effectId, 5, info, nullptr) {
    setName("Delay");
    defineParameter(0, "Delay", 0.5f);
    defineParameter(1, "Feedback", 0.5f);
    defineParameter(2, "Width", 0.5f);
    defineParameter(3, "Cutoff", 0.5f);
    defineParameter(4, "Level", 0.5f);
    tqeffect::makeHighPassPair(info, (double)kDamp, filterLeft, filterRight);
    lineLeft = TQAlocAlignedFloat(kLineLength);
    lineRight = TQAlocAlignedFloat(kLineLength);
    if (lineLeft && lineRight) {
        // The manager is remembered only once both lines exist; the destructor uses it to take
        // them off the manager's list.
        linesManager = memoryManager;
        if (linesManager) {
            linesManager->addResetMemory(lineLeft, kLineLength * 4ul);
            linesManager->addResetMemory(lineRight, kLineLength * 4ul);
        }
    }
    state = ready() ? 0 : 1;
    levelTarget = 1.0f;
    reset();
    registerWithTempoManager();
}

TQTonalDelay::~TQTonalDelay() {
    // Must come before the lines are freed, or the manager would keep pointers to released memory.
    if (linesManager) {
        linesManager->eraseFirst(lineLeft);
        linesManager->eraseFirst(lineRight);
    }
    TQDeAlocAligned(lineLeft);
    TQDeAlocAligned(lineRight);
    delete filterLeft;
    delete filterRight;
}

bool TQTonalDelay::ready() const { return lineLeft && lineRight && filterLeft && filterRight; }

void TQTonalDelay::clearLines() {
    if (!lineLeft || !lineRight)
        return;
    std::memset(lineLeft, 0, kLineLength * sizeof(float));
    std::memset(lineRight, 0, kLineLength * sizeof(float));
}

void TQTonalDelay::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: {
        const float frequency = sysInfo->noteFrequencies[noteOf(value) + 36].value;
        // One period in whole samples: 440 Hz at 44100 Hz gives 100. The limit below keeps the
        // read position from coinciding with the write position after a full turn of the ring.
        uint32_t length = (uint32_t)(sysInfo->sampleRate / frequency);
        if (length > lineLength - 1)
            length = lineLength - 1;
        delayLength = length;
        // The jump puts the read exactly length samples behind the write. When that lies before
        // the start of the line, the sum is done in double, since an unsigned subtraction would
        // wrap.
        if (!smoothChange) {
            readPosition = writePosition >= length ? (double)(writePosition - length)
                                                   : (double)writePosition - length + lineLength;
            readSpeed = 1.0f;
        } else {
            double d = (double)writePosition - readPosition;
            while (d < 0.0)
                d += lineLength;
            // Above 1 the read catches up and the delay shrinks; below 1 it falls back and the
            // delay grows.
            readSpeed = (float)((d + sysInfo->controlLength) / ((double)length + sysInfo->controlLength));
        }
        break;
    }
    // Keeps the gain round the loop at 0.97 or less, so the ringing dies away even at full
    // feedback.
    case 1: feedbackGain = value * 0.97f; break;
    case 2:
        width = value;
        widthComplement = 1.0f - value;
        break;
    case 3: {
        // The fourth power gives the low end finer control: value 0.5 becomes 0.0625.
        const float c = value * value * value * value;
        if (c <= 1.0f && ready()) {
            filterLeft->freq = (double)c;
            filterRight->freq = (double)c;
        }
        break;
    }
    case 4: levelTarget = value; break;
    default: break;
    }
}

void TQTonalDelay::setAttribute(int attribute, int value) {
    if (attribute == -1)
        smoothChange = value;
}

void TQTonalDelay::setdrywet(float amount) { wetGain = clamp01(amount); }

void TQTonalDelay::reset() {
    width = 0.0f;
    widthComplement = 1.0f;
    delayLength = 0;
    writePosition = 0;
    feedbackGain = 0.5f;
    readPosition = 0.0;
    readSpeed = 1.0f;
    wetSmoothed = 0.0f;
    levelSmoothed = 1.0f;
    wetStep = levelStep = 0.0f;
    tqeffect::clearPair(filterLeft, filterRight);
    clearLines();
}

void TQTonalDelay::onSRATEChange() {
    // reset() changes the length, feedback and width in use but not values[], so resetParameter()
    // has to follow it.
    reset();
    resetParameter();
}

int TQTonalDelay::prepare() {
    if (!ready())
        return 0;
    clearLines();
    readPosition = 0.0;
    readSpeed = 1.0f;
    // With the read at 0, this sets the distance to exactly delayLength, and the first reads find
    // cleared samples.
    writePosition = delayLength;
    return 1;
}

void TQTonalDelay::clock() {
    const float k = sysInfo->controlLengthInv;
    // Ramps over one control interval. The snap makes the value equal its target, without which
    // the exact comparisons in blockprocess() might never hold.
    wetStep = (wetGain - wetSmoothed) * k;
    if (wetStep > -kSnap && wetStep < kSnap) {
        wetStep = 0.0f;
        wetSmoothed = wetGain;
    }
    levelStep = (levelTarget - levelSmoothed) * k;
    if (levelStep > -kSnap && levelStep < kSnap) {
        levelStep = 0.0f;
        levelSmoothed = levelTarget;
    }
    long long d = (long long)((double)writePosition - readPosition);
    while (d < 0)
        d += lineLength;
    const long long diff = (long long)delayLength - d;
    if (diff == 0)
        return;
    const int g = sysInfo->controlLengthInt;
    // Approaches the target gradually. With g = 64, a distance of 200 and a target of 100, the
    // speed is 264 / 164 = 1.61 and the distance is about 161 one interval later. When the delay
    // must grow by more than g samples, the speed is squared: from 100 to 200 it falls from 0.62
    // to 0.39.
    readSpeed = (float)(d + g) / (float)((long long)delayLength + g);
    if ((float)diff > (float)g)
        readSpeed *= readSpeed;
}

bool TQTonalDelay::needsClock() const { return true; }

void TQTonalDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    // The output would equal the input here, so the lines and positions stand still and the soft
    // clipping is left out as well.
    if (wetSmoothed == 0.0f && wetStep == 0.0f && levelSmoothed == 1.0f && levelStep == 0.0f)
        return;
    const uint32_t n = lineLength;
    const double nf = (double)n;
    float* L = lineLeft;
    float* R = lineRight;
    TQBsmallfilter& fl = *filterLeft;
    TQBsmallfilter& fr = *filterRight;
    for (int s = 0; s < frames; ++s) {
        wetSmoothed += wetStep;
        levelSmoothed += levelStep;
        const float wet = wetSmoothed;
        const float level = levelSmoothed;
        while (readPosition >= nf)
            readPosition -= nf;
        while (writePosition >= n)
            writePosition -= n;
        const tqeffect::StereoTap tap = tqeffect::lerpAt(L, R, readPosition, n);
        const float sL = tap.left;
        const float sR = tap.right;
        // The wet gain is inside the loop, so lowering it also shortens the ringing: feedback 0.97
        // at wet 0.5 leaves a loop gain of 0.485. The 1e-10 keeps the decaying lines from reaching
        // subnormal values.
        L[writePosition] = (sL * feedbackGain + left[s] + 1e-10f) * wet;
        R[writePosition] = (sR * feedbackGain + right[s] + 1e-10f) * wet;
        // The filters act on the output alone; the feedback above uses the unfiltered tap, so
        // repeats are not filtered again on each pass.
        const float yL = (float)fl.step((double)sL) * wet;
        const float yR = (float)fr.step((double)sR) * wet;
        // Width 0 keeps each tap on its own side, 0.5 puts the same mix on both, and 1 swaps the
        // sides.
        left[s] = left[s] * level + widthComplement * yL + width * yR;
        right[s] = right[s] * level + widthComplement * yR + width * yL;
        readPosition += readSpeed;
        writePosition += 1;
    }
    // Clipping comes after the delay loop, so its distortion does not enter the lines.
    for (int s = 0; s < frames; ++s) {
        left[s] = softClip(left[s]);
        right[s] = softClip(right[s]);
    }
}

void TQTonalDelay::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = clamp01(value);
    if (index == 0) {
        const int note = noteOf(value);
        tqeffect::noteLabel(note, out, capacity);
    } else if (index < 4) {
        std::snprintf(out, capacity, "%3.2f %%", value * 100.0f);
    }
}

// One step for each note that noteOf() can return, 0 to 126.
float TQTonalDelay::getNumSteps(unsigned index, int) const { return index == 0 ? 127.0f : 0.0f; }
