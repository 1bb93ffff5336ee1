// The keyboard's note buffer between the GUI thread, which presses, slides and releases keys with
// two touches, and an engine thread that takes the notes every 3 ms. Run under the sanitizers and
// ThreadSanitizer (scripts/test-tsan).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "KeyboardFixture.h"
#include "support/Wait.h"
#include "Platform/runloop/Sleeper.h"
#include "models/views/TQKeyboardView.h"

using namespace VSTGUI;

namespace {

// The bitmap keyboard of the fixture, playing into its buffer.
TQKeyboardView* keyboardOf(keyboardtest::Keys& k) {
    auto* view = new TQKeyboardView({0, 0, 280, 100}, nullptr, 1, k.frame, false);
    for (int i = 0; i < 3; ++i)
        view->whiteKeys[i] = k.white[i];
    view->blackKey = k.black;
    for (int i = 0; i < 5; ++i)
        view->blackKeys[i] = keyboardtest::kBlackKeys[i];
    view->baseNote = &k.base;
    view->noteBuffer = &k.buffer;
    k.frame->addView(view);
    return view;
}

}  // namespace

TEST(KeyboardThreads, EveryNoteStartedByTheTouchesEnds) {
    keyboardtest::Keys k;
    TQKeyboardView* view = keyboardOf(k);
    // The writer waits for the engine in real 1 ms sleeps.
    platform::runloop::Sleeper* manual = platform::runloop::setSleeper(nullptr);

    // The engine's own view of what sounds, from the calls it gets.
    std::array<int, 128> sounding{};
    long started = 0;
    std::atomic<long> passes{0};
    auto pass = [&] {
        const bool ok = k.buffer.consume(
            [&](int note, int) {
                sounding[std::size_t(note)] = 1;
                ++started;
            },
            [&](int note) { sounding[std::size_t(note)] = 0; });
        if (ok)
            ++passes;
    };
    std::atomic<bool> done{false};
    std::thread engine([&] {
        while (!done.load()) {
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });

    auto at = [](CCoord x, CCoord y) { return CPoint{x, y}; };
    // The GUI goes on once the engine made another pass, so that the two meet in every round.
    auto nextPass = [&] {
        const long seen = passes.load();
        while (passes.load() == seen)
            std::this_thread::yield();
    };
    for (int round = 0; round < 200; ++round) {
        const CCoord x0 = CCoord((round * 37) % 270 + 3), x1 = CCoord((round * 53 + 100) % 270 + 3);
        const CCoord y = CCoord(20 + round % 70);
        CPoint p = at(x0, y);
        view->onMouseDown(p, kMouseLeft, 0);
        p = at(x1, 90);
        view->onMouseDown(p, kMouseLeft, 1);
        if (round % 2 == 0)
            nextPass();
        for (int step = 1; step <= 6; ++step) {
            p = at(x0 + 4 * step, y);
            view->onMouseMoved(p, kMouseLeft, 0);
            p = at(x1 - 3 * step, 90);
            view->onMouseMoved(p, kMouseLeft, 1);
        }
        nextPass();
        view->onMouseUp(p, kMouseLeft, 1);
        p = at(x0 + 24, y);
        view->onMouseUp(p, kMouseLeft, 0);
        if (round % 50 == 49)
            view->onMouseCancelled(0);
    }
    done = true;
    engine.join();
    pass();
    platform::runloop::setSleeper(manual);

    EXPECT_GT(started, 200);
    EXPECT_GT(passes.load(), 200);
    for (int note = 0; note < 128; ++note) {
        EXPECT_EQ(sounding[std::size_t(note)], 0) << note;
        EXPECT_FALSE(k.buffer.isHeld(note)) << note;
    }
    EXPECT_FALSE(view->touches.active[0] || view->touches.active[1]);
    EXPECT_FALSE(k.buffer.writerBusy.load() || k.buffer.readerBusy.load());
}

// The engine stalls in the middle of a pass (in the call that starts the note) for longer than the
// writer waits. The release gives up on the lists after its 1000 polls (on the fixture's manual
// sleeper: no wall-clock second), yet the note ends in that same pass once the engine goes on.
TEST(KeyboardThreads, AReleaseDuringAnEngineStallPastTheWritersBoundStillEndsTheNote) {
    keyboardtest::Keys k;
    TQKeyboardView* view = keyboardOf(k);
    CPoint p{45, 50};  // G 43
    view->onMouseDown(p, kMouseLeft, 0);

    std::atomic<bool> stalled{false}, gaveUp{false};
    std::vector<std::string> heard;
    std::thread engine([&] {
        k.buffer.consume(
            [&](int note, int) {
                heard.push_back("on " + std::to_string(note));
                stalled = true;
                tqtest::waitUntil([&] { return gaveUp.load(); });
            },
            [&](int note) { heard.push_back("off " + std::to_string(note)); });
    });
    ASSERT_TRUE(tqtest::waitUntil([&] { return stalled.load(); }));
    view->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(k.time.sleeper.calls(), TQKeyboardNoteBuffer::kWaitPolls) << "the release waited its full bound";
    EXPECT_TRUE(k.buffer.noteOffs.empty()) << "and could not queue";
    gaveUp = true;
    engine.join();

    EXPECT_EQ(heard, (std::vector<std::string>{"on 43", "off 43"}));
    EXPECT_FALSE(k.buffer.isHeld(43));
    EXPECT_FALSE(k.buffer.hasReleaseRequests());
    EXPECT_FALSE(k.buffer.writerBusy.load() || k.buffer.readerBusy.load());
}
