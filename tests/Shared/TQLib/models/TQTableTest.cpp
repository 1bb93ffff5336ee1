// Float table: sizes, value rules, clipboard and the range passes. Expected values are worked
// examples or single-precision values computed with python3 (struct).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "TableFixture.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"

using tabletest::cellsOf;
using tabletest::setCells;
using tabletest::TableTest;
using V = std::vector<float>;

namespace {
// NaN compares false with every number, so a range check that only asks for "below" or "above"
// lets it through. The position and value tests include it for that reason.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST_F(TableTest, ConstructionGivesZeroCellsAndTheDocumentedFields) {
    context.samplesPerBeat = 22100.0f;
    context.controlLength = 2.0f;
    // Both context fields must be set before the table is built, as the length expected below is
    // worked out from them.
    TQTable t(context, 4);
    EXPECT_EQ(t.kind, kTQOwnerKindTable);
    EXPECT_EQ(t.flags.load(), 0x60188u);
    EXPECT_EQ(t.size, 4u);
    EXPECT_EQ(cellsOf(t), V(5, 0.0f));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t.cells) % 16, 0u);
    EXPECT_EQ(t.length, 0.0003619909402914345f);  // 4 x 2 / 22100
    EXPECT_EQ(t.loopEnd, 4.0f);
    EXPECT_EQ(t.loopStart, 0.0f);
    EXPECT_EQ(t.min, 0.0f);
    EXPECT_EQ(t.max, 1.0f);
    EXPECT_EQ(t.defaultValue, 0.0f);
    EXPECT_EQ(t.loopStripHeight, 10);
    EXPECT_EQ(t.minLoopLength, 1);
    EXPECT_EQ(t.getYChange(), 0u);
    EXPECT_TRUE(memory.entries.empty());  // registering the cells is the owner's choice
}

// A table of size 0 has a null buffer, so each call here has to notice that before touching a
// cell. A last index taken as size - 1 would also wrap round to a huge unsigned number, which
// matters for the range passes.
TEST_F(TableTest, TableWithoutCellsAnswersZeroAndIgnoresEdits) {
    TQTable t(context, 0);
    EXPECT_EQ(t.cells, nullptr);
    EXPECT_EQ(t.getValue(0.0f), 0.0f);
    EXPECT_EQ(t.getValue(0ul), 0.0f);
    EXPECT_EQ(t.getValue(), 0.0f);
    EXPECT_EQ(t.getValueRelative(0.0f), 0.0f);
    EXPECT_EQ(t.getValueRelative(0ul), 0.0f);
    t.setValue(0ul, 1.0f);
    t.setValue(1.0f);
    t.setValueRelative(0ul, 1.0f);
    t.defaultize();
    t.randomize();
    t.mutate();
    t.upShift(0, 4);
    t.leftShift(0, 0);
    t.rightShift(0, 0);
    t.middlefilter(0, 4);
    t.normalize();
    t.outofrangefix();
    t.setIntegerMode(true);
    t.setSize(0, kTQTableCopyResample);
    EXPECT_EQ(t.cells, nullptr);
    EXPECT_EQ(t.size, 0u);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
}

TEST_F(TableTest, SetSizeCopyModes) {
    const float a = 0.125f, b = 0.25f, c = 0.5f, d = 0.75f, def = 0.0625f;
    struct Case {
        unsigned long n;
        TQTableCopyMode mode;
        V expected;  // cells 0..n, mirror last
    };
    // Resampling steps through the old cells by old size / new size and truncates. For 4 to 8 the
    // step is 0.5, so new cells 2 and 3 both take old cell 1, and the new mirror reads position 4,
    // the old mirror. Keep copies the cells that fit and gives the rest the default, mirror
    // included, so there the mirror need not equal cell 0. The bare mode 7 fills with the default,
    // as Fresh does.
    const Case cases[] = {
        {8, kTQTableCopyResample, {a, a, b, b, c, c, d, d, a}}, {2, kTQTableCopyResample, {a, c, a}},
        {6, kTQTableCopyKeep, {a, b, c, d, def, def, def}},     {3, kTQTableCopyKeep, {a, b, c, def}},
        {3, kTQTableCopyFresh, {def, def, def, def}},           {5, 7, {def, def, def, def, def, def}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << k.n << " mode " << k.mode);
        TQTable t(context, 4);
        t.defaultValue = def;
        setCells(t, {a, b, c, d});
        t.setSize(k.n, k.mode);
        EXPECT_EQ(t.size, k.n);
        EXPECT_EQ(cellsOf(t), k.expected);
        EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
    }
}

TEST_F(TableTest, SetSizeLimitsTheCellsAndResamplesInSinglePrecision) {
    TQTable t(context, 4);
    // The narrow range also limits the default: 0.0625 lies below min, so the added cells and the
    // mirror come out as 0.2.
    t.min = 0.2f;
    t.max = 0.6f;
    t.defaultValue = 0.0625f;
    setCells(t, {0.125f, 0.25f, 0.5f, 0.75f});
    t.setSize(6, kTQTableCopyKeep);
    EXPECT_EQ(cellsOf(t), (V{0.2f, 0.25f, 0.5f, 0.6f, 0.2f, 0.2f, 0.2f}));

    // 2 -> 12 cells: the source position 12 x (2/12) summed in single precision stays below 2, so
    // the last new cell (the mirror) takes old cell 1, not the old mirror.
    TQTable u(context, 2);
    setCells(u, {0.25f, 0.75f});
    // The step is 1/6, so cells 0 to 5 take 0.25 and cells 6 to 11 take 0.75. The mirror ends at
    // 0.75 while cell 0 holds 0.25, so code that needs the two equal can't rely on it after a
    // resample.
    u.setSize(12, kTQTableCopyResample);
    EXPECT_EQ(cellsOf(u),
              (V{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}));

    // Resampling a table without cells gives the default.
    TQTable empty(context, 0);
    empty.defaultValue = 0.5f;
    empty.setSize(3, kTQTableCopyResample);
    EXPECT_EQ(cellsOf(empty), V(4, 0.5f));
}

TEST_F(TableTest, BeatsBarsAndLength) {
    context.samplesPerBeat = 22100.0f;
    context.controlLength = 2.0f;
    TQTable t(context, 4);
    // A bar counts as 4 beats and a cell covers controlLength samples: 4 x 22100 / 2 = 44200
    // cells. The length is kept in beats.
    t.setBars(1.0f, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 44200u);
    EXPECT_EQ(t.length, 4.0f);
    t.setBeats(0.5f, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 5525u);
    // Same cell count: the size stays and the length keeps the beats given.
    t.setBeats(0.50001f, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 5525u);
    EXPECT_EQ(t.length, 0.50001f);
    // Unusable beats must be turned away before they become a cell count, since converting a
    // negative, NaN or infinite float to an unsigned integer is undefined. Size and length both
    // keep their old values.
    for (float beats : {-1.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        t.setBeats(beats, kTQTableCopyFresh);
        EXPECT_EQ(t.size, 5525u);
        EXPECT_EQ(t.length, 0.50001f);
    }
}

TEST_F(TableTest, RegisteredCellsFollowTheBufferInTheResetList) {
    TQTable t(context, 4);
    t.setSize(8, kTQTableCopyFresh);
    EXPECT_TRUE(memory.entries.empty());
    // Setting the bit does not add an entry by itself; the next setSize does. Each later resize
    // has to replace the entry, because one left behind would point at the old buffer.
    t.flags |= kTQTableRegistered;
    t.setSize(2, kTQTableCopyKeep);
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].buffer, t.cells);
    // The entry covers the mirror too: (2 + 1) x 4 = 12 bytes, and 16 for 3 cells.
    EXPECT_EQ(memory.entries[0].bytes, 12u);
    t.setSize(3, kTQTableCopyResample);
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].buffer, t.cells);
    EXPECT_EQ(memory.entries[0].bytes, 16u);
    t.dealloc();
    EXPECT_TRUE(memory.entries.empty());
    EXPECT_EQ(t.size, 0u);
    {
        // The inner scope destroys the table while it is still registered, so the destructor has
        // to take the entry out of the list.
        TQTable u(context, 0);
        u.flags |= kTQTableRegistered;
        u.setSize(5, kTQTableCopyFresh);
        EXPECT_EQ(memory.entries.size(), 1u);
    }
    EXPECT_TRUE(memory.entries.empty());
}

TEST_F(TableTest, DefaultizeCountsRampTables) {
    struct Case {
        float rampLimit;
        V expected;
    };
    // With limit 4 the count runs 0 to 3 and starts again, so cell 4 holds 0. With 100 it never
    // wraps within 8 cells. The last expected value is the mirror of cell 0, not a further step of
    // the ramp.
    const Case cases[] = {
        {4.0f, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {100.0f, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
        {-100.0f, V(9, 0.0f)},  // the context's start value restarts at every cell
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rampLimit);
        context.stepCount = k.rampLimit;
        TQTable t(context, 8);
        t.defaultValue = -0.33f;
        t.max = 7.0f;
        t.defaultize();
        EXPECT_EQ(cellsOf(t), k.expected);
    }
    // Not a ramp unless max is above 1: every cell takes the default.
    context.stepCount = 4.0f;
    // Here max stays at 1. The default -0.33 lies below min 0 and is stored unchanged, so
    // defaultize does not limit it to the range.
    TQTable t(context, 3);
    t.defaultValue = -0.33f;
    t.defaultize();
    EXPECT_EQ(cellsOf(t), V(4, -0.33f));
}

TEST_F(TableTest, GetValueInterpolatesThroughTheMirrorAndRefusesOutside) {
    TQTable t(context, 4);
    setCells(t, {0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(t.getValue(3.5f), 0.625f);  // mean of cell 3 and cell 0
    // 0.5 + 0.25 x (0.75 - 0.5) = 0.5625. A successful read stores its position, and getValue()
    // without an argument reads there again.
    EXPECT_EQ(t.getValue(1.25f), 0.5625f);
    EXPECT_EQ(t.readPos.load(), 1.25f);
    EXPECT_EQ(t.getValue(), 0.5625f);
    for (float pos : {4.0f, -0.5f, kNaN, 1e30f, -1e30f})
        EXPECT_EQ(t.getValue(pos), 0.0f) << pos;
    // Refused positions must not be stored, or the next getValue() would read outside the table.
    EXPECT_EQ(t.readPos.load(), 1.25f);
    EXPECT_EQ(t.getValue(4ul), 0.0f);

    // Without interpolation: the cell at the truncated position; getValue() still interpolates.
    t.flags &= ~uint32_t(kTQTableInterpolate);
    // This has to come before the next read, which stores its truncated position 3.0 in place of
    // 1.25.
    EXPECT_EQ(t.getValue(), 0.5625f);
    EXPECT_EQ(t.getValue(3.5f), 1.0f);
    EXPECT_EQ(t.readPos.load(), 3.0f);
    // With interpolation on, the same position was refused above. Here truncation comes before the
    // range check, so anything above -1 still reaches cell 0.
    EXPECT_EQ(t.getValue(-0.5f), 0.25f);  // truncates to cell 0
    for (float pos : {-1.5f, 4.0f, kNaN, 1e30f})
        EXPECT_EQ(t.getValue(pos), 0.0f) << pos;
}

TEST_F(TableTest, BusyRefusesEveryGetterAndSetter) {
    TQTable t(context, 4);
    setCells(t, {0.25f, 0.5f, 0.75f, 1.0f});
    // The position is valid and would read 0.625 if the table were not busy, so a 0 can only come
    // from the busy check. Setters drop their value and do not keep it for later, as the unchanged
    // cells show.
    t.readPos = 1.5f;
    t.flags |= kTQTableBusy;
    EXPECT_EQ(t.getValue(1.5f), 0.0f);
    EXPECT_EQ(t.getValue(1ul), 0.0f);
    EXPECT_EQ(t.getValue(), 0.0f);
    EXPECT_EQ(t.getValueRelative(1.5f), 0.0f);
    EXPECT_EQ(t.getValueRelative(1ul), 0.0f);
    t.setValue(1ul, 0.1f);
    t.writePos = 2.0f;
    t.setValue(0.1f);
    t.setValueRelative(3ul, 0.1f);
    t.setValueRelative(0.0f, 0.1f);
    EXPECT_EQ(cellsOf(t), (V{0.25f, 0.5f, 0.75f, 1.0f, 0.25f}));
    t.flags &= ~uint32_t(kTQTableBusy);
    EXPECT_EQ(t.getValue(1ul), 0.5f);
}

TEST_F(TableTest, SetValueNeighbourRuleAndWritePosition) {
    TQTable t(context, 4);
    // The values are picked so that each call below meets an equal neighbour: 0.3 in cell 0,
    // 0.99995 in cell 1 and 0.5 in the last cell. The rule moves a value by 0.0001, normally up,
    // but down where going up would pass max.
    setCells(t, {0.3f, 0.99995f, 0.0f, 0.5f});
    t.flags |= kTQTableNoEqualNeighbours;
    t.setValue(1ul, 0.3f);  // equals cell 0: moved up
    EXPECT_EQ(t.cells[1], 0.3000999987125397f);
    // A direct write gets round the rule and puts back the neighbour that the next call needs.
    t.cells[1] = 0.99995f;
    t.setValue(2ul, 0.99995f);  // above max - 0.0001: moved down
    EXPECT_EQ(t.cells[2], 0.9998499751091003f);
    t.setValue(0ul, 0.5f);  // cell 0 compares with the last cell and writes the mirror
    EXPECT_EQ(t.cells[0], 0.5001000165939331f);
    EXPECT_EQ(t.cells[4], 0.5001000165939331f);
    t.setValue(3ul, 5.0f);  // no clamping
    EXPECT_EQ(t.cells[3], 5.0f);
    t.flags &= ~uint32_t(kTQTableNoEqualNeighbours);
    t.setValue(1ul, 0.5001000165939331f);
    EXPECT_EQ(t.cells[1], 0.5001000165939331f);
    // An index beyond the table is ignored, so the whole table is compared afterwards.
    t.setValue(9ul, 0.7f);
    EXPECT_EQ(cellsOf(t), (V{0.5001f, 0.5001f, 0.99985f, 5.0f, 0.5001f}));

    // setValue(float) and its forms write at the write position.
    TQTable w(context, 4);
    struct Case {
        float pos;
        float v;
        V expected;
    };
    // The write position is truncated, so 2.7 writes cell 2. Positions -1, 4 and NaN leave the
    // table alone.
    const Case cases[] = {
        {0.0f, 0.5f, {0.5f, 0, 0, 0, 0.5f}},
        {0.5f, 0.5f, {0.5f, 0, 0, 0, 0.5f}},  // cell 0: the mirror follows
        {2.7f, 0.5f, {0, 0, 0.5f, 0, 0}},
        {-1.0f, 0.5f, V(5, 0.0f)},
        {4.0f, 0.5f, V(5, 0.0f)},
        {kNaN, 0.5f, V(5, 0.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pos);
        setCells(w, {0, 0, 0, 0});
        w.writePos = k.pos;
        w.setValueFloat(k.v);
        EXPECT_EQ(cellsOf(w), k.expected);
    }
    w.writePos = 1.0f;
    // Rounding adds 0.5 and truncates: 2.6 + 0.5 = 3.1 gives 3. The result lies above max 1 and is
    // stored all the same.
    w.setValueInteger(2.6f);
    EXPECT_EQ(w.cells[1], 3.0f);
    w.setValueInteger(-2.6f);  // -2.1 truncated toward zero
    EXPECT_EQ(w.cells[1], -2.0f);
}

TEST_F(TableTest, RelativeValues) {
    TQTable t(context, 4);
    t.min = -1.0f;
    t.max = 1.0f;
    setCells(t, {-1.0f, 0.0f, 1.0f, 5.0f});
    // Interpolation comes first and scaling second: halfway between 0 and 1 is 0.5, and (0.5 + 1)
    // / 2 = 0.75.
    EXPECT_EQ(t.getValueRelative(1.5f), 0.75f);
    EXPECT_EQ(t.getValueRelative(1ul), 0.5f);
    EXPECT_EQ(t.getValueRelative(3ul), 1.0f);  // limited
    EXPECT_EQ(t.getValueRelative(4.0f), 0.0f);
    EXPECT_EQ(t.getValueRelative(-0.5f), 0.0f);
    t.flags &= ~uint32_t(kTQTableInterpolate);
    EXPECT_EQ(t.getValueRelative(1.5f), 0.5f);

    struct Case {
        float r;
        float expected;
    };
    // The relative value is limited to 0..1 before scaling: 0.75 gives -1 + 0.75 x 2 = 0.5, while
    // 1.5 ends at max. NaN counts as 0 and gives min, so it does not reach the cell.
    for (const Case& k : {Case{0.75f, 0.5f}, Case{1.5f, 1.0f}, Case{-1.0f, -1.0f}, Case{kNaN, -1.0f}}) {
        t.setValueRelative(1ul, k.r);
        EXPECT_EQ(t.cells[1], k.expected) << k.r;
    }
    // The float form truncates toward zero; -1 and below are no cell.
    t.setValueRelative(2.9f, 0.25f);
    EXPECT_EQ(t.cells[2], -0.5f);
    t.setValueRelative(-0.5f, 1.0f);
    EXPECT_EQ(t.cells[0], 1.0f);
    EXPECT_EQ(t.cells[4], 1.0f);
    t.setValueRelative(-1.0f, 0.0f);
    t.setValueRelative(4.0f, 0.0f);
    EXPECT_EQ(cellsOf(t), (V{1.0f, -1.0f, -0.5f, 5.0f, 1.0f}));

    // An empty range answers 0.
    t.min = t.max = 0.5f;
    EXPECT_EQ(t.getValueRelative(0ul), 0.0f);
    EXPECT_EQ(t.getValueRelative(1ul), 0.0f);
    EXPECT_EQ(t.getValueRelative(1.0f), 0.0f);

    // The neighbour rule of relative values always moves up, even above max.
    TQTable n(context, 4);
    setCells(n, {0, 1.0f, 0, 0});
    n.flags |= kTQTableNoEqualNeighbours;
    // The value scales to 1.0 and meets the same value in cell 1, so it becomes 1.0001. setValue
    // would have moved it down here.
    n.setValueRelative(2ul, 1.0f);
    EXPECT_EQ(n.cells[2], 1.000100016593933f);
}

TEST_F(TableTest, IntegerMode) {
    TQTable t(context, 4);
    t.max = 7.0f;
    // 2.5 rounds up to 3, and 9 is limited to max 7.
    setCells(t, {0.4f, 1.6f, 2.5f, 9.0f});
    t.setIntegerMode(true);
    EXPECT_EQ(cellsOf(t), (V{0, 2, 3, 7, 0}));
    EXPECT_NE(t.flags.load() & kTQTableIntegerMode, 0u);
    struct Case {
        float r;
        float expected;
    };
    for (const Case& k : {Case{0.5f, 4.0f}, Case{1.0f, 7.0f}, Case{0.3f, 2.0f}, Case{0.45f, 3.0f}, Case{0.0f, 0.0f}}) {
        t.setValueRelative(2ul, k.r);
        EXPECT_EQ(t.cells[2], k.expected) << k.r;
    }
    // Integer mode replaces the neighbour rule.
    t.flags |= kTQTableNoEqualNeighbours;
    // Cell 0 holds 0 as well, so the neighbour rule would have made this 0.0001, which is no whole
    // number.
    t.setValueRelative(1ul, 0.0f);
    EXPECT_EQ(t.cells[1], 0.0f);

    t.setIntegerMode(false);
    EXPECT_EQ(t.flags.load() & kTQTableIntegerMode, 0u);
    // The mode is off at this point, so a fraction can be planted. After the busy call the bit is
    // set while 1.5 is still in the cell, so the bit alone does not prove that the cells are whole
    // numbers.
    t.cells[3] = 1.5f;
    t.flags |= kTQTableBusy;
    t.setIntegerMode(true);  // busy: the flag is set, the cells are left
    EXPECT_EQ(t.cells[3], 1.5f);
    EXPECT_NE(t.flags.load() & kTQTableIntegerMode, 0u);
}

TEST_F(TableTest, ClipboardPastesOnlyBetweenTablesOfOneSize) {
    TQTable source(context, 8);
    for (unsigned long i = 0; i < 8; ++i)
        source.cells[i] = 0.125f * static_cast<float>(i);
    source.cells[8] = 0.0f;
    TQTable target(context, 8);
    target.paste();  // empty clipboard
    EXPECT_EQ(cellsOf(target), V(9, 0.0f));

    source.copy();
    EXPECT_EQ(copytable, &source);
    source.cells[7] = 0.5f;  // the clipboard refers to the live table
    target.flags |= kTQTableNoEqualNeighbours;
    target.paste();
    // Cell 7 shows the 0.5 written after the copy, not 0.875. The neighbour rule applies cell by
    // cell during the paste: cell 0 is compared with the target's last cell, which still holds 0
    // at that moment, and so becomes 0.0001 together with the mirror.
    EXPECT_EQ(cellsOf(target), (V{0.0001f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.5f, 0.0001f}));
    source.paste();  // onto itself: nothing
    EXPECT_EQ(source.cells[0], 0.0f);

    TQTable wide(context, 16);
    for (unsigned long i = 0; i <= 16; ++i)
        wide.cells[i] = 1.0f;
    wide.copy();
    // The clipboard now holds 16 cells against 8 in the target. Had the paste gone ahead, cell 1
    // would be 1.0.
    target.paste();
    EXPECT_EQ(target.cells[1], 0.125f);

    {
        // The clipboard is a bare pointer to the table, so the destructor has to clear it, or a
        // later paste would read a destroyed object.
        TQTable gone(context, 8);
        gone.copy();
    }
    EXPECT_EQ(copytable, nullptr);
}

TEST_F(TableTest, UpAndDownShiftStayInsideTheTableAndKeepTheMirror) {
    TQTable t(context, 4);
    setCells(t, {0.1f, 0.98f, 0.5f, 0.2f});
    // The end of the range is exclusive, so (0, 2) changes cells 0 and 1 and (3, 3) changes none.
    // The step here is 0.05: 0.1 becomes 0.15 and 0.98 stops at max. Changing cell 0 also has to
    // update the mirror.
    t.upShift(0, 2);
    EXPECT_EQ(cellsOf(t), (V{0.15000000596046448f, 1.0f, 0.5f, 0.2f, 0.15000000596046448f}));
    t.upShift(2, 1000);  // ends at the last cell
    EXPECT_EQ(cellsOf(t), (V{0.15000000596046448f, 1.0f, 0.550000011920929f, 0.25f, 0.15000000596046448f}));
    t.upShift(3, 3);
    EXPECT_EQ(t.cells[3], 0.25f);

    TQTable u(context, 4);
    u.max = 7.0f;
    setCells(u, {0.5f, 3.0f, 7.0f, 2.0f});
    // In the range 0..7 the step is 1: 3 becomes 2, and 0.5 would fall to -0.5 and is held at min.
    u.downShift(0, 9);
    EXPECT_EQ(cellsOf(u), (V{0.0f, 2.0f, 6.0f, 1.0f, 0.0f}));
    u.upShift(1, 3);
    EXPECT_EQ(cellsOf(u), (V{0.0f, 3.0f, 7.0f, 1.0f, 0.0f}));
}

TEST_F(TableTest, LeftAndRightShiftRotate) {
    struct Case {
        bool left;
        unsigned long from, to;
        V expected;
    };
    // The end is exclusive and 0, 0 stands for the whole table. Left over 1..3 takes cell 1 out,
    // moves cell 2 down and puts the saved value into cell 2. With the end at 10 that last write
    // would go to cell 9, outside the table, so the value is dropped.
    const Case cases[] = {
        {true, 0, 0, {2, 3, 4, 1, 2}},  {false, 0, 0, {4, 1, 2, 3, 4}}, {true, 1, 3, {1, 3, 2, 4, 1}},
        {false, 1, 4, {1, 4, 2, 3, 1}}, {true, 3, 2, {1, 4, 3, 4, 1}},  // from beyond the end: cell 3's value goes to cell 1
        {false, 3, 2, {1, 2, 3, 2, 1}},                                 // the value of cell 1 goes to cell 3
        {true, 0, 10, {2, 3, 4, 0, 2}},  // beyond the table: 0.0 comes in, the first value is lost
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.left ? "left " : "right ") << k.from << ".." << k.to);
        TQTable t(context, 4);
        t.max = 10.0f;
        setCells(t, {1, 2, 3, 4});
        if (k.left)
            t.leftShift(k.from, k.to);
        else
            t.rightShift(k.from, k.to);
        EXPECT_EQ(cellsOf(t), k.expected);
    }
}

TEST_F(TableTest, MiddleFilterSmoothsInOnePass) {
    for (unsigned long to : {5ul, 100ul}) {
        TQTable t(context, 5);
        setCells(t, {0.0f, 1.0f, 0.0f, 1.0f, 0.5f});
        t.middlefilter(0, to);
        // A new cell is 0.8 of itself plus 0.1 of each neighbour, worked in place, so the left
        // neighbour is already filtered: cell 2 = 0.1 x 0.8 + 0.8 x 0 + 0.1 x 1 = 0.18. Cell 4
        // takes the mirror as its right neighbour. Cell 0 stays as it was, and an end of 100 is
        // cut to the table.
        EXPECT_EQ(cellsOf(t),
                  (V{0.0f, 0.800000011920929f, 0.17999999225139618f, 0.8680000305175781f, 0.48680001497268677f, 0.0f}));
    }
    TQTable t(context, 5);
    setCells(t, {0.0f, 1.0f, 0.0f, 1.0f, 0.5f});
    // Empty and reversed ranges must change nothing.
    t.middlefilter(2, 2);
    t.middlefilter(3, 1);
    EXPECT_EQ(cellsOf(t), (V{0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f}));
}

TEST_F(TableTest, RandomizeFollowsTheSharedSeed) {
    // The draws follow from the seed alone, so the expected values depend on the number and order
    // of draws. The seed checked afterwards catches an extra or missing draw even when the cells
    // agree. The mirror copies cell 0.
    TQLIB::randStart = 12345;
    TQTable t(context, 4);
    t.min = -1.0f;
    t.max = 1.0f;
    t.randomize();
    EXPECT_EQ(cellsOf(t), (V{0.09764182567596436f, -0.9335306286811829f, 0.15163159370422363f, 0.4735649824142456f,
                             0.09764182567596436f}));
    EXPECT_EQ(TQLIB::randStart.load(), 1016973097);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);

    // Default probability 1: a second draw per cell, and every cell takes the default.
    TQLIB::randStart = 4242;
    t.defaultValue = 0.125f;
    t.defaultProbability = 1.0f;
    t.randomize();
    EXPECT_EQ(cellsOf(t), V(5, 0.125f));
    EXPECT_EQ(TQLIB::randStart.load(), -132744142);

    // Ramp tables are scaled to the ramp limit.
    TQLIB::randStart = 5;
    context.stepCount = 4.0f;
    TQTable ramp(context, 4);
    ramp.defaultValue = -0.33f;
    ramp.max = 7.0f;
    ramp.randomize();
    EXPECT_EQ(cellsOf(ramp), (V{1.5015966892242432f, 1.3352466821670532f, 1.4919888973236084f, 1.8599369525909424f,
                                1.5015966892242432f}));
    EXPECT_EQ(TQLIB::randStart.load(), 515305845);
}

TEST_F(TableTest, RandomRangeWrapsRoundOne) {
    // Low above high means a range that runs from 0.8 up to 1 and on from 0 to 0.2. Cell 0 lands
    // behind the wrap, cells 1 and 2 before it.
    context.randomizeLow = 0.8f;
    context.randomizeHigh = 0.2f;
    TQLIB::randStart = 777;
    TQTable t(context, 64);
    t.randomize();
    EXPECT_EQ(t.cells[0], 0.001421213150024414f);
    EXPECT_EQ(t.cells[1], 0.8874673843383789f);
    EXPECT_EQ(t.cells[2], 0.8642346858978271f);
    int low = 0, high = 0;
    for (unsigned long i = 0; i < 64; ++i) {
        const float v = t.cells[i];
        if (v >= 0.8f && v <= 1.0f)
            ++high;
        else if (v >= 0.0f && v <= 0.2f)
            ++low;
        else
            ADD_FAILURE() << "cell " << i << " = " << v;
    }
    // Both parts must be hit. Without this check, values from one side alone would pass the loop.
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
}

TEST_F(TableTest, MutateMovesEachCellByASmallStep) {
    TQLIB::randStart = 999;
    TQTable t(context, 4);
    t.max = 2.0f;
    setCells(t, {0.5f, 1.0f, 1.5f, 0.25f});
    t.mutate();
    // The steps go both ways, such as 1.5 down to about 1.313 and 0.25 up to about 0.438, and the
    // mirror takes the new cell 0.
    EXPECT_EQ(cellsOf(t), (V{0.5017687678337097f, 1.1277451515197754f, 1.3130652904510498f, 0.43796253204345703f,
                             0.5017687678337097f}));
    EXPECT_EQ(TQLIB::randStart.load(), 2018232087);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);
}

TEST_F(TableTest, RangeRepairsAndRepeats) {
    TQTable t(context, 4);
    t.defaultValue = 0.5f;
    setCells(t, {-0.1f, 1.1f, 0.3f, kNaN});
    // outofrangefix replaces a bad value, NaN included, with the default, whereas normalize below
    // moves it to the nearer bound: -0.1 gives 0.5 here and 0 there.
    t.outofrangefix();
    EXPECT_EQ(cellsOf(t), (V{0.5f, 0.5f, 0.3f, 0.5f, 0.5f}));

    setCells(t, {-0.1f, 1.1f, 0.3f, 1.0f});
    t.normalize();
    EXPECT_EQ(cellsOf(t), (V{0.0f, 1.0f, 0.3f, 1.0f, 0.0f}));

    // Only with the no-equal-neighbours bit; the mirror cell takes part.
    setCells(t, {0.5f, 1.0f, 1.0f, 0.5f});
    t.checkForRepeat();
    EXPECT_EQ(cellsOf(t), (V{0.5f, 1.0f, 1.0f, 0.5f, 0.5f}));
    t.flags |= kTQTableNoEqualNeighbours;
    t.checkForRepeat();
    // Cell 2 equals cell 1 at max and moves down to 0.9999. The mirror equals cell 3 and moves up
    // to 0.5001, so afterwards it differs from cell 0, which keeps 0.5.
    EXPECT_EQ(cellsOf(t), (V{0.5f, 1.0f, 0.9999f, 0.5f, 0.5001f}));
}

TEST_F(TableTest, LoopBoundsStayInsideTheTable) {
    TQTable t(context, 4);
    t.setLoopS(2.0f);
    // A bound outside the table is ignored, not limited: the start stays 2.0 and does not become
    // 4.0. The same goes for the end at -1 below.
    t.setLoopS(5.0f);
    t.setLoopE(3.5f);
    t.setLoopE(-1.0f);
    EXPECT_EQ(t.loopStart, 2.0f);
    EXPECT_EQ(t.loopEnd, 3.5f);
}

TEST(TableCopyHelpers, ExistOnceFromLoadAndApartFromTheOtherFamilies) {
    // The helpers are compared by address, since each family needs an object of its own: a shared
    // one would mix the clones of both in a single list.
    TQCopyHelper* plain = getStaticTableCopyHelper();
    TQCopyHelper* dimensional = getStaticTableDimensionalCopyHelper();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dimensional, nullptr);
    EXPECT_NE(plain, dimensional);
    EXPECT_TRUE(plain->clones.empty());
    EXPECT_TRUE(dimensional->clones.empty());
    for (TQCopyHelper* other :
         {&s_TQZoneHandlerDimensionalCopyHelper, &s_datamatrixCopyHelper, &s_datamatrixDimensionalCopyHelper,
          &s_glidetabletableCopyHelper, &s_glidetableDimensionalCopyHelper, &s_slicerDimensionalCopyHelper}) {
        EXPECT_NE(plain, other);
        EXPECT_NE(dimensional, other);
    }
    // Asking again must return the same object and not build a second one, whose clone list would
    // be separate.
    EXPECT_EQ(getStaticTableCopyHelper(), plain);
}
