// Array parameter owners: the record {11223344, N, N floats}, reads of longer, shorter, foreign
// and truncated payloads, reset and the callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Plugin/state/TQUniMemoryChunk.h"
#include "foundation/TQChunk.h"
#include "support/FloatBits.h"

namespace {

using tqtest::bitsOf;

// A chunk over the given cells, cursor at cell 0.
void load(TQChunk& chunk, const std::vector<uint32_t>& cells) {
    // setData is given a size in bytes, hence four per cell; the empty vector of the "no cells at
    // all" case passes size 0.
    chunk.setData(cells.data(), cells.size() * 4);
    chunk.setCursor(0);
}

// Both callbacks of an owner get the same Counter through their void pointer. The two counts alone
// could not show which callback ran first, so order logs one letter per call.
struct Counter {
    int changed = 0;
    int afterLoad = 0;
    std::vector<char> order;
};
void onChanged(void* p) {
    auto* c = static_cast<Counter*>(p);
    ++c->changed;
    c->order.push_back('c');
}
void onAfterLoad(void* p) {
    auto* c = static_cast<Counter*>(p);
    ++c->afterLoad;
    c->order.push_back('a');
}

}  // namespace

TEST(UniMemoryChunk, WritesTagCountAndValuesInBothPasses) {
    // Multiples of 0.5 this small are exact in a float, so the written cells can be compared bit
    // for bit.
    float steps[16];
    for (int i = 0; i < 16; ++i)
        steps[i] = 0.5f * i;
    TQUniMemoryChunk<float, 16> owner(steps);
    EXPECT_EQ(owner.kind, 11);

    // With no storage allocated yet, the first write only moves the cursor: one tag, one count and
    // 16 values make 18 cells.
    TQChunk chunk;  // counting pass
    owner.write(chunk);
    ASSERT_EQ(chunk.getCursor(), 18u);
    chunk.allocate(18);
    // The counting pass left the cursor at 18, so it is rewound for the real write to begin at
    // cell 0.
    chunk.setCursor(0);
    owner.write(chunk);
    std::vector<uint32_t> cells(18);
    std::memcpy(cells.data(), chunk.getCells(), 18 * 4);
    EXPECT_EQ(cells[0], 11223344u);
    EXPECT_EQ(cells[1], 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cells[2 + i], bitsOf(0.5f * i)) << i;
}

TEST(UniMemoryChunk, ReadKeepsFirstNValuesAndRunsCallbacks) {
    struct Case {
        const char* what;
        std::vector<uint32_t> cells;
        // 1 is an accepted record, 2 a foreign tag and 3 a record cut short or with a count the
        // chunk cannot hold.
        int result;
        // Shows where the read stopped: 1 after the tag, 2 after the count, and past all the
        // payload on success, even for values that were not kept.
        uint32_t cursorAfter;
        std::vector<float> want;  // the 12 elements after the read
        int callbacks;
    };
    std::vector<uint32_t> twenty = {11223344u, 20u};
    std::vector<float> firstTwelve;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(bitsOf(100.0f + i));
        if (i < 12)
            firstTwelve.push_back(100.0f + i);
    }
    // The same -1 fills the owner's data before each read, so any element the read stores shows up
    // as a difference.
    std::vector<float> untouched(12, -1.0f);
    std::vector<float> twoThenRest = untouched;
    twoThenRest[0] = 7.0f;
    twoThenRest[1] = 8.0f;

    // In the refused counts no value is stored, though two or one are present. For 0xFFFFFFFF,
    // adding the cursor 2 in 32 bits would wrap to 1, so a bounds check done by such a sum would
    // let it through.
    const Case cases[] = {
        {"longer payload: first 12 kept, all 22 cells consumed", twenty, 1, 22u, firstTwelve, 1},
        {"empty payload still runs the callbacks", {11223344u, 0u}, 1, 2u, untouched, 1},
        {"shorter payload leaves the rest", {11223344u, 2u, bitsOf(7.0f), bitsOf(8.0f)}, 1, 4u, twoThenRest, 1},
        {"foreign tag: 2 after one cell", {11223345u, 12u, 0u}, 2, 1u, untouched, 0},
        {"count beyond the chunk's end is refused", {11223344u, 12u, bitsOf(1.0f), bitsOf(2.0f)}, 3, 2u, untouched, 0},
        {"huge count is refused", {11223344u, 0xFFFFFFFFu, bitsOf(1.0f)}, 3, 2u, untouched, 0},
        {"tag without count", {11223344u}, 3, 1u, untouched, 0},
        {"no cells at all", {}, 3, 0u, untouched, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> data(12, -1.0f);
        Counter counter;
        // The owner is given pointers to these records, so they are declared before it and outlive
        // it.
        TQCallbackRecord changed{onChanged, &counter}, afterLoad{onAfterLoad, &counter};
        TQUniMemoryChunk<float, 12> owner(data.data());
        owner.changed = &changed;
        owner.afterLoad = &afterLoad;
        TQChunk chunk;
        load(chunk, c.cells);
        EXPECT_EQ(owner.read(chunk, false), c.result);
        EXPECT_EQ(chunk.getCursor(), c.cursorAfter);
        EXPECT_EQ(data, c.want);
        EXPECT_EQ(counter.changed, c.callbacks);
        EXPECT_EQ(counter.afterLoad, c.callbacks);
        if (c.callbacks) {
            EXPECT_EQ(counter.order, (std::vector<char>{'a', 'c'}));  // after-load first
        }
    }
}

TEST(UniMemoryChunk, IntMirrorTruncatesTowardZero) {
    float data[1] = {0};
    // Starts at 99 so that a mirror left unwritten would be noticed.
    int32_t mirror[1] = {99};
    TQUniMemoryChunk<float, 1> owner(data);
    owner.intMirror = mirror;
    TQChunk chunk;
    load(chunk, {11223344u, 1u, bitsOf(-2.75f)});
    EXPECT_EQ(owner.read(chunk, true), 1);
    EXPECT_EQ(data[0], -2.75f);
    // -2.75 tells truncation from the alternatives: flooring or rounding to nearest would both
    // give -3.
    EXPECT_EQ(mirror[0], -2);
}

TEST(UniMemoryChunk, ResetSetsAllAndRunsOnlyChanged) {
    float speed[12] = {};
    Counter counter;
    TQCallbackRecord changed{onChanged, &counter}, afterLoad{onAfterLoad, &counter}, empty{};
    TQUniMemoryChunk<float, 12> owner(speed);
    owner.changed = &changed;
    owner.afterLoad = &afterLoad;
    owner.reset(0.5f);
    for (float v : speed)
        EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(counter.changed, 1);
    EXPECT_EQ(counter.afterLoad, 0);

    owner.changed = &empty;  // a record without a function counts as absent
    owner.reset(0.25f);
    EXPECT_EQ(speed[11], 0.25f);
    // Still 1 from the first reset: the second stored its value but had no function to call.
    EXPECT_EQ(counter.changed, 1);
}
