/*
 * Records the input into a ring of four beats and adds it back reversed, in segments shaped by a
 * fade and a decaying gain. internalprepare starts the playback, and blockprocess first writes the
 * whole block to the ring, then steps the read position backwards one cell per frame. New lengths,
 * crossfades and retriggers wait for the end of the running segment. The variant with second set
 * stays silent for its first segment, then plays back what was recorded during it. Nothing is
 * recorded or played unless state is 0.
 */
#include "effects/TQReverserX.h"

#include <algorithm>
#include <cstdio>

#include "foundation/TQMessageBox.h"
#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

// Four whole beats; 0 when that is not a usable length.
int ringBar(const TQSystemInfo& info) {
    const double beat = (double)info.samplesPerBeat;
    // Written as a negated range so that NaN is refused too; the upper limit keeps four beats, at
    // most 67108864, within int.
    if (!(beat >= 1.0 && beat <= 16777216.0))
        return 0;
    return 4 * (int)beat;
}

}  // namespace

TQReverserX::TQReverserX(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQReverserX(effectId, info, sync, false) {}

TQReverserX::TQReverserX(int effectId, TQSystemInfo& info, TQPowerSyncList* sync, bool waitsFirstSegment)
    : TQLooperBase(effectId, 4, info, sync, 1e-7f), second(waitsFirstSegment) {
    setName("Reverser");
    defineParameter(0, "Size", 0.5f);
    defineParameter(1, "XFade", 0.5f);
    defineParameter(2, "dec", 0.5f);
    defineParameter(3, "trig", 0.5f);

    // The ring is neither listed with the memory manager nor aligned.
    state = 2;
    ring.setup(nullptr, false, false);
    ringLength = ringBar(info);
    if (ringLength > 0)
        ring.alloc((unsigned long)ringLength + 1, (unsigned long)ringLength);
    readPosition = 0;
    updateState();
    // Applied once ringLength is known, since the segment length is clamped to it.
    setParameter(0, values[0]);
    nullbuffer();
    registerWithTempoManager();
}

TQReverserX2::TQReverserX2(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQReverserX(effectId, info, sync, true) {}

void TQReverserX::updateState() {
    if (ringLength <= 0) {
        state = 3;
        return;
    }
    // 3 means no usable tempo, 1 a ring that is absent or of the wrong length, 0 ready.
    state = ring.ready() && ring.length() == (unsigned long)ringLength ? 0 : 1;
}

void TQReverserX::onBPMChange() {
    state = 2;
    ringLength = ringBar(*sysInfo);
    if (ringLength > 0) {
        const unsigned long n = (unsigned long)ringLength;
        // The ring takes the new length only when both channels have grown or shrunk; otherwise
        // its length may differ from ringLength and updateState reports 1.
        if (ring.channel[0].resize(n + 1) && ring.channel[1].resize(n + 1))
            ring.resize(n);
        if (readPosition >= ringLength)
            readPosition = 0;
    }
    updateState();
    setParameter(0, values[0]);
}

void TQReverserX::onSRATEChange() {
    onBPMChange();
    // A tempo change alone keeps the recording; a rate change clears it.
    nullbuffer();
}

void TQReverserX::nullbuffer() { ring.zero(); }

void TQReverserX::reset() {
    nullbuffer();
    ring.writePosition = 0;
    readPosition = 0;
    currentAmount = 0.0f;
    amountStep = 0.0f;
}

void TQReverserX::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount) {
        MBREAKT("unknown parameter called in TQReverserX");
        return;
    }
    value = tqloop::clampParameter(value);
    values[index] = value;
    switch (index) {
    case 0: {
        // The inner max keeps the upper bound at 1 or more when there is no ring, as std::clamp
        // needs ordered bounds.
        const int length = std::clamp(loopSyncLength(value), 1, std::max(ringLength, 1));
        // A length equal to the one in use also cancels a change still waiting.
        pendingLength = length;
        changed = length != loopLength;
        break;
    }
    case 1: xfade = value; break;
    case 2:
        decayFactor = tqloop::decayFactor(value);
        decayStep = tqloop::decayStep(decayFactor, *sysInfo);
        break;
    case 3: applyGate(value); break;
    default: break;
    }
}

int TQReverserX::internalprepare() {
    if (state != 0)
        return 0;
    if (active) {
        // A trigger during playback does not restart the segment; it restores the decay gain at
        // the next boundary.
        retrigger = 1;
        return 1;
    }
    changed = 0;
    const int w = (int)ring.writePosition;
    // The newest recorded cell, or the last of the ring when the write position is 0. blockprocess
    // steps back before it reads, so the first cell heard is the one before.
    readPosition = w > 0 && w < ringLength ? w - 1 : ringLength - 1;
    segmentCounter = 0;
    active = 1;
    crossfadeFraction = xfade;
    decayGain = 1.0f;
    decayStep = tqloop::decayStep(decayFactor, *sysInfo);
    retrigger = 0;
    loopLength = pendingLength;
    if (second)
        waiting = 1;
    return 1;
}

void TQReverserX::unprepare() { active = 0; }

void TQReverserX::recordAlwaysBuffer(float* left, float* right, int frames) {
    if (state == 0)
        ring.write(left, right, frames);
}

void TQReverserX::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    const int n = ringLength;
    // Taken before the write moves it, so that the loop can find the cell of each frame.
    const int firstWrite = (int)ring.writePosition < n ? (int)ring.writePosition : 0;
    ring.write(left, right, frames);
    if (!active)
        return;

    // The wet ramp of TQReverserX2 stands still through its silent frames, the dry one never.
    float wetAmount = currentAmount;
    tqloop::TQLoopDryWetRamp wet(wetAmount, amountStep, frames);
    tqloop::TQLoopDryWetRamp dry(currentAmount, amountStep, frames);

    // The envelope of this block, from the length and crossfade as they are at its start.
    const float length = (float)loopLength;
    // Half the fade goes to each end. Length 1000 and crossfade 0.5 give a rise up to 250, a fall
    // from 750 and a slope of 0.004, so the envelope is 0.5 at both 125 and 875. A fade of 0 gives
    // slope 0 and full level throughout.
    const float fade = crossfadeFraction * length;
    const int rampEnd = (int)(fade / 2.0f);
    const int fallStart = (int)(length - fade / 2.0f);
    const float slope = fade > 0.0f ? 2.0f / fade : 0.0f;

    const float* ringData[2] = {ring.channel[0].data, ring.channel[1].data};
    float* io[2] = {left, right};
    for (int k = 0; k < frames; ++k) {
        dry.next();
        io[0][k] *= dry.dry;
        io[1][k] *= dry.dry;
        if (--readPosition < 0)
            readPosition = n - 1;
        if (!(second && waiting)) {
            wet.next();
            const float w = wet.wet;
            const int c = segmentCounter;
            float e;
            if (c <= fallStart)
                e = c < rampEnd ? w * slope * (float)c : w;
            else
                e = (1.0f - (float)(c - fallStart) * slope) * w;
            for (int ch = 0; ch < 2; ++ch)
                io[ch][k] += ringData[ch][readPosition] * e * decayGain;
        }
        if (++segmentCounter >= loopLength) {
            const int live = (firstWrite + k) % n;  // where this frame's input was written
            // A new length, or the end of the silent segment, starts again from the live input, so
            // the next segment reverses what has just been recorded.
            const bool anchor = changed || (second && waiting);
            if (anchor) {
                loopLength = pendingLength;
                readPosition = live;
                changed = 0;
            } else {
                // Back over the segment just played and on by one more. With length 100, a segment
                // that read cells 199 down to 100 moves to 300, and the next reads 299 down to
                // 200. The wide type keeps the sum from overflowing.
                readPosition = (int)(((long long)readPosition + 2LL * loopLength) % n);
            }
            // The waiting variant starts each segment at full gain; the other keeps decaying
            // across segments until it is retriggered.
            if (second) {
                waiting = 0;
                decayGain = 1.0f;
            } else if (retrigger) {
                decayGain = 1.0f;
                retrigger = 0;
            }
            crossfadeFraction = xfade;
            segmentCounter = 0;
        }
        // Held at 0, because a negative gain would bring the signal back inverted.
        decayGain = std::max(decayGain + decayStep, 0.0f);
    }
}

void TQReverserX::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    // For indexes 2 and 3 the buffer is left as it was, so the caller must not expect a terminated
    // string from this call.
    if (index == 0)
        sizeText(value, out, capacity);
    else if (index == 1)
        std::snprintf(out, capacity, "%3.2f %%", (double)(value * 100.0f));
    // dec and trig have no text
}
