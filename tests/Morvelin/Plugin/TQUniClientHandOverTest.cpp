// Hand-over between threads: the parameter queue, changes from other threads applied at the next
// block, published values, and saves beside a running audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/params/TQParameterQueue.h"
#include "TQEngineRender.h"
#include "support/Wait.h"

using rendertest::Render;

namespace {

std::vector<float> arrayRecord(const std::vector<unsigned char>& b, int snapId) {
    auto cell = [&](size_t i) {
        int32_t v;
        std::memcpy(&v, b.data() + i * 4, 4);
        return v;
    };
    size_t i = 9;
    while (i + 1 < b.size() / 4 && cell(i) != -1) {
        const int32_t n = cell(i + 1);
        if (cell(i) == snapId) {
            std::vector<float> out((size_t)cell(i + 3));
            std::memcpy(out.data(), b.data() + (i + 4) * 4, out.size() * 4);
            return out;
        }
        i += 2 + (size_t)n;
    }
    return {};
}

// A manual clock, moved only by a sleeper that returns at once and counts its calls, for the
// lifetime of the scope.
struct ManualTime {
    platform::runloop::ManualClock clock{1000};
    platform::runloop::ManualSleeper sleeper{&clock};
    platform::runloop::Sleeper* previous;
    ManualTime() {
        platform::runloop::setClock(&clock);
        previous = platform::runloop::setSleeper(&sleeper);
    }
    ~ManualTime() {
        platform::runloop::setSleeper(previous);
        platform::runloop::setClock(nullptr);
    }
};

void processBlock(TQUniClient& e, int frames = 64) {
    std::vector<float> l((size_t)frames, 0.1f), r((size_t)frames, 0.1f);
    float* io[2] = {l.data(), r.data()};
    e.processReplacing(io, io, frames);
}

}  // namespace

// Several producers, one consumer: every change comes out once, each producer's in its order; a
// full queue refuses.
TEST(TQParameterQueue, ManyProducersKeepTheirOrderAndAFullQueueRefuses) {
    auto q = std::make_unique<TQParameterQueue>();
    constexpr int kProducers = 4, kEach = 20000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int k = 0; k < kEach; ++k)
                while (!q->push(p, (float)k))
                    std::this_thread::yield();
        });
    std::vector<int> next(kProducers, 0);
    int taken = 0;
    bool ordered = true;
    while (taken < kProducers * kEach) {
        TQParameterQueue::Change c;
        if (!q->pop(c)) {
            std::this_thread::yield();
            continue;
        }
        ordered &= c.value == (float)next[(size_t)c.index];
        ++next[(size_t)c.index];
        ++taken;
    }
    for (auto& t : producers)
        t.join();
    EXPECT_TRUE(ordered);
    TQParameterQueue::Change c;
    EXPECT_FALSE(q->pop(c));

    for (uint32_t k = 0; k < TQParameterQueue::kSize; ++k)
        ASSERT_TRUE(q->push(1, (float)k));
    EXPECT_FALSE(q->push(1, -1.0f));
    EXPECT_EQ(q->pending(), TQParameterQueue::kSize);
    ASSERT_TRUE(q->pop(c));
    EXPECT_EQ(c.value, 0.0f);
    EXPECT_TRUE(q->push(1, 4096.0f));
}

// Once blocks run on their own thread, a change from another thread waits for the start of the
// next block; the setter reads back what it set; the changes of one parameter keep their order.
TEST(UniClientHandOver, ChangesFromOtherThreadsApplyAtTheNextBlock) {
    platform::runloop::ManualClock clock(1000);  // blocks keep running: time stands still
    platform::runloop::setClock(&clock);
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    std::thread audio([&] { processBlock(e); });
    audio.join();
    const float before = e.storedValue(kParamRevSize);
    float readBack = -1.0f;
    std::thread editor([&] {
        for (int k = 1; k <= 1000; ++k)
            e.setParameter(kParamRevSize, (float)k / 1000.0f);
        e.setParameter(kParamRevColor, 0.125f);
        readBack = e.getParameter(kParamRevSize);
    });
    editor.join();
    EXPECT_EQ(readBack, 1.0f);
    EXPECT_EQ(e.storedValue(kParamRevSize), before) << "nothing is applied outside the audio thread";
    EXPECT_EQ(e.parameterQueue.pending(), 1001u);
    std::thread next([&] { processBlock(e); });
    next.join();
    EXPECT_EQ(e.storedValue(kParamRevSize), 1.0f);
    EXPECT_EQ(e.storedValue(kParamRevColor), 0.125f);
    EXPECT_EQ(e.reverbFx.sizeClamped, 1.0f);
    EXPECT_EQ(e.parameterQueue.pending(), 0u);
    platform::runloop::setClock(nullptr);
}

// A mouse area's press and release sent before the same block each reach their command with
// their own pointer state: a quick click on the Random Assign button still toggles the panel.
TEST(UniClientHandOver, AQueuedPressAndReleaseKeepTheirOwnPointerState) {
    platform::runloop::ManualClock clock(1000);
    platform::runloop::setClock(&clock);
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    std::thread audio([&] { processBlock(e); });
    audio.join();
    const float before = e.commands.randomAssignToggle.cell;
    std::thread editor([&] {
        TQMouseAreaState press, release;
        press.left = 1.0f;
        press.x = release.x = 0.5f;
        e.setParameterWithMouse(kCmdPanelToggle1, 0.5f, press);
        e.setParameterWithMouse(kCmdPanelToggle1, 0.5f, release);
    });
    editor.join();
    EXPECT_EQ(e.parameterQueue.pending(), 2u);
    EXPECT_EQ(e.commands.randomAssignToggle.cell, before) << "nothing is applied outside the audio thread";
    std::thread next([&] { processBlock(e); });
    next.join();
    EXPECT_EQ(e.commands.randomAssignToggle.cell, 1.0f - before);
    EXPECT_EQ(e.sequencer.mouseAreas[kCmdPanelToggle1 - kCmdAssignGrid].left, 0.0f) << "the release came last";
    platform::runloop::setClock(nullptr);
}

// With no block coming, a full queue is not waited on for good: once blocks have stopped, the
// setter holds the engine and applies its change after everything queued before it; later
// changes are applied at once while no blocks run.
TEST(UniClientHandOver, AFullQueueWithoutBlocksIsAppliedWithTheEngineHeld) {
    ManualTime time;
    platform::runloop::ManualSleeper& sleeper = time.sleeper;
    {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        std::thread audio([&] { processBlock(e); });
        audio.join();
        std::thread host([&] {
            for (uint32_t k = 0; k <= TQParameterQueue::kSize + 10; ++k)
                e.setParameter(kParamDelFeedback, (float)(k % 1000) / 1000.0f);
        });
        host.join();
        EXPECT_EQ(e.parameterQueue.pending(), 0u);
        EXPECT_EQ(e.storedValue(kParamDelFeedback), (float)((TQParameterQueue::kSize + 10) % 1000) / 1000.0f);
        EXPECT_GE(sleeper.calls(), 100) << "blocks were waited for first";
        EXPECT_EQ(e.engineLock.load(), 0);
    }
}

// A host carries out set requests on its audio thread after the block. There the engine's hold is
// taken as any other writer takes it: free, the change applies at once; held by a loader, the
// change waits in the queue for the next block; with the queue full as well it is counted as
// lost, for the audio thread never waits.
TEST(UniClientHandOver, SetsOnTheAudioThreadBetweenBlocksTakeTheHoldOrTheQueue) {
    ManualTime time;
    platform::runloop::ManualSleeper& sleeper = time.sleeper;
    {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        // The audio thread runs the steps handed to it, one at a time.
        std::atomic<int> step{0}, done{0};
        std::atomic<bool> quit{false};
        std::function<void()> steps[4];
        std::thread audio([&] {
            for (int k = 0; !quit.load(); std::this_thread::yield())
                if (step.load() > k) {
                    steps[k]();
                    done = ++k;
                }
        });
        auto onAudio = [&](int k, std::function<void()> f) {
            steps[k] = std::move(f);
            step = k + 1;
            while (done.load() <= k)
                std::this_thread::yield();
        };
        float applied = -1.0f;
        onAudio(0, [&] {
            processBlock(e);
            e.setParameter(kParamRevSize, 0.25f);
            applied = e.storedValue(kParamRevSize);
        });
        EXPECT_EQ(applied, 0.25f) << "a free engine takes the change at once";
        EXPECT_EQ(e.parameterQueue.pending(), 0u);
        EXPECT_EQ(e.engineLock.load(), 0);
        {
            TQUniClient::EngineHold loader(e, TQUniClient::kHoldTries);
            ASSERT_TRUE(loader);
            onAudio(1, [&] { e.setParameter(kParamRevSize, 0.75f); });
            EXPECT_EQ(e.storedValue(kParamRevSize), 0.25f) << "nothing is written beside the holder";
            EXPECT_EQ(e.parameterQueue.pending(), 1u);
        }
        onAudio(2, [&] { processBlock(e); });
        EXPECT_EQ(e.storedValue(kParamRevSize), 0.75f) << "the next block applies it";
        EXPECT_EQ(e.parameterQueue.pending(), 0u);
        {
            // With the queue full too, the change is lost and counted, and nothing waits.
            TQUniClient::EngineHold loader(e, TQUniClient::kHoldTries);
            ASSERT_TRUE(loader);
            while (e.parameterQueue.push(kParamDelFeedback, 0.5f)) {}
            const int64_t sleeps = sleeper.calls();
            onAudio(3, [&] { e.setParameter(kParamRevColor, 0.125f); });
            EXPECT_EQ(sleeper.calls(), sleeps);
            EXPECT_EQ(e.droppedChanges.load(), 1u);
            EXPECT_EQ(e.parameterQueue.pending(), TQParameterQueue::kSize);
        }
        quit = true;
        audio.join();
    }
}

// Blocks back to back while another thread holds the engine: each block raises its busy flag,
// sees the hold and leaves at once (the audio thread below does only that, as fast as it can). A
// holder that has seen the audio thread idle once has the engine, however soon the next block
// raises the flag again: every hold is taken.
TEST(UniClientHandOver, AHoldIsTakenBesideBlocksThatComeBackToBack) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    std::atomic<bool> quit{false}, started{false};
    std::thread audio([&] {
        started = true;
        while (!quit.load()) {
            e.audioBusy = 1;
            if (e.engineLock.load() == 0)
                std::this_thread::yield();  // no holder yet: a block would run here
            e.audioBusy = 0;
        }
    });
    ASSERT_TRUE(tqtest::waitUntil([&] { return started.load(); }));
    int refused = 0;
    constexpr int kHolds = 1000;
    for (int k = 0; k < kHolds; ++k) {
        TQUniClient::EngineHold hold(e, TQUniClient::kHoldTries);
        refused += hold ? 0 : 1;
    }
    quit = true;
    audio.join();
    EXPECT_EQ(refused, 0) << "of " << kHolds << " holds";
}

// A save beside a running audio thread holds the state of one moment: the audio thread rewrites a
// whole step array in every control block, and no saved chunk mixes two of its writes. Changes
// the saving thread queued before are in its chunk.
TEST(UniClientHandOver, SavesBesideRunningBlocksAreNeverTorn) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    static std::atomic<int> writes{0};
    writes = 0;
    e.proc.controlObserver = [](void* user, int32_t) {
        auto* engine = static_cast<TQUniClient*>(user);
        const float v = (float)(writes.fetch_add(1) % 97);
        for (float& x : engine->state.sequencers.lengthRow.data)
            x = v;
    };
    e.proc.observerUser = &e;
    Render probe(44100.0f);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            processBlock(e, 256);
    });
    while (writes.load() < 8)
        std::this_thread::yield();
    int torn = 0, saves = 0;
    for (int k = 0; k < 30; ++k) {
        e.setParameter(kParamRevTail, (float)k / 100.0f);
        TQChunk c;
        e.save(c, 0, nullptr);
        const std::vector<unsigned char> bytes(c.getCells(), c.getCells() + c.getByteSize());
        const std::vector<float> steps = arrayRecord(bytes, 79);
        ASSERT_EQ(steps.size(), 16u);
        for (float x : steps)
            torn += x != steps[0];
        TQChunk back;
        back.setData(bytes.data(), bytes.size());
        ASSERT_TRUE(probe.engine->loadChunk(back, 0, true, true, false, false));
        EXPECT_EQ(probe.engine->storedValue(kParamRevTail), (float)k / 100.0f);
        ++saves;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(saves, 30);
}
