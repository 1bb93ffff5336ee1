/*
 * Doubles a block with a recursive interpolator and halves it with one of two filters, so an owner
 * can run a stage at twice the rate in between. Only checkBufferSize allocates; the resamplers
 * work on the arrays they are given. The one-channel calls keep their memory in the caller's state
 * array and the stereo call keeps it in history, so the blocks of a stream must arrive in order
 * with the same state.
 */
#include "effects/TQOverSampler.h"

#include <new>

#include "effects/TQEffectMath.h"

namespace {

// Per section: x-1 and x-2 weights, y-1 and y-2 weights (subtracted).
constexpr float kB[4][2] = {{1.9839919f, 1.0f}, {1.8737696f, 1.0f}, {1.7279114f, 1.0f}, {1.6312314f, 1.0f}};
constexpr float kA[4][2] = {
    {1.8497005f, 0.86941105f}, {1.7672039f, 0.89110202f}, {1.6619232f, 0.92858517f}, {1.6066610f, 0.97498435f}};

constexpr float kCentre = 0.499836f;
constexpr float kTap1 = 0.298639f;
constexpr float kTap3 = -0.058844f;
constexpr float kTap5 = 0.001095f;

float sections(float x, float* s) {
    for (int k = 0; k < 4; ++k, s += 4) {
        const float y = x + kB[k][0] * s[0] + kB[k][1] * s[1] - kA[k][0] * s[2] - kA[k][1] * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        x = y;
    }
    return x;
}

}  // namespace

TQOverSampler::~TQOverSampler() { deinit(); }

void TQOverSampler::checkBufferSize(unsigned frames) {
    // capacity counts the floats in one buffer, two per frame. The buffers never shrink here, and
    // a request for 0 frames returns at once.
    if (capacity / 2 >= frames)
        return;
    deinit();
    if (frames > 0x3FFFFFFFu)
        return;
    const unsigned n = 2 * frames;
    buffer0 = new (std::nothrow) float[n];
    buffer1 = new (std::nothrow) float[n];
    if (!buffer0 || !buffer1) {
        deinit();
        return;
    }
    capacity = n;
}

void TQOverSampler::deinit() {
    delete[] buffer0;
    delete[] buffer1;
    buffer0 = buffer1 = nullptr;
    capacity = 0;
}

void TQOverSampler::clearStates() {
    for (float& s : states)
        s = 0.0f;
    for (Pair& p : history)
        p = Pair{};
}

void TQOverSampler::init(unsigned) { clearStates(); }

void TQOverSampler::resampleNto2N(const float* in, float* out, unsigned frames, float* state) {
    if (frames > capacity / 2)
        clearStates();
    float p = state[0], q = state[1];
    for (unsigned m = 0; m < frames; ++m) {
        // The interpolation is recursive: a non-finite input counts as 0, a huge one is held
        // (tqeffect::kInputLimit), and 1e-10 keeps it out of subnormal numbers.
        const float x = tqeffect::boundedInput(in[m]) + tqeffect::kAntiDenormal;
        // First-order allpass: p is the previous input, q the previous result. A constant 1 from
        // cleared states gives 0.5, 1.25, 0.875 and settles at 1.
        out[2 * m] = p + 0.5f * (x - q);
        out[2 * m + 1] = x;
        q = out[2 * m];
        p = x;
    }
    state[0] = p;
    state[1] = q;
}

void TQOverSampler::resample2NtoN(const float* in, float* out, unsigned frames, float* state) {
    for (unsigned k = 0; k < frames; ++k) {
        // This result is dropped on purpose: the sections must see both samples of a pair to keep
        // their states right, but only the second becomes output.
        sections(tqeffect::boundedInput(in[2 * k]), state);
        out[k] = sections(tqeffect::boundedInput(in[2 * k + 1]), state);
    }
}

// The history is taken from in after out has been written, so out must not overlap in.
void TQOverSampler::resample2NtoN(float** in, float** out, unsigned frames) {
    const unsigned n = 2 * frames;
    for (int ch = 0; ch < 2; ++ch) {
        const float* x = in[ch];
        // Input i of the stream around this block: the history before it.
        auto at = [&](long i) {
            if (i >= 0)
                return x[i];
            const Pair& p = history[10 + i];
            return ch == 0 ? p.left : p.right;
        };
        for (unsigned k = 0; k < frames; ++k) {
            const long j = 2 * (long)k;
            out[ch][k] = kCentre * at(j - 4) + kTap1 * (at(j - 5) + at(j - 3)) + kTap3 * (at(j - 7) + at(j - 1)) +
                         kTap5 * (at(j - 9) + at(j + 1));
        }
    }
    // The last ten inputs, oldest first; a block shorter than that shifts the older ones along.
    Pair next[10];
    // With 3 frames n is 6: slots 0 to 3 take the old slots 6 to 9, and slots 4 to 9 take inputs 0
    // to 5.
    for (long i = 0; i < 10; ++i) {
        const long s = (long)n - 10 + i;
        if (s >= 0)
            next[i] = Pair{in[0][s], in[1][s]};
        else
            next[i] = history[10 + s];
    }
    for (int i = 0; i < 10; ++i)
        history[i] = next[i];
}
