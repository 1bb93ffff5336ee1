// The radio matrix: the cell under the pointer, clicks and drags, the attached menu, stepping
// buttons with wrap-around and the notice for a stranger, and drawing the selected cell from the
// whole-grid picture.
#include <gtest/gtest.h>

#include <string>

#include "Platform/notify/Notify.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "foundation/TQLIB.h"
#include "gui/TQButton.h"
#include "gui/TQRadioMatrix.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// Replaces the bitmap's drawing, so nothing is painted: a call leaves its target rectangle and its
// offset into the picture as one line of text. The context goes unused, which is why the tests
// below can call the matrix's draw with nullptr.
class LogBitmap : public CBitmap {
public:
    void draw(CDrawContext*, CRect& r, const CPoint& o) override { log.push_back(text(r) + " from " + xy(o)); }
    Log log;
};

// Stands in for an attached menu: logs the calls the matrix makes on it.
class MenuProbe : public TQControl {
public:
    // The log is held by reference and has to outlive the probe. The menu test hands in the
    // scene's own log, where the calls stand in the order the matrix makes them.
    MenuProbe(TQFrame* frame, Log& log) : TQControl({0, 0, 10, 10}, nullptr, 0, frame), log(log) {}
    // Unlike the other overrides this one passes the call on, so the probe's visible state really
    // changes; the others stop at the log, and showModal opens nothing.
    void setVisible(bool state) override {
        log.push_back(std::string("menu visible ") + (state ? "1" : "0"));
        TQControl::setVisible(state);
    }
    void setAdditionalID(long id) override { log.push_back("menu id " + std::to_string(id)); }
    void setAdditionalIDOffset(long offset) override { log.push_back("menu offset " + std::to_string(offset)); }
    void showModal(TQModalMode mode, CPoint* pos, long id, CRect* rect, bool flag) override {
        log.push_back("menu show " + std::to_string(int(mode)) + " at " + xy(*pos) + " id " + std::to_string(id) +
                      " over " + text(*rect) + (flag ? " true" : " false"));
    }
    Log& log;
};

// A 3 x 3 grid of 90 x 60 pixels at (10, 20): cells of 30 x 20.
struct MatrixScene : Scene {
    vstguitest::Recorder listener;
    float cell = 0;
    // The tag 320 comes back in the tests as the undo id and as the id given to the menu. addView
    // hands the matrix to the frame, so the scene does not release it.
    TQRadioMatrix* matrix = new TQRadioMatrix({10, 20, 100, 80}, &listener, 320, frame);
    MatrixScene() {
        // The matrix reads the current choice through this pointer into the scene itself: a test
        // changes the choice by writing to cell, and the scene must stay where it was built.
        matrix->valueCell = &cell;
        matrix->columns = matrix->rows = 3;
        // Separate from the grid's geometry: columns and rows decide which cell is hit or drawn,
        // while this count decides where stepping wraps.
        matrix->choiceCount = 9;
        frame->addView(matrix);
    }
};

// A stepping button at a value.
struct Stepper : CControl {
    // Writes the value directly, so building a stepper notifies nobody. The matrix takes 1 as the
    // press of a button and 0 as its release.
    Stepper(long tag, float v) : CControl({0, 0, 1, 1}, nullptr, tag) { value = v; }
};

}  // namespace

// Columns follow x / 30 and rows y / 20, held within 0 to 2. A border pixel belongs to the next
// cell, so (30, 20) gives 1, 1, while (90, 60) would give 3, 3 and is held at 2, 2.
TEST(TQRadioMatrix, TheCellUnderThePointer) {
    MatrixScene s;
    // clang-format off
    const struct {
        CPoint where;  // relative to the grid's top-left corner
        long column, row;
    } cases[] = {
        {{85, 55}, 2, 2},  {{0, 0}, 0, 0},   {{29, 19}, 0, 0},  {{30, 20}, 1, 1},
        {{90, 60}, 2, 2},  {{-5, -5}, 0, 0}, {{200, 300}, 2, 2}, {{59, 40}, 1, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        // pixToX and pixToY expect frame coordinates, so the grid's origin (10, 20) is added to
        // the relative point.
        EXPECT_EQ(s.matrix->pixToX(c.where.x + 10), c.column) << xy(c.where);
        EXPECT_EQ(s.matrix->pixToY(c.where.y + 20), c.row) << xy(c.where);
    }
    CPoint p{95, 75};
    EXPECT_EQ(s.matrix->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    // The index is row x columns + column: (95 - 10) / 30 = 2 and (75 - 20) / 20 = 2 give 2 x 3 +
    // 2 = 8.
    EXPECT_EQ(s.matrix->getValue(), 8.0f);
    p = {10, 50};  // exactly on the left edge
    s.matrix->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(s.matrix->getValue(), 3.0f);
}

TEST(TQRadioMatrix, ClickAndDragSendTheIndexAndTheReleaseOnlySetsIt) {
    MatrixScene s;
    // Registers the matrix's tag with the undo list; with undoMode set, the press alone then
    // leaves one entry, counted before any drag.
    s.plugin.undo.registerAutoID(320);
    s.matrix->undoMode = 1;
    CPoint p{15, 25};
    EXPECT_EQ(s.matrix->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.plugin.undo.getCount(), 1u);
    EXPECT_TRUE(s.matrix->tracking);
    p = {75, 25};
    s.matrix->onMouseMoved(p, kMouseLeft, 0);
    s.matrix->onMouseMoved(p, kMouseLeft, 0);  // unchanged: still told
    // Column 0, row 2 is index 6. The move without a button sends nothing, and the release at the
    // same point sets 6 silently, which is why the log below holds no 6.
    p = {15, 75};
    EXPECT_EQ(s.matrix->onMouseMoved(p, 0, 0), kMouseHandled);  // no button: nothing
    EXPECT_EQ(s.matrix->onMouseUp(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.matrix->getValue(), 6.0f);
    EXPECT_FALSE(s.matrix->tracking);
    EXPECT_EQ(s.listener.log, (Log{"valueChanged 0.000000", "valueChanged 2.000000", "valueChanged 2.000000"}));
    s.matrix->onMouseMoved(p, kMouseLeft, 0);  // after the release: nothing
    EXPECT_EQ(s.listener.log.size(), 3u);

    // This press sends the fourth message, the one counted at the end of the test; the cancel ends
    // the tracking and adds none.
    s.matrix->onMouseDown(p, kMouseLeft, 0);
    s.matrix->onMouseCancelled(0);
    EXPECT_FALSE(s.matrix->tracking);

    p = {101, 50};
    EXPECT_EQ(s.matrix->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    s.matrix->setMouseEnabled(false);
    p = {50, 50};
    EXPECT_EQ(s.matrix->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(s.listener.log.size(), 4u);
}

TEST(TQRadioMatrix, ARightOrControlClickOpensTheMenuWithoutChoosing) {
    for (long buttons : {long(kMouseRight), long(kMouseLeft | kKeyControl)}) {
        MatrixScene s;
        auto* menu = new MenuProbe(s.frame, s.log);
        s.matrix->addMenu(menu);
        // The pointer will be over index 1, so a value still at 4 shows that the click chose
        // nothing. setValue itself does not tell the listener.
        s.matrix->setValue(4);
        s.frame->clock = 1000;
        CPoint p{40, 30};
        EXPECT_EQ(s.matrix->onMouseDown(p, buttons, 0), kMouseHandledNoTracking);
        // The menu is visible and carries the matrix's tag and offset before it is shown;
        // showModal then gets the pointer's position and the rectangle of the whole matrix, not of
        // one cell.
        EXPECT_EQ(s.take(), (Log{"menu visible 1", "menu id 320", "menu offset 0",
                                 "menu show 2 at 40,30 id 320 over 10 20 100 80 true"}));
        EXPECT_EQ(s.matrix->getValue(), 4.0f);
        EXPECT_FALSE(s.matrix->tracking);
        EXPECT_EQ(s.listener.log, Log{});
        EXPECT_EQ(s.matrix->hideTime, 1000 + s.frame->infoHideDelay);
    }
    MatrixScene s;  // without a menu a right click chooses
    CPoint p{40, 30};
    EXPECT_EQ(s.matrix->onMouseDown(p, kMouseRight, 0), kMouseHandled);
    EXPECT_EQ(s.listener.log, (Log{"valueChanged 1.000000"}));
}

TEST(TQRadioMatrix, SteppingButtonsWrapOnTheirRelease) {
    const struct {
        long tag;
        float cell, sent;
    } cases[] = {
        {TQRadioMatrix::kNextTag, 7, 0},     {TQRadioMatrix::kPreviousTag, 0, 7}, {TQRadioMatrix::kNextTag, 3, 4},
        {TQRadioMatrix::kPreviousTag, 3, 2}, {TQRadioMatrix::kNextTag, 6, 7},
    };
    for (const auto& c : cases) {
        MatrixScene s;
        // Eight choices on nine cells: 7 steps on to 0 and 0 steps back to 7, although the grid
        // has a cell 8.
        s.matrix->choiceCount = 8;
        s.cell = c.cell;
        Stepper pressed(c.tag, 1), released(c.tag, 0);
        s.matrix->valueChanged(&pressed);
        EXPECT_EQ(s.listener.log, Log{}) << c.tag << " " << c.cell;
        s.matrix->valueChanged(&released);
        EXPECT_EQ(s.listener.log, (Log{"valueChanged " + std::to_string(c.sent)})) << c.tag << " " << c.cell;
        EXPECT_EQ(s.cell, c.cell);  // the cell is the engine's to change
    }
}

TEST(TQRadioMatrix, AStrangeSteppingTagOnlyShowsANotice) {
    TQLIB::setApplicationName("Morvelin");
    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    MatrixScene s;
    s.cell = 2;
    // The value 0 makes this a release, the event that steps for the known tags, so it is the tag
    // 77 that stops the step here.
    Stepper stranger(77, 0);
    s.matrix->valueChanged(&stranger);
    // The backend points at a local object, so it is taken back before that object dies, and
    // before the ASSERT below can leave the test early.
    platform::notify::setBackend(nullptr);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, "unknown value in RadioMatrix::valueChanged : val:77");
    EXPECT_EQ(s.listener.log, Log{});
    EXPECT_EQ(s.matrix->getValue(), 0.0f);
}

TEST(TQRadioMatrix, DrawsTheSelectedCellFromTheWholeGridPicture) {
    MatrixScene s;
    LogBitmap picture, background;
    s.matrix->setBackground(&background);
    s.matrix->selectedBitmap = &picture;
    const struct {
        float cell;
        const char* drawn;
    } cases[] = {
        {5.9f, "70 40 100 60 from 60,20"},  // row 1, column 2
        {0, "10 20 40 40 from 0,0"},
        {9, "70 60 100 80 from 60,40"},  // outside the grid: its last cell, never below the view
        {-3, "10 20 40 40 from 0,0"},
    };
    for (const auto& c : cases) {
        // The value is cut to a whole index and held within 0 to 8. 5.9 becomes 5, with row 5 / 3
        // = 1 and column 5 % 3 = 2, so the target starts at 10 + 2 x 30 = 70 and 20 + 1 x 20 = 40;
        // the source offset is the same without the grid's origin.
        s.cell = c.cell;
        s.matrix->draw(nullptr);
        EXPECT_EQ(background.log, (Log{"10 20 100 80 from 0,0"})) << c.cell;
        EXPECT_EQ(picture.log, (Log{c.drawn})) << c.cell;
        background.log.clear();
        picture.log.clear();
    }
    // Three reasons to draw nothing follow: hidden, no cell, no picture. In all of them the
    // background is left out too, not just the selected cell.
    s.matrix->setVisible(false);
    s.matrix->draw(nullptr);
    s.matrix->setVisible(true);
    s.matrix->valueCell = nullptr;  // no cell: nothing to show
    s.matrix->draw(nullptr);
    s.matrix->valueCell = &s.cell;
    s.matrix->selectedBitmap = nullptr;
    s.matrix->draw(nullptr);
    EXPECT_EQ(background.log, Log{});
    EXPECT_EQ(picture.log, Log{});
    // The local bitmaps are destroyed before the scene, which was declared first, so the matrix
    // must let go of the background here; selectedBitmap is already null.
    s.matrix->setBackground(nullptr);
}

TEST(TQRadioMatrix, AnUnconfiguredOrNarrowMatrixNeverDividesByZero) {
    Scene s;
    vstguitest::Recorder listener;
    // Not added to the frame, so the test itself releases it with forget at the end.
    auto* bare = new TQRadioMatrix({0, 0, 5, 5}, &listener, 1, s.frame);
    EXPECT_EQ(bare->valueCell, nullptr);
    EXPECT_EQ(bare->columns, 1);
    EXPECT_EQ(bare->rows, 1);
    EXPECT_EQ(bare->choiceCount, 1);
    LogBitmap picture;
    bare->selectedBitmap = &picture;
    bare->draw(nullptr);
    EXPECT_EQ(picture.log, Log{});
    CPoint p{3, 3};
    EXPECT_EQ(bare->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(bare->getValue(), 0.0f);
    Stepper next(TQRadioMatrix::kNextTag, 0);
    bare->valueChanged(&next);  // nothing to step from
    EXPECT_EQ(listener.log, (Log{"valueChanged 0.000000"}));

    // Eight columns on five pixels: cells of one pixel, the last column takes the rest.
    bare->columns = 8;
    // Zero rows must act like one: at y = 2 the row has to come out as 0, or the index would not
    // equal the column.
    bare->rows = 0;
    // The right edge, x = 5, still counts as a hit and goes to the last column, 7, instead of 5.
    for (CCoord x : {0, 1, 4, 5}) {
        p = {x, 2};
        bare->onMouseDown(p, kMouseLeft, 0);
        EXPECT_EQ(bare->getValue(), float(x < 5 ? x : 7)) << x;
    }
    // Without a listener clicks, drags and steps still work.
    float cell = 3;
    // The click and the drag leave the value at 2, so the final 4 shows that the step starts from
    // the cell's 3, and that the matrix sets its own value even with nobody to tell.
    bare->valueCell = &cell;
    bare->choiceCount = 9;
    bare->setListener(nullptr);
    p = {2, 2};
    bare->onMouseDown(p, kMouseLeft, 0);
    bare->onMouseMoved(p, kMouseLeft, 0);
    bare->valueChanged(&next);
    EXPECT_EQ(bare->getValue(), 4.0f);
    bare->forget();
}

TEST(TQRadioMatrix, MomentaryButtonsStepItThroughTheFrame) {
    MatrixScene s;
    s.matrix->choiceCount = 8;
    s.cell = 7;
    // The matrix is the buttons' listener: a click goes from the frame to the button, from there
    // to the matrix's valueChanged, and on to the recorder as the new index.
    auto* next = new TQButton({200, 20, 220, 40}, s.matrix, TQRadioMatrix::kNextTag, s.frame, nullptr, false,
                              TQButton::kMomentary);
    auto* previous = new TQButton({230, 20, 250, 40}, s.matrix, TQRadioMatrix::kPreviousTag, s.frame, nullptr, false,
                                  TQButton::kMomentary);
    s.frame->addView(next);
    s.frame->addView(previous);
    s.down({210, 30});
    EXPECT_EQ(s.listener.log, Log{});  // the press does nothing
    s.up({210, 30});
    EXPECT_EQ(s.listener.log, (Log{"valueChanged 0.000000"}));
    // The matrix does not write the stepped value into the cell, so the test moves it by hand; one
    // back from 0 then wraps to 7.
    s.cell = 0;
    s.down({240, 30});
    s.up({300, 100});  // released outside: still a release
    EXPECT_EQ(s.listener.log, (Log{"valueChanged 0.000000", "valueChanged 7.000000"}));
}
