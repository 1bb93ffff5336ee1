// The glide table editor beyond what the gallery's scripts show: where each curve piece is read
// from the sprite sheet, the plain lines, the coordinate functions, the step menu, the refresh and
// tables that cannot be shown. 2 steps of 10 over 20 x 14: the value area 10 high, the strip from
// 10 to 14; a value v sits at row trunc((1 - v) x 10).
#include <gtest/gtest.h>

#include "StepViewFixture.h"
#include "gui/TQOptionMenu.h"
#include "models/TQGlideTable.h"
#include "models/views/TQGlideTableView.h"

using namespace VSTGUI;
using namespace stepviews;

namespace {

// An option menu that records what it is told and opens nothing.
class StepMenu : public TQOptionMenu {
public:
    explicit StepMenu(TQFrame* frame) : TQOptionMenu({0, 0, 10, 10}, nullptr, 0, frame, nullptr, 0) {
        setVisible(false);
    }
    void setAdditionalID(long id) override { log.push_back("id " + std::to_string(id)); }
    void setAdditionalIDOffset(long offset) override { log.push_back("offset " + std::to_string(offset)); }
    void showModal(TQModalMode mode, CPoint* where, long id, CRect* rect, bool) override {
        log.push_back("modal " + std::to_string(int(mode)) + " at " + (where ? guitest::xy(*where) : "none") + " tag " +
                      std::to_string(id) + " over " + (rect ? guitest::text(*rect) : "none") +
                      (visible ? " visible" : " hidden"));
    }
    std::vector<std::string> log;
};

struct Glide {
    guitest::Scene scene;
    Strips strips;
    TQGlideTable model{&scene.plugin.info, 0, true};
    TQGlideTableView* view = new TQGlideTableView({0, 0, 20, 14}, nullptr, 4, scene.frame);

    Glide() {
        model.init(2, 2);
        view->model = &model;
        view->valueHeight = 10;
        view->glideBitmap = strips.make(*scene.frame, 10, 4);
        view->lineBitmap = strips.make(*scene.frame, 10, 2 * 10 * 11 + 10);
        scene.frame->addView(view);
    }
    void set(float v0, float v1, unsigned long glide0, unsigned long glide1) {
        *model.valueAt(0, 0) = v0;
        *model.valueAt(0, 1) = v1;
        *model.glideAt(0, 0) = glide0;
        *model.glideAt(0, 1) = glide1;
    }
};

}  // namespace

// Each step's piece comes from the sheet at the offset of its pixel difference d = py1 - py0
// (vh = 10): falling at (vh + d) vh + vh - d, flat at vh - 1, rising by e = -d at vh e + vh - e - 1
// (one row higher for e up to 3); a step without glide has the flat piece and the connector at
// 2 vh (vh + 1) = 220; a gliding step also gets the glide image in its strip cell.
TEST(TQGlideTableView, PiecesAreReadFromTheSheetByTheirPixelDifference) {
    struct Case {
        const char* what;
        float v0, v1;
        unsigned long glide0;
        std::vector<std::string> blits;
    };
    // Rows: 0.75 -> 2, 0.5 -> 5, 0.25 -> 7, 0.875 -> 1, 0 -> 10, 1 -> 0.
    for (const Case& c : {
             Case{"falling by 5",
                  0.75f,
                  0.25f,
                  1,
                  {"0 2 10 5 from 0 155", "0 10 10 4 from 0 0", "10 6 10 1 from 0 9", "20 2 1 5 from 0 220"}},
             Case{"flat (the connector has no height)",
                  0.5f,
                  0.5f,
                  1,
                  {"0 4 10 1 from 0 9", "0 10 10 4 from 0 0", "10 4 10 1 from 0 9"}},
             Case{"rising by 3",
                  0.5f,
                  0.75f,
                  1,
                  {"0 1 10 5 from 0 36", "0 10 10 4 from 0 0", "10 1 10 1 from 0 9", "20 1 1 4 from 0 220"}},
             Case{"rising by 6",
                  0.25f,
                  0.875f,
                  1,
                  {"0 1 10 7 from 0 63", "0 10 10 4 from 0 0", "10 0 10 1 from 0 9", "20 0 1 7 from 0 220"}},
             Case{"no glide, falling: the connector from a row above",
                  0.5f,
                  0.25f,
                  0,
                  {"0 4 10 1 from 0 9", "10 4 1 3 from 0 220", "10 6 10 1 from 0 9", "20 5 1 2 from 0 220"}},
             // The draw context clips at row 0: the flat piece at row -1 is cut away, the connector
             // from -1 to 9 starts a row into the sheet.
             Case{"no glide, the whole height: the connector one short",
                  1.0f,
                  0.0f,
                  0,
                  {"0 0 10 0 from 0 10", "10 0 1 9 from 0 221", "10 9 10 1 from 0 9", "20 0 1 10 from 0 220"}},
         }) {
        SCOPED_TRACE(c.what);
        Glide g;
        g.set(c.v0, c.v1, c.glide0, 0);
        EXPECT_EQ(drawn(*g.view), c.blits);
    }
}

// Without a sheet: a flat line for a step without glide, a line to the next value for a glide.
TEST(TQGlideTableView, WithoutASheetThePiecesArePlainLines) {
    Glide g;
    g.view->lineBitmap = nullptr;
    g.set(0.75f, 0.25f, 1, 0);
    EXPECT_EQ(drawn(*g.view, "moveTo"), (std::vector<std::string>{"moveTo 0 2", "moveTo 10 7"}));
    EXPECT_EQ(drawn(*g.view, "addLineTo"), (std::vector<std::string>{"addLineTo 10 7", "addLineTo 20 7"}));
    EXPECT_EQ(drawn(*g.view).size(), 1u) << "the glide image only";
}

TEST(TQGlideTableView, CoordinateFunctions) {
    Glide g;
    EXPECT_EQ(g.view->pixToX(0), 0u);
    EXPECT_EQ(g.view->pixToX(10), 1u);
    EXPECT_EQ(g.view->pixToX(25), 1u);
    EXPECT_EQ(g.view->pixToX(-5), 0u);
    EXPECT_EQ(g.view->pixToY(-1), 0.0f);
    EXPECT_EQ(g.view->pixToY(5), 0.5f);
    EXPECT_EQ(g.view->pixToY(11), 1.0f);
    EXPECT_EQ(g.view->xToPix(1), 10);
    EXPECT_EQ(g.view->yToPix(0.75f), 7);
    EXPECT_EQ(g.view->stepAt(10), 0);
    EXPECT_EQ(g.view->stepAt(11), 1);
    EXPECT_EQ(g.view->stepAt(21), -1);
}

// Shift with the right button in the strip opens the menu for the step with the view's tag, handled
// without tracking, and leaves the flag; a right press without shift clears it.
TEST(TQGlideTableView, TheStepMenuOpensFromTheStrip) {
    Glide g;
    g.set(0.5f, 0.5f, 1, 1);
    auto* menu = new StepMenu(g.scene.frame);
    g.view->menu = menu;
    EXPECT_EQ(down(*g.view, 15, 12, kMouseRight | kKeyShift), kMouseHandledNoTracking);
    EXPECT_EQ(menu->log, (std::vector<std::string>{"id 4", "offset 1", "modal 2 at 15,12 tag 4 over none visible"}));
    EXPECT_EQ(*g.model.glideAt(0, 1), 1u);
    EXPECT_EQ(down(*g.view, 15, 12, kMouseRight), kMouseHandled);
    EXPECT_EQ(*g.model.glideAt(0, 1), 0u);
    g.view->menu = nullptr;
    menu->forget();
}

// The refresh redraws on a new redraw stamp or current row.
TEST(TQGlideTableView, TheRefreshFollowsTheStampAndTheRow) {
    Glide g;
    g.view->update(nullptr);
    g.view->setDirty(false);
    g.view->update(nullptr);
    EXPECT_FALSE(g.view->isDirty());
    g.model.redrawStamp = 7;
    g.view->update(nullptr);
    EXPECT_TRUE(g.view->isDirty());
    g.view->setDirty(false);
    g.model.currentRow = 1;
    g.view->update(nullptr);
    EXPECT_TRUE(g.view->isDirty());
}

// Without a model or a glide image, with no steps or more steps than pixels, the view draws
// nothing and does not take the press.
TEST(TQGlideTableView, ATableThatCannotBeShownTakesNothing) {
    struct Case {
        const char* what;
        void (*spoil)(Glide&);
    };
    for (const Case& c : {
             Case{"no model", [](Glide& g) { g.view->model = nullptr; }},
             Case{"no glide image", [](Glide& g) { g.view->glideBitmap = nullptr; }},
             Case{"no steps", [](Glide& g) { g.model.init(0, 2); }},
             Case{"more steps than pixels", [](Glide& g) { g.model.init(21, 2); }},
         }) {
        SCOPED_TRACE(c.what);
        Glide g;
        c.spoil(g);
        EXPECT_EQ(down(*g.view, 5, 12), kMouseNotHandled);
        EXPECT_TRUE(drawn(*g.view).empty());
        EXPECT_TRUE(drawn(*g.view, "moveTo").empty());
    }
}
