/*
 * Computes a stereo reverb sample by sample. Each channel is predelayed and diffused, joined by
 * the tank feedback of the last sample, filtered, and sent through three modulated allpasses into
 * a long delay that supplies the next feedback. The setters store derived values, control() turns
 * them into glide and ramp targets, and process() advances the ramps and reads them. The twenty
 * fixed lines share one write position, so each is written once per sample and the position moves
 * only at the end.
 */
#include "Plugin/effects/TQUniClientReverbTank.h"

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
constexpr float kDiffuserFactor[12] = {0.018965913f, 0.010176223f, 0.0064092292f, 0.018965913f,
                                       0.010176223f, 0.0064092292f, 0.13620974f,  0.07308378f,
                                       0.046029918f, 0.13620974f,  0.07308378f,  0.046029918f};
// clang-format on
// Sign of the +-6 ms offset each diffuser adds to the tank time.
constexpr float kDiffuserOffset[12] = {-1, 1, -1, 1, -1, 1, 1, -1, 1, -1, 1, -1};
constexpr float kTankFactor[3] = {0.5063291f, 0.8039216f, 1.0f};

}  // namespace

// Only stores the values. The predelay target and colour coefficients were worked out with the old
// rate, so setSize() and setColor() have to follow a rate change; control() refreshes the other
// lengths itself.
void TQReverbTank::prepare(float r, const float shelfCoefs[5], float lfo, float quad) {
    rate = r;
    for (int i = 0; i < 5; ++i)
        shelf[i] = shelfCoefs[i];
    lfoStep = lfo;
    quadCoef = quad;
}

// Keeps the pointers without owning them. The order of the twenty is fixed: 0 and 1 predelays, 2
// to 13 diffusers, 14 to 19 tank allpasses.
void TQReverbTank::bindLines(float* const* fixed, int32_t fixedLen, float* tankLeft, float* tankRight,
                             int32_t tankLen) {
    for (int i = 0; i < 20; ++i)
        lines[i] = fixed[i];
    fixedLength = fixedLen;
    if (fixedPos >= fixedLength)
        fixedPos = 0;
    tank[0] = tankLeft;
    tank[1] = tankRight;
    tankLength = tankLen;
    for (int32_t& p : tankPos)
        if (p >= tankLength)
            p = 0;
}

// L grows from about 10.4 at s = 0.2 to about 49 at s = 1. R takes the K of the last setTail(),
// which in turn reuses the size stored here, so the two may come in either order.
void TQReverbTank::setSize(float s, float glideBlocks) {
    sizeScaled = s;
    L = std::pow(10.0f, (16.8f * s + 17.0f) / 20.0f);
    const float s2 = s * s;
    R = 0.11976f * (0.5f * s2 + 0.5f) * L * K;
    predelayGlide.setTarget((4.0f * s + 1.5f) * rate * 0.0029154520f, glideBlocks);
    // Negative and subnormal sizes count as 0, which keeps the square root from giving a NaN.
    const float root = s < 1.1754944e-38f ? 0.0f : std::sqrt(s);
    c = 0.333333f * root + 0.333333f;
    g = -c;
    // The direct gain through three diffusers in series, each passing c; process() uses it to
    // cancel that path.
    cube = c * c * c;
    M = 80.0f * root + 8.0f;
}

void TQReverbTank::setTail(float t, const TQValueDelta* notes) {
    K = tqNoteTableAt(notes, 36.0f * t) / notes[36].value;
    const float s2 = sizeScaled * sizeScaled;
    R = 0.11976f * (0.5f * s2 + 0.5f) * L * K;
    const float t2 = t * t;
    // The two angles add up to a quarter turn, so early and late keep constant power: about 0.653
    // and 0.271 at t = 0, then 0 and 0.707 at t = 1.
    early = 0.707f * std::sin((0.75f - 0.75f * t2) * 1.5707964f);
    late = 0.707f * std::sin((0.25f + 0.75f * t2) * 1.5707964f);
}

void TQReverbTank::setColor(float k) {
    const float n = 135.0f + (86.0f - 135.0f) * (1.0f - k);
    const float f = 8.1774197f * std::exp2(0.08332918f * n);
    const float top = 0.4638219f * rate;
    // The upper limit stays under half the rate, where the tangent would run away. At 44.1 kHz it
    // is about 20455 Hz, just above the 19.9 kHz that k = 1 asks for.
    const float fc = f > top ? top : std::max(f, 4.069011e-5f * rate);
    const float pis[2] = {3.1415927f, 3.14159f};
    for (int b = 0; b < 2; ++b) {
        const float t = tqTanSeries(pis[b] * fc / rate, 1.333333f);
        colorA[b] = (1.0f - t) / (1.0f + t);
        colorB[b] = t / (1.0f + t);
    }
}

void TQReverbTank::control(float controlStepsPerMs) {
    const float lengthGlideBlocks = 16.0f * controlStepsPerMs;
    predelayGlide.advance();
    ramp[kPredelay].aim(predelayGlide.current);

    const float T = 0.002994012f * L;
    const float S = T * rate;
    const float offset = 0.006f * rate;
    for (int d = 0; d < 12; ++d) {
        TQControlGlide& gl = diffuserGlide[d];
        // For s = 0.2 at 44.1 kHz, S is about 1376 and the offset 264.6, so the first diffuser
        // aims at 0.018965913 * 1111.6, about 21 samples.
        gl.setTarget(kDiffuserFactor[d] * (S + kDiffuserOffset[d] * offset), lengthGlideBlocks);
        gl.advance();
        ramp[kDiffuser + d].aim(gl.current);
    }
    ramp[kCube].aim(cube);

    const float tau[2] = {T + 0.003f, T - 0.003f};
    float gains[2];
    for (int b = 0; b < 2; ++b) {
        // Close to exp(-2 pi tau / R), so the longer branch gets the lower gain and both fade at
        // the same pace. With s = 1 and K = 1, R is about 5.87 and the first gain about 0.85.
        const float x = -6.2831f * tau[b] / R;
        gains[b] = x <= 0.0f ? std::exp2(1.4425454f * x) : 1.0f;
        for (int a = 0; a < 3; ++a) {
            TQControlGlide& gl = tankAllpassGlide[3 * b + a];
            gl.setTarget(kTankFactor[a] * tau[b] * rate, lengthGlideBlocks);
            gl.advance();
            ramp[kTankAllpass + 3 * b + a].aim(gl.current);
        }
        TQControlGlide& gl = tankDelayGlide[b];
        gl.setTarget(1.4983071f * tau[b] * rate, lengthGlideBlocks);
        gl.advance();
        ramp[kTankDelay + b].aim(gl.current);
    }
    gainL = gains[0];
    gainR = gains[1];
    // Held for the whole control step, while the sine in process() moves every sample.
    q = 0.866025f * quad;
    ramp[kEarly].aim(early);
    ramp[kLate].aim(late);
}

void TQReverbTank::process(float inL, float inR, float& outL, float& outR) {
    if (fixedLength <= 0 || tankLength <= 0) {
        outL = outR = 0.0f;
        return;
    }
    for (TQSampleRamp& r : ramp)
        r.advance();
    const int32_t p = fixedPos;
    const int32_t n = fixedLength;
    // Crossing by scaled sum and difference keeps the energy of the pair: 1 and 0 become 0.707 and
    // 0.707.
    const float mSum = (fbL + fbR) * 0.70710677f;
    const float mDif = (fbL - fbR) * 0.70710677f;

    // Predelay.
    float pre[2];
    const float in[2] = {inL, inR};
    for (int ch = 0; ch < 2; ++ch) {
        lines[ch][p] = in[ch];
        pre[ch] = tqLineRead(lines[ch], n, p, ramp[kPredelay].value);
    }

    // An allpass, as g is -c. The line's read is kept in diffPrev for the next sample, which adds
    // one sample to the delay.
    auto diffuse = [&](int d, float x) {
        float* line = lines[2 + d];
        const float v = x + g * diffPrev[d];
        line[p] = v;
        float delay = ramp[kDiffuser + d].value;
        if (d == 0)
            delay = std::clamp(delay, 0.0f, (float)(n - 1));
        const float w = tqLineRead(line, n, p, delay);
        const float out = c * v + diffPrev[d];
        diffPrev[d] = w;
        return out;
    };
    float eL = pre[0], eR = pre[1];
    for (int d = 0; d < 3; ++d)
        eL = diffuse(d, eL);
    for (int d = 3; d < 6; ++d)
        eR = diffuse(d, eR);
    // Takes the undelayed part, c cubed times the predelayed input, out of the right channel only.
    float dL = eL, dR = eR - ramp[kCube].value * pre[1];
    for (int d = 6; d < 9; ++d)
        dL = diffuse(d, dL);
    for (int d = 9; d < 12; ++d)
        dR = diffuse(d, dR);

    float u[2] = {mSum + dL, mDif + dR};
    float z[2];
    for (int b = 0; b < 2; ++b) {
        const float y = shelf[0] * u[b] + shelf[1] * shelfIn[b][0] + shelf[2] * shelfIn[b][1] -
                        shelf[3] * shelfOut[b][0] - shelf[4] * shelfOut[b][1];
        shelfIn[b][1] = shelfIn[b][0];
        shelfIn[b][0] = u[b];
        shelfOut[b][1] = shelfOut[b][0];
        shelfOut[b][0] = y;
        z[b] = colorB[b] * (y + colorIn[b]) + colorA[b] * colorOut[b];
        colorIn[b] = y;
        colorOut[b] = z[b];
    }

    phase += lfoStep;
    if (phase >= 1.0f)
        phase -= 1.0f;
    const float s = std::sin(6.2831855f * phase);
    // A first-order allpass on the negated sine gives a wave a quarter cycle away from it, from
    // which the three modulators, about a third of a cycle apart, are built.
    quad = quadCoef * (-s - quad) + quadIn;
    quadIn = -s;
    const float mod[3] = {s, q - 0.5f * s, -0.5f * s - q};

    // The same allpass with a one-pole low-pass inside its loop; both branches use colour set 0.
    auto tankAllpass = [&](int a, float x, float delay) {
        float* line = lines[14 + a];
        const float v = x + g * apPrevDamped[a];
        line[p] = v;
        const float w = tqLineRead(line, n, p, delay);
        const float damped = colorB[0] * (w + apPrevRead[a]) + colorA[0] * apPrevDamped[a];
        const float out = c * v + apPrevDamped[a];
        apPrevRead[a] = w;
        apPrevDamped[a] = damped;
        return out;
    };
    float tL = z[0], tR = z[1];
    for (int a = 0; a < 3; ++a)
        tL = tankAllpass(a, tL, ramp[kTankAllpass + a].value + mod[a] * M);
    // The opposite sign makes the right branch lengthen while the left shortens, by up to about M
    // samples.
    for (int a = 0; a < 3; ++a)
        tR = tankAllpass(3 + a, tR, ramp[kTankAllpass + 3 + a].value - mod[a] * M);

    // Each branch's feedback straight into its scalar: a pair gathered in memory and read back as
    // one vector would wait on the two stores.
    auto tankDelay = [&](int b, float x) {
        tank[b][tankPos[b]] = x;
        const float y = tqLineRead(tank[b], tankLength, tankPos[b], ramp[kTankDelay + b].value);
        if (++tankPos[b] >= tankLength)
            tankPos[b] = 0;
        return y;
    };
    fbL = tankDelay(0, tL) * gainL;
    fbR = tankDelay(1, tR) * gainR;

    const float E = ramp[kEarly].value, La = ramp[kLate].value;
    // Left takes the sums and right the differences, so equal branches cancel on the right.
    outL = La * (tL + tR) + E * (dL + dR);
    outR = La * (tL - tR) + E * (dL - dR);
    if (++fixedPos >= n)
        fixedPos = 0;
}

// A low shelf near 74 Hz with a gain of A squared at the bottom, about -4.2 dB. It sits inside the
// tank loop, so the lows lose more on each pass.
void TQReverbTank::rateConstants(float r, float shelfCoefs[5], float& lfo, float& quad) {
    const float w = 6.2831855f * 74.2758f / r;
    const float s = std::sin(w);
    const float cw = std::cos(w);
    const float x = std::min(0.6931477f * w / s, 1.5707999f);
    const float sinhx = (std::exp(0.9999993f * x) - std::exp(-0.9999993f * x)) * 0.5f;
    const float alpha = s * sinhx;
    const float A = 0.7843885f, rootA = 0.8856571f;
    const float a0 = (A + 1.0f) + (A - 1.0f) * cw + 2.0f * rootA * alpha;
    shelfCoefs[0] = A * ((A + 1.0f) - (A - 1.0f) * cw + 2.0f * rootA * alpha) / a0;
    shelfCoefs[1] = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    shelfCoefs[2] = A * ((A + 1.0f) - (A - 1.0f) * cw - 2.0f * rootA * alpha) / a0;
    shelfCoefs[3] = -2.0f * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    shelfCoefs[4] = ((A + 1.0f) + (A - 1.0f) * cw - 2.0f * rootA * alpha) / a0;
    lfo = 0.33f / r;
    // The argument is pi * 0.33, which puts the allpass's quarter-cycle shift at the LFO's own
    // rate.
    const float u = std::tan(1.0367256f / r);
    quad = (u - 1.0f) / (u + 1.0f);
}
