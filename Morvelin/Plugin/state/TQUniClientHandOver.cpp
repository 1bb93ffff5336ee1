// Hand-over between the audio thread and the others: parameter changes queued for the next
// block, the host parameters' published values, the engine's writer scope and hold, and the copy
// of the saved state that the audio thread makes between two blocks.
#include <algorithm>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/state/TQUniMemoryChunk.h"

namespace {

// The engine the calling thread writes as its only writer, if any.
thread_local const TQUniClient* tlsWriter = nullptr;
// The engine whose block the calling thread runs, if any.
thread_local const TQUniClient* tlsBlock = nullptr;

// The pointer state setParameterWithMouse hands to the setParameter it calls on this thread.
struct PendingMouse {
    const TQUniClient* engine = nullptr;
    int index = -1;
    const TQMouseAreaState* state = nullptr;
};
thread_local PendingMouse tlsMouse;

// A copy is waited for this long (1 ms steps) while blocks keep coming.
constexpr int kCopyWaitTries = 2000;
// Tries of 1 ms to hold the engine when no block runs.
constexpr int kHoldTries = 500;

}  // namespace

uint64_t TQUniClient::threadNumber() {
    static std::atomic<uint64_t> next{0};
    thread_local const uint64_t mine = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return mine;
}

// ---- writer scope and hold ----------------------------------------------------------------

TQUniClient::WriterScope::WriterScope(TQUniClient& e) : engine(e), previous(tlsWriter) {
    tlsWriter = &e;
    engine.applyQueuedParameters();
}

TQUniClient::WriterScope::~WriterScope() {
    // Changes queued while this thread held the engine (an Undo press among them) are applied now,
    // rather than waiting for whatever writes the engine next.
    engine.applyQueuedParameters();
    engine.publishParameters();
    tlsWriter = previous;
}

TQUniClient::BlockScope::BlockScope(const TQUniClient& e) : previous(tlsBlock) { tlsBlock = &e; }

TQUniClient::BlockScope::~BlockScope() { tlsBlock = previous; }

bool TQUniClient::writesEngine() const { return tlsWriter == this || tlsBlock == this; }

bool TQUniClient::holdsEngine() const { return tlsWriter == this; }

namespace {

// Takes the engine lock while no program-change worker runs, then waits for the running block to
// end (tries of 1 ms each); false, with the lock open again, when either does not come in time.
bool takeEngine(TQUniClient& e, int tries) {
    // The lock is never held while the program-change worker runs: its load needs the lock.
    for (int i = 0;; ++i) {
        if (e.workerState.load() == 0) {
            uint8_t open = 0;
            if (e.engineLock.compare_exchange_strong(open, 1)) {
                if (e.workerState.load() == 0)
                    break;
                e.engineLock = 0;
            }
        }
        if (i >= tries)
            return false;
        platform::runloop::sleepMs(1);
    }
    if (!e.blockEnded(tries)) {
        e.engineLock = 0;
        return false;
    }
    return true;
}

}  // namespace

// A caller that writes the engine already holds it; otherwise the writer scope is made in place
// once the engine is taken.
TQUniClient::EngineHold::EngineHold(TQUniClient& e, int tries)
    : engine(e), held(tlsWriter == &e || takeEngine(e, tries)),
      writer(held && tlsWriter != &e ? std::optional<WriterScope>(std::in_place, e) : std::nullopt) {}

TQUniClient::EngineHold::~EngineHold() {
    if (!writer)
        return;
    writer.reset();
    engine.engineLock = 0;
}

// ---- parameters -------------------------------------------------------------------------

void TQUniClient::setParameterWithMouse(int index, float v, const TQMouseAreaState& state) {
    const PendingMouse previous = tlsMouse;
    tlsMouse = {this, index, &state};
    setParameter(index, v);
    tlsMouse = previous;
}

void TQUniClient::setParameter(int index, float v) {
    if ((unsigned)index > (unsigned)kTQHighestParamIndex)
        return;
    // A mouse area's state travels with its command (taken once, by this call only).
    const TQMouseAreaState* mouse = nullptr;
    if (tlsMouse.engine == this && tlsMouse.index == index) {
        mouse = tlsMouse.state;
        tlsMouse.engine = nullptr;
    }
    if (writesEngine()) {
        if (mouse)
            copyMouseArea(index, *mouse);
        applyParameter(index, v);
        if (index < kNumParams && !onAudioThread())
            publishedValue[index].store(getParameter(index), std::memory_order_relaxed);
        return;
    }
    // With no blocks running (none yet, or none for a while) there is no audio thread to hand
    // the change to: take the engine for this one change when it is free. The audio thread
    // between two blocks (a host carrying out set requests after a block) takes it the same way,
    // for a loader or the program-change worker may hold the engine; when it is taken the
    // change waits in the queue for the next block, for the audio thread never waits.
    const bool audioSide = onAudioThread();
    if (audioSide || !audioThreadKnown.load() || !audioRunning()) {
        EngineHold hold(*this, 0);
        if (hold) {
            if (mouse)
                copyMouseArea(index, *mouse);
            applyParameter(index, v);
            return;
        }
    }
    if (index < kNumParams) {
        queuedChanges[index].fetch_add(1, std::memory_order_relaxed);
        publishedValue[index].store(v, std::memory_order_relaxed);
    }
    // An Undo or Redo press keeps the history's state it was pressed on.
    const bool stamped = index == kCmdUndo || index == kCmdRedo;
    const uint32_t stamp = stamped ? undoManager.stateNow() : 0;
    for (int i = 0; !parameterQueue.push(index, v, mouse, stamped ? &stamp : nullptr); ++i) {
        // Full: the audio thread empties it at its next block. When no block comes, the change
        // is applied with the engine held; the audio thread only takes a hold that is free.
        if (audioSide || i >= kQueueFullTries || !audioRunning()) {
            EngineHold hold(*this, audioSide ? 0 : kHoldTries);
            if (hold) {
                if (mouse)
                    copyMouseArea(index, *mouse);
                applyStamped(index, v, stamped ? &stamp : nullptr);
                if (index < kNumParams)
                    queuedChanges[index].fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            if (audioSide) {
                if (index < kNumParams)
                    queuedChanges[index].fetch_sub(1, std::memory_order_relaxed);
                droppedChanges.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
        platform::runloop::sleepMs(1);
    }
    // With no block coming (or a press, whose blocks may stop), the main thread takes the queue
    // once the engine is free: nothing waits in it for a block that never comes.
    if (!audioSide && (stamped || !audioRunning()))
        parkedChanges.raise();
    // Queued, the field's command runs on the audio thread, which calls no host: the host hears
    // of the drag from this thread.
    if (index == kCmdHarvesterMouse && !audioSide)
        harvesterFeedback(mouse ? mouse->left : orbiter.mouseButton);
}

float TQUniClient::getParameter(int index) {
    if ((unsigned)index >= (unsigned)kNumParams)
        return 0.0f;
    if (!writesEngine())
        return publishedValue[index].load(std::memory_order_relaxed);
    TQParameterObject* p = lists.hostParameter(index);
    return p ? p->getCurrentValue() : 0.0f;
}

void TQUniClient::applyStamped(int index, float v, const uint32_t* stamp) {
    commands.pressStamped = stamp != nullptr;
    commands.pressStamp = stamp ? *stamp : 0;
    applyParameter(index, v);
    commands.pressStamped = false;
}

void TQUniClient::applyQueuedParameters() {
    TQParameterQueue::Change c;
    while (parameterQueue.pop(c)) {
        if (c.hasMouse)
            copyMouseArea(c.index, c.mouse);
        applyStamped(c.index, c.value, c.hasStamp ? &c.stamp : nullptr);
        if (c.index >= 0 && c.index < kNumParams)
            queuedChanges[c.index].fetch_sub(1, std::memory_order_relaxed);
    }
}

void TQUniClient::takeParkedChanges() {
    if (parameterQueue.pending() == 0)
        return;
    // Blocks take the queue while they come; without them the engine is taken here when it is
    // free, its writer scope applying the queue. Another holder applies it when its hold ends,
    // and this is tried again at the next turn until the queue is empty.
    if (!audioRunning()) {
        const EngineHold take(*this, 0);
    }
    if (parameterQueue.pending() != 0)
        parkedChanges.raise();
}

void TQUniClient::releaseEngine() {
    // The holder may write the engine until it opens the lock: the changes queued meanwhile are
    // applied first.
    { const WriterScope apply(*this); }
    engineLock = 0;
}

void TQUniClient::publishParameters() {
    for (int i = 0; i < kNumParams; ++i) {
        if (queuedChanges[i].load(std::memory_order_relaxed) > 0)
            continue;
        const TQParameterObject* p = lists.hostParameter(i);
        publishedValue[i].store(p ? p->getCurrentValue() : 0.0f, std::memory_order_relaxed);
    }
}

bool TQUniClient::audioRunning() const {
    const int64_t start = lastBlockStartMs.load(std::memory_order_acquire);
    if (start == kNoBlockYet)
        return false;
    const int64_t gap = std::max<int64_t>(4 * lastBlockMs.load(std::memory_order_relaxed), kBlockGapMs);
    return platform::runloop::nowMs() - start < gap;
}

// ---- the saved state's copy -------------------------------------------------------------

void TQUniClient::prepareStateCopy() {
    copyArrayOffset.assign(lists.snapshots.size(), -1);
    copyArrayOwner.assign(lists.snapshots.size(), nullptr);
    size_t values = 0, arrays = 0;
    for (size_t i = 0; i < lists.snapshots.size(); ++i) {
        const TQParameterObject* p = lists.snapshots[i];
        if (p && p->owner) {
            auto* owner = dynamic_cast<TQFloatArrayOwner*>(p->owner);
            if (owner) {
                copyArrayOwner[i] = owner;
                copyArrayOffset[i] = (int32_t)arrays;
                arrays += (size_t)owner->arraySize();
            }
        } else {
            ++values;
        }
    }
    stateCopy.values.assign(lists.snapshots.size(), 0.0f);
    stateCopy.arrays.assign(arrays, 0.0f);
    stateCopy.controllers.resize(128 * kControllerListCapacity);
    stateCopy.pressure.resize(kControllerListCapacity);
    (void)values;
}

bool TQUniClient::fillStateCopy(StateCopy& copy) {
    for (size_t i = 0; i < lists.snapshots.size() && i < copy.values.size(); ++i) {
        const TQParameterObject* p = lists.snapshots[i];
        if (TQFloatArrayOwner* owner = copyArrayOwner[i]) {
            float* out = copy.arrays.data() + copyArrayOffset[i];
            for (int k = 0; k < owner->arraySize(); ++k)
                out[k] = owner->arrayValue(k);
        } else {
            copy.values[i] = p && p->value ? *p->value : 0.0f;
        }
    }
    bool fits = true;
    const size_t room = copy.controllers.size() / 128;
    for (int c = 0; c < 128; ++c) {
        const std::vector<intshort>& list = controllerMap[c];
        copy.controllerCount[c] = (uint32_t)list.size();
        if (list.size() > room) {
            fits = false;
            continue;
        }
        std::copy(list.begin(), list.end(), copy.controllers.begin() + (std::ptrdiff_t)(room * (size_t)c));
    }
    copy.pressureCount = (uint32_t)pressureList.size();
    if (pressureList.size() > copy.pressure.size())
        fits = false;
    else
        std::copy(pressureList.begin(), pressureList.end(), copy.pressure.begin());
    copy.tempo = sysInfo.tempo;
    copy.sampleRate = sysInfo.sampleRate;
    copy.complete = fits;
    return fits;
}

bool TQUniClient::requestStateCopy() {
    // The snapshot list is fixed at construction; a test may extend it.
    if (copyArrayOwner.size() != lists.snapshots.size())
        prepareStateCopy();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t ticket = copyRequested.fetch_add(1) + 1;
        for (int i = 0; i < kCopyWaitTries && (int32_t)(copyMade.load(std::memory_order_acquire) - ticket) < 0; ++i) {
            if (!audioRunning() && i > 0)
                break;
            platform::runloop::sleepMs(1);
        }
        if ((int32_t)(copyMade.load(std::memory_order_acquire) - ticket) < 0) {
            // No block came. With the engine held this thread makes the copy itself.
            EngineHold hold(*this, kHoldTries);
            if (!hold)
                return false;
            // A block may have answered after all: either way the copy is made here, alone, and
            // the request is marked answered so that no later block writes the copy again.
            const bool fits = fillStateCopy(stateCopy);
            copyMade.store(copyRequested.load(), std::memory_order_release);
            if (fits)
                return true;
        } else if (stateCopy.complete) {
            return true;
        }
        // A list had outgrown the copy: make room (off the audio thread) and ask again.
        size_t longest = kControllerListCapacity;
        for (uint32_t c : stateCopy.controllerCount)
            longest = std::max<size_t>(longest, c);
        stateCopy.controllers.resize(128 * longest);
        stateCopy.pressure.resize(std::max<size_t>(stateCopy.pressure.size(), stateCopy.pressureCount));
    }
    return false;
}
