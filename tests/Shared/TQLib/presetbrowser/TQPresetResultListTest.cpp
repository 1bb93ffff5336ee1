// The result list over the demo folder: byte-wise sorting by the panel's key, the selection kept
// across results, scrolling, the press-release choice, dragging, the wheel, the extra row's host
// request and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BrowserSupport.h"
#include "presetbrowser/TQBrowserHelpers.h"

using namespace VSTGUI;
using namespace browsertest;

namespace {

// The list sits at (10, 20), 260 x 140: ten rows of 14 pixels.
constexpr long kLeft = 10, kTop = 20, kRows = 10;

// Gives the y of the middle of a visible row, counted from the top of the list whatever the scroll
// position; row 2 is 20 + 28 + 7 = 55.
long rowY(long row) { return kTop + row * 14 + 7; }

// Each scene starts with the whole demo folder as its result, because the constructor passes a
// null result, which the list takes as "all records" and sorts.
struct ResultScene : Browser {
    explicit ResultScene(bool withHost = true) : Browser(withHost) {
        list = addResults(kLeft, kTop, 260, kRows * 14);
        list->setResult(nullptr);
    }
    // The first n records of the name order.
    std::vector<unsigned> firstByName(size_t n) {
        // The reset comes first because the storage may still hold a narrower result from an
        // earlier call, and the copy below would then run past its end. For the same reason n must
        // not exceed the number of records.
        list->setResult(nullptr);
        return {storage.result.begin(), storage.result.begin() + long(n)};
    }
    TQPresetResultList* list;
};

}  // namespace

TEST(TQPresetResultList, SortsTheRecordsByteWiseByThePanelsKeyAndDirection) {
    ResultScene s;
    // Byte order of the demo names, as python3's sorted(names, key=str.encode) gives it.
    const std::vector<std::string> byName = {
        "Airy Pad",  "Bass",        "Bass 2",    "Bell Keys",  "Celesta",     "Clav",      "Deep Sub",  "Drone One",
        "E Piano",   "Fat Saw",     "Glass",     "Growl",      "Harpsi",      "Hollow",    "Lead Keys", "Marimba",
        "Mist",      "Ocean Floor", "Organ",     "Pluck Bass", "Pluck Stack", "Round",     "Rubber",    "Slow Rise",
        "Soft Keys", "Stab",        "Sub Drop",  "Toy Piano",  "Tundra",      "Vapour",    "Vibes",     "Wobble",
        "Zed",       "Zenith",      "acid line", "aurora",     "bass",        "drone two", "nebula",    "wurli"};
    EXPECT_EQ(s.resultNames(), byName) << "Bass before Bass 2, Zed before bass";
    // The first argument is the direction, true for ascending. The key is not passed; the list
    // reads it from the panel's sortMode.
    s.list->sortList(false, false);
    std::vector<std::string> down(byName.rbegin(), byName.rend());
    EXPECT_EQ(s.resultNames(), down);

    // Authors and ratings: equal keys come in any order, so only the keys' order is checked.
    s.storage.descriptions[s.record("Glass")].rating = -1;  // taken as unsigned: above every rating
    // Mode 1 sorts by author and mode 2 by rating, each tried in both directions.
    struct Case {
        int32_t mode;
        bool up;
    };
    for (const Case c : {Case{1, true}, Case{1, false}, Case{2, true}, Case{2, false}}) {
        s.panel->sortMode = c.mode;
        s.list->sortList(c.up, false);
        ASSERT_EQ(s.storage.result.size(), 40u);
        // Neighbours are compared with "not the wrong way round" instead of "strictly less", so
        // two equal authors or ratings pass in either direction.
        for (size_t i = 1; i < 40; ++i) {
            const TQPresetDescription& a = s.storage.descriptions[s.storage.result[i - 1]];
            const TQPresetDescription& b = s.storage.descriptions[s.storage.result[i]];
            const bool inOrder =
                c.mode == 1
                    ? (c.up ? !TQByteOrderLess(b.author, a.author) : !TQByteOrderLess(a.author, b.author))
                    : (c.up ? uint32_t(a.rating) <= uint32_t(b.rating) : uint32_t(a.rating) >= uint32_t(b.rating));
            EXPECT_TRUE(inOrder) << "mode " << c.mode << " up " << c.up << " at " << i;
        }
        // The ends of the list show the byte order: ascending authors finish with "anton",
        // descending ones with "Kai". For ratings, Glass with its -1 is last when ascending and
        // first when descending.
        const std::string& lastAuthor = s.storage.descriptions[s.storage.result.back()].author;
        if (c.mode == 1)
            EXPECT_EQ(lastAuthor, c.up ? "anton" : "Kai");  // lower case after upper case
        else
            EXPECT_EQ(s.storage.descriptions[s.storage.result[c.up ? 39 : 0]].name, "Glass");
    }
    // A mode without a key leaves the result as it is.
    const std::vector<uint32_t> before = s.storage.result;
    // The last loop pass left the ratings descending with Glass in front, so a silent fallback to
    // the name key would show up as a changed order.
    s.panel->sortMode = 7;
    s.list->sortList(true, false);
    EXPECT_EQ(s.storage.result, before);
}

TEST(TQPresetResultList, ANewResultKeepsTheSelectedPresetOnlyWhileItIsInIt) {
    ResultScene s;
    const uint32_t glass = s.record("Glass"), mist = s.record("Mist"), zed = s.record("Zed");
    // The stored selection is a position in the result, not a record number, so the record has to
    // be looked up first. Glass stands at position 10 of the full name order.
    s.storage.selectedPosition =
        int32_t(std::find(s.storage.result.begin(), s.storage.result.end(), glass) - s.storage.result.begin());
    s.storage.resultChanged = false;
    // Handed over in reverse order, so the names below also show that setResult sorts. Glass moves
    // from position 10 to 0, which means the selection follows the record and not the row number.
    std::vector<unsigned> kept = {zed, mist, glass};
    s.list->setResult(&kept);
    EXPECT_EQ(s.resultNames(), (std::vector<std::string>{"Glass", "Mist", "Zed"}));
    EXPECT_EQ(s.storage.selectedPosition, 0);
    EXPECT_TRUE(s.storage.resultChanged);
    // Glass is missing from this result, so there is no row left to point at and the stored
    // position becomes -1.
    std::vector<unsigned> without = {zed, mist};
    s.list->setResult(&without);
    EXPECT_EQ(s.storage.selectedPosition, -1);
    EXPECT_EQ(s.list->getSelectedPresetPosition(), TQPresetResultList::kNoSelection);
    // A stored position is shown only while it names a row of the result.
    s.storage.selectedPosition = 1;
    EXPECT_EQ(s.list->getSelectedPresetPosition(), 1);
    s.storage.selectedPosition = 2;
    EXPECT_EQ(s.list->getSelectedPresetPosition(), TQPresetResultList::kNoSelection) << "one past the last row";
}

TEST(TQPresetResultList, SortingScrollsTheSelectionIntoViewFrom36Results) {
    struct Case {
        size_t results;
        long first;
    };
    // The two cases lie on either side of the limit. With 36 results and ten visible rows, the
    // selection at 20 is put five rows below the top, so the first row is 20 - 5 = 15.
    for (const Case c : {Case{35, 0}, Case{36, 15}}) {
        ResultScene s;
        std::vector<unsigned> some = s.firstByName(c.results);
        s.list->setResult(&some);
        s.storage.selectedPosition = 20;
        s.list->sortList(true, true);
        // The records are already in ascending name order, so sorting again leaves the selection
        // at 20 and only the scroll position can differ.
        EXPECT_EQ(s.storage.selectedPosition, 20);
        EXPECT_EQ(s.list->first(), c.first) << c.results << " results";
        if (c.results == 36)
            EXPECT_NEAR(s.list->scroll, 15.0f / float(36 - kRows), 1e-6f);
        else
            EXPECT_EQ(s.list->scroll, 0.0f);
        // The returned position is relative to the first visible row: 20 - 15 = 5 after scrolling,
        // but 20 without it, which is below the ten visible rows.
        EXPECT_EQ(s.list->getSelectedPresetPosition(), 20 - c.first);
    }
}

TEST(TQPresetResultList, PressAndReleaseSelectTheReleaseRowAndReportAChoiceOnlyOnThePressedRow) {
    struct Case {
        long pressRow, releaseRow;
        bool choice;
    };
    for (const Case c : {Case{2, 2, true}, Case{2, 4, false}}) {
        ResultScene s;
        EXPECT_EQ(down(s.list, 50, rowY(c.pressRow)), kMouseHandled);
        EXPECT_EQ(up(s.list, 50, rowY(c.releaseRow)), kMouseHandled);
        EXPECT_EQ(s.storage.selectedPosition, c.releaseRow);
        // The control's value is the record number at the released row, not the row itself.
        EXPECT_EQ(s.list->getValue(), float(s.storage.result[size_t(c.releaseRow)]));
        // Releasing on row 4 after pressing row 2 moves the selection but tells the listener
        // nothing. The text can use result[2] because the only case with a choice releases there.
        EXPECT_EQ(s.listener.take(), c.choice ? Log{"1=" + std::to_string(s.storage.result[2])} : Log{});
    }
}

TEST(TQPresetResultList, ADragStartsFourPixelsAwayFromThePress) {
    struct Case {
        long dx, dy;
        bool drags;
    };
    // The axes are measured separately: (3, 3) is about 4.24 pixels away in a straight line and
    // still starts no drag, while 4 on one axis in either direction does.
    for (const Case c : {Case{3, 3, false}, Case{-3, 0, false}, Case{4, 0, true}, Case{0, -4, true}}) {
        ResultScene s;
        down(s.list, 100, rowY(3));
        EXPECT_EQ(moved(s.list, 100 + c.dx, rowY(3) + c.dy), kMouseHandled);
        // The dragged record is the one under the press, and -1 stands for none. All four moves
        // stay within row 3.
        EXPECT_EQ(s.list->draggedRecord, c.drags ? int32_t(s.storage.result[3]) : -1) << c.dx << "," << c.dy;
        EXPECT_EQ(s.list->mouseState, c.drags ? TQPresetResultList::kDragging : TQPresetResultList::kPressed);
    }
    // Without a button held the list ignores the move.
    ResultScene s;
    down(s.list, 100, rowY(3));
    // The move of 40 pixels is far beyond the drag distance, so only the missing button, the 0,
    // keeps the drag from starting.
    EXPECT_EQ(moved(s.list, 140, rowY(3), 0), kMouseNotHandled);
    EXPECT_EQ(s.list->draggedRecord, -1);
}

TEST(TQPresetResultList, TheWheelMovesRowsOfALongerResultOnly) {
    // A positive distance scrolls towards the top. A step is one row, or 20 with shift: 30 becomes
    // 29 or 10. The result is held between 0 and the 30 hidden rows, so 25 + 20 stops at 30 and 3
    // - 20 at 0. Nine results fit into ten rows, and the wheel is left unhandled.
    struct Case {
        size_t results;
        long firstBefore;
        float distance;
        long buttons;
        bool handled;
        long firstAfter;
    };
    // 40 results over 10 rows: 30 rows hidden.
    for (const Case c :
         {Case{40, 30, 1, kKeyShift, true, 10}, Case{40, 30, 1, 0, true, 29}, Case{40, 5, -2, 0, true, 7},
          Case{40, 25, -1, kKeyShift, true, 30}, Case{40, 3, 1, kKeyShift, true, 0}, Case{9, 0, -1, 0, false, 0}}) {
        ResultScene s;
        std::vector<unsigned> some = s.firstByName(c.results);
        s.list->setResult(&some);
        s.list->scroll = TQBrowserScrollForRow(c.firstBefore, long(c.results) - kRows);
        // Checks that the row survives the conversion to a scroll value and back; otherwise a
        // rounding error there would look like a wrong wheel step.
        ASSERT_EQ(s.list->first(), c.firstBefore);
        EXPECT_EQ(s.list->onWheel(CPoint{50, 50}, c.distance, c.buttons), c.handled);
        EXPECT_EQ(s.list->first(), c.firstAfter) << c.firstBefore << " by " << c.distance;
        if (!c.handled) {
            EXPECT_EQ(s.list->scroll, 0.0f);
        }
    }
}

TEST(TQPresetResultList, TheExtraRowAsksTheHostForMoreOnce) {
    // 5 results: the extra row is row 5. 40 results: the last whole row (9) is the extra row too.
    struct Case {
        size_t results;
        long row;
        bool withHost;
        size_t requests;
    };
    for (const Case c : {Case{5, 5, true, 1}, Case{40, 9, true, 1}, Case{40, 8, true, 0}, Case{5, 5, false, 0}}) {
        ResultScene s(c.withHost);
        s.list->extraRow = true;
        std::vector<unsigned> some = s.firstByName(c.results);
        s.list->setResult(&some);
        // Cleared after the setup, so that only calls caused by the click are counted and none
        // from an earlier case.
        hostCalls().clear();
        down(s.list, 50, rowY(c.row));
        up(s.list, 50, rowY(c.row));
        const std::vector<HostCall> asked = callsWith(audioMasterTQVisibleKeyMask);
        // Has to stop the test on a mismatch, since asked[0] is read below.
        ASSERT_EQ(asked.size(), c.requests) << c.results << " results, row " << c.row;
        if (c.requests) {
            EXPECT_EQ(asked[0].index, 101);
            EXPECT_EQ(asked[0].value, 1);
            EXPECT_EQ(asked[0].ptr, nullptr);
            EXPECT_EQ(asked[0].opt, 0.0f);
            EXPECT_EQ(s.storage.selectedPosition, -1) << "the extra row selects nothing";
        } else if (c.row < long(c.results)) {
            // Only row 8 of 40 gets here, an ordinary row that is selected as usual. Row 5 of 5
            // without a host is no record, so its selection is not checked.
            EXPECT_EQ(s.storage.selectedPosition, c.row);
        }
    }
}

TEST(TQPresetResultList, ADoubleClickInPanelStyle1ChoosesAndHidesThePanel) {
    ResultScene s;
    s.panel->panelStyle = 1;
    // Everything happens on the press: no release follows, yet the choice is reported, unlike with
    // a single click.
    EXPECT_EQ(down(s.list, 50, rowY(4), kMouseLeft | kMouseDoubleClick), kMouseHandledNoTracking);
    EXPECT_EQ(s.storage.selectedPosition, 4);
    EXPECT_EQ(s.listener.take(), Log{"1=" + std::to_string(s.storage.result[4])});
    EXPECT_FALSE(s.panel->isVisible());
}

TEST(TQPresetResultList, RowHeightsAndHeightsThatDivideByNothingAreHarmless) {
    ResultScene s;
    s.panel->rowHeight = 0;  // counts as 1
    EXPECT_EQ(s.list->visibleRows(), 140);
    EXPECT_EQ(s.list->getVirtualHeight(), 40);
    // The hidden row count would be 40 - 140 = -100 here, so the conversion must give 0 instead of
    // dividing by it.
    EXPECT_EQ(s.list->absToRel(3), 0.0f) << "40 results in 140 rows: nothing hidden";
    s.list->storage->selectedPosition = 39;
    s.list->scrollselectedToMiddle();
    EXPECT_EQ(s.list->scroll, 0.0f);
    s.panel->rowHeight = 200;  // the list is lower than one row
    // The point is inside the list, but no whole row of 200 pixels fits into its 140, so there is
    // nothing to press or draw.
    EXPECT_EQ(down(s.list, 50, rowY(0)), kMouseNotHandled);
    EXPECT_TRUE(drawnTexts(s.list).empty());
}

TEST(TQPresetResultList, DrawsTheShownNameAuthorAndRatingOfEachRowThatFits) {
    ResultScene s;
    std::vector<unsigned> three = {s.record("Glass"), s.record("Mist"), s.record("Zed")};
    // Renamed before setResult so that the sort sees it. Sorting uses the full stored name, while
    // drawing drops the folders, with either separator, and the extension; the shown "MMM..."
    // would belong between Glass and Zed.
    s.storage.descriptions[three[1]].name = "Bank/Sub\\" + std::string(150, 'M') + ".tqpe";
    s.list->setResult(&three);
    // The long name sorts first ('B' of "Bank").
    EXPECT_EQ(drawnTexts(s.list),
              (std::vector<std::string>{std::string(150, 'M'), "Mira", "Glass", "Zoe", "Zed", "anton"}));
    // A painter draws every row; the extra row and the last one are flagged.
    std::vector<std::pair<int, int>> painted;
    // The painter is a plain callback without captures, so it reaches the vector through
    // painterData, which must be set before drawing.
    s.list->rowPainter = [](CDrawContext*, CRect*, const char* text, int p, int* flags, void* data) {
        EXPECT_STREQ(text, "empty");
        static_cast<std::vector<std::pair<int, int>>*>(data)->push_back({p, *flags});
    };
    s.list->painterData = &painted;
    s.list->extraRow = true;
    drawnTexts(s.list);
    // Three records plus the extra row make four calls, with the extra row at position 3.
    EXPECT_EQ(painted, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}, {3, 2 | 16 | 4}}));
}
