// The reverb section and the effect chain's place in the block: coefficients once per control
// block, filter -> reverb -> delay every sample, and the lines the sample-rate set-up sizes.
#include "Plugin/effects/TQUniClientReverb.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQDSPHelpers.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

// The reverb's lines in the order the state block declares them: 36 rate-sized lines in 18
// groups, then the 20 lines of the "Reverb" algorithm's predelays, diffusers and tank allpasses.
constexpr int kReverbLines = 56;
constexpr int kFixedFirst = 36;
constexpr int32_t kFixedBase = 22000;

void collectReverbLines(TQReverbBlock& r, TQArray<float>* out[kReverbLines]) {
    int n = 0;
    for (auto& a : r.group1)
        out[n++] = &a;
    for (auto& a : r.group2)
        out[n++] = &a;
    for (auto& a : r.group3)
        out[n++] = &a;
    for (auto& a : r.group4)
        out[n++] = &a;
    for (auto& a : r.group5)
        out[n++] = &a;
    for (auto& a : r.group6)
        out[n++] = &a;
    for (auto& a : r.group7)
        out[n++] = &a;
    for (auto& a : r.group8)
        out[n++] = &a;
}

}  // namespace

void TQUniClient::effectsSetup() {
    const float r = sysInfo.sampleRate;
    TQArray<float>* lines[kReverbLines];
    collectReverbLines(state.reverb, lines);

    // The predelay, diffuser and tank allpass lines grow with the rate so that every delay the
    // sizes ask for stays inside them (they hold 22000 samples up to 44.1 kHz).
    const int32_t fixedWant = std::max(kFixedBase, (int32_t)((float)kFixedBase * r / 44100.0f));
    int32_t fixedLength = fixedWant;
    for (int i = 0; i < 20; ++i) {
        sizeArray(*lines[kFixedFirst + i], fixedWant);
        fixedLength = std::min<int32_t>(fixedLength, (int32_t)lines[kFixedFirst + i]->size);
    }
    float* fixed[20];
    for (int i = 0; i < 20; ++i)
        fixed[i] = lines[kFixedFirst + i]->data;
    const int32_t tankLength = std::min(rate.reverbGroupLength[0], rate.reverbGroupLength[1]);
    reverbFx.tank.prepare(r, rate.reverbShelfCoefs, rate.reverbLfoStep, rate.reverbAllpassCoef);
    reverbFx.tank.bindLines(fixed, fixedLength, lines[0]->data, lines[1]->data, tankLength);

    // "Spring": per branch the three chain stages, entry delay, branch delay and allpasses 1 to 3.
    static constexpr int kSpringGroups[2][8] = {{2, 2, 2, 3, 4, 7, 5, 6}, {8, 8, 8, 9, 10, 13, 11, 12}};
    static constexpr int kSpringLines[2][8] = {{2, 3, 4, 6, 7, 10, 8, 9}, {11, 12, 13, 15, 16, 19, 17, 18}};
    TQSpringLine spring[2][TQReverbSpring::kLinesPerBranch];
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < TQReverbSpring::kLinesPerBranch; ++k)
            spring[b][k] = {lines[kSpringLines[b][k]]->data, rate.reverbGroupLength[kSpringGroups[b][k]]};
    reverbFx.spring.prepare(r, rate.springHighPass);
    reverbFx.spring.bindLines(spring);

    // "Shimmer": allpasses of group A (lines 20..23) and B (24..27), group A's main lines, the
    // pitch rings.
    float* allpass[8];
    float* mainA[4];
    float* pitch[4];
    for (int k = 0; k < 4; ++k) {
        allpass[2 * k] = lines[20 + k]->data;
        allpass[2 * k + 1] = lines[24 + k]->data;
        mainA[k] = lines[28 + k]->data;
        pitch[k] = lines[32 + k]->data;
    }
    reverbFx.shimmer.prepare(r, rate.shimmerHighPass);
    reverbFx.shimmer.bindLines(allpass, std::min(rate.reverbGroupLength[14], rate.reverbGroupLength[15]), mainA,
                               rate.reverbGroupLength[16], pitch, rate.reverbGroupLength[17]);
}

void TQUniClient::setReverbParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    TQReverbState& s = reverbFx;
    const float sizeGlideBlocks = 22.0f * sysInfo.controlStepsPerMs;
    switch (index) {
    case kParamRevSize:
        tqRelaxedStore(s.sizeClamped, std::clamp(v, 0.0f, 1.0f));
        s.sizeScaled = 0.2f + 0.8f * s.sizeClamped;
        s.tank.setSize(s.sizeScaled, sizeGlideBlocks);
        s.spring.setSize(s.sizeScaled, sysInfo.controlStepsPerMs);
        s.shimmer.setSize(s.sizeScaled, sysInfo.noteFrequencies, sysInfo.controlStepsPerMs);
        break;
    case kParamRevColor:
        s.tank.setColor(v);
        s.spring.setColor(v);
        s.shimmer.setColor(v, sysInfo.controlStepsPerMs);
        break;
    case kParamRevTail:
        s.tank.setTail(v, sysInfo.noteFrequencies);
        s.spring.setTail(v, sysInfo.noteFrequencies);
        s.shimmer.setTail(v, sysInfo.noteFrequencies);
        break;
    case kParamReverbModeMenu:
        r->stepped = v;
        r->step = tqTruncInt(v);
        setParameter(kCmdReverbAlgorithm, v);
        break;
    default: break;
    }
}

void TQUniClient::reverbControl() {
    TQReverbState& s = reverbFx;
    s.amount.setTarget(std::sin(grains.destinations[10] * kHalfPi), 9.0f * sysInfo.controlStepsPerMs);
    if (s.amount.advance()) {
        const float v = s.amount.current;
        s.oneMinus = 1.0f - v;
        s.dryAngle = s.oneMinus * kHalfPi;
        s.dryTarget = std::sin(s.dryAngle);
        s.wetAngle = v * kHalfPi;
        s.wetTarget = std::sin(s.wetAngle);
    }
    ramps.aim(TQEffectSlots::kSend, s.amount.current);
    switch (knobs.reverbAlgorithm) {
    case 0: s.tank.control(sysInfo.controlStepsPerMs); break;
    case 1: s.spring.control(sysInfo.controlStepsPerMs); break;
    case 2: s.shimmer.control(sysInfo.controlStepsPerMs); break;
    default: break;
    }
    ramps.aim(TQEffectSlots::kReturn, knobs.reverbReturnTarget);
    ramps.aim(TQEffectSlots::kInsertDry, s.dryTarget);
    ramps.aim(TQEffectSlots::kInsertWet, s.wetTarget);
}

void TQUniClient::reverbAudio(float& left, float& right) { tqstages::reverb(*this, left, right); }

void TQUniClient::effectControl() {
    filterControl();
    reverbControl();
    delayControl();
}

void TQUniClient::effectAudio(float& left, float& right) { tqstages::effects(*this, left, right); }

namespace {

// Lines per rate-sized group, groups 1 to 18, and each group's length at 44.1 kHz.
constexpr int kGroupLines[18] = {1, 1, 4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 4, 4, 4, 4};
constexpr float kGroupBase[18] = {22000.0f,  22000.0f, 4410.0f,  44100.0f, 44100.0f, 192000.0f,
                                  192000.0f, 44100.0f, 4410.0f,  44100.0f, 44100.0f, 192000.0f,
                                  192000.0f, 44100.0f, 44100.0f, 44100.0f, 44100.0f, 192000.0f};

}  // namespace

// The reverb's part of the sample-rate set-up: the "Reverb" shelf, LFO and quadrature constants,
// the "Spring" and "Shimmer" feedback high-passes and the rate-sized line groups (group 18: the
// power-of-two pitch rings). effectsSetup binds them.
void TQUniClient::reverbRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    TQReverbTank::rateConstants(rateUsed, d.reverbShelfCoefs, d.reverbLfoStep, d.reverbAllpassCoef);

    TQArray<float>* lines[kReverbLines] = {};
    {
        int n = 0;
        state.forEachReverbArray([&](TQArray<float>& a) { lines[n++] = &a; });
    }
    const float r = rateUsed * 2.2675737e-5f;
    int at = 0;
    // The algorithms keep their own write positions (bindLines resets those past a new length).
    for (int g = 0; g <= 16; at += kGroupLines[g], ++g) {
        int32_t& length = d.reverbGroupLength[g];
        for (int i = 0; i < kGroupLines[g]; ++i) {
            int32_t len = 0, pos = 0;
            sizeGroup(lines[at + i], 1, (int32_t)(kGroupBase[g] * r), len, pos);
            length = i == 0 ? len : std::min(length, len);
        }
    }
    TQReverbSpring::highPassConstants(rateUsed, d.springHighPass);

    // The pitch rings: no write position is reset.
    const int32_t n = nextPow2((int32_t)(192000.0f * r));
    int32_t usable = n;
    for (int i = 0; i < kGroupLines[17]; ++i) {
        TQArray<float>& a = *lines[at + i];
        sizeArray(a, n);
        if ((int32_t)a.size < usable)
            usable = 0;  // a ring that could not grow is not used
    }
    d.reverbGroupLength[17] = usable;
    d.shimmerMask = usable > 0 ? usable - 1 : 0;
    TQReverbShimmer::highPassConstants(rateUsed, d.shimmerHighPass);
}
