// The allocation counter that audio-path tests rely on must see what it is meant to see.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"

TEST(AllocationCounter, CountsWhileRunningAndNotWhilePaused) {
    tqtest::AllocationCounter counter;
    ASSERT_TRUE(counter.active());
    EXPECT_EQ(counter.count(), 0);
    {
        auto one = std::make_unique<int>(1);
        std::vector<float> some(100);
        EXPECT_EQ(counter.count(), 2);
        EXPECT_EQ(counter.bytes(), (long long)(sizeof(int) + 100 * sizeof(float)));
    }
    counter.pause();
    auto unseen = std::make_unique<double>(2.0);
    EXPECT_EQ(counter.count(), 2);
    counter.restart();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(counter.bytes(), 0);
    counter.resume();
    std::vector<int> more(3);
    EXPECT_EQ(counter.count(), 1);
}
