// The engine's pixel view shared between threads: the audio thread plots its gliding points into
// the pixel words while the editor's view fades and draws the same words, with no lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/runloop/Clock.h"
#include "TQEngineRender.h"
#include "gui/TQRawBlit.h"
#include "gui/TQXYDraw.h"
#include "vstgui/COffscreenContext.h"

TEST(UniClientPixelViewThreads, TheWriterRunsBesideTheViewsFadeAndDraw) {
    platform::runloop::ManualClock clock(1000);
    platform::runloop::setClock(&clock);
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    for (int p = 0; p < TQEditorFeed::kPoints; ++p) {
        e.feed.targetX[p] = 10.0f + 13.0f * (float)p;
        e.feed.targetY[p] = 160.0f - 12.0f * (float)p;
    }
    e.attachPixelView();
    float fade = 0.94f;
    VSTGUI::CColor colour = VSTGUI::kWhiteCColor;
    TQXYDraw view(VSTGUI::CRect{0, 0, 166, 166}, nullptr, 557, nullptr);
    view.initalize(&e.state.display.xyPixels, &colour, &fade, true);
    VSTGUI::COffscreenContext screen(nullptr, 166, 166, VSTGUI::kBlackCColor);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_acquire)) {
            r.run(64);
            blocks.fetch_add(1, std::memory_order_release);
        }
    });
    for (int pass = 0; pass < 300 || blocks.load(std::memory_order_acquire) < 20; ++pass) {
        clock.skip(pass % 3 == 0 ? 251 : 60);
        view.update(&screen);
        view.draw(&screen);
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    // Something was plotted and shown: the view's image holds lit pixels.
    view.draw(&screen);
    const auto* shown = static_cast<const uint32_t*>(screen.getPixels());
    int lit = 0;
    for (int i = 0; i < 166 * 166; ++i)
        lit += (shown[i] & 0x00ffffffu) != 0;
    EXPECT_GT(lit, 0);
    platform::runloop::setClock(nullptr);
}
