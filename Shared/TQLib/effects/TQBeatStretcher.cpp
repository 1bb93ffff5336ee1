/*
 * Stretches the last gated eight beats by replaying them as crossfaded grains. Input continually
 * fills a ring of P samples; a new nonzero "Gate" value copies that ring to the front of the
 * record buffers, starts recording the region behind it and sets the reader to the region's start.
 * Each piece of a block is then recorded, fed to the ring and, while the gate is on, replaced by a
 * mix of dry input and grains. blockcontinuescall() does only the input half. All of this rests on
 * pieceLength(), which returns 0 and so leaves the effect idle while the buffers are not usable.
 */
#include "effects/TQBeatStretcher.h"

#include <algorithm>
#include <cstring>

#include "effects/TQLooperBase.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

// In samples, whatever the rate.
constexpr int kShortestGrain = 1760;
constexpr float kPrerollAt44k = 5512.0f;
// Tied to the factor 0.01 in processPiece(): 100 samples times 0.01 make one full fade.
constexpr int kRegateFade = 100;
// Record buffers longer than this are not allocated (eight beats below 2 BPM at 196 kHz).
constexpr double kMaxRecord = 67108864.0;

// L: eight beats, truncated; 0 when that is no usable length.
int regionLengthOf(const TQSystemInfo& info) {
    // At 120 BPM and 44.1 kHz this is 8 * 22050 = 176400 samples. The negated test below also
    // turns away a value that is not a number.
    const double region = 8.0 * (double)info.samplesPerBeat;
    if (!(region >= 1.0 && region <= kMaxRecord))
        return 0;
    return (int)region;
}

// P: an eighth of a second at 44.1 kHz, scaled by the rate.
int prerollOf(const TQSystemInfo& info) { return (int)(kPrerollAt44k * info.rateRatio); }

}  // namespace

// ---- grain reader ----

void TQGrainRead::startGrain(unsigned start) {
    // The knobs are read through the source pointers only here, so a change waits for the next
    // grain and cannot disturb a crossfade under way.
    grainStart = start;
    stretch = *stretchSource;
    grainLength = (unsigned)*grainLengthSource;
    // Between 3 and grainLength - 1 for grains of 4 samples or more, so the fade never divides by
    // 0 nor covers the whole grain. A grain of 5512 with fade 0.28 gives 1545.
    fadeLength = (unsigned)((float)(grainLength - 4) * *fadeSource + 3.0f);
    // The next grain begins stretch times one grain further on: with 5512 and 0.6 the reader plays
    // 5512 samples but advances 3307. At 0 it repeats the same grain.
    nextStart = (unsigned)((double)grainLength * (double)stretch + (double)start);
}

void TQGrainRead::blockProcess(float* outL, float* outR, int frames) {
    const unsigned end = regionStart + regionLength;
    for (int i = 0; i < frames; ++i) {
        // Past the region's end, reading loops back to its start with a fresh grain.
        unsigned p = grainStart + grainPos;
        if (p >= end) {
            grainPos = 0;
            startGrain(regionStart);
            p = regionStart;
        }
        const float aL = sourceL[p];
        const float aR = sourceR[p];
        if (grainPos >= grainLength - fadeLength) {
            // The last fadeLength samples blend into those that lead up to the next grain.
            const unsigned r = grainLength - grainPos;
            // The weight rises from 0 to just under 1 as r counts down from fadeLength to 1.
            const float w = (float)(fadeLength - r) / (float)fadeLength;
            // The last sample blended in is nextStart - 1, so the next grain continues it without
            // a jump. For a grain near the region's start j reaches back in front of the region,
            // which is why the preroll is there and why a grain may not be longer than P.
            const unsigned j = nextStart - r;
            outL[i] = aL * (1.0f - w) + sourceL[j] * w;
            outR[i] = aR * (1.0f - w) + sourceR[j] * w;
        } else {
            outL[i] = aL;
            outR[i] = aR;
        }
        if (++grainPos >= grainLength) {
            grainPos = 0;
            startGrain(nextStart);
        }
    }
}

// ---- stretcher ----

TQBeatStretcher::TQBeatStretcher(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQEffect(effectId, 4, info, sync ? sync : getDefaultPowerSyncList()) {
    // Beyond the end of any region that fits in kMaxRecord, so a read from this position would
    // restart at the region's start.
    reader.grainStart = 100000000;
    for (TQArray<float>* a : {&recL, &recR, &ringL, &ringR})
        tqloop::setupArray(*a, memoryManager, true, true);
    for (TQArray<float>* a : {&scratchL, &scratchR})
        tqloop::setupArray(*a, memoryManager, false, true);
    gateValue = 0.0f;
    prepared = false;
    setName("Stretcher");
    // Needed before the parameters are sent: applyGrainSize() computes from it.
    prerollLength = prerollOf(info);
    regionSamples = regionLengthOf(info);
    recording = 0;
    defineParameter(0, "Amount", 0.6f);
    defineParameter(1, "Grainsize", 1.0f);
    defineParameter(2, "XFade", 0.2f);
    defineParameter(3, "Gate", 0.5f);
    // "Gate" is left out: 0.5 differs from gateValue 0 and would trigger internalprepare() before
    // the buffers exist.
    for (unsigned i = 0; i < 3; ++i)
        setParameter(i, defaults[i]);

    reader.stretchSource = &stretchFactor;
    reader.grainLengthSource = &grainSamples;
    reader.fadeSource = &fadeFraction;
    // Twelve beats leave room for tempo changes; never less than the region and its margins.
    const double twelveBeats = 12.0 * (double)info.samplesPerBeat + prerollLength;
    const double needed = (double)regionSamples + 2.0 * prerollLength;
    const double record = std::max(twelveBeats, needed);
    const bool scratchOk =
        tqloop::allocArrays({&scratchL, &scratchR}, (unsigned long)std::max(1, info.controlLengthInt));
    if (regionSamples > 0 && record <= kMaxRecord) {
        tqloop::allocArrays({&recL, &recR}, (unsigned long)record);
        tqloop::allocArrays({&ringL, &ringR}, (unsigned long)prerollLength);
    }
    fitArrays();
    // Keeps the reason fitArrays() may already have stored: 1 means memory was not obtained, 3
    // that the lengths are not usable.
    if (!scratchOk && state == 0)
        state = 1;
    reset();
    registerWithTempoManager();
}

void TQBeatStretcher::fitArrays() {
    // The record holds P samples of preroll, the region and P samples of headroom: 5512 + 176400 +
    // 5512 = 187424 at 120 BPM and 44.1 kHz.
    const int p = prerollLength, l = regionSamples;
    if (l <= 0 || p <= 0 || (double)l + 2.0 * p > kMaxRecord) {
        state = 3;
        return;
    }
    // One preroll of headroom behind the region, for reads that run past its end.
    const unsigned long record = (unsigned long)l + 2ul * (unsigned long)p;
    const bool ok =
        recL.resize(record) && recR.resize(record) && ringL.resize((unsigned long)p) && ringR.resize((unsigned long)p);
    // The reader keeps plain copies of these pointers, so they are renewed after every resize. If
    // one failed, state 1 keeps them from being used.
    reader.sourceL = recL.data;
    reader.sourceR = recR.data;
    reader.regionStart = (unsigned)p;
    reader.regionLength = (unsigned)l;
    state = ok ? 0 : 1;
}

// Returns the longest run that may be handled at once, or 0 if nothing may be touched. Scratch
// limits it because the grains are rendered there, P because feedRing() wraps no more than once.
int TQBeatStretcher::pieceLength() const {
    if (state != 0 || !scratchL.data || !scratchR.data || !recL.data || !recR.data || !ringL.data || !ringR.data)
        return 0;
    const unsigned long long record = (unsigned long long)regionSamples + 2ull * (unsigned long long)prerollLength;
    if (recL.capacity < record || recR.capacity < record || ringL.capacity < (unsigned long long)prerollLength ||
        ringR.capacity < (unsigned long long)prerollLength)
        return 0;
    const unsigned long long scratch = std::min(scratchL.capacity, scratchR.capacity);
    return (int)std::min<unsigned long long>(scratch, (unsigned long long)prerollLength);
}

void TQBeatStretcher::applyGrainSize() {
    const int p = prerollLength;
    // With P = 5512, "Grainsize" 0 gives 1760 samples, 0.5 gives 3636 and 1 gives 5512.
    int samples = (int)((float)(p - kShortestGrain) * values[1]) + kShortestGrain;
    // Below about 14.1 kHz P is shorter than the shortest grain: grains never outgrow the ring.
    if (samples > p)
        samples = p;
    grainSamples = samples;
}

void TQBeatStretcher::setParameter(unsigned index, float value) {
    if (index >= 4) {
        MBREAKT("unknown parameter called in TQBeatStretcher");
        return;
    }
    const float v = tqloop::clampParameter(value);
    values[index] = v;
    switch (index) {
    case 0: stretchFactor = v; break;
    case 1: applyGrainSize(); break;
    // The fade covers 10% to 100% of a grain; 0.2 becomes 0.28.
    case 2: fadeFraction = 0.9f * v + 0.1f; break;
    case 3:
        // Only a change acts. Going from one nonzero value to another, such as 0.5 to 0.7, starts
        // a new recording; sending the same value again does nothing.
        if (v != gateValue) {
            if (v == 0.0f)
                unprepare();
            else
                internalprepare();
            gateValue = v;
        }
        break;
    default: break;
    }
}

int TQBeatStretcher::internalprepare() {
    if (pieceLength() == 0)
        return 0;
    const int p = prerollLength;
    // Recording and playback start together. With "Amount" at most 1 the reader moves no faster
    // than the recorder, so it finds fresh samples as long as each piece is recorded before it is
    // read.
    recording = 1;
    recPos = p;
    reader.grainPos = 0;
    reader.stretch = stretchFactor;
    reader.grainLength = (unsigned)grainSamples;
    reader.fadeLength = (unsigned)((float)(grainSamples - 4) * fadeFraction + 3.0f);
    reader.grainStart = reader.regionStart;
    reader.nextStart = (unsigned)((double)reader.regionStart + (double)grainSamples * (double)stretchFactor);
    // The ring, oldest sample first, becomes the first P samples of the record buffers.
    const int pos = ringPos < p ? ringPos : p;
    // With P = 5512 and pos = 1000, the 4512 samples from 1000 on come first, then the 1000 at the
    // front. A full ring (pos equal to P) is copied in one go.
    const std::size_t older = (std::size_t)(p - pos);
    std::memcpy(recL.data, ringL.data + pos, older * sizeof(float));
    std::memcpy(recR.data, ringR.data + pos, older * sizeof(float));
    std::memcpy(recL.data + older, ringL.data, (std::size_t)pos * sizeof(float));
    std::memcpy(recR.data + older, ringR.data, (std::size_t)pos * sizeof(float));
    // prepared still holds the state before this gate, so it must be tested before it is set: only
    // a gate during playback has old output to fade from.
    fadeCount = prepared ? kRegateFade : 0;
    prepared = true;
    return 1;
}

int TQBeatStretcher::prepare() { return internalprepare(); }

// Stops playback only; a recording under way runs on to its end.
void TQBeatStretcher::unprepare() { prepared = false; }

void TQBeatStretcher::setdrywet(float amount) { wetGain = tqloop::clampParameter(amount); }

void TQBeatStretcher::clock() {
    // Spreads the way to the wet amount over the control interval. A negligible step snaps to the
    // target, which also gives processPiece() the exact 0 it tests for.
    const float step = (wetGain - curAmount) * sysInfo->controlLengthInv;
    if (step > -1e-7f && step < 1e-7f) {
        amountStep = 0.0f;
        curAmount = wetGain;
    } else {
        amountStep = step;
    }
}

void TQBeatStretcher::reset() {
    // Positions and mix only: the recorded audio and the gate stay as they are, and the wet amount
    // ramps up again from 0 after the next clock().
    ringPos = 0;
    curAmount = 0.0f;
    lastOutL = lastOutR = 0.0f;
    fadeCount = 0;
}

void TQBeatStretcher::nullbuffer() { tqloop::zeroArrays({&recL, &recR, &ringL, &ringR}); }

void TQBeatStretcher::onBPMChange() {
    const int l = regionLengthOf(*sysInfo);
    const int p = prerollOf(*sysInfo);
    if (l == regionSamples && p == prerollLength)
        return;
    const bool newPreroll = p != prerollLength;
    regionSamples = l;
    prerollLength = p;
    // A smaller P can leave the write position past the end of the new ring.
    if (++ringPos >= p)
        ringPos = 0;
    fitArrays();
    // A change of tempo alone keeps P, so the grain being played goes on and only the region's end
    // moves.
    if (newPreroll) {
        // Grains and the region start follow P; a playing reader starts over at the region.
        applyGrainSize();
        if (prepared && state == 0) {
            reader.grainPos = 0;
            reader.grainStart = reader.regionStart;
            reader.grainLength = (unsigned)grainSamples;
            reader.fadeLength = (unsigned)((float)(grainSamples - 4) * fadeFraction + 3.0f);
            reader.stretch = stretchFactor;
            reader.nextStart = (unsigned)((double)reader.regionStart + (double)grainSamples * (double)stretchFactor);
        }
    }
}

void TQBeatStretcher::onSRATEChange() {
    onBPMChange();
    // Cleared after the resize, so audio taken at the old rate is not replayed at the new one.
    nullbuffer();
}

void TQBeatStretcher::record(const float* left, const float* right, int frames) {
    // Recording runs once: reaching the limit clears the flag, and the next internalprepare() sets
    // it again.
    const int limit = regionSamples + prerollLength - 1;
    for (int i = 0; i < frames; ++i) {
        const int pos = recPos + i;
        if (pos >= limit) {  // a region shortened meanwhile
            recPos = pos;
            recording = 0;
            return;
        }
        recL.data[pos] = left[i];
        recR.data[pos] = right[i];
        if (pos + 1 >= limit) {
            recPos = pos + 1;
            recording = 0;
            return;
        }
    }
    recPos += frames;
}

void TQBeatStretcher::feedRing(const float* left, const float* right, int frames) {
    const int p = prerollLength;
    const int pos = ringPos < p ? ringPos : p;
    // With P = 5512, pos = 5000 and 1000 frames, 512 go to the end and 488 to the front, leaving
    // ringPos at 488. frames must not exceed P, or the second copy would run past the ring;
    // pieceLength() sees to that.
    const int n = std::min(p - pos, frames);
    std::memcpy(ringL.data + pos, left, (std::size_t)n * sizeof(float));
    std::memcpy(ringR.data + pos, right, (std::size_t)n * sizeof(float));
    ringPos = pos + n;
    const int rest = frames - n;
    if (rest > 0) {
        std::memcpy(ringL.data, left + n, (std::size_t)rest * sizeof(float));
        std::memcpy(ringR.data, right + n, (std::size_t)rest * sizeof(float));
        ringPos = rest;
    }
}

void TQBeatStretcher::blockcontinuescall(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    const int piece = pieceLength();
    if (piece == 0 || frames < 1 || !left || !right)
        return;
    // Keeps the preroll and a running recording up to date without mixing in any grains.
    for (int done = 0; done < frames; done += piece) {
        const int n = std::min(piece, frames - done);
        if (recording == 1)
            record(left + done, right + done, n);
        feedRing(left + done, right + done, n);
    }
}

void TQBeatStretcher::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    const int piece = pieceLength();
    if (piece == 0 || frames < 1 || !left || !right)
        return;
    for (int done = 0; done < frames; done += piece)
        processPiece(left + done, right + done, std::min(piece, frames - done));
}

void TQBeatStretcher::processPiece(float* left, float* right, int frames) {
    // Both copies must be taken before the dry gain below scales the same buffers in place.
    if (recording == 1)
        record(left, right, frames);
    feedRing(left, right, frames);
    // With the gate off the input passes at full level, whatever the wet amount.
    if (!prepared)
        return;

    tqloop::TQLoopDryWetRamp dryRamp(curAmount, amountStep, frames);
    // Copied before the first loop advances it, so dry and wet follow the same ramp sample by
    // sample.
    tqloop::TQLoopDryWetRamp wetRamp = dryRamp;
    for (int i = 0; i < frames; ++i) {
        dryRamp.next();
        left[i] *= dryRamp.dry;
        right[i] *= dryRamp.dry;
    }

    float* sL = scratchL.data;
    float* sR = scratchR.data;
    std::memset(sL, 0, (std::size_t)frames * sizeof(float));
    std::memset(sR, 0, (std::size_t)frames * sizeof(float));
    reader.blockProcess(sL, sR, frames);

    if (fadeCount > 0) {
        // From the last output before the re-gate into the new grains.
        for (int i = 0; i < frames && fadeCount > 0; ++i) {
            // Counted down first, so the old output's share starts at 0.99 and ends at 0. The fade
            // may span several pieces.
            --fadeCount;
            const float f = (float)fadeCount * 0.01f;
            sL[i] = sL[i] * (1.0f - f) + lastOutL * f;
            sR[i] = sR[i] * (1.0f - f) + lastOutR * f;
        }
    } else {
        // Not updated during a fade, which needs a steady value to start from.
        lastOutL = sL[frames - 1];
        lastOutR = sR[frames - 1];
    }

    // Once the mix has settled at full wet, the grains pass at exactly 1.
    const bool fullWet = curAmount >= 1.0f && amountStep == 0.0f;
    for (int i = 0; i < frames; ++i) {
        wetRamp.next();
        const float g = fullWet ? 1.0f : wetRamp.wet;
        left[i] += sL[i] * g;
        right[i] += sR[i] * g;
    }
}

void TQBeatStretcher::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    switch (index) {
    case 0:
    case 2: tqloop::percentText(value, out, capacity); break;
    case 1: tqloop::bipolarPercentText(value, out, capacity); break;
    default: break;  // Gate and unknown indices leave the text as it is
    }
}

void TQBeatStretcher::fillParamMenu(unsigned, std::vector<std::string>&) const {}
