/*
 * Sends a stereo block through the sampler in place: each stretch is doubled into the sampler's
 * own buffers, then halved back over the same input frames, with upLeft and upRight carried from
 * one stretch to the next.
 */
#include "FxOverSampler.h"

#include <algorithm>

namespace tqfx {

FxOverSampler::FxOverSampler(int effectId, TQSystemInfo& info) : TQEffect(effectId, 0, info, nullptr) {
    setName("OverSampler");
    sampler.checkBufferSize(kChunk);
    reset();
}

int FxOverSampler::prepare() {
    reset();
    return sampler.capacity > 0 ? 1 : 0;
}

void FxOverSampler::reset() {
    sampler.init(kChunk);
    upLeft[0] = upLeft[1] = upRight[0] = upRight[1] = 0.0f;
}

void FxOverSampler::blockprocess(float* left, float* right, int frames) {
    if (sampler.capacity == 0)
        return;
    for (int at = 0; at < frames;) {
        // Doubling n frames fills 2n slots, so a stretch is at most half the capacity: were that
        // 8192, a 10000-frame block would run as 4096, 4096 and 1808.
        const unsigned n = (unsigned)std::min(frames - at, (int)(sampler.capacity / 2));
        sampler.resampleNto2N(left + at, sampler.buffer0, n, upLeft);
        sampler.resampleNto2N(right + at, sampler.buffer1, n, upRight);
        float* in[2] = {sampler.buffer0, sampler.buffer1};
        float* out[2] = {left + at, right + at};
        sampler.resample2NtoN(in, out, n);
        at += (int)n;
    }
}

}  // namespace tqfx
