// The program list over the demo folder: presets dropped from the result list, slots swapped by
// dragging with one undo step, the auto-scroll while something is dragged, clicks, the wheel and
// drawing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "BrowserSupport.h"
#include "Platform/notify/Notify.h"
#include "presetbrowser/TQBrowserHelpers.h"

using namespace VSTGUI;
using namespace browsertest;

namespace {

// The result list sits at (10, 20), 260 x 140; the program list at (300, 20), 200 wide.
constexpr long kTop = 20, kListLeft = 300;

// The middle of a 14-pixel row: row 3 is at 20 + 42 + 7 = 69. It holds for both lists because they
// share the same top.
long rowY(long row) { return kTop + row * 14 + 7; }

// Binary mode keeps line-end bytes as they are, which the comparison with slot data needs. A file
// that can't be opened gives an empty vector.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A cell is four bytes. A slot without cells gives an empty vector, so filled and empty slots
// compare alike.
std::vector<unsigned char> slotBytes(const TQMidiPrgSlot& slot) {
    const unsigned char* cells = slot.chunk->getCells();
    return cells ? std::vector<unsigned char>(cells, cells + slot.cellCount() * 4) : std::vector<unsigned char>{};
}

// Both lists side by side over one storage. rows sets how many slots show at once and with it the
// scroll range, 128 - rows.
struct ProgramScene : Browser {
    explicit ProgramScene(long rows = 10) {
        results = addResults(10, kTop, 260, 140);
        results->setResult(nullptr);
        programs = addPrograms(kListLeft, kTop, 200, rows * 14);
    }
    // Drags the result's row (one of the ten shown) out of the result list and lets it go at the pointer.
    void dragPreset(long resultRow, CPoint at) {
        // The press picks the preset and the move out of the list makes it a drag. The release
        // goes to the result list, where the drag began, and the drop place is read from the
        // frame's pointer, so that has to be set before it.
        down(results, 50, rowY(resultRow));
        moved(results, at.x, at.y);
        frame->pointer = at;
        up(results, at.x, at.y);
    }
    // Puts the named preset into a slot as a drop would.
    void fill(int slot, const std::string& folder, const std::string& name) {
        ASSERT_TRUE(TQBrowserLoadSlot(storage.midiPrograms.slots[size_t(slot)], presetPath(folder, name), name));
    }
    // A record missing from the result gives the result's size, one past the last row.
    size_t resultRow(const std::string& name) {
        const uint32_t r = record(name);
        return size_t(std::find(storage.result.begin(), storage.result.end(), r) - storage.result.begin());
    }
    TQPresetResultList* results;
    TQPrgChangeList* programs;
};

}  // namespace

TEST(TQPrgChangeList, ADroppedPresetFillsTheSlotUnderThePointer) {
    struct Case {
        long firstSlot;
        CPoint pointer;
        int filledSlot;  // -1: nothing changes
    };
    // The cases take the first slot, one pixel left of the list, its left edge exactly, a scrolled
    // list where first slot 5 plus row 3 is slot 8, and a point above the list.
    for (const Case c : {Case{0, {350, rowY(0)}, 0}, Case{0, {kListLeft - 1, rowY(0)}, -1},
                         Case{0, {kListLeft, rowY(0)}, 0}, Case{5, {450, rowY(3)}, 8}, Case{0, {350, kTop - 3}, -1}}) {
        ProgramScene s;
        // 118 is the largest first slot when ten of 128 rows show.
        s.programs->scroll = TQBrowserScrollForRow(c.firstSlot, 128 - 10);
        // A marker value: a drop resets it to -1, and a release elsewhere must leave the 4 alone.
        s.programs->dropTarget = 4;
        const size_t undoSteps = s.plugin.undo.getCount();
        s.dragPreset(long(s.resultRow("Bell Keys")), c.pointer);
        for (int slot = 0; slot < 128; ++slot) {
            const TQMidiPrgSlot& p = s.storage.midiPrograms.slots[size_t(slot)];
            if (slot == c.filledSlot) {
                EXPECT_EQ(p.name, "Bell Keys");
                EXPECT_EQ(slotBytes(p), fileBytes(s.presetPath("Keys", "Bell Keys")));
            } else {
                EXPECT_FALSE(p.isFilled()) << "slot " << slot;
            }
        }
        const bool dropped = c.filledSlot >= 0;
        EXPECT_EQ(s.plugin.undo.getCount(), undoSteps + (dropped ? 1 : 0));
        EXPECT_EQ(callsWith(audioMasterUpdateDisplay).size(), dropped ? 1u : 0u);
        EXPECT_EQ(s.programs->dropTarget, dropped ? -1 : 4);
        // The drag ends on release whether or not a slot took the preset.
        EXPECT_EQ(s.results->draggedRecord, -1);
    }
    // The first row's label reads "1" and the slot its preset.
    ProgramScene s;
    s.dragPreset(long(s.resultRow("Bell Keys")), {350, rowY(0)});
    const std::vector<std::string> texts = drawnTexts(s.programs);
    ASSERT_GE(texts.size(), 4u);
    // A row draws its number and then its name, so the texts alternate. A slot without a preset
    // reads "empty".
    EXPECT_EQ((std::vector<std::string>(texts.begin(), texts.begin() + 4)),
              (std::vector<std::string>{"1", "Bell Keys", "2", "empty"}));
}

TEST(TQPrgChangeList, AFileOfAnotherKindLeavesTheSlotAsItWas) {
    ProgramScene s;
    platform::notify::Recorder notices;
    // The backend is a plain pointer to a local object, so it is taken out again right after the
    // drag.
    platform::notify::setBackend(&notices);
    // The slot holds a real preset first, so that a refused file can be told from one that cleared
    // the slot.
    s.fill(0, "Ambient", "Glass");
    const std::vector<unsigned char> before = slotBytes(s.storage.midiPrograms.slots[0]);
    // Header cells: size 6, version 1, tempo 120.0, rate 44100.0, magic 12345; one body cell.
    const unsigned char foreign[] = {6, 0,    0,    0,    1,    0,    0, 0, 0, 0, 0xf0, 0x42,
                                     0, 0x44, 0x2c, 0x47, 0x39, 0x30, 0, 0, 7, 0, 0,    0};
    tqtest::writeFile(s.presetPath("Keys", "Foreign"), std::string(std::begin(foreign), std::end(foreign)));
    // Clav's record now names that file.
    TQPresetDescription& clav = s.storage.descriptions[s.record("Clav")];
    clav.fileName = "Foreign";
    clav.sourceFile = s.presetPath("Keys", "Foreign");
    // Clav's record was changed through a reference into the storage, so this drag reads the
    // foreign file. The slot must keep its name, bytes and magic, and the user gets one notice.
    s.dragPreset(long(s.resultRow("Clav")), {350, rowY(0)});
    platform::notify::setBackend(nullptr);
    EXPECT_EQ(s.storage.midiPrograms.slots[0].name, "Glass");
    EXPECT_EQ(slotBytes(s.storage.midiPrograms.slots[0]), before);
    EXPECT_EQ(s.storage.midiPrograms.slots[0].chunk->magic, kTQChunkMagicDescription);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_NE(notices.calls()[0].text.find("This is no valid"), std::string::npos) << notices.calls()[0].text;
}

TEST(TQPrgChangeList, WhileADragHoversTheEndRowsTheListScrollsOneSlotPerUpdate) {
    // Five rows: the scroll positions k / 123 of this height map back to k - 1 unless raised.
    ProgramScene s(5);
    // Stands for a running drag without any mouse events. Only the pointer and update are needed
    // from here on.
    s.results->draggedRecord = int32_t(s.record("Glass"));
    // The middle rows hold still, the second-to-last included.
    for (long row : {1, 2, 3}) {
        s.frame->pointer = {400, rowY(row)};
        s.programs->update(nullptr);
        ASSERT_EQ(s.programs->first(), 0) << "row " << row;
    }
    s.frame->pointer = {400, rowY(4)};  // the last whole row
    // The range ends at 128 - 5 = 123. Checking after each update catches a step that rounding
    // swallows or doubles.
    for (long expected = 1; expected <= 123; ++expected) {
        s.programs->update(nullptr);
        ASSERT_EQ(s.programs->first(), expected);
    }
    s.programs->update(nullptr);
    EXPECT_EQ(s.programs->first(), 123) << "slot 127 shows in the last row";
    EXPECT_EQ(s.programs->scroll, 1.0f);
    s.frame->pointer = {400, rowY(2)};
    // Away from the end rows the position holds, also at the bottom of the range.
    s.programs->update(nullptr);
    EXPECT_EQ(s.programs->first(), 123);
    s.frame->pointer = {400, rowY(0)};
    for (long expected = 122; expected >= 0; --expected) {
        s.programs->update(nullptr);
        ASSERT_EQ(s.programs->first(), expected);
    }
    // Nothing dragged: no scrolling.
    s.results->draggedRecord = -1;
    s.frame->pointer = {400, rowY(4)};
    s.programs->update(nullptr);
    EXPECT_EQ(s.programs->first(), 0);
}

TEST(TQPrgChangeList, DraggingASlotOntoAnotherSwapsThemAndOneUndoRestoresBoth) {
    // Fifteen rows, so that slots 3 and 10 both show without scrolling.
    ProgramScene s(15);
    s.fill(3, "Ambient", "Glass");
    s.fill(10, "Keys", "Organ");
    const std::vector<unsigned char> glass = slotBytes(s.storage.midiPrograms.slots[3]);
    const std::vector<unsigned char> organ = slotBytes(s.storage.midiPrograms.slots[10]);
    // With equal bytes a swap could not be told from no change.
    ASSERT_NE(glass, organ);
    const size_t undoSteps = s.plugin.undo.getCount();
    down(s.programs, 350, rowY(3));
    // The move to another row turns the press into a drag. Without it the release would change
    // nothing, as the next test shows.
    moved(s.programs, 351, rowY(6));
    EXPECT_EQ(s.programs->draggedSlot, 3);
    up(s.programs, 351, rowY(10));
    // A reference and not a copy, so the checks after the undo see the restored slots.
    const TQMidiPrgList& list = s.storage.midiPrograms;
    EXPECT_EQ(list.slots[3].name, "Organ");
    EXPECT_EQ(list.slots[10].name, "Glass");
    EXPECT_EQ(slotBytes(list.slots[3]), organ);
    // The two changed slots make one undo step and one display update for the host. A drag reports
    // no value to the listener.
    EXPECT_EQ(s.plugin.undo.getCount(), undoSteps + 1);
    EXPECT_EQ(callsWith(audioMasterUpdateDisplay).size(), 1u);
    EXPECT_TRUE(s.listener.take().empty());
    ASSERT_TRUE(s.plugin.undo.doUndo());
    EXPECT_EQ(list.slots[3].name, "Glass");
    EXPECT_EQ(list.slots[10].name, "Organ");
    EXPECT_EQ(slotBytes(list.slots[3]), glass);
    EXPECT_EQ(slotBytes(list.slots[10]), organ);
}

TEST(TQPrgChangeList, APressAndReleaseOnOneSlotReportsItAndChangesNothing) {
    ProgramScene s;
    s.fill(3, "Ambient", "Glass");
    const size_t undoSteps = s.plugin.undo.getCount();
    EXPECT_EQ(down(s.programs, 350, rowY(3)), kMouseHandled);
    EXPECT_EQ(up(s.programs, 350, rowY(3)), kMouseHandled);
    EXPECT_EQ(s.programs->getValue(), 3.0f);
    // Reading the log also empties it, which the check after the second press relies on.
    EXPECT_EQ(s.listener.take(), Log{"6=3"});
    EXPECT_EQ(s.programs->selectedSlot, -1) << "the list never selects";
    EXPECT_EQ(s.storage.midiPrograms.slots[3].name, "Glass");
    EXPECT_EQ(s.plugin.undo.getCount(), undoSteps);
    // A release on another slot without a drag does nothing.
    down(s.programs, 350, rowY(3));
    // No move came in between, so this is neither a drag nor a click on one slot.
    up(s.programs, 350, rowY(5));
    EXPECT_TRUE(s.listener.take().empty());
    EXPECT_EQ(s.storage.midiPrograms.slots[3].name, "Glass");
}

TEST(TQPrgChangeList, APressBelowTheLastSlotStartsNoDrag) {
    ProgramScene s(130);  // two rows more than there are slots
    s.fill(5, "Ambient", "Glass");
    // Rows 128 and 129 lie below the last slot, 127. The press must leave no slot behind, or the
    // move to row 5 would start a drag.
    down(s.programs, 350, rowY(129));
    EXPECT_EQ(s.programs->pressedSlot, -1);
    moved(s.programs, 352, rowY(5));
    EXPECT_EQ(s.programs->draggedSlot, -1);
    up(s.programs, 352, rowY(5));
    EXPECT_EQ(s.storage.midiPrograms.slots[5].name, "Glass");
    EXPECT_TRUE(s.listener.take().empty());
}

TEST(TQPrgChangeList, TheWheelMovesRowsAndShiftMovesTwenty) {
    struct Case {
        long firstBefore;
        float distance;
        long buttons;
        long firstAfter;
    };
    // A positive distance goes towards the first slot. Shift multiplies by 20, so 30 becomes 10,
    // and the ends clamp: 10 - 20 gives 0 and 110 + 20 gives 118.
    for (const Case c :
         {Case{30, 1, kKeyShift, 10}, Case{30, -1, 0, 31}, Case{10, 1, kKeyShift, 0}, Case{110, -1, kKeyShift, 118}}) {
        ProgramScene s;
        s.programs->scroll = TQBrowserScrollForRow(c.firstBefore, 118);
        EXPECT_TRUE(s.programs->onWheel(CPoint{350, 50}, c.distance, c.buttons));
        EXPECT_EQ(s.programs->first(), c.firstAfter);
    }
}

TEST(TQPrgChangeList, DrawsNumbersNamesAndTheDropTargetFromTopPlusOne) {
    ProgramScene s;
    s.fill(1, "Keys", "Organ");
    // The folder and the file ending are left out when drawing, so the row reads "Organ".
    s.storage.midiPrograms.slots[1].name = "Bank/Organ.tqpe";
    s.programs->dropTarget = 2;
    const std::vector<std::string> calls = drawCalls(s.programs);
    const std::vector<std::string> texts = drawnTexts(s.programs);
    // Two texts per row. The list is 140 high and the rows start one pixel down, so a tenth would
    // end at 141.
    ASSERT_EQ(texts.size(), 18u) << "nine rows fit below top + 1";
    EXPECT_EQ(texts[2], "2");
    EXPECT_EQ(texts[3], "Organ");
    EXPECT_EQ(texts[16], "9");
    // (left - 2, rowTop - 1, right - 2, rowBottom - 1) of the third row, rowTop = 20 + 1 + 28.
    platform::graphics::RecordingContext recording;
    // Draws the expected frame into a second recorder, so the test compares recorded calls without
    // knowing their format. The list spans 300 to 500, hence 298 and 498.
    CDrawContext context(nullptr, &recording, nullptr);
    context.drawRect({298, 48, 498, 62}, kStyleStroked);
    EXPECT_EQ(vstguitest::only(calls, {"strokeRect"}), vstguitest::only(recording.calls(), {"strokeRect"}));
}

TEST(TQPrgChangeList, RowHeightsAndHeightsThatDivideByNothingAreHarmless) {
    ProgramScene s;
    s.panel->rowHeight = 0;  // counts as 1
    // At one pixel a row all 140 rows fit, more than the 128 slots. The scroll range is then
    // empty, and the position must come out as 0 and not from a division by that range.
    EXPECT_EQ(s.programs->visibleRows(), 140);
    EXPECT_EQ(s.programs->getVirtualHeight(), 128);
    EXPECT_EQ(s.programs->absToRel(3), 0.0f) << "140 rows hold all 128 slots";
    // The wheel is still handled, but there is nowhere to scroll to.
    EXPECT_TRUE(s.programs->onWheel(CPoint{350, 50}, -3, 0));
    EXPECT_EQ(s.programs->scroll, 0.0f);
    s.panel->rowHeight = 200;  // the list is lower than one row
    // No whole row fits into 140 pixels, so there is no slot to press and none to draw.
    EXPECT_EQ(down(s.programs, 350, rowY(0)), kMouseNotHandled);
    EXPECT_TRUE(drawnTexts(s.programs).empty());
}
