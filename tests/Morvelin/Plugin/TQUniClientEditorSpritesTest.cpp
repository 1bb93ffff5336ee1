// The editor's manual link, sprite views and XY view as the window builds them: what opens the
// manual, the fade of the engine's pixel buffer on the manual clock, and (below) the sprite views'
// bindings to the engine's arrays.
#include <gtest/gtest.h>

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
#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"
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

void useProductBundle() {
    static platform::graphics::Bundle bundle(MORVELIN_RESOURCES_DIR);
    VSTGUI::gBundleRef = &bundle;
}

// The manual clock for a test's duration; installed before the window opens, so that the views
// stamp their times on it.
struct ManualTime {
    pr::ManualClock clock{10000, 1700000000000};
    pr::ManualSleeper sleeper{&clock};
    ManualTime() {
        pr::setClock(&clock);
        pr::setSleeper(&sleeper);
    }
    ~ManualTime() {
        pr::setClock(nullptr);
        pr::setSleeper(nullptr);
    }
};

// An engine with its editor open in a host view of the window's size.
struct OpenEditor {
    ManualTime time;
    platform::view::HostView host{2002, 1362};
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;

    OpenEditor() {
        useProductBundle();
        TQLIB::setApplicationName("Morvelin");
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        EXPECT_TRUE(ed->open(&host, nullptr));
    }
    ~OpenEditor() {
        if (ed->isOpen())
            ed->close();
    }
    TQControl* control(int tag) const {
        for (TQControl* c : ed->tqFrame->controls)
            if (c->getTag() == tag)
                return c;
        return nullptr;
    }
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
