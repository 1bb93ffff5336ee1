// The two-dimensional table read on a second thread while the GUI side changes its rows. Run under
// the sanitizers and ThreadSanitizer (scripts/test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "TableFixture.h"
#include "models/TQTableXY.h"

using tabletest::TableTest;
using Clock = std::chrono::steady_clock;

TEST_F(TableTest, ReadersOfTheTwoDimensionalTableWhileRowsComeAndGo) {
    TQTableXY t(context, 16, 0, false);
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<long> bad{0};
    std::thread audio([&] {
        float x = 0.0f;
        while (!done.load(std::memory_order_relaxed)) {
            const float a = t.getValue(x);
            const float b = t.getValue(static_cast<unsigned long>(x));
            const float c = t.getValue(x, x * 0.5f);
            const float d = t.getValueRelative(static_cast<unsigned long>(x), 3ul);
            for (float v : {a, b, c, d})
                if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
                    ++bad;
            ++reads;
            x += 0.73f;
            if (x >= 18.0f)
                x -= 18.0f;
        }
    });

    // At least 400 changes, and on until the reader has had its share (bounded in time).
    const auto end = Clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 400 || (reads.load() < 100000 && Clock::now() < end); ++round) {
        const unsigned long rows = 1 + static_cast<unsigned long>(round * 5 % 8);
        t.setSizeY(rows);
        t.setPosY(static_cast<float>(round % 9) * 0.9f);
        for (unsigned long y = 0; y < rows; ++y)
            t.setValue(static_cast<unsigned long>(round % 16), y, 0.125f * static_cast<float>(y));
    }
    done = true;
    audio.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
}
