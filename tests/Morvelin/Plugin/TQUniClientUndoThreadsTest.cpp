// The undo history between threads: the editor's knob takes undo steps on the main thread while the
// header's Undo and Redo, sent through the engine's parameters, reach the audio thread with the
// blocks and MIDI program changes load presets on the worker. Run under ThreadSanitizer by
// scripts/test-tsan for MORVELIN_RACE_SECONDS, briefly in the normal suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "TQEditorTestSupport.h"
#include "TQEngineRender.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQRegistry.h"
#include "gui/TQKnob.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

using tqtest::programChange;

// Three programs in the "Midi Programs" bank, each with a Density of its own.
void makeProgramBank() {
    auto maker = tqtest::newEngine();
    char rootText[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
    const fs::path bank = fs::path(rootText) / "Midi Programs";
    fs::create_directories(bank);
    for (int k = 0; k < 3; ++k) {
        maker->setParameter(kParamDensity, 0.2f + 0.3f * float(k));
        maker->setParameter(kParamDryWet, 0.1f * float(k + 1));
        void* data = nullptr;
        const int size = maker->getChunk(&data, false);
        ASSERT_GT(size, 40);
        tqtest::writeFile(bank / ("p" + std::to_string(k) + ".tqpe"),
                          std::string(static_cast<const char*>(data), size_t(size)));
    }
}

}  // namespace

// Round after round on the main thread: the Dry Wet knob pressed and dragged (an undo step, then the
// new value), Undo, Redo, and the knob again. In every other round each step waits until the engine
// has carried it out and the value is checked: the undo gives back the value the knob had before the
// press, the redo the value it was dragged to. In the rounds between, the four follow each other at
// once. Dry Wet is isolated, so the program changes that load beside leave it alone and every value
// is exact. Under ThreadSanitizer any access of the history from two threads is a report.
TEST(UndoThreads, KnobUndoRedoAndKnobAgainBesideBlocksAndProgramChanges) {
    editortest::useProductBundle();
    makeProgramBank();
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    // Control blocks the audio thread has run (skipped blocks run none).
    std::atomic<int> controlBlocks{0};
    e.proc.controlObserver = [](void* user, int32_t) {
        static_cast<std::atomic<int>*>(user)->fetch_add(1, std::memory_order_relaxed);
    };
    e.proc.observerUser = &controlBlocks;
    e.ignoreProgramChange = 0.0f;
    ASSERT_GE(e.bankManager->bankCount.load(), 1u);
    e.setParameter(kCmdDryWetIsolate, 1.0f);
    TQUniClientEditor& ed = *e.uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    auto* knob = editortest::findControl<TQKnob>(&ed, kParamDryWet);
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->undoMode, 1u);

    // The audio thread: blocks, and a program change now and then while none is loading.
    std::atomic<bool> stop{false};
    std::atomic<int> programs{0};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 32 == 31 && e.workerState.load() == 0) {
                programChange(e, i / 32 % 3);
                ++programs;
            }
            r.run(256, 256);
        }
    });
    // The main thread's own loop: its queue, the editor's refresh.
    auto serve = [&] {
        platform::runloop::mainQueue().drain();
        ed.idle();
    };
    // Until what was sent so far has been applied by a block and the undo steps it asked for have
    // been taken here, and then what those steps sent has been applied too.
    auto settle = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            if (!tqtest::waitUntil([&] {
                    serve();
                    return e.parameterQueue.pending() == 0;
                }))
                return false;
            const int at = controlBlocks.load(std::memory_order_relaxed);
            if (!tqtest::waitUntil([&] {
                    serve();
                    return controlBlocks.load(std::memory_order_relaxed) > at;
                }))
                return false;
            serve();
        }
        return true;
    };
    auto press = [&](int command) {
        e.setParameter(command, 1.0f);
        e.setParameter(command, 0.0f);
    };
    // A press at the knob's centre, a drag of dy pixels (up is positive) and the release.
    auto drag = [&](int dy) {
        const VSTGUI::CRect& box = knob->getViewSize();
        VSTGUI::CPoint at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        knob->onMouseDown(at, VSTGUI::kMouseLeft, 0);
        for (int k = 1; k <= 4; ++k) {
            VSTGUI::CPoint to{at.x, at.y - dy * k / 4};
            knob->onMouseMoved(to, VSTGUI::kMouseLeft, 0);
        }
        VSTGUI::CPoint end{at.x, at.y - dy};
        knob->onMouseUp(end, VSTGUI::kMouseLeft, 0);
        return e.getParameter(kParamDryWet);
    };
    auto dryWet = [&] { return e.storedValue(kParamDryWet); };
    TQUndoManager& undo = e.undoManager;

    int rounds = 0, checked = 0, loadsSeen = 0;
    float density = e.getParameter(kParamDensity);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    const auto most = least + std::chrono::seconds(60);
    for (; !::testing::Test::HasFailure(); ++rounds) {
        const auto ran = Clock::now() - start;
        if (ran >= most || (ran >= least && rounds >= 20 && loadsSeen > 3))
            break;
        ASSERT_TRUE(settle());
        // A program change that loaded shows in Density, which each program sets.
        if (e.getParameter(kParamDensity) != density) {
            density = e.getParameter(kParamDensity);
            ++loadsSeen;
        }
        const float before = dryWet();
        const int dy = before < 0.5f ? 40 + rounds % 50 : -(40 + rounds % 50);
        if (rounds % 2 == 1) {
            // At once: knob, Undo, Redo, knob.
            const float dragged = drag(dy);
            press(kCmdUndo);
            press(kCmdRedo);
            const float again = drag(-dy / 2);
            const uint64_t position = undo.getPosition();
            ASSERT_TRUE(settle());
            // Whether the steps came before or after the second press, the last value stands, and
            // an undo gives back the first drag's.
            EXPECT_EQ(undo.getPosition(), position) << "round " << rounds;
            EXPECT_EQ(dryWet(), again) << "round " << rounds;
            press(kCmdUndo);
            ASSERT_TRUE(settle());
            EXPECT_EQ(undo.getPosition(), position - 1) << "round " << rounds;
            EXPECT_EQ(dryWet(), dragged) << "round " << rounds;
            press(kCmdRedo);
            ASSERT_TRUE(settle());
            EXPECT_EQ(undo.getPosition(), position) << "round " << rounds;
            EXPECT_EQ(dryWet(), again) << "round " << rounds;
            continue;
        }
        // Step by step, each carried out before the next.
        drag(dy);
        const uint64_t position = undo.getPosition();
        ASSERT_TRUE(settle());
        const float dragged = dryWet();
        ASSERT_NE(dragged, before);
        press(kCmdUndo);
        ASSERT_TRUE(settle());
        EXPECT_EQ(undo.getPosition(), position - 1) << "round " << rounds;
        EXPECT_EQ(dryWet(), before) << "round " << rounds;
        press(kCmdRedo);
        ASSERT_TRUE(settle());
        EXPECT_EQ(undo.getPosition(), position) << "round " << rounds;
        EXPECT_EQ(dryWet(), dragged) << "round " << rounds;
        drag(-dy / 2);
        EXPECT_EQ(undo.getPosition(), std::min<uint64_t>(position + 1, 99));
        ++checked;
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
    platform::runloop::mainQueue().drain();
    ed.close();
    std::printf("%d rounds (%d checked step by step), %d control blocks, %d program changes sent, %d loads seen\n",
                rounds, checked, controlBlocks.load(), programs.load(), loadsSeen);
    EXPECT_GE(rounds, 20);
    EXPECT_GT(loadsSeen, 3);
}
