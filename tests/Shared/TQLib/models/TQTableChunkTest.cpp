// Float table chunk and morph export. Expected cells are written out from the documented layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "TableFixture.h"
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMorphChunk.h"
#include "support/FloatBits.h"

using tabletest::cellsOf;
using tabletest::setCells;
using tabletest::TableTest;
using V = std::vector<float>;

namespace {

// The model's cells alone: a counting pass, then the writing pass; the cursor back at 0.
void writeBody(TQTable& t, TQChunk& c) {
    // The counting pass only moves the cursor, and its end position is the cell count handed to
    // allocate. The cursor has to return to 0 before the writing pass, or the layout would begin
    // partway into the chunk, and once more afterwards so that a reader starts at the default
    // value.
    c.setCountOnly(true);
    c.setCursor(0);
    t.write(c);
    c.allocate(c.getCursor());
    c.setCursor(0);
    t.write(c);
    c.setCursor(0);
}

// setData takes its length in bytes, hence 4 per cell.
void setCellsOfChunk(TQChunk& c, const std::vector<int32_t>& cells) { c.setData(cells.data(), cells.size() * 4); }

// Copies the whole capacity, not just the cells up to the cursor, so a chunk allocated too large
// fails the comparison as well.
std::vector<int32_t> chunkCells(const TQChunk& c) {
    std::vector<int32_t> out(c.getCapacityCells());
    std::memcpy(out.data(), c.getCells(), out.size() * 4);
    return out;
}

}  // namespace

TEST_F(TableTest, ChunkOfAFourCellTableIsByteExact) {
    TQLIB::setPresetVersion(9);
    TQTable t(context, 4);
    t.defaultValue = 0.25f;
    t.max = 2.0f;
    t.min = -1.0f;
    setCells(t, {0.5f, -1.0f, 2.0f, 1.5f});
    TQChunk c;
    ASSERT_TRUE(saveClass(&t, c));
    // The body holds default, max and min in that order, then marker, version 1, count 4 and the
    // plain values without the mirror cell. 5 header cells + 6 + 4 values = 15, the same number as
    // the first cell.
    EXPECT_EQ(chunkCells(c),
              (std::vector<int32_t>{15, 9, 0x42F00000, 0x472C4400, 26101977,  // header
                                    0x3E800000, 0x40000000, static_cast<int32_t>(0xBF800000), -3456378, 1, 4,
                                    0x3F000000, static_cast<int32_t>(0xBF800000), 0x40000000, 0x3FC00000}));
}

TEST_F(TableTest, ChunkRoundTripRestoresRangeDefaultAndValues) {
    TQTable t(context, 4);
    t.defaultValue = 0.125f;
    t.min = -1.0f;
    t.max = 1.0f;
    setCells(t, {-1.0f, -0.3f, 0.7f, 1.0f});
    TQChunk c;
    ASSERT_TRUE(saveClass(&t, c));

    // The target starts with 2 cells, so the load has to resize it. The fifth value expected below
    // is the mirror, which is not in the chunk and has to be rebuilt from cell 0.
    TQTable back(context, 2);
    ASSERT_TRUE(loadClass(&back, c));
    EXPECT_EQ(back.size, 4u);
    EXPECT_EQ(back.min, -1.0f);
    EXPECT_EQ(back.max, 1.0f);
    EXPECT_EQ(back.defaultValue, 0.125f);
    EXPECT_EQ(cellsOf(back), (V{-1.0f, -0.3f, 0.7f, 1.0f, -1.0f}));
    EXPECT_EQ(back.flags.load() & kTQTableBusy, 0u);
}

TEST_F(TableTest, ChunksWithoutMarkerOrWithVersionZeroHoldRelativeValues) {
    const int32_t values[] = {tqtest::intBitsOf(0.25f), tqtest::intBitsOf(0.5f), tqtest::intBitsOf(1.0f)};
    // The first layout has its count right after min, the second puts marker and version 0 before
    // it. Values are scaled as min + r x (max - min): with the range -2..2, 0.25 gives -2 + 0.25 x
    // 4 = -1, 0.5 gives 0 and 1.0 gives 2.
    const std::vector<int32_t> layouts[] = {
        {tqtest::intBitsOf(0.1f), tqtest::intBitsOf(2.0f), tqtest::intBitsOf(-2.0f), 3, values[0], values[1],
         values[2]},
        {tqtest::intBitsOf(0.1f), tqtest::intBitsOf(2.0f), tqtest::intBitsOf(-2.0f), -3456378, 0, 3, values[0],
         values[1], values[2]},
    };
    for (const auto& cells : layouts) {
        TQTable t(context, 8);
        TQChunk c;
        setCellsOfChunk(c, cells);
        EXPECT_EQ(t.read(c, false), 1);
        // The reader must stop exactly behind the last value, at 7 cells without the marker and 9
        // with it, or whatever follows in a chunk would be read from the wrong place.
        EXPECT_EQ(c.getCursor(), cells.size());
        EXPECT_EQ(t.defaultValue, 0.1f);
        EXPECT_EQ(cellsOf(t), (V{-1.0f, 0.0f, 2.0f, -1.0f}));
    }
}

TEST_F(TableTest, ChunkThatDoesNotHoldWhatItPromisesIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<int32_t> cells;
        int skipped;  // what a skipping read answers: only the count matters there
    };
    const Case cases[] = {
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f), -3456378, 1, -1},
         0},  // negative count
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f), -3456378, 1, 3, 0, 0},
         0},  // count beyond the data
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f), 2000000000, 0, 0},
         0},                                                                               // the same without marker
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f)}, 0},  // no count at all
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f), -3456378, 1},
         0},  // marker without count
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.0f), -3456378, 1, 2,
          tqtest::intBitsOf(nan), 0},
         1},  // a value that is no number
        {{tqtest::intBitsOf(0.0f), tqtest::intBitsOf(inf), tqtest::intBitsOf(0.0f), -3456378, 1, 1, 0},
         1},  // an endless range
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "cells " << k.cells.size());
        TQTable t(context, 4);
        t.defaultValue = 0.5f;
        setCells(t, {0.1f, 0.2f, 0.3f, 0.4f});
        // Comparing the pointer as well as the values shows that a refusal comes before the buffer
        // is replaced.
        float* const before = t.cells;
        // Each read gets a new chunk because reading moves the cursor. A skipping read stores no
        // values, so it accepts the last two cases, whose counts of 2 and 1 match their data.
        for (bool skip : {false, true}) {
            TQChunk c;
            setCellsOfChunk(c, k.cells);
            EXPECT_EQ(t.read(c, skip), skip ? k.skipped : 0);
        }
        EXPECT_EQ(t.cells, before);
        EXPECT_EQ(cellsOf(t), (V{0.1f, 0.2f, 0.3f, 0.4f, 0.1f}));
        EXPECT_EQ(t.defaultValue, 0.5f);
        EXPECT_EQ(t.max, 1.0f);
        EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
    }
}

TEST_F(TableTest, SkipConsumesTheLayoutAndChangesNothing) {
    TQTable source(context, 3);
    source.max = 4.0f;
    setCells(source, {1.0f, 2.0f, 3.0f});
    TQChunk c;
    writeBody(source, c);
    TQTable t(context, 2);
    EXPECT_EQ(t.read(c, true), 1);
    // Default, max, min, marker, version and count make 6 cells, plus 3 values.
    EXPECT_EQ(c.getCursor(), 9u);
    EXPECT_EQ(t.size, 2u);
    EXPECT_EQ(t.max, 1.0f);
    EXPECT_EQ(cellsOf(t), V(3, 0.0f));
}

TEST_F(TableTest, MorphExportGivesRelativeValuesOfEitherLayout) {
    TQTable source(context, 4);
    source.min = -1.0f;
    source.max = 1.0f;
    setCells(source, {-1.0f, 0.0f, 1.0f, 0.5f});
    TQChunk marked;
    writeBody(source, marked);
    TQMorphChunk fromMarked;
    source.writeMorphChunk(marked, fromMarked);
    ASSERT_EQ(fromMarked.size(), 4u);
    // Marked chunks hold absolute values, so the export turns them into (v - min) / (max - min):
    // 0.5 in the range -1..1 becomes 1.5 / 2 = 0.75.
    EXPECT_EQ((V{fromMarked[0], fromMarked[1], fromMarked[2], fromMarked[3]}), (V{0.0f, 0.5f, 1.0f, 0.75f}));

    TQChunk plain;
    setCellsOfChunk(plain, {0, tqtest::intBitsOf(1.0f), 0, 4, tqtest::intBitsOf(0.0f), tqtest::intBitsOf(0.5f),
                            tqtest::intBitsOf(1.0f), tqtest::intBitsOf(0.75f)});
    TQMorphChunk fromPlain;
    // Without the marker the values are relative already and must pass through unscaled.
    source.writeMorphChunk(plain, fromPlain);
    ASSERT_EQ(fromPlain.size(), 4u);
    EXPECT_EQ((V{fromPlain[0], fromPlain[1], fromPlain[2], fromPlain[3]}), (V{0.0f, 0.5f, 1.0f, 0.75f}));

    // Reading a morph list back stores relative values; values beyond the table are refused.
    TQTable target(context, 3);
    // With the range 0..4 the list 0, 0.5, 1 becomes 0, 2, 4. The fourth entry, 0.75, has no cell
    // in a table of 3 and must not land in the mirror, which stays equal to cell 0.
    target.max = 4.0f;
    target.readMorphChunk(fromPlain);
    EXPECT_EQ(cellsOf(target), (V{0.0f, 2.0f, 4.0f, 0.0f}));
}
