// The undo history between threads: the editor's knob takes undo steps on the main thread while the
// header's Undo and Redo, sent through the engine's parameters, reach the audio thread with the
// blocks and MIDI program changes load presets on the worker. Run under ThreadSanitizer by
// scripts/test-tsan for MORVELIN_RACE_SECONDS, briefly in the normal suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "TQEditorTestSupport.h"
#include "TQEngineRender.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"
#include "gui/TQKnob.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

using tqtest::programChange;

// The notices shown while it lives.
struct RecordedNotices {
    RecordedNotices() { platform::notify::setBackend(&recorder); }
    ~RecordedNotices() { platform::notify::setBackend(nullptr); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : recorder.calls())
            out.push_back(c.text);
        return out;
    }
    platform::notify::Recorder recorder;
};

const std::string kUndoDropped = "The Undo was not carried out: something was changed or loaded before it could run.";
const std::string kRedoDropped = "The Redo was not carried out: something was changed or loaded before it could run.";

// Every parameter's and command's value.
std::vector<float> valuesOf(TQUniClient& e) {
    std::vector<float> v;
    for (int i = 0; i <= kTQHighestParamIndex; ++i)
        v.push_back(e.storedValue(i));
    return v;
}

// The identifiers whose values differ, with both values; empty when none does.
std::string differences(const std::vector<float>& got, const std::vector<float>& want) {
    std::string out;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
            out += " " + std::to_string(i) + ": " + std::to_string(got[i]) + " not " + std::to_string(want[i]) + ";";
    return out;
}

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

// The host's audio thread: blocks, and a MIDI program change every `every` blocks while none is
// loading. Stopped and joined by stop() or the destructor.
class BlocksWithProgramChanges {
public:
    BlocksWithProgramChanges(rendertest::Render& r, int every)
        : thread([this, &r, every] {
              TQUniClient& e = *r.engine;
              for (int i = 0; !stopped.load(); ++i) {
                  if (i % every == every - 1 && e.workerState.load() == 0) {
                      programChange(e, i / every % 3);
                      ++programs;
                  }
                  r.run(256, 256);
                  ++blocks;
              }
          }) {}
    ~BlocksWithProgramChanges() { stop(); }
    void stop() {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }
    std::atomic<int> blocks{0}, programs{0};

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

}  // namespace

// Round after round on the main thread: the Dry Wet knob pressed and dragged (an undo step, then the
// new value), Undo, Redo, and the knob again. In every other round each step waits until the engine
// has carried it out and the value is checked: the undo gives back the value the knob had before the
// press, the redo the value it was dragged to. In the rounds between, the four follow each other at
// once. Dry Wet is isolated, so the program changes that load beside leave it alone and every value
// is exact. A press that a program change's load overtakes is dropped with a notice: it is pressed
// again, and a round with one checks that the history is left where one of its presses was carried
// out. Under ThreadSanitizer any access of the history from two threads is a report.
TEST(UndoThreads, KnobUndoRedoAndKnobAgainBesideBlocksAndProgramChanges) {
    editortest::useProductBundle();
    RecordedNotices notices;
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

    BlocksWithProgramChanges audio(r, 32);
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
                    return e.parameterQueue.pending() == 0 && e.undoManager.pendingRequests() == 0;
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
    // Pressed and settled until it was not dropped (the notices tell every drop). A press waits
    // for a block and a drain, and the blocks run flat out with a program change every 32 of them:
    // on a busy machine many presses in a row can meet a load.
    int dropped = 0;
    auto pressAndSettle = [&](int command) {
        for (int k = 0; k < 2000; ++k) {
            const size_t told = notices.recorder.calls().size();
            press(command);
            if (!settle())
                return false;
            if (notices.recorder.calls().size() == told)
                return true;
            ++dropped;
        }
        return false;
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
            const size_t told = notices.recorder.calls().size();
            ASSERT_TRUE(settle());
            // Whether the steps came before or after the second press, the last value stands. A drop
            // can leave the Undo carried out without its Redo: the Redo is pressed again.
            if (notices.recorder.calls().size() != told && undo.getPosition() == position - 1) {
                ++dropped;
                EXPECT_EQ(dryWet(), dragged) << "round " << rounds;
                ASSERT_TRUE(pressAndSettle(kCmdRedo));
            }
            EXPECT_EQ(undo.getPosition(), position) << "round " << rounds;
            EXPECT_EQ(dryWet(), again) << "round " << rounds;
            // An undo gives back what the second press found: the first drag's value, or the value
            // before it when the Undo reached the history before the second press's point and the
            // Redo after it (the blocks hand both over).
            ASSERT_TRUE(pressAndSettle(kCmdUndo));
            EXPECT_EQ(undo.getPosition(), position - 1) << "round " << rounds;
            EXPECT_TRUE(dryWet() == dragged || dryWet() == before)
                << "round " << rounds << ": " << dryWet() << ", not " << dragged << " nor " << before;
            ASSERT_TRUE(pressAndSettle(kCmdRedo));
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
        ASSERT_TRUE(pressAndSettle(kCmdUndo));
        EXPECT_EQ(undo.getPosition(), position - 1) << "round " << rounds;
        EXPECT_EQ(dryWet(), before) << "round " << rounds;
        ASSERT_TRUE(pressAndSettle(kCmdRedo));
        EXPECT_EQ(undo.getPosition(), position) << "round " << rounds;
        EXPECT_EQ(dryWet(), dragged) << "round " << rounds;
        drag(-dy / 2);
        EXPECT_EQ(undo.getPosition(), std::min<uint64_t>(position + 1, 99));
        ++checked;
    }
    audio.stop();
    EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
    platform::runloop::mainQueue().drain();
    ed.close();
    std::printf(
        "%d rounds (%d checked step by step), %d control blocks, %d program changes sent, %d loads seen, "
        "%d presses dropped\n",
        rounds, checked, controlBlocks.load(), audio.programs.load(), loadsSeen, dropped);
    for (const auto& call : notices.recorder.calls())
        EXPECT_TRUE(call.text == kUndoDropped || call.text == kRedoDropped ||
                    call.text ==
                        "The Undo and the Redo were not carried out: something was changed or loaded "
                        "before they could run.")
            << call.text;
    EXPECT_GE(rounds, 20);
    EXPECT_GT(loadsSeen, 3);
}

namespace {

// Waits of 1 ms that cost nothing, while it lives: the main thread's are counted while `counting`
// holds; another thread's wait parks that thread (`parked`) until `letGo`.
struct ParkingSleeper {
    ParkingSleeper(bool countFromStart, bool letGoFromStart) : letGo(letGoFromStart), counting(countFromStart) {
        platform::runloop::setSleeper(&sleeper);
    }
    ~ParkingSleeper() { platform::runloop::setSleeper(nullptr); }
    std::atomic<bool> parked{false}, letGo, counting;
    std::atomic<int> mainWaits{0};
    platform::runloop::ManualSleeper sleeper{nullptr, [this](int64_t) {
                                                 if (platform::runloop::isMainThread()) {
                                                     mainWaits += counting.load() ? 1 : 0;
                                                     return;
                                                 }
                                                 parked = true;
                                                 while (!letGo.load())
                                                     std::this_thread::yield();
                                             }};
};

// One block of 64 frames on a thread of its own, as the host's audio thread.
void blockOnAudioThread(TQUniClient& e) {
    std::thread audio([&] {
        float left[64] = {}, right[64] = {};
        float* io[2] = {left, right};
        e.processReplacing(io, io, 64);
    });
    audio.join();
}

// A session of another engine (Density 0.75, Reso 0.375), as bytes and as a preset file, and every
// value a fresh engine shows after restoring it and after loading the file.
struct LoadedPreset {
    explicit LoadedPreset(const char* name) : file(tqtest::makeTempDir(name) / (std::string(name) + ".tqpe")) {
        auto maker = tqtest::newEngine();
        maker->setParameter(kParamDensity, 0.75f);
        maker->setParameter(kParamReso, 0.375f);
        void* data = nullptr;
        const int size = maker->getChunk(&data, false);
        if (size <= 40)
            return;
        session.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        tqtest::writeFile(file, std::string(session.begin(), session.end()));
        auto restorer = tqtest::newEngine();
        std::vector<unsigned char> bytes = session;
        EXPECT_EQ(restorer->setChunk(bytes.data(), int(bytes.size()), false), 1);
        restoredValues = valuesOf(*restorer);
        auto loader = tqtest::newEngine();
        EXPECT_TRUE(loader->loadPresetFile(file.c_str(), 0, true));
        loadedValues = valuesOf(*loader);
    }
    fs::path file;
    std::vector<unsigned char> session;
    std::vector<float> restoredValues, loadedValues;
};

// An engine without blocks whose undo history holds one whole-state step: Density `before` at the
// step (every value then: atStep), `after` now (every value: now).
struct OneStep {
    OneStep() {
        platform::runloop::mainQueue().drain();
        e->setParameter(kParamDensity, 0.25f);
        before = e->storedValue(kParamDensity);
        atStep = valuesOf(*e);
        e->undoManager.createUndo();
        e->setParameter(kParamDensity, 0.5f);
        after = e->storedValue(kParamDensity);
        now = valuesOf(*e);
    }
    ~OneStep() {
        platform::runloop::setSleeper(nullptr);
        platform::runloop::mainQueue().drain();
    }
    // Waits of 1 ms that cost nothing, for the tests that install it.
    void sleepNot() { platform::runloop::setSleeper(&sleeper); }
    // Readies a press: for a Redo the history first steps back once. pressedOn: the values the
    // press is made on; stepTaken: the values its step brings.
    void readyFor(bool redo) {
        if (redo) {
            e->undoManager.requestUndo();
            EXPECT_EQ(differences(valuesOf(*e), atStep), "");
        }
        pressedOn = redo ? atStep : now;
        stepTaken = redo ? now : atStep;
    }
    platform::runloop::ManualSleeper sleeper;
    std::unique_ptr<TQUniClient> e = tqtest::newEngine();
    float before = 0.0f, after = 0.0f;
    std::vector<float> atStep, now;
    std::vector<float> pressedOn, stepTaken;
};

}  // namespace

// The host echoes the header's Undo into the parameter queue, and a load on the main thread
// carries the echo out from its own writer scope: the step cannot run before the load, so it is
// dropped with a notice and the chosen preset stays. An Undo asked afterwards takes the step back.
TEST(UndoThreads, AnUndoEchoedIntoAMainThreadLoadIsDroppedWithANoticeAndThePresetStays) {
    RecordedNotices notices;
    OneStep s;
    TQUniClient& e = *s.e;
    e.setParameter(kParamDensity, 0.75f);
    const float loaded = e.storedValue(kParamDensity);
    const fs::path file = tqtest::makeTempDir("echo") / "echo.tqpe";
    {
        void* data = nullptr;
        const int size = e.getChunk(&data, false);
        tqtest::writeFile(file, std::string(static_cast<const char*>(data), size_t(size)));
    }
    e.setParameter(kParamDensity, s.after);
    ASSERT_TRUE(e.parameterQueue.push(kCmdUndo, 1.0f));
    ASSERT_TRUE(e.parameterQueue.push(kCmdUndo, 0.0f));

    ASSERT_TRUE(e.loadPresetFile(file.c_str(), 0, true));
    EXPECT_EQ(e.storedValue(kParamDensity), loaded);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    EXPECT_EQ(e.undoManager.pendingRequests(), 1u);
    EXPECT_EQ(e.undoManager.canRedo, 0.0f);

    platform::runloop::mainQueue().drain();
    EXPECT_EQ(e.undoManager.pendingRequests(), 0u);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    EXPECT_EQ(e.storedValue(kParamDensity), loaded);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kUndoDropped});

    e.undoManager.requestUndo();
    EXPECT_EQ(e.undoManager.getPosition(), 0u);
    EXPECT_EQ(e.storedValue(kParamDensity), s.before);
    EXPECT_EQ(e.undoManager.canUndo, 0.0f);
    EXPECT_EQ(e.undoManager.canRedo, 1.0f);
    e.undoManager.requestRedo();
    EXPECT_EQ(e.storedValue(kParamDensity), loaded);
}

// A press that waits on its way to the undo history: the header's Undo or Redo while blocks run
// (in the parameter queue until the next block), or the host's (posted to the main queue). A knob's
// undo point taken before the press arrives is not the step it takes back: the press is dropped
// with a notice and the knob's edit stays, the next Undo taking back only it. With nothing
// between, the press takes its own step.
TEST(UndoThreads, APressOnItsWayIsNotCarriedOutOnAStepTakenAfterIt) {
    for (const bool host : {false, true}) {
        for (const bool redo : {false, true}) {
            for (const bool knobBetween : {false, true}) {
                SCOPED_TRACE(std::string(host ? "the host's " : "the header's ") + (redo ? "Redo" : "Undo") +
                             (knobBetween ? ", a knob between" : ", nothing between"));
                RecordedNotices notices;
                OneStep s;
                s.sleepNot();
                TQUniClient& e = *s.e;
                TQUndoManager& undo = e.undoManager;
                s.readyFor(redo);
                const std::vector<float>& pressedOn = s.pressedOn;
                const std::vector<float>& stepTaken = s.stepTaken;
                const uint64_t position = undo.getPosition();
                // Blocks run: the clock stands still after one block on the host's audio thread.
                platform::runloop::ManualClock clock{100000};
                platform::runloop::setClock(&clock);
                struct ClockReset {
                    ~ClockReset() { platform::runloop::setClock(nullptr); }
                } clockReset;
                auto block = [&] { blockOnAudioThread(e); };
                block();

                if (host) {
                    redo ? e.hostRedo() : e.hostUndo();
                } else {
                    const int command = redo ? kCmdRedo : kCmdUndo;
                    e.setParameter(command, 1.0f);
                    e.setParameter(command, 0.0f);
                    ASSERT_EQ(e.parameterQueue.pending(), 2u);
                }
                std::vector<float> expected = stepTaken;
                if (knobBetween) {
                    undo.createUndo(long(kParamRevSize));
                    e.setParameter(kParamRevSize, 0.875f);
                    expected = pressedOn;
                }
                block();
                platform::runloop::mainQueue().drain();
                block();

                EXPECT_EQ(undo.pendingRequests(), 0u);
                if (knobBetween) {
                    expected[kParamRevSize] = 0.875f;
                    EXPECT_EQ(differences(valuesOf(e), expected), "");
                    EXPECT_EQ(notices.texts(), std::vector<std::string>{redo ? kRedoDropped : kUndoDropped});
                    EXPECT_EQ(undo.getPosition(), position + 1);
                    // The knob's edit is the newest step: the next Undo takes back only it.
                    undo.requestUndo();
                    block();
                    EXPECT_EQ(differences(valuesOf(e), pressedOn), "");
                } else {
                    EXPECT_EQ(differences(valuesOf(e), expected), "");
                    EXPECT_TRUE(notices.texts().empty());
                    EXPECT_EQ(undo.getPosition(), redo ? position + 1 : position - 1);
                }
            }
        }
    }
}

// A MIDI program change loads on the worker, held in its load; Undo and Redo asked for meanwhile
// wait, the main thread's drains leaving them queued without waiting itself. The program's load
// replaces the state they were asked for on: they are dropped, told once, and the program stays.
TEST(UndoThreads, StepsAskedForBesideAWorkerLoadAreDroppedWithANoticeWhenItLoads) {
    makeProgramBank();
    RecordedNotices notices;
    OneStep s;
    TQUniClient& e = *s.e;
    e.ignoreProgramChange = 0.0f;
    ASSERT_GE(e.bankManager->midiBank.load(), 0);
    // The worker's load waits for the engine, which this test holds, until it is let go.
    ParkingSleeper sleeper(true, false);
    e.engineLock = 1;
    programChange(e, 2);
    ASSERT_TRUE(tqtest::waitUntil([&] { return sleeper.parked.load(); }));
    ASSERT_TRUE(e.loadGuard.load());

    e.undoManager.requestUndo();
    e.undoManager.requestRedo();
    e.undoManager.requestUndo();
    for (int k = 0; k < 3; ++k)
        platform::runloop::mainQueue().drain();
    EXPECT_EQ(e.undoManager.pendingRequests(), 3u);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    EXPECT_EQ(e.storedValue(kParamDensity), s.after);
    EXPECT_EQ(sleeper.mainWaits.load(), 0) << "the main thread does not wait for the worker's load";

    EXPECT_TRUE(notices.texts().empty());

    e.engineLock = 0;
    sleeper.letGo = true;
    ASSERT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
    const float program = e.storedValue(kParamDensity);
    EXPECT_NE(program, s.after);
    platform::runloop::mainQueue().drain();
    EXPECT_EQ(e.undoManager.pendingRequests(), 0u);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    EXPECT_EQ(e.storedValue(kParamDensity), program);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"The Undo and the Redo were not carried out: something was "
                                                        "changed or loaded before they could run."});
    // Asked for now, on a host thread, Undo and Redo are carried out in order by one drain, each on
    // the history the one before left: the redo state is the program's.
    std::thread([&] {
        e.undoManager.requestUndo();
        e.undoManager.requestRedo();
    }).join();
    platform::runloop::mainQueue().drain();
    EXPECT_EQ(e.undoManager.pendingRequests(), 0u);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    EXPECT_EQ(e.storedValue(kParamDensity), program);
    EXPECT_EQ(notices.texts().size(), 1u);
    e.undoManager.requestUndo();
    EXPECT_EQ(e.storedValue(kParamDensity), s.before);
}

// An undo point taken while another thread holds the engine past the state copy's waits has no
// state: it is not stored, and the step before it stays in reach.
TEST(UndoThreads, AnUndoPointTakenWithTheEngineHeldLeavesTheOlderStepsReachable) {
    OneStep s;
    TQUniClient& e = *s.e;
    s.sleepNot();
    e.engineLock = 1;
    e.undoManager.createUndo();
    EXPECT_GT(s.sleeper.calls(), 0);
    EXPECT_EQ(e.undoManager.getCount(), 1u);
    EXPECT_EQ(e.undoManager.getPosition(), 1u);
    e.engineLock = 0;
    e.setParameter(kParamDensity, 0.875f);
    e.undoManager.requestUndo();
    EXPECT_EQ(e.storedValue(kParamDensity), s.before);
    EXPECT_EQ(e.undoManager.getPosition(), 0u);
    e.undoManager.requestRedo();
    EXPECT_EQ(e.storedValue(kParamDensity), 0.875f);
}

// What an undo snapshot's load tells the undo manager: a load, an export, a holder of the engine
// or a block that does not end is passing (the step is tried again later); a chunk that is not
// a preset never loads; a step asked for before a load replaced the state loads nothing.
TEST(UndoThreads, ASnapshotLoadTellsAPassingObstacleFromARefusal) {
    OneStep s;
    TQUniClient& e = *s.e;
    s.sleepNot();
    TQChunk state;
    e.save(state, 0, nullptr);
    ASSERT_GT(state.getCapacityCells(), 5u);
    std::vector<unsigned char> foreign(state.getCells(), state.getCells() + state.getCapacityCells() * 4);
    const int32_t foreignTag = 210921;
    std::memcpy(foreign.data() + 8 * 4, &foreignTag, 4);
    const struct {
        const char* what;
        std::atomic<bool>* guard;
        std::atomic<uint8_t>* flag;
        bool foreignChunk;
        bool askedBeforeALoad;
        TQSnapshotLoad result;
    } cases[] = {
        {"a load running", &e.loadGuard, nullptr, false, false, TQSnapshotLoad::busy},
        {"an export running", nullptr, &e.offlineRender, false, false, TQSnapshotLoad::busy},
        {"the engine held", nullptr, &e.engineLock, false, false, TQSnapshotLoad::busy},
        {"a block that does not end", nullptr, &e.audioBusy, false, false, TQSnapshotLoad::busy},
        {"not a preset of ours", nullptr, nullptr, true, false, TQSnapshotLoad::refused},
        {"asked for before a load replaced the state", nullptr, nullptr, false, true, TQSnapshotLoad::overtaken},
        {"nothing in the way", nullptr, nullptr, false, false, TQSnapshotLoad::loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.setParameter(kParamDensity, 0.875f);
        if (c.guard)
            c.guard->store(true);
        if (c.flag)
            c.flag->store(1);
        TQChunk chunk;
        if (c.foreignChunk)
            chunk.setData(foreign.data(), foreign.size());
        else
            chunk.setData(state.getCells(), state.getCapacityCells() * 4);
        const uint32_t askedAt = e.undoManager.stateNow();
        if (c.askedBeforeALoad)
            e.undoManager.stateReplaced();
        e.backupSnapIso();
        EXPECT_EQ(e.loadSnapshot(chunk, 0, askedAt), c.result);
        e.restoreSnapIso();
        if (c.guard)
            c.guard->store(false);
        if (c.flag)
            c.flag->store(0);
        EXPECT_EQ(e.storedValue(kParamDensity), c.result == TQSnapshotLoad::loaded ? s.after : 0.875f);
    }
}

// An Undo or Redo press, waiting for the next drain, against what comes before that drain: a knob's
// undo point, a table's value point, a program-list edit, a preset file loaded on the main thread, a
// session restored on a host thread (applied, or refused), another thread holding the engine, and a
// program-list edit while a restore on a host thread runs. The press is the header's, echoed with the
// host stopped (set on the main thread, it waits for the writer scope to end), or the editor's own
// while the restore runs. Afterwards the press has undone or redone its own step, or was dropped
// with one notice; the edit after it stands (the next Undo takes it back); every value is what it
// must be; and the main thread never waited while another thread held the engine or loaded.
TEST(UndoThreads, APressBeforeTheNextDrainTakesItsOwnStepOrIsDroppedWithANotice) {
    enum class Between { knob, table, programList, mainLoad, restore, refusedRestore, hold, listEditInRestore };
    const char* names[] = {"a knob's undo point",
                           "a table's value point",
                           "a program-list edit",
                           "a preset file loaded on the main thread",
                           "a restore on a host thread",
                           "a refused restore on a host thread",
                           "another thread holding the engine",
                           "a program-list edit while a restore runs"};
    const LoadedPreset preset("pressed");
    ASSERT_GT(preset.session.size(), 40u);
    const fs::path& file = preset.file;
    const std::vector<unsigned char>& session = preset.session;
    const std::vector<float>& loadedValues = preset.loadedValues;
    const std::vector<float>& restoredValues = preset.restoredValues;
    std::vector<unsigned char> foreign = session;
    const int32_t foreignTag = 210921;
    std::memcpy(foreign.data() + 8 * 4, &foreignTag, 4);

    for (int b = 0; b <= int(Between::listEditInRestore); ++b) {
        for (const bool redo : {false, true}) {
            const auto between = Between(b);
            SCOPED_TRACE(std::string(redo ? "Redo" : "Undo") + " before " + names[b]);
            RecordedNotices notices;
            OneStep s;
            TQUniClient& e = *s.e;
            TQUndoManager& undo = e.undoManager;
            TQMidiPrgList list;
            // Waits of 1 ms cost nothing. The main thread's count while another thread holds the
            // engine or loads; a host thread's restore waits, holding the loader, until let go.
            ParkingSleeper sleeper(false, between != Between::listEditInRestore);
            std::atomic<bool>& othersHold = sleeper.counting;
            const int command = redo ? kCmdRedo : kCmdUndo;
            s.readyFor(redo);
            const std::vector<float>& pressedOn = s.pressedOn;
            const std::vector<float>& stepTaken = s.stepTaken;
            const uint64_t position = undo.getPosition();
            auto restoreOnHost = [&](const std::vector<unsigned char>& chunk) {
                std::vector<unsigned char> bytes = chunk;
                int result = -1;
                std::thread host([&] { result = e.setChunk(bytes.data(), int(bytes.size()), false); });
                host.join();
                return result;
            };
            auto listEdit = [&] {
                undo.createUndo(&list);
                ASSERT_TRUE(list.addChunk(file.c_str(), 1));
            };
            if (between != Between::listEditInRestore) {
                // The header's press with the host stopped.
                e.setParameter(command, 1.0f);
                e.setParameter(command, 0.0f);
                ASSERT_EQ(undo.pendingRequests(), 1u);
            }

            std::vector<float> expected;
            // Told: the press was dropped; next: what the next Undo then takes back.
            bool told = false;
            enum class Next { nothing, edit, list } next = Next::nothing;
            switch (between) {
            case Between::knob:
                undo.createUndo(long(kParamRevSize));
                e.setParameter(kParamRevSize, 0.875f);
                expected = stepTaken;
                expected[kParamRevSize] = 0.875f;
                next = Next::edit;
                break;
            case Between::table:
                undo.createUndo(kParamReso, e.recordFor(kParamReso)->value.cell());
                e.setParameter(kParamReso, 0.625f);
                expected = stepTaken;
                expected[kParamReso] = 0.625f;
                next = Next::edit;
                break;
            case Between::programList:
                listEdit();
                expected = stepTaken;
                next = Next::list;
                break;
            case Between::mainLoad:
                ASSERT_TRUE(e.loadPresetFile(file.c_str(), 0, false));
                expected = loadedValues;
                break;
            case Between::restore:
                othersHold = true;
                ASSERT_EQ(restoreOnHost(session), 1);
                othersHold = false;
                expected = restoredValues;
                told = true;
                break;
            case Between::refusedRestore:
                ASSERT_EQ(restoreOnHost(foreign), 0);
                platform::runloop::mainQueue().drain();  // tells the refusal
                ASSERT_EQ(notices.texts().size(), 1u);
                notices.recorder.clear();
                expected = stepTaken;
                break;
            case Between::hold: {
                std::atomic<bool> holding{false}, release{false};
                std::thread holder([&] {
                    TQUniClient::EngineHold hold(e, 0);
                    holding = bool(hold);
                    while (!release.load())
                        std::this_thread::yield();
                });
                ASSERT_TRUE(tqtest::waitUntil([&] { return holding.load(); }));
                othersHold = true;
                for (int k = 0; k < 3; ++k)
                    platform::runloop::mainQueue().drain();
                EXPECT_EQ(undo.pendingRequests(), 1u);
                EXPECT_EQ(undo.getPosition(), position);
                EXPECT_EQ(differences(valuesOf(e), pressedOn), "");
                othersHold = false;
                release = true;
                holder.join();
                expected = stepTaken;
                break;
            }
            case Between::listEditInRestore: {
                e.audioBusy = 1;
                std::vector<unsigned char> bytes = session;
                int result = -1;
                std::thread host([&] { result = e.setChunk(bytes.data(), int(bytes.size()), false); });
                ASSERT_TRUE(tqtest::waitUntil([&] { return sleeper.parked.load(); }));
                othersHold = true;
                // The editor's Undo or Redo key, then the edit, before the restore ends.
                redo ? e.uniEditor->hostRedo() : e.uniEditor->hostUndo();
                platform::runloop::mainQueue().drain();
                EXPECT_EQ(undo.pendingRequests(), 1u);
                listEdit();
                othersHold = false;
                e.audioBusy = 0;
                sleeper.letGo = true;
                host.join();
                ASSERT_EQ(result, 1);
                expected = restoredValues;
                told = true;
                next = Next::list;
                break;
            }
            }
            platform::runloop::mainQueue().drain();

            EXPECT_EQ(undo.pendingRequests(), 0u);
            EXPECT_EQ(differences(valuesOf(e), expected), "");
            EXPECT_EQ(sleeper.mainWaits.load(), 0) << "the main thread waited while another thread held the engine";
            if (told)
                EXPECT_EQ(notices.texts(), std::vector<std::string>{redo ? kRedoDropped : kUndoDropped});
            else
                EXPECT_TRUE(notices.texts().empty());
            EXPECT_EQ(list.hasPrg(1), next == Next::list);
            if (next == Next::nothing) {
                EXPECT_EQ(undo.getPosition(), told ? position : redo ? position + 1 : position - 1);
                continue;
            }
            // The edit is the newest step: the next Undo takes it back, and only it.
            EXPECT_EQ(undo.getPosition(), undo.getCount());
            const std::vector<float> beforeEdit = next == Next::edit ? stepTaken : expected;
            undo.requestUndo();
            EXPECT_EQ(differences(valuesOf(e), beforeEdit), "");
            EXPECT_FALSE(list.hasPrg(1));
        }
    }
}

namespace {

// Forwards the undo manager's calls to the engine; `beforeLoad`, when set, runs once just before a
// step's own snapshot load (where the isolation is lifted).
struct InterposedClient : TQUndoClient {
    explicit InterposedClient(TQUndoClient& engine) : inner(engine) {}
    void save(TQChunk& c, int layer, TQPresetDescription* d) override { inner.save(c, layer, d); }
    bool loadWithFadeInOut(TQChunk& c, int layer) override { return inner.loadWithFadeInOut(c, layer); }
    TQSnapshotLoad loadSnapshot(TQChunk& c, int layer, uint32_t askedAt) override {
        return inner.loadSnapshot(c, layer, askedAt);
    }
    bool undoStepMustWait() const override { return inner.undoStepMustWait(); }
    void backupSnapIso() override {
        if (beforeLoad)
            std::exchange(beforeLoad, nullptr)();
        inner.backupSnapIso();
    }
    void restoreSnapIso() override { inner.restoreSnapIso(); }
    int TQ_notify(TQ_Notify_Event event) override { return inner.TQ_notify(event); }
    float getParameter(int index) override { return inner.getParameter(index); }
    void setParameter(int index, float value) override { inner.setParameter(index, value); }
    TQUndoClient& inner;
    std::function<void()> beforeLoad;
};

}  // namespace

// A whole-state Undo or Redo is under way when a load on another thread lands: a host's session
// restore, a MIDI program change loaded by the worker, or a preset file loaded on a host thread.
// It lands while the Undo waits for its redo state (the main thread's first wait in the step), or
// just before the step's own load. The press is the header's on the main thread, the header's
// through the parameter queue while blocks run, or the host's. The step loads nothing: every
// value is the loaded state's, the restore answered 1, one notice tells of the press, the position
// stays and the Undo kept no redo state of the state it was pressed on. The next Undo takes the
// step back from the loaded state, and its Redo brings the loaded state back.
TEST(UndoThreads, AWholeStateStepOvertakenByALoadOnAnotherThreadLoadsNothingAndIsTold) {
    makeProgramBank();
    enum class Loader { restore, programChange, fileLoad };
    const char* loaderNames[] = {"a host's session restore", "a MIDI program change",
                                 "a preset file loaded on a host thread"};
    enum class Press { headerMain, headerQueued, host };
    const char* pressNames[] = {"the header's press on the main thread", "the header's press queued while blocks run",
                                "the host's press"};
    const LoadedPreset preset("overtaken");
    ASSERT_GT(preset.session.size(), 40u);

    for (int l = 0; l <= int(Loader::fileLoad); ++l) {
        for (const bool redo : {false, true}) {
            for (const bool duringRedoState : {false, true}) {
                if (redo && duringRedoState)
                    continue;  // a Redo takes no redo state
                for (int p = 0; p <= int(Press::host); ++p) {
                    const auto loader = Loader(l);
                    const auto press = Press(p);
                    SCOPED_TRACE(std::string(redo ? "Redo, " : "Undo, ") + loaderNames[l] +
                                 (duringRedoState ? " while the redo state is taken, " : " before the step's load, ") +
                                 pressNames[p]);
                    RecordedNotices notices;
                    OneStep s;
                    TQUniClient& e = *s.e;
                    TQUndoManager& undo = e.undoManager;
                    e.ignoreProgramChange = 0.0f;
                    ASSERT_GE(e.bankManager->midiBank.load(), 0);
                    s.readyFor(redo);
                    const uint64_t position = undo.getPosition();

                    // The load, on another thread, waited for; the values it leaves.
                    int restored = -1;
                    bool fileLoaded = false;
                    std::vector<float> loaded;
                    auto land = [&] {
                        switch (loader) {
                        case Loader::restore: {
                            std::vector<unsigned char> bytes = preset.session;
                            std::thread([&] { restored = e.setChunk(bytes.data(), int(bytes.size()), false); }).join();
                            break;
                        }
                        case Loader::programChange:
                            std::thread([&] { programChange(e, 2); }).join();
                            EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
                            break;
                        case Loader::fileLoad:
                            std::thread([&] { fileLoaded = e.loadPresetFile(preset.file.c_str(), 0, true); }).join();
                            break;
                        }
                        loaded = valuesOf(e);
                    };
                    // Waits cost nothing; the main thread's first one inside the step lands the load.
                    std::atomic<bool> armed{false};
                    platform::runloop::ManualSleeper sleeper{
                        nullptr, [&](int64_t) {
                            if (platform::runloop::isMainThread() && armed.exchange(false))
                                land();
                        }};
                    platform::runloop::setSleeper(&sleeper);
                    InterposedClient client(e);
                    undo.setPluginBase(&client);
                    platform::runloop::ManualClock clock{100000};
                    struct Reset {
                        TQUniClient& e;
                        ~Reset() {
                            e.undoManager.setPluginBase(&e);
                            platform::runloop::setClock(nullptr);
                            platform::runloop::setSleeper(nullptr);
                        }
                    } reset{e};
                    auto block = [&] { blockOnAudioThread(e); };
                    if (press == Press::headerQueued) {
                        // Blocks run: the clock stands still after one block on the host's audio thread.
                        platform::runloop::setClock(&clock);
                        block();
                    }

                    if (duringRedoState)
                        armed = true;
                    else
                        client.beforeLoad = land;
                    const int command = redo ? kCmdRedo : kCmdUndo;
                    switch (press) {
                    case Press::headerMain:
                        e.setParameter(command, 1.0f);
                        e.setParameter(command, 0.0f);
                        ASSERT_EQ(undo.pendingRequests(), 1u);
                        break;
                    case Press::headerQueued:
                        e.setParameter(command, 1.0f);
                        e.setParameter(command, 0.0f);
                        ASSERT_EQ(e.parameterQueue.pending(), 2u);
                        block();
                        break;
                    case Press::host: redo ? e.hostRedo() : e.hostUndo(); break;
                    }
                    platform::runloop::mainQueue().drain();

                    ASSERT_FALSE(loaded.empty()) << "the load did not land inside the step";
                    EXPECT_FALSE(armed.load());
                    EXPECT_EQ(undo.pendingRequests(), 0u);
                    EXPECT_NE(differences(loaded, s.pressedOn), "");
                    switch (loader) {
                    case Loader::restore:
                        EXPECT_EQ(restored, 1);
                        EXPECT_EQ(differences(loaded, preset.restoredValues), "");
                        break;
                    case Loader::programChange: EXPECT_EQ(loaded[kParamDensity], 0.2f + 0.3f * 2.0f); break;
                    case Loader::fileLoad:
                        EXPECT_TRUE(fileLoaded);
                        EXPECT_EQ(differences(loaded, preset.loadedValues), "");
                        break;
                    }
                    EXPECT_EQ(differences(valuesOf(e), loaded), "");
                    EXPECT_EQ(notices.texts(), std::vector<std::string>{redo ? kRedoDropped : kUndoDropped});
                    EXPECT_EQ(undo.getPosition(), position);

                    // The history is as it was, on the loaded state.
                    undo.setPluginBase(&e);
                    if (redo) {
                        undo.requestRedo();
                        EXPECT_EQ(differences(valuesOf(e), s.now), "");
                        continue;
                    }
                    EXPECT_EQ(undo.getEntry(position - 1)->redoChunk, nullptr);
                    EXPECT_EQ(undo.canRedo, 0.0f);
                    undo.requestUndo();
                    EXPECT_EQ(differences(valuesOf(e), s.atStep), "");
                    undo.requestRedo();
                    EXPECT_EQ(differences(valuesOf(e), loaded), "");
                    EXPECT_EQ(notices.texts().size(), 1u);
                }
            }
        }
    }
}

// An Undo or Redo pressed in the header while another thread holds the engine and the host sends
// no blocks: the press waits in the parameter queue. The holder is a hold as a save takes it, a
// controller-map edit, the host's resume holding the processing, or a bare engine lock whose end
// applies nothing. While the hold lasts the main thread's turns leave everything as it is and never
// wait; a knob's undo point may be taken meanwhile. A hold that ends hands the press to the history
// at once; after a bare lock the main thread's next turn takes it. Within two turns the press is
// carried out (or, after the knob's point, dropped and told), and an automation move made
// afterwards keeps its value.
TEST(UndoThreads, APressMadeWhileAnotherThreadHoldsTheEngineIsTakenWhenTheHoldEnds) {
    enum class Holder { engineHold, mapEdit, resume, bareLock };
    const char* holderNames[] = {"another thread's engine hold", "another thread's map edit",
                                 "the host's resume on its thread", "a bare engine lock"};
    for (int h = 0; h <= int(Holder::bareLock); ++h) {
        for (const bool redo : {false, true}) {
            for (const bool knobBetween : {false, true}) {
                const auto holder = Holder(h);
                SCOPED_TRACE(std::string(redo ? "Redo during " : "Undo during ") + holderNames[h] +
                             (knobBetween ? ", a knob's point between" : ""));
                RecordedNotices notices;
                OneStep s;
                TQUniClient& e = *s.e;
                TQUndoManager& undo = e.undoManager;
                s.readyFor(redo);
                const uint64_t position = undo.getPosition();
                // The map edit and the resume hold the engine lock while they wait for a block to
                // end: parked there until let go.
                const bool parks = holder == Holder::mapEdit || holder == Holder::resume;
                ParkingSleeper sleeper(false, !parks);

                std::atomic<bool> holding{false}, release{false};
                std::thread holderThread;
                switch (holder) {
                case Holder::engineHold:
                    holderThread = std::thread([&] {
                        TQUniClient::EngineHold hold(e, 0);
                        holding = bool(hold);
                        while (!release.load())
                            std::this_thread::yield();
                    });
                    ASSERT_TRUE(tqtest::waitUntil([&] { return holding.load(); }));
                    break;
                case Holder::mapEdit:
                case Holder::resume:
                    if (holder == Holder::resume)
                        e.setSampleRate(44100.0f);  // a resume after the rate's set-up touches the audio memory
                    e.audioBusy = 1;
                    holderThread = std::thread([&] {
                        if (holder == Holder::mapEdit) {
                            holding = e.clearRemote(kParamDensity, -1, false);
                        } else {
                            e.resume();
                            holding = true;
                        }
                    });
                    ASSERT_TRUE(tqtest::waitUntil([&] { return sleeper.parked.load(); }));
                    ASSERT_EQ(e.engineLock.load(), 1);
                    break;
                case Holder::bareLock: e.engineLock = 1; break;
                }
                sleeper.counting = true;
                const int command = redo ? kCmdRedo : kCmdUndo;
                e.setParameter(command, 1.0f);
                e.setParameter(command, 0.0f);
                EXPECT_EQ(e.parameterQueue.pending(), 2u);
                for (int k = 0; k < 3; ++k)
                    platform::runloop::mainQueue().drain();
                EXPECT_EQ(e.parameterQueue.pending(), 2u);
                EXPECT_EQ(undo.pendingRequests(), 0u);
                EXPECT_EQ(undo.getPosition(), position);
                EXPECT_EQ(differences(valuesOf(e), s.pressedOn), "");
                std::vector<float> expected = s.stepTaken;
                if (knobBetween) {
                    undo.createUndo(long(kParamRevSize));
                    e.setParameter(kParamRevSize, 0.875f);
                    expected = s.pressedOn;
                    expected[kParamRevSize] = 0.875f;
                }
                EXPECT_EQ(sleeper.mainWaits.load(), 0) << "the main thread waited while another thread held the engine";
                sleeper.counting = false;

                release = true;
                e.audioBusy = 0;
                sleeper.letGo = true;
                if (holderThread.joinable())
                    holderThread.join();
                else
                    e.engineLock = 0;
                EXPECT_TRUE(holder == Holder::bareLock || holding.load());
                if (holder != Holder::bareLock) {
                    // The hold's end applied the queue: the press is with the history.
                    EXPECT_EQ(e.parameterQueue.pending(), 0u);
                    EXPECT_EQ(undo.pendingRequests(), 1u);
                }
                for (int k = 0; k < 2; ++k)
                    platform::runloop::mainQueue().drain();
                EXPECT_EQ(e.parameterQueue.pending(), 0u);
                EXPECT_EQ(undo.pendingRequests(), 0u);
                EXPECT_EQ(differences(valuesOf(e), expected), "");
                if (knobBetween) {
                    EXPECT_EQ(notices.texts(), std::vector<std::string>{redo ? kRedoDropped : kUndoDropped});
                    EXPECT_EQ(undo.getPosition(), position + 1);
                } else {
                    EXPECT_TRUE(notices.texts().empty());
                    EXPECT_EQ(undo.getPosition(), redo ? position + 1 : position - 1);
                }

                // An automation move on the host's thread afterwards stands.
                std::thread([&] { e.setParameter(kParamRevSize, 0.625f); }).join();
                for (int k = 0; k < 3; ++k)
                    platform::runloop::mainQueue().drain();
                expected[kParamRevSize] = 0.625f;
                EXPECT_EQ(differences(valuesOf(e), expected), "");
            }
        }
    }
}

// The whole plug-in: the editor randomizes (a whole-state undo point), switches the Dry Wet
// isolation and presses Undo and Redo while blocks run and MIDI program changes load on the
// worker. Afterwards the switch is as it was last set, whatever undo loaded meanwhile. Run under
// ThreadSanitizer by scripts/test-tsan for MORVELIN_RACE_SECONDS, briefly in the normal suite.
TEST(UndoThreads, RandomizeIsolationUndoAndRedoBesideBlocksAndProgramChanges) {
    editortest::useProductBundle();
    makeProgramBank();
    RecordedNotices notices;
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    e.ignoreProgramChange = 0.0f;
    ASSERT_TRUE(e.uniEditor->open(nullptr, nullptr));
    std::srand(5);

    BlocksWithProgramChanges audio(r, 16);
    std::atomic<int>& blocks = audio.blocks;
    auto serve = [&] {
        platform::runloop::mainQueue().drain();
        e.uniEditor->idle();
    };
    auto press = [&](int command) {
        e.setParameter(command, 1.0f);
        e.setParameter(command, 0.0f);
    };
    int rounds = 0;
    float isolated = 0.0f;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    for (; rounds < 40 || Clock::now() - start < least; ++rounds) {
        e.randomize();
        isolated = rounds % 3 == 0 ? 1.0f - isolated : isolated;
        e.setParameter(kCmdDryWetIsolate, isolated);
        press(kCmdUndo);
        if (rounds % 2 == 0)
            press(kCmdRedo);
        press(kCmdUndo);
        serve();
        // Now and then everything asked for is carried out before the next round.
        if (rounds % 4 == 3) {
            const int at = blocks.load();
            ASSERT_TRUE(tqtest::waitUntil([&] {
                serve();
                return e.parameterQueue.pending() == 0 && e.undoManager.pendingRequests() == 0 &&
                       blocks.load() > at + 1;
            }));
            EXPECT_EQ(tqRelaxedLoad(e.state.output.dryWetIsolate), isolated) << "round " << rounds;
        }
    }
    // The last round's switch reaches the engine before the blocks stop (after them nothing takes
    // it from the queue).
    const int last = blocks.load();
    ASSERT_TRUE(tqtest::waitUntil([&] {
        serve();
        return e.parameterQueue.pending() == 0 && blocks.load() > last + 1;
    }));
    audio.stop();
    EXPECT_TRUE(tqtest::waitUntil([&] {
        serve();
        return e.workerState.load() == 0 && e.undoManager.pendingRequests() == 0;
    }));
    EXPECT_EQ(tqRelaxedLoad(e.state.output.dryWetIsolate), isolated);
    EXPECT_EQ(e.undoManager.droppedRequests(), 0u);
    e.uniEditor->close();
    std::printf("%d rounds, %d blocks, %d program changes\n", rounds, blocks.load(), audio.programs.load());
    EXPECT_GT(audio.programs.load(), 0);
}

// The header's Undo or Redo is queued for the next block while blocks run, and the host stops
// before that block comes: the main thread's next turns take the queue, and the press is carried
// out, without any other write to the engine.
TEST(UndoThreads, APressQueuedJustBeforeTheHostStopsIsTakenAtTheMainThreadsNextTurns) {
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "Redo" : "Undo");
        RecordedNotices notices;
        OneStep s;
        s.sleepNot();
        TQUniClient& e = *s.e;
        s.readyFor(redo);
        const uint64_t position = e.undoManager.getPosition();
        platform::runloop::ManualClock clock{100000};
        platform::runloop::setClock(&clock);
        struct ClockReset {
            ~ClockReset() { platform::runloop::setClock(nullptr); }
        } clockReset;
        blockOnAudioThread(e);
        const int command = redo ? kCmdRedo : kCmdUndo;
        e.setParameter(command, 1.0f);
        e.setParameter(command, 0.0f);
        ASSERT_EQ(e.parameterQueue.pending(), 2u);
        clock.advance(10 * TQUniClient::kBlockGapMs);  // no block comes
        for (int k = 0; k < 2; ++k)
            platform::runloop::mainQueue().drain();
        EXPECT_EQ(e.parameterQueue.pending(), 0u);
        EXPECT_EQ(e.undoManager.pendingRequests(), 0u);
        EXPECT_EQ(differences(valuesOf(e), s.stepTaken), "");
        EXPECT_EQ(e.undoManager.getPosition(), redo ? position + 1 : position - 1);
        EXPECT_TRUE(notices.texts().empty());
    }
}
