// A long session with the editor open: audio flows through the engine on an audio thread of its
// own while the window refreshes on a manual clock and takes presses, drags, right clicks and
// wheel turns on every page and panel; then close, reopen and close. The sanitizers watch the
// whole run; at the end no engine mover may still hold a view of the deleted windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TQEditorTestSupport.h"
#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/notify/Notify.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Workspace.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQViewContainer.h"
#include "support/EngineHost.h"
#include "vstgui/CBitmap.h"

namespace pv = platform::view;
using VSTGUI::CRect;
using VSTGUI::CView;

namespace {

constexpr double kRate = 44100.0;
constexpr int kTickMs = 30;
constexpr int kBlock = 441;      // three blocks a tick
constexpr int kShortBlock = 64;  // a block while a button is held or a wait is answered

// A playing transport at 120 BPM that moves on with the blocks.
VstTimeInfo& transport() {
    static VstTimeInfo info{};
    return info;
}

VstIntPtr soakHost(AEffect*, int opcode, int, VstIntPtr, void*, float) {
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&transport());
    return 0;
}

class EditorSoak : public ::testing::Test {
protected:
    void SetUp() override {
        editortest::useProductBundle();
        previousClock = platform::runloop::setClock(&clock);
        // A wait of the window's thread for the audio thread (a state copy for an undo step)
        // lets one more block run instead of sleeping.
        previousSleeper = platform::runloop::setSleeper(&sleeper);
        platform::notify::setBackend(&messages);
        platform::dialogs::setBackend(&panels);
        previousOpener = pv::setOpener(&opener);
        transport() = VstTimeInfo{};
        transport().sampleRate = kRate;
        transport().tempo = 120.0;
        transport().flags = 2 | 0x200 | 0x400;  // playing, tempo and position valid

        engine = tqtest::newEngine(soakHost);
        engine->setSampleRate(float(kRate));
        // Record from the transport's beats instead of waiting for a MIDI note.
        engine->setParameter(kParamRecTriggerMode, 0.0f);
        engine->setParameter(kParamSlicePosition, 0.0f);
        engine->setParameter(kParamMidiSlice, 0.0f);
        engine->setParameter(kParamBufferSize, 0.4f);
        in[0].assign(kBlock, 0.0f);
        in[1].assign(kBlock, 0.0f);
        out[0].assign(kBlock, 0.0f);
        out[1].assign(kBlock, 0.0f);
        ed = engine->uniEditor;
    }
    void TearDown() override {
        if (ed && ed->isOpen())
            ed->close();
        engine.reset();
        platform::runloop::mainQueue().drain();
        pv::setOpener(previousOpener);
        platform::dialogs::setBackend(nullptr);
        platform::notify::setBackend(nullptr);
        platform::runloop::setSleeper(previousSleeper);
        platform::runloop::setClock(previousClock);
    }

    void open() {
        host = std::make_unique<pv::HostView>(1, 1);
        host->setWantsLayer(true);
        ASSERT_TRUE(ed->open(host.get(), nullptr));
        ERect* size = nullptr;
        ASSERT_TRUE(ed->getRect(&size));
        host->setFrame({0, 0, double(size->right - size->left), double(size->bottom - size->top)});
        injector = std::make_unique<pv::EventInjector>(*host);
        platform::runloop::mainQueue().drain();
    }
    void close() {
        ed->close();
        platform::runloop::mainQueue().drain();
        injector.reset();
        host.reset();
    }

    // Blocks on an audio thread of its own, as the host's audio thread runs them.
    void blocks(int n, int frames = kBlock) {
        std::thread audio([this, n, frames] {
            for (int b = 0; b < n; ++b)
                block(frames);
        });
        audio.join();
    }
    // One period of the host's timer: the period's audio, then the refresh.
    void tick() {
        blocks(3);
        clock.skip(kTickMs);
        ed->idle();
        platform::runloop::mainQueue().drain();
        ++ticks;
    }
    void block(int frames) {
        // Plucked tones over a little noise: the recorder and the grains have something to show.
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = double(frame) / kRate;
            const double note = std::fmod(t, 0.5);
            const double pitch = 220.0 * std::pow(2.0, double((frame / 22050) % 7) / 12.0);
            noise = noise * 1664525u + 1013904223u;
            const float v = float(0.4 * std::exp(-6.0 * note) * std::sin(2.0 * M_PI * pitch * t) +
                                  0.02 * (double(noise >> 8) / double(1u << 24) - 0.5));
            in[0][i] = v;
            in[1][i] = -v;
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        engine->processReplacing(inputs, outputs, frames);
        for (const auto& channel : out)
            for (int i = 0; i < frames; ++i)
                finite = finite && std::isfinite(channel[std::size_t(i)]);
        transport().ppqPos += frames * transport().tempo / (60.0 * kRate);
        transport().samplePos += frames;
    }

    // Design pixels to the host view's window points.
    pv::Point at(double x, double y) const {
        const double scale = host->frame().width / double(TQUniClientEditor::kDesignWidth);
        return {x * scale, y * scale};
    }
    bool shown(const CView* v) const {
        for (; v && v != ed->tqFrame; v = v->getParentView())
            if (!v->isVisible())
                return false;
        return v == ed->tqFrame;
    }
    bool shownBox(int n) const { return shown(ed->container(n)); }
    // The shown controls that take the mouse, but for the ones that switch pages and panels:
    // each page keeps its page while its gestures run.
    std::vector<TQControl*> targets() const {
        static const std::set<long> navigation = {236, 240, 266, 268, 280, 281, 282, 285,    294,
                                                  300, 332, 509, 513, 520, 522, 523, 1000000};
        std::vector<TQControl*> out;
        for (TQControl* c : ed->tqFrame->controls) {
            if (dynamic_cast<TQViewContainer*>(c) || navigation.count(c->getTag()) || !c->getMouseEnabled() ||
                !shown(c))
                continue;
            const CRect& r = c->getViewSize();
            const double x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            if (x > 0 && y > 0 && x < TQUniClientEditor::kDesignWidth && y < TQUniClientEditor::kDesignHeight)
                out.push_back(c);
        }
        return out;
    }
    // A press, a drag away and back, the release and two wheel steps at the control's centre;
    // every fifth one is a right click (the learn menu where there is one) and a click after it.
    // Blocks run while the button is held, as they would during a hand's gesture.
    void gesture(TQControl* c, int n) {
        const CRect r = c->getViewSize();  // where it is now: an earlier gesture may have moved it
        const double x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        if (n % 5 == 4) {
            injector->mouseDown(at(x, y), 1);
            blocks(1, kShortBlock);
            injector->mouseUp(at(x, y), 1);
            injector->mouseDown(at(x + 4, y + 4), 0);
            blocks(1, kShortBlock);
            injector->mouseUp(at(x + 4, y + 4), 0);
            return;
        }
        injector->mouseDown(at(x, y), 0, 0, n % 7 == 3 ? 2 : 1);
        blocks(1, kShortBlock);
        injector->mouseMove(at(x + 14, y - 20));
        injector->mouseMove(at(x + 40, y - 60));
        blocks(1, kShortBlock);
        injector->mouseMove(at(x - 8, y + 12));
        injector->mouseUp(at(x - 8, y + 12), 0);
        injector->scrollWheel(at(x, y), 0.0, 1.0);
        injector->scrollWheel(at(x, y), 0.0, -2.0, n % 3 == 0 ? (unsigned long)pv::kShiftKeyMask : 0ul);
    }
    // The page's gestures spread over its ticks.
    void runPage(const char* page, int pageTicks) {
        const std::vector<TQControl*> all = targets();
        EXPECT_GT(all.size(), 10u) << page;
        std::size_t next = 0;
        for (int t = 0; t < pageTicks; ++t) {
            const std::size_t until = all.size() * std::size_t(t + 1) / std::size_t(pageTicks);
            for (; next < until; ++next) {
                // A gesture may have closed the control's page; it then lands on what lies there.
                gesture(all[next], int(gestures++));
            }
            tick();
        }
    }
    void settle(int n = 15) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    // A click of the window, after a click beside any list left open by the last gesture. The
    // engine takes a press between two blocks, so a block runs while the button is down.
    void click(double x, double y) {
        if (ed->tqFrame->getModalControl()) {
            injector->mouseDown(at(2, 1360), 0);
            injector->mouseUp(at(2, 1360), 0);
        }
        ASSERT_EQ(ed->tqFrame->getModalControl(), nullptr);
        injector->mouseDown(at(x, y), 0);
        blocks(1, kShortBlock);
        injector->mouseUp(at(x, y), 0);
    }
    void press(int tag) {
        engine->setParameter(tag, 1.0f);
        engine->setParameter(tag, 0.0f);
    }

    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previousClock = nullptr;
    const std::thread::id window = std::this_thread::get_id();
    platform::runloop::ManualSleeper sleeper{&clock, [this](int64_t) {
                                                 if (std::this_thread::get_id() == window)
                                                     blocks(1, kShortBlock);
                                             }};
    platform::runloop::Sleeper* previousSleeper = nullptr;
    platform::notify::Recorder messages;
    platform::dialogs::Responder panels;
    pv::RecordingOpener opener;
    pv::Opener* previousOpener = nullptr;
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
    std::unique_ptr<pv::HostView> host;
    std::unique_ptr<pv::EventInjector> injector;
    std::vector<float> in[2], out[2];
    int64_t frame = 0;
    uint32_t noise = 1;
    bool finite = true;
    int ticks = 0;
    long gestures = 0;
};

}  // namespace

TEST_F(EditorSoak, EveryPageTakesGesturesWhileAudioRunsAndTheMoversLetGoAfterClose) {
    open();
    settle(5);

    // Orbiter page with the flight path panel.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    engine->setParameter(kParamFlightButtonC, 1.0f);
    settle();
    ASSERT_TRUE(shownBox(7));
    ASSERT_TRUE(shownBox(9));
    runPage("flight path", 30);
    engine->setParameter(kParamFlightButton, 1.0f);
    settle(5);
    ASSERT_FALSE(shownBox(9));
    // The Orbiter page itself, the modulation sources and FX pages slid away.
    if (ed->container(99)->getViewSize().top < 402) {
        press(kParamModPageToggle);
        settle();
    }
    ASSERT_EQ(ed->container(99)->getViewSize().top, 402);
    runPage("Orbiter", 30);
    // The FX page slid in over it, and the grain panel slid down.
    press(kParamModPageToggle);
    settle();
    ASSERT_EQ(ed->container(99)->getViewSize().top, 0);
    runPage("FX", 30);

    // The Modulation page, then the trigger sequencer and Random Assign panels on it.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    settle();
    ASSERT_TRUE(shownBox(37));
    ASSERT_FALSE(shownBox(7));
    runPage("Modulation", 30);
    engine->setParameter(kParamSeqPanelOpen, 1.0f);
    settle();
    ASSERT_TRUE(shownBox(88));
    runPage("trigger sequencer", 30);
    engine->setParameter(kParamSeqPanelClose, 1.0f);
    settle(5);
    click(115, 857);  // the Random Assign button
    settle(5);
    ASSERT_TRUE(shownBox(79));
    runPage("Random Assign", 30);

    // Settings, opened by its header button; About with its animation running.
    click(1961, 41);
    settle(5);
    ASSERT_TRUE(shownBox(106));
    runPage("Settings", 30);
    // The header's undo and preset controls may have closed the panel on the way.
    if (engine->settingsPanelShown != 0.0f)
        click(1961, 41);
    settle(5);
    ASSERT_FALSE(shownBox(106));
    click(190, 39);  // the logo opens About
    settle(5);
    ASSERT_TRUE(shownBox(109));
    ASSERT_EQ(ed->visibleKeyMask[0] & 2u, 2u);
    // Its animation runs: the sprite sheets step on with the refresh.
    std::set<float> frames;
    for (int i = 0; i < 8; ++i) {
        tick();
        frames.insert(engine->state.gui.spriteFrame);
    }
    EXPECT_GT(frames.size(), 3u);
    runPage("About", 30);

    EXPECT_GE(ticks, 300);
    EXPECT_GT(gestures, 500);
    // Undo steps and the header's controls may have closed it on the way: reopen it for the
    // window's next opening.
    if (!shownBox(109)) {
        engine->setParameter(kCmdPanelSwitch, 1.0f);
        settle(2);
    }
    // The engine's movers outlive the window: after a close none may name one of its views.
    const auto moversHolding = [&] {
        int movers = 0, holding = 0;
        engine->state.forEachMover([&](TQControlMover& m) {
            ++movers;
            holding += !m.controls.empty();
        });
        EXPECT_EQ(movers, 85);
        return holding;
    };
    close();
    EXPECT_EQ(moversHolding(), 0);

    // Reopened on the About panel; a few more ticks and gestures, then the last close.
    open();
    EXPECT_TRUE(shownBox(109));
    runPage("About again", 10);
    engine->setParameter(kCmdPanelSwitch, 0.0f);
    settle(5);
    EXPECT_FALSE(shownBox(109));
    close();
    EXPECT_EQ(moversHolding(), 0);
    for (int i = 0; i < 5; ++i)
        tick();  // the engine runs on with the window closed
    EXPECT_TRUE(finite) << "a non-finite output sample";
}
