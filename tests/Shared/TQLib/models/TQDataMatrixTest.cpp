// Data matrices: cells, randomise, shifts, copy and paste, chunks. Expected values are worked
// examples or single-precision values computed with python3 (struct) from the random step.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "foundation/TQLIB.h"
#include "models/TQDataMatrix.h"

using gridtest::cellsWritten;
using gridtest::GridTest;
using gridtest::intBitsOf;
using gridtest::loadCells;
using V = std::vector<float>;

// Checks the poly and mono data-matrix models against worked values, with a fixture that supplies
// a system context and empties the static clipboards around each test. Poly tests usually size a
// grid with init, fill pages through fillSteps so that a value tells its step and lane, run one
// operation and read the result back with lane. Edits act on currentPage, so several tests fill a
// second page as well and check that it is untouched. Chunk tests turn a model into 32-bit words
// with cellsWritten and feed hand-made words back through loadCells. Init has to come before
// fillSteps, which writes through cellAt without a null check.
class MatrixTest : public GridTest {};

namespace {

// Lane y of every step of page p.
V lane(const TQDataMatrixPolyFloat& m, unsigned long p, unsigned long y = 0) {
    V out;
    for (unsigned long x = 0; x < m.sizeX; ++x) {
        const float* c = m.cellAt(p, x, y);
        // A step without a cell shows up as -1, a value these tests do not store, so a missing
        // cell fails the comparison instead of being dereferenced.
        out.push_back(c != nullptr ? *c : -1.0f);
    }
    return out;
}

// Step x of page p, lane y holds base + x + 100 y.
void fillSteps(TQDataMatrixPolyFloat& m, unsigned long p, float base) {
    // Page p must exist and the sizes must match the storage. The 100 per lane keeps lanes apart
    // while a page has fewer than 100 steps: with base 20, step 3 of lane 1 holds 123.
    for (unsigned long x = 0; x < m.sizeX; ++x)
        for (unsigned long y = 0; y < m.sizeY; ++y)
            *m.cellAt(p, x, y) = base + static_cast<float>(x) + 100.0f * static_cast<float>(y);
}

// Equals lane 0 of a page filled by fillSteps with the same base. For lane y add 100 y to the
// base, so ramp(250, 8) is lane 2 of a page filled from 50.
V ramp(float base, unsigned long n) {
    V out;
    for (unsigned long x = 0; x < n; ++x)
        out.push_back(base + static_cast<float>(x));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Storage and cells

TEST_F(MatrixTest, NewPolyHasTheBaseDefaultsAndInitSizesItsGrid) {
    TQDataMatrixPolyFloat m(&context, 7);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.editMode, 2u);
    EXPECT_EQ(m.drawMode, 0u);
    EXPECT_EQ(m.sizeX, 16u);
    EXPECT_EQ(m.sizeY, 1u);
    EXPECT_EQ(m.pages, 1u);
    EXPECT_EQ(m.currentPage, 0u);
    EXPECT_EQ(m.valueCount, 2u);
    EXPECT_EQ(m.getAlphaDrawValue(), 128u);
    EXPECT_EQ(m.initLayer, 7u);
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&m}));
    EXPECT_TRUE(m.columns.empty());
    m.setValue(0, 0, 1);  // no grid yet
    EXPECT_EQ(m.incValue(0, 0), 0);
    EXPECT_EQ(m.getValueAnimationState(0, 0), 0u);

    // Set before init because init fills new cells with it, and without truncating: the cells hold
    // 1.5, not 1.
    m.defaultValue = 1.5f;
    ASSERT_TRUE(m.init(4, 3, 2, 5));
    // There is one column per page and step, 2 * 4 = 8, and each holds the 3 lanes of its step.
    EXPECT_EQ(m.columns.size(), 8u);
    for (float* c : m.columns)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 16, 0u);
    EXPECT_EQ(lane(m, 1, 2), V(4, 1.5f));
    EXPECT_EQ(m.valueCount, 5u);

    // The same sizes keep the storage and the cells; another value count does not.
    m.setValue(1, 1, 3);
    // Comparing the pointers themselves shows whether init allocated again, which equal cell
    // values could not.
    const std::vector<float*> before = m.columns;
    ASSERT_TRUE(m.init(4, 3, 2, 5));
    EXPECT_EQ(m.columns, before);
    EXPECT_EQ(m.getValueAnimationState(1, 1), 3u);
    ASSERT_TRUE(m.init(4, 3, 2, 6));
    EXPECT_EQ(m.getValueAnimationState(1, 1), 1u);  // 1.5 again, truncated
}

TEST_F(MatrixTest, PolyIsNotRegisteredWhenAskedAndLeavesTheListOnDestruction) {
    {
        // The third constructor argument keeps a model out of the context's list, and a model with
        // a null context has no list to enter.
        TQDataMatrixPolyFloat kept(&context, 0, true);
        TQDataMatrixPolyFloat noContext(nullptr);
        EXPECT_TRUE(context.initModules.empty());
        TQDataMatrixPolyFloat registered(&context);
        TQDataMatrixMonoFloat mono(&context);
        EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&registered, &mono}));
    }
    // The list holds plain pointers and the context outlives the models of the inner block, so a
    // destructor that did not remove its entry would leave a dangling one here.
    EXPECT_TRUE(context.initModules.empty());
}

TEST_F(MatrixTest, IncrementAndDecrementWrapAtTheValueCount) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(2, 2, 1, 4));
    m.setValue(1, 1, 3);
    // With a count of 4 the values run from 0 to 3, so 3 steps up to 0 and 0 steps down to 3.
    EXPECT_EQ(m.incValue(1, 1), 0);
    EXPECT_EQ(m.deIncValue(1, 1), 3);
    EXPECT_EQ(m.deIncValue(1, 1), 2);
    EXPECT_EQ(m.incValue(1, 1), 3);
    m.setValue(0, 0, 9);  // beyond the count by a direct set
    EXPECT_EQ(m.incValue(0, 0), 0);
    // Cell (0, 0) went from 9 to 0, and cell (1, 1) went 3, 0, 3, 2, 3. The other two cells still
    // hold the 0 that init gave them.
    EXPECT_EQ(lane(m, 0, 0), (V{0, 0}));
    EXPECT_EQ(lane(m, 0, 1), (V{0, 3}));
    *m.cellAt(0, 0, 1) = 2.9f;
    // The state is the stored float truncated, not rounded.
    EXPECT_EQ(m.getValueAnimationState(0, 1), 2u);
}

TEST_F(MatrixTest, CellOperationsOutsideTheGridDoNothing) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(4, 2, 2, 8));
    fillSteps(m, 0, 1.0f);
    fillSteps(m, 1, 11.0f);
    const V page0 = lane(m, 0, 1), page1 = lane(m, 1, 1);

    // Steps run from 0 to 3 and lanes from 0 to 1, so step 4 and lane 2 are the first indices
    // outside.
    m.setValue(4, 0, 7);
    m.setValue(0, 2, 7);
    EXPECT_EQ(m.incValue(4, 0), 0);
    EXPECT_EQ(m.deIncValue(0, 2), 0);
    EXPECT_EQ(m.getValueAnimationState(0, 2), 0u);
    // One valid end is not enough: cell (0, 0) must keep its 1, which the last check of the test
    // confirms.
    m.swapValues(0, 0, 4, 0);
    m.currentPage = 2;  // set by hand beyond the pages
    m.setValue(0, 0, 7);
    EXPECT_EQ(m.incValue(0, 0), 0);
    m.randomize();
    m.defaultize();
    m.leftShift(0, 0);
    // Sizes changed by hand without init: the storage no longer matches.
    m.currentPage = 0;
    // With 40 steps claimed, step 10 passes a test against sizeX alone, but the storage has only 2
    // * 4 = 8 columns. The edits therefore have to compare the sizes with the storage as well.
    m.sizeX = 40;
    m.setValue(10, 0, 7);
    m.leftShift(0, 0);
    // The true size has to be back before lane walks the steps again.
    m.sizeX = 4;
    EXPECT_EQ(lane(m, 0, 1), page0);
    EXPECT_EQ(lane(m, 1, 1), page1);
    EXPECT_EQ(lane(m, 0, 0), (V{1, 2, 3, 4}));
}

TEST_F(MatrixTest, InitKeepsTheCurrentPageInsideAndRefusesGridsBeyondTheLimits) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(4, 1, 4, 2));
    m.currentPage = 3;
    ASSERT_TRUE(m.init(4, 1, 2, 2));
    // Page 3 does not exist among two pages, so init moves the current page to the last one.
    EXPECT_EQ(m.currentPage, 1u);
    m.setValue(0, 0, 1);
    EXPECT_EQ(*m.cellAt(1, 0, 0), 1.0f);
    // Zero pages are accepted. The current page then becomes 0, as there is no last page to clamp
    // to.
    ASSERT_TRUE(m.init(4, 1, 0, 2));
    EXPECT_EQ(m.currentPage, 0u);

    ASSERT_TRUE(m.init(3, 2, 1, 2));
    const std::vector<float*> before = m.columns;
    EXPECT_FALSE(m.init(kTQDataMatrixMaxColumns + 1, 1, 1, 2));
    // In 64 bits 2^40 * 2^40 is 0, so a limit test on the product alone would take this for an
    // empty grid.
    EXPECT_FALSE(m.init(1ul << 40, 0, 1ul << 40, 2));  // the product wraps
    EXPECT_FALSE(m.init(1, kTQDataMatrixMaxCells + 1, 1, 2));
    // A refused init leaves storage and sizes as they were, so the model stays usable.
    EXPECT_EQ(m.columns, before);
    EXPECT_EQ(m.sizeX, 3u);
    EXPECT_EQ(m.sizeY, 2u);
}

TEST_F(MatrixTest, SwapValuesExchangesCellsOfTheCurrentPageOnly) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(4, 2, 3, 10));
    fillSteps(m, 0, 0.0f);
    fillSteps(m, 2, 20.0f);
    m.currentPage = 2;
    // The two cells differ in both step and lane: (0, 1) holds 120 and (3, 0) holds 23, and each
    // value turns up in the other's place.
    m.swapValues(0, 1, 3, 0);
    EXPECT_EQ(lane(m, 2, 0), (V{20, 21, 22, 120}));
    EXPECT_EQ(lane(m, 2, 1), (V{23, 121, 122, 123}));
    EXPECT_EQ(lane(m, 0, 0), (V{0, 1, 2, 3}));
    EXPECT_EQ(lane(m, 0, 1), (V{100, 101, 102, 103}));
}

TEST_F(MatrixTest, DefaultizeWritesTheTruncatedDefaultOnTheCurrentPage) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(3, 1, 2, 4));
    fillSteps(m, 0, 1.0f);
    m.currentPage = 1;
    // Defaultize truncates 2.75 to 2, whereas init stores the default as it is.
    m.defaultValue = 2.75f;
    m.defaultize();
    EXPECT_EQ(lane(m, 1), (V{2, 2, 2}));
    EXPECT_EQ(lane(m, 0), (V{1, 2, 3}));
    m.defaultValue = 0.0f;
    // The dimensional entry works on the current page as defaultize does. The default is changed
    // to 0 first so that its effect can be told from the earlier 2s.
    m.doDimensionalInit();
    EXPECT_EQ(lane(m, 1), (V{0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------------
// Randomise

TEST_F(MatrixTest, RandomizeFollowsTheRandomStepAndStoresTheSeed) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(2, 2, 2, 5));
    m.currentPage = 1;
    // Cells in the order (0,0), (0,1), (1,0), (1,1); python3: u = seed * 2^-32 + 0.5 in float.
    struct Case {
        float density;
        V cells;
        int32_t seedAfter;
    };
    // A value is the draw times the value count 5, truncated: 0.5488 * 5 = 2.74 gives 2 and 0.7368
    // * 5 = 3.68 gives 3. With a density above 0 the first draw only decides whether the cell is
    // filled, and a second one supplies the value.
    const Case cases[] = {
        // u 0.5488 > 0.5 draws again (0.0332 -> 0); u 0.5758 -> u 0.7368 -> 3; u 0.1040 <= 0.5 -> 0
        // without a second draw; the fourth cell draws twice: seven draws in all
        {0.5f, {0, 3, 0, 2}, -209332292},
        // one draw per cell: 0.5488 -> 2, 0.0332 -> 0, 0.5758 -> 2, 0.7368 -> 3
        {0.0f, {2, 0, 2, 3}, 1016973097},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        m.density = c.density;
        // The seed is static and moves on with each draw, so it is set again for each row.
        TQLIB::randStart = 12345;
        // The row with density 0 goes through the dimensional entry and the other through
        // randomize, so both entries are checked against the same random step.
        if (c.density == 0.0f)
            m.doDimensionalRandomize();
        else
            m.randomize();
        EXPECT_EQ((V{*m.cellAt(1, 0, 0), *m.cellAt(1, 0, 1), *m.cellAt(1, 1, 0), *m.cellAt(1, 1, 1)}), c.cells);
        // The seed left behind depends on the number of draws, so it also catches a draw too many
        // or too few that happens to give the right cells.
        EXPECT_EQ(TQLIB::randStart.load(), c.seedAfter);
    }
    EXPECT_EQ(lane(m, 0, 0), (V{0, 0}));  // page 0 untouched
}

TEST_F(MatrixTest, RandomizeWithTwoValuesGivesZerosAndOnesAndDensityOneGivesZeros) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(64, 4, 1, 2));
    TQLIB::randStart = 99;
    m.randomize();
    int ones = 0, zeros = 0;
    for (unsigned long x = 0; x < 64; ++x)
        for (unsigned long y = 0; y < 4; ++y) {
            const float v = *m.cellAt(0, x, y);
            EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
            (v == 1.0f ? ones : zeros)++;
        }
    // About half of the 256 cells should be 1. The bound of 64 is loose, and the fixed seed makes
    // the outcome repeatable.
    EXPECT_GT(ones, 64);
    EXPECT_GT(zeros, 64);

    // No draw exceeds a density of 1, so the cells stay 0. The larger value count would make a
    // cell that was filled after all easy to see.
    m.density = 1.0f;
    m.valueCount = 16;
    m.randomize();
    for (unsigned long x = 0; x < 64; ++x)
        for (unsigned long y = 0; y < 4; ++y)
            EXPECT_EQ(*m.cellAt(0, x, y), 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Shifts

TEST_F(MatrixTest, ShiftsRotateStepsOfTheCurrentPage) {
    struct Case {
        std::string name;
        std::function<void(TQDataMatrixPolyFloat&)> op;
        V expected;  // lane 0 of page 1; lane 1 is the same plus 100
    };
    const V start = ramp(0, 16);
    auto with = [&](std::initializer_list<std::pair<int, float>> changes) {
        V v = start;
        for (auto [i, f] : changes)
            v[static_cast<std::size_t>(i)] = f;
        return v;
    };
    // The arguments are the first step and the end, which is exclusive; an end of 0 means the
    // whole page. In leftShift(2, 6) steps 3 to 5 move one down and step 2's value lands on step
    // 5. In leftShift(5, 3) the range is empty, so nothing moves, but the value taken from step 5
    // is still written to step 2, the step before the end. A first step of 16 or an end of 17
    // changes nothing.
    const Case cases[] = {
        {"leftShift(0, 0)", [](auto& m) { m.leftShift(0, 0); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        {"rightShift(0, 0)",
         [](auto& m) { m.rightShift(0, 0); },
         {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"leftShift(5, 3)", [](auto& m) { m.leftShift(5, 3); }, with({{2, 5}})},
        {"leftShift(2, 6)", [](auto& m) { m.leftShift(2, 6); }, with({{2, 3}, {3, 4}, {4, 5}, {5, 2}})},
        {"rightShift(2, 6)", [](auto& m) { m.rightShift(2, 6); }, with({{2, 5}, {3, 2}, {4, 3}, {5, 4}})},
        {"dimensional left", [](auto& m) { m.doDimensionalLeftShift(14, 16); }, with({{14, 15}, {15, 14}})},
        {"dimensional right", [](auto& m) { m.doDimensionalRightShift(0, 2); }, with({{0, 1}, {1, 0}})},
        {"rightShift(5, 6)", [](auto& m) { m.rightShift(5, 6); }, start},
        {"leftShift(16, 0)", [](auto& m) { m.leftShift(16, 0); }, start},
        {"leftShift(0, 17)", [](auto& m) { m.leftShift(0, 17); }, start},
        {"rightShift(16, 0)", [](auto& m) { m.rightShift(16, 0); }, start},
        {"rightShift(3, 17)", [](auto& m) { m.rightShift(3, 17); }, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQDataMatrixPolyFloat m(&context);
        ASSERT_TRUE(m.init(16, 2, 2, 200));
        // Page 0 gets different values, so a shift that reached beyond the current page would show
        // in the last check.
        fillSteps(m, 0, 50.0f);
        fillSteps(m, 1, 0.0f);
        m.currentPage = 1;
        c.op(m);
        EXPECT_EQ(lane(m, 1, 0), c.expected);
        // Lane 1 must move exactly as lane 0 does, because a shift moves whole steps.
        V second = c.expected;
        for (float& f : second)
            f += 100.0f;
        EXPECT_EQ(lane(m, 1, 1), second);
        EXPECT_EQ(lane(m, 0, 0), ramp(50, 16));
    }
}

TEST_F(MatrixTest, ShiftsWriteWholeValues) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(3, 1, 1, 8));
    *m.cellAt(0, 0, 0) = 1.75f;
    *m.cellAt(0, 1, 0) = 2.5f;
    *m.cellAt(0, 2, 0) = 3.25f;
    // The moved values are truncated on the way: 2.5 becomes 2, 3.25 becomes 3, and 1.75 wraps
    // round to the last step as 1.
    m.leftShift(0, 0);
    EXPECT_EQ(lane(m, 0), (V{2, 3, 1}));
}

// ---------------------------------------------------------------------------------------------------
// Copy and paste

TEST_F(MatrixTest, PastesOfBothChannels) {
    struct Case {
        std::string name;
        std::function<void(TQDataMatrixPolyFloat& from, TQDataMatrixPolyFloat& to)> op;
        V expected;  // lane 0 of the destination's current page; lane 1 is the same plus 100
    };
    const V keep = ramp(50, 16);
    auto dest = [&](std::initializer_list<std::pair<int, float>> changes) {
        V v = keep;
        for (auto [i, f] : changes)
            v[static_cast<std::size_t>(i)] = f;
        return v;
    };
    const Case cases[] = {
        {"paste(0, 0) after copy(0, 0)",
         [](auto& f, auto& t) {
             // With both ends 0 the plain pair covers destination steps 0 to 14 and source steps 0
             // to 13. Step 14 therefore wraps to source step 0, and step 15 keeps its 65.
             f.copy(0, 0);
             t.paste(0, 0);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 65}},
        {"dimensional (0, 0)",
         [](auto& f, auto& t) {
             // The dimensional pair takes an end of 0 as the full 16 steps, so nothing wraps and
             // no step is left out.
             f.doDimensionalCopy(0, 0);
             t.doDimensionalPaste(0, 0);
         },
         ramp(0, 16)},
        {"paste(4, 8) after copy(0, 2)",
         [](auto& f, auto& t) {
             // The source range of two steps repeats until the destination range is full: 0, 1, 0,
             // 1 on steps 4 to 7.
             f.copy(0, 2);
             t.paste(4, 8);
         },
         dest({{4, 0}, {5, 1}, {6, 0}, {7, 1}})},
        {"paste(0, 0) after copy(3, 6)",
         [](auto& f, auto& t) {
             f.copy(3, 6);
             t.paste(0, 0);
         },
         {3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5, 65}},
        {"dimensional (12, 30) from (0, 0)",
         [](auto& f, auto& t) {
             // The end of 30 is cut to the 16 steps there are, leaving steps 12 to 15 for source
             // steps 0 to 3.
             f.doDimensionalCopy(0, 0);
             t.doDimensionalPaste(12, 30);
         },
         dest({{12, 0}, {13, 1}, {14, 2}, {15, 3}})},
        {"empty destination range",
         [](auto& f, auto& t) {
             f.copy(0, 0);
             t.paste(6, 2);
         },
         keep},
        {"copy arguments beyond the clone",
         [](auto& f, auto& t) {
             // Source steps 20 to 23 are not in the 16-step clone, so the destination steps are
             // left as they are.
             f.copy(20, 24);
             t.paste(0, 0);
         },
         keep},
        {"plain copy, dimensional paste",
         [](auto& f, auto& t) {
             // The plain and the dimensional clipboard are separate, so the dimensional paste
             // finds nothing.
             f.copy(0, 0);
             t.doDimensionalPaste(0, 0);
         },
         keep},
        {"no key: nothing stored",
         [](auto& f, auto& t) {
             f.copyKey = kTQNoCopyKey;
             f.copy(0, 0);
             t.paste(0, 0);
         },
         keep},
        {"another key",
         [](auto& f, auto& t) {
             // The clone is stored under key 9 while the destination looks for key 4.
             f.copyKey = 9;
             f.copy(0, 0);
             t.paste(0, 0);
         },
         keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboards are static. Without this, a clone stored under key 4 by an earlier row
        // would be pasted in the rows that expect nothing to happen.
        clearAll();
        TQDataMatrixPolyFloat from(&context), to(&context);
        ASSERT_TRUE(from.init(16, 2, 2, 200));
        // The page counts and current pages differ on purpose: the paste has to go from page 1 of
        // the source to page 2 of the destination, not to a page of the same number.
        ASSERT_TRUE(to.init(16, 2, 3, 200));
        from.copyKey = to.copyKey = 4;
        from.dimensionalKey = to.dimensionalKey = 5;
        fillSteps(from, 1, 0.0f);
        fillSteps(from, 0, 30.0f);
        from.currentPage = 1;
        fillSteps(to, 2, 50.0f);
        fillSteps(to, 0, 70.0f);
        to.currentPage = 2;
        c.op(from, to);
        EXPECT_EQ(lane(to, 2, 0), c.expected);
        V second = c.expected;
        for (float& f : second)
            f += 100.0f;
        EXPECT_EQ(lane(to, 2, 1), second);
        EXPECT_EQ(lane(to, 0, 0), ramp(70, 16));
    }
}

TEST_F(MatrixTest, PasteTakesTheStateOfTheCopyAndCanBeRepeated) {
    TQDataMatrixPolyFloat from(&context), to(&context);
    ASSERT_TRUE(from.init(4, 1, 1, 10));
    ASSERT_TRUE(to.init(4, 1, 1, 10));
    from.copyKey = to.copyKey = 1;
    fillSteps(from, 0, 1.0f);
    from.copy(0, 4);
    fillSteps(from, 0, 5.0f);  // later edits of the source do not reach the clone
    to.paste(0, 4);
    EXPECT_EQ(lane(to, 0), (V{1, 2, 3, 4}));
    fillSteps(to, 0, 0.0f);
    to.paste(0, 4);
    EXPECT_EQ(lane(to, 0), (V{1, 2, 3, 4}));
    // Pasting does not use up the clone; it stays in the helper for the next paste.
    EXPECT_EQ(s_datamatrixCopyHelper.clones.size(), 1u);
    from.copy(0, 4);  // replaces the earlier clone of the key
    EXPECT_EQ(s_datamatrixCopyHelper.clones.size(), 1u);
    to.paste(0, 4);
    EXPECT_EQ(lane(to, 0), (V{5, 6, 7, 8}));
}

TEST_F(MatrixTest, PasteBetweenGridsOfDifferentSizesCopiesTheOverlap) {
    TQDataMatrixPolyFloat wide(&context), tall(&context);
    ASSERT_TRUE(wide.init(16, 2, 1, 200));
    ASSERT_TRUE(tall.init(8, 4, 2, 200));
    wide.dimensionalKey = tall.dimensionalKey = 3;
    wide.copyKey = tall.copyKey = 3;
    fillSteps(wide, 0, 0.0f);
    fillSteps(tall, 1, 50.0f);
    tall.currentPage = 1;
    // The clone has 16 steps of 2 lanes and the destination 8 steps of 4, so only 8 steps of 2
    // lanes can be filled.
    wide.doDimensionalCopy(0, 0);
    tall.doDimensionalPaste(0, 0);
    EXPECT_EQ(lane(tall, 1, 0), ramp(0, 8));
    EXPECT_EQ(lane(tall, 1, 1), ramp(100, 8));
    EXPECT_EQ(lane(tall, 1, 2), ramp(250, 8));  // lanes the clone does not have are left
    EXPECT_EQ(lane(tall, 1, 3), ramp(350, 8));
    EXPECT_EQ(lane(tall, 0, 0), V(8, 0.0f));

    // The other way: an 8-step clone into 16 steps fills the steps it has.
    fillSteps(wide, 0, 500.0f);
    tall.copy(0, 0);
    wide.paste(0, 0);  // destination 0 .. 14, source wrapping at 14
    // Source steps 8 .. 13 are not in the clone: destination steps 8 .. 13 are left.
    EXPECT_EQ(lane(wide, 0, 0), (V{0, 1, 2, 3, 4, 5, 6, 7, 508, 509, 510, 511, 512, 513, 0, 515}));
    // Step 14 wraps to source step 0 and takes its 100, while step 15 lies outside the range and
    // keeps 615. Lanes 2 and 3 of the clone have no place in this grid.
    EXPECT_EQ(lane(wide, 0, 1), (V{100, 101, 102, 103, 104, 105, 106, 107, 608, 609, 610, 611, 612, 613, 100, 615}));
}

TEST_F(MatrixTest, ClonesCarryTheGridAndKeysAndStayOutOfTheModuleList) {
    TQDataMatrixPolyFloat m(&context, 6);
    ASSERT_TRUE(m.init(3, 2, 2, 7));
    fillSteps(m, 0, 1.0f);
    fillSteps(m, 1, 4.0f);
    m.currentPage = 1;
    m.copyKey = 11;
    m.dimensionalKey = 12;
    m.editMode = 0;
    m.drawMode = 2;
    m.density = 0.5f;
    m.defaultValue = 3.0f;
    // The caller owns the clone.
    std::unique_ptr<TQInitInterface> base(m.createClone());
    auto* clone = dynamic_cast<TQDataMatrixPolyFloat*>(base.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->notRegistered);
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&m}));
    EXPECT_EQ(clone->initLayer, 6u);
    EXPECT_EQ(clone->copyKey, 11u);
    EXPECT_EQ(clone->dimensionalKey, 12u);
    EXPECT_EQ(clone->valueCount, 7u);
    EXPECT_EQ(clone->currentPage, 1u);
    // These four settings are not carried over. Each was given a value other than its default
    // above, so the defaults here show that the clone did not take them.
    EXPECT_EQ(clone->editMode, 2u);
    EXPECT_EQ(clone->drawMode, 0u);
    EXPECT_EQ(clone->density, 0.0f);
    EXPECT_EQ(clone->defaultValue, 0.0f);
    for (unsigned long p = 0; p < 2; ++p)
        for (unsigned long y = 0; y < 2; ++y)
            EXPECT_EQ(lane(*clone, p, y), lane(m, p, y));
    // The clone has its own columns, which is why later edits of the source cannot reach it.
    EXPECT_NE(clone->columns[0], m.columns[0]);
    // Destroying an unregistered clone must leave the source's entry in the list.
    base.reset();
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&m}));

    TQDataMatrixMonoFloat mono(&context);
    EXPECT_EQ(mono.createClone(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Chunks

TEST_F(MatrixTest, PolyChunkLayoutAndRoundTrip) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(3, 2, 2, 4));
    fillSteps(m, 0, 1.0f);
    fillSteps(m, 1, 5.0f);
    // Columns page-major, each column's lanes in order (python3 struct for the float bits).
    const std::vector<int32_t> cells = {81991533,   1,          3,          2,          2,          4,
                                        0x3F800000, 0x42CA0000, 0x40000000, 0x42CC0000, 0x40400000, 0x42CE0000,
                                        0x40A00000, 0x42D20000, 0x40C00000, 0x42D40000, 0x40E00000, 0x42D60000};
    // Six header words come first: two leading ones, steps, lanes, pages and value count. Then 3 *
    // 2 * 2 = 12 values follow, starting with 1.0 and 101.0, the two lanes of step 0 on page 0.
    EXPECT_EQ(cellsWritten(m), cells);

    TQChunk c;
    loadCells(c, cells);
    TQDataMatrixPolyFloat back(&context);
    // Page 5 lies beyond the two pages in the chunk, so the read has to bring it back to 1.
    back.currentPage = 5;
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.getCursor(), cells.size());
    EXPECT_EQ(back.sizeX, 3u);
    EXPECT_EQ(back.sizeY, 2u);
    EXPECT_EQ(back.pages, 2u);
    EXPECT_EQ(back.valueCount, 4u);
    EXPECT_EQ(back.currentPage, 1u);
    EXPECT_EQ(cellsWritten(back), cells);

    // A fresh model without a grid writes an empty one.
    TQDataMatrixPolyFloat fresh(&context);
    EXPECT_EQ(cellsWritten(fresh), (std::vector<int32_t>{81991533, 1, 0, 0, 0, 2}));
}

TEST_F(MatrixTest, PolyReadWithTheSizesInPlaceKeepsTheStorage) {
    TQDataMatrixPolyFloat m(&context);
    ASSERT_TRUE(m.init(2, 1, 1, 4));
    const std::vector<float*> before = m.columns;
    TQChunk c;
    // The first two words are 0 here, not what write puts there, and the read still succeeds: it
    // does not depend on them.
    loadCells(c, {0, 0, 2, 1, 1, 4, intBitsOf(3.0f), intBitsOf(2.0f)});
    EXPECT_EQ(m.read(c, true), 1);  // the skip flag is not used
    // Sizes and value count equal those in place, so the columns are kept, as with a repeated
    // init.
    EXPECT_EQ(m.columns, before);
    EXPECT_EQ(lane(m, 0), (V{3, 2}));
}

TEST_F(MatrixTest, BadPolyRecordsAreRefusedAndLeaveTheModel) {
    const int32_t h = intBitsOf(0.5f);
    const int32_t nan = intBitsOf(std::numeric_limits<float>::quiet_NaN());
    struct Case {
        std::string name;
        std::vector<int32_t> cells;
    };
    // The grid sizes have to be checked before anything is computed from them. Three sizes of
    // 0x7FFFFFFF multiply to about 2^93, which overflows 64 bits. With 0 lanes the grid needs no
    // value words at all, yet it would still ask for about 2^62 columns.
    const Case cases[] = {
        {"short", {81991533, 1, 1, 1, 1}},
        {"negative steps", {81991533, 1, -1, 1, 1, 2, h}},
        {"negative lanes", {81991533, 1, 1, -2, 1, 2, h}},
        {"negative pages", {81991533, 1, 1, 1, -1, 2, h}},
        {"negative value count", {81991533, 1, 1, 1, 1, -2, h}},
        {"cells beyond the chunk", {81991533, 1, 2, 2, 1, 2, h, h, h}},
        {"huge grid", {81991533, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 2, h}},
        {"huge grid without lanes", {81991533, 1, 0x7FFFFFFF, 0, 0x7FFFFFFF, 2}},
        {"value not finite", {81991533, 1, 2, 1, 1, 2, h, nan}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TQDataMatrixPolyFloat m(&context);
        ASSERT_TRUE(m.init(3, 1, 1, 5));
        fillSteps(m, 0, 1.0f);
        const std::vector<float*> before = m.columns;
        TQChunk c;
        loadCells(c, k.cells);
        // The read has to check the whole record before it changes the model. In the last row a
        // good value precedes the bad one, so a read that stored as it went would already have
        // replaced the grid.
        EXPECT_EQ(m.read(c, false), 0);
        EXPECT_EQ(m.columns, before);
        EXPECT_EQ(m.sizeX, 3u);
        EXPECT_EQ(m.valueCount, 5u);
        EXPECT_EQ(lane(m, 0), (V{1, 2, 3}));
    }
}

// ---------------------------------------------------------------------------------------------------
// Mono

TEST_F(MatrixTest, MonoClickSelectsThenCountsAndAnswersTheRestWithZero) {
    TQDataMatrixMonoFloat m(&context);
    m.maxCount = 3;
    // The selected lane comes from the value 1; the lane argument 9 has no effect.
    m.setValue(2, 9, 1);  // lane 1 selected on step 2
    EXPECT_EQ(m.selection[2], 1.0f);
    EXPECT_EQ(m.incValue(2, 3), 0);  // selects lane 3, count unchanged
    EXPECT_EQ(m.selection[2], 3.0f);
    // Lane 3 is now the selected one, so this click counts. The count goes 1, 2 and back to 1, and
    // never shows the maxCount of 3.
    EXPECT_EQ(m.incValue(2, 3), 1);
    EXPECT_EQ(m.incValue(2, 3), 2);
    EXPECT_EQ(m.incValue(2, 3), 1);  // reached maxCount: back to 1
    EXPECT_EQ(m.incValue(2, 0), 1);  // another lane: selected, count kept
    EXPECT_EQ(m.getValueAnimationState(2, 0), 0u);
    // Decrementing and swapping leave step 2 alone: its count stays 1 and its selection stays lane
    // 0.
    EXPECT_EQ(m.deIncValue(2, 0), 0);
    m.swapValues(2, 0, 3, 0);
    EXPECT_EQ(m.counts[2], 1.0f);
    EXPECT_EQ(m.selection[2], 0.0f);

    // The arrays are page-major; steps and pages outside them do nothing.
    m.pages = 2;
    // Setting the pages by hand does not grow the arrays, which still have 16 entries. Step 2 of
    // page 1 would be entry 16 + 2 = 18, outside them.
    m.currentPage = 1;
    EXPECT_EQ(m.incValue(2, 3), 0);
    m.setValue(0, 0, 4);
    EXPECT_EQ(m.selection[2], 0.0f);
    m.currentPage = 0;
    EXPECT_EQ(m.incValue(16, 3), 0);
    m.setValue(16, 0, 4);
    EXPECT_EQ(m.selection.size(), 16u);
}

TEST_F(MatrixTest, MonoChunkCarriesTheDimensionsAndStartsTheArraysAtZero) {
    TQDataMatrixMonoFloat m(&context);
    m.sizeX = 3;
    m.sizeY = 4;
    m.pages = 2;
    m.maxCount = -7;
    const std::vector<int32_t> cells = {81991464, 1, 3, 4, 2, -7};
    // The chunk carries the sizes and maxCount but neither selections nor counts. The negative
    // maxCount is written as it stands.
    EXPECT_EQ(cellsWritten(m), cells);

    TQDataMatrixMonoFloat back(&context);
    // Gives the arrays some content, so that the zeros after the read show a reset and not
    // untouched defaults.
    back.setValue(0, 0, 5);
    back.incValue(1, 0);
    back.incValue(1, 0);
    back.currentPage = 4;
    TQChunk c;
    loadCells(c, {81991464, 1, 5, 4, 2, 6});
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.sizeX, 5u);
    EXPECT_EQ(back.sizeY, 4u);
    EXPECT_EQ(back.pages, 2u);
    EXPECT_EQ(back.maxCount, 6);
    EXPECT_EQ(back.currentPage, 1u);
    // One entry per page and step, 2 * 5 = 10. The lanes do not count, since a step holds one
    // selection and one count.
    EXPECT_EQ(back.selection, V(10, 0.0f));
    EXPECT_EQ(back.counts, V(10, 0.0f));

    const std::vector<std::vector<int32_t>> refused = {
        {81991464, 1, 5, 4, 2},
        {81991464, 1, -5, 4, 2, 6},
        {81991464, 1, 5, -4, 2, 6},
        {81991464, 1, 5, 4, -2, 6},
        {81991464, 1, 0x7FFFFFFF, 1, 0x7FFFFFFF, 6},
    };
    // The same model serves all rows, so each refusal has to leave the sizes, maxCount and arrays
    // of the good read in place. In the last row about 2^62 entries would be needed although each
    // size fits its word.
    for (const auto& r : refused) {
        TQChunk bad;
        loadCells(bad, r);
        EXPECT_EQ(back.read(bad, false), 0);
        EXPECT_EQ(back.sizeX, 5u);
        EXPECT_EQ(back.maxCount, 6);
        EXPECT_EQ(back.selection.size(), 10u);
    }
}
