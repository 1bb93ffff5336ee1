// Chunk of the two-dimensional table. Chunks are laid out cell by cell from the documented layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "TableFixture.h"
#include "foundation/TQChunk.h"
#include "models/TQTableXY.h"

using tabletest::cellsOf;
using tabletest::setCells;
using tabletest::TableTest;
using V = std::vector<float>;

namespace {

// A chunk laid out by fill: a counting pass, the writing pass, the cursor back at 0.
void build(TQChunk& c, const std::function<void(TQChunk&)>& fill) {
    // The fill runs twice and must add the same cells each time, because the cursor after the
    // first run sets the size allocated for the second.
    c.setCountOnly(true);
    c.setCursor(0);
    fill(c);
    c.allocate(c.getCursor());
    c.setCursor(0);
    fill(c);
    c.setCursor(0);
}

// Magic, version (with the spare float up to 1002), max, min, counts, values, and a name from
// version 1001 on.
void layout(TQChunk& c, int version, float max, float min, int n, int m, const V& values, const char* name) {
    c.addInt(666555777);
    c.addInt(version);
    // The head is thus 7 cells up to version 1002 and 6 from 1003 on.
    if (version <= 1002)
        c.addFloat(0.5f);
    c.addFloat(max);
    c.addFloat(min);
    c.addInt(n);
    c.addInt(m);
    // The number of values is not checked against n x m, which lets the refusal test write counts
    // that do not match.
    for (float v : values)
        c.addFloat(v);
    if (name != nullptr)
        c.addString(name);
}

// The result has size + 1 entries, since the mirror of cell 0 comes last.
V rowOf(const TQTableXY& t, unsigned long y) { return cellsOf(*t.getTable(y)); }

}  // namespace

TEST_F(TableTest, TwoDimensionalChunkFitsOtherCellCountsByPolicy) {
    struct Case {
        const char* what;
        unsigned long policy;
        V values;    // one chunk row
        V expected;  // row 0 afterwards, mirror last
    };
    const V eight{0.25f, 0.75f, 0.5f, 1.0f, 0.0f, 0.125f, 0.375f, 0.625f};
    // Under policy 1 the larger count is divided by the smaller, rounding down. Eight values into
    // 4 cells give groups of two: (0.25 + 0.75) / 2 = 0.5, then 0.75, 0.0625 and 0.5. Nine still
    // give 9 / 4 = 2, so the ninth value is left over. Three values give 4 / 3 = 1 copy each, and
    // the fourth cell keeps its 0.9. Policy 2 copies cell for cell as far as both reach.
    const Case cases[] = {
        {"pair means", 1, eight, {0.5f, 0.75f, 0.0625f, 0.5f, 0.5f}},
        {"groups of two, the odd cell dropped",
         1,
         {0.25f, 0.75f, 0.5f, 1.0f, 0.0f, 0.125f, 0.375f, 0.625f, 9.0f},
         {0.5f, 0.75f, 0.0625f, 0.5f, 0.5f}},
        {"each value twice", 1, {0.25f, 0.75f}, {0.25f, 0.25f, 0.75f, 0.75f, 0.25f}},
        {"once each, the rest kept", 1, {0.25f, 0.75f, 0.5f}, {0.25f, 0.75f, 0.5f, 0.9f, 0.25f}},
        {"overlap of a longer chunk", 2, eight, {0.25f, 0.75f, 0.5f, 1.0f, 0.25f}},
        {"overlap of a shorter chunk", 2, {0.25f, 0.75f}, {0.25f, 0.75f, 0.9f, 0.9f, 0.25f}},
        {"same count", 1, {0.25f, 0.75f, 0.5f, 1.0f}, {0.25f, 0.75f, 0.5f, 1.0f, 0.25f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQTableXY t(context, 4, 0, false);
        t.sizePolicy = k.policy;
        // 0.9 occurs in none of the chunks, so a cell that still holds it was not written.
        setCells(*t.getCurrentTable(), {0.9f, 0.9f, 0.9f, 0.9f});
        TQChunk c;
        const int n = static_cast<int>(k.values.size());
        build(c, [&](TQChunk& ch) { layout(ch, 1003, 1.0f, 0.0f, n, 1, k.values, "x"); });
        EXPECT_EQ(t.read(c, false), 1);
        // Values that find no cell, and the name after them, must still be consumed, or whatever
        // follows in a chunk would be read from the wrong place.
        EXPECT_EQ(c.getCursor(), c.getCapacityCells());
        EXPECT_EQ(t.size, 4u);
        EXPECT_EQ(rowOf(t, 0), k.expected);
    }

    // Size policy 0 adopts the chunk's cell and row counts.
    TQTableXY t(context, 4, 0, false);
    TQChunk c;
    V two = eight;
    // Row 1 is row 0 backwards, so swapped rows or a wrong start (it begins at value 8) would
    // show.
    two.insert(two.end(), eight.rbegin(), eight.rend());
    build(c, [&](TQChunk& ch) { layout(ch, 1003, 2.0f, -1.0f, 8, 2, two, "Adopted"); });
    EXPECT_EQ(t.read(c, false), 1);
    EXPECT_EQ(t.size, 8u);
    EXPECT_EQ(t.getSizeY(), 2u);
    EXPECT_EQ(t.max, 2.0f);
    EXPECT_EQ(t.min, -1.0f);
    EXPECT_EQ(rowOf(t, 0), (V{0.25f, 0.75f, 0.5f, 1.0f, 0.0f, 0.125f, 0.375f, 0.625f, 0.25f}));
    EXPECT_EQ(rowOf(t, 1), (V{0.625f, 0.375f, 0.125f, 0.0f, 1.0f, 0.5f, 0.75f, 0.25f, 0.625f}));
    EXPECT_STREQ(t.getPresetNamePtr(), "Adopted");
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
}

TEST_F(TableTest, TwoDimensionalChunkVersions) {
    struct Case {
        int version;
        const char* name;  // written from 1001 on
        V expected;        // row 0: relative values up to 1001, absolute after
        const char* afterwards;
    };
    // With the row's range at 0 to 2, a relative 0.25 becomes 0.5 and a relative 0.5 becomes 1.0;
    // absolute values arrive unchanged.
    const Case cases[] = {
        {1000, nullptr, {0.5f, 1.0f, 0.5f}, "Default"},
        {1001, "Relative", {0.5f, 1.0f, 0.5f}, "Relative"},
        {1002, "Absolute", {0.25f, 0.5f, 0.25f}, "Absolute"},
        {1003, "Current", {0.25f, 0.5f, 0.25f}, "Current"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        TQTableXY t(context, 2, 0, false);
        // A name other than the default shows that version 1000, which carries none, resets it to
        // "Default" instead of keeping it.
        t.setPresetName("Old");
        t.getCurrentTable()->max = 2.0f;  // relative values take the row's own range
        TQChunk c;
        build(c, [&](TQChunk& ch) { layout(ch, k.version, 2.0f, 0.0f, 2, 1, {0.25f, 0.5f}, k.name); });
        EXPECT_EQ(t.read(c, false), 1);
        EXPECT_EQ(c.getCursor(), c.getCapacityCells());
        EXPECT_EQ(t.max, 2.0f);
        EXPECT_EQ(rowOf(t, 0), k.expected);
        EXPECT_STREQ(t.getPresetNamePtr(), k.afterwards);
    }
}

TEST_F(TableTest, TwoDimensionalChunkRoundTripAndSkip) {
    TQTableXY source(context, 3, 0, false);
    // The range is set before rows are added, because a new row takes the table's range when it is
    // made.
    source.max = 5.0f;
    source.min = -5.0f;
    source.setSizeY(3);
    for (unsigned long y = 0; y < 3; ++y)
        for (unsigned long x = 0; x < 3; ++x)
            source.setValue(x, y, static_cast<float>(y) - 0.25f * static_cast<float>(x));
    source.setPresetName("Three rows");
    TQChunk c;
    build(c, [&](TQChunk& ch) { source.write(ch); });
    // magic, version, max, min, counts, 9 values, name (length cell and 3 cells of text)
    ASSERT_EQ(c.getCapacityCells(), 19u);

    // Starting with 7 cells and one row, the table can only match the source by taking both counts
    // from the chunk.
    TQTableXY back(context, 7, 0, false);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.getCursor(), 19u);
    EXPECT_EQ(back.size, 3u);
    EXPECT_EQ(back.getSizeY(), 3u);
    EXPECT_EQ(back.max, 5.0f);
    EXPECT_EQ(back.min, -5.0f);
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(rowOf(back, y), rowOf(source, y));
    EXPECT_STREQ(back.getPresetNamePtr(), "Three rows");

    TQTableXY skipper(context, 2, 0, false);
    setCells(*skipper.getCurrentTable(), {0.5f, 0.25f});
    // The read before left the cursor at the end. A skip must move it just as far while the table
    // keeps its size, range, values and name.
    c.setCursor(0);
    EXPECT_EQ(skipper.read(c, true), 1);
    EXPECT_EQ(c.getCursor(), 19u);
    EXPECT_EQ(skipper.size, 2u);
    EXPECT_EQ(skipper.getSizeY(), 1u);
    EXPECT_EQ(skipper.max, 1.0f);
    EXPECT_EQ(rowOf(skipper, 0), (V{0.5f, 0.25f, 0.5f}));
    EXPECT_STREQ(skipper.getPresetNamePtr(), "Default");
}

TEST_F(TableTest, TwoDimensionalTableTakesOrDropsPlainTableChunks) {
    // A plain table chunk whose first cell holds 0.4 is read and dropped.
    TQTableXY t(context, 2, 0, false);
    t.setSizeY(2);
    setCells(*t.getTable(1), {0.5f, 0.25f});
    TQChunk dropped;
    build(dropped, [](TQChunk& ch) {
        ch.addFloat(0.4f);
        ch.addFloat(1.0f);
        ch.addFloat(0.0f);
        ch.addInt(kTQTableChunkMarker);
        ch.addInt(1);
        ch.addInt(3);
        ch.addFloat(0.1f);
        ch.addFloat(0.2f);
        ch.addFloat(0.3f);
    });
    EXPECT_EQ(t.read(dropped, false), 1);
    // Dropped does not mean unread: all 9 cells, 6 of head and 3 values, are passed over.
    EXPECT_EQ(dropped.getCursor(), 9u);
    EXPECT_EQ(t.size, 2u);
    EXPECT_EQ(rowOf(t, 1), (V{0.5f, 0.25f, 0.5f}));

    // Any other plain table chunk resizes every row and fills the current row.
    TQChunk plain;
    build(plain, [](TQChunk& ch) {
        ch.addFloat(0.0f);
        ch.addFloat(4.0f);
        ch.addFloat(0.0f);
        ch.addInt(kTQTableChunkMarker);
        ch.addInt(1);
        ch.addInt(3);
        ch.addFloat(1.0f);
        ch.addFloat(2.0f);
        ch.addFloat(3.0f);
    });
    // Making row 1 current separates the two effects: row 0 only changes size, while row 1 also
    // receives the values.
    t.setPosY(1ul);
    EXPECT_EQ(t.read(plain, false), 1);
    EXPECT_EQ(plain.getCursor(), 9u);
    EXPECT_EQ(t.size, 3u);
    EXPECT_EQ(t.max, 4.0f);
    EXPECT_EQ(rowOf(t, 0), V(4, 0.0f));
    EXPECT_EQ(rowOf(t, 1), (V{1.0f, 2.0f, 3.0f, 1.0f}));
}

TEST_F(TableTest, TwoDimensionalChunkWithImpossibleCountsIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int n;
        int m;
        V values;
    };
    // Each count has to be judged by itself as well as by the product. 4 x 2 asks for 8 values
    // where 4 exist, 0x7FFFFFFF squared does not fit in 32 bits, and a huge count times 0 gives 0
    // values, which would fit in any chunk.
    const Case cases[] = {
        {"counts beyond the cells", 4, 2, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"huge counts", 0x7FFFFFFF, 0x7FFFFFFF, {}},
        {"huge cell count without rows", 0x7FFFFFFF, 0, {}},
        {"huge row count without cells", 0, 0x7FFFFFFF, {}},
        {"negative cell count", -4, 1, {0.1f}},
        {"negative row count", 1, -1, {0.1f}},
        {"a value that is no number", 2, 1, {0.1f, nan}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQTableXY t(context, 2, 0, false);
        setCells(*t.getCurrentTable(), {0.5f, 0.25f});
        TQChunk c;
        build(c, [&](TQChunk& ch) { layout(ch, 1003, 3.0f, 0.0f, k.n, k.m, k.values, nullptr); });
        EXPECT_EQ(t.read(c, false), 0);
        c.setCursor(0);
        // Only the NaN case passes this test, with 2 values for 2 x 1. The check for an empty list
        // is needed because 0x7FFFFFFF x 0 equals its size of 0, and a negative count turns into a
        // huge std::size_t.
        if (!k.values.empty() && k.values.size() == static_cast<std::size_t>(k.n) * static_cast<std::size_t>(k.m))
            EXPECT_EQ(t.read(c, true), 1);  // a skip needs only the counts
        else
            EXPECT_EQ(t.read(c, true), 0);
        EXPECT_EQ(t.size, 2u);
        EXPECT_EQ(t.getSizeY(), 1u);
        // The chunk's 3.0 stands ahead of the values, yet a refusal found later, as with the NaN,
        // must not leave it in the table.
        EXPECT_EQ(t.max, 1.0f);
        EXPECT_EQ(rowOf(t, 0), (V{0.5f, 0.25f, 0.5f}));
        EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
    }

    // Truncated chunks: header cut short.
    for (int cells = 1; cells < 7; ++cells) {
        TQTableXY t(context, 2, 0, false);
        TQChunk c;
        build(c, [&](TQChunk& ch) { layout(ch, 1003, 3.0f, 0.0f, 1, 1, {0.5f}, nullptr); });
        TQChunk cut;
        // The length is given in bytes, four to a cell.
        cut.setData(c.getCells(), static_cast<std::size_t>(cells) * 4);
        EXPECT_EQ(t.read(cut, false), 0);
        EXPECT_EQ(t.max, 1.0f);
    }
}

TEST_F(TableTest, TwoDimensionalChunkWithoutCellsToFitDropsTheValues) {
    // A table without cells has nothing to average into; a chunk without cells nothing to repeat.
    TQTableXY empty(context, 0, 0, false);
    empty.sizePolicy = 1;
    TQChunk c;
    build(c, [](TQChunk& ch) { layout(ch, 1003, 1.0f, 0.0f, 4, 1, {0.1f, 0.2f, 0.3f, 0.4f}, "n"); });
    EXPECT_EQ(empty.read(c, false), 1);
    // With nowhere to put them, the four values and the name are still consumed, and the read
    // counts as a success.
    EXPECT_EQ(c.getCursor(), c.getCapacityCells());
    EXPECT_EQ(empty.size, 0u);

    TQTableXY t(context, 4, 0, false);
    t.sizePolicy = 1;
    setCells(*t.getCurrentTable(), {0.1f, 0.2f, 0.3f, 0.4f});
    TQChunk none;
    build(none, [](TQChunk& ch) { layout(ch, 1003, 1.0f, 0.0f, 0, 1, {}, "n"); });
    // A cell count of 0 is accepted, unlike a negative one, and the row keeps what it had.
    EXPECT_EQ(t.read(none, false), 1);
    EXPECT_EQ(none.getCursor(), none.getCapacityCells());
    EXPECT_EQ(rowOf(t, 0), (V{0.1f, 0.2f, 0.3f, 0.4f, 0.1f}));
}
