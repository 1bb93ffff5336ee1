// The data matrix editor beyond what the gallery's scripts show: drawing by offset and draw mode,
// the cell of a point, a zero wheel, the shift and right press that starts no drag, double clicks,
// the page refresh, the mono model through the base, and grids that do not fit. 4 x 2 cells of
// 10 x 10 over 40 x 20.
#include <gtest/gtest.h>

#include "StepViewFixture.h"
#include "models/TQDataMatrix.h"
#include "models/views/TQDataMatrixView.h"

using namespace VSTGUI;
using namespace stepviews;

namespace {

struct Matrix {
    guitest::Scene scene;
    guitest::TagValueRecorder heard;
    Strips strips;
    TQDataMatrixPolyFloat model{&scene.plugin.info, 0, true};
    TQDataMatrixView* view = new TQDataMatrixView({0, 0, 40, 20}, &heard, 6, scene.frame, false);

    Matrix() {
        model.init(4, 2, 2, 4);
        view->init(&model, strips.make(*scene.frame, 10, 40));
        scene.frame->addView(view);
    }
    // Lane by lane.
    void set(std::initializer_list<int> values) {
        unsigned long i = 0;
        for (int v : values) {
            model.setValue(i % 4, i / 4, v);
            ++i;
        }
    }
    std::string lane(unsigned long y) const {
        std::string out;
        for (unsigned long x = 0; x < 4; ++x)
            out += std::to_string(model.getValueAnimationState(x, y));
        return out;
    }
};

}  // namespace

// Frame n = value - offset, from the strip at n cells down; below 0 nothing. Draw mode 1 keys the
// transparent colour, 2 blends at the model's alpha (128), any other draws nothing.
TEST(TQDataMatrixView, CellsAreDrawnFromTheirValueLessTheOffset) {
    Matrix m;
    m.set({0, 1, 3, 0, 2, 0, 0, 0});
    // Step by step, each step's lanes top down.
    EXPECT_EQ(drawn(*m.view),
              (std::vector<std::string>{"0 10 10 10 from 0 10", "10 0 10 10 from 0 0", "20 0 10 10 from 0 20"}));
    m.view->valueOffset = 0;
    EXPECT_EQ(drawn(*m.view).size(), 8u);
    EXPECT_EQ(drawn(*m.view)[0], "0 0 10 10 from 0 0");
    m.model.drawMode = 2;
    const auto alpha = drawn(*m.view, "setGlobalAlpha");
    ASSERT_FALSE(alpha.empty());
    EXPECT_EQ(alpha[0], "setGlobalAlpha 0.501960784") << "128 / 255";
    m.model.drawMode = 1;
    EXPECT_EQ(drawn(*m.view).size(), 8u);
    m.model.drawMode = 3;
    EXPECT_TRUE(drawn(*m.view).empty());
}

TEST(TQDataMatrixView, TheCellOfAPointStaysInsideTheGrid) {
    Matrix m;
    struct Case {
        long px, py;
        unsigned long x, y;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0}, {9, 9, 0, 0}, {10, 10, 1, 1}, {40, 20, 3, 1}, {400, 200, 3, 1}, {-15, -15, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        EXPECT_EQ(m.view->pixToX(c.px), c.x);
        EXPECT_EQ(m.view->pixToY(c.py), c.y);
    }
}

// Shift with the right button steps every cell and is handled without tracking, so it neither
// reaches a control below nor starts a drag; the later moves are refused.
TEST(TQDataMatrixView, ShiftRightStepsEveryCellAndStartsNoDrag) {
    Matrix m;
    m.set({0, 1, 2, 3, 3, 3, 3, 3});
    EXPECT_EQ(down(*m.view, 5, 5, kMouseRight | kKeyShift), kMouseHandledNoTracking);
    EXPECT_EQ(m.lane(0), "1230");
    EXPECT_EQ(m.lane(1), "0000");
    EXPECT_FALSE(m.view->dragging);
    EXPECT_EQ(move(*m.view, 15, 5), kMouseHandledNoTracking);
    EXPECT_EQ(m.lane(0), "1230");
}

// A double click steps the pressed cell only, also with shift or command held.
TEST(TQDataMatrixView, ADoubleClickStepsOneCell) {
    Matrix m;
    for (long modifier : {long(kKeyShift), long(kKeyCommand)}) {
        SCOPED_TRACE(modifier);
        m.set({0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(down(*m.view, 15, 15, kMouseLeft | modifier | kMouseDoubleClick), kMouseHandled);
        up(*m.view, 15, 15);
        EXPECT_EQ(m.lane(0), "0000");
        EXPECT_EQ(m.lane(1), "0100");
    }
}

// A wheel distance of 0 counts down; outside the view the wheel is not taken.
TEST(TQDataMatrixView, TheWheelStepsTheCellUnderThePoint) {
    Matrix m;
    m.set({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(m.view->onWheel({5, 5}, 0.0f, 0));
    EXPECT_TRUE(m.view->onWheel({15, 5}, 2.0f, 0));
    EXPECT_EQ(m.lane(0), "3100");
    EXPECT_FALSE(m.view->onWheel({41, 5}, 1.0f, 0));
}

// The refresh redraws on a page change; the release tells the listener.
TEST(TQDataMatrixView, ThePageRefreshAndTheRelease) {
    Matrix m;
    m.view->update(nullptr);
    m.view->setDirty(false);
    m.model.currentPage = 1;
    m.view->update(nullptr);
    EXPECT_TRUE(m.view->isDirty());
    down(*m.view, 5, 5);
    EXPECT_TRUE(m.heard.take().empty());
    up(*m.view, 5, 5);
    EXPECT_EQ(m.heard.take(), (guitest::Log{"6=0"}));
    EXPECT_FALSE(m.view->dragging);
}

// The editor knows the base only: on a mono model a click selects the lane of its step.
TEST(TQDataMatrixView, AMonoModelIsEditedThroughTheBase) {
    guitest::Scene scene;
    TQDataMatrixMonoFloat mono(&scene.plugin.info, 0, true);
    mono.sizeX = 4;
    mono.sizeY = 2;
    mono.selection.assign(4, 0.0f);
    mono.counts.assign(4, 0.0f);
    auto* view = new TQDataMatrixView({0, 0, 40, 20}, nullptr, 6, scene.frame, false);
    view->init(&mono, nullptr);
    scene.frame->addView(view);
    EXPECT_EQ(down(*view, 25, 15), kMouseHandled);
    EXPECT_EQ(mono.selection[2], 1.0f);
    EXPECT_TRUE(drawn(*view).empty()) << "no bitmap: nothing drawn, editing works";
}

// A grid with no steps, no lanes, or more of either than pixels is neither drawn nor edited.
TEST(TQDataMatrixView, AGridThatDoesNotFitIsNeitherDrawnNorEdited) {
    struct Case {
        unsigned long x, y;
    };
    for (const Case& c : {Case{0, 2}, {4, 0}, {41, 2}, {4, 21}}) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        Matrix m;
        m.model.init(c.x, c.y, 1, 4);
        m.view->valueOffset = 0;
        EXPECT_EQ(down(*m.view, 5, 5), kMouseNotHandled);
        EXPECT_EQ(move(*m.view, 5, 5), kMouseHandledNoTracking);
        EXPECT_FALSE(m.view->onWheel({5, 5}, 1.0f, 0));
        EXPECT_TRUE(drawn(*m.view).empty());
    }
    Matrix none;
    none.view->init(nullptr, nullptr);
    EXPECT_EQ(down(*none.view, 5, 5), kMouseNotHandled);
}
