// The two-dimensional table: rows, blended reads, structure, copy and paste. Expected blends are
// a + (b - a) x f in float32, worked out with python3 struct.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TableFixture.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQLIB.h"
#include "models/TQTableXY.h"

using tabletest::cellsOf;
using tabletest::setCells;
using tabletest::TableTest;
using V = std::vector<float>;

namespace {

// Row y's cells 0..size - 1 as given (the mirror follows cell 0).
void setRow(TQTableXY& t, unsigned long y, std::initializer_list<float> values) {
    TQTable* row = t.getTable(y);
    ASSERT_NE(row, nullptr);
    setCells(*row, values);
}

V rowOf(const TQTableXY& t, unsigned long y) {
    TQTable* row = t.getTable(y);
    return row != nullptr ? cellsOf(*row) : V{};
}

// Deletes the clones a test stored, so that the clipboards are as the process found them.
struct ClearClipboardsAtEnd {
    ~ClearClipboardsAtEnd() {
        for (TQCopyHelper* h : {getStaticTableCopyHelper(), getStaticTableDimensionalCopyHelper()}) {
            for (TQInitInterface* c : h->clones)
                delete c;
            h->clones.clear();
        }
    }
};

bool isModule(const TQSystemInfo& context, TQInitInterface* m) {
    return std::find(context.initModules.begin(), context.initModules.end(), m) != context.initModules.end();
}

}  // namespace

TEST_F(TableTest, NewTwoDimensionalTableHasOneDefaultRow) {
    TQTableXY t(context, 4, 7, false);
    EXPECT_EQ(t.kind, kTQOwnerKindTableXY);
    EXPECT_EQ(t.getSizeY(), 1u);
    EXPECT_EQ(t.getYChange(), 0u);
    EXPECT_STREQ(t.getPresetNamePtr(), "Default");
    EXPECT_EQ(t.flags.load(), uint32_t(kTQTableConstructionFlags));
    EXPECT_EQ(t.initLayer, 7u);
    EXPECT_EQ(t.copyKey, kTQNoCopyKey);
    EXPECT_EQ(t.dimensionalKey, kTQNoCopyKey);
    ASSERT_NE(t.getCurrentTable(), nullptr);
    EXPECT_EQ(rowOf(t, 0), V(5, 0.0f));
    EXPECT_EQ(t.getYDataRaw(), t.getCurrentTable()->cells);
    EXPECT_TRUE(isModule(context, &t));

    TQTableXY unregistered(context, 4, 0, true);
    EXPECT_FALSE(isModule(context, &unregistered));
    { TQTableXY gone(context, 2, 0, false); }
    EXPECT_EQ(context.initModules, std::vector<TQInitInterface*>{&t});
}

TEST_F(TableTest, ReadsBlendTheCurrentRowWithTheNext) {
    TQTableXY t(context, 2, 0, false);
    t.flags.fetch_and(~uint32_t(kTQTableInterpolate));
    t.setSizeY(3);
    setRow(t, 0, {0.1f, 0.2f});
    setRow(t, 1, {0.3f, 0.5f});
    setRow(t, 2, {0.9f, 0.7f});

    t.setPosY(1.25f);
    EXPECT_EQ(t.getYChange(), 1u);
    EXPECT_EQ(t.getCurrentTable(), t.getTable(1));
    EXPECT_EQ(t.getValue(0ul), 0.45f);   // 0.3 + (0.9 - 0.3) x 0.25
    EXPECT_EQ(t.getValue(1.0f), 0.55f);  // 0.5 + (0.7 - 0.5) x 0.25
    EXPECT_EQ(t.getValue(), 0.55f);      // at the read position the last read left
    EXPECT_EQ(t.getValueRelative(0ul), 0.45f);

    // On the last row the blend reads that row alone.
    t.setPosY(2.0f);
    EXPECT_EQ(t.getYChange(), 2u);
    EXPECT_EQ(t.getValue(0ul), 0.9f);
    // Positions outside the rows change nothing.
    t.setPosY(3.0f);
    t.setPosY(-0.5f);
    EXPECT_EQ(t.getYChange(), 2u);
    t.setPosY(0ul);
    EXPECT_EQ(t.getValue(1ul), 0.2f);

    // Edits go to the current row only.
    t.setPosY(1ul);
    t.setValue(0ul, 0.25f);
    t.setValueRelative(1ul, 0.75f);
    EXPECT_EQ(rowOf(t, 1), (V{0.25f, 0.75f, 0.25f}));
    EXPECT_EQ(rowOf(t, 0), (V{0.1f, 0.2f, 0.1f}));
    EXPECT_EQ(rowOf(t, 2), (V{0.9f, 0.7f, 0.9f}));
}

TEST_F(TableTest, ReadsWithARowCoordinateStayInsideTheRows) {
    TQTableXY t(context, 2, 0, false);
    t.flags.fetch_and(~uint32_t(kTQTableInterpolate));
    t.setSizeY(2);
    setRow(t, 0, {0.2f, 0.4f});
    setRow(t, 1, {0.6f, 0.8f});
    struct Case {
        float y;
        float expected;  // of getValue(1, y)
    };
    const Case cases[] = {
        {0.5f, 0.6f},   // 0.4 + (0.8 - 0.4) x 0.5
        {1.5f, 0.8f},   // last row, no next row
        {7.25f, 0.8f},  // beyond the rows: the last row, unblended
        {-3.5f, 0.4f},  // below: row 0, unblended
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        EXPECT_EQ(t.getValue(1.0f, k.y), k.expected);
        EXPECT_EQ(t.getValue(1ul, k.y), k.expected);
    }
    EXPECT_EQ(t.getValue(0.0f, 1ul), 0.6f);
    EXPECT_EQ(t.getValue(0.0f, 2ul), 0.0f);  // not a row
    EXPECT_EQ(t.getValue(1ul, 1ul), 0.8f);
    EXPECT_EQ(t.getValue(1ul, 9ul), 0.4f);  // row 0 instead
    EXPECT_EQ(t.getValue(2ul, 1ul), 0.0f);  // beyond the cells (the mirror is no cell)
    EXPECT_EQ(t.getValue(1000000ul, 0ul), 0.0f);
    EXPECT_EQ(t.getValueRelative(1ul, 9ul), 0.4f);
    EXPECT_EQ(t.getValueRelative(1.75f, 1ul), 0.8f);  // truncated without interpolation

    t.setValue(0ul, 1ul, 0.5f);
    t.setValue(0ul, 2ul, 0.9f);           // not a row: nothing
    t.setValueRelative(1ul, 5ul, 0.25f);  // row 0 instead
    EXPECT_EQ(rowOf(t, 0), (V{0.2f, 0.25f, 0.2f}));
    EXPECT_EQ(rowOf(t, 1), (V{0.5f, 0.8f, 0.5f}));
}

TEST_F(TableTest, RowCountChangesKeepRowsAndMoveTheCurrentRow) {
    TQTableXY t(context, 3, 0, false);
    t.min = -1.0f;
    t.max = 2.0f;
    t.flags.fetch_or(kTQTableNoEqualNeighbours);
    int calls = 0;
    TQTableXYListener listener{[](void* c) { ++*static_cast<int*>(c); }, &calls};
    t.rowCountListener = &listener;

    t.setSizeY(3);
    EXPECT_EQ(calls, 1);
    setRow(t, 0, {1.0f, 1.5f, 2.0f});
    setRow(t, 1, {-1.0f, 0.5f, 0.25f});
    t.setPosY(2ul);
    TQTable* const row0 = t.getTable(0);

    t.setSizeY(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(t.getSizeY(), 2u);
    EXPECT_EQ(t.getYChange(), 1u);
    EXPECT_EQ(t.rowPos.load(), 2.0f);  // 2 - 1e-8 in single precision
    EXPECT_EQ(t.getTable(0), row0);
    EXPECT_EQ(rowOf(t, 0), (V{1.0f, 1.5f, 2.0f, 1.0f}));
    EXPECT_EQ(rowOf(t, 1), (V{-1.0f, 0.5f, 0.25f, -1.0f}));

    t.setSizeY(0);
    t.setSizeY(2);
    EXPECT_EQ(calls, 2);

    // A new row: the table's range and flags (without busy), cells 0.0.
    t.setSizeY(4);
    TQTable* fresh = t.getTable(3);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->min, -1.0f);
    EXPECT_EQ(fresh->max, 2.0f);
    EXPECT_EQ(fresh->flags.load(), uint32_t(kTQTableConstructionFlags | kTQTableNoEqualNeighbours));
    EXPECT_EQ(cellsOf(*fresh), V(4, 0.0f));
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);

    t.deleteTables();
    EXPECT_EQ(t.getSizeY(), 0u);
    EXPECT_EQ(t.getCurrentTable(), nullptr);
    EXPECT_EQ(t.getValue(0ul), 0.0f);
    t.setValue(0ul, 1.0f);
    t.setSizeY(1);
    EXPECT_EQ(rowOf(t, 0), V(4, 0.0f));
}

TEST_F(TableTest, SizeChangesReachEveryRow) {
    context.samplesPerBeat = 22050.0f;
    context.controlLength = 2.0f;
    TQTableXY t(context, 4, 0, false);
    t.setSizeY(3);
    t.setBars(2.0f, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 88200u);
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(t.getTable(y)->size, 88200u);

    t.setDimension(2, 5, kTQTableCopyFresh);
    EXPECT_EQ(t.size, 2u);
    EXPECT_EQ(t.getSizeY(), 5u);
    for (unsigned long y = 0; y < 5; ++y)
        EXPECT_EQ(t.getTable(y)->size, 2u);

    // Resampling resizes the rows with their own values.
    setRow(t, 1, {0.25f, 0.75f});
    t.setSize(4, kTQTableCopyResample);
    EXPECT_EQ(rowOf(t, 1), (V{0.25f, 0.25f, 0.75f, 0.75f, 0.25f}));
}

TEST_F(TableTest, TwoDimensionalTableForwardsModesNameAndRowData) {
    TQTableXY t(context, 3, 0, false);
    t.max = 4.0f;
    t.getTable(0)->max = 4.0f;  // rows take the table's range when they are made
    t.setSizeY(2);
    setRow(t, 0, {1.4f, 2.6f, 3.5f});
    setRow(t, 1, {0.4f, 1.6f, 2.5f});
    t.setIntegerMode(true);
    EXPECT_NE(t.flags.load() & kTQTableIntegerMode, 0u);
    EXPECT_NE(t.getTable(1)->flags.load() & kTQTableIntegerMode, 0u);
    EXPECT_EQ(rowOf(t, 0), (V{1.0f, 3.0f, 4.0f, 1.0f}));
    EXPECT_EQ(rowOf(t, 1), (V{0.0f, 2.0f, 3.0f, 0.0f}));

    t.setPosY(1ul);
    float out[3] = {-1.0f, -1.0f, -1.0f};
    t.getYData(out);
    EXPECT_EQ((V{out[0], out[1], out[2]}), (V{0.0f, 2.0f, 3.0f}));
    const float pushed[3] = {3.0f, 1.0f, 2.0f};
    t.setPushValues(pushed);
    EXPECT_EQ(rowOf(t, 1), (V{3.0f, 1.0f, 2.0f, 3.0f}));
    t.writePos = 2.0f;
    t.setValueInteger(0.6f);
    t.upShift(0, 1);
    t.downShift(1, 2);
    EXPECT_EQ(rowOf(t, 1), (V{4.0f, 0.0f, 1.0f, 4.0f}));
    EXPECT_EQ(rowOf(t, 0), (V{1.0f, 3.0f, 4.0f, 1.0f}));

    // defaultize and the re-initialisations fill the current row only.
    t.doFullInit();
    EXPECT_EQ(rowOf(t, 1), V(4, 0.0f));
    EXPECT_EQ(rowOf(t, 0), (V{1.0f, 3.0f, 4.0f, 1.0f}));

    t.setTouched();
    t.setTouched();
    EXPECT_STREQ(t.getPresetNamePtr(), "Default*");
    t.setPresetName("");
    t.setTouched();
    EXPECT_STREQ(t.getPresetNamePtr(), "*");
}

TEST_F(TableTest, DimensionalMutateReadsTheBlendAndWritesTheCurrentRow) {
    TQTableXY t(context, 2, 0, false);
    t.setSizeY(2);
    setRow(t, 0, {0.2f, 0.2f});
    setRow(t, 1, {0.6f, 0.6f});
    t.setPosY(0.5f);
    TQLIB::randStart = 12345;
    t.doDimensionalMutate();
    // blend 0.4 plus s x 2^-31 x 0.1 for the next two seeds
    EXPECT_EQ(rowOf(t, 0), (V{0.4097642f, 0.306646973f, 0.4097642f}));
    EXPECT_EQ(rowOf(t, 1), (V{0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(TQLIB::randStart.load(), -2004741775);
    EXPECT_EQ(t.flags.load() & kTQTableBusy, 0u);

    // Randomize and the shifts act on the current row too.
    t.doDimensionalRandomize();
    EXPECT_EQ(rowOf(t, 1), (V{0.6f, 0.6f, 0.6f}));
    setRow(t, 0, {0.1f, 0.3f});
    t.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{0.3f, 0.1f, 0.3f}));
    t.doDimensionalRightShift(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{0.1f, 0.3f, 0.1f}));
    EXPECT_EQ(rowOf(t, 1), (V{0.6f, 0.6f, 0.6f}));
}

TEST_F(TableTest, PasteRepeatsTheClonesRangeAcrossTheDestination) {
    ClearClipboardsAtEnd clear;
    TQTableXY source(context, 8, 0, false);
    source.copyKey = 6801;
    source.setSizeY(2);
    source.setPosY(1ul);
    setRow(source, 1, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f});
    source.copy(0, 2);
    TQTableXY* clone = dynamic_cast<TQTableXY*>(getStaticTableCopyHelper()->findCopy(6801));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getYChange(), 1u);

    TQTableXY t(context, 8, 0, false);
    t.copyKey = 6801;
    t.paste(2, 6);
    EXPECT_EQ(rowOf(t, 0), (V{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}));

    // Equal copy arguments take the whole row; ranges beyond either table are cut to it.
    source.copy(3, 3);
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 0.0f}));
    source.copy(6, 40);
    t.paste(5, 1000);
    EXPECT_EQ(rowOf(t, 0), (V{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 6.0f, 0.0f}));
    source.copy(30, 40);  // nothing of the clone lies in the source range
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 6.0f, 0.0f}));
    t.paste(4, 2);  // empty destination
    EXPECT_EQ(rowOf(t, 0), (V{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 6.0f, 0.0f}));

    // A shorter clone: the source range stops at the clone's cells.
    TQTableXY small(context, 2, 0, false);
    small.copyKey = 6801;
    setRow(small, 0, {9.0f, 8.0f});
    small.copy(0, 0);
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{9.0f, 8.0f, 9.0f, 8.0f, 9.0f, 8.0f, 9.0f, 8.0f, 9.0f}));
    EXPECT_EQ(std::count_if(getStaticTableCopyHelper()->clones.begin(), getStaticTableCopyHelper()->clones.end(),
                            [](TQInitInterface* c) { return c->copyKey == 6801; }),
              1);

    // No clone with the table's key: nothing.
    t.copyKey = 6802;
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 0)[0], 9.0f);
}

TEST_F(TableTest, PasteWithoutKeyCopiesTheRememberedRow) {
    const std::size_t plainClones = getStaticTableCopyHelper()->clones.size();
    const std::size_t dimensionalClones = getStaticTableDimensionalCopyHelper()->clones.size();
    TQTableXY t(context, 3, 0, false);
    t.setSizeY(3);
    setRow(t, 2, {0.1f, 0.2f, 0.3f});
    t.setPosY(2ul);
    t.copy(0, 0);
    EXPECT_EQ(t.copyRow, 2u);
    EXPECT_EQ(getStaticTableCopyHelper()->clones.size(), plainClones);
    t.setPosY(0ul);
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{0.1f, 0.2f, 0.3f, 0.1f}));

    t.setPosY(1ul);
    t.doDimensionalCopy(0, 0);
    EXPECT_EQ(t.copyRow, 1u);
    EXPECT_EQ(getStaticTableDimensionalCopyHelper()->clones.size(), dimensionalClones);
    t.setPosY(2ul);
    t.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(t, 2), V(4, 0.0f));

    // A remembered row that no longer exists pastes nothing.
    t.setPosY(2ul);
    setRow(t, 2, {0.7f, 0.8f, 0.9f});
    t.copy(0, 0);
    t.setSizeY(2);
    t.setPosY(1ul);
    t.paste(0, 0);
    EXPECT_EQ(rowOf(t, 1), V(4, 0.0f));
}

TEST_F(TableTest, ClonesCopyEveryRowAndStayOutOfContextAndMemoryManager) {
    TQTableXY t(context, 2, 5, false);
    t.flags.fetch_or(kTQTableRegistered);
    t.min = -2.0f;
    t.rowGroup = 2;
    t.dimensionalKey = 6811;
    t.copyKey = 6812;
    t.setSizeY(4);
    for (unsigned long y = 0; y < 4; ++y)
        setRow(t, y, {static_cast<float>(y), static_cast<float>(10 + y)});
    t.setPosY(3ul);
    const std::size_t modules = context.initModules.size();

    TQInitInterface* made = t.createClone();
    auto* clone = dynamic_cast<TQTableXY*>(made);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(context.initModules.size(), modules);
    EXPECT_TRUE(clone->notRegistered);
    EXPECT_EQ(clone->initLayer, 5u);
    EXPECT_EQ(clone->copyKey, 6812u);
    EXPECT_EQ(clone->dimensionalKey, 6811u);
    EXPECT_EQ(clone->getYChange(), 2u);  // rounded down to the row group
    EXPECT_EQ(clone->getSizeY(), 4u);
    EXPECT_EQ(clone->min, 0.0f);  // the constructor's range and flags
    EXPECT_EQ(clone->flags.load(), uint32_t(kTQTableConstructionFlags));
    for (unsigned long y = 0; y < 4; ++y) {
        EXPECT_EQ(rowOf(*clone, y), (V{static_cast<float>(y), static_cast<float>(10 + y), static_cast<float>(y)}));
        EXPECT_EQ(clone->getTable(y)->flags.load() & kTQTableRegistered, 0u);
    }
    delete made;
    EXPECT_EQ(context.initModules.size(), modules);
}

TEST_F(TableTest, DimensionalPasteFillsARowGroup) {
    ClearClipboardsAtEnd clear;
    TQTableXY source(context, 2, 0, false);
    source.dimensionalKey = 6821;
    source.rowGroup = 2;
    source.setSizeY(4);
    for (unsigned long y = 0; y < 4; ++y)
        setRow(source, y, {static_cast<float>(y + 1), static_cast<float>(y + 1)});
    source.setPosY(3ul);
    source.doDimensionalCopy(0, 0);  // the clone's current row: 2

    TQTableXY t(context, 2, 0, false);
    t.dimensionalKey = 6821;
    t.rowGroup = 2;
    t.setSizeY(3);
    t.setPosY(1ul);
    t.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(rowOf(t, 1), (V{4.0f, 4.0f, 4.0f}));
    EXPECT_EQ(rowOf(t, 2), V(3, 0.0f));
    // The group starting at row 2 runs past the last row: row 3 is skipped.
    t.setPosY(2ul);
    t.doDimensionalPaste(1, 2);
    EXPECT_EQ(rowOf(t, 2), (V{0.0f, 3.0f, 0.0f}));
    t.rowGroup = 0;
    t.setPosY(0ul);
    t.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(t, 0), (V{3.0f, 3.0f, 3.0f}));
}
