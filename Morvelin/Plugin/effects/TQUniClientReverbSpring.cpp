/*
 * Turns the mono sum of the input into a stereo spring reverb, one sample per process() call. The
 * sum, less branch A's feedback, runs through a diffuser chain and entry delay, meets branch B's
 * feedback at a junction, then runs through a second chain and delay towards the outputs. The
 * setters and control() work out coefficients and ramp targets, and process() moves the ramps and
 * the audio state. prepare() has to precede setSize() and setColor(), which fold the rate into
 * their results, and process() stays silent until bindLines() has supplied every line.
 */
#include "Plugin/effects/TQUniClientReverbSpring.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQEngineHelpers.h"

namespace {

// Delays in samples, not scaled by the rate; the two rows differ only in the third stage.
constexpr float kStageDelay[2][3] = {{36.771885f, 45.036781f, 55.159275f}, {36.771885f, 45.036781f, 67.556931f}};
constexpr float kStageCoef[2] = {0.5f, 0.7f};
// The branch allpasses 2 and 3 in samples per sample of branch length, as at 44.1 kHz: the
// lengths follow the rate once, through the branch length.
constexpr float kAp2Factor = 44.1f * 0.190983f;
constexpr float kAp3Factor = 44.1f * 0.618034f * 0.190983f;

inline void advance(int32_t& p, int32_t n) {
    if (++p >= n)
        p = 0;
}

}  // namespace

void TQReverbSpring::prepare(float r, const float highPass[2]) {
    rate = r;
    hpInv = highPass[0];
    hpTm1 = highPass[1];
}

void TQReverbSpring::bindLines(const TQSpringLine lines[2][kLinesPerBranch]) {
    linesBound = true;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < kLinesPerBranch; ++k) {
            line[b][k] = lines[b][k];
            if (pos[b][k] >= line[b][k].length)
                pos[b][k] = 0;
            if (!line[b][k].data || line[b][k].length <= 0)
                linesBound = false;
        }
}

// Size acts in decibels: at 1 the exponent is -32.765438 / 20, so L1 is about 0.023 s. A and B
// split it and add up to L1; at 44.1 kHz the glides then aim at about 627 and 387 samples.
void TQReverbSpring::recomputeFromSize(float controlStepsPerMs) {
    const float sigma = size.current;
    L1 = std::pow(10.0f, (6.0f * sigma - 6.0f - 32.765438f) / 20.0f);
    A = 0.618034f * L1;
    B = 0.381966f * L1;
    decay();
    const float blocks = 16.0f * controlStepsPerMs;
    lengthGlide[0].setTarget(A * rate, blocks);
    lengthGlide[1].setTarget(B * rate, blocks);
}

// G is close to exp(-2 pi L1 / K): K = 1 and L1 = 0.023 give about 0.865. It has to be redone
// whenever K or L1 changes, or the gain would belong to the old tail or length.
void TQReverbSpring::decay() {
    const float rho = K / L1;
    const float x = -6.2831855f / rho;
    G = x <= 0.0f ? std::exp2(1.4425454f * x) : 1.0f;
    // The square root of G, as 0.3465736 / 0.6931472 is one half; a G that underflowed to 0 skips
    // the logarithm.
    h = G > 0.0f ? std::exp(std::log(G) / 0.6931472f * 0.3465736f) : 0.0f;
}

void TQReverbSpring::setSize(float s, float controlStepsPerMs) {
    size.setTarget(s, 32.0f * controlStepsPerMs);
    recomputeFromSize(controlStepsPerMs);
}

void TQReverbSpring::setTail(float t, const TQValueDelta* notes) {
    K = tqNoteTableAt(notes, 12.0f + 48.0f * t) / notes[36].value;
    decay();
}

// Maps k = 0..1 to notes 80..130, about 831 Hz to 14.9 kHz, for both the feedback low-pass and the
// output band-pass. A new rate needs this call again.
void TQReverbSpring::setColor(float k) {
    const float n = 50.0f * k + 80.0f;
    const float f = 8.1757994f * std::exp2(0.08333324f * n);
    const float t = tqTanSeries(f * 3.14159f / rate, 1.333333f);
    lpT = t;
    lpInv = 1.0f / (1.0f + t);
    lpTm1 = t - 1.0f;
    const float T = std::tan(f * 3.1415927f / rate);
    const float kb = 0.5962057f;
    const float T2 = T * T;
    bpT = T;
    bpNorm = 1.0f / (1.0f + kb * T + T2);
    bpA1 = 2.0f * (T2 - 1.0f);
    bpA2 = T2 + 1.0f - kb * T;
}

// The order matters: size first, then branch length, then the allpass delays from the length just
// advanced. Allpasses 2 and 3 glide again towards that length, while allpass 1 follows at half of
// it. A length of 100 leads to 50, about 842 and about 521 samples.
void TQReverbSpring::control(float controlStepsPerMs) {
    if (size.advance())
        recomputeFromSize(controlStepsPerMs);
    const float blocks = 16.0f * controlStepsPerMs;
    for (int b = 0; b < 2; ++b) {
        lengthGlide[b].advance();
        const float l = lengthGlide[b].current;
        ap2Glide[b].setTarget(kAp2Factor * l, blocks);
        ap3Glide[b].setTarget(kAp3Factor * l, blocks);
        ap2Glide[b].advance();
        ap3Glide[b].advance();
        TQSampleRamp* r = ramp + 4 * b;
        r[kLength].aim(l);
        r[kAp1].aim(0.5f * l);
        r[kAp2].aim(ap2Glide[b].current);
        r[kAp3].aim(ap3Glide[b].current);
    }
}

// High-pass, low-pass, then the gain h. fbV and fbU carry the filter states, so call this once per
// branch and sample.
float TQReverbSpring::feedback(int b, float e) {
    const float v = (e - hpTm1 * fbV[b]) * hpInv;
    const float high = v - fbV[b];
    const float u = (high - lpTm1 * fbU[b]) * lpInv;
    const float out = lpT * (u + fbU[b]) * h;
    fbV[b] = v;
    fbU[b] = u;
    return out;
}

// Three pipelined allpass stages: each stage takes the previous stage's output of the last sample.
float TQReverbSpring::chain(int b, float x) {
    const float a = kStageCoef[b];
    // Copied first because the loop overwrites stagePrevOut; reading that directly would run all
    // three stages within one sample.
    float in[3] = {x, stagePrevOut[b][0], stagePrevOut[b][1]};
    for (int k = 0; k < 3; ++k) {
        TQSpringLine& l = line[b][k];
        const float out = a * in[k] + stagePrevRead[b][k];
        l.data[pos[b][k]] = in[k] - a * out;
        stagePrevRead[b][k] = tqLineReadFloor(l.data, l.length, pos[b][k], kStageDelay[b][k]);
        advance(pos[b][k], l.length);
        stagePrevOut[b][k] = out;
    }
    return stagePrevOut[b][2];
}

float TQReverbSpring::branch(int b, float x) {
    static constexpr float kCoef[3] = {0.17f, 0.5f, 0.5f};
    const TQSampleRamp* r = ramp + 4 * b;
    // Reordered to 1, 2, 3, since the ramp bank keeps allpass 3 before allpass 2.
    const float delays[3] = {r[kAp1].value, r[kAp2].value, r[kAp3].value};
    for (int k = 0; k < 3; ++k) {
        TQSpringLine& l = line[b][kBranchAp + k];
        int32_t& p = pos[b][kBranchAp + k];
        const float out = kCoef[k] * x + apPrevRead[b][k];
        l.data[p] = x - kCoef[k] * out;
        apPrevRead[b][k] = tqLineReadFloor(l.data, l.length, p, delays[k]);
        advance(p, l.length);
        x = out;
    }
    TQSpringLine& d = line[b][kDelay];
    int32_t& p = pos[b][kDelay];
    d.data[p] = x;
    const float e = tqLineReadFromOlder(d.data, d.length, p, r[kLength].value);
    advance(p, d.length);
    return e;
}

// The long lines' read and write streams move one sample per sample; every eighth sample each is
// fetched a few cache lines ahead.
void TQReverbSpring::prefetch() const {
    constexpr int32_t kAhead = 64;
    for (int b = 0; b < 2; ++b) {
        const TQSampleRamp* r = ramp + 4 * b;
        // Indexed from kEntry; the entry and branch delays share the length ramp.
        const float delays[5] = {r[kLength].value, r[kLength].value, r[kAp1].value, r[kAp2].value, r[kAp3].value};
        for (int k = kEntry; k < kLinesPerBranch; ++k) {
            const TQSpringLine& l = line[b][k];
            const int32_t p = pos[b][k];
            __builtin_prefetch(l.data + tqRingIndex(p + kAhead, l.length));
            const int32_t back = std::clamp(tqTruncInt(delays[k - kEntry]), 0, l.length);
            __builtin_prefetch(l.data + tqRingIndex(p - back + kAhead, l.length));
        }
    }
}

void TQReverbSpring::process(float inL, float inR, float& outL, float& outR) {
    // Returns before any ramp, filter or position moves.
    if (!linesBound) {
        outL = outR = 0.0f;
        return;
    }
    for (TQSampleRamp& r : ramp)
        r.advance();
    if ((++tick & 7) == 0)
        prefetch();
    const float m = (inL + inR) * 0.5f;

    // Uses the branch output of the last sample, before branch() replaces it below; this lag is
    // what closes the loop.
    const float fA = feedback(0, branchOut[0]);
    const float c1 = chain(0, m - fA);
    TQSpringLine& entry1 = line[0][kEntry];
    entry1.data[pos[0][kEntry]] = c1;
    const float E1 = tqLineReadFromOlder(entry1.data, entry1.length, pos[0][kEntry], ramp[kLength].value);
    advance(pos[0][kEntry], entry1.length);
    branchOut[0] = branch(0, branchIn[0]);

    const float E1g = h * E1;
    const float fB = feedback(1, branchOut[1]);
    // Junction of the two paths: branch A receives 0.9 E1g + 0.1 fB and the second chain 1.9 E1g -
    // 0.9 fB. With E1g = 1 and fB = 0 these are 0.9 and 1.9.
    const float q = 0.9f * (E1g - fB);
    branchIn[0] = q + fB;
    const float c2 = chain(1, q + E1g);
    TQSpringLine& entry2 = line[1][kEntry];
    entry2.data[pos[1][kEntry]] = c2;
    const float E2 = tqLineReadFromOlder(entry2.data, entry2.length, pos[1][kEntry], ramp[4 + kLength].value);
    advance(pos[1][kEntry], entry2.length);
    branchOut[1] = branch(1, -branchIn[1]);
    const float E2g = h * E2;
    branchIn[1] = E2g;

    const float s[2] = {E2g - fB, E2g + fB};
    float y[2];
    for (int ch = 0; ch < 2; ++ch) {
        const float x = 0.15692787f * s[ch];
        // The numerator is T (1 - z^-2), so the last input has no term of its own. bpA1 and bpA2
        // are unnormalised until bpNorm scales the whole sum.
        const float v = (bpT * (x - bpX[ch][1]) - (bpA1 * bpY[ch][0] + bpA2 * bpY[ch][1])) * bpNorm;
        bpX[ch][1] = bpX[ch][0];
        bpX[ch][0] = x;
        bpY[ch][1] = bpY[ch][0];
        bpY[ch][0] = v;
        // At the band's centre v reaches x / 0.5962057, so the total gain peaks near 6.3, about 16
        // dB.
        y[ch] = 3.1738625f * v + x;
    }
    outL = y[0];
    outR = y[1];
}

void TQReverbSpring::highPassConstants(float r, float highPass[2]) {
    const float t = tqTanSeries(142.65189f * 3.14159f / r, 1.333333f);
    highPass[0] = 1.0f / (1.0f + t);
    highPass[1] = t - 1.0f;
}
