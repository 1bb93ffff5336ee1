// The editor window's build: the container tree, the layer passes, the engine movers that the
// build registers, and the pages and panels that engine calls and refresh ticks switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQLIB.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;

namespace {

class EditorLayout : public ::testing::Test {
protected:
    // The bitmap set loads once for the whole suite.
    static void SetUpTestSuite() {
        editortest::useProductBundle();
        TQBitmapFactory::addRef();
    }
    static void TearDownTestSuite() { TQBitmapFactory::remRef(); }
    void SetUp() override {
        previous = platform::runloop::setClock(&clock);
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
        ed = engine->uniEditor;
        ASSERT_NE(ed, nullptr);
    }
    void TearDown() override {
        if (ed->isOpen())
            ed->close();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    void open() { ASSERT_TRUE(ed->open(nullptr, nullptr)); }
    void tick(int64_t ms = 30) {
        clock.skip(ms);
        ed->idle();
    }
    void ticks(int n, int64_t ms = 30) {
        for (int i = 0; i < n; ++i)
            tick(ms);
    }
    TQViewContainer* box(int n) const { return ed->container(n); }
    // Shown on screen: the container and every container above it are visible.
    bool shown(int n) const {
        for (const VSTGUI::CView* v = box(n); v && v != ed->tqFrame; v = v->getParentView())
            if (!v->isVisible())
                return false;
        return true;
    }
    CRect frameRect(int n) const { return box(n)->getViewSize(); }
    // Button 280 pressed (and released): slide A's target flips.
    void toggleSlideA() {
        engine->setParameter(kParamModPageToggle, 1.0f);
        engine->setParameter(kParamModPageToggle, 0.0f);
    }
    // On the Orbiter page, with slide A at its far end (container 80 moved down).
    void orbiterWithSlideAAway() {
        engine->setParameter(kParamHarvesterOn, 1.0f);
        ticks(20);
        if (box(80)->getViewSize().top == 0) {
            toggleSlideA();
            ticks(20);
        }
        ASSERT_EQ(box(80)->getViewSize().top, 402);
    }
    std::vector<std::pair<int, VstIntPtr>> maskReports() const {
        std::vector<std::pair<int, VstIntPtr>> sent;
        for (const auto& c : enginetest::host().calls)
            if (c.opcode == 51)
                sent.emplace_back(c.index, c.value);
        return sent;
    }

    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previous = nullptr;
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
};

int containerNumber(const TQUniClientEditor& ed, const VSTGUI::CView* view) {
    for (int n = 1; n <= kTQEditorContainers; ++n)
        if (ed.container(n) == view)
            return n;
    return 0;
}

}  // namespace

// ---- the container table and the movers ----

TEST(EditorContainerTable, EveryMovingContainerHasItsOwnEngineMoverWithTheTableAxes) {
    TQLIB::setApplicationName("Morvelin");
    auto engine = enginetest::makeEngine();
    std::set<TQControlMover*> all;
    engine->state.forEachMover([&](TQControlMover& m) { all.insert(&m); });
    ASSERT_EQ(all.size(), 85u);

    std::set<int> registered(kTQEditorMoverOrder, kTQEditorMoverOrder + kTQEditorMoverCount);
    EXPECT_EQ(registered.size(), 85u) << "a container registered twice";
    std::set<TQControlMover*> used;
    for (const TQEditorContainerRow& row : kTQEditorContainerRows) {
        TQControlMover* m = TQUniClientEditor::containerMover(*engine, row.number);
        EXPECT_EQ(m != nullptr, row.mover != TQEditorContainerRow::kNone) << row.number;
        EXPECT_EQ(registered.count(row.number), m ? 1u : 0u) << row.number;
        if (!m)
            continue;
        EXPECT_TRUE(all.count(m)) << row.number << ": not one of the engine's movers";
        EXPECT_TRUE(used.insert(m).second) << row.number << ": mover shared with another container";
        const std::pair<float, float> axes = row.mover == TQEditorContainerRow::kVertical     ? std::pair{0.0f, 1.0f}
                                             : row.mover == TQEditorContainerRow::kHorizontal ? std::pair{1.0f, 0.0f}
                                             : row.mover == TQEditorContainerRow::kBoth       ? std::pair{1.0f, 1.0f}
                                                                                              : std::pair{0.0f, 0.0f};
        EXPECT_EQ(std::pair(m->offsetX, m->offsetY), axes) << row.number;
    }
    EXPECT_EQ(used.size(), 85u);
    // The refresh feeds the movers of the containers the pages and slides name.
    const TQUniClientEditorMovers r = TQUniClientEditor::refreshMovers(*engine);
    const auto mover = [&](int n) { return TQUniClientEditor::containerMover(*engine, n); };
    EXPECT_EQ(r.slide1[0], mover(80));
    EXPECT_EQ(r.slide1[1], mover(99));
    EXPECT_EQ(r.slide1[2], mover(95));
    EXPECT_EQ(r.slide2[0], mover(103));
    EXPECT_EQ(r.slide2[1], mover(7));
    EXPECT_EQ(r.slide2[2], mover(83));
    EXPECT_EQ(r.slide2[3], mover(87));
    EXPECT_EQ(r.slide2[4], mover(94));
    EXPECT_EQ(r.modulationPage, mover(37));
    EXPECT_EQ(r.randomAssign, mover(79));
    EXPECT_EQ(r.settings, mover(106));
    EXPECT_EQ(r.flightHint, mover(10));
    EXPECT_EQ(r.flightView, mover(9));
    EXPECT_EQ(r.flightButton, mover(11));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.moonLabels[i], mover(12 + i));
        EXPECT_EQ(r.moonValues[i], mover(24 + i));
        EXPECT_EQ(r.slotSwitches[i], mover(38 + i));
        EXPECT_EQ(r.slotAmounts[i], mover(52 + i));
        EXPECT_EQ(r.slotSources[i], mover(66 + i));
    }
}

// ---- the build ----

TEST_F(EditorLayout, BuildsTheContainerTreeWithThePopUpFirstAndTheContainersWhereTheirParentsPutThem) {
    // The build alone: a stopped engine holds back the refresh that ends the opening.
    engine->engineState = TQUniClient::kEngineStopping;
    open();
    engine->engineState = TQUniClient::kEngineRunning;
    TQFrame* frame = ed->tqFrame;
    ASSERT_NE(frame, nullptr);
    // The learn pop-up: the frame's first child with its two entries.
    ASSERT_GT(frame->getNbViews(), 0);
    ASSERT_EQ(frame->getView(0), ed->learnPopup);
    EXPECT_EQ(ed->learnPopup->getTag(), 1000000);
    ASSERT_EQ(ed->learnPopup->getNbEntries(), 2);
    std::string entry;
    ASSERT_TRUE(ed->learnPopup->getEntry(0, entry));
    EXPECT_EQ(entry, "midi Learn");
    ASSERT_TRUE(ed->learnPopup->getEntry(1, entry));
    EXPECT_EQ(entry, "clear");

    // Every container is in the tree under the parent of its row, with the row's tag; its frame
    // rectangle is the sum of the offsets along its parents.
    for (const TQEditorContainerRow& row : kTQEditorContainerRows) {
        TQViewContainer* c = box(row.number);
        ASSERT_NE(c, nullptr) << row.number;
        EXPECT_EQ(c->getTag(), row.tag) << row.number;
        EXPECT_EQ(containerNumber(*ed, c->getParentView()), row.parent) << row.number;
        if (row.parent == 0) {
            EXPECT_EQ(c->getParentView(), frame) << row.number;
        }
        CRect expected{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
        for (int p = row.parent; p != 0; p = kTQEditorContainerRows[p - 1].parent) {
            const auto& r = kTQEditorContainerRows[p - 1].rect;
            expected =
                CRect{expected.left + r.left, expected.top + r.top, expected.right + r.left, expected.bottom + r.top};
        }
        EXPECT_EQ(frameRect(row.number), expected) << row.number;
    }
    // The flight-path hint lies in container 9 inside 8 inside the Orbiter page at (0, 304).
    EXPECT_EQ(frameRect(10), (CRect{510, 724, 1510, 852}));
    EXPECT_EQ(box(7)->style, 4);
    EXPECT_EQ(box(7)->getBackground(), TQBitmapFactory::getBmp(tqBitmapId("BG Orbiter.bmp")));
    EXPECT_EQ(box(109)->getBackground(), TQBitmapFactory::getBmp(tqBitmapId("BG About@2x.png")));
    EXPECT_EQ(box(8)->style, 1);

    // Frame children: the pop-up, the four direct children (displays 213 and 214, menu 326,
    // button 332), then the queued views by layer, creation order within a layer. Frame layer 31
    // is empty: no insertion anchor, so a later view goes on top.
    ASSERT_GT(frame->getNbViews(), 5);
    std::vector<long> firstTags;
    for (long i = 1; i < 5; ++i) {
        auto* control = dynamic_cast<VSTGUI::CControl*>(frame->getView(i));
        firstTags.push_back(control ? control->getTag() : -1);
    }
    EXPECT_EQ(firstTags, (std::vector<long>{213, 214, 326, 332}));
    std::vector<int> order;
    for (long i = 1; i < frame->getNbViews(); ++i)
        if (const int n = containerNumber(*ed, frame->getView(i)))
            order.push_back(n);
    std::vector<int> expected;
    for (int layer = 0; layer < 32; ++layer)
        for (const TQEditorContainerRow& row : kTQEditorContainerRows)
            if (row.parent == 0 && row.layer == layer)
                expected.push_back(row.number);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(frame->getTopView(), nullptr);
    auto* later = new TQControl(CRect{0, 0, 5, 5}, ed, 77777, frame);
    frame->addView(later, false);
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), later);

    // Inside a container the children come by layer too.
    std::vector<int> in37;
    for (const TQCtrlPos* record : box(37)->children)
        if (const int n = containerNumber(*ed, record->control))
            in37.push_back(n);
    std::vector<int> expected37;
    for (int layer = 0; layer < 32; ++layer)
        for (const TQEditorContainerRow& row : kTQEditorContainerRows)
            if (row.parent == 37 && row.layer == layer)
                expected37.push_back(row.number);
    EXPECT_EQ(in37, expected37);

    // The window's description: one line per view, the pop-up first, every container once.
    std::istringstream dump(ed->describeViews());
    std::string line, popupLine, line10;
    int containers = 0, lines = 0;
    while (std::getline(dump, line)) {
        if (++lines == 2)
            popupLine = line;
        if (line.find(" container=") != std::string::npos)
            ++containers;
        if (line.find(" container=10 ") != std::string::npos)
            line10 = line;
    }
    EXPECT_EQ(containers, 109);
    EXPECT_NE(popupLine.find("TQOptionMenu tag=1000000 parent=frame layer=- "), std::string::npos) << popupLine;
    EXPECT_NE(line10.find("tag=687977584 parent=container9 layer=1 rect=510,724,1510,852 "), std::string::npos)
        << line10;
    EXPECT_NE(line10.find(" key=- bitmap=- mover=5"), std::string::npos) << line10;
}

TEST_F(EditorLayout, QueuedViewsArePlacedRelativeToTheirContainerAndStackedByLayer) {
    open();
    // Container 108 lies at frame (400, 16). Two views queued in it: the first in layer 2, the
    // second (created later) in layer 1, and a third in layer 2.
    TQEditorBuild build;
    auto* upper = new TQControl(CRect{10, 20, 50, 60}, ed, 9001, ed->tqFrame);
    auto* lower = new TQControl(CRect{0, 0, 5, 5}, ed, 9002, ed->tqFrame);
    auto* upperLater = new TQControl(CRect{1, 2, 3, 4}, ed, 9003, ed->tqFrame);
    auto* onFrame = new TQControl(CRect{10, 20, 50, 60}, ed, 9004, ed->tqFrame);
    ed->queue(build, upper, 108, 2);
    ed->queue(build, lower, 108, 1);
    ed->queue(build, upperLater, 108, 2);
    ed->queue(build, onFrame, 0, 3);
    EXPECT_EQ(ed->attachQueued(build), nullptr);

    EXPECT_EQ(upper->getViewSize(), (CRect{410, 36, 450, 76})) << "size kept, offset by the container";
    EXPECT_EQ(onFrame->getViewSize(), (CRect{10, 20, 50, 60})) << "frame children keep their rectangle";
    const auto& kids = box(108)->children;
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->control, lower);
    EXPECT_EQ(kids[1]->control, upper);
    EXPECT_EQ(kids[2]->control, upperLater);

    // A view in frame layer 31 becomes the anchor the build hands back.
    TQEditorBuild top;
    auto* anchor = new TQControl(CRect{0, 0, 5, 5}, ed, 9005, ed->tqFrame);
    ed->queue(top, anchor, 0, 31);
    EXPECT_EQ(ed->attachQueued(top), anchor);
}

TEST_F(EditorLayout, OpenTwiceBuildsOneTreeAndReopeningRegistersOnlyTheNewContainers) {
    open();
    TQFrame* first = ed->tqFrame;
    const long children = first->getNbViews();
    const int references = TQBitmapFactory::references();
    EXPECT_TRUE(ed->open(nullptr, nullptr));
    EXPECT_EQ(ed->tqFrame, first);
    EXPECT_EQ(first->getNbViews(), children);
    EXPECT_EQ(TQBitmapFactory::references(), references);

    const auto checkRegistration = [&] {
        ASSERT_EQ(ed->movers.size(), 85u);
        for (int i = 0; i < kTQEditorMoverCount; ++i) {
            const int n = kTQEditorMoverOrder[i];
            TQControlMover* m = TQUniClientEditor::containerMover(*engine, n);
            EXPECT_EQ(ed->movers[i], m) << "registration " << i;
            ASSERT_EQ(m->controls.size(), 1u) << n;
            EXPECT_EQ(m->controls[0].control, box(n)) << n;
            // The rest position is the constructor left and top, relative to the parent.
            const TQEditorContainerRow& row = kTQEditorContainerRows[n - 1];
            EXPECT_EQ(m->controls[0].x, row.rect.left) << n;
            EXPECT_EQ(m->controls[0].y, row.rect.top) << n;
        }
    };
    checkRegistration();
    ed->close();
    for (TQControlMover* m : ed->movers)
        EXPECT_TRUE(m->controls.empty());
    open();
    checkRegistration();
}

// ---- pages and panels ----

TEST_F(EditorLayout, PageSelectorFlightButtonsAndContainersWithoutMovers) {
    open();
    orbiterWithSlideAAway();
    ASSERT_TRUE(shown(7));
    ASSERT_FALSE(shown(37));

    // Page selector 1 -> 0: the Orbiter page, its overlay and footer go, the Modulation page
    // comes, and both slides hand the movers offset 0.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    tick();
    for (int n : {7, 94, 95})
        EXPECT_FALSE(shown(n)) << n;
    EXPECT_TRUE(shown(37));
    for (int n : {80, 83, 87, 94, 95, 99, 103})
        EXPECT_EQ(TQUniClientEditor::containerMover(*engine, n)->y, 0.0f) << n;
    EXPECT_EQ(frameRect(80).top, 0);
    EXPECT_EQ(frameRect(99).top, 0);

    // The flight path panel: 240 shows it and hides its button, 236 reverses both.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    engine->setParameter(kParamFlightButtonC, 1.0f);
    tick();
    EXPECT_TRUE(shown(9));
    EXPECT_FALSE(shown(11));
    engine->setParameter(kParamFlightButton, 1.0f);
    tick();
    EXPECT_FALSE(shown(9));
    EXPECT_TRUE(shown(11));

    for (int n : {1, 2, 36, 96, 97, 102, 104, 105, 107, 108})
        EXPECT_TRUE(box(n)->isVisible()) << n;
}

TEST_F(EditorLayout, SlideAMovesItsThreePagesBy402PixelsIn402Ms) {
    open();
    engine->setParameter(kParamHarvesterOn, 1.0f);
    ticks(20);
    const int top80 = frameRect(80).top, top95 = frameRect(95).top, top99 = frameRect(99).top;
    const int top83 = frameRect(83).top;

    toggleSlideA();
    tick(201);
    const int half = frameRect(80).top - top80;
    EXPECT_NEAR(std::abs(half), 201, 1);
    tick(201);
    const int delta = frameRect(80).top - top80;
    EXPECT_EQ(std::abs(delta), 402);
    EXPECT_EQ(frameRect(95).top - top95, delta);
    EXPECT_EQ(frameRect(99).top - top99, delta);
    EXPECT_EQ(frameRect(83).top, top83) << "slide B's pages stay";
    ticks(5);
    EXPECT_EQ(frameRect(80).top - top80, delta) << "at its end";
}

TEST_F(EditorLayout, PanelSwitchShowsTheAboutPanelAndItsKeyOneViews) {
    open();
    ASSERT_EQ(ed->visibleKeyMask[0], 1u);
    EXPECT_FALSE(shown(109));
    // A view of the About panel with key 1.
    auto* about = new TQControl(CRect{10, 10, 40, 40}, ed, 451, ed->tqFrame);
    ed->commonSetup(about, 1);
    box(109)->addControl(about, 10, 10);
    EXPECT_FALSE(about->isVisible()) << "bit 1 clear";
    const bool warpShown[2] = {box(92)->isVisible(), box(93)->isVisible()};

    enginetest::host().calls.clear();
    engine->setParameter(kCmdPanelSwitch, 1.0f);
    EXPECT_TRUE(shown(109));
    EXPECT_EQ(ed->visibleKeyMask[0], 3u);
    EXPECT_EQ(maskReports(), (std::vector<std::pair<int, VstIntPtr>>{{1, 1}}));
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(box(92)->isVisible(), warpShown[0]);
    EXPECT_EQ(box(93)->isVisible(), warpShown[1]) << "93 does not follow the panel switch";

    for (int closer : {kParamModPanelClose, kCmdPanelClose}) {
        engine->setParameter(kCmdPanelSwitch, 1.0f);
        // Let the panel's animation run for a while: the editor-written scene number grows.
        for (int i = 0; i < 5; ++i) {
            engine->commands.panelEditorValue = static_cast<float>(i + 1);
            tick();
        }
        ASSERT_TRUE(shown(109));
        enginetest::host().calls.clear();
        engine->setParameter(closer, 1.0f);
        tick();
        EXPECT_FALSE(shown(109)) << closer;
        EXPECT_EQ(ed->visibleKeyMask[0], 1u) << closer;
        EXPECT_EQ(maskReports(), (std::vector<std::pair<int, VstIntPtr>>{{1, 0}})) << closer;
        EXPECT_FALSE(about->isVisible()) << closer;
    }

    // With bit 0 clear the switch leaves bit 1 clear, and the views stay hidden.
    ed->visibleKeyMask[0] = 0;
    enginetest::host().calls.clear();
    engine->setParameter(kCmdPanelSwitch, 1.0f);
    EXPECT_EQ(ed->visibleKeyMask[0], 0u);
    EXPECT_TRUE(maskReports().empty());
    EXPECT_FALSE(about->isVisible());
    ed->visibleKeyMask[0] = 1;
    engine->setParameter(kCmdPanelSwitch, 0.0f);

    // Mod Warp moves containers 92 and 93, never the About panel.
    for (float warp : {1.0f, 0.0f}) {
        engine->setParameter(kParamModWarp, warp);
        EXPECT_EQ(box(92)->isVisible(), warp == 1.0f);
        EXPECT_EQ(box(93)->isVisible(), warp == 0.0f);
        EXPECT_FALSE(shown(109));
    }
}

TEST_F(EditorLayout, PagesAndPanelsSurviveCloseAndOpen) {
    open();
    engine->setParameter(kParamSeqPanelOpen, 1.0f);
    orbiterWithSlideAAway();
    const int top80 = frameRect(80).top;
    ASSERT_TRUE(shown(88));
    ed->close();
    open();
    // Hidden at registration already: the mover of the Modulation page holds visibility 0.
    EXPECT_FALSE(box(37)->isVisible());
    EXPECT_TRUE(shown(7));
    EXPECT_TRUE(shown(88));
    EXPECT_EQ(frameRect(80).top, top80);
    EXPECT_EQ(frameRect(95).top, 400 + top80);

    // Now the Modulation page, closed and reopened.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    engine->setParameter(kParamSeqPanelClose, 1.0f);
    tick();
    ed->close();
    open();
    EXPECT_FALSE(box(7)->isVisible());
    EXPECT_FALSE(box(88)->isVisible());
    EXPECT_TRUE(shown(37));
}
