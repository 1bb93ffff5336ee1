#include "ChunkTestSupport.h"
#include "RecordingUndoClient.h"

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQUndoManager.h"

#include "Platform/runloop/MainQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include <map>

using namespace chunktest;

namespace {

// A plug-in base that keeps a few parameters, saves them as its whole state and counts every call the
// undo manager makes, including the notices.
class RecordingBase : public tqtest::RecordingUndoClient<TQUndoClient> {
public:
    int notifies = 0;
    int TQ_notify(TQ_Notify_Event e) override {
        EXPECT_EQ(e, TQ_Notify_SnapshotLoaded);
        ++notifies;
        return 0;
    }
};

struct Fixture {
    RecordingBase base;
    TQUndoManager undo;
    Fixture() { undo.setPluginBase(&base); }
};

}  // namespace

TEST(TQUndoManager, KeepsAtMost99Entries) {
    chunktest::setProductGlobals();
    Fixture f;
    for (int i = 0; i < 100; ++i) {
        f.base.params[0] = static_cast<float>(i);
        f.undo.createUndo();
    }
    EXPECT_EQ(f.undo.getCount(), 99u);
    EXPECT_EQ(f.undo.getPosition(), 99u);
    EXPECT_EQ(f.base.saves, 100);
    // The first push (param 0 = 0) is gone: undoing everything ends at the second one's state.
    while (f.undo.doUndo()) {}
    EXPECT_EQ(f.base.params[0], 1.0f);
    EXPECT_EQ(f.undo.canUndo, 0.0f);
    EXPECT_EQ(f.undo.canRedo, 1.0f);
}

TEST(TQUndoManager, SnapshotUndoRedoRestoresStateAndCallsTheBase) {
    chunktest::setProductGlobals();
    Fixture f;
    f.base.params[2] = 1.0f;
    f.undo.createUndo();  // before-state: 1
    f.base.params[2] = 2.0f;
    EXPECT_EQ(f.undo.canUndo, 1.0f);
    EXPECT_EQ(f.undo.canRedo, 0.0f);

    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.params[2], 1.0f);
    EXPECT_EQ(f.base.saves, 2);  // the push and the redo state
    EXPECT_EQ(f.base.loads, 1);
    EXPECT_EQ(f.base.backups, 1);
    EXPECT_EQ(f.base.restores, 1);
    EXPECT_EQ(f.base.notifies, 1);
    EXPECT_EQ(f.undo.getPosition(), 0u);
    EXPECT_EQ(f.undo.canUndo, 0.0f);
    EXPECT_EQ(f.undo.canRedo, 1.0f);

    ASSERT_TRUE(f.undo.doRedo());
    EXPECT_EQ(f.base.params[2], 2.0f);
    EXPECT_EQ(f.base.loads, 2);
    EXPECT_EQ(f.undo.canRedo, 0.0f);
    EXPECT_EQ(f.undo.canUndo, 1.0f);

    // The redo state is taken once and kept.
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.saves, 2);
    EXPECT_FALSE(f.undo.doUndo());  // position 0: nothing changes
    EXPECT_EQ(f.base.loads, 3);
    EXPECT_EQ(f.undo.canUndo, 0.0f);
    EXPECT_EQ(f.undo.canRedo, 1.0f);
}

// A snapshot load that meets another load changes nothing and is not a step: the position and
// flags stay, and the redo state is taken by the undo that is carried out, not the one that met
// the load.
TEST(TQUndoManager, ASnapshotLoadThatMeetsALoadIsNotCountedAndTakesNoRedoState) {
    chunktest::setProductGlobals();
    struct BusyBase : RecordingBase {
        bool busy = false;
        TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t askedAt) override {
            if (busy)
                return TQSnapshotLoad::busy;
            return RecordingBase::loadSnapshot(chunk, layer, askedAt);
        }
    } base;
    TQUndoManager undo;
    undo.setPluginBase(&base);
    base.params[0] = 1.0f;
    undo.createUndo();
    base.params[0] = 2.0f;

    base.busy = true;
    EXPECT_FALSE(undo.doUndo());
    EXPECT_EQ(undo.getPosition(), 1u);
    EXPECT_EQ(undo.getCount(), 1u);
    EXPECT_EQ(undo.canUndo, 1.0f);
    EXPECT_EQ(undo.canRedo, 0.0f);
    EXPECT_EQ(base.notifies, 0);
    EXPECT_EQ(base.restores, 1);  // the isolation is put back either way

    base.busy = false;
    base.params[0] = 3.0f;  // the state changes before the next press
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(base.params[0], 1.0f);
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(base.params[0], 3.0f);
}

// A snapshot that can never load (the client refuses it for good, or it holds no state) is taken
// out of the history, and the press goes on to the next entry: never a wall in front of the older
// steps, in either direction. An undo point or a redo state whose save gave no state is not kept.
TEST(TQUndoManager, SnapshotsThatCanNeverLoadAreSteppedOverAndEmptyStatesAreNotKept) {
    chunktest::setProductGlobals();
    struct Base : RecordingBase {
        float refusedValue = -1.0f;  // a snapshot holding this first value is refused
        bool emptySaves = false;
        void save(TQChunk& chunk, int layer, TQPresetDescription* d) override {
            if (emptySaves) {
                ++saves;
                chunk.reset();
                return;
            }
            RecordingBase::save(chunk, layer, d);
        }
        TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t /*askedAt*/) override {
            TQChunk copy;
            copy.setData(chunk.getCells(), chunk.getByteSize());
            std::vector<float> was = params;
            if (RecordingBase::loadWithFadeInOut(copy, layer) && params[0] == refusedValue) {
                params = was;
                --loads;
                return TQSnapshotLoad::refused;
            }
            return TQSnapshotLoad::loaded;
        }
    } base;
    TQUndoManager undo;
    undo.setPluginBase(&base);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) {
        base.params[0] = v;
        undo.createUndo();
    }
    base.params[0] = 5.0f;
    // An undo point taken while the client gives no state is not stored.
    base.emptySaves = true;
    undo.createUndo();
    EXPECT_EQ(undo.getCount(), 4u);
    EXPECT_EQ(undo.getPosition(), 4u);
    // Nor is an undo carried out without its redo state: the press waits.
    EXPECT_FALSE(undo.doUndo());
    EXPECT_EQ(undo.getPosition(), 4u);
    EXPECT_EQ(undo.getEntry(3)->redoChunk, nullptr);
    EXPECT_EQ(base.loads, 0);
    base.emptySaves = false;

    // Entry 3 (state 3) never loads: one press steps over it and restores state 2.
    base.refusedValue = 3.0f;
    ASSERT_TRUE(undo.doUndo());  // 5 -> 4
    ASSERT_TRUE(undo.doUndo());  // 4 -> (3 refused) -> 2
    EXPECT_EQ(base.params[0], 2.0f);
    EXPECT_EQ(undo.getCount(), 3u);
    EXPECT_EQ(undo.getPosition(), 1u);
    EXPECT_EQ(undo.canUndo, 1.0f);
    EXPECT_EQ(undo.canRedo, 1.0f);
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(base.params[0], 1.0f);
    EXPECT_EQ(undo.canUndo, 0.0f);

    // Redo: the state 4 entry's redo state never loads: stepped over to the newest.
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(base.params[0], 2.0f);
    base.refusedValue = 5.0f;
    ASSERT_TRUE(undo.doRedo());  // 2 -> 4
    EXPECT_EQ(base.params[0], 4.0f);
    EXPECT_FALSE(undo.doRedo());  // 4 -> (5 refused): nothing left
    EXPECT_EQ(base.params[0], 4.0f);
    EXPECT_EQ(undo.getCount(), 2u);
    EXPECT_EQ(undo.getPosition(), 2u);
    EXPECT_EQ(undo.canRedo, 0.0f);
    EXPECT_EQ(undo.canUndo, 1.0f);
    // The refused entry went, not the good one before it: undo gives back state 2.
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(base.params[0], 2.0f);
}

TEST(TQUndoManager, PushAfterUndoDropsTheRedoHistory) {
    chunktest::setProductGlobals();
    Fixture f;
    f.base.params[0] = 10;
    f.undo.createUndo();  // A
    f.base.params[0] = 20;
    f.undo.createUndo();  // B
    f.base.params[0] = 30;
    ASSERT_TRUE(f.undo.doUndo());  // B undone
    EXPECT_EQ(f.base.params[0], 20.0f);
    f.undo.createUndo();  // C
    EXPECT_EQ(f.undo.getCount(), 2u);
    EXPECT_EQ(f.undo.getPosition(), 2u);
    EXPECT_EQ(f.undo.canRedo, 0.0f);
    EXPECT_FALSE(f.undo.doRedo());
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.params[0], 20.0f);  // C's before-state
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.params[0], 10.0f);  // A's
}

TEST(TQUndoManager, ValueEntries) {
    chunktest::setProductGlobals();
    Fixture f;
    f.undo.registerAutoID(3);
    f.base.params[3] = 0.25f;
    f.undo.createUndo(3L);  // registered: a value entry
    EXPECT_EQ(f.base.saves, 0);
    ASSERT_TRUE(f.undo.getEntry(0)->isValue());
    EXPECT_EQ(f.undo.getEntry(0)->undoValue, 0.25f);
    f.undo.createUndo(4L);  // not registered: a snapshot
    EXPECT_EQ(f.base.saves, 1);
    EXPECT_TRUE(f.undo.getEntry(1)->isSnapshot());

    // A value cell: undo sets the value held at the push, redo the value held just before the undo.
    Fixture g;
    float cell = 0.5f;
    g.undo.createUndo(6, &cell);
    cell = 0.7f;
    ASSERT_TRUE(g.undo.doUndo());
    EXPECT_EQ(g.base.sets.back(), std::make_pair(6, 0.5f));
    cell = 0.9f;  // the redo value is taken anew at every undo
    ASSERT_TRUE(g.undo.doRedo());
    EXPECT_EQ(g.base.sets.back(), std::make_pair(6, 0.7f));
    ASSERT_TRUE(g.undo.doUndo());
    ASSERT_TRUE(g.undo.doRedo());
    EXPECT_EQ(g.base.sets.back(), std::make_pair(6, 0.9f));
    EXPECT_EQ(g.base.loads, 0);
}

TEST(TQUndoManager, ObjectEntries) {
    chunktest::setProductGlobals();
    Fixture f;
    IntsObject obj;
    obj.values = {1, 2};
    f.undo.createUndo(&obj);
    obj.values = {3, 4};
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(obj.values, (std::vector<int>{1, 2}));
    ASSERT_TRUE(f.undo.doRedo());
    EXPECT_EQ(obj.values, (std::vector<int>{3, 4}));
    EXPECT_EQ(f.base.saves + f.base.loads, 0);
}

TEST(TQUndoManager, PushesDuringUndoAreDiscarded) {
    chunktest::setProductGlobals();
    Fixture f;
    f.base.pushDuringLoad = &f.undo;
    f.undo.createUndo();
    f.undo.createUndo();
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.undo.getCount(), 2u);
    EXPECT_EQ(f.undo.getPosition(), 1u);
    EXPECT_FALSE(f.undo.isBusy());
    ASSERT_TRUE(f.undo.doRedo());
    EXPECT_EQ(f.undo.getCount(), 2u);
    EXPECT_EQ(f.undo.getPosition(), 2u);
}

TEST(TQUndoManager, DeleteLastUndoPointKeepsPositionAndFlagsConsistent) {
    chunktest::setProductGlobals();
    Fixture f;
    f.undo.deleteLastUndoPoint();  // empty: nothing
    EXPECT_EQ(f.undo.getCount(), 0u);

    for (int i = 0; i < 3; ++i)
        f.undo.createUndo();
    ASSERT_TRUE(f.undo.doUndo());
    ASSERT_TRUE(f.undo.doUndo());  // position 1, two redo entries
    f.undo.deleteLastUndoPoint();
    EXPECT_EQ(f.undo.getCount(), 2u);
    EXPECT_EQ(f.undo.getPosition(), 1u);
    EXPECT_EQ(f.undo.canUndo, 1.0f);
    EXPECT_EQ(f.undo.canRedo, 1.0f);
    f.undo.deleteLastUndoPoint();
    f.undo.deleteLastUndoPoint();
    EXPECT_EQ(f.undo.getPosition(), 0u);
    EXPECT_EQ(f.undo.canUndo, 0.0f);
    EXPECT_EQ(f.undo.canRedo, 0.0f);
    EXPECT_FALSE(f.undo.doUndo());
    EXPECT_FALSE(f.undo.doRedo());
}

TEST(TQUndoManager, CompressedSnapshots) {
    chunktest::setProductGlobals();
    Fixture f;
    f.undo.setCompress(true);
    f.base.params = {1, 2, 3, 4, 5, 6, 7, 8};
    f.undo.createUndo();
    const TQUndoEntry* e = f.undo.getEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->undoCompressed.uncompressedSize, (5u + 8u) * 4u);
    EXPECT_EQ(f.undo.getChunkSizeHint(), (5u + 8u) * 4u);
    EXPECT_EQ(e->undoChunk->getCapacityCells(), 0u);

    f.base.params.assign(8, 0.0f);
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.params, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(f.undo.doRedo());
    EXPECT_EQ(f.base.params, std::vector<float>(8, 0.0f));

    // Entries recorded packed stay packed when the option is turned off.
    f.undo.setCompress(false);
    ASSERT_TRUE(f.undo.doUndo());
    EXPECT_EQ(f.base.params, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(f.undo.doRedo());
    EXPECT_EQ(f.base.params, std::vector<float>(8, 0.0f));

    // A snapshot that does not inflate is not loaded and never will be: stepped over.
    const_cast<TQUndoEntry*>(e)->undoCompressed.bytes.assign(4, 0xEE);
    const int loads = f.base.loads;
    EXPECT_FALSE(f.undo.doUndo());
    EXPECT_EQ(f.base.loads, loads);
    EXPECT_EQ(f.base.backups, loads);
    EXPECT_EQ(f.base.params, std::vector<float>(8, 0.0f));
    EXPECT_EQ(f.undo.getCount(), 0u);
    EXPECT_EQ(f.undo.getPosition(), 0u);
    EXPECT_EQ(f.undo.canUndo, 0.0f);
    EXPECT_FALSE(f.undo.isBusy());
}

TEST(TQUndoManager, PostedRequestsRunOnTheMainQueueInOrder) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    Fixture f;
    f.base.params[1] = 1;
    f.undo.createUndo();
    f.base.params[1] = 2;
    f.undo.createUndo();
    f.base.params[1] = 3;
    // The host asks from its own thread; nothing happens until the main thread drains.
    std::thread host([&] {
        f.undo.postUndo();
        f.undo.postUndo();
    });
    host.join();
    EXPECT_EQ(f.base.loads, 0);
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(f.base.params[1], 1.0f);
    f.undo.postRedo();
    queue.drain();
    EXPECT_EQ(f.base.params[1], 2.0f);

    // A request left in the queue after its manager is gone is dropped.
    {
        Fixture gone;
        gone.undo.createUndo();
        gone.undo.postUndo();
    }
    EXPECT_EQ(queue.drain(), 1u);
}

// Steps asked for by other threads are only recorded there; the main thread carries them out, in the
// order they came, when it drains its queue. Asked for on the main thread, a step is taken at once.
TEST(UndoThreads, StepsAskedForByOtherThreadsAreTakenInOrderAtTheMainThreadsDrain) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    Fixture f;
    for (int v = 1; v <= 3; ++v) {
        f.base.params[1] = float(v);
        f.undo.createUndo();
    }
    f.base.params[1] = 4;
    std::thread other([&] {
        f.undo.requestUndo();
        f.undo.requestUndo();
        f.undo.requestRedo();
        f.undo.requestUndo();
        f.undo.requestUndo();
    });
    other.join();
    EXPECT_EQ(f.undo.pendingRequests(), 5u);
    EXPECT_EQ(f.base.saves, 3);
    EXPECT_EQ(f.base.loads, 0);
    EXPECT_EQ(f.undo.getPosition(), 3u);
    EXPECT_EQ(queue.drain(), 1u);
    // 3 -> 2 -> 1 -> 2 -> 1 -> 0: five loads, the first state.
    EXPECT_EQ(f.base.loads, 5);
    EXPECT_EQ(f.undo.getPosition(), 0u);
    EXPECT_EQ(f.base.params[1], 1.0f);
    EXPECT_EQ(f.undo.pendingRequests(), 0u);
    EXPECT_EQ(queue.drain(), 0u);

    f.undo.requestRedo();  // the main thread's: at once
    EXPECT_EQ(f.base.params[1], 2.0f);
    EXPECT_EQ(f.undo.getPosition(), 1u);
    EXPECT_EQ(f.undo.pendingRequests(), 0u);
}

// Requests that find the queue full are dropped; those waiting when the manager is closed or goes
// are never carried out, nor are later ones.
TEST(UndoThreads, RequestsBeyondTheQueueOrToAClosedManagerAreDropped) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    Fixture f;
    float cell = 0.0f;
    constexpr int kEntries = 90;
    for (int i = 0; i < kEntries; ++i) {
        cell = float(i);
        f.undo.createUndo(2, &cell);
    }
    std::thread([&] {
        for (uint32_t i = 0; i < TQUndoManager::kMaxRequests + 10; ++i)
            f.undo.requestUndo();
    }).join();
    EXPECT_EQ(f.undo.pendingRequests(), std::size_t(TQUndoManager::kMaxRequests));
    EXPECT_EQ(f.undo.droppedRequests(), 10u);
    queue.drain();
    EXPECT_EQ(f.undo.getPosition(), uint64_t(kEntries - TQUndoManager::kMaxRequests));
    EXPECT_EQ(f.base.sets.back(), std::make_pair(2, float(kEntries - TQUndoManager::kMaxRequests)));

    Fixture closing;
    closing.undo.createUndo();
    closing.undo.createUndo();
    std::thread([&] { closing.undo.requestUndo(); }).join();
    closing.undo.close();
    EXPECT_EQ(queue.drain(), 0u);
    std::thread([&] { closing.undo.requestUndo(); }).join();
    closing.undo.requestUndo();
    queue.drain();
    EXPECT_EQ(closing.base.loads, 0);
    EXPECT_EQ(closing.undo.getPosition(), 2u);

    int loads = 0;
    {
        Fixture gone;
        gone.undo.createUndo();
        std::thread([&] { gone.undo.requestUndo(); }).join();
        loads = gone.base.loads;
    }
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(queue.drain(), 0u);
}

// Requests that come while a step is being taken (from inside its load, which may drain the main
// queue), on the main thread or another, are kept until that step is done, then taken in order by
// the next drain: a drain takes only the requests present when it starts.
TEST(UndoThreads, RequestsDuringAStepAreTakenAfterIt) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    struct DrainingBase : RecordingBase {
        TQUndoManager* undo = nullptr;
        bool once = true, fromMain = true;
        bool loadWithFadeInOut(TQChunk& chunk, int layer) override {
            if (once) {
                once = false;
                if (fromMain)
                    undo->requestUndo();
                std::thread([this] { undo->requestUndo(); }).join();
                platform::runloop::mainQueue().drain();
                EXPECT_EQ(undo->pendingRequests(), fromMain ? 2u : 1u);
            }
            return RecordingBase::loadWithFadeInOut(chunk, layer);
        }
    };
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "one request from another thread, the step taken directly"
                            : "requests from both threads, the step asked for");
        DrainingBase base;
        base.fromMain = !direct;
        TQUndoManager undo;
        undo.setPluginBase(&base);
        base.undo = &undo;
        for (int v = 1; v <= 3; ++v) {
            base.params[0] = float(v);
            undo.createUndo();
        }
        base.params[0] = 4;
        if (direct) {
            ASSERT_TRUE(undo.doUndo());
            EXPECT_EQ(undo.getPosition(), 2u);
            EXPECT_EQ(undo.pendingRequests(), 1u);
        } else {
            std::thread([&] { undo.requestUndo(); }).join();
            queue.drain();
            EXPECT_EQ(undo.getPosition(), 2u);
            EXPECT_EQ(undo.pendingRequests(), 2u);
        }
        queue.drain();
        EXPECT_EQ(undo.getPosition(), direct ? 1u : 0u);
        EXPECT_EQ(base.params[0], direct ? 2.0f : 1.0f);
        EXPECT_EQ(base.loads, direct ? 2 : 3);
        EXPECT_EQ(undo.pendingRequests(), 0u);
    }
}

// While the client says a step would meet a hold (the asking thread's own, or a load running
// elsewhere), steps asked for on any thread wait; one whose load then meets another load stays
// first. Later drains take them all, in order, and the position counts only steps carried out.
TEST(UndoThreads, StepsThatMeetAHoldOrALoadStayFirstAndAreTakenAtALaterDrain) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    struct HeldBase : RecordingBase {
        bool held = false;
        int busyLoads = 0;
        bool undoStepMustWait() const override { return held; }
        TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t askedAt) override {
            if (busyLoads > 0) {
                --busyLoads;
                return TQSnapshotLoad::busy;
            }
            return RecordingBase::loadSnapshot(chunk, layer, askedAt);
        }
    } base;
    TQUndoManager undo;
    undo.setPluginBase(&base);
    for (int v = 1; v <= 3; ++v) {
        base.params[0] = float(v);
        undo.createUndo();
    }
    base.params[0] = 4.0f;

    base.held = true;
    undo.requestUndo();  // the main thread's, while held: waits
    std::thread([&] {
        undo.requestUndo();
        undo.postRedo();  // the host's: asked for when the main thread drains
    }).join();
    queue.drain();
    EXPECT_EQ(undo.pendingRequests(), 3u);
    EXPECT_EQ(undo.getPosition(), 3u);
    EXPECT_EQ(base.loads, 0);

    base.held = false;
    base.busyLoads = 2;
    for (int k = 0; k < 2; ++k) {
        queue.drain();  // the first undo meets a load
        EXPECT_EQ(undo.pendingRequests(), 3u);
        EXPECT_EQ(undo.getPosition(), 3u);
        EXPECT_EQ(undo.canRedo, 0.0f);
        EXPECT_EQ(base.params[0], 4.0f);
    }
    queue.drain();  // 3 -> 2 -> 1 -> 2
    EXPECT_EQ(undo.pendingRequests(), 0u);
    EXPECT_EQ(undo.getPosition(), 2u);
    EXPECT_EQ(base.params[0], 3.0f);
    EXPECT_EQ(undo.canUndo, 1.0f);
    EXPECT_EQ(undo.canRedo, 1.0f);
    // The redo states were taken by the undos carried out: redo gives the state they left.
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(base.params[0], 4.0f);
}

// An Undo or Redo asked for on another thread and still waiting when an undo point is pushed, in
// each of the push forms, or when a load on another thread replaces the state: before the push it
// is carried out when nothing holds the state; otherwise it is dropped at the next drain, with one
// notice, and never undoes or redoes what came after it. The edit made after the press stands
// either way, and the next Undo takes it back.
TEST(UndoThreads, AStepAskedForBeforeAnUndoPointOrALoadIsCarriedOutFirstOrDroppedAndTold) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    MessageRecorder notices;
    struct HeldBase : RecordingBase {
        bool held = false;
        bool undoStepMustWait() const override { return held; }
    };
    enum Form { snapshot, registeredId, otherId, valueCell, object, loadElsewhere };
    const char* formNames[] = {"a snapshot point",     "a registered value's point", "an unregistered id's point",
                               "a value cell's point", "an object's point",          "a load on another thread"};
    for (int f = 0; f <= loadElsewhere; ++f) {
        for (const bool redo : {false, true}) {
            for (const bool held : {false, true}) {
                SCOPED_TRACE(std::string(redo ? "Redo" : "Undo") + " before " + formNames[f] +
                             (held ? ", the state held" : ""));
                notices.clear();
                HeldBase base;
                TQUndoManager undo;
                undo.setPluginBase(&base);
                undo.registerAutoID(3);
                IntsObject list;
                list.values = {1, 2};
                float cell = 0.5f;
                base.params[0] = 1.0f;
                undo.createUndo();
                base.params[0] = 2.0f;
                if (redo) {
                    ASSERT_TRUE(undo.doUndo());  // state 1, the step redoes 2
                }
                const float pressedOn = base.params[0];
                base.held = held;
                std::thread([&] { redo ? undo.requestRedo() : undo.requestUndo(); }).join();

                // The edit: its point, then its change.
                switch (Form(f)) {
                case snapshot: undo.createUndo(); break;
                case registeredId: undo.createUndo(3L); break;
                case otherId: undo.createUndo(4L); break;
                case valueCell: undo.createUndo(6, &cell); break;
                case object: undo.createUndo(&list); break;
                case loadElsewhere: std::thread([&] { undo.stateReplaced(); }).join(); break;
                }
                base.params[3] = 0.25f;
                base.params[4] = 0.75f;
                cell = 0.125f;
                list.values = {7, 8};
                base.held = false;
                queue.drain();

                const bool carriedOut = !held && f != loadElsewhere;
                std::vector<float> expected(8, 0.0f);
                expected[0] = carriedOut ? (redo ? 2.0f : 1.0f) : pressedOn;
                expected[3] = 0.25f;
                expected[4] = 0.75f;
                EXPECT_EQ(base.params, expected);
                EXPECT_EQ(cell, 0.125f);
                EXPECT_EQ(list.values, (std::vector<int>{7, 8}));
                EXPECT_EQ(undo.pendingRequests(), 0u);
                const std::vector<std::string> told = notices.texts();
                if (carriedOut) {
                    EXPECT_TRUE(told.empty());
                } else {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0],
                              std::string("The ") + (redo ? "Redo" : "Undo") +
                                  " was not carried out: something was changed or loaded before it could run.");
                }
                if (f == loadElsewhere) {
                    EXPECT_EQ(undo.getPosition(), redo ? 0u : 1u);
                    continue;
                }
                // The edit's point is the newest step: Undo takes the edit back.
                EXPECT_EQ(undo.getPosition(), undo.getCount());
                EXPECT_EQ(undo.canRedo, 0.0f);
                ASSERT_TRUE(undo.doUndo());
                switch (Form(f)) {
                case snapshot:
                case otherId:
                    expected[3] = 0.0f;
                    expected[4] = 0.0f;
                    break;
                case registeredId: expected[3] = 0.0f; break;
                case valueCell: expected[6] = 0.5f; break;
                default: break;
                }
                EXPECT_EQ(base.params, expected);
                EXPECT_EQ(list.values, f == object ? (std::vector<int>{1, 2}) : (std::vector<int>{7, 8}));
            }
        }
    }
}

// A load replaces the state while a whole-state step is under way: while the Undo takes its redo
// state, or just before either step's own load. The client's load then finds the history moved
// and loads nothing: the step is dropped with one notice for the presses dropped together, the
// loaded state stands, the position stays and the Undo keeps no redo state of the replaced
// state. The next Undo takes the step back from the loaded state, and Redo brings that back.
TEST(UndoThreads, AStepWhoseStateIsReplacedWhileUnderWayLoadsNothingAndIsToldOnce) {
    chunktest::setProductGlobals();
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    MessageRecorder notices;
    // Loads the state 9 (the replacing load) at the chosen point; loads nothing when the history
    // is no longer the one the step was asked on.
    struct OvertakenBase : RecordingBase {
        TQUndoManager* undo = nullptr;
        bool duringRedoState = false, beforeLoad = false;
        void replace() {
            params[0] = 9.0f;
            undo->stateReplaced();
        }
        void save(TQChunk& chunk, int layer, TQPresetDescription* d) override {
            RecordingBase::save(chunk, layer, d);
            if (std::exchange(duringRedoState, false))
                replace();
        }
        void backupSnapIso() override {
            RecordingBase::backupSnapIso();
            if (std::exchange(beforeLoad, false))
                replace();
        }
        TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t askedAt) override {
            if (undo->stateNow() != askedAt)
                return TQSnapshotLoad::overtaken;
            return RecordingBase::loadSnapshot(chunk, layer, askedAt);
        }
    };
    for (const bool redo : {false, true}) {
        for (const bool whileRedoState : {false, true}) {
            if (redo && whileRedoState)
                continue;  // a Redo takes no redo state
            for (const bool twoPresses : {false, true}) {
                SCOPED_TRACE(
                    std::string(redo ? "Redo" : "Undo") +
                    (whileRedoState ? ", replaced while the redo state is taken" : ", replaced before its load") +
                    (twoPresses ? ", pressed twice" : ""));
                notices.clear();
                OvertakenBase base;
                TQUndoManager undo;
                base.undo = &undo;
                undo.setPluginBase(&base);
                base.params[0] = 1.0f;
                undo.createUndo();
                base.params[0] = 2.0f;
                if (redo) {
                    ASSERT_TRUE(undo.doUndo());  // state 1, the step redoes 2
                }
                const uint64_t position = undo.getPosition();
                (whileRedoState ? base.duringRedoState : base.beforeLoad) = true;
                const int loads = base.loads;
                std::thread([&] {
                    for (int k = 0; k < (twoPresses ? 2 : 1); ++k)
                        redo ? undo.requestRedo() : undo.requestUndo();
                }).join();
                queue.drain();

                EXPECT_EQ(base.params[0], 9.0f);
                EXPECT_EQ(base.loads, loads);
                EXPECT_EQ(base.notifies, redo ? 1 : 0);
                EXPECT_EQ(undo.getPosition(), position);
                EXPECT_EQ(undo.pendingRequests(), 0u);
                EXPECT_EQ(notices.texts(),
                          std::vector<std::string>{std::string("The ") + (redo ? "Redo" : "Undo") +
                                                   " was not carried out: something was changed or loaded "
                                                   "before it could run."});
                if (redo) {
                    // The entry keeps the redo state its Undo took.
                    ASSERT_TRUE(undo.doRedo());
                    EXPECT_EQ(base.params[0], 2.0f);
                    continue;
                }
                EXPECT_EQ(undo.getEntry(0)->redoChunk, nullptr);
                EXPECT_EQ(undo.canRedo, 0.0f);
                ASSERT_TRUE(undo.doUndo());
                EXPECT_EQ(base.params[0], 1.0f);
                ASSERT_TRUE(undo.doRedo());
                EXPECT_EQ(base.params[0], 9.0f);
            }
        }
    }
}
