// The float table between an editing thread and a reading (audio) thread. Run under the sanitizers
// and ThreadSanitizer (scripts/test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "TableFixture.h"
#include "foundation/TQChunk.h"

using tabletest::cellsOf;
using tabletest::setCells;
using tabletest::TableTest;
using Clock = std::chrono::steady_clock;

namespace {

// Both ends count as inside, so the 0.0 of a refused read passes just like a cell; NaN and the
// infinities fail.
bool inUnitRange(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// Polls with a deadline, so that a thread that never sets its flag fails the caller's assertion
// rather than hanging the run.
bool waitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!flag.load()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST_F(TableTest, ReadersSeeZeroOrARealCellWhileTheTableIsRebuilt) {
    TQTable t(context, 64);
    TQTable source(context, 16);
    // The values run from 0.0 to 15 x 0.0625 = 0.9375, so cells loaded from this chunk stay in the
    // range the reader checks.
    for (unsigned long i = 0; i < 16; ++i)
        source.setValue(i, 0.0625f * static_cast<float>(i));
    TQChunk chunk;
    chunk.setCursor(0);
    // This pass serves to find the length: the cursor's end position is the cell count for
    // allocate, and the second write starts again from 0.
    source.write(chunk);
    chunk.allocate(chunk.getCursor());
    chunk.setCursor(0);
    source.write(chunk);

    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<long> bad{0};
    std::thread audio([&] {
        float pos = 0.0f;
        while (!done.load(std::memory_order_relaxed)) {
            const float a = t.getValue(pos);
            const float b = t.getValue(static_cast<unsigned long>(pos));
            const float c = t.getValueRelative(pos);
            const float d = t.getValue();
            if (!inUnitRange(a) || !inUnitRange(b) || !inUnitRange(c) || !inUnitRange(d))
                ++bad;
            {
                TQTable::Reader r(t);
                // The cells may be touched only if the Reader was granted, and only while it
                // lives. The loop runs to i == size to take in the mirror cell behind the last
                // one.
                if (r && t.cells != nullptr) {
                    for (unsigned long i = 0; i <= t.size; ++i)
                        if (!inUnitRange(r.at(i)))
                            ++bad;
                }
            }
            ++reads;
            // Steps of 0.37 up to 70 carry the position past the largest size, 64, so reads beyond
            // the end are tried too.
            pos += 0.37f;
            if (pos >= 70.0f)
                pos -= 70.0f;
        }
    });

    // At least 300 rounds, and on until the reader has had its share of them (bounded in time: a
    // loaded machine may hardly schedule it).
    const unsigned long sizes[] = {3, 64, 17, 1, 40, 0, 9};
    const auto end = Clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 300 || (reads.load() < 200000 && Clock::now() < end); ++round) {
        // 7 and 3 share no factor, so 21 rounds pair each size with each second argument.
        t.setSize(sizes[round % 7], round % 3);
        t.randomize();
        t.mutate();
        if (round % 5 == 0) {
            chunk.setCursor(0);
            EXPECT_EQ(t.read(chunk, false), 1);
        }
        // The index can lie beyond the cells: round 3 asks for size 1 and then writes to index 3.
        t.setValue(static_cast<unsigned long>(round % 5), 0.5f);
    }
    done = true;
    audio.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
}

TEST_F(TableTest, ResizeWaitsForReadersAndOtherThreadsAreRefusedMeanwhile) {
    TQTable t(context, 4);
    setCells(t, {0.25f, 0.5f, 0.75f, 1.0f});
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    // Starting at -1.0 tells a refused read, which gives 0.0, from a read that never ran.
    float refused = -1.0f;
    float stillThere = -1.0f;
    std::thread reader([&] {
        TQTable::Reader r(t);
        ASSERT_TRUE(r);
        holding = true;
        // Once the resize has begun, other accesses are refused, but this reader's cells stay.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while ((t.flags.load() & kTQTableBusy) == 0 && Clock::now() < end)
            std::this_thread::yield();
        refused = t.getValue(1ul);
        // The pause gives a resize that did not wait the time to replace the cells before cells[1]
        // is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stillThere = t.cells[1];
        // Set while the Reader still exists, so finding it true right after setSize shows that the
        // resize waited.
        released = true;
    });
    ASSERT_TRUE(waitFor(holding, std::chrono::seconds(5)));
    t.setSize(8, kTQTableCopyResample);
    EXPECT_TRUE(released.load());
    reader.join();
    EXPECT_EQ(refused, 0.0f);
    EXPECT_EQ(stillThere, 0.5f);
    // Going from 4 to 8 cells, each old cell fills two new ones; the ninth value is the mirror of
    // cell 0.
    EXPECT_EQ(cellsOf(t), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 1.0f, 0.25f}));
}

TEST_F(TableTest, ResizeGivesUpWhenAReaderDoesNotLeave) {
    TQTable t(context, 4);
    setCells(t, {0.25f, 0.5f, 0.75f, 1.0f});
    float* const before = t.cells;
    std::atomic<bool> holding{false};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        TQTable::Reader r(t);
        holding = true;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!stop.load() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(waitFor(holding, std::chrono::seconds(5)));
    const auto start = Clock::now();
    t.setSize(16, kTQTableCopyFresh);
    // This meets the same reader, so the time measured covers both calls, and neither may alter
    // the cells.
    t.randomize();
    const auto waited = Clock::now() - start;
    stop = true;
    reader.join();
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(t.cells, before);
    EXPECT_EQ(cellsOf(t), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0.25f}));
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
    // The same call succeeds once the reader has left, so giving up leaves nothing behind that
    // blocks later changes.
    t.setSize(16, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 16u);
}
