#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/RunLoop.h"
#include "Platform/runloop/Sleeper.h"

using namespace platform::runloop;

namespace {

// Installs a manual clock (and a sleeper linked to it) for one test.
struct ManualTime : ::testing::Test {
    ManualClock clk{1000};
    ManualSleeper slp{&clk};
    void SetUp() override {
        setClock(&clk);
        setSleeper(&slp);
    }
    void TearDown() override {
        setClock(nullptr);
        setSleeper(nullptr);
    }
};

using TimerTest = ManualTime;
using ClockTest = ManualTime;

}  // namespace

TEST_F(TimerTest, TwentyFiveMsTimerFiresFourTimesInHundredMs) {
    // Whether time moves in one jump or in small steps, every deadline fires once.
    for (int step : {100, 1, 7, 25, 50}) {
        int fired = 0;
        std::vector<int64_t> at;
        Timer t(25, [&] {
            ++fired;
            at.push_back(clk.nowMs());
        });
        const int64_t t0 = clk.nowMs();
        ASSERT_TRUE(t.start());
        for (int64_t moved = 0; moved < 100; moved += step)
            clk.advance(std::min<int64_t>(step, 100 - moved));
        EXPECT_EQ(fired, 4) << "step " << step;
        EXPECT_EQ(at, (std::vector<int64_t>{t0 + 25, t0 + 50, t0 + 75, t0 + 100})) << "step " << step;
        EXPECT_EQ(clk.nowMs(), t0 + 100);
    }
}

TEST_F(TimerTest, TimersInterleaveByDeadlineThenStartOrder) {
    std::string log;
    Timer a(10, [&] { log += 'a'; });
    Timer b(25, [&] { log += 'b'; });
    Timer c(50, [&] { log += 'c'; });
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(c.start());
    clk.advance(50);
    // a at 10,20,30,40,50; b at 25,50; c at 50. At 50: started order a, b, c.
    EXPECT_EQ(log, "aabaaabc");
}

TEST_F(TimerTest, StartStopAreIdempotentAndDestructorStops) {
    int fired = 0;
    auto t = std::make_unique<Timer>(20, [&] { ++fired; });
    EXPECT_FALSE(t->isRunning());
    EXPECT_FALSE(t->stop());
    EXPECT_TRUE(t->start());
    clk.advance(10);
    EXPECT_TRUE(t->start());  // already running: schedule unchanged
    clk.advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t->stop());
    EXPECT_FALSE(t->stop());
    clk.advance(100);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t->start());  // restarts one interval from now
    EXPECT_EQ(t->nextFireMs(), clk.nowMs() + 20);
    EXPECT_EQ(RunLoop::current().timerCount(), 1u);
    t.reset();
    EXPECT_EQ(RunLoop::current().timerCount(), 0u);
    EXPECT_EQ(RunLoop::current().nextDueMs(), RunLoop::kNever);
    clk.advance(100);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, CallbackMayStopOrDestroyTimers) {
    int selfStopped = 0;
    Timer* selfStopping = nullptr;
    Timer stopper(10, [&] {
        ++selfStopped;
        selfStopping->stop();
    });
    selfStopping = &stopper;

    int victimFired = 0;
    std::unique_ptr<Timer> victim;
    std::unique_ptr<Timer> killer = std::make_unique<Timer>(10, [&] {
        victim.reset();  // destroys another timer due at the same time
        killer.reset();  // and itself
    });
    victim = std::make_unique<Timer>(10, [&] { ++victimFired; });
    ASSERT_TRUE(stopper.start());
    ASSERT_TRUE(killer->start());
    ASSERT_TRUE(victim->start());
    clk.advance(100);
    EXPECT_EQ(selfStopped, 1);
    EXPECT_EQ(victimFired, 0);
    EXPECT_FALSE(killer);
    EXPECT_EQ(RunLoop::current().timerCount(), 0u);
}

TEST_F(TimerTest, LateLoopFiresOnceAndKeepsTheGrid) {
    int fired = 0;
    Timer t(25, [&] { ++fired; });
    const int64_t t0 = clk.nowMs();
    ASSERT_TRUE(t.start());
    clk.skip(110);  // the thread was busy: nothing fires while time passes
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(RunLoop::current().fireDue(), 1);
    EXPECT_EQ(t.nextFireMs(), t0 + 125);
    EXPECT_EQ(RunLoop::current().fireDue(), 0);
}

TEST_F(TimerTest, IntervalsBelowOneMsCountAsOne) {
    int fired = 0;
    Timer zero(0, [&] { ++fired; });
    Timer negative(-5, [&] { ++fired; });
    EXPECT_EQ(zero.intervalMs(), 1);
    EXPECT_EQ(negative.intervalMs(), 1);
    ASSERT_TRUE(zero.start());
    ASSERT_TRUE(negative.start());
    clk.advance(3);
    EXPECT_EQ(fired, 6);
    Timer empty(10, {});
    EXPECT_FALSE(empty.start());
    EXPECT_FALSE(empty.isRunning());
}

TEST_F(TimerTest, TimersFireOnlyOnTheThreadThatStartedThem) {
    int mainFired = 0;
    Timer t(10, [&] { ++mainFired; });
    ASSERT_TRUE(t.start());
    int otherFired = -1;
    std::thread other([&] {
        // The other thread's loop is empty: advancing from there fires nothing of ours.
        otherFired = RunLoop::current().fireDue(clk.nowMs() + 1000);
        EXPECT_EQ(RunLoop::current().timerCount(), 0u);
    });
    other.join();
    EXPECT_EQ(otherFired, 0);
    EXPECT_EQ(mainFired, 0);
    clk.advance(10);
    EXPECT_EQ(mainFired, 1);
}

TEST_F(ClockTest, TicksAreSixtiethsOfASecond) {
    ManualClock c(0);
    struct Row {
        int64_t ms, ticks;
    };
    for (Row r :
         {Row{0, 0}, Row{16, 0}, Row{17, 1}, Row{1000, 60}, Row{1016, 60}, Row{1017, 61}, Row{3600000, 216000}}) {
        ManualClock m(r.ms);
        EXPECT_EQ(m.nowTicks(), r.ticks) << r.ms;
    }
    c.advance(-5);  // never backwards
    EXPECT_EQ(c.nowMs(), 0);
}

TEST_F(ClockTest, CurrentClockIsReplaceableAndRestorable) {
    EXPECT_EQ(nowMs(), 1000);
    EXPECT_EQ(wallMs(), ManualClock::kDefaultWallBaseMs + 1000);
    clk.advance(500);
    EXPECT_EQ(nowMs(), 1500);
    EXPECT_EQ(nowTicks(), 90);
    EXPECT_EQ(setClock(nullptr), &clk);
    // The system clock: monotonic, and its wall time is a plausible date (after 2020).
    const int64_t a = nowMs();
    const int64_t b = nowMs();
    EXPECT_LE(a, b);
    EXPECT_GT(wallMs(), 1577836800000);
}

TEST_F(ClockTest, ManualSleeperIsInstantAndMovesItsClock) {
    // A wait loop in 1 ms steps, released by the hook after 5 sleeps.
    bool busy = true;
    int n = 0;
    ManualSleeper s(&clk, [&](int64_t) {
        if (++n == 5)
            busy = false;
    });
    setSleeper(&s);
    int tries = 0;
    while (busy) {
        sleepMs(1);
        ++tries;
    }
    EXPECT_EQ(tries, 5);
    EXPECT_EQ(s.calls(), 5);
    EXPECT_EQ(s.totalMs(), 5);
    EXPECT_EQ(clk.nowMs(), 1005);
    sleepMs(-3);
    EXPECT_EQ(s.calls(), 6);
    EXPECT_EQ(s.totalMs(), 5);
}

TEST(MainQueueTest, PostsFromManyThreadsRunInOrderOnTheDrainingThread) {
    MainQueue q;
    constexpr int kThreads = 4, kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread::id> ranOn;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                q.post([&, t, i] {
                    seen[t].push_back(i);
                    ranOn.push_back(std::this_thread::get_id());
                });
        });
    for (auto& p : posters)
        p.join();
    q.post({});  // ignored
    EXPECT_EQ(q.pending(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_TRUE(seen[0].empty());  // nothing runs before the drain
    EXPECT_EQ(q.drain(), static_cast<size_t>(kThreads * kPerThread));
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(seen[t][i], i);
    }
    for (auto id : ranOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(q.drain(), 0u);
}

TEST(MainQueueTest, OnlyTheProcessThreadIsTheMainThread) {
    EXPECT_TRUE(isMainThread());
    bool other = true;
    std::thread([&] { other = isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(MainQueueTest, TasksPostedWhileDrainingRunAtTheNextDrain) {
    MainQueue q;
    std::string log;
    q.post([&] {
        log += '1';
        q.post([&] { log += '3'; });
    });
    q.post([&] { log += '2'; });
    EXPECT_EQ(q.drain(), 2u);
    EXPECT_EQ(log, "12");
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(log, "123");
}

TEST_F(TimerTest, RunUntilServesTimersAndPostedWork) {
    std::string log;
    Timer t(30, [&] { log += 't'; });
    ASSERT_TRUE(t.start());
    mainQueue().post([&] { log += 'q'; });
    RunLoop::current().runUntil(clk.nowMs() + 100);
    EXPECT_EQ(log, "qttt");
    EXPECT_EQ(clk.nowMs(), 1100);

    // A sleeper that does not move the clock: runUntil returns instead of spinning.
    ManualSleeper stuck;
    setSleeper(&stuck);
    mainQueue().post([&] { log += 'q'; });
    RunLoop::current().runUntil(clk.nowMs() + 100);
    EXPECT_EQ(log, "qtttq");
    EXPECT_GE(stuck.calls(), 1);
}

TEST(MainQueueTest, ASignalRaisedOnAnyThreadCallsItsCallbackOnceAtTheNextDrain) {
    MainQueue q;
    std::vector<std::thread::id> calls;
    MainSignal s([&] { calls.push_back(std::this_thread::get_id()); }, q);
    EXPECT_EQ(q.drain(), 0u);  // not raised: not called
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                s.raise();
        });
    for (auto& r : raisers)
        r.join();
    EXPECT_TRUE(s.raised());
    EXPECT_TRUE(calls.empty());
    // Tasks first, then the signal; 400 raises make one call.
    std::string log;
    q.post([&] { log += calls.empty() ? "task " : "late "; });
    EXPECT_EQ(q.drain(), 2u);
    EXPECT_EQ(log, "task ");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::this_thread::get_id());
    EXPECT_FALSE(s.raised());
    EXPECT_EQ(q.drain(), 0u);
    // Raised again from its own callback: called again at the next drain, not in this one.
    int again = 0;
    MainSignal* self = nullptr;
    MainSignal twice(
        [&] {
            if (++again == 1)
                self->raise();
        },
        q);
    self = &twice;
    twice.raise();
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(q.drain(), 0u);
}

TEST(MainQueueTest, ASignalDestroyedBeforeTheDrainIsNotCalledAndOthersStillAre) {
    MainQueue q;
    int gone = 0, kept = 0;
    auto first = std::make_unique<MainSignal>([&] { ++gone; }, q);
    MainSignal second([&] { ++kept; }, q);
    first->raise();
    second.raise();
    first.reset();
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(kept, 1);
}

// Signals made, raised and destroyed on another thread while the main thread drains: a raise is
// answered by a call unless its signal goes first, and once the destructor has returned no call
// begins (one in progress is waited for). ThreadSanitizer judges the hand-over (scripts/test-tsan).
TEST(MainQueueTest, ASignalDestroyedOnAnotherThreadIsNeverCalledAfterItsDestructor) {
    MainQueue q;
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::atomic<int> round{-1}, calls{0}, callsAfterDestruction{0};
    std::thread owner([&] {
        for (int r = 0; r < kRounds; ++r) {
            auto s = std::make_unique<MainSignal>(
                [&, r] {
                    calls.fetch_add(1);
                    if (round.load() > r)
                        callsAfterDestruction.fetch_add(1);
                },
                q);
            s->raise();
            // Now and then the drain gets its turn before the signal goes.
            for (int spin = 0; r % 2 == 0 && s->raised() && spin < 100000; ++spin)
                std::this_thread::yield();
            s.reset();
            round.store(r + 1);
        }
        done = true;
    });
    while (!done.load())
        q.drain();
    owner.join();
    q.drain();
    EXPECT_EQ(callsAfterDestruction.load(), 0);
    EXPECT_GT(calls.load(), 0);
    EXPECT_LE(calls.load(), kRounds);
}
