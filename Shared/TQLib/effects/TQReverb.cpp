/*
 * Builds a stereo reverb tail from a mono sum of the input. For each channel eight parallel combs
 * with a low-pass in their feedback are added up and sent through four allpasses in series; the
 * two results are cross-mixed and pass a tone filter. TQReverbCore owns the lines and
 * coefficients, and setParameter calls clock wherever derived gains depend on a changed value.
 * TQReverb adds the block calls: one mixes dry and wet and, when fully dry, clears the lines over
 * several blocks; the other returns the wet signal alone.
 */
#include "effects/TQReverb.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSystemInfo.h"

namespace tqreverb {

// Lengths are in samples and are not scaled to the sample rate: 1116 samples last 25.3 ms at 44100
// Hz but 11.6 ms at 96000 Hz. Each right line is 23 samples longer than its left partner, so the
// channels differ although both get the same input.
const int combsLsize[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int combsRsize[kCombs] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int allpassLsize[kAllpasses] = {556, 441, 341, 225};
const int allpassRsize[kAllpasses] = {579, 464, 364, 248};

// Called with a count of floats, not bytes. freeLines releases with TQDeAlocAligned, so a
// replacement must return memory that function can free.
LineAllocator lineAllocator = TQAlocAlignedFloat;

}  // namespace tqreverb

namespace {

using tqeffect::clamp01;

using tqreverb::kAllpasses;
using tqreverb::kCombs;

constexpr double kToneDamp = 0.89;
// Added to the input of the block paths so that on silence the feedback lines settle at a tiny
// normal value instead of decaying into subnormal numbers, which many processors handle slowly.
constexpr float kOffset = 1e-10f;
constexpr const char* kUnknownParameter = "unknown parameter called in TQBreverb";

// A value whose exponent bits are all zero (a subnormal or a zero) becomes 0.
inline float flushDenormal(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : v;
}

// One channel's view of the network's fields.
struct Channel {
    // Channel objects are filled by position, and several neighbouring fields share a type, so a
    // changed order here would compile and silently swap lines or lengths.
    float* const* comb;
    int* combPos;
    float* combStore;
    const int* combLen;
    float* const* allpass;
    int* allpassPos;
    const int* allpassLen;
};

// The block paths: each index advances (with wrap) before its line is read.
inline float runAdvanceFirst(const Channel& c, float x, float feedback, float dampIn, float dampSt) {
    float sum = 0.0f;
    for (int k = 0; k < kCombs; ++k) {
        int p = c.combPos[k] + 1;
        if (p >= c.combLen[k])
            p = 0;
        c.combPos[k] = p;
        float* line = c.comb[k];
        const float y = line[p];
        // A one-pole low-pass inside the loop: a larger dampSt makes high frequencies die sooner.
        // The sum below takes the undamped y, so damping affects only what is fed back.
        const float store = y * dampIn + c.combStore[k] * dampSt;
        c.combStore[k] = store;
        line[p] = x + store * feedback;
        sum += y;
    }
    float a = sum;
    for (int k = 0; k < kAllpasses; ++k) {
        int p = c.allpassPos[k] + 1;
        if (p >= c.allpassLen[k])
            p = 0;
        c.allpassPos[k] = p;
        float* line = c.allpass[k];
        const float b = line[p];
        // The line must be written while a still holds this stage's input, since the next
        // statement replaces it with the stage's output.
        line[p] = b * 0.5f + a;
        a = b - a;
    }
    return a;
}

// The one-sample path: each line is read at its index before the index advances; values read and
// new comb stores are flushed to 0 when subnormal (this path adds no offset).
inline float runReadFirst(const Channel& c, float x, float feedback, float dampIn, float dampSt) {
    float sum = 0.0f;
    for (int k = 0; k < kCombs; ++k) {
        // Here the stored index names the cell to be used next; in runAdvanceFirst it names the
        // cell used last.
        int p = c.combPos[k];
        float* line = c.comb[k];
        const float y = flushDenormal(line[p]);
        const float store = flushDenormal(y * dampIn + c.combStore[k] * dampSt);
        c.combStore[k] = store;
        line[p] = x + store * feedback;
        if (++p >= c.combLen[k])
            p = 0;
        c.combPos[k] = p;
        sum += y;
    }
    float a = sum;
    for (int k = 0; k < kAllpasses; ++k) {
        int p = c.allpassPos[k];
        float* line = c.allpass[k];
        const float b = flushDenormal(line[p]);
        line[p] = b * 0.5f + a;
        a = b - a;
        if (++p >= c.allpassLen[k])
            p = 0;
        c.allpassPos[k] = p;
    }
    return a;
}

}  // namespace

// ---- core ----

TQReverbCore::TQReverbCore(int effectId, int count, TQSystemInfo& info) : TQEffect(effectId, count, info, nullptr) {
    if (!allocateLines())
        state = 1;
    // The filters are built even when allocation failed, because reset and setParameter
    // dereference them without a check.
    toneL.emplace(info, kToneDamp, &TQBsmallfilter::high);
    toneR.emplace(info, kToneDamp, &TQBsmallfilter::high);
}

TQReverbCore::~TQReverbCore() {
    toneL.reset();
    toneR.reset();
    freeLines();
}

bool TQReverbCore::allocateLines() {
    bool ok = true;
    for (int k = 0; k < kCombs; ++k) {
        combBufR[k] = tqreverb::lineAllocator((unsigned long)tqreverb::combsRsize[k]);
        combBufL[k] = tqreverb::lineAllocator((unsigned long)tqreverb::combsLsize[k]);
        ok = ok && combBufR[k] && combBufL[k];
    }
    for (int k = 0; k < kAllpasses; ++k) {
        allpassBufL[k] = tqreverb::lineAllocator((unsigned long)tqreverb::allpassLsize[k]);
        allpassBufR[k] = tqreverb::lineAllocator((unsigned long)tqreverb::allpassRsize[k]);
        ok = ok && allpassBufL[k] && allpassBufR[k];
    }
    if (!ok) {
        // Some lines may exist at this point. freeLines skips the null ones and sets the others to
        // null, so no half-built set remains.
        freeLines();
        return false;
    }
    // Keeps the manager the lines are enlisted with, so that freeLines withdraws them from the
    // same one. This is set only after every allocation has succeeded.
    linesManager = memoryManager;
    auto enlist = [this](float* line, int length) {
        std::memset(line, 0, (std::size_t)length * sizeof(float));
        // The size is in bytes: a line of 1116 floats is enlisted with 4464.
        if (linesManager)
            linesManager->addResetMemory(line, (unsigned long)length * 4u);
    };
    for (int k = 0; k < kCombs; ++k) {
        enlist(combBufR[k], tqreverb::combsRsize[k]);
        enlist(combBufL[k], tqreverb::combsLsize[k]);
    }
    for (int k = 0; k < kAllpasses; ++k) {
        enlist(allpassBufL[k], tqreverb::allpassLsize[k]);
        enlist(allpassBufR[k], tqreverb::allpassRsize[k]);
    }
    return true;
}

void TQReverbCore::freeLines() {
    auto release = [this](float*& line) {
        if (!line)
            return;
        // The entry goes before the memory does, so the manager is not left with a pointer to a
        // freed line.
        if (linesManager)
            linesManager->eraseFirst(line);
        TQDeAlocAligned(line);
        line = nullptr;
    };
    for (int k = 0; k < kCombs; ++k) {
        release(combBufR[k]);
        release(combBufL[k]);
    }
    for (int k = 0; k < kAllpasses; ++k) {
        release(allpassBufL[k]);
        release(allpassBufR[k]);
    }
    linesManager = nullptr;
}

float TQReverbCore::networkLeft(float x) {
    const Channel c{
        combBufL, combPosL, combStoreL, tqreverb::combsLsize, allpassBufL, allpassPosL, tqreverb::allpassLsize};
    return runAdvanceFirst(c, x, combFeedback, dampInput, dampStore);
}

float TQReverbCore::networkRight(float x) {
    const Channel c{
        combBufR, combPosR, combStoreR, tqreverb::combsRsize, allpassBufR, allpassPosR, tqreverb::allpassRsize};
    return runAdvanceFirst(c, x, combFeedback, dampInput, dampStore);
}

// Runs the left network alone, without inputGain, cross mix or tone filter, and moves only the
// left lines. A caller that wants both channels in step must also call processright once per
// sample.
float TQReverbCore::processleft(float x) { return ready() ? networkLeft(tqeffect::boundedInput(x)) : 0.0f; }

float TQReverbCore::processright(float x) { return ready() ? networkRight(tqeffect::boundedInput(x)) : 0.0f; }

void TQReverbCore::process(float* left, float* right) {
    if (!left || !right)
        return;
    *left = tqeffect::boundedInput(*left);
    *right = tqeffect::boundedInput(*right);
    if (!ready())
        return;
    const float x = (*left + *right) * inputGain;
    const Channel cl{
        combBufL, combPosL, combStoreL, tqreverb::combsLsize, allpassBufL, allpassPosL, tqreverb::allpassLsize};
    const Channel cr{
        combBufR, combPosR, combStoreR, tqreverb::combsRsize, allpassBufR, allpassPosR, tqreverb::allpassRsize};
    const float oL = runReadFirst(cl, x, combFeedback, dampInput, dampStore);
    const float oR = runReadFirst(cr, x, combFeedback, dampInput, dampStore);
    float inL, inR;
    // The wet signal is added to the input at full level: dryGain plays no part in this one-sample
    // call, unlike in TQReverb::blockprocess.
    crossMix(oL, oR, inL, inR);
    *left += wetGain * (float)toneL->step((double)inL);
    *right += wetGain * (float)toneR->step((double)inR);
}

void TQReverbCore::mute() {
    for (int k = 0; k < kCombs; ++k) {
        // The null checks matter because reset reaches this point even after a failed allocation.
        if (combBufL[k])
            std::memset(combBufL[k], 0, (std::size_t)tqreverb::combsLsize[k] * sizeof(float));
        if (combBufR[k])
            std::memset(combBufR[k], 0, (std::size_t)tqreverb::combsRsize[k] * sizeof(float));
        combPosL[k] = combPosR[k] = 0;
        combStoreL[k] = combStoreR[k] = 0.0f;
    }
    for (int k = 0; k < kAllpasses; ++k) {
        if (allpassBufL[k])
            std::memset(allpassBufL[k], 0, (std::size_t)tqreverb::allpassLsize[k] * sizeof(float));
        if (allpassBufR[k])
            std::memset(allpassBufR[k], 0, (std::size_t)tqreverb::allpassRsize[k] * sizeof(float));
        allpassPosL[k] = allpassPosR[k] = 0;
    }
}

void TQReverbCore::reset() {
    for (TQBsmallfilter* f : {&*toneL, &*toneR}) {
        f->clear();
        // The tone frequency also returns to 0 while the stored parameter value stays, so a Cutoff
        // value has to be sent again to take effect.
        f->freq = 0.0;
    }
    mute();
}

void TQReverbCore::clock() {
    // The two gains add up to wetLevel at any width. With wetLevel 1.5, width 0.5 gives 1.125 and
    // 0.375, width 1 gives 1.5 and 0, and width 0 gives 0.75 twice.
    wetDirect = wetLevel * (width / 2.0f + 0.5f);
    wetCross = wetLevel * (0.5f - width / 2.0f);
    // Together the two factors make 1, so the low-pass passes a steady signal unchanged and the
    // loop gain there is just combFeedback.
    dampInput = 1.0f - dampStore;
}

int TQReverbCore::prepare() { return ready() ? 1 : 0; }

void TQReverbCore::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount) {
        MBREAKT(kUnknownParameter);
        return;
    }
    const float v = clamp01(value);
    values[index] = v;
    switch (index) {
    // The range is 0.7 to 0.98. It has to stay below 1, or the combs would not die away.
    case 0: combFeedback = 0.28f * v + 0.7f; break;
    case 1:
        wetLevel = 3.0f * v;
        clock();
        break;
    case 2:
        dampStore = 0.4f * v;
        clock();
        break;
    case 3:
        width = v;
        clock();
        break;
    case 4: {
        // The fourth power spreads the low end over more of the control: 0.5 gives 0.0625. Both
        // filters get the same value, and blockprocessWet relies on that.
        const double c = (double)(v * v * v * v);
        toneL->freq = c;
        toneR->freq = c;
        break;
    }
    default: break;
    }
}

void TQReverbCore::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index > 4 || index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%3.2f %%", (double)(100.0f * value));
}

// ---- TQReverb ----

TQReverb::TQReverb(int effectId, TQSystemInfo& info) : TQReverbCore(effectId, 5, info) {
    width = 0.0f;
    combFeedback = 0.84f;
    wetLevel = 1.0f / 3.0f;
    dampStore = 0.2f;
    clock();
    width = 1.0f;
    clock();
    const float initial[5] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    const char* names[5] = {"Size", "Strength", "Damp", "Width", "Cutoff"};
    dampStore = 0.0f;
    dampInput = 0.0f;
    inputGain = 0.015f;
    reset();
    // Needed after dampInput was set to 0: it becomes 1 - 0 = 1. At 0 the comb stores would stay
    // 0, and each comb would give a single echo without a tail.
    clock();
    // 0 means the lines may hold a tail, -1 that they are cleared; other values belong to a clear
    // in progress.
    clearCount = 0;
    setName("Reverb");
    for (unsigned i = 0; i < 5; ++i)
        defineParameter(i, names[i], initial[i]);
}

void TQReverb::setdrywet(float amount) {
    const float a = clamp01(amount);
    wetGain = a;
    // Amount 0 makes this exactly 1.0, which blockprocess takes as the sign to stop the network
    // and clear the lines.
    dryGain = 1.0f - a;
    dryWet = a * a * a;
}

void TQReverb::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (!ready() || frames < 1 || !left || !right)
        return;
    if (dryGain != 1.0f) {
        // The network is filling the lines again, so the next fully dry block has to start a new
        // clear.
        clearCount = 0;
        const float dry = dryGain, wet = wetGain, gain = inputGain;
        for (int i = 0; i < frames; ++i) {
            const float x = (left[i] + right[i]) * gain + kOffset;
            const float oL = networkLeft(x);
            const float oR = networkRight(x);
            float inL, inR;
            crossMix(oL, oR, inL, inR);
            left[i] = dry * left[i] + wet * (float)toneL->step((double)inL);
            right[i] = dry * right[i] + wet * (float)toneR->step((double)inR);
        }
        return;
    }

    // Fully dry: the signal passes; the lines are cleared a block at a time.
    if (clearCount == -1)
        return;
    if (clearCount == 0) {
        // With 512 frames the count goes 1105, 593, 81 while three blocks clear 512 cells per line
        // each; the fourth finds 81 <= 512 and ends with mute. A block of 2048 gives -431, so the
        // next one ends it.
        clearCount = tqreverb::combsLsize[kCombs - 1] - frames;
        if (clearCount == -1) {  // a block of 1618 frames: no later block would finish the clear
            mute();
            return;
        }
    } else {
        const int before = clearCount;
        clearCount -= frames;
        if (before <= frames) {
            // The running clear cannot reach every position of the longer lines (and fewer the
            // larger the blocks): finish with a full clear so no old tail returns.
            clearCount = -1;
            mute();
            return;
        }
        toneL->step(0.0);
        toneR->step(0.0);
    }
    for (int i = 0; i < frames; ++i) {
        for (int k = 0; k < kCombs; ++k) {
            // The indexes move on as in normal running, starting with the cell due to be read
            // next. If wet returns before the clear ends, the cells still filled come out at their
            // usual time.
            if (++combPosL[k] >= tqreverb::combsLsize[k])
                combPosL[k] = 0;
            combBufL[k][combPosL[k]] = 0.0f;
            if (++combPosR[k] >= tqreverb::combsRsize[k])
                combPosR[k] = 0;
            combBufR[k][combPosR[k]] = 0.0f;
        }
        for (int k = 0; k < kAllpasses; ++k) {
            if (++allpassPosL[k] >= tqreverb::allpassLsize[k])
                allpassPosL[k] = 0;
            allpassBufL[k][allpassPosL[k]] = 0.0f;
            if (++allpassPosR[k] >= tqreverb::allpassRsize[k])
                allpassPosR[k] = 0;
            allpassBufR[k][allpassPosR[k]] = 0.0f;
        }
    }
}

void TQReverb::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (!ready() || frames < 1 || !left || !right)
        return;
    // Reading one filter is enough, as both share their frequency. At 0 the filters are bypassed
    // and keep their state; the output replaces the input without wetGain or dryGain.
    const bool filtered = toneL->freq != 0.0;
    for (int i = 0; i < frames; ++i) {
        const float x = (left[i] + right[i]) * inputGain + kOffset;
        const float oL = networkLeft(x);
        const float oR = networkRight(x);
        float inL, inR;
        crossMix(oL, oR, inL, inR);
        if (filtered) {
            left[i] = (float)toneL->step((double)inL);
            right[i] = (float)toneR->step((double)inR);
        } else {
            left[i] = inL;
            right[i] = inR;
        }
    }
}
