// The program-change worker: MIDI program changes load entries of the "Midi Programs" bank on the
// worker thread while processing is held.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQChunkBank.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// An engine whose preset loader records the marker cell of each chunk and behaves as the loader
// does towards the worker: it holds the engine lock, sets a parameter and the name it is given, and
// resets the requested program at its end.
class LoadingEngine : public TQUniClient {
public:
    LoadingEngine() : TQUniClient(enginetest::callback, 1, false) {}
    LoadOutcome loadChunkFor(TQChunk& chunk, int, bool, bool, bool, bool, const LoadRequest& request) override {
        // The lock is taken as the loader takes it: not while another holder (a map edit) has it.
        for (uint8_t open = 0; !engineLock.compare_exchange_strong(open, 1); open = 0)
            std::this_thread::yield();
        std::optional<WriterScope> writer(std::in_place, *this);
        chunk.setCursor(5);
        const int marker = chunk.getInt();
        loads.push_back(marker);
        ++loadCount;
        if (onLoad)
            onLoad(marker);
        setParameter(kParamDensity, (float)marker / 1000.0f);
        if (request.name)
            setPresetName(*request.name);
        writer.reset();
        engineLock = 0;
        requestedProgram = -1;
        return LoadOutcome::applied;
    }
    std::vector<int> loads;
    std::atomic<int> loadCount{0};
    std::function<void(int)> onLoad;
};

std::string presetBytes(uint32_t marker) {
    const uint32_t cells[10] = {10, 9, 0x42F00000u, 0x472C4400u, 26101977, marker, 2, 0, 210920, 0};
    return std::string(reinterpret_cast<const char*>(cells), sizeof cells);
}

// A preset root whose "Midi Programs" bank holds p0 to p4 with markers 100 to 104.
fs::path makeBank() {
    const fs::path root = tqtest::makeTempDir("presets");
    fs::create_directories(root / "Factory");
    fs::create_directories(root / "midi programs");
    tqtest::writeFile(root / "Factory" / "a.tqpe", presetBytes(1));
    for (int i = 0; i < 5; ++i)
        tqtest::writeFile(root / "midi programs" / ("p" + std::to_string(i) + ".tqpe"), presetBytes(100 + i));
    return root;
}

std::unique_ptr<LoadingEngine> makeEngine(const fs::path& root, bool pathOnly = false) {
    TQLIB::setApplicationName("Morvelin");
    auto e = std::make_unique<LoadingEngine>();
    e->ignoreProgramChange = 0.0f;
    e->bankManager->pathOnly = pathOnly;
    e->bankManager->scanFolder((root.string() + "/").c_str(), true);
    return e;
}

using tqtest::programChange;

void waitIdle(TQUniClient& e) {
    EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }))
        << "the program-change worker is still busy after 60 s";
}

}  // namespace

TEST(ProgramChangeWorker, LoadsTheRequestedEntryOnItsThread) {
    const fs::path root = makeBank();
    auto engine = makeEngine(root);
    LoadingEngine& e = *engine;
    ASSERT_TRUE(e.programWorker.isRunning());

    // {program, loads so far, requested program after}: 5 has no entry among five.
    const struct {
        int program;
        std::vector<int> loads;
        int requested;
    } steps[] = {{2, {102}, 2}, {5, {102}, 5}, {2, {102, 102}, 2}, {4, {102, 102, 104}, 4}};
    for (const auto& s : steps) {
        programChange(e, s.program);
        waitIdle(e);
        EXPECT_EQ(e.loads, s.loads) << s.program;
        EXPECT_EQ(e.requestedProgram.load(), s.requested);
    }
    EXPECT_EQ(e.presetName, "p4");
    EXPECT_EQ(e.storedValue(kParamDensity), 0.104f);
    // The preset menus show the newest name the worker gave, from the editor's next refresh on.
    TQUniClientEditor& ed = *e.uniEditor;
    EXPECT_EQ(ed.presetCaption, "default");
    ed.idle();
    EXPECT_EQ(ed.presetCaption, "p4");

    // Presets listed by path are read from their files; a file gone meanwhile loads nothing.
    auto byPath = makeEngine(root, true);
    programChange(*byPath, 1);
    waitIdle(*byPath);
    EXPECT_EQ(byPath->loads, std::vector<int>{101});
    fs::remove(root / "midi programs" / "p3.tqpe");
    programChange(*byPath, 3);
    waitIdle(*byPath);
    EXPECT_EQ(byPath->loads, std::vector<int>{101});
    EXPECT_EQ(byPath->presetName, "p1");
}

TEST(ProgramChangeWorker, RequestsDuringALoadAreKeptAndTeardownStopsIt) {
    const fs::path root = makeBank();
    auto engine = makeEngine(root);
    LoadingEngine& e = *engine;
    // Without its thread the body runs here, step by step; a program change then cannot start a
    // worker and leaves processing free.
    e.programWorker.stop();
    programChange(e, 1);
    EXPECT_EQ(e.workerState.load(), 0);
    EXPECT_EQ(e.requestedProgram.load(), 1);

    // Changes 2 then 3 before the first lookup: only 3 is loaded.
    e.latestProgram = 3;
    e.requestedProgram = 3;
    e.workerState = 1;
    ChangeProgramThread(&e);
    EXPECT_EQ(e.loads, std::vector<int>{103});
    EXPECT_EQ(e.workerState.load(), 0);

    // A change that arrives while an entry loads is loaded next, after the loader's reset.
    e.loads.clear();
    e.onLoad = [&](int marker) {
        if (marker == 102)
            programChange(e, 0);
    };
    e.latestProgram = 2;
    e.workerState = 1;
    ChangeProgramThread(&e);
    EXPECT_EQ(e.loads, (std::vector<int>{102, 100}));
    EXPECT_EQ(e.requestedProgram.load(), 0);
    EXPECT_EQ(e.workerState.load(), 0);

    // The engine going away: the worker stops before its next lookup and clears its flag.
    e.loads.clear();
    e.onLoad = [&](int) {
        e.engineState = TQUniClient::kEngineStopping;
        programChange(e, 4);
    };
    e.latestProgram = 1;
    e.workerState = 1;
    ChangeProgramThread(&e);
    EXPECT_EQ(e.loads, std::vector<int>{101});
    EXPECT_EQ(e.workerState.load(), 0);
    e.engineState = TQUniClient::kEngineRunning;
    e.onLoad = nullptr;
    ChangeProgramThread(nullptr);
}

// Program changes, controller-map edits and loaders' events from other threads against a
// processing thread; run under ThreadSanitizer as well.
TEST(ProgramChangeWorker, ProgramChangesAndMapEditsRunAgainstProcessing) {
    const fs::path root = makeBank();
    auto engine = makeEngine(root);
    LoadingEngine& e = *engine;
    platform::runloop::ManualSleeper sleeper(nullptr, [](int64_t) { std::this_thread::yield(); });
    platform::runloop::setSleeper(&sleeper);
    e.armMidiLearn(kParamDensity, 0);

    // The editing thread's rounds, each beside an audio turn.
    constexpr int kEditRounds = 500;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<int> turns{0};
    std::atomic<int> edits{0};
    std::thread audio([&] {
        // At least 3000 turns, and on until every side has had its go: the worker and the editing
        // thread may not be scheduled at all during the first turns on a busy machine.
        for (int i = 0; i < 3000 || blocks.load() == 0 || e.loadCount.load() == 0 || edits.load() < kEditRounds; ++i) {
            ++turns;
            VstMidiEvent m[3] = {};
            const int bytes[3][3] = {{0xC0, i % 7, 0}, {0x90, 40 + i % 30, 100}, {0xB0, 7, i % 128}};
            std::vector<unsigned char> storage(sizeof(VstEvents) + 3 * sizeof(VstEvent*));
            auto* list = reinterpret_cast<VstEvents*>(storage.data());
            list->numEvents = (i % 50 == 0) ? 3 : 2;
            for (int k = 0; k < 3; ++k) {
                m[k].type = kVstMidiType;
                m[k].byteSize = 24;
                for (int b = 0; b < 3; ++b)
                    m[k].midiData[b] = (char)bytes[(k + (i % 50 == 0 ? 0 : 1)) % 3][b];
                list->events[k] = reinterpret_cast<VstEvent*>(&m[k]);
            }
            e.processEvents(list);
            // The block frame's hand-over: busy first, then the holds.
            e.audioBusy = 1;
            if (e.workerState.load() == 0 && e.engineLock.load() == 0) {
                for (int c = 0; c < 4; ++c)
                    e.processMidiQueue();
                ++blocks;
            }
            e.audioBusy = 0;
        }
        done = true;
    });
    // Edits until the audio thread stops, which it does only after kEditRounds of them: every
    // round is made while processing runs.
    int turnsAtFirstEdit = -1;
    int turnsAtLastEdit = -1;
    while (!done.load()) {
        const int seen = turns.load();
        if (turnsAtFirstEdit < 0)
            turnsAtFirstEdit = seen;
        turnsAtLastEdit = seen;
        TQUserEvent off;
        off.type = 202;
        off.data2 = 100;
        e.postUserEvent(off);
        e.clearRemote(4, -1, false);
        e.armMidiLearn(kParamDensity, edits.load() % 3);
        ++edits;
        // One round of edits per audio turn, so neither side can starve the other on a busy machine.
        while (!done.load() && turns.load() == seen)
            std::this_thread::yield();
    }
    audio.join();
    waitIdle(e);
    platform::runloop::setSleeper(nullptr);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GE(edits.load(), kEditRounds);
    // The rounds were spread over the audio thread's turns.
    EXPECT_GE(turnsAtLastEdit - turnsAtFirstEdit, kEditRounds - 1);
    EXPECT_FALSE(e.loads.empty());
    EXPECT_EQ(e.engineLock.load(), 0);
}
