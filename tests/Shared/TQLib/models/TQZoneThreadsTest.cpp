// Key zones and controller lists between an editing thread and an audio (or MIDI) thread. Run
// under the sanitizers and ThreadSanitizer (scripts/test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "GridFixture.h"
#include "ZoneFixture.h"
#include "foundation/TQChunk.h"
#include "models/TQFloatZoneHandler.h"
#include "models/TQMidiRemotableParameter.h"

using Clock = std::chrono::steady_clock;

namespace {

// At least rounds rounds, and on until the other thread has had its share (bounded in time: a
// loaded machine may hardly schedule it).
template <class Body>
void editWhile(const std::atomic<long>& otherSteps, int rounds, Body body) {
    const auto end = Clock::now() + std::chrono::seconds(3);
    // The fixed rounds run even past the deadline. Extra rounds need both conditions: with 5000
    // steps after the last fixed round, editing goes on until 20000 are reached or the three
    // seconds are up.
    for (int round = 0; round < rounds || (otherSteps.load() < 20000 && Clock::now() < end); ++round)
        body(round);
}

}  // namespace

using ZoneHandlerThreads = zonetest::ZoneTest;
using MidiRemoteThreads = zonetest::ZoneTest;

TEST_F(ZoneHandlerThreads, TheAudioReaderSeesWholeZonesWhileTheListIsEdited) {
    TQFloatZoneHandler h(&context, 0, true);
    TQZoneHandler source(&context, 0, true);
    for (int i = 0; i < 6; ++i) {
        TQZone* z = source.createZone(0);
        // Gives 0..9, 20..29 and so on up to 100..109, with gaps in which a key finds no zone.
        z->setHiLoKey(i * 20, i * 20 + 9);
        source.addZone(z);
    }
    TQChunk chunk;
    // Written once, before the second thread starts; the editing thread later rereads the same
    // cells.
    zonetest::fillChunk(chunk, gridtest::cellsWritten(source));

    std::atomic<bool> done{false};
    std::atomic<long> reads{0}, bad{0};
    std::thread audio([&] {
        int key = 0;
        while (!done.load(std::memory_order_relaxed)) {
            {
                // The block ends the reader on each pass, which frees the audio lock and gives the
                // editing thread a chance to get in.
                TQZoneHandler::Reader reader(h);
                for (const TQZone* z : reader.zones())
                    if (z->getLo() < -128 || z->getHi() > 300)
                        ++bad;
                // The editing thread changes a listed zone only by raising hi, so a key once
                // inside stays inside and a miss here is a real error.
                if (TQZone* z = reader.zoneForKey(key); z && (key < z->getLo() || key > z->getHi()))
                    ++bad;
            }
            const unsigned long number = h.getZoneIdxForKey(static_cast<unsigned long>(key));
            if (number > 128 || !std::isfinite(h.zoneCount.load(std::memory_order_relaxed)))
                ++bad;
            // 7 and 128 have no common factor, so all 128 keys come up before one repeats.
            key = (key + 7) % 128;
            ++reads;
        }
    });

    editWhile(reads, 300, [&](int round) {
        TQZone* z = h.createZone(0);
        z->setHiLoKey(round % 128, round % 128 + round % 5);
        // A refused zone is still owned here and would leak without this.
        if (!h.addZone(z))
            h.deleteZone(z);
        if (TQZone* hit = h.keyToZone((round * 13) % 128))
            round % 3 == 0 ? hit->setHi(hit->getHi() + 1) : h.remZone(hit);
        switch (round % 6) {
        case 0: h.clearZones(false); break;
        case 1: h.clearZones(true); break;
        case 2:
            source.copy();
            h.paste();
            break;
        case 3:
            // The previous read left the cursor behind the data, so it is rewound before each use.
            chunk.setCursor(0);
            h.read(chunk, round % 4 == 0);
            break;
        case 4: h.randomize(48); break;
        default: break;
        }
        // Picks up zones that were parked because the reader held them or the lock at the time.
        h.tryCleanUp();
    });
    done = true;
    audio.join();
    // After the join nobody holds a zone, so one last pass can empty the remove list.
    h.tryCleanUp();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(h.removeList.empty());
}

TEST_F(MidiRemoteThreads, ControllersMeetParametersThatAreReassignedAndDestroyed) {
    // Declared before the parameters, so it outlives them and they can still sign off from it when
    // destroyed.
    TQMidiRemoteManager m;
    std::atomic<bool> done{false};
    std::atomic<long> messages{0}, bad{0};
    std::thread midi([&] {
        int cc = 0;
        while (!done.load(std::memory_order_relaxed)) {
            m.onController(cc, static_cast<float>(cc) / 127.0f);
            // Cycles through controllers 0 to 7, the same eight that setRemoteCC assigns below, so
            // messages keep hitting lists that are being changed.
            cc = (cc + 1) % 8;
            ++messages;
        }
    });

    std::vector<std::unique_ptr<TQMidiRemotableParameter>> parameters;
    editWhile(messages, 2000, [&](int round) {
        // Adds at most one per round, but always when the vector is empty, so the modulo below
        // never divides by zero.
        if (parameters.size() < 6)
            parameters.push_back(std::make_unique<TQMidiRemotableParameter>(&m));
        TQMidiRemotableParameter& p = *parameters[static_cast<std::size_t>(round) % parameters.size()];
        const float v = p.getValue();
        // Written as a negated range test so that NaN counts as bad too.
        if (!(v >= 0.0f && v <= 1.0f))
            ++bad;
        switch (round % 5) {
        case 0: p.setRemoteCC(round % 8); break;
        case 1: p.clear(); break;
        case 2: p.setLearn(); break;
        case 3: m.applyLearn(); break;
        // Destroys the very parameter p refers to, possibly while a controller message is on its
        // way to it; p must not be used after this.
        default: parameters.erase(parameters.begin() + round % static_cast<int>(parameters.size())); break;
        }
    });
    done = true;
    midi.join();
    // Every parameter has to leave its list when destroyed, hence the empty lists checked next.
    parameters.clear();
    for (const auto& list : m.lists)
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(messages.load(), 0);
}
