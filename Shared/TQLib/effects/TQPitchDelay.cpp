/*
 * Shifts pitch by reading a short circular line with two moving heads and feeds the result back
 * through filters and a clipper. onBPMChange sizes the line and the window and places the heads;
 * clock sets the dry/wet ramp; blockprocess writes one sample, reads both heads, mixes, and then
 * moves the heads and the write index. The heads, the write index and the filter states continue
 * from block to block. updateState decides whether blockprocess may touch the lines at all.
 */
#include "effects/TQPitchDelay.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

// The feedback's soft clip: slope 1 at 0, peaking at 1 for |x| = 2. Beyond that it would turn
// back, so x is held at +-2 first.
float softClip(float x) {
    // The negated test also takes in a value that is not a number: it becomes -2 and leaves as -1,
    // so it cannot circulate in the line.
    if (!(x >= -2.0f))
        x = -2.0f;
    else if (x > 2.0f)
        x = 2.0f;
    // An input of 1 gives 0.75 and an input of 2 gives 1, the largest result.
    return x * (1.0f - 0.25f * std::fabs(x));
}

constexpr TQDSPWindowTypes kShapes[4] = {kTukeyWindow, kSineWindow, kHannWindow, kTriWindow};

}  // namespace

// Solves for the coefficient that puts the -3 dB point of the one-pole section at hz. For 5000 Hz
// at 44100 Hz, w is about 0.712, c about 1.243 and x about 0.505, so the coefficient is about
// 0.495. For a very small w the square can round to nothing, hence the FLT_MIN test before the
// root.
void TQPitchDelay::OnePole::setFrequency(float hz, float rate) {
    const float w = 6.28318531f * hz / rate;
    const float c = 2.0f - std::cos(w);
    const float square = c * c - 1.0f;
    const float x = c - (square < FLT_MIN ? 0.0f : std::sqrt(square));
    coefficient = x > 1.0f ? 0.0f : (x < 0.0f ? 1.0f : 1.0f - x);
}

TQPitchDelay::TQPitchDelay(int effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect(effectId, 3, info, list), window(0) {
    window.setWindowType(kTukeyWindow);
    // The lines start with room for a quarter of a beat, twice what onBPMChange uses. At 22050
    // samples per beat that is 5512 against 2756, so a later drop to half the tempo asks for no
    // more than this.
    const int quarter = (int)(sysInfo->samplesPerBeat * 0.25f);
    window.setSize((unsigned)quarter);
    for (TQArray<float>* line : {&lineLeft, &lineRight})
        tqeffect::allocResetLine(*line, memoryManager, (unsigned long)(quarter > 0 ? quarter + 1 : 1));
    headA = (float)(quarter - 1);
    headB = (float)(quarter / 2);
    setName("Delay16");
    defineParameter(0, "Delay_Left", 0.5f);
    defineParameter(1, "Delay_Right", 0.5f);
    defineParameter(2, "Feedback", 0.78f);
    values[0] = 0.5f;
    values[1] = 0.5f;
    values[2] = 0.78f;
    onSRATEChange();
    // onSRATEChange applies only parameters 0 and 1. This loop is what gives feedbackGain its
    // first value, 0.78 x 0.97 = 0.7566.
    for (unsigned i = 0; i < 3; ++i)
        setParameter(i, defaults[i]);
    registerWithTempoManager();
}

TQPitchDelay::~TQPitchDelay() = default;

void TQPitchDelay::updateState() {
    // blockprocess indexes both lines up to lineLength - 1 without further checks, so this must
    // run after every change of the length or the lines.
    const bool ok = lineLength >= 2 && lineLeft.data && lineRight.data && lineLeft.size >= lineLength &&
                    lineRight.size >= lineLength;
    state = ok ? 0 : 1;
}

void TQPitchDelay::onBPMChange() {
    int n = (int)(sysInfo->samplesPerBeat * 0.125f);
    if (n < 2)
        n = 2;
    lineLength = (uint32_t)n;
    window.setSize((unsigned)n);
    for (TQArray<float>* line : {&lineLeft, &lineRight}) {
        // Reuses the memory when it is large enough, so many tempo changes need no new allocation.
        // Only the size changes in that case and the old samples stay.
        if (line->capacity >= (unsigned long long)n)
            line->size = (unsigned long long)n;
        else
            line->alloc((unsigned long)n);
    }
    // A shorter line may end before the current write position, which would then lie outside it.
    if (writeIndex >= lineLength)
        writeIndex = 0;
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    const float rate = sysInfo->sampleRate;
    highLeft.setFrequency(5000.0f, rate);
    lowLeft.setFrequency(70.0f, rate);
    highRight.setFrequency(5000.0f, rate);
    lowRight.setFrequency(70.0f, rate);
    // The heads must stay below the new length, so they restart half a line apart.
    headA = (float)(n - 1);
    headB = (float)(n / 2);
    updateState();
}

void TQPitchDelay::onSRATEChange() { onBPMChange(); }

void TQPitchDelay::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    // The speed is the change of a head's delay per sample. The default 0.5 gives -0.05, so the
    // line is read 1.05 times as fast as it is written and sounds a little under a semitone
    // higher.
    case 0: speed = (double)value * -1.9 + 0.9; break;
    case 1: {
        shape = (double)value * 4.0;
        const int k = (int)shape;
        if (k >= 0 && k < 4)
            window.setWindowType(kShapes[k]);
        break;
    }
    case 2: feedbackGain = value * 0.97f; break;
    default: break;
    }
}

// The ramp depends on the ticks: clock is the only place that sets dryWetStep, and without it the
// amount would stay where it is.
bool TQPitchDelay::needsClock() const { return true; }

void TQPitchDelay::setdrywet(float amount) { dryWetTarget = clamp01(amount); }

void TQPitchDelay::clock() {
    dryWetStep = ((double)dryWetTarget - dryWetSmoothed) * (double)sysInfo->controlLengthInv;
    // Lands exactly on the target, so the ramp stops instead of creeping on by rounding leftovers.
    if (dryWetStep > -1e-8 && dryWetStep < 1e-8) {
        dryWetStep = 0.0;
        dryWetSmoothed = dryWetTarget;
    }
}

void TQPitchDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    const uint32_t n = lineLength;
    const float length = (float)n;
    const float fb = feedbackGain;
    float* lineL = lineLeft.data;
    float* lineR = lineRight.data;
    // A head's delay read from a line at the write index w.
    auto read = [n, length](const float* line, uint32_t w, float head) {
        // The head is a distance behind the write index. With a length of 2756, w = 100 and a head
        // at 1378 the position is -1278, which wraps to 1478.
        float position = (float)w - head;
        if (position < 0.0f)
            position += length;
        uint32_t i = (uint32_t)position;
        // Adding the length to a tiny negative position can round up to the length itself, one
        // past the last sample.
        if (i >= n)
            i = 0;
        const uint32_t next = i + 1 >= n ? 0u : i + 1;
        const float frac = position - (float)(int)position;
        return line[i] + (line[next] - line[i]) * frac;
    };
    for (int k = 0; k < frames; ++k) {
        const uint32_t w = writeIndex;
        const float wA = window.valueAt(headA) * 0.77f;
        const float wB = window.valueAt(headB) * 0.77f;

        // The input here is the shifted output of the previous frame. Subtracting the 70 Hz
        // low-pass from the 5 kHz one leaves the band between them, so a constant offset does not
        // build up in the loop.
        highLeft.step(delayedLeft);
        lowLeft.step(highLeft.output);
        // What enters the line recirculates: it carries 1e-10 against subnormal states.
        lineL[w] = softClip((highLeft.output - lowLeft.output) * fb + (left[k] + tqeffect::kAntiDenormal));
        dryWetSmoothed += dryWetStep;
        const double mix = dryWetSmoothed;
        // Read after the write above, because a head at 0 points to the sample just stored. The
        // line below still needs the unprocessed left[k], so it must be the last use of the input.
        delayedLeft = read(lineL, w, headA) * wA + read(lineL, w, headB) * wB;
        left[k] = (float)((double)delayedLeft * mix + (double)left[k] * (1.0 - mix));

        highRight.step(delayedRight);
        lowRight.step(highRight.output);
        lineR[w] = softClip((highRight.output - lowRight.output) * fb + (right[k] + tqeffect::kAntiDenormal));
        delayedRight = read(lineR, w, headA) * wA + read(lineR, w, headB) * wB;
        right[k] = (float)((double)delayedRight * mix + (double)right[k] * (1.0 - mix));

        // The speed lies between -1.0 and 0.9, so a head passes an end by at most one sample and
        // one test per frame is enough.
        for (float* head : {&headA, &headB}) {
            *head = (float)((double)*head + speed);
            if (*head >= length)
                *head = 0.0f;
            else if (*head < 0.0f)
                *head = length - 1.0f;
        }
        writeIndex = w + 1 >= n ? 0u : w + 1;
    }
}

void TQPitchDelay::getParameterValueString(unsigned, float, char* out, std::size_t capacity) {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", "todo");
}
