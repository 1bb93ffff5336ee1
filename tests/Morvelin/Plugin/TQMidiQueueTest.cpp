// The MIDI event queue: time order, first in first out among equal times, compaction, the drain
// at control-block resolution, and the inbox of other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Plugin/midi/TQMidiQueue.h"

namespace {

TQUserEvent event(int delta, int tag) {
    TQUserEvent e;
    e.delta = delta;
    e.type = 203;
    e.data1 = tag;
    return e;
}

// The pending events' tags and absolute due times, in queue order.
std::vector<std::pair<int, int>> pendingOf(const TQMidiQueue& q) {
    std::vector<std::pair<int, int>> out;
    int t = 0;
    for (int i = q.readIndex; i < q.writeIndex; ++i) {
        t += q.events[i].delta;
        out.emplace_back(q.events[i].data1, t);
    }
    return out;
}

}  // namespace

TEST(MidiQueue, EventsKeepTimeOrderAndArrivalOrderAmongEqualTimes) {
    auto q = std::make_unique<TQMidiQueue>();
    q->clear();
    // {delta, tag}: equal times stay in arrival order; a later, earlier event goes before them
    // and the one after it keeps its absolute due time.
    const int arrivals[][2] = {{10, 1}, {10, 2}, {5, 3}, {0, 4}, {10, 5}, {64, 6}, {7, 7}, {0, 8}, {64, 9}};
    std::vector<std::pair<int, int>> expected;
    for (const auto& a : arrivals) {
        TQUserEvent e = event(a[0], a[1]);
        q->addEvent(e);
        expected.emplace_back(a[1], a[0]);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return x.second < y.second; });
    EXPECT_EQ(pendingOf(*q), expected);
    EXPECT_EQ(q->events[q->readIndex].delta, 0);  // tag 4 first, due now
    EXPECT_EQ(q->events[0].header[0], 100);
    EXPECT_EQ(q->events[0].header[1], 1);
}

TEST(MidiQueue, WriteAtTheLastSlotCompactsOrDrops) {
    auto q = std::make_unique<TQMidiQueue>();
    q->clear();
    for (int i = 0; i < 511; ++i) {  // event i due at sample i
        TQUserEvent e = event(i, i);
        q->addEvent(e);
    }
    ASSERT_EQ(q->writeIndex, 511);

    // 300 pending: the new event is dropped, nothing moves.
    q->readIndex = 211;
    TQUserEvent late = event(0, 9999);
    q->addEvent(late);
    EXPECT_EQ(q->readIndex, 211);
    EXPECT_EQ(q->writeIndex, 511);
    EXPECT_EQ(q->events[211].data1, 211);

    // 200 pending: they move to slots 0 to 199 in order and the new one is filed among them.
    q->readIndex = 311;
    TQUserEvent early = event(0, 9999);
    q->addEvent(early);
    EXPECT_EQ(q->readIndex, 0);
    ASSERT_EQ(q->writeIndex, 201);
    EXPECT_EQ(q->events[0].data1, 9999);  // due now, before the first pending one (due at 1)
    EXPECT_EQ(q->events[1].data1, 311);
    EXPECT_EQ(q->events[1].delta, 1);
    EXPECT_EQ(q->events[200].data1, 510);
}

TEST(MidiQueue, DrainExecutesEventsAtControlBlockResolution) {
    auto q = std::make_unique<TQMidiQueue>();
    q->clear();
    // {absolute time, control block that runs it}: every control block lets 32 samples pass
    // first, so block b (from 1) runs what is due at 32 b or earlier.
    const int cases[][2] = {{0, 1}, {31, 1}, {32, 1}, {33, 2}, {40, 2}, {70, 3}, {70, 3}, {200, 7}};
    for (const auto& c : cases) {
        TQUserEvent e = event(c[0], c[0]);
        q->addEvent(e);
    }
    std::vector<std::pair<int, int>> ran;
    for (int block = 1; block <= 8; ++block) {
        q->advance(32);
        TQUserEvent due;
        while (q->takeDue(due))
            ran.emplace_back(due.data1, block);
    }
    std::vector<std::pair<int, int>> expected;
    for (const auto& c : cases)
        expected.emplace_back(c[0], c[1]);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(q->readIndex, 0);
    EXPECT_EQ(q->writeIndex, 0);
}

TEST(MidiQueue, InboxTakesEventsFromManyThreadsAndRefusesWhenFull) {
    auto q = std::make_unique<TQMidiQueue>();
    q->clear();
    auto inbox = std::make_unique<TQMidiInbox>();
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE(inbox->post(event(0, t * 100 + i)));
        });
    for (auto& p : producers)
        p.join();
    inbox->drainInto(*q);
    std::vector<int> tags;
    for (int i = q->readIndex; i < q->writeIndex; ++i)
        tags.push_back(q->events[i].data1);
    ASSERT_EQ(tags.size(), 40u);
    for (int t = 0; t < 4; ++t) {  // each producer's events stay in its order
        std::vector<int> mine;
        for (int tag : tags)
            if (tag / 100 == t)
                mine.push_back(tag);
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << t;
    }

    for (uint32_t i = 0; i < TQMidiInbox::kSize; ++i)
        ASSERT_TRUE(inbox->post(event(0, 1)));
    EXPECT_FALSE(inbox->post(event(0, 2)));
    q->clear();
    inbox->drainInto(*q);
    EXPECT_EQ(q->pending(), (int)TQMidiInbox::kSize);
    EXPECT_TRUE(inbox->post(event(0, 3)));
}
