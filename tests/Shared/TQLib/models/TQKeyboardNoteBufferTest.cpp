// The keyboards' note buffer: the queueing rule, the engine's pass over the lists and the two
// flags of its hand-shake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "support/AllocationCounter.h"

namespace pr = platform::runloop;

namespace {

// What one engine pass hands over: "on N/V" and "off N" in the order of the calls.
std::vector<std::string> pass(TQKeyboardNoteBuffer& b, bool* consumed = nullptr) {
    std::vector<std::string> out;
    const bool ok =
        b.consume([&](int note, int v) { out.push_back("on " + std::to_string(note) + "/" + std::to_string(v)); },
                  [&](int note) { out.push_back("off " + std::to_string(note)); });
    if (consumed)
        *consumed = ok;
    return out;
}

std::vector<long> held(const TQKeyboardNoteBuffer& b) {
    std::vector<long> out;
    for (long n = 0; n < 128; ++n)
        if (b.isHeld(n))
            out.push_back(n);
    return out;
}

using Strings = std::vector<std::string>;
using Notes = std::vector<long>;

// Sleeps through a manual clock: waits cost no wall-clock time.
struct ManualWaits {
    pr::ManualClock clock;
    pr::ManualSleeper sleeper{&clock};
    pr::Clock* previousClock = pr::setClock(&clock);
    pr::Sleeper* previousSleeper = pr::setSleeper(&sleeper);
    ~ManualWaits() {
        pr::setSleeper(previousSleeper);
        pr::setClock(previousClock);
    }
};

}  // namespace

TEST(TQKeyboardNoteBuffer, ANoteOnIsNotQueuedWhileOneForTheSameNoteIsPending) {
    TQKeyboardNoteBuffer b;
    EXPECT_TRUE(b.queueNoteOn(60, 90));
    EXPECT_FALSE(b.queueNoteOn(60, 30));
    EXPECT_TRUE(b.queueNoteOn(61, 30));
    ASSERT_EQ(b.noteOns.size(), 2u);
    EXPECT_EQ(b.noteOns[0], (90u << 16) | 60u);
    EXPECT_EQ(b.noteOns[1], (30u << 16) | 61u);
    // The pending note is compared as a signed 16-bit value: 0xFFFF is -1.
    b.noteOns.push_back(0xFFFFu | (5u << 16));
    EXPECT_TRUE(b.hasPendingNoteOn(-1));
    EXPECT_FALSE(b.hasPendingNoteOn(0xFFFF));
}

// Note-ons first, then note-offs, each in the order queued; both lists empty afterwards with their
// room kept; heldNotes follows; entries that are no note are dropped.
TEST(TQKeyboardNoteBuffer, TheEnginePassHandsOverEveryNoteAndKeepsTheHeldNotes) {
    TQKeyboardNoteBuffer b;
    b.setHeld(64, true);
    b.queueNoteOn(60, 100);
    b.queueNoteOn(127, 27);
    b.noteOns.push_back(TQKeyboardNoteBuffer::noteOnEntry(-3, 50));
    b.noteOns.push_back(TQKeyboardNoteBuffer::noteOnEntry(128, 50));
    b.queueNoteOff(64);
    b.queueNoteOff(60);
    b.queueNoteOff(200);
    const auto onsRoom = b.noteOns.capacity();
    bool consumed = false;
    EXPECT_EQ(pass(b, &consumed), (Strings{"on 60/100", "on 127/27", "off 64", "off 60"}));
    EXPECT_TRUE(consumed);
    EXPECT_EQ(held(b), Notes{127});
    EXPECT_TRUE(b.noteOns.empty());
    EXPECT_TRUE(b.noteOffs.empty());
    EXPECT_EQ(b.noteOns.capacity(), onsRoom);
    EXPECT_FALSE(b.readerBusy.load());
    EXPECT_EQ(pass(b), Strings{});
    // Every word of heldNotes: notes 0, 31, 32, 95, 96.
    for (long n : {0L, 31L, 32L, 95L, 96L})
        b.setHeld(n, true);
    EXPECT_EQ(b.heldNotes[0].load(), 0x80000001u);
    EXPECT_EQ(b.heldNotes[1].load(), 1u);
    EXPECT_EQ(b.heldNotes[2].load(), 0x80000000u);
    EXPECT_EQ(b.heldNotes[3].load(), 0x80000001u);
    b.queueHeldNotesOff();
    EXPECT_EQ(b.noteOffs, (std::vector<int32_t>{0, 31, 32, 95, 96, 127}));
}

// While a view writes, the engine reads nothing and leaves the lists as they are.
TEST(TQKeyboardNoteBuffer, TheEngineLeavesTheListsAloneWhileAWriterIsBusy) {
    TQKeyboardNoteBuffer b;
    ASSERT_TRUE(b.beginWrite());
    b.queueNoteOn(60, 100);
    bool consumed = true;
    EXPECT_EQ(pass(b, &consumed), Strings{});
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(b.readerBusy.load()) << "the reader lets go at once";
    EXPECT_EQ(b.noteOns.size(), 1u);
    b.endWrite();
    EXPECT_EQ(pass(b), Strings{"on 60/100"});
}

// The writer waits in 1 ms sleeps while the reader is busy and gives up after 1000 of them,
// changing no list and holding no flag; the releases among them are left as requests.
TEST(TQKeyboardNoteBuffer, AWriterWaitsForTheReaderAtMostOneSecond) {
    ManualWaits waits;
    TQKeyboardNoteBuffer b;
    b.readerBusy = true;
    const int64_t start = pr::nowMs();
    EXPECT_FALSE(b.sendNoteOn(60, 100));
    EXPECT_FALSE(b.sendNoteOff(61));
    EXPECT_FALSE(b.allNotesOff());
    int32_t key = 40;
    EXPECT_FALSE(b.slide(key, 41));
    EXPECT_EQ(key, 40);
    EXPECT_EQ(pr::nowMs() - start, 4000);
    EXPECT_EQ(waits.sleeper.calls(), 4000);
    EXPECT_TRUE(b.noteOns.empty());
    EXPECT_TRUE(b.noteOffs.empty());
    EXPECT_FALSE(b.writerBusy.load());
    EXPECT_EQ(b.releaseRequests[1].load(), 1u << (61 - 32)) << "the note-off";
    EXPECT_TRUE(b.allOffRequest.load());
    EXPECT_EQ(b.releaseRequests[0].load() | b.releaseRequests[2].load() | b.releaseRequests[3].load(), 0u)
        << "not the slide's old key: the touch still holds it";
    // A reader that lets go on the last poll still lets the writer on.
    pr::ManualSleeper late(&waits.clock, [&](int64_t) {
        if (late.calls() == TQKeyboardNoteBuffer::kWaitPolls)
            b.readerBusy = false;
    });
    pr::setSleeper(&late);
    EXPECT_TRUE(b.sendNoteOn(60, 100));
    pr::setSleeper(&waits.sleeper);
    EXPECT_EQ(late.calls(), 1000);
    EXPECT_EQ(b.noteOns.size(), 1u);
}

// Releases a writer could not queue while the engine's pass held the lists: that pass ends them
// after its note-ons (which it took before the release was asked for), each note once, rising;
// later passes have nothing left to end.
TEST(TQKeyboardNoteBuffer, ReleaseRequestsEndTheNotesAtTheEndOfThePass) {
    ManualWaits waits;
    TQKeyboardNoteBuffer b;
    b.setHeld(48, true);
    b.setHeld(55, true);
    b.queueNoteOn(60, 100);
    b.queueNoteOn(64, 90);
    b.readerBusy = true;
    EXPECT_FALSE(b.sendNoteOff(48));
    EXPECT_FALSE(b.allNotesOff());
    EXPECT_TRUE(b.hasReleaseRequests());
    b.readerBusy = false;
    EXPECT_EQ(pass(b), (Strings{"on 60/100", "on 64/90", "off 48", "off 55", "off 60", "off 64"}));
    EXPECT_EQ(held(b), Notes{});
    EXPECT_FALSE(b.hasReleaseRequests());
    EXPECT_EQ(pass(b), Strings{});
    // A request for a note that does not sound is still handed over; no note, no request.
    b.requestRelease(0);
    b.requestRelease(127);
    b.requestRelease(-1);
    b.requestRelease(128);
    EXPECT_EQ(pass(b), (Strings{"off 0", "off 127"}));
    // Not while a writer is busy: the requests wait for the next pass.
    b.requestRelease(70);
    ASSERT_TRUE(b.beginWrite());
    EXPECT_EQ(pass(b), Strings{});
    b.endWrite();
    EXPECT_EQ(pass(b), Strings{"off 70"});
}

// The slide: the old key ends, the new one starts at velocity 100 unless it sounds or is pending.
TEST(TQKeyboardNoteBuffer, ASlideEndsTheOldKeyAndStartsTheNewOne) {
    TQKeyboardNoteBuffer b;
    int32_t key = -1;
    EXPECT_TRUE(b.slide(key, 60));
    EXPECT_EQ(key, 60);
    EXPECT_TRUE(b.slide(key, 62));
    b.setHeld(64, true);
    EXPECT_TRUE(b.slide(key, 64));
    EXPECT_TRUE(b.slide(key, 62));  // 62 is pending: not queued twice
    EXPECT_EQ(b.noteOffs, (std::vector<int32_t>{60, 62, 64}));
    ASSERT_EQ(b.noteOns.size(), 2u);
    EXPECT_EQ(b.noteOns[0], (100u << 16) | 60u);
    EXPECT_EQ(b.noteOns[1], (100u << 16) | 62u);
    EXPECT_EQ(key, 62);
}

// The engine's pass allocates nothing, even for a full list of every note and a release request.
TEST(TQKeyboardNoteBuffer, TheEnginePassAllocatesNothing) {
    TQKeyboardNoteBuffer b;
    for (long n = 0; n < 128; ++n) {
        b.queueNoteOn(n, 64);
        b.queueNoteOff(n);
    }
    b.requestRelease(5);
    b.requestAllOff();
    long calls = 0;
    tqtest::AllocationCounter allocations;
    ASSERT_TRUE(allocations.active());
    b.consume([&](int, int) { ++calls; }, [&](int) { ++calls; });
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(calls, 257);
}
