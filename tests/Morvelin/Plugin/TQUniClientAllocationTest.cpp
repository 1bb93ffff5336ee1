// The audio path allocates nothing: every heap allocation during processReplacing is counted
// through the allocator's hook; nor does it lock, wait or open a file.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "Plugin/params/TQParamHandling.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEngineRender.h"
#include "support/AllocationCounter.h"
#include "support/BlockingCalls.h"
#include "support/Wait.h"

TEST(UniClientAllocation, AudioPathMakesNoHeapAllocation) {
    rendertest::Render r(48000.0f);
    TQUniClient& e = *r.engine;
    r.busyPatch();
    e.setParameter(kCmdInterpolation, 2.0f);
    e.state.recorder.recB.data[0] = 1.0f;

    const int block = 256;
    std::vector<float> left(block), right(block);
    float* io[2] = {left.data(), right.data()};
    auto fill = [&](int k) {
        for (int i = 0; i < block; ++i) {
            left[i] = (float)((k * block + i) % 97) / 97.0f - 0.5f;
            right[i] = -left[i];
        }
    };
    auto& t = rendertest::transport().info;
    // Warm-up outside the count.
    r.play(0.0, 120.0);
    fill(0);
    e.processReplacing(io, io, block);

    tqtest::AllocationCounter allocations;
    ASSERT_TRUE(allocations.active());
    for (int k = 1; k < 800; ++k) {
        if (k == 200)
            t.tempo = 97.0;  // tempo change: lengths recomputed
        if (k == 300)
            e.setBypass(true);
        if (k == 400)
            e.setBypass(false);
        if (k == 500)
            t.flags &= ~2;  // stop
        if (k == 600)
            t.flags |= 2;
        fill(k);
        e.processReplacing(io, io, block);
        if (t.flags & 2)
            t.ppqPos += block * t.tempo / (60.0 * 48000.0);
    }
    const long made = allocations.count();
    allocations.pause();
    EXPECT_GT(e.grains.maskChoice, 0);
    EXPECT_EQ(made, 0);
}

// Every handled parameter and command, Undo and Redo among them, carried out on the audio thread
// while blocks run with the editor open: queued from the main thread into the next block, and set by
// the audio thread itself between blocks, as a host carries out its set requests there; MIDI
// program changes come with some blocks. The audio thread allocates nothing, takes no lock, waits
// for nothing and opens no file; the undo steps it was asked for are carried out on the main thread
// as it drains its queue.
TEST(UniClientAllocation, CommandsOnTheAudioThreadAllocateLockAndWaitForNothing) {
    if (!tqtest::BlockingCalls::available())
        GTEST_SKIP() << "the C library's blocking calls belong to ThreadSanitizer's runtime here";
    rendertest::Render r(48000.0f);
    TQUniClient& e = *r.engine;
    r.busyPatch();
    r.play(0.0, 120.0);
    // A history of single-value steps between two whole-state ones to walk through.
    constexpr int kSteps = 12;
    for (int k = 0; k < kSteps; ++k) {
        e.setParameter(kParamRevSize, 0.05f * float(k));
        if (k == 0 || k == kSteps - 1)
            e.undoManager.createUndo();
        else
            e.undoManager.createUndo(kParamReso, e.recordFor(kParamReso)->value.cell());
        e.setParameter(kParamReso, 0.04f * float(k + 1));
    }
    ASSERT_EQ(e.undoManager.getPosition(), uint64_t(kSteps));
    ASSERT_TRUE(e.uniEditor->open(nullptr, nullptr));

    // Each command with a press, a drag value, a menu index and a release.
    struct Send {
        int index;
        float value;
        TQMouseAreaState mouse;
    };
    std::vector<Send> sends;
    for (const TQParamHandling& row : tqParamHandlings()) {
        const float values[] = {1.0f, 0.37f, 5.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            TQMouseAreaState m;
            m.left = k < 3 ? 1.0f : 0.0f;
            m.right = k == 2 ? 1.0f : 0.0f;
            m.x = 0.2f * float(k + 1);
            m.y = 0.9f - 0.2f * float(k);
            m.inside = 1.0f;
            sends.push_back({row.id, values[k], m});
        }
    }
    // Undo twice, redo once, per pass of the table.
    for (int k : {kCmdUndo, kCmdUndo, kCmdRedo}) {
        sends.push_back({k, 1.0f, {}});
        sends.push_back({k, 0.0f, {}});
    }

    const int block = 256;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, setByAudio{0};
    std::atomic<bool> counted{false};
    tqtest::AllocationCounter allocations{tqtest::AllocationCounter::MarkedThreadsOnly{}};
    tqtest::BlockingCalls blocking;
    ASSERT_TRUE(allocations.active());
    std::thread audio([&] {
        std::vector<float> left(block), right(block);
        float* io[2] = {left.data(), right.data()};
        auto& t = rendertest::transport().info;
        auto run = [&](int k) {
            for (int i = 0; i < block; ++i) {
                left[i] = (float)((k * block + i) % 97) / 97.0f - 0.5f;
                right[i] = -left[i];
            }
            e.processReplacing(io, io, block);
            t.ppqPos += block * t.tempo / (60.0 * 48000.0);
        };
        for (int k = 0; k < 8; ++k)  // warm-up, not counted
            run(k);
        std::optional<tqtest::AllocationCounter::MarkedThread> markA;
        std::optional<tqtest::BlockingCalls::MarkedThread> markB;
        markA.emplace();
        markB.emplace();
        counted = true;
        for (int k = 8; !stop.load(); ++k) {
            if (k % 64 == 0) {
                VstMidiEvent m{};
                m.type = kVstMidiType;
                m.byteSize = 24;
                m.midiData[0] = char(0xC0);
                m.midiData[1] = char(k / 64 % 4);
                VstEvents list{};
                list.numEvents = 1;
                list.events[0] = reinterpret_cast<VstEvent*>(&m);
                e.processEvents(&list);
            }
            run(k);
            // The host's set requests, carried out after the block: the table once, so that the
            // undo steps asked for stay within what the undo queue holds however fast the blocks
            // come.
            const int n = setByAudio.load();
            if (n < int(sends.size())) {
                const Send& s = sends[size_t(n)];
                e.setParameterWithMouse(s.index, s.value, s.mouse);
                setByAudio.fetch_add(1);
            }
            blocks.fetch_add(1);
        }
        markB.reset();
        markA.reset();
    });
    ASSERT_TRUE(tqtest::waitUntil([&] { return counted.load(); }));
    // The editor's changes from the main thread, a few per block; the undo steps the blocks hand
    // over are carried out here.
    for (size_t k = 0; k < sends.size(); ++k) {
        e.setParameterWithMouse(sends[k].index, sends[k].value, sends[k].mouse);
        if (k % 8 == 7) {
            const int at = blocks.load();
            ASSERT_TRUE(tqtest::waitUntil([&] { return blocks.load() > at; }));
            platform::runloop::mainQueue().drain();
        }
    }
    const int at = blocks.load();
    ASSERT_TRUE(tqtest::waitUntil([&] { return blocks.load() > at + 1 && setByAudio.load() == int(sends.size()); }));
    stop = true;
    audio.join();
    const long made = allocations.count();
    const long blocked = blocking.count();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(blocked, 0) << "first: " << blocking.first();
    // Every undo step asked for is taken on the main thread: none dropped, none left waiting once
    // the program changes have loaded.
    EXPECT_TRUE(tqtest::waitUntil([&] {
        platform::runloop::mainQueue().drain();
        return e.workerState.load() == 0 && e.undoManager.pendingRequests() == 0;
    }));
    EXPECT_EQ(e.undoManager.droppedRequests(), 0u);
    EXPECT_GE(blocks.load(), int(sends.size()));
    e.uniEditor->close();
}
