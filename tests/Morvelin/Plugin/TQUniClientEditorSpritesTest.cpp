// The editor's manual link, sprite views and XY view as the window builds them: what opens the
// manual, the fade of the engine's pixel buffer on the manual clock, and the sprite views'
// counts, arrays, drawing and visibility over the engine's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Workspace.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "gui/TQLinks.h"
#include "gui/TQMouseArea.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQRawBlit.h"
#include "gui/TQViewContainer.h"
#include "gui/TQXYDraw.h"
#include "support/TestEnv.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

namespace fs = std::filesystem;
namespace pr = platform::runloop;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

using editortest::useProductBundle;

// The manual clock for a test's duration; installed before the window opens, so that the views
// stamp their times on it.
using guitest::ManualTime;

// What comes before the engine: the manual clock (so that the views stamp their times on it)
// and the application name.
struct BeforeTheEngine {
    ManualTime time;
    BeforeTheEngine() { TQLIB::setApplicationName("Morvelin"); }
};
// The open window and its controls by tag.
struct OpenEditor : BeforeTheEngine, editortest::OpenEditor {
    TQControl* control(int tag) const { return editortest::findControl<TQControl>(ed, tag); }
};

CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// r moved by the top-left corner of a container.
CRect within(CRect r, const CRect& box) {
    r.left += box.left;
    r.right += box.left;
    r.top += box.top;
    r.bottom += box.top;
    return r;
}

uint8_t byteOf(uint32_t word, int n) {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    return b[n];
}

}  // namespace

// ---- the manual link ----

TEST(EditorManualLink, OpensTheManualFolderOnAReleaseInsideOnly) {
    platform::view::RecordingOpener opener;
    platform::view::setOpener(&opener);
    const fs::path install = tqtest::makeTempDir("manual");
    fs::create_directories(install / "Manual");
    {
        OpenEditor w;
        TQRegistry("Morvelin").setkeyvalue("installpath", install.c_str());
        auto* link = dynamic_cast<TQLocalLink*>(w.control(524));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(w.ed->manualLink, link);
        VSTGUI::CBitmap* face = w.ed->getBmp(tqBitmapId("BTN Settings Open Manual.png"));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(link->getBackground(), face);
        EXPECT_EQ(link->overBitmap, face);
        EXPECT_EQ(link->overFlag, 0);
        EXPECT_EQ(link->getPath(), "");
        EXPECT_EQ(link->visibilityBit, 0);
        EXPECT_EQ(link->getViewSize(), within(CRect{258, 912, 308, 978}, w.ed->container(107)->getViewSize()));

        const CRect r = link->getViewSize();
        CPoint in = centre(r);
        CPoint out(r.right + 10, r.bottom + 10);
        EXPECT_EQ(link->onMouseDown(in, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
        EXPECT_TRUE(link->isPressed());
        EXPECT_EQ(link->onMouseUp(out, 0, 0), VSTGUI::kMouseNotHandled);
        EXPECT_FALSE(link->isPressed());
        EXPECT_TRUE(opener.runs().empty()) << "a release outside opens nothing";

        link->onMouseDown(in, VSTGUI::kMouseLeft, 0);
        CPoint edge(r.right, r.bottom);
        EXPECT_EQ(link->onMouseUp(edge, 0, 0), VSTGUI::kMouseHandledNoTracking);
        const auto runs = opener.runs();
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].size(), 2u);
        EXPECT_EQ(runs[0][0], "xdg-open");
        const std::string& url = runs[0][1];
        EXPECT_EQ(url.rfind("file://", 0), 0u);
        EXPECT_EQ(url.substr(url.size() - 8), "/Manual/");
    }
    platform::view::setOpener(nullptr);
}

// ---- the XY view ----

TEST(EditorXYView, ShowsTheEnginesBufferAndFadesItAtMost4TimesASecond) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    auto* xy = dynamic_cast<TQXYDraw*>(w.control(557));
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(w.ed->xyView, xy);
    TQRawBlit& blit = e.state.display.xyPixels;
    EXPECT_EQ(xy->rawBlit, &blit);
    EXPECT_EQ(xy->fadeCell, &e.state.display.xyFade);
    EXPECT_EQ(*xy->fadeCell, 0.94f);
    ASSERT_NE(xy->colorCell, nullptr);
    EXPECT_EQ(*xy->colorCell, (VSTGUI::CColor{26, 26, 26, 0}));
    EXPECT_TRUE(xy->circle);
    EXPECT_EQ(blit.width, 168);
    EXPECT_EQ(blit.height, 166);
    EXPECT_EQ(xy->getViewSize(), within(CRect{1806, 862, 1972, 1028}, w.ed->container(8)->getViewSize()));

    // No memory until the first drawing, which hands the engine's memory to the buffer.
    EXPECT_EQ(blit.pixels, nullptr);
    EXPECT_FALSE(e.feed.pixelsShown.load());
    VSTGUI::COffscreenContext screen{nullptr, 2002, 1362, VSTGUI::kBlackCColor};
    xy->draw(&screen);
    ASSERT_EQ(blit.pixels, e.feed.pixels);
    EXPECT_TRUE(e.feed.pixelsShown.load()) << "the engine plots from now on";

    auto at = [&](long x, long y) -> uint32_t& { return blit.pixels[y * blit.width + x]; };
    at(84, 83) = 0xffffffffu;  // inside the circle region
    at(60, 60) = 0x01010101u;
    at(0, 0) = 0xffffff00u;  // outside it, with a first byte of 0
    auto pass = [&](int64_t ms) {
        w.time.clock.skip(ms);
        xy->update(&screen);
    };
    pass(250);  // 250 ms after the window opened: no fade yet
    EXPECT_EQ(at(84, 83), 0xffffffffu);
    pass(1);
    EXPECT_EQ(at(84, 83), 0xeeeeeeeeu) << "255 x 239 / 256 = 238";
    EXPECT_EQ(at(60, 60), 0u) << "1 x 239 / 256 = 0";
    EXPECT_EQ(at(0, 0), 0xffffff00u) << "the corner lies outside the circle";
    pass(250);
    EXPECT_EQ(at(84, 83), 0xeeeeeeeeu);
    pass(1);
    EXPECT_EQ(byteOf(at(84, 83), 0), 238 * 239 / 256);
    // A lit first byte dims the whole buffer by 25/256 at every fade.
    at(0, 0) = 0xffffffffu;
    const uint32_t centre = at(84, 83);
    pass(251);
    EXPECT_EQ(byteOf(at(0, 0), 3), 255 * 25 / 256);
    EXPECT_EQ(byteOf(at(84, 83), 3), (byteOf(centre, 3) * 239 / 256) * 25 / 256);
    std::memset(e.feed.pixels, 0, sizeof e.feed.pixels);
}

// ---- the sprite views ----

namespace {

TQPolyObjectView* spriteView(const OpenEditor& w, int tag) { return dynamic_cast<TQPolyObjectView*>(w.control(tag)); }

// A pass of the refresh over one view.
void refresh(TQPolyObjectView* v) {
    v->setDirty(false);
    v->update(nullptr);
}

}  // namespace

TEST(EditorSpriteViews, ThirtyOneViewsReadTheirCountsAndArraysAndNeverTheMouse) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    const std::vector<int> offscreen = {530, 535, 537, 538, 539, 540, 541, 542};
    for (int tag = 526; tag <= 556; ++tag) {
        TQPolyObjectView* v = spriteView(w, tag);
        ASSERT_NE(v, nullptr) << tag;
        EXPECT_EQ(w.ed->spriteViews[tag - 526], v) << tag;
        EXPECT_FALSE(v->getMouseEnabled()) << tag;
        EXPECT_FALSE(v->drawBackground) << tag;
        EXPECT_EQ(v->getBackground(), nullptr) << tag;
        EXPECT_FALSE(v->getTransparency()) << tag;
        EXPECT_EQ(v->color, (VSTGUI::CColor{0, 0, 0, 255})) << tag;
        EXPECT_EQ(v->visibilityBit, tag == 555 ? 1 : 0) << tag;
        EXPECT_EQ(v->target != nullptr, std::count(offscreen.begin(), offscreen.end(), tag) == 1) << tag;
        // Every view passes the guard, and no bound array is shorter than its count.
        ASSERT_NE(v->countSource, nullptr) << tag;
        const int32_t n = static_cast<int32_t>(*v->countSource);
        EXPECT_EQ(v->objectCount, n) << tag;
        for (int a = 0; a < kPolyAttributes; ++a) {
            if (v->attributes[a]) {
                EXPECT_GE(v->attributeLengths[a], n) << tag << " attribute " << a;
            }
            if (v->attributes[a] == e.silence) {
                EXPECT_EQ(v->attributeLengths[a], 630) << tag;
            }
        }
        // Sprite views never take a press, even on one of their objects.
        for (int32_t i = 0; i < n && i < 4; ++i) {
            v->setupDrawRects();
            CPoint p = centre(v->objectRects[size_t(i)]);
            EXPECT_EQ(v->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled) << tag;
        }
    }

    // Rows as the window's table gives them: mode, count, sheet, alpha flag, the arrays read on
    // every refresh and those read once.
    struct Row {
        int tag;
        uint32_t mode;
        int count;
        const char* sheet;
        bool alpha;
        std::vector<int> live;
        std::vector<int> once;
    } rows[] = {
        {526, 1, 333, nullptr, false, {kPolyY, kPolyHeight, kPolyRed, kPolyGreen, kPolyBlue}, {kPolyX, kPolyWidth}},
        {529,
         2,
         12,
         "Orb Moon@2x.png",
         false,
         {kPolyX, kPolyY, kPolyWidth, kPolyHeight, kPolyRed, kPolyGreen, kPolyBlue},
         {}},
        {531,
         0,
         1,
         "Orb Orbiter@2x.png",
         false,
         {kPolyX, kPolyY},
         {kPolyWidth, kPolyHeight, kPolySpriteX, kPolySpriteY}},
        {544, 0, 16, "BTN Seq.png", false, {kPolySpriteX}, {kPolyX, kPolyY, kPolyWidth, kPolyHeight, kPolySpriteY}},
        {549,
         0,
         16,
         "FDR Seq Step.png",
         true,
         {kPolyAlpha, kPolySpriteX, kPolySpriteY},
         {kPolyX, kPolyY, kPolyWidth, kPolyHeight}},
        {555,
         0,
         630,
         "Point 4x4 Colors@2x.png",
         false,
         {kPolyX, kPolyY, kPolyWidth, kPolyHeight, kPolySpriteY},
         {kPolySpriteX}},
        {556,
         0,
         127,
         "Point 4x4@2x.png",
         true,
         {kPolyX, kPolyY, kPolyHeight, kPolyAlpha},
         {kPolyWidth, kPolySpriteX, kPolySpriteY}},
    };
    for (const Row& r : rows) {
        TQPolyObjectView* v = spriteView(w, r.tag);
        EXPECT_EQ(v->mode, r.mode) << r.tag;
        EXPECT_EQ(v->objectCount, r.count) << r.tag;
        EXPECT_EQ(v->spriteBitmap, r.sheet ? w.ed->getBmp(1000 + tqbitmaps::rowOf(r.sheet)) : nullptr) << r.tag;
        EXPECT_EQ(v->alphaBlend, r.alpha) << r.tag;
        for (int a = 0; a < kPolyAttributes; ++a) {
            const bool live = std::count(r.live.begin(), r.live.end(), a) == 1;
            const bool once = std::count(r.once.begin(), r.once.end(), a) == 1;
            const float* expected = live                                       ? v->attributes[a]
                                    : once || (r.mode >= 2 && a == kPolyAlpha) ? nullptr
                                                                               : e.silence;
            if (live) {
                EXPECT_NE(v->attributes[a], nullptr) << r.tag << " live " << a;
                EXPECT_NE(v->attributes[a], e.silence) << r.tag << " live " << a;
            }
            EXPECT_EQ(v->attributes[a], expected) << r.tag << " attribute " << a;
        }
    }
    // The engine's own arrays: the harvester's position, the far ends of the dotted orbit lines
    // (the moons' label points the engine publishes, beside the refresh's near ends), the step
    // overview's frames.
    EXPECT_EQ(spriteView(w, 531)->attributes[kPolyX], e.state.orbit.rx.data);
    EXPECT_EQ(spriteView(w, 534)->attributes[kPolyX], e.state.gui.moonLabels.x);
    EXPECT_EQ(spriteView(w, 534)->attributes[kPolyWidth], e.orbiter.displayLabelX);
    EXPECT_EQ(spriteView(w, 534)->attributes[kPolyHeight], e.orbiter.displayLabelY);
    EXPECT_EQ(spriteView(w, 531)->attributes[kPolyY], e.state.orbit.ry.data);
    EXPECT_EQ(spriteView(w, 544)->attributes[kPolySpriteX], e.sequencer.markerDisplay);
    EXPECT_EQ(spriteView(w, 553)->countSource, &e.state.gui.overviewColumns.count);
    EXPECT_EQ(spriteView(w, 533)->countSource, &e.state.gui.moonPhaseDots.count);
}

TEST(EditorSpriteViews, ObjectsSitOnTheBottomLeftAndFollowLiveArraysOnly) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    // The harvester at (0, 0) sits on the view's bottom-left corner; y grows upward.
    TQPolyObjectView* harvester = spriteView(w, 531);
    e.state.orbit.rx.data[0] = 0.0f;
    e.state.orbit.ry.data[0] = 0.0f;
    refresh(harvester);
    EXPECT_TRUE(harvester->isDirty());
    harvester->setupDrawRects();
    const CRect& v = harvester->getViewSize();
    EXPECT_EQ(harvester->objectRects[0], (CRect{v.left, v.bottom - 98, v.left + 98, v.bottom}));
    e.state.orbit.ry.data[0] = 10.9f;
    refresh(harvester);
    harvester->setupDrawRects();
    EXPECT_EQ(harvester->objectRects[0].bottom, v.bottom - 10) << "integer pixels";
    // Its size was read once: a later change of the cell never reaches the view.
    e.state.sprites.harvesterWidth[0] = 40.0f;
    e.state.orbit.rx.data[0] = 5.0f;
    refresh(harvester);
    EXPECT_EQ(harvester->cached(kPolyWidth, 0), 98);
    EXPECT_EQ(harvester->cached(kPolyX, 0), 5);
    e.state.sprites.harvesterWidth[0] = 98.0f;

    // A negative height is normalised: the bar extends downward from its base.
    TQPolyObjectView* bars = spriteView(w, 545);
    TQPolyCells<16>& cells = e.state.gui.stepBarsB;
    cells.height[0] = -20.0f;
    refresh(bars);
    bars->setupDrawRects();
    const CRect& b = bars->getViewSize();
    const CRect& r = bars->objectRects[0];
    EXPECT_EQ(r.top, b.bottom - bars->cached(kPolyY, 0));
    EXPECT_EQ(r.bottom, r.top + 20);
    cells.height[0] = 0.0f;
}

TEST(EditorSpriteViews, ACountThatDropsDrawsFewerObjectsAndKeepsItsCopies) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    TQPolyObjectView* dots = spriteView(w, 533);
    TQPolyCells<12>& cells = e.state.gui.moonPhaseDots;
    ASSERT_EQ(dots->objectCount, 12);
    cells.count = 3.0f;
    cells.x[1] += 2.0f;
    refresh(dots);
    EXPECT_EQ(dots->objectCount, 3);
    EXPECT_TRUE(dots->isDirty());
    EXPECT_EQ(dots->attributeCache[kPolyX].size(), 12u) << "the copies keep their size";
    EXPECT_EQ(dots->cached(kPolyX, 1), static_cast<int32_t>(cells.x[1]));
    cells.count = 12.0f;
}

TEST(EditorSpriteViews, ColoursAndAlphasTakeTheLowByteInDirectDrawing) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    // Sizes are read once, when the window opens: set them and open the window again.
    TQPolyCells<16>& c = e.state.gui.stepBarsB;
    c.width[0] = 12.0f;
    c.y[0] = 10.0f;
    TQPolyCells<64>& d = e.state.gui.grainVoices;
    d.width[0] = 17.0f;
    d.height[0] = 17.0f;
    w.ed->close();
    ASSERT_TRUE(w.ed->open(&w.host, nullptr));
    VSTGUI::COffscreenContext screen{nullptr, 2002, 1362, VSTGUI::kBlackCColor};
    const auto* px = static_cast<const uint32_t*>(screen.getPixels());
    auto pixel = [&](CPoint p) { return px[p.y * 2002 + p.x]; };

    // A step bar with a red of 300 shows red 44.
    TQPolyObjectView* bars = spriteView(w, 545);
    c.height[0] = 30.0f;
    c.red[0] = 300.0f;
    c.green[0] = 1.0f;
    c.blue[0] = 255.0f;
    refresh(bars);
    bars->draw(&screen);
    bars->setupDrawRects();
    ASSERT_FALSE(bars->objectRects[0].isEmpty());
    EXPECT_EQ(pixel(centre(bars->objectRects[0])), 0xff2c01ffu);

    // A pan dot with an alpha of 256 blends as 0; with 255 it shows.
    TQPolyObjectView* pan = spriteView(w, 528);
    d.x[0] = 60.0f;
    d.y[0] = 60.0f;
    d.alpha[0] = 256.0f;
    refresh(pan);
    pan->setupDrawRects();
    const CPoint dot = centre(pan->objectRects[0]);
    pan->draw(&screen);
    EXPECT_EQ(pixel(dot), 0xff000000u);
    d.alpha[0] = 255.0f;
    refresh(pan);
    pan->draw(&screen);
    EXPECT_NE(pixel(dot), 0xff000000u);
}

TEST(EditorSpriteViews, TheAboutPanelsPointsFollowTheirBitsAndPressesReachTheAreaBeneath) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    TQPolyObjectView* coloured = spriteView(w, 555);
    TQPolyObjectView* plain = spriteView(w, 556);
    ed.visibleKeyMask[0] = 1u;
    EXPECT_FALSE(coloured->isVisible());
    EXPECT_TRUE(plain->isVisible());
    ed.visibleKeyMask[0] = 3u;
    EXPECT_TRUE(coloured->isVisible());
    ed.visibleKeyMask[0] = 1u;

    // A press on the harvester's sprite in the Orbiter page goes to the orbit display's area.
    TQUniClient& e = *w.engine;
    TQPolyObjectView* harvester = spriteView(w, 531);
    harvester->setupDrawRects();
    CPoint p = centre(harvester->objectRects[0]);
    for (int n : {7, 8})
        ed.container(n)->setVisible(true);
    ed.container(9)->setVisible(false);  // the flight page lies above the orbit display
    EXPECT_EQ(ed.container(8)->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
    EXPECT_EQ(e.orbiter.mouseButton, 1.0f);
    ed.container(8)->onMouseUp(p, 0, 0);
}

TEST(EditorSpriteViews, EverySlotSpriteLiesOnItsSlotsClickSurface) {
    OpenEditor o;
    ASSERT_TRUE(o.ed->isOpen());
    // Each view's objects (one per slot, as wide and high as a cell of its sheet when shown) and
    // the click surface of its row: the enable switches (22..33), the amount knobs (34..45) and
    // the source menus' mouse areas (496..507). The disabled-slot shading covers the slot: its
    // centre lies on the knob. Every object is centred on its slot's column, the middle of the
    // slot's mouse areas (470..481); the layout stands the knobs of slots 9, 10 and 12 two pixels
    // right of it (at 1288, 1384 and 1656 against 1286, 1382 and 1654).
    struct Case {
        int tag;
        int surface;  // tag of slot 1's surface
        int cellWidth, cellHeight;
    } const cases[] = {
        {535, 22, 50, 50}, {536, 22, 34, 34},  {537, 34, 66, 34},
        {538, 34, 34, 34}, {539, 496, 34, 34}, {543, 34, 98, 264},
    };
    for (const Case& c : cases) {
        auto* v = dynamic_cast<TQPolyObjectView*>(o.control(c.tag));
        ASSERT_NE(v, nullptr) << c.tag;
        ASSERT_EQ(v->objectCount, 12) << c.tag;
        const CRect& box = v->getViewSize();
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(testing::Message() << "view " << c.tag << ", slot " << k + 1);
            const CRect& column = o.control(470 + k)->getViewSize();
            const CRect& surface = o.control(c.surface + k)->getViewSize();
            // x from the left, y upwards from the bottom (a fader's y is its position).
            const double x = box.left + v->cached(kPolyX, k) + c.cellWidth / 2.0;
            const double y = box.bottom - v->cached(kPolyY, k) - c.cellHeight / 2.0;
            EXPECT_EQ(x, (column.left + column.right) / 2.0);
            EXPECT_TRUE(surface.left <= x && x <= surface.right && surface.top <= y && y <= surface.bottom)
                << "centre " << x << ", " << y;
        }
    }
}
