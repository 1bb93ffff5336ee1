#pragma once
// Mixes a stereo dry signal with a stereo effect signal under one of eight laws. The four gains
// (dry left, dry right, effect left, effect right) glide linearly to new targets over rampLength
// samples whenever the amount changes; a further amount during a glide restarts it from the
// gains in force.
//
// One thread calls doMix; one other thread may set amounts. setAmount only posts the amount in
// the `pending` mailbox; doMix takes it at its start, so an amount that arrives during a call
// waits for the next one. The owner writes law, bypass and rampLength directly, between calls;
// they count from the next amount.
//
// Laws, for an amount x (dry gains | effect gains):
//   0  1 - x | x                      4  0 | x
//   1  sqrt(1 - x) | sqrt(x)          5  0 | left 1 up to 0.5, then 2 - 2x; right 2x below 0.5, then 1
//   2  1 | x                          6  0.5 | left 1 - x, right x
//   3  x | 1                          7  (1 - x + m)^2 | (x + m)^2, m = (1.4186 x(1 - x) + 1) x(1 - x)
// A law outside 0..7 keeps the targets; bypass (not 0) makes them dry 1, effect 0.
#include <atomic>
#include <cstdint>

class TQDryWetMixer {
public:
    static constexpr float kNoAmount = -1.0f;

    // Law 0 at amount 1 without a glide: the effect signal passes unchanged.
    TQDryWetMixer();
    TQDryWetMixer(const TQDryWetMixer&) = delete;
    TQDryWetMixer& operator=(const TQDryWetMixer&) = delete;

    // Posts an amount for the next doMix; an amount outside 0..1 counts as the nearer end, one
    // that is not a number as 0. Never waits.
    void setAmount(float x) { pending.store(x, std::memory_order_release); }

    // Mixes into the dry buffers in place; the effect buffers are scaled by the effect gains on
    // the way (except where the effect signal is copied at gain 1). Allocates nothing.
    void doMix(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned frames);

    // The targets of a law at an amount into gains[4]; false (gains untouched) for a law outside 0..7.
    static bool lawGains(int law, float x, float* gains);

    int law = 0;
    float amount = 1.0f;  // the amount last applied
    float bypass = 0.0f;
    std::atomic<float> pending{kNoAmount};
    unsigned rampRemaining = 0;
    unsigned rampLength = 32;
    alignas(16) float targetGains[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    alignas(16) float currentGains[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::atomic<uint8_t> busy{0};  // 1 while doMix runs, raised once the mailbox has been read

private:
    void applyAmount(float x);
    void mixSteady(float* dryLeft, float* dryRight, float* wetLeft, float* wetRight, unsigned frames);
};
