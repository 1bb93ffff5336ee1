/*
 * Runs a reverb of eight feedback lines in two groups of four, where group B also crossfades in a
 * pitch-shifted read of its own lines. The set-up calls (prepare, bindLines, setSize, setTail,
 * setColor) store the rate, the borrowed buffers and glide targets. control then moves the glides
 * once per control step and aims the sample ramps, which process advances for each sample. The
 * lines of a kind share one write position, and the groups meet in a mixing matrix whose result is
 * the next sample's feedback. Lengths depend on the rate, so setSize has to follow prepare.
 */
#include "Plugin/TQUniClientReverbShimmer.h"

#include <algorithm>
#include <cmath>

#include "Plugin/TQUniClientLineIndex.h"
#include "foundation/TQPrimeTables.h"

namespace {

// Longest distance, in samples, that a tap may lie behind the write position of a pitch line.
constexpr float kTapLimit = 191998.0f;

// Reads without interpolation. With p = 10 and d = 2.5 the position 7.5 floors to slot 7, so a
// fractional delay rounds up to 3 samples.
inline float readFloor(const float* line, int32_t n, int32_t p, float d) {
    return line[tqRingIndex(tqFloorInt((float)p - d), n)];
}

inline float readInterpolated(const float* line, int32_t n, int32_t p, float d) {
    // Written as a negated test so that NaN becomes 0 as well as negative delays.
    if (!(d > 0.0f))
        d = 0.0f;
    const int32_t whole = (int32_t)d;
    const int32_t i = tqRingIndex(p - whole, n);
    const int32_t j = i == 0 ? n - 1 : i - 1;
    // A delay of 3.25 takes 0.75 of the sample 3 back and 0.25 of the one 4 back.
    return line[j] + (line[i] - line[j]) * (1.0f - (d - (float)whole));
}

// Four-point Hermite read at position x of a power-of-two ring.
inline float readHermite(const float* line, int32_t mask, float x) {
    // The curve runs between s1 and s2, so the value belongs to position x + 1, not x. process
    // makes up for it with an offset of length - 1, which is one step back on the ring.
    const int32_t i = tqFloorInt(x);
    const float f = x - (float)i;
    const float s0 = line[i & mask], s1 = line[(i + 1) & mask], s2 = line[(i + 2) & mask], s3 = line[(i + 3) & mask];
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 0.5f * (s3 - s0) + 1.5f * (s1 - s2);
    return s1 + f * (c1 + f * (c2 + f * c3));
}

inline float wrapHalf(float v) { return v - std::trunc(v + (v <= 0.0f ? -0.5f : 0.5f)); }

}  // namespace

// Looks up in two steps: the first table turns the whole sample count into an index, the second
// turns the index into the length. Input is capped at 44099, the last index used, and anything
// below 2 gives 2.
float TQReverbShimmer::prime(float x) {
    const int i = (int)std::trunc(std::min(x, 44099.0f));
    if (i < 2)
        return 2.0f;
    return getPrime4590()[(int)getPrime44100()[i]];
}

// Coefficients of the 10 Hz one-pole high-pass that process applies to the group B taps, which
// keeps an offset from circulating there.
void TQReverbShimmer::prepare(float r) {
    rate = r;
    const float t = tqTanSeries(10.0f * 3.14159f / r, 1.333333f);
    hpT = t;
    hpInv = 1.0f / (1.0f + t);
    hpTm1 = t - 1.0f;
}

// Keeps the pointers without owning them, so it must be called again when a buffer is reallocated.
// pitchLen must be a power of two because the pitch lines are indexed with a mask. process tests
// only the lengths, so a length above 0 promises valid lines.
void TQReverbShimmer::bindLines(float* const allpass[8], int32_t apLen, float* const mainA[4], int32_t mainLen,
                                float* const pitch[4], int32_t pitchLen) {
    for (int j = 0; j < 8; ++j)
        allpassLines[j] = allpass[j];
    for (int k = 0; k < 4; ++k) {
        mainLines[k] = mainA[k];
        pitchLines[k] = pitch[k];
    }
    allpassLength = apLen;
    mainLength = mainLen;
    pitchLength = pitchLen;
    if (allpassPos >= allpassLength)
        allpassPos = 0;
    if (mainPos >= mainLength)
        mainPos = 0;
    if (pitchPos >= pitchLength)
        pitchPos = 0;
}

// The size raises L2 from about 1.58 at s = 0 to 15.8 at s = 1. Eight notes are spaced evenly
// between the two ends, and each line gets half a period of its note's frequency. The last line
// comes out about 1.4375 times as long as the first. The glides take 16 ms.
void TQReverbShimmer::setSize(float s, const TQValueDelta* notes, float controlStepsPerMs) {
    L2 = std::pow(10.0f, (20.0f * s + 4.0f) / 20.0f);
    const float T2 = 0.002994012f * L2;
    const float nLo = 39.884094f * std::log10(0.12231219f / T2 + 1.2231218e-9f);
    const float nHi = 39.884094f * std::log10(0.12231219f / (1.4375f * T2) + 1.2231218e-9f);
    const float step = (nHi - nLo) / 7.0f;
    const float blocks = 16.0f * controlStepsPerMs;
    for (int j = 0; j < 8; ++j) {
        notesLine[j] = nLo + (float)j * step;
        const float f = tqNoteTableAt(notes, notesLine[j] + 36.0f);
        const float l = (1.0f / f) * (rate * 0.5f);
        // The allpass takes about 22 percent of its line's length at j = 0, rising to 38 percent
        // at j = 7.
        const float alpha = 0.381966f * std::exp(-0.0802019f * (float)(7 - j));
        lengthTarget[j] = l <= 44099.0f ? prime(l) : rate;
        const float ap = l * alpha;
        allpassTarget[j] = ap <= 44099.0f ? prime(ap) : ap;
        mainGlide[j].setTarget(lengthTarget[j], blocks);
        allpassGlide[j].setTarget(allpassTarget[j], blocks);
    }
    D = 2.9940121f * L2 * 0.04f * K3;
}

// At t = 0.25 the note is 36, the reference itself, so K3 is 1. D is the product of size and tail,
// and both setters recompute it so that either may be called first.
void TQReverbShimmer::setTail(float t, const TQValueDelta* notes) {
    K3 = tqNoteTableAt(notes, 48.0f * t + 24.0f) / notes[36].value;
    D = 2.9940121f * L2 * 0.04f * K3;
}

// The square gives finer control near 0: k = 0.5 sets a mix of 0.25. The glide takes 9 ms.
void TQReverbShimmer::setColor(float k, float controlStepsPerMs) { mix.setTarget(k * k, 9.0f * controlStepsPerMs); }

// Makes each pass through a line lose the share that adds up to 60 dB after D seconds. A line of
// 0.03 s with D = 1.5 has a factor of 10^-0.06, about 0.87, before the (1 - a) of the filter. D
// must not be 0.
void TQReverbShimmer::decay(int group) {
    for (int k = 0; k < 4; ++k) {
        const float L = mainGlide[2 * k + group].current;
        const float tau = L / rate;
        const float a = std::min(L * (-3.0f / rate) / D * (-0.1537158f * 2.3025851f), 1.0f);
        decayA[group][k] = a;
        decayG[group][k] = (1.0f - a) * std::pow(10.0f, -3.0f * tau / D);
    }
}

// Even indices belong to group A and odd ones to group B. Each decay call comes after its group's
// glides have advanced, because it reads their current lengths.
void TQReverbShimmer::control(float controlStepsPerMs) {
    for (int k = 0; k < 4; ++k) {
        mainGlide[2 * k].advance();
        allpassGlide[2 * k].advance();
        // One sample less than the length, because the feedback enters the line only on the next
        // sample.
        mainDelay[k].aim(mainGlide[2 * k].current - 1.0f);
        allpassDelay[2 * k].aim(allpassGlide[2 * k].current);
    }
    decay(0);
    const float ratio = 44100.0f / rate;
    for (int k = 0; k < 4; ++k) {
        const int j = 2 * k + 1;
        mainGlide[j].advance();
        allpassGlide[j].advance();
        allpassDelay[j].aim(allpassGlide[j].current);
        const float L = mainGlide[j].current;
        base[k] = 0.001f * (L - 1.0f) * ratio;
        // A length still gliding up from 0 passes 1 sample, where the cycle would be 0 long.
        phaseStep[k] = L != 1.0f ? 1.0f / (rate * 0.00066f * (L - 1.0f) * ratio) : 0.0f;
        // The window is three times the phase cycle. Once it has settled, a tap's delay therefore
        // grows by 3 samples per sample, and the tap runs backwards through the line at double
        // speed.
        windowGlide[k].setTarget(3.0f * 0.00066f * (L - 1.0f) * ratio, 22.0f * controlStepsPerMs);
        windowGlide[k].advance();
        window[k].aim(windowGlide[k].current);
        fixedTap[k].aim(std::min(kTapLimit, rate * base[k]));
    }
    mix.advance();
    dryGain.aim(1.0f - mix.current);
    wetGain.aim(mix.current);
    decay(1);
}

// Each loop pass writes a line before the feedback read from it, and the shared positions move
// only after all four passes. Unbound lines give silence.
void TQReverbShimmer::process(float inL, float inR, float& outL, float& outR) {
    if (allpassLength <= 0 || mainLength <= 0 || pitchLength <= 0) {
        outL = outR = 0.0f;
        return;
    }
    for (TQSampleRamp& r : mainDelay) r.advance();
    for (TQSampleRamp& r : allpassDelay) r.advance();
    for (TQSampleRamp& r : window) r.advance();
    for (TQSampleRamp& r : fixedTap) r.advance();
    dryGain.advance();
    wetGain.advance();

    const float in = (inL + inR) * -0.125f;
    const int32_t mask = pitchLength - 1;
    const float top = (float)(pitchLength - 1);

    for (int k = 0; k < 4; ++k) {
        // Group A.
        const int ja = 2 * k;
        float x = fbA[k] + in;
        // An allpass: the same factor feeds forward and back, so it smears the signal in time
        // without changing its level at any frequency.
        float out = 0.666666f * x + allpassPrev[ja];
        allpassLines[ja][allpassPos] = x - 0.666666f * out;
        allpassPrev[ja] = readFloor(allpassLines[ja], allpassLength, allpassPos, allpassDelay[ja].value);
        mainLines[k][mainPos] = out;
        const float r = readInterpolated(mainLines[k], mainLength, mainPos, mainDelay[k].value);
        yA[k] = decayG[0][k] * r - decayA[0][k] * yA[k];

        // Group B.
        const int jb = ja + 1;
        x = fbB[k] + in;
        const float o = 0.666667f * x + allpassPrev[jb];
        allpassLines[jb][allpassPos] = x - 0.666667f * o;
        allpassPrev[jb] = readFloor(allpassLines[jb], allpassLength, allpassPos, allpassDelay[jb].value);

        float& ph = phase[k];
        ph = wrapHalf(ph + phaseStep[k]);
        // The second tap runs half a cycle away: ph = 0.1 gives -0.4.
        const float ph2 = ph + 0.5f - std::trunc(ph + 0.5f <= 0.0f ? ph : ph + 1.0f);

        float* line = pitchLines[k];
        // Read before the new sample is stored, so the distance counts from the slot about to be
        // written. The taps below use p, the following slot, for the same reason.
        const float plain = readHermite(line, mask, top + ((float)pitchPos - fixedTap[k].value));
        line[pitchPos] = o;
        const int32_t p = (pitchPos + 1) & mask;
        const float W = window[k].value;
        const float d1 = std::clamp(rate * (base[k] + ph * W), 0.0f, kTapLimit);
        const float d2 = std::clamp(rate * (base[k] + ph2 * W), 0.0f, kTapLimit);
        const float tap1 = readHermite(line, mask, top + ((float)p - d1));
        const float tap2 = readHermite(line, mask, top + ((float)p - d2));
        const float rr = wrapHalf(ph + 0.25f);
        const float tri = rr > 0.25f ? 0.5f - rr : (rr < -0.25f ? -0.5f - rr : rr);
        // The weight of the first tap is 1 at ph = 0 and 0 at ph = 0.5, where its delay jumps
        // back. The second tap has the opposite weight, so neither jump is heard.
        const float w1 = 0.5f + 0.5f * std::clamp(4.0f * tri, -1.0f, 1.0f);
        const float shifted = w1 * tap1 + (1.0f - w1) * tap2;
        const float z = wetGain.value * shifted + dryGain.value * plain;
        const float v = (z - hpTm1 * hp[k]) * hpInv;
        const float h = v - hp[k];
        hp[k] = v;
        yB[k] = decayG[1][k] * h - decayA[1][k] * yB[k];
    }
    pitchPos = (pitchPos + 1) & mask;
    if (++allpassPos >= allpassLength)
        allpassPos = 0;
    if (++mainPos >= mainLength)
        mainPos = 0;

    // Subtracting half the sum from each line and passing it to the next keeps the total energy:
    // 1, 0, 0, 0 becomes one 0.5 and three -0.5. With the 0.707107 below, the loop loses level
    // only through decay and the filters.
    const float sumA = yA[0] + yA[1] + yA[2] + yA[3];
    const float sumB = yB[0] + yB[1] + yB[2] + yB[3];
    float S[4], Dl[4];
    for (int k = 0; k < 4; ++k) {
        const int from = (k + 3) & 3;
        const float a = yA[from] - 0.5f * sumA;
        const float b = yB[from] - 0.5f * sumB;
        S[k] = a + b;
        Dl[k] = a - b;
    }
    for (int k = 0; k < 4; ++k) {
        fbA[k] = 0.707107f * Dl[k];
        fbB[k] = 0.707107f * S[k];
    }
    outR = S[0] + S[1] + Dl[2] + Dl[3];
    outL = S[2] + S[3] + Dl[0] + Dl[1];
}
