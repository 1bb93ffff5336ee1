/*
 * Runs three effects in place on stereo blocks: a gated gain with pan, a tone blend and a
 * peak-keyed maximiser. In each, setParameter() clamps and stores a value and derives coefficients
 * from it, and the block loop combines these with state it carries from sample to sample. TQAmp
 * also needs clock(): after reset() its channel gains are 0, so only the dry part is heard until
 * clock() has run and "Amp" has been sent.
 */
#include "effects/TQAmp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQAmp

TQAmp::TQAmp(int effectId, float& gateLevel, TQSystemInfo& info)
    : TQEffect(effectId, 3, info, nullptr), level(&gateLevel) {
    setName("Amp");
    defineParameter(0, "Amp", 0.5f);
    defineParameter(1, "Pan", 0.5f);
    defineParameter(2, "Gate", 0.5f);
    reset();
}

// Amplifiers built this way share one static key level. In either form only the address is kept,
// so the float must outlive the effect.
TQAmp::TQAmp(int effectId, TQSystemInfo& info) : TQAmp(effectId, _eflevel, info) {}

void TQAmp::reset() {
    leftPanGain = rightPanGain = 0.0f;
    amplitude = amplitudeStep = amplitudeTarget = 0.0f;
    glideLeft = 0;
    pan = 0.5f;
    gateGain = 1.0f;
    gateOpen = 1;
    hold = 0;
    envelope = 1.0f;
}

void TQAmp::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: {
        // At least one sample, so the division holds. From 0 to 0.5 over 64 samples the step is
        // 0.0078125; a fractional interval is truncated for the count, and blockprocess() makes up
        // the difference by landing on the target.
        const float interval = std::max(sysInfo->controlLength, 1.0f);
        amplitudeTarget = value;
        amplitudeStep = (value - amplitude) / interval;
        glideLeft = (int)interval;
        // Silence to silence needs no glide; both amplitudes snap to an exact 0.
        if (value < 1e-5f && amplitude < 1e-4f) {
            amplitude = amplitudeStep = amplitudeTarget = 0.0f;
            glideLeft = 0;
        }
        break;
    }
    // From 0.5 towards 1 successive calls give 0.75, 0.875 and so on, so an owner has to repeat
    // the value for the pan to arrive.
    case 1: pan = (value + pan) * 0.5f + 1e-10f; break;
    case 2: {
        const float threshold = 0.8f * value * value + 1e-10f;
        // Each call moves the envelope about 19% of the way to the scaled level, so the gate's
        // timing depends on how often "Gate" is sent.
        const float k = *level * 0.010526338f;
        envelope = k + (envelope - k) * 0.811516f;
        // s tells whether the gain was still up: 1 from 0.001 upwards, otherwise 0. The gain snaps
        // to s first and the branches below then adjust it.
        const float s = gateGain >= 0.001f ? 1.0f : 0.0f;
        gateGain = s;
        if (envelope >= threshold) {
            gateOpen = 1;
            if (s == 0.0f) {
                // Reopening starts at 0.005, from where blockprocess() needs 20 samples to reach
                // 1. The hold of 4 keeps the gate open for up to four calls if the envelope drops
                // again at once; a further call above the threshold ends the hold with -1.
                gateGain = 0.005f;
                hold = 4;
            } else {
                hold = -1;
            }
        } else {
            gateOpen = 0;
            if (hold > 0) {
                gateOpen = (int)s;
                --hold;
            } else if (s == 1.0f) {
                // Just under 1, because 1 squared stays 1 and the gain would never fall. From here
                // squaring takes about 23 samples to pass below 0.001.
                gateGain = 0.999999f;
                hold = 4;
            } else {
                --hold;
            }
        }
        break;
    }
    default: break;
    }
}

void TQAmp::clock() {
    // Equal-power law: at the centre each gain is sqrt(0.5) * 2.828426 = 2 at full wet, so an
    // amplitude of 0.5 comes out at unity. The FLT_MIN test also keeps a negative r away from the
    // square root.
    const float l = pan, r = 1.0f - pan;
    leftPanGain = l < FLT_MIN ? 0.0f : std::sqrt(l) * wetGain * 2.828426f;
    rightPanGain = r < FLT_MIN ? 0.0f : std::sqrt(r) * wetGain * 2.828426f;
}

void TQAmp::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        const float g = amplitude * gateGain;
        left[i] *= g * leftPanGain + dryGain;
        right[i] *= g * rightPanGain + dryGain;
        // The glide ends on its target: an owner that sends "Amp" only on changes does not let it
        // run on.
        if (glideLeft > 0) {
            amplitude += amplitudeStep;
            if (--glideLeft == 0) {
                amplitude = amplitudeTarget;
                amplitudeStep = 0.0f;
            }
        }
        // Open: up by 0.05 and held at 1 (stepping past 1 and back would wobble by 0.4 dB
        // from sample to sample).
        if (gateOpen)
            gateGain = std::min(gateGain + 0.05f, 1.0f);
        else
            gateGain = gateGain * gateGain + 1e-10f;
    }
}

void TQAmp::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    switch (index) {
    case 0: {
        // Two straight lines that meet at 0 dB: 0.25 reads -48.00 db and 0.75 reads 3.00 db.
        const double db = value <= 0.5f ? 192.0 * value - 96.0 : 12.0 * value - 6.0;
        std::snprintf(out, capacity, "%.2f db", db);
        break;
    }
    case 1:
        // The percentages of a value like 0.3 (stored a little above) read as whole numbers.
        if (value < 0.49f)
            std::snprintf(out, capacity, "L%d", (int)(100.0 - 200.0 * value + 1e-4));
        else if (value > 0.51f)
            std::snprintf(out, capacity, "R%d", (int)(200.0 * value - 100.0 + 1e-4));
        else
            std::snprintf(out, capacity, "Center");
        break;
    default: std::snprintf(out, capacity, "%3.2f", (double)(value * 100.0f)); break;
    }
}

// ---------------------------------------------------------------------------------------------
// TQTone

TQTone::TQTone(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQEffect(effectId, 1, info, sync), signals{&low, &high, &high}, first(&high), second(&high) {
    // signals, first and second point at members of this object, so a memberwise copy would go on
    // reading the original's samples.
    setName("TQTone");
    defineParameter(0, "tone", 1.0f);
    onSRATEChange();
    setParameter(0, 1.0f);
}

void TQTone::onSRATEChange() {
    // b is at least 1, so the root is real. At 44.1 kHz c is about 0.848 and each sample moves the
    // low-pass 15.2% of the way to its input.
    b = 2.0f - std::cos(twoPi * 1160.0f / sysInfo->sampleRate);
    c = std::clamp(b - std::sqrt(b * b - 1.0f), 0.0f, 1.0f);
    oneMinusC = 1.0f - c;
}

void TQTone::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    tone = value;
    // The offsets pick the two ends of the blend: 0 selects low twice, 1 selects high twice, and
    // 0.3 selects low and high with fraction 0.3.
    first = signals[(int)(value + 1e-6f)];
    second = signals[(int)(value + 0.999999f)];
    fraction = value - (float)(int)value;
}

void TQTone::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        lastL = left[i];
        lastR = right[i];
        // The low-pass is recursive: its input carries 1e-10 against subnormal states.
        const float x = lastL + tqeffect::kAntiDenormal;
        lowPrev = low;
        low = low + (x - low) * oneMinusC;
        high = x - low;
        // Read through the pointers only after low and high hold this sample's values. At 0.5 the
        // halves add up to x / 2, so the output is 0.8 x.
        out = (*first + (*second - *first) * fraction) * 1.6f;
        left[i] = out;
        right[i] = out;
    }
}

void TQTone::getParameterValueString(unsigned index, float, char* out, std::size_t capacity) {
    if (index < (unsigned)paramCount && out && capacity > 0)
        std::snprintf(out, capacity, "todo");
}

// ---------------------------------------------------------------------------------------------
// TQMaxim

TQMaxim::TQMaxim(long effectId, TQSystemInfo& info, TQPowerSyncList* sync) : TQEffect((int)effectId, 2, info, sync) {
    setName("maxim");
    defineParameter(0, "rel", 0.0f);
    defineParameter(1, "max", 0.6699f);
    // update() sends whatever values[] holds, so the defaults are put there first.
    values[0] = 0.0f;
    values[1] = 0.6699f;
    update(true);
}

void TQMaxim::update(bool) {
    // An eighth of a beat in milliseconds, 62.5 at 120 BPM. It must be set before "rel" is sent,
    // which multiplies by it, and it follows a new tempo or rate only when update() runs again.
    beatFactor = 125.0f * sysInfo->samplesPerBeat / sysInfo->sampleRate;
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void TQMaxim::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    if (index == 0) {
        rel = value;
        // In milliseconds: 62.5 to 500 at 120 BPM. fallFactor is the share of a peak lost per
        // sample.
        const float release = (7.0f * value + 1.0f) * beatFactor;
        fallFactor = 1.0f / (release * sysInfo->samplesPerMs + 1e-9f);
    } else {
        max = value;
    }
}

void TQMaxim::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        // fall is fixed when a peak is caught, in proportion to its height, so loud and soft peaks
        // take equally long to reach 0. A new "rel" counts from the next peak.
        peak = std::max(peak - fall, 0.0f);
        const float a = std::fabs(left[i]);
        if (a > peak) {
            peak = a;
            fall = fallFactor * a;
        }
        // l is 1 at -40 dB and below, 2 at 0 dB and at most 4. At -20 dB l = 1.5 and m = 0.375, so
        // the exponent is 2 * (0.9375 - 1.5) + 2 = 0.875 and the gain about 7.5.
        const float l = 1.0f + 0.025f * std::clamp(20.0f * std::log10(peak + 1e-8f) + 40.0f, 0.0f, 120.0f);
        const float m = 0.25f * std::min(ceiling, l);
        const float gain = std::pow(10.0f, 2.0f * (4.0f * (m - m * m) - l) + 2.0f);
        const float g = base + (gain - base) * max;
        left[i] *= g;
        right[i] *= g;
    }
}
