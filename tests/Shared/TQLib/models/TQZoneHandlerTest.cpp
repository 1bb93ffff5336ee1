// The key-zone handler: sorted insertion, lookups that skip removed zones, the removal protocol
// under the audio lock, its chunk, copy and paste, random layouts and re-initialisation.
#include <gtest/gtest.h>

#include <algorithm>

#include "GridFixture.h"
#include "ZoneFixture.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQUndoManager.h"

using gridtest::cellsWritten;
using zonetest::addRanges;
using zonetest::fillChunk;
using zonetest::Ranges;
using zonetest::rangesOf;
using ZoneHandler = zonetest::ZoneTest;

namespace {

// Records the zones it deletes.
class RecordingHandler : public TQZoneHandler {
public:
    using TQZoneHandler::TQZoneHandler;
    // Notes the pointer before the base class deletes the zone. Afterwards the entry serves only
    // for comparison, as the object behind it is gone.
    void deleteZone(TQZone* zone) override {
        deleted.push_back(zone);
        TQZoneHandler::deleteZone(zone);
    }
    // Asks for exactly one entry, so a zone deleted twice fails the check as well as one never
    // deleted.
    bool wasDeleted(const TQZone* zone) const { return std::count(deleted.begin(), deleted.end(), zone) == 1; }
    std::vector<TQZone*> deleted;
};

class CountingListener : public TQZoneListener {
public:
    // Keeps the range as it stands during the call, so a change made in two steps shows its
    // intermediate state.
    void zoneChanged(TQZone* zone) override { seen.emplace_back(zone->getLo(), zone->getHi()); }
    Ranges seen;
};

constexpr int kOneSecond = 1000;  // sleeps of 1 ms in a lock check that times out
const char* const kLockNotice = "Can't delete Zone. Reduce CPU Usage and try again.";

}  // namespace

TEST_F(ZoneHandler, ZonesStaySortedByLoWithEqualLosInInsertionOrder) {
    TQZoneHandler h(&context, 0, false);
    TQZone* a = h.createZone(0);
    TQZone* b = h.createZone(0);
    TQZone* c = h.createZone(0);
    // Ranges are set before addZone, because the place in the list follows from lo at the moment
    // of insertion.
    a->setHiLoKey(10, 12);
    b->setHiLoKey(0, 40);  // overlapping: no test is made on insertion
    c->setHiLoKey(10, 11);
    ASSERT_TRUE(h.addZone(a));
    ASSERT_TRUE(h.addZone(b));
    ASSERT_TRUE(h.addZone(c));
    // b comes first with lo 0; a and c share lo 10 and keep the order in which they were added,
    // whatever their hi.
    EXPECT_EQ(h.zones, (std::vector<TQZone*>{b, a, c}));
    EXPECT_EQ(sleeper.calls(), 0);
}

TEST_F(ZoneHandler, PossibleRangeEndsBeforeTheNextZone) {
    struct Case {
        Ranges zones;
        int key;
        bool room;
        int hi;
    };
    // Key 5 lies between 0..3 and 10..20, so its range may reach 10 - 1 = 9; key 30 has no zone
    // above it and gets 127. Key 3 is refused because hi still belongs to its zone.
    for (const Case& c :
         {Case{{{0, 3}, {10, 20}}, 5, true, 9}, Case{{{0, 3}, {10, 20}}, 12, false, 127},
          Case{{{0, 3}, {10, 20}}, 30, true, 127}, Case{{{0, 3}, {10, 20}}, 3, false, 127}, Case{{}, 64, true, 127}}) {
        TQZoneHandler h(&context, 0, true);
        addRanges(h, c.zones);
        // No case expects -5, so hi has to be written even when there is no room: key 12 gives
        // false together with 127.
        int hi = -5;
        EXPECT_EQ(h.getPossibleRange(c.key, hi), c.room) << "key " << c.key;
        EXPECT_EQ(hi, c.hi) << "key " << c.key;
    }
    TQZoneHandler h(&context, 0, true);
    addRanges(h, {{10, 20}});
    h.zones[0]->removed = true;  // removed zones still block
    int hi = 0;
    EXPECT_FALSE(h.getPossibleRange(15, hi));
}

TEST_F(ZoneHandler, ConsolidateBringsZonesIntoTheRange) {
    TQZoneHandler h(&context, 0, true);
    // The upper bound is exclusive: with 128 the highest key is 127, so 40..128 is cut to 40..127
    // and -5..200 to 0..127. A zone already inside keeps its range.
    addRanges(h, {{-5, 200}, {20, 30}, {40, 128}});
    h.consolidate(0, 128);
    EXPECT_EQ(rangesOf(h), (Ranges{{0, 127}, {20, 30}, {40, 127}}));
}

TEST_F(ZoneHandler, AZoneInUseIsParkedOnceAndDeletedByTheFirstCleanUpAfterItIsFree) {
    RecordingHandler h(&context, 0, true);
    addRanges(h, {{0, 3}, {10, 20}});
    TQZone* busy = h.zones[1];
    busy->inUse = true;
    h.remZone(busy);
    // Removing a zone that is already parked must not add a second entry, or the same pointer
    // would be up for deletion twice.
    h.remZone(busy);
    h.clearZones(true);
    // A removed zone stays in the list, and in this count, until it is actually deleted.
    EXPECT_EQ(h.getNumZones(), 2u);
    EXPECT_EQ(std::count(h.removeList.begin(), h.removeList.end(), busy), 1);
    EXPECT_TRUE(busy->removed);
    EXPECT_EQ(h.keyToZone(15), nullptr);
    EXPECT_TRUE(h.deleted.empty());

    // The in-use zone heads the remove list and ends every walk while it is held.
    EXPECT_EQ(h.removeList, (std::vector<TQZone*>{busy, h.zones[0]}));
    // True does not mean that a zone was deleted: nothing goes here because the head of the list
    // is held. False is the answer for an empty remove list, or while the audio lock is taken.
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_TRUE(h.deleted.empty());
    busy->inUse = false;
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_TRUE(h.wasDeleted(busy));
    // With the head free, one call deletes the busy zone and the one parked behind it.
    EXPECT_EQ(h.deleted.size(), 2u);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_TRUE(h.removeList.empty());
    EXPECT_FALSE(h.tryCleanUp()) << "nothing left to clean";
    EXPECT_EQ(sleeper.calls(), 0);
}

TEST_F(ZoneHandler, RemovedZonesAreSkippedByLookupsButCountedAndWritten) {
    TQZoneHandler h(&context, 0, true);
    addRanges(h, {{0, 3}, {10, 20}, {30, 40}});
    TQZone* first = h.zones[0];
    TQZone* middle = h.zones[1];
    TQZone* last = h.zones[2];
    // Being in use keeps the zone in h.zones after remZone, flagged as removed, which is the state
    // the lookups below are tried on.
    middle->inUse = true;
    h.remZone(middle);
    EXPECT_EQ(h.getNumZones(), 3u);
    EXPECT_EQ(h.IndexToZone(0), first);
    EXPECT_EQ(h.IndexToZone(1), last);
    EXPECT_EQ(h.IndexToZone(2), nullptr);
    // Indexes count only zones not removed: last is the third entry of h.zones but has index 1.
    // IndexToZone numbers them the same way, so the two stay inverse to each other.
    EXPECT_EQ(h.zoneToIndex(last), 1);
    EXPECT_EQ(h.zoneToIndex(nullptr), -1);
    TQZone stranger;
    EXPECT_EQ(h.zoneToIndex(&stranger), -1);
    EXPECT_EQ(h.keyToZone(15), nullptr);
    EXPECT_EQ(h.keyToZone(35), last);
    // Three head cells, then four per zone ending in lo and hi: 3 + 3 * 4 = 15. The count of 3
    // includes the removed zone, so count and records agree.
    EXPECT_EQ(cellsWritten(h), (std::vector<int32_t>{1, 520860, 3, 0, 0, 0, 3, 0, 0, 10, 20, 0, 0, 30, 40}));
    // The flag is set by hand to get the state of an edit under way. Lookups then answer as if
    // there were no zones instead of walking a list that may be changing.
    h.editing = true;
    EXPECT_EQ(h.zoneToIndex(last), -1) << "while an edit is under way";
    EXPECT_TRUE(h.getZones()->empty());
    h.editing = false;
    EXPECT_EQ(h.getZones()->size(), 3u);
}

// A zone chunk adds its zones to those present, sorted in by lo; read through the handler's
// chunk interface (undo steps, whole-state loads) it replaces them. A refused chunk changes
// nothing either way.
TEST_F(ZoneHandler, ReadingAChunkAddsToTheZonesOrRefusesItWhole) {
    struct Case {
        const char* what;
        std::vector<int32_t> cells;
        bool suppressDefault;
        // The return value of read: 1 when the chunk was taken, 3 when it was refused.
        int result;
        Ranges added, replaced;
    };
    const Ranges before{{100, 110}};
    // The chunk with a count of 3 holds only two complete records. Both could be read before the
    // data runs out, yet neither may stay in the handler. The same goes for the first, valid
    // record ahead of the version 1 record.
    for (const Case& c : {
             Case{"two zones without a tag",
                  {0, 2, 0, 0, 36, 47, 0, 0, 48, 59},
                  true,
                  1,
                  {{36, 47}, {48, 59}, {100, 110}},
                  {{36, 47}, {48, 59}}},
             Case{"records sorted by lo",
                  {1, 520860, 2, 0, 0, 60, 70, 7, 0, 10, 20},
                  true,
                  1,
                  {{10, 20}, {60, 70}, {100, 110}},
                  {{10, 20}, {60, 70}}},
             Case{"an equal lo goes after the present zone",
                  {1, 520860, 1, 0, 0, 100, 105},
                  true,
                  1,
                  {{100, 110}, {100, 105}},
                  {{100, 105}}},
             Case{"lo above hi as it comes", {-1, 1, 0, 0, 9, 4}, true, 1, {{9, 4}, {100, 110}}, {{9, 4}}},
             Case{"no zones, default suppressed", {1, 520860, 0}, true, 1, before, {}},
             Case{"no zones, default zone", {1, 520860, 0}, false, 1, {{0, 3}, {100, 110}}, {{0, 3}}},
             Case{"a zone record of version 1", {1, 520860, 2, 0, 0, 1, 2, 0, 1, 5, 9}, true, 3, before, before},
             Case{"a foreign tag", {1, 520861, 0}, true, 3, before, before},
             Case{"a count beyond the data", {1, 520860, 3, 0, 0, 1, 2, 0, 0, 5, 6}, true, 3, before, before},
             Case{"a negative count", {1, 520860, -1}, true, 3, before, before},
         }) {
        // Every chunk is read twice, each time into a fresh handler holding 100..110: first by
        // read, which adds, then through the chunk interface, which replaces.
        for (const bool whole : {false, true}) {
            const std::string what = std::string(c.what) + (whole ? " (whole list)" : "");
            RecordingHandler h(&context, 0, true);
            h.suppressDefaultZone = c.suppressDefault;
            addRanges(h, before);
            TQChunk chunk;
            fillChunk(chunk, c.cells);
            EXPECT_EQ(whole ? h.getChunkInterface()->read(chunk, false) : h.read(chunk, false), c.result) << what;
            const Ranges& after = whole ? c.replaced : c.added;
            EXPECT_EQ(rangesOf(h), after) << what;
            // Replaced zones are neither in use nor locked here, so they are deleted at once and
            // none is left parked.
            EXPECT_TRUE(h.removeList.empty()) << what;
            // rangesOf leaves out removed zones but getNumZones counts them, so equal sizes show
            // that no flagged zone stayed behind.
            EXPECT_EQ(h.getNumZones(), after.size()) << what;
        }
    }
}

TEST_F(ZoneHandler, ASkippedChunkIsConsumedAndChangesNothing) {
    TQZoneHandler h(&context, 0, true);
    h.suppressDefaultZone = false;
    addRanges(h, {{5, 6}});
    TQChunk chunk;
    // 777 follows the 3 + 2 * 4 = 11 cells of the zone data. Reading it next shows that skipping
    // moved the cursor over exactly these cells, so that whatever follows in a larger chunk stays
    // aligned.
    fillChunk(chunk, {1, 520860, 2, 0, 0, 36, 47, 0, 0, 48, 59, 777});
    EXPECT_EQ(h.read(chunk, true), 1);
    EXPECT_EQ(chunk.getInt(), 777);
    EXPECT_EQ(rangesOf(h), (Ranges{{5, 6}}));
}

TEST_F(ZoneHandler, AZoneReadsItsRangeThroughBothSetters) {
    TQZone zone;
    CountingListener listener, other;
    zone.addZoneListener(&listener);
    zone.addZoneListener(&other);
    // A listener added twice has two entries. One removal leaves one, so each change below is
    // reported to it once, not twice.
    zone.addZoneListener(&listener);
    zone.removeZoneListener(&listener);  // the first entry only
    EXPECT_TRUE(zone.hasZoneListener(&listener));
    TQChunk chunk;
    // Two zone records of three cells: version 0 with 36..47, then version 1 with 5..6.
    fillChunk(chunk, {0, 36, 47, 1, 5, 6});
    EXPECT_EQ(zone.read(chunk, false), 1);
    // The zone starts as 0..127. Setting lo first reports 36..127, then setting hi reports 36..47,
    // so a listener must expect a range that is only half updated.
    EXPECT_EQ(listener.seen, (Ranges{{36, 127}, {36, 47}}));
    EXPECT_EQ(zone.read(chunk, false), 4) << "version 1";
    // The first read ended at cell 3; the second takes the version cell and stops at 4, leaving
    // the range untouched and the listeners uncalled.
    EXPECT_EQ(chunk.getCursor(), 4u) << "nothing read after the version";
    EXPECT_EQ(listener.seen.size(), 2u);
}

// The undo step the zone view takes, through the handler's chunk interface.
TEST_F(ZoneHandler, AnUndoStepRestoresTheZones) {
    TQUndoManager undo;
    TQZoneHandler h(&context, 0, true);
    addRanges(h, {{36, 47}, {48, 59}});
    // The step has to be taken before the change, since it stores the zones as they are at this
    // moment.
    undo.createUndo(h.getChunkInterface());
    h.clearZones(false);
    addRanges(h, {{0, 10}});
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(rangesOf(h), (Ranges{{36, 47}, {48, 59}}));
    // Counts removed zones too, so 2 shows that 0..10 was really deleted and not just flagged.
    EXPECT_EQ(h.getNumZones(), 2u);
    // Redo can bring 0..10 back only because the undo kept the state it replaced.
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(rangesOf(h), (Ranges{{0, 10}}));
    EXPECT_EQ(h.getNumZones(), 1u);
}

TEST_F(ZoneHandler, RandomizeMakesTheLayoutOfItsRules) {
    // Layouts worked out from the rules for 48 keys (the draws as in the library's generator).
    struct Case {
        int32_t seed;
        Ranges zones;
        int32_t stateAfter;
    };
    // In these layouts a zone spans one to four keys, and at least one free key separates it from
    // the next. The key count is exclusive: for 48 keys the highest possible key is 47, as in the
    // last layout.
    for (const Case& c : {
             Case{23052209,
                  {{2, 5},
                   {10, 11},
                   {13, 13},
                   {17, 17},
                   {19, 19},
                   {29, 29},
                   {31, 31},
                   {33, 35},
                   {37, 38},
                   {40, 41},
                   {43, 43},
                   {46, 46}},
                  1551111340},
             Case{8437, {{0, 3}, {11, 11}, {19, 19}, {22, 23}, {27, 28}, {34, 34}, {38, 38}}, -1952001528},
             Case{1146552, {{28, 31}, {33, 33}, {38, 40}}, -860095555},
             Case{1260278,
                  {{10, 10}, {14, 15}, {20, 20}, {23, 25}, {27, 30}, {36, 36}, {39, 39}, {41, 43}, {45, 45}, {47, 47}},
                  -1046785233},
         }) {
        TQZoneHandler h(&context, 0, true);
        addRanges(h, {{60, 70}});
        // The generator state is global, so it is set before each run; a draw made anywhere else
        // in between would change the layout.
        TQLIB::randStart = c.seed;
        h.randomize(48);
        EXPECT_EQ(rangesOf(h), c.zones) << "seed " << c.seed;
        // One draw up front and one for each of the 48 keys. An added or dropped draw shows up
        // here even if the zones happen to match.
        EXPECT_EQ(TQLIB::randStart.load(), c.stateAfter) << "49 draws";
    }
    TQZoneHandler h(&context, 0, true);
    addRanges(h, {{60, 70}});
    TQLIB::randStart = 64523;
    // Without keys the old zones still go, and only the draw up front is made.
    h.randomize(0);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_EQ(TQLIB::randStart.load(), 1086639778) << "one draw";
}

TEST_F(ZoneHandler, AnAudioLockHeldForASecondRefusesEditsAndParksZones) {
    RecordingHandler h(&context, 0, true);
    addRanges(h, {{0, 3}, {10, 20}, {30, 40}});
    // Nothing releases this lock during the waits, as the fixture's sleeper only yields. Each edit
    // therefore runs through all its 1000 sleeps and then gives up, without real time passing.
    h.setAudioLock(true);

    TQZone* extra = h.createZone(0);
    extra->setHiLoKey(50, 60);
    EXPECT_FALSE(h.addZone(extra));
    EXPECT_EQ(h.getNumZones(), 3u);
    // A refused edit must take its flag back, or readers would go on being turned away.
    EXPECT_FALSE(h.editing);
    EXPECT_EQ(sleeper.calls(), kOneSecond);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, kLockNotice);
    // After a refused addZone the zone still belongs to the caller, who has to delete it.
    h.deleteZone(extra);

    h.remZone(h.zones[1]);
    EXPECT_EQ(h.removeList.size(), 1u);
    // Only remZone added a wait; deleting the extra zone, which was never in the list, needed
    // none.
    EXPECT_EQ(sleeper.calls(), 2 * kOneSecond);

    // One wait for the whole clear: the rest is parked at once.
    h.clearZones(false);
    EXPECT_EQ(sleeper.calls(), 3 * kOneSecond);
    EXPECT_EQ(notices.calls().size(), 3u);
    EXPECT_EQ(h.removeList.size(), 3u);
    EXPECT_EQ(h.getNumZones(), 3u);
    // All three zones are still stored but flagged, so lookups already find nothing.
    EXPECT_EQ(h.IndexToZone(0), nullptr);
    EXPECT_FALSE(h.tryCleanUp()) << "not while the lock is held";

    h.setAudioLock(false);
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.getNumZones(), 0u);
    EXPECT_TRUE(h.removeList.empty());
    // The three parked zones and the extra one deleted by hand.
    EXPECT_EQ(h.deleted.size(), 4u);
}

TEST_F(ZoneHandler, ALockReleasedWithinTheSecondLetsTheEditGoOn) {
    TQZoneHandler h(&context, 0, true);
    int sleeps = 0;
    // Lets go of the lock in the third sleep. The edit has to test the lock again after every
    // sleep to notice, and so stops waiting after 3 calls and gives no notice.
    platform::runloop::ManualSleeper releasing(nullptr, [&h, &sleeps](int64_t) {
        if (++sleeps == 3)
            h.setAudioLock(false);
    });
    platform::runloop::setSleeper(&releasing);
    h.setAudioLock(true);
    addRanges(h, {{36, 47}});
    EXPECT_EQ(releasing.calls(), 3);
    EXPECT_TRUE(notices.calls().empty());
    // The local sleeper is about to go out of scope, so the fixture's own is put back. A failed
    // assertion inside addRanges returns only from that helper and still leads here.
    platform::runloop::setSleeper(&sleeper);
}

TEST_F(ZoneHandler, ZonesRefusedWhileReadingOrPastingAreDestroyedAndReported) {
    TQZoneHandler h(&context, 0, true);
    TQZoneHandler source(&context, 0, true);
    addRanges(source, {{1, 2}, {5, 9}});
    // Only h is locked. The source was filled before and stays readable, so the refusals come from
    // adding to h and not from reading the source.
    h.setAudioLock(true);
    TQChunk chunk;
    fillChunk(chunk, {1, 520860, 2, 0, 0, 36, 47, 0, 0, 48, 59});
    // The chunk itself is well formed; 3 reports that its zones could not be added.
    EXPECT_EQ(h.read(chunk, false), 3);
    EXPECT_EQ(h.getNumZones(), 0u);
    h.copyFrom(&source);
    EXPECT_EQ(h.getNumZones(), 0u);  // leak-checked: the refused zones are gone
}

TEST_F(ZoneHandler, PasteCopiesTheZonesOfTheCopiedHandler) {
    // Held by pointer so that it can be destroyed before the target, while it is still the copied
    // handler.
    auto source = std::make_unique<TQZoneHandler>(&context, 0, true);
    TQZoneHandler target(&context, 0, true);
    addRanges(*source, {{36, 47}, {48, 59}, {60, 61}});
    source->zones[1]->inUse = true;
    source->remZone(source->zones[1]);  // removed zones are not copied
    addRanges(target, {{0, 5}});
    target.paste();
    EXPECT_EQ(rangesOf(target), (Ranges{{0, 5}})) << "nothing copied yet";
    source->copy();
    target.paste();
    EXPECT_EQ(rangesOf(target), (Ranges{{36, 47}, {60, 61}}));
    // Source and target are the same list here, so the zones must be duplicated before the old
    // ones are cleared, or nothing would be left to paste.
    source->paste();
    EXPECT_EQ(rangesOf(*source), (Ranges{{36, 47}, {60, 61}})) << "a paste into itself keeps the zones";
    source.reset();
    // The destructor withdraws the handler from the global copyHandler. Otherwise the next paste
    // would read a destroyed object; with null it leaves the target as it is.
    EXPECT_EQ(copyHandler, nullptr);
    target.paste();
    EXPECT_EQ(rangesOf(target), (Ranges{{36, 47}, {60, 61}}));
}

TEST_F(ZoneHandler, InstanceInitClearsTheLayerOfItsOwnInstance) {
    TQSystemInfo otherInstance(1, nullptr, nullptr, nullptr);
    // a and b share context and layer, c differs in the layer, d in the context, and orphan has no
    // context at all.
    TQZoneHandler a(&context, 1, true), b(&context, 1, true), c(&context, 2, true), d(&otherInstance, 1, true),
        orphan(nullptr, 1, true);
    for (TQZoneHandler* h : {&a, &b, &c, &d, &orphan})
        addRanges(*h, {{10, 20}});
    // Without a context it does not even match itself: orphan still has its zone at the end.
    orphan.instanceInit(1);
    EXPECT_EQ(a.getNumZones(), 1u) << "a handler without a context matches nothing";
    // Called on a but clears b as well, because every handler with the same context and layer is
    // meant.
    a.instanceInit(1);
    EXPECT_EQ(a.getNumZones(), 0u);
    EXPECT_EQ(b.getNumZones(), 0u);
    EXPECT_EQ(c.getNumZones(), 1u);
    EXPECT_EQ(d.getNumZones(), 1u);
    EXPECT_EQ(orphan.getNumZones(), 1u);
    c.doFullInit();
    EXPECT_EQ(c.getNumZones(), 0u);
}

TEST_F(ZoneHandler, HandlersJoinTheModuleListsUnlessBuiltNotTo) {
    // The list is global and may hold handlers from elsewhere, so sizes are compared with this
    // starting value.
    const std::size_t handlers = zoneHandlerInstanceList.size();
    {
        TQZoneHandler registered(&context, 3, false), silent(&context, 3, true);
        // The last constructor argument only keeps a handler out of the context's init list; both
        // join the global handler list.
        EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&registered}));
        EXPECT_EQ(zoneHandlerInstanceList.size(), handlers + 2);
        EXPECT_EQ(registered.createClone(), nullptr);
    }
    // The inner block has ended, so both destructors have run and taken their entries out again.
    EXPECT_TRUE(context.initModules.empty());
    EXPECT_EQ(zoneHandlerInstanceList.size(), handlers);
}

TEST_F(ZoneHandler, TheReaderIsRefusedWhileTheListChangesAndHoldsTheZonesItHandsOut) {
    RecordingHandler h(&context, 0, true);
    addRanges(h, {{0, 3}, {10, 20}});
    {
        // The reader looks at this flag when it is built, so it has to be set first. Clearing it
        // later does not turn a refused reader into a valid one.
        h.editing = true;
        TQZoneHandler::Reader refused(h);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.zones().empty());
        EXPECT_EQ(refused.zoneForKey(12), nullptr);
        h.editing = false;
    }
    // A refused reader must not leave the audio lock behind, or every later edit would wait in
    // vain.
    EXPECT_FALSE(h.isAudioLocked());
    {
        TQZoneHandler::Reader reader(h);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(h.isAudioLocked());
        TQZone* held = reader.zoneForKey(12);
        ASSERT_EQ(held, h.zones[1]);
        EXPECT_TRUE(held->inUse);
        h.remZone(held);  // parked at once: no wait for the lock
        EXPECT_EQ(sleeper.calls(), 0);
        EXPECT_EQ(reader.zoneForKey(12), nullptr) << "removed zones are skipped";
        // The zone list still holds the parked zone, so a caller that walks it has to check the
        // removed flag itself.
        EXPECT_EQ(reader.zones().size(), 2u);
    }
    EXPECT_FALSE(h.isAudioLocked());
    // The end of the reader releases both the lock and the zones it handed out; only then can the
    // clean-up delete the parked zone.
    EXPECT_FALSE(h.zones[1]->inUse);
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(rangesOf(h), (Ranges{{0, 3}}));
    EXPECT_EQ(h.getNumZones(), 1u);
}
