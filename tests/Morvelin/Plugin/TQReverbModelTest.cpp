// The vector paths of the reverbs against plain one-sample-at-a-time models written here: the
// same coefficients (from the algorithm's own control step), the models' own lines and state, and
// every output sample equal to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TQNoteTable.h"
#include "Plugin/effects/TQUniClientReverbShimmer.h"
#include "foundation/TQDSPHelpers.h"

namespace {

using reverbtest::NoteTable;

uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The fixed seed repeats the same input in every run. Unsigned arithmetic wraps at 32 bits; read
// as signed and scaled by 0.5 / 2^31, the state gives values from -0.5 to 0.5.
struct Noise {
    uint32_t seed = 12345;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return (float)(int32_t)seed * (0.5f / 2147483648.0f);
    }
};

// Lines as the engine lays them out: one array per line.
struct Lines {
    // The pointers from add stay valid across later calls: when store grows, the inner vectors are
    // moved and keep their buffers. A Lines object has to outlive whatever uses its pointers.
    std::vector<std::vector<float>> store;
    float* add(size_t n) {
        store.emplace_back(n, 0.0f);
        return store.back().data();
    }
};

// ---- "Shimmer", one lane after the other.
float hermite(const float* line, int32_t mask, float x) {
    // Interpolates one cell after x: s1 sits at floor(x) + 1, f = 0 gives s1 and f near 1
    // approaches s2. The mask needs a power-of-two ring and also wraps negative indexes. With mask
    // 2047, x = 2047.25 reads a quarter of the way from line[0] to line[1].
    const int32_t i = (int32_t)std::floor(x);
    const float f = x - (float)i;
    const float s0 = line[i & mask], s1 = line[(i + 1) & mask], s2 = line[(i + 2) & mask], s3 = line[(i + 3) & mask];
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 0.5f * (s3 - s0) + 1.5f * (s1 - s2);
    return s1 + f * (c1 + f * (c2 + f * c3));
}

// Wraps a phase into -0.5 to 0.5: 0.75 becomes 0.75 - trunc(1.25) = -0.25.
float wrapHalf(float v) { return v - std::trunc(v + (v <= 0.0f ? -0.5f : 0.5f)); }

// The sample at floor(p - d) of a ring of n.
float readFloor(const float* line, int32_t n, int32_t p, float d) {
    // The remainder keeps the sign of the dividend, so a negative index needs n added: n = 44100,
    // p = 10, d = 20.5 gives floor(-10.5) = -11, then 44089.
    int64_t i = (int64_t)std::floor((float)p - d) % n;
    return line[i < 0 ? i + n : i];
}

// Linear read d behind p, from the older neighbour by one minus the fraction.
float readFromOlder(const float* line, int32_t n, int32_t p, float d) {
    d = d > 0.0f ? d : 0.0f;
    const int32_t whole = (int32_t)d;
    int64_t i = ((int64_t)p - whole) % n;
    if (i < 0)
        i += n;
    const int64_t j = i == 0 ? n - 1 : i - 1;
    // With d = 2.25 this weighs the cell two behind p by 0.75 and the cell three behind by 0.25.
    return line[j] + (line[i] - line[j]) * (1.0f - (d - (float)whole));
}

// The model's lines and state; the coefficients come from the algorithm's control step, the
// ramps are taken after it and advanced here.
struct ShimmerModel {
    TQSampleRamp mainDelay[4], allpassDelay[8], window[4], fixedTap[4], dryGain, wetGain;
    std::vector<float> ap[8], mains[4], pitch[4];
    // pitchLen must be a power of two, because its positions are masked. apLen and mainLen may
    // have other lengths, as their positions wrap by comparison.
    int32_t apLen, mainLen, pitchLen, apPos = 0, mainPos = 0, pitchPos = 0;
    float apPrev[8] = {}, yA[4] = {}, yB[4] = {}, fbA[4] = {}, fbB[4] = {}, phase[4] = {}, hp[4] = {};

    ShimmerModel(int32_t a, int32_t m, int32_t p) : apLen(a), mainLen(m), pitchLen(p) {
        for (auto& l : ap)
            l.assign((size_t)a, 0.0f);
        for (auto& l : mains)
            l.assign((size_t)m, 0.0f);
        for (auto& l : pitch)
            l.assign((size_t)p, 0.0f);
    }

    void takeRamps(const TQReverbShimmer& c) {
        std::copy(c.mainDelay, c.mainDelay + 4, mainDelay);
        std::copy(c.allpassDelay, c.allpassDelay + 8, allpassDelay);
        std::copy(c.window, c.window + 4, window);
        std::copy(c.fixedTap, c.fixedTap + 4, fixedTap);
        dryGain = c.dryGain;
        wetGain = c.wetGain;
    }

    void process(const TQReverbShimmer& c, float inL, float inR, float& outL, float& outR) {
        // Ramps step before use, so the first sample after a control step already works with value
        // + step.
        for (auto* r : {mainDelay, allpassDelay, window, fixedTap})
            for (int k = 0; k < (r == allpassDelay ? 8 : 4); ++k)
                r[k].value += r[k].step;
        dryGain.value += dryGain.step;
        wetGain.value += wetGain.step;
        const float in = (inL + inR) * -0.125f;
        const int32_t mask = pitchLen - 1;
        const float top = (float)(pitchLen - 1);
        for (int k = 0; k < 4; ++k) {
            const int ja = 2 * k, jb = 2 * k + 1;
            float x = fbA[k] + in;
            // All-pass section: the delayed cell is read after the write and kept in apPrev for
            // the next sample. The factor is 0.666666 here and 0.666667 in the second chain;
            // making them equal would break the match to the bit.
            const float out = 0.666666f * x + apPrev[ja];
            ap[ja][apPos] = x - 0.666666f * out;
            apPrev[ja] = readFloor(ap[ja].data(), apLen, apPos, allpassDelay[ja].value);
            mains[k][mainPos] = out;
            const float r = readFromOlder(mains[k].data(), mainLen, mainPos, mainDelay[k].value);
            yA[k] = c.decayG[0][k] * r - c.decayA[0][k] * yA[k];

            x = fbB[k] + in;
            const float o = 0.666667f * x + apPrev[jb];
            ap[jb][apPos] = x - 0.666667f * o;
            apPrev[jb] = readFloor(ap[jb].data(), apLen, apPos, allpassDelay[jb].value);

            float& ph = phase[k];
            ph = wrapHalf(ph + c.phaseStep[k]);
            const float ph2 = ph + 0.5f - std::trunc(ph + 0.5f <= 0.0f ? ph : ph + 1.0f);
            float* line = pitch[k].data();
            // top is one short of the ring length, which cancels hermite's extra cell, so this
            // reads fixedTap behind pitchPos. It has to run before line[pitchPos] is overwritten,
            // since the neighbours of a short tap reach that cell.
            const float plain = hermite(line, mask, top + ((float)pitchPos - fixedTap[k].value));
            line[pitchPos] = o;
            const float p = (float)((pitchPos + 1) & mask);
            const float W = window[k].value;
            // The swept taps count back from the position after the newest sample, so a delay of 1
            // reads the sample just written.
            const float d1 = std::clamp(c.rate * (c.base[k] + ph * W), 0.0f, 191998.0f);
            const float d2 = std::clamp(c.rate * (c.base[k] + ph2 * W), 0.0f, 191998.0f);
            const float tap1 = hermite(line, mask, top + (p - d1));
            const float tap2 = hermite(line, mask, top + (p - d2));
            const float rr = wrapHalf(ph + 0.25f);
            const float tri = rr > 0.25f ? 0.5f - rr : (rr < -0.25f ? -0.5f - rr : rr);
            // Cross-fade weight: ph = 0 gives 1, ph = 0.25 gives 0.5, and ph = 0.5 or -0.5 gives
            // 0. Each tap is therefore silent where its own phase wraps and its delay jumps by the
            // whole window.
            const float w1 = 0.5f + 0.5f * std::clamp(4.0f * tri, -1.0f, 1.0f);
            const float z = wetGain.value * (w1 * tap1 + (1.0f - w1) * tap2) + dryGain.value * plain;
            const float v = (z - c.hpTm1 * hp[k]) * c.hpInv;
            const float h = v - hp[k];
            hp[k] = v;
            yB[k] = c.decayG[1][k] * h - c.decayA[1][k] * yB[k];
        }
        pitchPos = (pitchPos + 1) & mask;
        apPos = apPos + 1 < apLen ? apPos + 1 : 0;
        mainPos = mainPos + 1 < mainLen ? mainPos + 1 : 0;
        const float sumA = yA[0] + yA[1] + yA[2] + yA[3];
        const float sumB = yB[0] + yB[1] + yB[2] + yB[3];
        float S[4], Dl[4];
        for (int k = 0; k < 4; ++k) {
            // Each lane takes a neighbour's value less half the sum, which keeps the energy: (1,
            // 0, 0, 0) becomes (-0.5, 0.5, -0.5, -0.5), whose squares add up to 1. Regrouping
            // these float operations can change the last bits and fail the test.
            const float a = yA[(k + 3) & 3] - 0.5f * sumA;
            const float b = yB[(k + 3) & 3] - 0.5f * sumB;
            S[k] = a + b;
            Dl[k] = a - b;
        }
        for (int k = 0; k < 4; ++k) {
            // The factor, about 1/sqrt(2), offsets the growth from taking sum and difference. The
            // results enter the lanes at the next sample.
            fbA[k] = 0.707107f * Dl[k];
            fbB[k] = 0.707107f * S[k];
        }
        outR = S[0] + S[1] + Dl[2] + Dl[3];
        outL = S[2] + S[3] + Dl[0] + Dl[1];
    }
};

// The input of a model run: a noise burst, silence, then a second burst; controls move between.
struct Scenario {
    int32_t samples;
    int32_t quietFrom, quietTo;
};

}  // namespace

// Sizes, colours and tails move during the run so that the ramps and glides move; a short pitch
// ring makes the pitch reads wrap around it often. A window scaled far up (lanes 0, 1) and below
// zero (lanes 2, 3) drives the pitch taps against both ends of their range. Every case runs on the
// baseline path and, where the processor has it, the AVX2 path.
TEST(ReverbShimmerModel, EveryOutputSampleEqualsTheModel) {
    struct Case {
        float rate;
        int32_t pitchLength;
        Scenario run;
        float windowScale;
    };
    for (const bool wide : {false, true})
        for (const Case& c :
             {Case{44100.0f, 2048, {30000, 12000, 20000}, 1.0f},
              Case{48000.0f, nextPow2((int32_t)(192000.0f * 48000.0f / 44100.0f)), {40000, 30000, 35000}, 1.0f},
              Case{96000.0f, 1 << 16, {40000, 10000, 12000}, 1.0f},
              Case{48000.0f, 1 << 18, {20000, 8000, 9000}, 3000.0f}}) {
            // The call selects a path and returns the one in effect; a mismatch means the
            // requested path is not available, so the case is skipped.
            if (tqShimmerWidePath(wide) != wide)
                continue;
            SCOPED_TRACE(wide ? "AVX2 path" : "baseline path");
            const NoteTable notes;
            // Control blocks of 32 samples per millisecond: 48000 Hz gives 48 / 32 = 1.5.
            const float blocks = c.rate * 0.001f / 32.0f;
            const int32_t n = (int32_t)c.rate;
            Lines lines;
            float* ap[8];
            float* mainA[4];
            float* pitch[4];
            for (auto& l : ap)
                l = lines.add((size_t)n);
            for (auto& l : mainA)
                l = lines.add((size_t)n);
            for (auto& l : pitch)
                l = lines.add((size_t)c.pitchLength);
            TQReverbShimmer dut;
            float highPass[2];
            TQReverbShimmer::highPassConstants(c.rate, highPass);
            dut.prepare(c.rate, highPass);
            dut.bindLines(ap, n, mainA, n, pitch, c.pitchLength);
            ShimmerModel model(n, n, c.pitchLength);

            Noise noise;
            double energy = 0.0;
            for (int32_t i = 0; i < c.run.samples; ++i) {
                // 4000 is a multiple of 32, so new settings land just before a control step on the
                // same sample. t grows by 1/9 each time and reaches 1 in the runs of 40000
                // samples.
                if (i % 4000 == 0) {
                    const float t = (float)(i / 4000) / 9.0f;
                    dut.setSize(0.2f + 0.8f * (0.3f + 0.6f * t), notes.t, blocks);
                    dut.setTail(1.0f - t, notes.t);
                    dut.setColor(0.2f + 0.7f * t, blocks);
                }
                if (i % 32 == 0) {
                    dut.control(blocks);
                    // The override goes between control and takeRamps, so both sides get the same
                    // window; a step of 0 holds it until the next control step.
                    if (c.windowScale != 1.0f)
                        for (int k = 0; k < 4; ++k)
                            dut.window[k] = {dut.windowGlide[k].current * (k < 2 ? c.windowScale : -c.windowScale),
                                             0.0f};
                    model.takeRamps(dut);
                }
                const bool quiet = i >= c.run.quietFrom && i < c.run.quietTo;
                const float l = quiet ? 0.0f : noise.next(), r = quiet ? 0.0f : noise.next();
                float gotL, gotR, wantL, wantR;
                dut.process(l, r, gotL, gotR);
                // The model reads its unramped coefficients straight from dut, so the test
                // compares the audio path, not the control step's arithmetic.
                model.process(dut, l, r, wantL, wantR);
                // Checked first, because two NaNs with the same bits would pass the comparisons
                // below.
                ASSERT_TRUE(std::isfinite(gotL) && std::isfinite(gotR)) << c.rate << " sample " << i;
                ASSERT_EQ(bits(gotL), bits(wantL)) << c.rate << " sample " << i;
                ASSERT_EQ(bits(gotR), bits(wantR)) << c.rate << " sample " << i;
                energy += (double)gotL * gotL;
            }
            // Two silent outputs would also be equal, so the run must have produced some signal.
            EXPECT_GT(energy, 1.0) << c.rate;
        }
    tqShimmerWidePath(true);
}
