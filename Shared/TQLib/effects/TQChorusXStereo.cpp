/*
 * Adds two modulated delay taps per channel to the scaled input and crossfades the sum with the
 * dry signal. clock, due once per control interval, advances two sine LFOs and sets the per-sample
 * steps that carry the four tap delays and the mix to their targets. blockprocess applies those
 * steps while it writes the pre-emphasised input into the lines and reads them back. Parameter
 * changes only move the rates, centres and swings that the next clock uses. A non-zero state holds
 * blockprocess back while an array is unusable.
 */
#include "effects/TQChorusXStereo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQWaveTables.h"

namespace {

using tqeffect::clamp01;

// Truncates: 44100 Hz gives 1000 samples, 48000 Hz gives 1088.
int lineLength(float rate) { return (int)(1000.0f * rate / 44100.0f); }

// A table row at a phase of 0..1, interpolated with its difference row.
float tableValue(const float* table, const float* step, float phase) {
    // Phase 0.3 is position 307.2: entry 307 plus 0.2 of its difference. Phase 1 lands on entry
    // 1024 with fraction 0, so both rows need 1025 entries.
    const float position = phase * 1024.0f;
    int i = (int)position;
    if (i < 0)
        i = 0;
    else if (i > 1024)
        i = 1024;
    return table[i] + step[i] * (position - (float)i);
}

}  // namespace

TQChorusXStereo::TQChorusXStereo(long effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect((int)effectId, 2, info, list) {
    setName("TQChorusXStereo");
    // The tables are built on first use: here, not on the audio thread.
    sineTable = getSineTable();
    sineStep = getSineStep();
    defineParameter(0, "F", 1.0f);
    defineParameter(1, "depth", 1.0f);
    values[0] = values[1] = 1.0f;
    rateValue = depthValue = 1.0f;
    mixTarget = 1.0f;
    mix = 0.0f;
    current = TQAlocAlignedFloat(kTaps);
    steps = TQAlocAlignedFloat(kTaps);
    if (current && steps) {
        std::memset(current, 0, kTaps * sizeof(float));
        std::memset(steps, 0, kTaps * sizeof(float));
    }
    writeIndex = 0;
    length = 1000;
    for (TQArray<float>& line : lines)
        tqeffect::allocResetLine(line, memoryManager, (unsigned long)lineLength(sysInfo->sampleRate));
    // Sets samplesPerMs, which the depth mapping multiplies by, so it has to come before the
    // parameter calls below.
    onSRATEChange();
    setParameter(0, 1.0f);
    setParameter(1, 1.0f);
    registerWithTempoManager();
}

TQChorusXStereo::~TQChorusXStereo() {
    TQDeAlocAligned(current);
    TQDeAlocAligned(steps);
}

// Interpolation needs two neighbouring samples, hence the minimum of 2. Each line must hold length
// samples because blockprocess wraps at length, not at the line's own size.
bool TQChorusXStereo::ready() const {
    if (!current || !steps || length < 2)
        return false;
    for (const TQArray<float>& line : lines)
        if (!line.data || line.size < (unsigned long long)length)
            return false;
    return true;
}

void TQChorusXStereo::updateState() { state = ready() ? 0 : 1; }

void TQChorusXStereo::onSRATEChange() {
    samplesPerMs = 0.001f * sysInfo->sampleRate;
    inputGain = kInputGain;
    length = lineLength(sysInfo->sampleRate);
    for (TQArray<float>& line : lines)
        line.resize((unsigned long)length);
    // A lower rate shortens the lines: from 96000 to 44100 Hz the length falls from 2176 to 1000,
    // and an index of 1500 would write past the end.
    if (writeIndex >= length)
        writeIndex = 0;
    // The centres and swings are kept in samples, so the stored depth is converted again at the
    // new rate.
    setParameter(1, values[1]);
    updateState();
}

void TQChorusXStereo::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    if (index == 0) {
        rateValue = value;
        // The offset keeps the LFOs moving at value 0: rate1 then is 0.16 turns per second,
        // against 4.16 at value 1.
        ratePlus = value + 0.04f;
        rate1 = 4.0f * ratePlus;
        rate2 = 3.236068f * ratePlus;
    } else {
        depthValue = value;
        // The offset keeps some delay at depth 0. At depth 1 and 44.1 kHz the first centre is 4.2
        // ms or 185.2 samples, and its swing of half that moves the taps between 92.6 and 277.8,
        // well inside the 1000-sample line.
        depthPlus = value + 0.05f;
        centreMs1 = 4.0f * depthPlus;
        centre1 = centreMs1 * samplesPerMs;
        swing1 = 0.5f * centre1;
        centreMs2 = 4.76394f * depthPlus;
        centre2 = centreMs2 * samplesPerMs;
        swing2 = 0.5f * centre2;
    }
}

bool TQChorusXStereo::needsClock() const { return true; }

// Sets the target only; clock spreads the change over an interval, which avoids a jump in level.
void TQChorusXStereo::setdrywet(float amount) {
    amount = clamp01(amount);
    dryWet = amount;
    mixTarget = amount;
}

void TQChorusXStereo::reset() {}

void TQChorusXStereo::clock() {
    if (!current || !steps)
        return;
    const float inv = sysInfo->controlLengthInv;
    const float seconds = sysInfo->controlPeriod;
    mixStep = (mixTarget - mix) * inv;
    // A tiny remainder is settled at once, so that the mix rests exactly on its target.
    if (mixStep > -1e-7f && mixStep < 1e-7f) {
        mixStep = 0.0f;
        mix = mixTarget;
    }
    phase1 += rate1 * seconds;
    while (phase1 > 1.0f)
        phase1 -= 1.0f;
    value1 = tableValue(sineTable, sineStep, phase1);
    const float offset1 = value1 * swing1;
    // The two taps of a channel swing in opposite directions around one centre: as one delay
    // grows, the other shrinks.
    targets[0] = centre1 + offset1;
    targets[1] = centre1 - offset1;
    phase2 += rate2 * seconds;
    while (phase2 > 1.0f)
        phase2 -= 1.0f;
    value2 = tableValue(sineTable, sineStep, phase2);
    const float offset2 = value2 * swing2;
    targets[2] = centre2 + offset2;
    targets[3] = centre2 - offset2;
    for (int k = 0; k < kTaps; ++k) {
        if (targets[k] < 0.0f)
            targets[k] = 0.0f;
        // Each delay glides linearly from where it stands to its target; setting it directly would
        // click.
        const float s = (targets[k] - current[k]) * inv;
        if (s > -1e-7f && s < 1e-7f) {
            steps[k] = 0.0f;
            current[k] = targets[k];
        } else {
            steps[k] = s;
        }
    }
}

void TQChorusXStereo::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    const int n = length;
    // The longest usable delay is n - 1, since the line holds just n samples including the newest.
    const float maxDelay = (float)(n - 1);
    float* line[kTaps] = {lines[0].data, lines[1].data, lines[2].data, lines[3].data};
    int w = writeIndex;
    for (int s = 0; s < frames; ++s) {
        mix += mixStep;
        for (int k = 0; k < kTaps; ++k)
            current[k] += steps[k];
        const float inL = left[s];
        const float inR = right[s];
        const float xL = inL * inputGain;
        const float xR = inR * inputGain;
        // The pre-emphasis is recursive: its input carries 1e-10 against subnormal states.
        emphasisLeft = 1.53846f * (xL + tqeffect::kAntiDenormal) - 0.35f * emphasisLeft;
        // A steady input settles at 1.53846 / 1.35, about 1.14 times its level, while one that
        // alternates every sample reaches 1.53846 / 0.65, about 2.37 times, so highs are lifted.
        emphasisRight = 1.53846f * (xR + tqeffect::kAntiDenormal) - 0.35f * emphasisRight;
        // Written before the taps are read, so a delay of 0 returns the current sample.
        line[0][w] = line[1][w] = emphasisLeft;
        line[2][w] = line[3][w] = emphasisRight;
        for (int k = 0; k < kTaps; ++k) {
            float d = current[k];
            if (!(d >= 0.0f))
                d = 0.0f;
            else if (d > maxDelay)
                d = maxDelay;  // a glide past its target (a block longer than the interval)
            const int whole = (int)d;
            int i = w - whole;
            if (i < 0)
                i += n;
            const float a = line[k][i];
            const float b = line[k][i == 0 ? n - 1 : i - 1];
            // Here a is the newer sample and b the one before it. A delay of 10.25 takes 0.75 of
            // the sample 10 back and 0.25 of the one 11 back.
            lastTaps[k] = b + (a - b) * (1.0f - (d - (float)whole));
        }
        if (++w >= n)
            w = 0;
        // At mix 0 the input remains; at 1 it is replaced by the scaled input plus both taps.
        left[s] = inL + (xL + lastTaps[0] + lastTaps[1] - inL) * mix;
        right[s] = inR + (xR + lastTaps[2] + lastTaps[3] - inR) * mix;
    }
    writeIndex = w;
}

void TQChorusXStereo::getParameterValueString(unsigned, float, char* out, std::size_t capacity) {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", "todo");
}
