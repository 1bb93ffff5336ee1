// The audio path allocates nothing: every heap allocation during processReplacing is counted
// through the allocator's hook.
#include <gtest/gtest.h>

#include <vector>

#include "TQEngineRender.h"
#include "support/AllocationCounter.h"

TEST(UniClientAllocation, AudioPathMakesNoHeapAllocation) {
    rendertest::Render r(48000.0f);
    TQUniClient& e = *r.engine;
    r.busyPatch();
    e.setParameter(kCmdInterpolation, 2.0f);
    e.state.recorder.recB.data[0] = 1.0f;

    const int block = 256;
    std::vector<float> left(block), right(block);
    float* io[2] = {left.data(), right.data()};
    auto fill = [&](int k) {
        for (int i = 0; i < block; ++i) {
            left[i] = (float)((k * block + i) % 97) / 97.0f - 0.5f;
            right[i] = -left[i];
        }
    };
    auto& t = rendertest::transport().info;
    // Warm-up outside the count.
    r.play(0.0, 120.0);
    fill(0);
    e.processReplacing(io, io, block);

    tqtest::AllocationCounter allocations;
    ASSERT_TRUE(allocations.active());
    for (int k = 1; k < 800; ++k) {
        if (k == 200)
            t.tempo = 97.0;  // tempo change: lengths recomputed
        if (k == 300)
            e.setBypass(true);
        if (k == 400)
            e.setBypass(false);
        if (k == 500)
            t.flags &= ~2;  // stop
        if (k == 600)
            t.flags |= 2;
        fill(k);
        e.processReplacing(io, io, block);
        if (t.flags & 2)
            t.ppqPos += block * t.tempo / (60.0 * 48000.0);
    }
    const long made = allocations.count();
    allocations.pause();
    EXPECT_GT(e.grains.maskChoice, 0);
    EXPECT_EQ(made, 0);
}
