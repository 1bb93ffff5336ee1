// The dry/wet mixer, measured on its output: the eight laws, the 32-sample glides, bypass, the
// copy path, and amounts posted from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "effects/TQDryWetMixer.h"
#include "support/AllocationCounter.h"

namespace {

// Four channel buffers of one call.
struct Block {
    explicit Block(std::size_t n, float dry = 0.0f, float wet = 0.0f)
        : dl(n, dry), dr(n, dry), wl(n, wet), wr(n, wet) {}
    void mix(TQDryWetMixer& m) { m.doMix(dl.data(), dr.data(), wl.data(), wr.data(), (unsigned)dl.size()); }
    std::vector<float> dl, dr, wl, wr;
};

// Gains seen on the output: a sample of dry 1 / effect 0 shows the dry gains, one of dry 0 /
// effect 1 the effect gains.
struct Gains {
    float dryLeft, dryRight, wetLeft, wetRight;
};
Gains probeAt(std::size_t at, Block& b) { return {b.dl[at], b.dr[at], b.dl[at + 1], b.dr[at + 1]}; }
Block probeBlock(std::size_t n, std::size_t at) {
    Block b(n);
    b.dl[at] = b.dr[at] = 1.0f;
    b.wl[at + 1] = b.wr[at + 1] = 1.0f;
    return b;
}

}  // namespace

TEST(TQDryWetMixer, FreshMixerPassesTheEffectSignal) {
    TQDryWetMixer m;
    Block b(37);
    for (std::size_t i = 0; i < 37; ++i) {
        b.dl[i] = i % 2 ? NAN : INFINITY;  // never read on the copy path
        b.dr[i] = 1.0f;
        b.wl[i] = 0.01f * (float)i;
        b.wr[i] = -0.02f * (float)i;
    }
    const Block before = b;
    b.mix(m);
    EXPECT_EQ(b.dl, before.wl);
    EXPECT_EQ(b.dr, before.wr);
    EXPECT_EQ(b.wl, before.wl);
    EXPECT_EQ(m.busy.load(), 0);
}

TEST(TQDryWetMixer, EveryLawReachesItsGainsAfterOneGlide) {
    // Independently computed targets (dry left, dry right, effect left, effect right).
    const struct {
        int law;
        float x;
        Gains expected;
    } cases[] = {
        {0, 0.25f, {0.75f, 0.75f, 0.25f, 0.25f}},
        {1, 0.25f, {0.8660254f, 0.8660254f, 0.5f, 0.5f}},
        {1, 0.5f, {0.70710677f, 0.70710677f, 0.70710677f, 0.70710677f}},
        {2, 0.75f, {1.0f, 1.0f, 0.75f, 0.75f}},
        {3, 0.25f, {0.25f, 0.25f, 1.0f, 1.0f}},
        {4, 0.75f, {0.0f, 0.0f, 0.75f, 0.75f}},
        {5, 0.25f, {0.0f, 0.0f, 1.0f, 0.5f}},
        {5, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {5, 0.75f, {0.0f, 0.0f, 0.5f, 1.0f}},
        {6, 0.25f, {0.5f, 0.5f, 0.75f, 0.25f}},
        {7, 0.25f, {0.9749048f, 0.9749048f, 0.2375321f, 0.2375321f}},
        {7, 0.5f, {0.7033548f, 0.7033548f, 0.7033548f, 0.7033548f}},
        {7, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        TQDryWetMixer m;
        m.law = c.law;
        m.setAmount(c.x);
        Block b = probeBlock(64, 40);
        b.mix(m);
        const Gains g = probeAt(40, b);
        EXPECT_NEAR(g.dryLeft, c.expected.dryLeft, 1e-6f) << c.law << " " << c.x;
        EXPECT_NEAR(g.dryRight, c.expected.dryRight, 1e-6f) << c.law << " " << c.x;
        EXPECT_NEAR(g.wetLeft, c.expected.wetLeft, 1e-6f) << c.law << " " << c.x;
        EXPECT_NEAR(g.wetRight, c.expected.wetRight, 1e-6f) << c.law << " " << c.x;
        EXPECT_EQ(m.amount, c.x);
        EXPECT_EQ(m.rampRemaining, 0u);
    }

    // Law 1 at 0.5: all four gains exactly the single-precision root.
    TQDryWetMixer m;
    m.law = 1;
    m.setAmount(0.5f);
    Block b(32, 0.0f, 0.0f);
    b.mix(m);
    for (float g : m.currentGains)
        EXPECT_EQ(g, 0.70710677f);
}

TEST(TQDryWetMixer, GlidesOverThirtyTwoSamplesAcrossCalls) {
    // Law 0, amount 1 -> 0.5: the dry gains rise 0 -> 0.5 by 1/64 per sample, the effect gains
    // fall 1 -> 0.5.
    TQDryWetMixer m;
    m.setAmount(0.5f);
    Block dry(16, 1.0f, 0.0f), wet(16, 0.0f, 1.0f);
    TQDryWetMixer twin;
    twin.setAmount(0.5f);
    dry.mix(m);
    wet.mix(twin);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(dry.dl[i], (float)i / 64.0f) << i;
        EXPECT_FLOAT_EQ(wet.dr[i], 1.0f - (float)i / 64.0f) << i;
        EXPECT_FLOAT_EQ(wet.wr[i], wet.dr[i]) << i;  // the effect buffer is scaled on the way
    }
    EXPECT_EQ(m.currentGains[0], 0.25f);
    EXPECT_EQ(m.currentGains[1], 0.25f);
    EXPECT_EQ(m.currentGains[2], 0.75f);
    EXPECT_EQ(m.currentGains[3], 0.75f);
    EXPECT_EQ(m.rampRemaining, 16u);

    Block second(16, 1.0f, 0.0f);
    second.mix(m);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(second.dl[i], 0.25f + (float)i / 64.0f) << i;
    for (float g : m.currentGains)
        EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(m.rampRemaining, 0u);

    // One call of 40 frames: the glide over the first 32, the last 8 at the targets.
    TQDryWetMixer once;
    once.setAmount(0.5f);
    Block forty(40, 1.0f, 0.0f);
    forty.mix(once);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(forty.dl[i], (float)i / 64.0f) << i;
    for (std::size_t i = 32; i < 40; ++i)
        EXPECT_EQ(forty.dl[i], 0.5f) << i;

    // A new amount during a glide restarts it from the gains in force: 0.25 -> 0 over 32.
    TQDryWetMixer again;
    again.setAmount(0.5f);
    Block half(16, 1.0f, 0.0f);
    half.mix(again);
    again.setAmount(1.0f);
    Block restart(40, 1.0f, 0.0f);
    restart.mix(again);
    EXPECT_FLOAT_EQ(restart.dl[0], 0.25f);
    EXPECT_FLOAT_EQ(restart.dl[16], 0.125f);
    EXPECT_NEAR(restart.dl[31], 0.25f / 32.0f, 1e-7f);
    EXPECT_EQ(restart.dl[32], 0.0f);

    // An owner's glide length of 0 switches at once.
    TQDryWetMixer instant;
    instant.rampLength = 0;
    instant.setAmount(0.25f);
    Block at(4, 1.0f, 0.0f);
    at.mix(instant);
    EXPECT_EQ(at.dl, std::vector<float>(4, 0.75f));
}

TEST(TQDryWetMixer, BypassCopyPathAndOddAmounts) {
    // Bypass: dry 1, effect 0 whatever the law and amount.
    for (int law : {0, 3, 5, 7}) {
        TQDryWetMixer m;
        m.law = law;
        m.bypass = 1.0f;
        m.setAmount(0.6f);
        Block b = probeBlock(64, 40);
        b.mix(m);
        const Gains g = probeAt(40, b);
        EXPECT_EQ(g.dryLeft, 1.0f) << law;
        EXPECT_EQ(g.dryRight, 1.0f) << law;
        EXPECT_EQ(g.wetLeft, 0.0f) << law;
        EXPECT_EQ(g.wetRight, 0.0f) << law;
    }

    // The copy applies only to laws 0, 1 and 4: law 3 at amount 1 adds the dry signal.
    TQDryWetMixer sum;
    sum.law = 3;
    sum.setAmount(1.0f);
    Block settle(32);
    settle.mix(sum);
    Block b(8, 0.5f, 0.25f);
    b.mix(sum);
    EXPECT_EQ(b.dl, std::vector<float>(8, 0.75f));
    EXPECT_EQ(b.dr, std::vector<float>(8, 0.75f));

    // A law outside 0..7 keeps the targets (no glide); amounts outside 0..1 count as the nearer
    // end, one that is not a number as 0.
    TQDryWetMixer odd;
    odd.law = 9;
    odd.setAmount(0.3f);
    Block none(4);
    none.mix(odd);
    EXPECT_EQ(odd.amount, 0.3f);
    EXPECT_EQ(odd.rampRemaining, 0u);
    EXPECT_EQ(odd.targetGains[2], 1.0f);
    const struct {
        float posted, applied;
    } amounts[] = {{2.0f, 1.0f}, {-0.5f, 0.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
    for (const auto& a : amounts) {
        TQDryWetMixer m;
        m.law = 1;
        m.setAmount(a.posted);
        Block probe = probeBlock(64, 40);
        probe.mix(m);
        EXPECT_EQ(m.amount, a.applied) << a.posted;
        EXPECT_EQ(probeAt(40, probe).wetLeft, a.applied) << a.posted;
        EXPECT_EQ(probeAt(40, probe).dryRight, 1.0f - a.applied) << a.posted;
    }
}

TEST(TQDryWetMixer, MixingAllocatesNothing) {
    TQDryWetMixer m;
    m.law = 7;
    Block b(1000, 0.5f, 0.5f);
    tqtest::AllocationCounter allocations;
    for (float x : {0.1f, 0.9f, 0.5f}) {
        m.setAmount(x);
        b.mix(m);
    }
    EXPECT_EQ(allocations.count(), 0);
}

TEST(TQDryWetMixer, AmountPostedDuringAMixWaitsForTheNext) {
    // The setter waits until a mix is running, then posts; the mix that was running keeps the
    // gains it started with, the next one takes the amount. Which mix was running, and whether it
    // was still running when the post was made, is read from the count of finished mixes around
    // it; an attempt where the setter was held up past the end of that mix proves nothing and is
    // made again.
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        TQDryWetMixer m;
        std::atomic<int> finished{0};
        std::atomic<int> during{-1};  // the mix the post was made in, -1 for none certain
        std::atomic<bool> posted{false};
        std::thread setter([&] {
            const int before = finished.load();
            while (m.busy.load() == 0) {}
            const int running = finished.load();
            m.setAmount(0.0f);
            if (running == before && finished.load() == running)
                during.store(running);
            posted.store(true);
        });
        Block b(1 << 14, 1.0f, 0.0f);
        std::vector<float> amounts;
        amounts.reserve(1 << 16);
        while (!posted.load() && amounts.size() < (1u << 16)) {
            b.mix(m);
            amounts.push_back(m.amount);
            finished.fetch_add(1);
        }
        setter.join();
        Block next(32, 1.0f, 0.0f);
        next.mix(m);
        amounts.push_back(m.amount);
        const int k = during.load();
        if (k < 0 || k + 1 >= (int)amounts.size())
            continue;
        shown = true;
        for (int i = 0; i <= k; ++i)
            EXPECT_EQ(amounts[(size_t)i], 1.0f) << i;
        EXPECT_EQ(amounts[(size_t)k + 1], 0.0f);
        EXPECT_EQ(m.currentGains[0], 1.0f);
        EXPECT_EQ(m.currentGains[2], 0.0f);
    }
    EXPECT_TRUE(shown) << "no post landed inside a running mix";
}

TEST(TQDryWetMixer, AmountsFromAnotherThread) {
    // One thread mixes while another posts amounts; the last one posted is the one in force after
    // a final mix, and the output stays within the gains' range. The flags the mixing loop reads
    // are relaxed, so that they order nothing the mixer itself does not.
    TQDryWetMixer m;
    m.law = 1;
    std::atomic<bool> started{false}, done{false};
    std::thread setter([&] {
        while (!started.load())
            std::this_thread::yield();
        for (int k = 0; k < 200000; ++k)
            m.setAmount((float)(k % 101) / 100.0f);
        m.setAmount(0.375f);
        done.store(true, std::memory_order_relaxed);
    });
    Block b(64);
    float peak = 0.0f;
    started.store(true);
    for (int blocks = 0; !done.load(std::memory_order_relaxed) || blocks < 100; ++blocks) {
        for (std::size_t i = 0; i < 64; ++i) {
            b.dl[i] = b.dr[i] = 1.0f;
            b.wl[i] = b.wr[i] = 1.0f;
        }
        b.mix(m);
        for (float v : b.dl)
            peak = std::fmax(peak, std::fabs(v));
    }
    setter.join();
    b.mix(m);
    EXPECT_EQ(m.amount, 0.375f);
    EXPECT_LE(peak, 1.4142137f);  // sqrt(1 - x) + sqrt(x) at most sqrt(2)
}
