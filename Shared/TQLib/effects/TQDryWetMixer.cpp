/*
 * Blends an effect signal into dry buffers with four gains that move linearly between settings.
 * doMix() takes a posted amount, applyAmount() turns it into target gains and starts a ramp, and
 * the block is then split into a ramped part and a steady part for mixSteady(). Ramp position and
 * current gains persist between calls, so a glide may span several blocks.
 */
#include "effects/TQDryWetMixer.h"

#include <cmath>
#include <cstring>

TQDryWetMixer::TQDryWetMixer() = default;

// Expects x in 0..1, which applyAmount() ensures; outside it the roots of law 1 would not be
// numbers.
bool TQDryWetMixer::lawGains(int which, float x, float* g) {
    switch (which) {
    case 0:
        g[0] = g[1] = 1.0f - x;
        g[2] = g[3] = x;
        return true;
    case 1:
        g[0] = g[1] = std::sqrt(1.0f - x);
        g[2] = g[3] = std::sqrt(x);
        return true;
    case 2:
        g[0] = g[1] = 1.0f;
        g[2] = g[3] = x;
        return true;
    case 3:
        g[0] = g[1] = x;
        g[2] = g[3] = 1.0f;
        return true;
    case 4:
        g[0] = g[1] = 0.0f;
        g[2] = g[3] = x;
        return true;
    case 5:
        g[0] = g[1] = 0.0f;
        g[2] = x <= 0.5f ? 1.0f : 2.0f - 2.0f * x;
        g[3] = x < 0.5f ? 2.0f * x : 1.0f;
        return true;
    case 6:
        g[0] = g[1] = 0.5f;
        g[2] = 1.0f - x;
        g[3] = x;
        return true;
    case 7: {
        // p is 0 at both ends, so the gains there are exactly 1 and 0. At x = 0.5, p = 0.25 and m
        // is about 0.3387, which makes all four gains about 0.703.
        const float p = x * (1.0f - x);
        const float m = (1.4186f * p + 1.0f) * p;
        const float dry = 1.0f - x + m;
        const float wet = x + m;
        g[0] = g[1] = dry * dry;
        g[2] = g[3] = wet * wet;
        return true;
    }
    default: return false;
    }
}

void TQDryWetMixer::applyAmount(float x) {
    // The negated test also catches an amount that is not a number.
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    amount = x;
    lawGains(law, x, targetGains);
    // Comes after lawGains() so that bypass overrides the law's targets.
    if (bypass != 0.0f) {
        targetGains[0] = targetGains[1] = 1.0f;
        targetGains[2] = targetGains[3] = 0.0f;
    }
    bool differs = false;
    for (int j = 0; j < 4; ++j)
        differs = differs || targetGains[j] != currentGains[j];
    if (!differs)
        return;
    rampRemaining = rampLength;
    if (rampRemaining == 0)  // no glide: the targets hold at once
        std::memcpy(currentGains, targetGains, sizeof currentGains);
}

void TQDryWetMixer::mixSteady(float* dl, float* dr, float* wl, float* wr, unsigned n) {
    // At effect gain 1 these laws have dry gain 0, so a copy gives the result and leaves the
    // effect buffers unscaled. The copy requires dry and effect buffers that do not overlap.
    if ((law == 0 || law == 1 || law == 4) && currentGains[3] == 1.0f && bypass == 0.0f) {
        std::memcpy(dl, wl, (std::size_t)n * sizeof(float));
        std::memcpy(dr, wr, (std::size_t)n * sizeof(float));
        return;
    }
    const float g0 = currentGains[0], g1 = currentGains[1], g2 = currentGains[2], g3 = currentGains[3];
    for (unsigned i = 0; i < n; ++i) {
        wl[i] *= g2;
        wr[i] *= g3;
        dl[i] = dl[i] * g0 + wl[i];
        dr[i] = dr[i] * g1 + wr[i];
    }
}

void TQDryWetMixer::doMix(float* dl, float* dr, float* wl, float* wr, unsigned frames) {
    // The mailbox is emptied before busy rises: an amount posted while busy shows waits for the
    // next call.
    const float posted = pending.exchange(kNoAmount, std::memory_order_acq_rel);
    busy.exchange(1, std::memory_order_acq_rel);
    if (posted != kNoAmount)
        applyAmount(posted);

    unsigned done = 0;
    if (rampRemaining > 0 && frames > 0) {
        const unsigned n = rampRemaining < frames ? rampRemaining : frames;
        float end[4], step[4], g[4];
        for (int j = 0; j < 4; ++j) {
            // With 32 samples left and 8 frames, this call covers 8/32 of the way; the next covers
            // 8/24 of the rest, which is the same slope. The last part takes the target itself,
            // free of rounding.
            end[j] = rampRemaining <= frames
                         ? targetGains[j]
                         : currentGains[j] + (targetGains[j] - currentGains[j]) * (float)n / (float)rampRemaining;
            step[j] = (end[j] - currentGains[j]) / (float)n;
            g[j] = currentGains[j];
        }
        for (unsigned i = 0; i < n; ++i) {
            dl[i] *= g[0];
            dr[i] *= g[1];
            wl[i] *= g[2];
            wr[i] *= g[3];
            dl[i] += wl[i];
            dr[i] += wr[i];
            for (int j = 0; j < 4; ++j)
                g[j] += step[j];
        }
        // Stores the computed end, not g, which has gathered rounding from the repeated additions.
        std::memcpy(currentGains, end, sizeof currentGains);
        rampRemaining -= n;
        done = n;
    }
    if (rampRemaining == 0 && done < frames)
        mixSteady(dl + done, dr + done, wl + done, wr + done, frames - done);
    busy.exchange(0, std::memory_order_acq_rel);
}
