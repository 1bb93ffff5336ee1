// The button line and the list line. Random expectations follow the library's seed step by hand
// (python3 float32 via struct): s = (16807 s + 2201717) wrapped to 32 bits, remainder by 2^31 - 1;
// u = s x 2^-32 + 0.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQBtnLine.h"
#include "models/TQListLine.h"
#include "models/TQTable.h"
#include "support/FloatBits.h"

using V = std::vector<float>;

namespace {

class StepLineTest : public ::testing::Test {
protected:
    // As a fixture member the context outlives the lines that each test creates, which matters
    // because a registered line takes itself out of initModules when it is destroyed.
    TQSystemInfo context{4, nullptr, nullptr, nullptr};
};

template <class Line>
void setLine(Line& l, unsigned long line, const V& values) {
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // line unset.
    ASSERT_EQ(values.size(), l.steps);
    std::copy(values.begin(), values.end(), l.values[line]);
}

template <class Line>
V lineOf(const Line& l, unsigned long line) {
    // Copies the steps out of the raw storage, so the line must exist and values must not be null,
    // as it is after deInit().
    return V(l.values[line], l.values[line] + l.steps);
}

// Fills a chunk in two passes: the first only moves the cursor to measure the size, the second
// writes into the cells allocated from it. fill therefore runs twice and has to produce the same
// number of cells both times. The cursor ends at 0, ready for a read.
void build(TQChunk& c, const std::function<void(TQChunk&)>& fill) {
    c.setCountOnly(true);
    c.setCursor(0);
    fill(c);
    c.allocate(c.getCursor());
    c.setCursor(0);
    fill(c);
    c.setCursor(0);
}

std::vector<int32_t> cellsOf(const TQChunk& c) {
    std::vector<int32_t> out(c.getCapacityCells());
    // The cells are compared as raw 32-bit integers, so floats have to match bit for bit.
    std::memcpy(out.data(), c.getCells(), out.size() * 4);
    return out;
}

// Deletes the clones a test stored, so that the clipboards are as the process found them.
struct ClearClipboardsAtEnd {
    // The copy helpers live as long as the process, while their clones point to the context of the
    // test that made them. Left behind, the clones would hold a dangling context and upset the
    // tests that expect empty clipboards.
    std::vector<TQCopyHelper*> helpers;
    ~ClearClipboardsAtEnd() {
        for (TQCopyHelper* h : helpers) {
            // The list holds raw pointers, so clearing it alone would leak the clones.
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

TEST_F(StepLineTest, ConstructionRegistersAndFillsWithZeros) {
    TQBtnLine b(&context, 4, 2, 3, false);
    TQListLine l(&context, 5, 3, 4, false);
    // The last constructor argument keeps a line out of the context's modules. The line below it
    // shows that a null context is accepted too and registers nothing.
    TQBtnLine quiet(&context, 4, 2, 0, true);
    TQListLine loose(nullptr, 4, 2, 0, false);
    EXPECT_EQ(b.kind, kTQOwnerKindBtnLine);
    EXPECT_EQ(l.kind, kTQOwnerKindListLine);
    EXPECT_EQ(b.maxValue, 1.0f);
    EXPECT_EQ(l.maxValue, 1.0f);
    EXPECT_EQ(b.initLayer, 3u);
    EXPECT_EQ(l.initLayer, 4u);
    EXPECT_EQ(lineOf(b, 1), V(4, 0.0f));
    EXPECT_EQ(lineOf(l, 2), V(5, 0.0f));
    // Modules are listed in the order of construction; the two unregistered lines are absent.
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&b, &l}));
    {
        TQListLine gone(&context, 1, 1, 0, false);
        EXPECT_TRUE(isModule(context, &gone));
    }
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&b, &l}));
}

TEST_F(StepLineTest, StepValuesCycle) {
    struct Case {
        bool list;
        float maxValue;
        V up;    // incValue from 0, step after step
        V down;  // deIncValue from 0
    };
    // A button line includes maxValue in its cycle, while a list line treats it as the number of
    // entries. So a button at 3 and a list at 4 both run 1, 2, 3, 0.
    const Case cases[] = {
        {false, 1.0f, {1, 0}, {1, 0}},
        {false, 3.0f, {1, 2, 3, 0}, {3, 2, 1, 0}},
        {true, 4.0f, {1, 2, 3, 0}, {3, 2, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.list ? "list " : "button ") << k.maxValue);
        TQBtnLine b(&context, 2, 2, 0, true);
        TQListLine l(&context, 2, 2, 0, true);
        b.maxValue = l.maxValue = k.maxValue;
        b.currentLine = l.currentLine = 1;
        auto value = [&] { return k.list ? l.values[1][1] : b.values[1][1]; };
        V up;
        V down;
        for (std::size_t i = 0; i < k.up.size(); ++i) {
            k.list ? l.incValue(1) : b.incValue(1);
            up.push_back(value());
        }
        for (std::size_t i = 0; i < k.down.size(); ++i) {
            k.list ? l.deIncValue(1) : b.deIncValue(1);
            down.push_back(value());
        }
        EXPECT_EQ(up, k.up);
        EXPECT_EQ(down, k.down);
        // Only that step of the current line moved; a step beyond the line does nothing.
        k.list ? l.incValue(2) : b.incValue(2);
        // With two steps per line, indices 2 and 7 are both out of range and must not write past
        // the line.
        k.list ? l.deIncValue(7) : b.deIncValue(7);
        EXPECT_EQ(k.list ? lineOf(l, 1) : lineOf(b, 1), (V{0.0f, 0.0f}));
        EXPECT_EQ(k.list ? lineOf(l, 0) : lineOf(b, 0), (V{0.0f, 0.0f}));
    }
}

TEST_F(StepLineTest, DefaultizeFillsTheCurrentLine) {
    TQBtnLine b(&context, 5, 2, 0, true);
    b.alternate = true;
    b.doFullInit();
    // With alternate set, even steps take 1 - fillValue and odd steps take fillValue: 1 and 0 for
    // a fill of 0, then 0.75 and 0.25 for a fill of 0.25.
    EXPECT_EQ(lineOf(b, 0), (V{1, 0, 1, 0, 1}));
    b.fillValue = 0.25f;
    b.doDimensionalInit();
    EXPECT_EQ(lineOf(b, 0), (V{0.75f, 0.25f, 0.75f, 0.25f, 0.75f}));
    b.alternate = false;
    b.currentLine = 1;
    b.defaultize();
    EXPECT_EQ(lineOf(b, 1), V(5, 0.25f));
    EXPECT_EQ(lineOf(b, 0), (V{0.75f, 0.25f, 0.75f, 0.25f, 0.75f}));

    TQListLine l(&context, 3, 2, 0, true);
    l.fillValue = 2.0f;
    l.doFullInit();
    EXPECT_EQ(lineOf(l, 0), V(3, 2.0f));
    EXPECT_EQ(lineOf(l, 1), V(3, 0.0f));
}

TEST_F(StepLineTest, ShiftsRotateARangeOfTheCurrentLine) {
    enum Op { Left, Right, Up, Down };
    struct Case {
        bool list;
        Op op;
        unsigned long from;
        unsigned long to;
        V expected;  // from 1, 2, 3, 4 (list up and down: maxValue 5)
    };
    // A range runs from "from" up to but not including "to", and for left and right shifts 0, 0
    // means the whole line. Left 1, 3 swaps steps 1 and 2, giving 1, 3, 2, 4. upShift() lowers
    // each value by one and downShift() raises it, wrapping at maxValue: with 5, a 4 becomes 0.
    // For upShift() an empty range such as 2, 2 changes nothing.
    const Case
        cases[] =
            {
                {false, Left, 0, 0, {2, 3, 4, 1}},
                {true, Left, 0, 0, {2, 3, 1, 4}},  // the list line's whole-line left shift keeps the last step
                {false, Right, 0, 0, {4, 1, 2, 3}},
                {true, Right, 0, 0, {4, 1, 2, 3}},
                {false, Left, 1, 3, {1, 3, 2, 4}},
                {true, Left, 1, 4, {1, 3, 4, 2}},
                {false, Left, 2, 3, {1, 2, 3, 4}},
                {true, Right, 3, 4, {1, 2, 3, 4}},
                {false, Left, 3, 2, {1, 4, 3, 4}},  // a range ending before from: the value at from lands at its end
                {false, Left, 4, 0, {1, 2, 3, 4}},  // beyond the steps: nothing
                {true, Right, 0, 5, {1, 2, 3, 4}},
                {true, Left, 5, 1, {1, 2, 3, 4}},
                {true, Up, 0, 4, {0, 1, 2, 3}},
                {true, Down, 1, 3, {1, 3, 4, 4}},
                {true, Down, 2, 4, {1, 2, 4, 0}},
                {true, Up, 2, 2, {1, 2, 3, 4}},
                {true, Up, 0, 5, {1, 2, 3, 4}},
            };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << (k.list ? "list " : "button ") << k.op << " " << k.from << ", " << k.to);
        TQBtnLine b(&context, 4, 2, 0, true);
        TQListLine l(&context, 4, 2, 0, true);
        b.currentLine = l.currentLine = 1;
        l.maxValue = 5.0f;
        setLine(b, 1, {1, 2, 3, 4});
        setLine(l, 1, {1, 2, 3, 4});
        // Left and right shifts go through the base class, as they are virtual calls there;
        // upShift() and downShift() are called on the list line itself. The cast gives both
        // branches a common type, since the two line classes do not convert to each other.
        TQInitInterface& line = k.list ? static_cast<TQInitInterface&>(l) : b;
        switch (k.op) {
        case Left: line.doDimensionalLeftShift(k.from, k.to); break;
        case Right: line.doDimensionalRightShift(k.from, k.to); break;
        case Up: l.upShift(k.from, k.to); break;
        case Down: l.downShift(k.from, k.to); break;
        }
        EXPECT_EQ(k.list ? lineOf(l, 1) : lineOf(b, 1), k.expected);
        EXPECT_EQ(k.list ? lineOf(l, 0) : lineOf(b, 0), V(4, 0.0f));
    }
}

TEST_F(StepLineTest, PasteRepeatsTheClonesRangeWithinBothLines) {
    ClearClipboardsAtEnd clear{{getStaticBtnLineCopyHelper(), getStaticBtnLineDimensionalCopyHelper(),
                                getStaticListLineCopyHelper(), getStaticListLineDimensionalCopyHelper()}};
    // The same sequence runs for both line types. The source has 3 steps and the target 6, so a
    // paste has to repeat what was copied, and each paste starts from what the previous one left.
    auto run = [&](auto& source, auto& target) {
        // Source and target share their keys, since a paste looks for the clone stored under its
        // own key. The two keys differ because plain and dimensional copies use separate helpers.
        source.copyKey = target.copyKey = 6831;
        source.dimensionalKey = target.dimensionalKey = 6832;
        setLine(source, 1, {5, 6, 7});
        source.currentLine = 1;
        source.copy(0, 2);
        target.paste(0, 0);
        EXPECT_EQ(lineOf(target, 0), (V{5, 6, 5, 6, 5, 6}));
        // A whole-line copy of a shorter line stops at its steps.
        source.copy(0, 0);
        target.paste(1, 5);
        // The paste covers steps 1 to 4 and writes 5, 6, 7, 5, starting the source over after its
        // third step. Steps 0 and 5 keep their values from before.
        EXPECT_EQ(lineOf(target, 0), (V{5, 5, 6, 7, 5, 6}));
        // The range reaches past the source's three steps, so only the 7 at step 2 is left to
        // repeat. The paste fills steps 0 to 2; the 7 at step 3 was already there.
        source.copy(2, 9);
        target.paste(0, 3);
        EXPECT_EQ(lineOf(target, 0), (V{7, 7, 7, 7, 5, 6}));
        // Empty or outside ranges, and the other channel without a clone: nothing.
        target.paste(4, 4 - 1);
        target.paste(2, 7);
        target.paste(6, 8);
        // Only plain copies have been made so far, so the dimensional helper has nothing under
        // this key.
        target.doDimensionalPaste(0, 0);
        EXPECT_EQ(lineOf(target, 0), (V{7, 7, 7, 7, 5, 6}));
        source.doDimensionalCopy(1, 2);
        target.doDimensionalPaste(0, 0);
        EXPECT_EQ(lineOf(target, 0), V(6, 6.0f));
        // Keys of none copy and paste nothing.
        source.copyKey = kTQNoCopyKey;
        target.copyKey = kTQNoCopyKey;
        // The source gets new values so that a paste that wrongly went through would show up as
        // ones.
        setLine(source, 1, {1, 1, 1});
        source.copy(0, 0);
        target.paste(0, 0);
        EXPECT_EQ(lineOf(target, 0), V(6, 6.0f));
    };
    {
        TQBtnLine source(&context, 3, 2, 0, false);
        TQBtnLine target(&context, 6, 1, 0, false);
        run(source, target);
        // Three copies were made under the same key, yet one clone remains: a new copy replaces
        // the older one with its key. The copy without a key added none.
        EXPECT_EQ(getStaticBtnLineCopyHelper()->clones.size(), 1u);
        EXPECT_EQ(getStaticBtnLineDimensionalCopyHelper()->clones.size(), 1u);
    }
    {
        TQListLine source(&context, 3, 2, 0, false);
        TQListLine target(&context, 6, 1, 0, false);
        run(source, target);
        EXPECT_EQ(getStaticListLineCopyHelper()->clones.size(), 1u);
        EXPECT_EQ(getStaticListLineDimensionalCopyHelper()->clones.size(), 1u);
    }
}

TEST_F(StepLineTest, ClonesCopyTheGridAndNothingElse) {
    // The fields set below differ from their defaults, so the checks can tell a copied field from
    // one the clone's constructor set.
    TQListLine l(&context, 3, 2, 9, false);
    l.maxValue = 6.0f;
    l.fillValue = 2.0f;
    l.density = 0.5f;
    l.keepSize = true;
    l.outputLine = 1;
    l.currentLine = 1;
    l.copyKey = 11;
    l.dimensionalKey = 12;
    setLine(l, 0, {1, 2, 3});
    setLine(l, 1, {4, 5, 0});
    const std::size_t modules = context.initModules.size();
    // The caller owns the clone that createClone() returns.
    std::unique_ptr<TQInitInterface> made(l.createClone());
    auto* clone = dynamic_cast<TQListLine*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(context.initModules.size(), modules);
    // A clone stays unregistered even though its source is registered, so clipboard copies never
    // appear among the context's modules.
    EXPECT_TRUE(clone->notRegistered);
    EXPECT_EQ(clone->context, &context);
    EXPECT_EQ(clone->initLayer, 9u);
    EXPECT_EQ(clone->copyKey, 11u);
    EXPECT_EQ(clone->dimensionalKey, 12u);
    // The current line is carried over along with the context, layer and keys; the output line and
    // the value settings below start from their defaults.
    EXPECT_EQ(clone->currentLine, 1u);
    EXPECT_EQ(clone->outputLine, 0u);
    EXPECT_EQ(clone->maxValue, 1.0f);
    EXPECT_EQ(clone->fillValue, 0.0f);
    EXPECT_EQ(clone->density, 0.0f);
    EXPECT_FALSE(clone->keepSize);
    EXPECT_EQ(lineOf(*clone, 0), (V{1, 2, 3}));
    EXPECT_EQ(lineOf(*clone, 1), (V{4, 5, 0}));

    TQBtnLine b(&context, 2, 1, 0, true);
    b.alternate = true;
    b.maxValue = 3.0f;
    setLine(b, 0, {3, 1});
    std::unique_ptr<TQInitInterface> other(b.createClone());
    auto* bc = dynamic_cast<TQBtnLine*>(other.get());
    ASSERT_NE(bc, nullptr);
    EXPECT_FALSE(bc->alternate);
    EXPECT_EQ(bc->maxValue, 1.0f);
    EXPECT_EQ(lineOf(*bc, 0), (V{3, 1}));
    made.reset();
    other.reset();
    EXPECT_EQ(context.initModules.size(), modules);
}

TEST_F(StepLineTest, ChunkRoundTripAndSkip) {
    TQBtnLine b(&context, 3, 2, 0, true);
    b.maxValue = 2.7f;
    b.currentLine = 1;
    setLine(b, 0, {0, 1, 2});
    setLine(b, 1, {2, 0, 1});
    TQChunk c;
    build(c, [&](TQChunk& ch) { b.write(ch); });
    // Six header cells come first: two constants, then lines, steps, current line and maxValue cut
    // to an integer, here 2.7 to 2. The values follow line by line as float bits, so 2 lines of 3
    // steps make 6 + 6 = 12 cells.
    EXPECT_EQ(cellsOf(c),
              (std::vector<int32_t>{91851533, 1, 2, 3, 1, 2, 0, tqtest::intBitsOf(1.0f), tqtest::intBitsOf(2.0f),
                                    tqtest::intBitsOf(2.0f), 0, tqtest::intBitsOf(1.0f)}));

    // Starts with a different shape, 5 steps by 1 line, so the read has to resize the grid to the
    // chunk's 3 by 2.
    TQBtnLine back(&context, 5, 1, 0, true);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(c.getCursor(), 12u);
    EXPECT_EQ(back.steps, 3u);
    EXPECT_EQ(back.lines, 2u);
    EXPECT_EQ(back.maxValue, 2.0f);
    EXPECT_EQ(back.currentLine, 0u);  // the chunk's current line is not taken
    EXPECT_EQ(lineOf(back, 0), (V{0, 1, 2}));
    EXPECT_EQ(lineOf(back, 1), (V{2, 0, 1}));

    TQListLine l(&context, 3, 2, 0, true);
    l.maxValue = 2.7f;
    setLine(l, 0, {0, 1, 2});
    setLine(l, 1, {2, 0, 1});
    TQChunk lc;
    build(lc, [&](TQChunk& ch) { l.write(ch); });
    TQListLine lback(&context, 1, 1, 0, true);
    lback.maxValue = 7.0f;
    EXPECT_EQ(lback.read(lc, false), 1);
    // A list line ignores the maximum in the chunk, whereas the button line above takes it over.
    EXPECT_EQ(lback.maxValue, 7.0f);
    EXPECT_EQ(lineOf(lback, 0), (V{0, 1, 2}));
    EXPECT_EQ(lineOf(lback, 1), (V{2, 0, 1}));

    // Skipping consumes the cells that write produced and changes nothing.
    TQBtnLine skipper(&context, 2, 1, 0, true);
    setLine(skipper, 0, {1, 0});
    c.setCursor(0);
    EXPECT_EQ(skipper.read(c, true), 1);
    EXPECT_EQ(c.getCursor(), 12u);
    EXPECT_EQ(skipper.steps, 2u);
    EXPECT_EQ(skipper.maxValue, 1.0f);
    EXPECT_EQ(lineOf(skipper, 0), (V{1, 0}));

    // Without lines or steps the chunk ends after the six counts.
    TQListLine empty(&context, 0, 3, 0, true);
    TQChunk ec;
    build(ec, [&](TQChunk& ch) { empty.write(ch); });
    EXPECT_EQ(cellsOf(ec), (std::vector<int32_t>{91851533, 1, 3, 0, 0, 1}));
}

TEST_F(StepLineTest, KeepSizeReadsTheOverlap) {
    V values;
    for (int i = 0; i < 64; ++i)
        values.push_back(static_cast<float>(i));
    TQChunk c;
    build(c, [&](TQChunk& ch) {
        for (int32_t v : {91851533, 1, 4, 16, 3, 5})
            ch.addInt(v);
        for (float v : values)
            ch.addFloat(v);
    });
    TQBtnLine b(&context, 8, 2, 0, true);
    b.keepSize = true;
    EXPECT_EQ(b.read(c, false), 1);
    // All 6 + 64 cells are consumed although only 16 values are kept, so data following in the
    // same chunk would still be read from the right place.
    EXPECT_EQ(c.getCursor(), 70u);
    EXPECT_EQ(b.steps, 8u);
    EXPECT_EQ(b.lines, 2u);
    EXPECT_EQ(b.maxValue, 1.0f);
    EXPECT_EQ(lineOf(b, 0), (V{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(lineOf(b, 1), (V{16, 17, 18, 19, 20, 21, 22, 23}));

    // Without keepSize a smaller grid grows to the chunk's; a list line never takes the maximum.
    TQListLine l(&context, 8, 2, 0, true);
    l.currentLine = 1;
    c.setCursor(0);
    EXPECT_EQ(l.read(c, false), 1);
    EXPECT_EQ(l.steps, 16u);
    EXPECT_EQ(l.lines, 4u);
    EXPECT_EQ(l.maxValue, 1.0f);
    EXPECT_EQ(lineOf(l, 3)[15], 63.0f);
}

TEST_F(StepLineTest, ChunkThatDoesNotHoldItsGridIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<int32_t> cells;
    };
    // Each row must fail before the grid is touched. Two lines of two steps need 6 + 4 = 10 cells,
    // but that row has 9. The product of the huge counts does not fit in 32 bits. Huge lines with
    // zero steps need no value cells at all, so comparing the cell count is not enough to refuse
    // them.
    const Case cases[] = {
        {"short", {91851533, 1, 1, 1, 0}},
        {"negative lines", {91851533, 1, -1, 2, 0, 1, 0, 0}},
        {"negative steps", {91851533, 1, 1, -2, 0, 1, 0, 0}},
        {"more values than cells", {91851533, 1, 2, 2, 0, 1, 0, 0, 0}},
        {"huge counts", {91851533, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 1}},
        {"huge lines without steps", {91851533, 1, 0x7FFFFFFF, 0, 0, 1}},
        {"a value that is no number", {91851533, 1, 1, 2, 0, 1, 0, tqtest::intBitsOf(nan)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQBtnLine b(&context, 2, 1, 0, true);
        TQListLine l(&context, 2, 1, 0, true);
        setLine(b, 0, {1, 0});
        setLine(l, 0, {1, 0});
        TQChunk c;
        c.setData(k.cells.data(), k.cells.size() * 4);
        EXPECT_EQ(b.read(c, false), 0);
        // Both lines read the same chunk, so the cursor is put back whatever the refused read did
        // to it.
        c.setCursor(0);
        EXPECT_EQ(l.read(c, false), 0);
        EXPECT_EQ(b.steps, 2u);
        EXPECT_EQ(b.lines, 1u);
        EXPECT_EQ(b.maxValue, 1.0f);
        // The bad number in the last row comes after a valid 0, so an untouched line also shows
        // that no value is stored before all are checked.
        EXPECT_EQ(lineOf(b, 0), (V{1, 0}));
        EXPECT_EQ(l.steps, 2u);
        EXPECT_EQ(lineOf(l, 0), (V{1, 0}));
    }
}

TEST_F(StepLineTest, RandomizeAndMutateFollowTheSharedSeed) {
    struct Case {
        const char* what;
        bool list;
        float maxValue;
        float density;
        float fillValue;
        V expected;
        int32_t seedAfter;
    };
    // A density of 0 takes one draw per step: u x 3 is 1.51, 0.66 and 0.48, which rounds to 2, 1,
    // 0. Any other density first spends a draw on whether the step stays empty. At 0.5, .5036
    // passes and .2187 gives 1, .1606 leaves the step at fillValue, then .9803 passes and .6453
    // gives 2: five draws. At -1 no step is empty, so all six are used.
    const Case cases[] = {
        // u = .5036, .2187, .1606, .9803, .6453, .2966 from seed 777
        {"button, any value", false, 3.0f, 0.0f, 0.0f, {2, 1, 0}, -1457769252},
        {"button, empty steps", false, 3.0f, 0.5f, 0.0f, {1, 0, 2}, 623992036},
        {"button, density 1", false, 3.0f, 1.0f, 0.0f, {0, 0, 0}, -1457769252},
        {"list, any entry", true, 5.0f, 0.0f, 0.0f, {2, 1, 1}, -1457769252},
        {"list, empty steps", true, 5.0f, 0.3f, 2.0f, {1, 2, 3}, 623992036},
        {"list, inner entries", true, 5.0f, -1.0f, 0.0f, {1, 3, 1}, -873786063},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQBtnLine b(&context, 3, 2, 0, true);
        TQListLine l(&context, 3, 2, 0, true);
        b.maxValue = l.maxValue = k.maxValue;
        b.density = l.density = k.density;
        b.fillValue = l.fillValue = k.fillValue;
        b.currentLine = l.currentLine = 1;
        // The seed is shared by the whole process, so it is set again before each run.
        TQLIB::randStart = 777;
        k.list ? l.doDimensionalRandomize() : b.doDimensionalRandomize();
        EXPECT_EQ(k.list ? lineOf(l, 1) : lineOf(b, 1), k.expected);
        EXPECT_EQ(k.list ? lineOf(l, 0) : lineOf(b, 0), V(3, 0.0f));
        // The seed reached reveals how many draws were taken, which the values alone would not.
        EXPECT_EQ(TQLIB::randStart.load(), k.seedAfter);
    }

    // Mutate: zero steps take no draw; others move up by (s x 2^-33 + 0.25) x (maxValue - 1),
    // wrapping to 1 at maxValue and to maxValue - 1 at or below 0.
    for (bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "button");
        TQBtnLine b(&context, 4, 1, 0, true);
        TQListLine l(&context, 4, 1, 0, true);
        b.maxValue = l.maxValue = 4.0f;
        setLine(b, 0, {0.0f, 1.0f, 3.9f, -2.0f});
        setLine(l, 0, {0.0f, 1.0f, 3.9f, -2.0f});
        TQLIB::randStart = 777;
        list ? l.mutate() : b.mutate();
        // The zero is skipped. With the draws for 777, 1 gains .2518 x 3 = .7553; 3.9 gains .328,
        // passes 4 and wraps to 1; -2 gains .241, is still below 0 and becomes 3.
        EXPECT_EQ(list ? lineOf(l, 0) : lineOf(b, 0), (V{0.0f, 1.75532973f, 1.0f, 3.0f}));
        EXPECT_EQ(TQLIB::randStart.load(), -1457769252);
    }
}

TEST_F(StepLineTest, InitKeepsLinesInsideTheGrid) {
    TQListLine l(&context, 4, 4, 0, true);
    l.currentLine = 3;
    l.outputLine = 2;
    setLine(l, 1, {1, 2, 3, 4});
    l.init(4, 4);
    EXPECT_EQ(lineOf(l, 1), (V{1, 2, 3, 4}));  // same size: values stay
    l.fillValue = 3.0f;
    l.init(4, 2);
    EXPECT_EQ(l.currentLine, 1u);
    EXPECT_EQ(l.outputLine, 1u);
    // A change of size refills the lines with fillValue, even one that existed in both sizes.
    EXPECT_EQ(lineOf(l, 1), V(4, 3.0f));
    setLine(l, 1, {3, 2, 1, 0});
    // The caller supplies the buffer, which needs room for all four steps.
    float out[4] = {};
    l.getYData(out);
    EXPECT_EQ((V{out[0], out[1], out[2], out[3]}), (V{3, 2, 1, 0}));

    TQBtnLine b(&context, 2, 3, 0, true);
    b.currentLine = 2;
    b.init(2, 1);
    EXPECT_EQ(b.currentLine, 0u);

    // Without storage nothing touches the values; a write still lays out the counted cells.
    b.deInit();
    // Only the storage goes; steps and lines keep their counts, so every method that touches
    // values has to check the pointer and not the counts.
    EXPECT_EQ(b.values, nullptr);
    EXPECT_EQ(b.steps, 2u);
    b.incValue(0);
    b.randomize();
    b.leftShift(0, 0);
    TQChunk c;
    build(c, [&](TQChunk& ch) { b.write(ch); });
    EXPECT_EQ(cellsOf(c), (std::vector<int32_t>{91851533, 1, 1, 2, 0, 1, 0, 0}));
    EXPECT_EQ(b.createClone(), nullptr);
    // The size is the same as before, but the storage is gone, so init() must allocate here and
    // not take the path that leaves equal sizes alone.
    b.init(2, 1);
    EXPECT_EQ(lineOf(b, 0), V(2, 0.0f));
}

TEST(StepLineCopyHelpers, ExistFromLoadOnePerFamilyAndChannel) {
    const std::vector<TQCopyHelper*> ours{getStaticBtnLineCopyHelper(), getStaticBtnLineDimensionalCopyHelper(),
                                          getStaticListLineCopyHelper(), getStaticListLineDimensionalCopyHelper()};
    for (TQCopyHelper* h : ours) {
        ASSERT_NE(h, nullptr);
        // This holds only if earlier tests in the process have emptied the clipboards they used.
        EXPECT_TRUE(h->clones.empty());
        // A count of one for each helper means that the four are distinct objects.
        EXPECT_EQ(std::count(ours.begin(), ours.end(), h), 1);
        for (TQCopyHelper* other :
             {getStaticTableCopyHelper(), getStaticTableDimensionalCopyHelper(), &s_TQZoneHandlerDimensionalCopyHelper,
              &s_datamatrixCopyHelper, &s_datamatrixDimensionalCopyHelper, &s_glidetabletableCopyHelper,
              &s_glidetableDimensionalCopyHelper, &s_slicerDimensionalCopyHelper})
            EXPECT_NE(h, other);
    }
    // Repeated calls return the same object, so a clone stored through one call is found through
    // the next.
    EXPECT_EQ(getStaticBtnLineCopyHelper(), ours[0]);
    EXPECT_EQ(getStaticListLineDimensionalCopyHelper(), ours[3]);
}
