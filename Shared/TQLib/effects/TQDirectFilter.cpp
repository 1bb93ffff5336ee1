/*
 * Filters audio in place with one of five algorithms, chosen anew for each stereo block.
 * blockprocessWet maps the cutoff to Hz, recomputes coefficients only when cutoff, scaled
 * resonance or mode differ from the stored ones, and then runs the loop of the chosen mode. The f
 * and q it ends on, the mode and the left channel's states stay in the object, and
 * blockprocessRealMono continues from them. Values that depend on the sample rate come from
 * applyRate, which has to run before any coefficients are computed. Each mode keeps its own
 * states, so a switch resumes from whatever that mode last held unless prepare clears them.
 */
#include "effects/TQDirectFilter.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "effects/TQEffectMath.h"
#include "foundation/TQFilterTables.h"
#include "foundation/TQSystemInfo.h"

namespace {

constexpr float kRateDefault = 44100.0f;

// Truncation toward zero, kept inside the int range (values that are not numbers give the low end).
int truncToInt(float v) {
    // The negated test also catches values that are not numbers. Converting such a value, or one
    // outside the int range, would be undefined.
    if (!(v > -1.0e6f))
        return -1000000;
    if (v > 1.0e6f)
        return 1000000;
    return (int)v;
}

float clampUnit(float v) {
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    return v;
}

// One sample of a state-variable stage; returns nothing, the caller reads the state it needs.
// The recursive modes take the library's 1e-10 against subnormal states: on their input, and for
// the resonator, whose input side blocks a constant, on its recursion.
inline void svfStep(TQDirectFilter::SvfState& s, float input, float f, float q) {
    // The order matters: band uses the high output of the previous sample, low uses the new band,
    // and high uses both new values. The loop thus closes through a one-sample delay.
    s.band = s.band + f * s.high;
    s.low = f * s.band + s.low;
    s.high = (input + tqeffect::kAntiDenormal) - (q * s.band + s.low);
}

inline float resonatorStep(TQDirectFilter::ResonatorState& s, float x, float b0, float b1, float a1, float a2) {
    // Only one past input is needed because the numerator is first order. With b1 = -b0, as
    // computeCoefficients sets them, a constant input cancels out.
    const float y = b0 * x + b1 * s.x1 + a1 * s.y1 + a2 * s.y2 + tqeffect::kAntiDenormal;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

inline float ladderStep(TQDirectFilter::LadderState& s, float input, float feedback, float p, float k) {
    // The feedback is the clipped fourth stage of the previous sample. The stages then run in
    // sequence, each on the sum of its present and previous input, so the old values may be
    // replaced only after all four are done.
    const float x = (input + tqeffect::kAntiDenormal) - feedback * s.y4;
    s.y1 = (x + s.oldX) * p - k * s.y1;
    s.y2 = (s.y1 + s.oldY1) * p - k * s.y2;
    s.y3 = (s.y2 + s.oldY2) * p - k * s.y3;
    s.y4 = (s.y3 + s.oldY3) * p - k * s.y4;
    // The cubic bends large values: 1 becomes about 0.833. The bent value is what feeds back and
    // what the stage itself remembers.
    s.y4 = s.y4 - s.y4 * s.y4 * s.y4 / 6.0f;
    s.oldX = x;
    s.oldY1 = s.y1;
    s.oldY2 = s.y2;
    s.oldY3 = s.y3;
    return s.y4;
}

// The comb's input side: the input plus the fed-back output, and its saturated form.
inline float combSum(float input, float feedback, const TQDirectFilter::CombState& s) {
    return input + feedback * s.lastOut;
}

// What the comb writes into its line: the saturated sum, with the library's 1e-10 against
// subnormal states (the damping would otherwise decay into them within a few dozen samples).
inline float lineInput(float v) { return (1.0f - 0.25f * std::fabs(v)) * v + tqeffect::kAntiDenormal; }

// The line position `delay` samples behind the write index. Rounded down, so that the delay is
// the same on both sides of the wrap (truncation toward zero would read one sample twice there).
inline int readIndex(int w, float delay, int length) {
    // With a delay of 0.5, index 10 reads 9 and index 0 reads -1, which wraps to the last sample;
    // both are one sample back. A single added length is enough because limitCombDelay keeps the
    // delay below the length.
    const int read = (int)std::floor((float)w - delay);
    return read < 0 ? read + length : read;
}

// The damping low-pass on the delayed sample; its output feeds back.
inline void combDamp(TQDirectFilter::CombState& s, float delayed, float dampMinus, float dampInv, float g) {
    // A one-pole low-pass with gain 1 for a constant: z settles at delayed / (2g), and g times the
    // sum of two equal z values gives the delayed value back.
    const float z = (delayed - dampMinus * s.z1) * dampInv;
    s.lastOut = g * (z + s.z1);
    s.z1 = z;
}

}  // namespace

TQDirectFilter::TQDirectFilter(TQSystemInfo& info) : sysInfo(&info) {
    contructorInit();
    // The buffers have to exist before onSRATEChange, which resizes them but does not create them.
    // prepare comes last because its coefficients need the rate.
    allocateCombBuffers();
    onSRATEChange();
    prepare(0, 0.0f, 0.0f);
}

TQDirectFilter::TQDirectFilter() {
    contructorInit();
    applyRate(kRateDefault);
    prepare(0, 0.0f, 0.0f);
}

TQDirectFilter::~TQDirectFilter() = default;

void TQDirectFilter::setSysinfo(TQSystemInfo* info) {
    if (!info)
        return;
    sysInfo = info;
    releaseCombBuffers();
    allocateCombBuffers();
    sampleRate = 0.0f;  // apply the context's rate whatever was seen before
    onSRATEChange();
}

void TQDirectFilter::contructorInit() {
    freqGrid = get121Filter1();
    dampGrid = get121Filter2();
    mode = 0;
    clearStates();
    resLeft = resRight = ResonatorState{};
    writeIndex = 0;
    bufferLength = kCombLength;
    cutoffHz = -1.0f;
    resonance = -1.0f;
    coefficientMode = -1;
}

void TQDirectFilter::allocateCombBuffers() {
    for (TQArray<float>* b : {&combLeft, &combRight}) {
        b->memoryManager = sysInfo ? sysInfo->memoryManager : nullptr;
        b->registerForReset = true;
        b->alloc((unsigned long)kCombLength);
    }
    writeIndex = 0;
}

void TQDirectFilter::releaseCombBuffers() {
    // A fresh array takes the old one's data out of its own manager's list and frees it.
    for (TQArray<float>* b : {&combLeft, &combRight}) {
        std::destroy_at(b);
        std::construct_at(b);
    }
}

bool TQDirectFilter::combReady() const {
    // The sizes are compared as well as the pointers, because onSRATEChange stores the new length
    // before it knows whether both resizes succeeded.
    return bufferLength >= 2 && combLeft.data && combRight.data && combLeft.size >= (unsigned long long)bufferLength &&
           combRight.size >= (unsigned long long)bufferLength;
}

void TQDirectFilter::applyRate(float rate) {
    twentyOverRate = 20.0f / rate;
    twoOverRate = 2.0f / rate;
    maxCutoff = 0.47058824f * rate;
    minCutoff = 4.0690105e-5f * rate;
    twoPiOverRate = 6.2831855f / rate;
    samplesPerMs = 0.001f * rate;
    // Both branches meet at 6000, where the quotient is about 3.14159; below that rate the value
    // is held there. At 44100 v is about 0.427 and dampG about 0.472.
    const float v = rate >= 6000.0f ? 18849.541f / rate : 3.14159f;
    const float v3 = v * v * v;
    dampG = v + 0.333333f * v3 + 1.333333f * v3 * v * v;
    dampInv = 1.0f / (dampG + 1.0f);
    dampMinus = dampG - 1.0f;
}

void TQDirectFilter::onSRATEChange() {
    if (!sysInfo)
        return;
    const float rate = sysInfo->sampleRate;
    // A repeated call with the same rate must not clear the comb while it sounds.
    if (rate == sampleRate)
        return;
    sampleRate = rate;
    applyRate(rate);
    // Truncated to whole samples: 48000 gives 1741.
    bufferLength = (int)(1600.0f * rate / 44100.0f);
    if (combLeft.data && combRight.data && combLeft.resize((unsigned long)bufferLength) &&
        combRight.resize((unsigned long)bufferLength))
        clearCombBuffers();
    writeIndex = 0;
    // The next glide in mode 3 starts from this stored delay, so it has to fit the new length
    // already.
    limitCombDelay();
    // The stored coefficients belong to the old rate: the next block computes them again.
    cutoffHz = -1.0f;
    resonance = -1.0f;
}

void TQDirectFilter::clearCombBuffers() {
    if (!combReady())
        return;
    std::memset(combLeft.data, 0, (std::size_t)bufferLength * sizeof(float));
    std::memset(combRight.data, 0, (std::size_t)bufferLength * sizeof(float));
}

void TQDirectFilter::limitCombDelay() {
    const float longest = (float)(bufferLength - 2);
    if (combDelay > longest)
        combDelay = longest;
    // Written as a negation so that a delay that is not a number also becomes 0.
    if (!(combDelay >= 0.0f))
        combDelay = 0.0f;
}

void TQDirectFilter::clearStates() {
    ladderLeft = ladderRight = LadderState{};
    hpLeft = hpRight = SvfState{};
    lp1Left = lp2Left = lp1Right = lp2Right = SvfState{};
    combStateLeft = combStateRight = CombState{};
}

float TQDirectFilter::mapCutoff(float cutoff) {
    if (cutoff > 1.0f)
        return cutoff;
    // The cubic spreads 0..1 over 20 to 20000 Hz; 0.5 gives 0.55 cubed times 20000, about 3328 Hz.
    const float x = 0.9f * cutoff + 0.1f;
    return x * x * 20000.0f * x;
}

namespace {

float resonanceFactor(int mode) {
    if (mode == 0)
        return 0.9f;
    if (mode == 2)
        return 0.75f;
    return 1.0f;
}

}  // namespace

void TQDirectFilter::computeCoefficients(int m, float hz, float res) {
    // Column 10 of the grids lies at half the sample rate. At 44100, 5512.5 Hz gives x = 2.5, base
    // 2 and wc 0.5, halfway between columns 2 and 3.
    const float x = hz * twentyOverRate;
    const int base = truncToInt(x - 0.5f);
    const float wc = base < 10 ? x - (float)base : 0.0f;
    const int column = base < 0 ? 0 : (base > 10 ? 10 : base);
    float rho = std::pow(res, 0.9f);
    // A negative resonance makes pow return a value that is not a number, which ends up here as 0.
    if (!(rho > 0.0f))
        rho = 0.0f;

    if (m == 0 || m == 2) {
        // The caps keep the lower row at 9 or less: mode 0 reaches at most y = 9.6, which blends
        // rows 9 and 10 with weight 0.6.
        const float y = std::fmin(rho, m == 0 ? 0.96f : 0.9f) * 10.0f;
        const int rowBase = (int)(y - 0.5f);
        const float wr = y - (float)rowBase;
        const int k = column + 11 * rowBase;
        // The grids hold 121 points, and column 10 of row 9 would ask for index 121. The limit
        // matters only for the read, since wc is 0 in that column.
        const int k11 = k + 11 > 120 ? 120 : k + 11;
        const int k12 = k + 12 > 120 ? 120 : k + 12;
        auto grid = [&](const float* t) {
            return t[2 * k] * (1.0f - wr) * (1.0f - wc) + t[2 * (k + 1)] * (1.0f - wr) * wc +
                   t[2 * k11] * wr * (1.0f - wc) + t[2 * k12] * wr * wc;
        };
        const float f = grid(freqGrid);
        const float q = grid(dampGrid);
        if (m == 0) {
            targetF0 = f;
            targetQ0 = q;
        } else {
            targetF2 = f;
            targetQ2 = q;
        }
    } else if (m == 1) {
        float c = hz;
        if (c < minCutoff)
            c = minCutoff;
        else if (c > maxCutoff)
            c = maxCutoff;
        // The cutoff limits keep w between 0 and pi, so the sine stays positive. With rho up to 1,
        // a is then positive too, and a2 stays between -1 and 1, which the recursion needs to
        // decay.
        const float w = c * twoPiOverRate;
        const float s = std::sin(w);
        const float a = (1.0f - 0.97f * rho) * s;
        const float n = 1.0f / (a + 1.0f);
        b0 = 0.5f * s * n;
        b1 = -0.5f * s * n;
        a1 = 2.0f * n * std::sin(w + kHalfPi);
        a2 = (a - 1.0f) * n;
    } else if (m == 4) {
        // At a quarter of the sample rate u is 0.5, which gives ladderP 0.7, ladderK 0.4 and a
        // feedback of about 1.52 times the resonance.
        const float u = hz * twoOverRate;
        ladderP = (-0.8f * u + 1.8f) * u;
        ladderK = 2.0f * ladderP - 1.0f;
        const float t = 1.386249f * (1.0f - ladderP);
        const float t2 = t * t + 12.0f;
        ladderFeedback = (t2 + 6.0f * t) * res / (t2 - 6.0f * t);
    }

    // Done for every mode, so mode 3 has a delay to glide from when it is selected later. At
    // 44100, 500 Hz gives 1 ms or 44.1 samples, and 20 Hz gives 1102.5.
    combDelay = (hz >= 1.0f ? 500.0f / hz : 11.111111f) * samplesPerMs;
    limitCombDelay();
    combFeedback = -rho;
}

void TQDirectFilter::prepare(int m, float cutoff, float res) {
    const float hz = mapCutoff(cutoff);
    const float r = res * resonanceFactor(m);
    // The resonance is stored after scaling, in the form blockprocessWet compares. A block with
    // the same settings then neither recomputes nor glides.
    cutoffHz = hz;
    resonance = r;
    coefficientMode = m;
    computeCoefficients(m, hz, r);
    stepF = stepQ = 0.0f;
    currentF = currentQ = 0.0f;
    if (m == 0) {
        currentF = targetF0;
        currentQ = targetQ0;
    } else if (m == 2) {
        currentF = targetF2;
        currentQ = targetQ2;
    } else if (m == 3) {
        currentF = combDelay;
        currentQ = combFeedback;
        clearCombBuffers();
    }
    clearStates();
    mode = m;
}

void TQDirectFilter::resetMode(int m) {
    if (m == 0)
        hpLeft = hpRight = SvfState{};
}

void TQDirectFilter::blockprocessWet(float* left, float* right, int frames, int m, float cutoff, float res) {
    tqeffect::finiteInput(left, right, frames);
    rawCutoff = cutoff;
    const float hz = mapCutoff(cutoff);
    stepF = stepQ = currentF = currentQ = 0.0f;
    float r = res;
    const float* targetF = nullptr;
    const float* targetQ = nullptr;
    if (m == 0) {
        targetF = &targetF0;
        targetQ = &targetQ0;
        // This factor and the one for mode 2 have to match resonanceFactor, or the first block
        // after prepare would see a change that is not there.
        r *= 0.9f;
    } else if (m == 2) {
        targetF = &targetF2;
        targetQ = &targetQ2;
        r *= 0.75f;
    } else if (m == 3) {
        targetF = &combDelay;
        targetQ = &combFeedback;
    }
    if (targetF) {
        // Taken before the coefficients are recomputed, so the glide starts at the old target. The
        // pointers show the new target afterwards.
        currentF = *targetF;
        currentQ = *targetQ;
    }
    // A mode change counts as a change: the new mode's coefficients may never have been computed.
    if (hz != cutoffHz || r != resonance || m != coefficientMode) {
        cutoffHz = hz;
        resonance = r;
        coefficientMode = m;
        computeCoefficients(m, hz, r);
        if (targetF && frames > 0) {
            const float inv = (float)(1.0 / (double)frames);
            // A delay going from 100 to 200 over 50 frames gets a step of 2. The loops add it
            // before use, so the first sample runs at 102 and the last at 200.
            stepF = (*targetF - currentF) * inv;
            stepQ = (*targetQ - currentQ) * inv;
        }
    }
    mode = m;
    if (frames < 1)
        return;

    float f = currentF, q = currentQ;
    const float df = stepF, dq = stepQ;
    switch (m) {
    case 0:
        for (int i = 0; i < frames; ++i) {
            f += df;
            q += dq;
            svfStep(hpLeft, left[i], f, q);
            svfStep(hpRight, right[i], f, q);
            left[i] = hpLeft.high;
            right[i] = hpRight.high;
        }
        break;
    case 1:
        for (int i = 0; i < frames; ++i) {
            // Modes 1 and 4 have no glide; new coefficients apply in full from the first sample of
            // the block.
            left[i] = resonatorStep(resLeft, left[i], b0, b1, a1, a2);
            right[i] = resonatorStep(resRight, right[i], b0, b1, a1, a2);
        }
        break;
    case 2:
        for (int i = 0; i < frames; ++i) {
            f += df;
            q += dq;
            svfStep(lp1Left, left[i], f, q);
            // The second stage takes the low output just computed, so the series connection adds
            // no delay of its own.
            svfStep(lp2Left, lp1Left.low, f, q);
            svfStep(lp1Right, right[i], f, q);
            svfStep(lp2Right, lp1Right.low, f, q);
            left[i] = lp2Left.low;
            right[i] = lp2Right.low;
        }
        break;
    case 3: {
        if (!combReady())
            return;
        float* bufL = combLeft.data;
        float* bufR = combRight.data;
        const int length = bufferLength;
        int w = writeIndex;
        for (int i = 0; i < frames; ++i) {
            f += df;
            q += dq;
            const float inL = clampUnit(left[i]);
            const float inR = clampUnit(right[i]);
            // The output is this unsaturated sum; only the copy written to the line goes through
            // the curve.
            const float vL = combSum(inL, q, combStateLeft);
            bufL[w] = lineInput(vL);
            int read = readIndex(w, f, length);
            const float dL = bufL[read];
            if (++w == length)
                w = 0;
            const float vR = combSum(inR, q, combStateRight);
            bufR[w] = lineInput(vR);
            const float dR = bufR[read];
            combDamp(combStateLeft, dL, dampMinus, dampInv, dampG);
            combDamp(combStateRight, dR, dampMinus, dampInv, dampG);
            left[i] = vL;
            right[i] = vR;
        }
        writeIndex = w;
        break;
    }
    case 4:
        for (int i = 0; i < frames; ++i) {
            left[i] = ladderStep(ladderLeft, left[i], ladderFeedback, ladderP, ladderK);
            right[i] = ladderStep(ladderRight, right[i], ladderFeedback, ladderP, ladderK);
        }
        break;
    default: break;
    }
    // Keeps the values reached on the last sample, which blockprocessRealMono then holds.
    currentF = f;
    currentQ = q;
}

void TQDirectFilter::blockprocessRealMono(float* buffer, int frames) {
    if (frames < 1)
        return;
    tqeffect::finiteInput(buffer, buffer, frames);
    // Depends on an earlier prepare or blockprocessWet for the mode and the coefficients, since
    // nothing is computed here.
    const float f = currentF, q = currentQ;
    switch (mode) {
    case 0:
        for (int i = 0; i < frames; ++i) {
            svfStep(hpLeft, buffer[i], f, q);
            buffer[i] = hpLeft.high;
        }
        break;
    case 1:
        for (int i = 0; i < frames; ++i)
            buffer[i] = resonatorStep(resLeft, buffer[i], b0, b1, a1, a2);
        break;
    case 2:
        for (int i = 0; i < frames; ++i) {
            svfStep(lp1Left, buffer[i], f, q);
            svfStep(lp2Left, lp1Left.low, f, q);
            buffer[i] = lp2Left.low;
        }
        break;
    case 3: {
        if (!combReady())
            return;
        float* buf = combLeft.data;
        const int length = bufferLength;
        // The write index is shared with the stereo path, so a mono block moves it for both lines
        // while writing only the left one.
        int w = writeIndex;
        for (int i = 0; i < frames; ++i) {
            const float v = combSum(buffer[i], q, combStateLeft);
            buf[w] = lineInput(v);
            int read = readIndex(w, f, length);
            const float d = buf[read];
            if (++w == length)
                w = 0;
            // The damped value is used by the next sample's sum, so a delay of 10 gives a loop of
            // 11 samples.
            combDamp(combStateLeft, d, dampMinus, dampInv, dampG);
            buffer[i] = v;
        }
        writeIndex = w;
        break;
    }
    case 4:
        for (int i = 0; i < frames; ++i)
            buffer[i] = ladderStep(ladderLeft, buffer[i], ladderFeedback, ladderP, ladderK);
        break;
    default: break;
    }
}
