/*
 * Records the input and plays what follows a trigger as a loop. With state at 0, a block first
 * feeds capture() and the history ring; only then, while looping is set, is the loop read,
 * crossfaded, filtered, decayed and mixed into the same buffers. internalprepare() restarts the
 * capture and copies the ring into the pre-roll, which feeds the crossfade at the end of a pass. A
 * new length waits in pendingLength until takePendingLength() runs. With any other state nothing
 * is recorded or played, so updateState() must follow a change of bar or arrays.
 */
#include "effects/TQLooperX.h"

#include <cstdlib>

#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

constexpr float kRetriggerFrames = 64.0f;
constexpr float kFilterDamping = 0.73f;

}  // namespace

TQLooperX::TQLooperX(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQLooperBase(effectId, 5, info, sync, 1e-8f) {
    setName("Looper");
    defineParameter(0, "Size", 0.6f);
    defineParameter(1, "Direction", 1.0f);
    defineParameter(2, "XFade", 0.2f);
    defineParameter(3, "Decay", 0.5f);
    defineParameter(4, "Gate", 0.5f);

    barSize = tqloop::barLength(info);
    for (TQArray<float>* a : {&loop[0], &loop[1], &preroll[0], &preroll[1]})
        tqloop::setupArray(*a, info.memoryManager);
    ring.setup(info.memoryManager);
    if (barSize > 0) {
        const unsigned long n = (unsigned long)barSize;
        // Room for a bar up to 1.5 times as long: onBPMChange() then asks for 2 x 1.5 = 3 of the
        // present bars, and 1.5 for the pre-roll.
        tqloop::allocArrays({&loop[0], &loop[1]}, 3 * n);
        ring.alloc(3 * n, n);
        tqloop::allocArrays({&preroll[0], &preroll[1]}, (unsigned long)(1.5 * (double)n));
    }
    updateState();
    registerWithTempoManager();
    onSRATEChange();
    reset();
    for (unsigned index : {0u, 1u, 2u})
        setParameter(index, defaults[index]);
}

// State 3 means no usable bar, 1 arrays that are too small, 0 ready. The ring must have exactly
// one bar in use, because it fills the pre-roll whose end blockprocess() finds from barSize.
void TQLooperX::updateState() {
    if (barSize <= 0) {
        state = 3;
        return;
    }
    const unsigned long long n = (unsigned long long)barSize;
    const bool fits = loop[0].data && loop[1].data && loop[0].capacity >= 2 * n && loop[1].capacity >= 2 * n &&
                      preroll[0].data && preroll[1].data && preroll[0].capacity >= n && preroll[1].capacity >= n &&
                      ring.ready() && ring.length() == n;
    state = fits ? 0 : 1;
}

void TQLooperX::onBPMChange() {
    // Keeps blocks and triggers out while bar and arrays disagree; updateState() replaces it on
    // both paths.
    state = 2;
    const int n = tqloop::barLength(*sysInfo);
    if (n == barSize) {
        updateState();
        return;
    }
    barSize = n;
    if (loopLength >= n)
        loopLength = n > 0 ? n - 1 : 0;
    if (n > 0) {
        const unsigned long size = (unsigned long)n;
        loop[0].resize(2 * size);
        loop[1].resize(2 * size);
        ring.resize(size);
        preroll[0].resize(size);
        preroll[1].resize(size);
    }
    updateState();
    convertSize(values[0]);
}

void TQLooperX::onSRATEChange() { onBPMChange(); }

void TQLooperX::convertSize(float value) {
    const int length = loopSyncLength(value);
    // Compared with the length in use: at 22050, a request for 22082 is dropped and 22083 becomes
    // pending.
    if (std::abs(length - loopLength) >= tqloop::kMinLengthChange)
        pendingLength = length;
}

// The pending length becomes the loop length, limited to the bar (the pre-roll holds one bar).
void TQLooperX::takePendingLength() {
    int length = pendingLength < barSize ? pendingLength : barSize;
    // At least 1, so that a wrap moves the position back. A length of 1000 with XFade 0.2 gives a
    // crossfade of 999 x 0.2 = 199.8 samples, shorter than the loop.
    loopLength = length < 1 ? 1 : length;
    crossfadeLength = (float)(loopLength - 1) * crossfadeValue;
}

void TQLooperX::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = tqloop::clampParameter(value);
    values[index] = value;
    switch (index) {
    case 0: convertSize(value); break;
    case 1: speed = value; break;
    // Heard from the next takePendingLength() on, which turns it into samples.
    case 2: crossfadeValue = value; break;
    case 3:
        decayFactor = tqloop::decayFactor(value);
        decayStep = tqloop::decayStep(decayFactor, *sysInfo);
        break;
    case 4: applyGate(value); break;
    default: break;
    }
}

void TQLooperX::setAttribute(int, int) {}

int TQLooperX::internalprepare() {
    if (state != 0)
        return 0;
    playPosition = 0.0f;
    capturing = 1;
    capturePosition = 0;
    // Oldest first puts the sample just before the trigger at preroll[barSize - 1]. This must
    // happen before the next block writes to the ring.
    ring.readOldestFirst(preroll[0].data, preroll[1].data);
    if (!looping) {
        takePendingLength();
        for (int c = 0; c < 2; ++c)
            filterHigh[c] = filterBand[c] = filterLow[c] = 0.0f;
        decayGain = 1.0f;
        decayStep = tqloop::decayStep(decayFactor, *sysInfo);
        retriggerFade = 0.0f;
    } else {
        // A running loop keeps its length, filter state and decay gain here; blockprocess() fades
        // from heldOutput and raises the gain again.
        retriggerFade = kRetriggerFrames;
    }
    looping = 1;
    return 1;
}

int TQLooperX::prepare() { return internalprepare(); }

void TQLooperX::unprepare() { looping = 0; }

void TQLooperX::capture(const float* left, const float* right, int frames) {
    if (!capturing)
        return;
    // The capture runs on past the loop's end, up to two bars less 2 samples, so a longer length
    // taken at a later wrap finds audio.
    const int end = 2 * barSize - 2;
    int p = capturePosition;
    float* l = loop[0].data;
    float* r = loop[1].data;
    for (int k = 0; k < frames && p < end; ++k, ++p) {
        l[p] = left[k];
        r[p] = right[k];
    }
    capturePosition = p;
    if (p >= end)
        capturing = 0;
}

void TQLooperX::blockcontinuescall(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    capture(left, right, frames);
    ring.write(left, right, frames);
}

void TQLooperX::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    // Must precede playback: at speed 1 the loop reads the sample captured in this same frame, and
    // the mix below overwrites the input.
    capture(left, right, frames);
    ring.write(left, right, frames);
    if (!looping)
        return;

    tqloop::TQLoopDryWetRamp gains(currentAmount, amountStep, frames);
    // Filter coefficient: speed 1 gives 1.0, 0.5 gives 0.325 and 0 gives 0.1.
    const float g = 0.9f * speed * speed + 0.1f;
    const int n = barSize;
    const float* loopData[2] = {loop[0].data, loop[1].data};
    const float* prerollData[2] = {preroll[0].data, preroll[1].data};
    float* io[2] = {left, right};
    for (int k = 0; k < frames; ++k) {
        gains.next();
        // A position outside the bar, possible after the bar shrinks, reads sample 0 instead of
        // running off the array.
        const int i = playPosition >= 0.0f && playPosition <= (float)n ? (int)playPosition : 0;
        // The end of a pass crossfades into the audio that led into the loop's start.
        const bool blend = speed > 0.0f && crossfadeLength > 0.0f && (float)i >= (float)loopLength - crossfadeLength;
        int dist = 1;
        float t = 0.0f;
        if (blend) {
            // Distance to the loop's end. With length 1000 and crossfade 199.8, i = 801 gives t =
            // 0.004, and i = 999 gives t = 0.995 with the last pre-roll sample, which leads into
            // loop sample 0.
            dist = loopLength - i;
            if (dist < 1)
                dist = 1;
            t = (crossfadeLength - (float)dist) / crossfadeLength;
        }
        float z[2];
        for (int c = 0; c < 2; ++c) {
            float y = loopData[c][i];
            if (blend)
                y = y * (1.0f - t) + prerollData[c][n - dist] * t;
            // The 1e-10 lets the low-pass state settle near that value in silence instead of
            // fading towards zero.
            const float high = y + 1e-10f - filterLow[c] - kFilterDamping * filterBand[c];
            filterHigh[c] = high;
            filterBand[c] += g * high;
            filterLow[c] += g * filterBand[c];
            z[c] = filterLow[c];
        }
        if (retriggerFade > 0.0f) {
            retriggerFade -= 1.0f;
            // f runs from 63/64 to 0 while heldOutput stays frozen.
            const float f = retriggerFade / kRetriggerFrames;
            for (int c = 0; c < 2; ++c)
                z[c] = z[c] * (1.0f - f) + heldOutput[c] * f;
            // 0.015625 is 1/64, so even a fully decayed loop is back near full gain when the
            // crossfade ends.
            decayGain = decayGain + 0.015625f < 1.0f ? decayGain + 0.015625f : 1.0f;
        } else {
            heldOutput[0] = z[0];
            heldOutput[1] = z[1];
        }
        for (int c = 0; c < 2; ++c)
            io[c][k] = z[c] * decayGain * gains.wet + io[c][k] * gains.dry;
        playPosition += speed;
        if (playPosition >= (float)loopLength) {
            // Subtract the old length before taking the new one; the fraction survives, so 1000.3
            // in a loop of 1000 goes on at 0.3.
            playPosition -= (float)loopLength;
            takePendingLength();
        }
        decayGain = decayGain + decayStep > 0.0f ? decayGain + decayStep : 0.0f;
    }
}

void TQLooperX::nullbuffer() {
    tqloop::zeroArrays({&loop[0], &loop[1], &preroll[0], &preroll[1]});
    ring.zero();
}

// Leaves looping, capturing and the parameters alone. The crossfade stays off until
// takePendingLength() computes its length again.
void TQLooperX::reset() {
    nullbuffer();
    ring.writePosition = 0;
    capturePosition = 0;
    crossfadeLength = 0.0f;
    playPosition = 0.0f;
    for (int c = 0; c < 2; ++c) {
        filterHigh[c] = filterBand[c] = filterLow[c] = 0.0f;
        heldOutput[c] = 0.0f;
    }
    currentAmount = 0.0f;
    amountStep = 0.0f;
    retriggerFade = 1.0f;
}

void TQLooperX::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    switch (index) {
    case 0: sizeText(value, out, capacity); break;
    case 1: tqloop::bipolarPercentText(value, out, capacity); break;
    case 2: tqloop::percentText(value, out, capacity); break;
    default: break;  // Decay and Gate have no text
    }
}

// Only the display is bipolar: a Direction of 0.5 reads 0.0 % and plays at half speed.
bool TQLooperX::getBipolarDisplay(unsigned index) { return index == 1; }
