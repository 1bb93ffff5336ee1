// Glide table: steps, row use, randomise and mutate against the random step, shifts, copy and
// paste, chunk. Expected values are worked examples or single-precision values computed with
// python3 (struct).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "foundation/TQLIB.h"
#include "models/TQGlideTable.h"

using gridtest::cellsWritten;
using gridtest::GridTest;
using gridtest::intBitsOf;
using gridtest::loadCells;
using V = std::vector<float>;
using F = std::vector<unsigned long>;

class GlideTest : public GridTest {};

namespace {

// Replaces whole row vectors, so both must have exactly t.steps entries to keep the table
// rectangular. The row must already exist, since it is not checked. A failed ASSERT leaves this
// helper but not the calling test.
void setRow(TQGlideTable& t, unsigned long row, const V& values, const F& flags) {
    ASSERT_EQ(values.size(), t.steps);
    ASSERT_EQ(flags.size(), t.steps);
    t.values[row] = values;
    t.glides[row] = flags;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Storage and steps

TEST_F(GlideTest, NewTableAndInit) {
    TQGlideTable t(&context, 3);
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.steps, 0u);
    EXPECT_EQ(t.rows, 0u);
    EXPECT_EQ(t.maxValue, 1.0f);
    EXPECT_EQ(t.initLayer, 3u);
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&t}));
    t.incValue(0);  // no storage
    t.randomize();

    // Both row numbers may be set before there is storage. init then pulls them into range: with 3
    // rows, 5 becomes 2 and 2 stays. Shrinking to one row below brings both to 0.
    t.currentRow = 5;
    t.activeRow = 2;
    ASSERT_TRUE(t.init(4, 3));
    EXPECT_EQ(t.currentRow, 2u);  // kept below the row count
    EXPECT_EQ(t.activeRow, 2u);
    EXPECT_EQ(t.values, std::vector<V>(3, V(4, 0.0f)));
    EXPECT_EQ(t.glides, std::vector<F>(3, F(4, 0)));
    ASSERT_TRUE(t.init(2, 1));
    EXPECT_EQ(t.currentRow, 0u);
    EXPECT_EQ(t.activeRow, 0u);

    // One row over the row limit, then one step over the cell limit. A refused init must leave the
    // 2 by 1 size of the last good one.
    EXPECT_FALSE(t.init(4, kTQGlideTableMaxRows + 1));
    EXPECT_FALSE(t.init(kTQGlideTableMaxCells + 1, 1));
    EXPECT_EQ(t.steps, 2u);
    EXPECT_EQ(t.rows, 1u);

    // After deInit the step count no longer tells whether rows exist, so edits have to look at the
    // storage itself. The record is written with 0 rows and 0 steps although steps still reads 2.
    t.deInit();
    EXPECT_TRUE(t.values.empty());
    EXPECT_EQ(t.steps, 2u);  // the sizes stay
    t.incValue(0);
    t.leftShift(0, 0);
    EXPECT_EQ(cellsWritten(t), (std::vector<int32_t>{918221533, 1, 0, 0, 0, 1}));
}

TEST_F(GlideTest, IncrementWrapsOnlyOnEqualityAndDecrementAtZero) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(4, 2));
    t.currentRow = 1;
    setRow(t, 1, {0, 1.5f, 0.25f, -2}, {0, 0, 0, 0});
    // With maxValue 1 the value goes 0, 1 and back to 0, since the wrap is tested before adding.
    // Decrementing runs the same cycle backwards, from 0 to maxValue.
    t.incValue(0);
    EXPECT_EQ(t.values[1][0], 1.0f);
    t.incValue(0);
    EXPECT_EQ(t.values[1][0], 0.0f);
    t.deIncValue(0);
    EXPECT_EQ(t.values[1][0], 1.0f);
    t.deIncValue(0);
    EXPECT_EQ(t.values[1][0], 0.0f);
    t.incValue(1);  // above maxValue: keeps counting
    EXPECT_EQ(t.values[1][1], 2.5f);
    t.deIncValue(2);  // 0.25 - 1, no wrap above 0
    EXPECT_EQ(t.values[1][2], -0.75f);
    // A value already below zero is treated like zero: -2 becomes maxValue, not -3.
    t.deIncValue(3);
    EXPECT_EQ(t.values[1][3], 1.0f);
    t.maxValue = 3.0f;
    t.values[1][0] = 3.0f;
    t.incValue(0);
    EXPECT_EQ(t.values[1][0], 0.0f);
    t.deIncValue(0);
    EXPECT_EQ(t.values[1][0], 3.0f);
    EXPECT_EQ(t.values[0], V(4, 0.0f));

    // Step 4 is one past the last step and row 2 one past the last row, so these calls must change
    // no value. The expected row is what the edits above left behind.
    t.incValue(4);  // outside
    t.currentRow = 2;
    t.incValue(0);
    t.incBtnValue(0);
    EXPECT_EQ(t.values[1], (V{3, 2.5f, -0.75f, 1}));
}

TEST_F(GlideTest, GlideFlagToggleAndRowData) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(3, 3));
    setRow(t, 0, {1, 2, 3}, {0, 1, 2});
    setRow(t, 2, {7, 8, 9}, {0, 0, 0});
    t.incBtnValue(0);
    t.incBtnValue(1);
    t.incBtnValue(2);  // any value but 1 counts as off
    EXPECT_EQ(t.glides[0], (F{1, 0, 1}));
    // getYData follows activeRow, not currentRow, and fills one float per step into a buffer the
    // caller provides.
    t.activeRow = 2;
    V out(3, -1.0f);
    t.getYData(out.data());
    EXPECT_EQ(out, (V{7, 8, 9}));
    // Row 3 does not exist, so the buffer must stay untouched; the -1 filler would reveal a write.
    t.activeRow = 3;
    out.assign(3, -1.0f);
    t.getYData(out.data());
    EXPECT_EQ(out, V(3, -1.0f));
}

// ---------------------------------------------------------------------------------------------------
// Randomise, mutate, defaultize

TEST_F(GlideTest, RandomizeFollowsTheRandomStepWithValuesAndFlagsInTheirRows) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(3, 3));
    // Values go to the current row and flags to the active row. Different rows are chosen so that
    // a mix-up of the two shows in the checks of rows 0 and 1 at the end.
    t.currentRow = 1;
    t.activeRow = 2;
    t.maxValue = 3.0f;
    t.density = 0.25f;
    // The random state is shared by the whole library, so it is set right before the call to make
    // the draws repeatable.
    TQLIB::randStart = 777;
    t.randomize();
    // python3: u 0.5036 > 0.25 -> u 0.2187 -> 1, flag u 0.1606 -> 0; u 0.9803 -> u 0.6453 -> 2,
    // flag u 0.2966 -> 1; u 0.2143 <= 0.25 -> 0, flag u 0.1243 -> 0.
    EXPECT_EQ(t.values[1], (V{1, 2, 0}));
    // A flag is drawn for a step even when its value came out 0, and it is compared with the same
    // density: 0.2966 passes 0.25 and gives 1, 0.1606 and 0.1243 do not.
    EXPECT_EQ(t.glides[2], (F{0, 1, 0}));
    // The final state fixes the number of draws: three each for the first two steps and two for
    // the third, eight in total. An extra or missing draw would change it even if the values
    // happened to match.
    EXPECT_EQ(TQLIB::randStart.load(), -1613508887);
    EXPECT_EQ(t.values[0], V(3, 0.0f));
    EXPECT_EQ(t.glides[1], F(3, 0));

    // Density 0, maxValue 1: whole values 0 or 1, every flag 1.
    TQGlideTable u(&context);
    ASSERT_TRUE(u.init(64, 1));
    u.doDimensionalRandomize();
    int ones = 0;
    for (unsigned long i = 0; i < 64; ++i) {
        EXPECT_TRUE(u.values[0][i] == 0.0f || u.values[0][i] == 1.0f) << u.values[0][i];
        ones += u.values[0][i] == 1.0f;
    }
    // The bounds are wide on purpose: they show that both values occur in a fair mix without
    // fixing an exact count.
    EXPECT_GT(ones, 8);
    EXPECT_LT(ones, 56);
    EXPECT_EQ(u.glides[0], F(64, 1));
}

TEST_F(GlideTest, MutateMovesNonZeroStepsOfTheCurrentRow) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(4, 2));
    t.currentRow = 1;
    t.maxValue = 4.0f;
    setRow(t, 1, {1, 0, 2.5f, 3.75f}, {1, 1, 1, 1});
    // The draw s is a signed 32-bit number, so r lies from 0 up to 0.5 and a step can rise by at
    // most 1.5 here, never fall. The factor 3 is maxValue - 1, which is why a maxValue of 1 adds
    // nothing further down.
    TQLIB::randStart = 4242;
    t.mutate();
    // python3: r = s 2^-33 + 0.25 per non-zero step; v = value + r x 3; 3.75 passes 4 and becomes 1.
    EXPECT_EQ(intBitsOf(t.values[1][0]), 0x3FE3491C);
    EXPECT_EQ(t.values[1][1], 0.0f);
    EXPECT_EQ(intBitsOf(t.values[1][2]), 0x402A5B6A);
    EXPECT_EQ(t.values[1][3], 1.0f);
    // The step holding 0 is skipped before drawing, so four steps use three draws.
    EXPECT_EQ(TQLIB::randStart.load(), -1095114421);  // three draws
    EXPECT_EQ(t.glides[1], F(4, 1));

    // maxValue 1: nothing is added; values above 1 become 1, negative ones maxValue - 1.
    t.maxValue = 1.0f;
    setRow(t, 1, {0.5f, 0, 3, -2}, {0, 0, 0, 0});
    t.mutate();
    EXPECT_EQ(t.values[1], (V{0.5f, 0, 1, 0}));
    EXPECT_EQ(t.values[0], V(4, 0.0f));
}

TEST_F(GlideTest, DefaultizeClearsValuesOfTheCurrentRowAndFlagsOfTheActiveRow) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(2, 3));
    for (unsigned long r = 0; r < 3; ++r)
        setRow(t, r, {5, 6}, {1, 1});
    // The two rows differ, so each cleared half must leave its partner alone: row 0 keeps its
    // flags and row 2 its values. Row 1 is neither current nor active and keeps both.
    t.currentRow = 0;
    t.activeRow = 2;
    t.doDimensionalInit();
    EXPECT_EQ(t.values[0], V(2, 0.0f));
    EXPECT_EQ(t.glides[0], F(2, 1));
    EXPECT_EQ(t.values[2], (V{5, 6}));
    EXPECT_EQ(t.glides[2], F(2, 0));
    EXPECT_EQ(t.values[1], (V{5, 6}));
    EXPECT_EQ(t.glides[1], F(2, 1));
}

// ---------------------------------------------------------------------------------------------------
// Shifts

TEST_F(GlideTest, ShiftsMoveValuesInTheCurrentRowAndFlagsInTheActiveRow) {
    struct Case {
        std::string name;
        std::function<void(TQGlideTable&)> op;
        V values;  // current row
        F flags;   // active row
    };
    // The range runs from the first argument up to but not including the second, and a second
    // argument of 0 stands for the step count. So (0, 0) turns four steps, while (1, 3) swaps the
    // values of steps 1 and 2. A start of 4 or an end of 5 lies outside the four steps and changes
    // nothing, and (3, 0) covers one step, which has nowhere to move.
    const Case cases[] = {
        {"leftShift(0, 0)", [](auto& t) { t.leftShift(0, 0); }, {2, 3, 4, 1}, {0, 0, 0, 4}},
        {"rightShift(0, 0)", [](auto& t) { t.rightShift(0, 0); }, {4, 1, 2, 3}, {4, 1, 2, 3}},
        {"leftShift(1, 3)", [](auto& t) { t.doDimensionalLeftShift(1, 3); }, {1, 3, 2, 4}, {1, 0, 3, 4}},
        {"rightShift(1, 3)", [](auto& t) { t.doDimensionalRightShift(1, 3); }, {1, 3, 2, 4}, {1, 3, 2, 4}},
        {"leftShift(3, 1)", [](auto& t) { t.leftShift(3, 1); }, {4, 2, 3, 4}, {1, 2, 3, 4}},
        {"leftShift(3, 0)", [](auto& t) { t.leftShift(3, 0); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"rightShift(3, 0)", [](auto& t) { t.rightShift(3, 0); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"leftShift(4, 0)", [](auto& t) { t.leftShift(4, 0); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"leftShift(0, 5)", [](auto& t) { t.leftShift(0, 5); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"rightShift(4, 0)", [](auto& t) { t.rightShift(4, 0); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"rightShift(0, 5)", [](auto& t) { t.rightShift(0, 5); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQGlideTable t(&context);
        ASSERT_TRUE(t.init(4, 2));
        t.currentRow = 0;
        t.activeRow = 1;
        // The 9s and 7s fill the halves that a shift must not touch: the flags of the current row
        // and the values of the active row.
        setRow(t, 0, {1, 2, 3, 4}, {9, 9, 9, 9});
        setRow(t, 1, {7, 7, 7, 7}, {1, 2, 3, 4});
        c.op(t);
        EXPECT_EQ(t.values[0], c.values);
        EXPECT_EQ(t.glides[1], c.flags);
        EXPECT_EQ(t.glides[0], F(4, 9));
        EXPECT_EQ(t.values[1], V(4, 7.0f));
    }
}

// ---------------------------------------------------------------------------------------------------
// Copy and paste

TEST_F(GlideTest, PastesStopOneStepShortAndCopyWhatBothTablesHold) {
    // Each op copies from one table and pastes into the other. They meet only through the shared
    // context, so the clone found there decides what arrives.
    struct Case {
        std::string name;
        unsigned long sourceSteps;
        std::function<void(TQGlideTable& from, TQGlideTable& to)> op;
        V values;  // destination's current row; the flags hold the same numbers
    };
    const Case cases[] = {
        {"paste(0, 0) after copy(0, 0)",
         8,
         [](auto& f, auto& t) {
             // With both ends 0 the paste writes steps 0 to 6 and leaves step 7 at 57. The source
             // repeats after six steps, so step 6 gets 0 again.
             f.copy(0, 0);
             t.paste(0, 0);
         },
         {0, 1, 2, 3, 4, 5, 0, 57}},
        {"dimensional (0, 0)",
         8,
         [](auto& f, auto& t) {
             f.doDimensionalCopy(0, 0);
             t.doDimensionalPaste(0, 0);
         },
         {0, 1, 2, 3, 4, 5, 0, 57}},
        {"paste(2, 7) after copy(5, 8)",
         8,
         [](auto& f, auto& t) {
             // Explicit ends are exclusive. Source steps 5, 6 and 7 go to destination steps 2 to 6
             // and start over when used up, giving 5, 6, 7, 5, 6.
             f.copy(5, 8);
             t.paste(2, 7);
         },
         {50, 51, 5, 6, 7, 5, 6, 57}},
        {"destination beyond the table",
         8,
         [](auto& f, auto& t) {
             // The destination end 20 is cut to the table's 8 steps, so steps 6 and 7 receive
             // source steps 0 and 1.
             f.copy(0, 2);
             t.paste(6, 20);
         },
         {50, 51, 52, 53, 54, 55, 0, 1}},
        {"4-step clone",
         4,
         [](auto& f, auto& t) {
             // The source still repeats after six positions, as with eight steps, but the clone
             // has no positions 4 and 5, so 54 and 55 stay. Step 6 is back at position 0.
             f.copy(0, 0);
             t.paste(0, 0);
         },
         {0, 1, 2, 3, 54, 55, 0, 57}},
        {"16-step clone",
         16,
         [](auto& f, auto& t) {
             // An explicit end of 8 reaches the last step, unlike an end of 0. The clone's steps
             // from 8 on find no place in the smaller table.
             f.doDimensionalCopy(0, 16);
             t.doDimensionalPaste(0, 8);
         },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"copy arguments beyond the clone",
         8,
         [](auto& f, auto& t) {
             // The copy starts at step 9, beyond the clone's eight steps, so there is nothing to
             // take and the destination stays as it was.
             f.copy(9, 12);
             t.paste(0, 8);
         },
         {50, 51, 52, 53, 54, 55, 56, 57}},
        {"another key",
         8,
         [](auto& f, auto& t) {
             // The copy is filed under key 8 while the destination looks under key 2, so the paste
             // finds nothing.
             f.copyKey = 8;
             f.copy(0, 0);
             t.paste(0, 0);
         },
         {50, 51, 52, 53, 54, 55, 56, 57}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        TQGlideTable from(&context), to(&context);
        ASSERT_TRUE(from.init(c.sourceSteps, 3));
        ASSERT_TRUE(to.init(8, 2));
        from.copyKey = to.copyKey = 2;
        from.dimensionalKey = to.dimensionalKey = 2;
        // The source numbers sit only in row 2 and its other rows hold zeros. The paste must
        // therefore use the current row stored in the clone, not the destination's row number or
        // the source's active row.
        from.currentRow = 2;
        from.activeRow = 0;
        V v;
        F g;
        for (unsigned long i = 0; i < c.sourceSteps; ++i) {
            v.push_back(static_cast<float>(i));
            g.push_back(i);
        }
        setRow(from, 2, v, g);
        to.currentRow = 1;
        to.activeRow = 0;
        setRow(to, 1, {50, 51, 52, 53, 54, 55, 56, 57}, {50, 51, 52, 53, 54, 55, 56, 57});
        setRow(to, 0, V(8, 9.0f), F(8, 9));
        c.op(from, to);
        EXPECT_EQ(to.values[1], c.values);
        F flags;
        for (float f : c.values)
            flags.push_back(static_cast<unsigned long>(f));
        // Unlike shifts, a paste writes flags to the current row, next to the values, so both must
        // show the same pattern. The active row keeps its 9s.
        EXPECT_EQ(to.glides[1], flags);
        EXPECT_EQ(to.values[0], V(8, 9.0f));
        EXPECT_EQ(to.glides[0], F(8, 9));
    }
}

TEST_F(GlideTest, ClonesCarryRowsAndKeysButNotTheRangeOrPlaybackFields) {
    TQGlideTable t(&context, 4);
    ASSERT_TRUE(t.init(2, 2));
    setRow(t, 0, {1, 2}, {1, 0});
    setRow(t, 1, {3, 4}, {0, 1});
    t.currentRow = 1;
    t.activeRow = 1;
    t.maxValue = 5.0f;
    t.density = 0.5f;
    t.redrawStamp = 9;
    t.copyKey = 21;
    t.dimensionalKey = 22;
    // The caller owns the clone and gets it as a base pointer, so the cast also checks its real
    // type. The clone pointer is not used after base.reset(), which destroys the object.
    std::unique_ptr<TQInitInterface> base(t.createClone());
    auto* clone = dynamic_cast<TQGlideTable*>(base.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->notRegistered);
    // A clone stays off the context's list, so neither creating nor destroying it may alter that
    // list.
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&t}));
    EXPECT_EQ(clone->initLayer, 4u);
    EXPECT_EQ(clone->copyKey, 21u);
    EXPECT_EQ(clone->dimensionalKey, 22u);
    EXPECT_EQ(clone->values, t.values);
    EXPECT_EQ(clone->glides, t.glides);
    EXPECT_EQ(clone->currentRow, 1u);
    // From here on the fields hold a new table's defaults, although the source had other values.
    EXPECT_EQ(clone->activeRow, 0u);
    EXPECT_EQ(clone->maxValue, 1.0f);
    EXPECT_EQ(clone->density, 0.0f);
    EXPECT_EQ(clone->redrawStamp, 0u);
    base.reset();
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&t}));
}

// ---------------------------------------------------------------------------------------------------
// Chunk

TEST_F(GlideTest, ChunkLayoutAndRoundTripWithoutTheCurrentRow) {
    TQGlideTable t(&context);
    ASSERT_TRUE(t.init(2, 2));
    setRow(t, 0, {0.5f, 1}, {1, 0});
    setRow(t, 1, {-2, 3.25f}, {0, 1});
    t.currentRow = 1;
    t.maxValue = 2.9f;
    // After the two opening cells come rows, steps, current row and maxValue, the last cut from
    // 2.9 to 2. Then each step gives a pair, float bits followed by flag, row by row: 0.5 with 1,
    // 1 with 0, -2 with 0, 3.25 with 1. That makes 6 + 2 x 4 = 14 cells.
    const std::vector<int32_t> cells = {
        918221533, 1, 2, 2, 1, 2, 0x3F000000, 1, 0x3F800000, 0, static_cast<int32_t>(0xC0000000), 0, 0x40500000, 1};
    EXPECT_EQ(cellsWritten(t), cells);

    TQGlideTable back(&context);
    back.currentRow = 0;
    TQChunk c;
    loadCells(c, cells);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.getCursor(), cells.size());
    EXPECT_EQ(back.rows, 2u);
    EXPECT_EQ(back.steps, 2u);
    EXPECT_EQ(back.maxValue, 2.0f);
    EXPECT_EQ(back.currentRow, 0u);  // not read back
    EXPECT_EQ(back.values, t.values);
    EXPECT_EQ(back.glides, t.glides);

    // A flag is kept as its integer value.
    TQChunk d;
    // The flag cell -1 widens with its sign, so it becomes the largest unsigned long rather than
    // 0xFFFFFFFF on platforms with a 64-bit long.
    loadCells(d, {918221533, 1, 1, 1, 0, 1, 0, -1});
    EXPECT_EQ(back.read(d, false), 1);
    EXPECT_EQ(back.glides[0][0], static_cast<unsigned long>(-1l));
}

TEST_F(GlideTest, SkippedRecordOfAnotherSizeLeavesTheNextRecordReadable) {
    TQGlideTable small(&context);
    ASSERT_TRUE(small.init(4, 2));
    setRow(small, 1, {1, 2, 3, 4}, {1, 1, 1, 1});
    std::vector<int32_t> cells = cellsWritten(small);
    // Two marker cells follow the record's 6 + 2 x 8 = 22 cells. They read correctly only if
    // skipping advances by the sizes in the record; the 8 by 3 table's own size would ask for 48
    // pair cells instead of 16.
    cells.push_back(0x51ED);
    cells.push_back(intBitsOf(0.75f));

    TQGlideTable big(&context);
    ASSERT_TRUE(big.init(8, 3));
    big.values[2][7] = 6.0f;
    TQChunk c;
    loadCells(c, cells);
    EXPECT_EQ(big.read(c, true), 1);
    EXPECT_EQ(c.getInt(), 0x51ED);
    EXPECT_EQ(c.getFloat(), 0.75f);
    EXPECT_FALSE(c.readError());
    EXPECT_EQ(big.steps, 8u);
    EXPECT_EQ(big.rows, 3u);
    EXPECT_EQ(big.values[2][7], 6.0f);
}

TEST_F(GlideTest, BadRecordsAreRefusedAndLeaveTheTable) {
    const int32_t h = intBitsOf(0.5f);
    const int32_t nan = intBitsOf(std::numeric_limits<float>::quiet_NaN());
    struct Case {
        std::string name;
        std::vector<int32_t> cells;
        // Skipping needs a sound header and enough cells but stores nothing, so limits on storage
        // and bad values matter only to a real read.
        bool refusedWhenSkipping;
    };
    // Some sizes are picked to defeat a check on the product alone. -1 x -1 is 1, and 0x7FFFFFFF
    // squared leaves 1 in its low 32 bits, so both would match the single pair present. The 2 by 2
    // record needs eight pair cells and has five. Huge rows with 0 steps need no pair cells, so
    // skipping works while reading refuses.
    const Case cases[] = {
        {"short", {918221533, 1, 1, 1, 0}, true},
        {"negative rows", {918221533, 1, -1, 1, 0, 1, h, 1}, true},
        {"negative steps", {918221533, 1, 1, -3, 0, 1, h, 1}, true},
        {"negative rows and steps", {918221533, 1, -1, -1, 0, 1, h, 1}, true},
        {"pairs beyond the chunk", {918221533, 1, 2, 2, 0, 1, h, 1, h, 1, h}, true},
        {"huge table", {918221533, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 1, h, 1}, true},
        {"huge table without steps", {918221533, 1, 0x7FFFFFFF, 0, 0, 1}, false},
        {"value not finite", {918221533, 1, 1, 2, 0, 1, h, 1, nan, 0}, false},
    };
    for (const Case& k : cases) {
        for (bool skip : {false, true}) {
            SCOPED_TRACE(k.name + (skip ? ", skipping" : ""));
            TQGlideTable t(&context);
            ASSERT_TRUE(t.init(3, 1));
            setRow(t, 0, {1, 2, 3}, {1, 0, 1});
            t.maxValue = 4.0f;
            TQChunk c;
            loadCells(c, k.cells);
            EXPECT_EQ(t.read(c, skip), skip && !k.refusedWhenSkipping ? 1 : 0);
            // A refused read must leave the old table whole. In the case with NaN the first pair
            // is good and the second is not, so nothing may be stored until the values have been
            // checked.
            EXPECT_EQ(t.steps, 3u);
            EXPECT_EQ(t.rows, 1u);
            EXPECT_EQ(t.maxValue, 4.0f);
            EXPECT_EQ(t.values[0], (V{1, 2, 3}));
            EXPECT_EQ(t.glides[0], (F{1, 0, 1}));
        }
    }
}
