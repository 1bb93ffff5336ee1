// The preset name and the program numbers between threads: the editor opens its preset menu (which
// asks the engine for the current folder and preset) and steps programs while MIDI program changes
// load presets on the worker, a host thread restores sessions (a refused one among them) and
// another host thread asks for the program names. Run under ThreadSanitizer by scripts/test-tsan
// for MORVELIN_RACE_SECONDS, briefly in the normal suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "TQEditorTestSupport.h"
#include "TQEngineRender.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQRegistry.h"
#include "gui/TQOptionMenu.h"
#include "support/TestEnv.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// What the host's name buffers hold of a name: 23 characters.
std::string asHostName(const std::string& name) { return name.substr(0, 23); }

std::vector<unsigned char> hostChunk(TQUniClient& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + (size > 0 ? size : 0));
}

using tqtest::programChange;

// The notices of one test; the sleeper and the notice backend are put back after it.
struct RecordedNotices {
    RecordedNotices() { platform::notify::setBackend(&recorder); }
    ~RecordedNotices() {
        platform::runloop::setSleeper(nullptr);
        platform::notify::setBackend(nullptr);
    }
    platform::notify::Recorder recorder;
};

}  // namespace

TEST(ProgramNameThreads, FolderMenusProgramChangesRestoresAndHostNameReadsShareOnlyWholeCopies) {
    editortest::useProductBundle();
    platform::notify::Recorder notices;
    std::atomic<int> offMainNotices{0};
    notices.onShow = [&](const platform::notify::Call&) {
        if (!platform::runloop::isMainThread())
            ++offMainNotices;
    };
    platform::notify::setBackend(&notices);

    // Two banks of three presets. The names are longer than a string keeps in place and of
    // different lengths and letters, so each assignment reallocates and a torn copy shows.
    std::set<std::string> known{"default", "empty"};
    {
        // The preset root is the one an engine sets up.
        auto maker = tqtest::newEngine();
        char rootText[1024] = {};
        ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
        const fs::path root = rootText;
        const char* banks[] = {"Alpha", "Midi Programs"};
        for (int b = 0; b < 2; ++b) {
            fs::create_directories(root / banks[b]);
            for (int k = 0; k < 3; ++k) {
                const std::string name =
                    "bank" + std::to_string(b) + std::string(size_t(24 + 9 * k), char('a' + 3 * b + k));
                maker->setParameter(kParamDensity, 0.1f * float(1 + 3 * b + k));
                const auto bytes = hostChunk(*maker);
                tqtest::writeFile(root / banks[b] / (name + ".tqpe"), std::string(bytes.begin(), bytes.end()));
                known.insert(name);
            }
        }
    }

    rendertest::Render r;
    TQUniClient& e = *r.engine;
    e.proc.controlObserver = nullptr;
    e.ignoreProgramChange = 0.0f;
    ASSERT_EQ(e.bankManager->bankCount.load(), 2u);

    // Sessions at different programs of both banks, each with a name of its own, and one that is
    // refused (its engine tag is foreign).
    std::vector<std::vector<unsigned char>> sessions;
    std::vector<std::string> sessionNames;
    for (int s = 0; s < 4; ++s) {
        e.setProgram(s + 1);
        sessionNames.push_back("session" + std::string(size_t(20 + 11 * s), char('p' + s)));
        e.setPresetName(sessionNames.back());
        known.insert(sessionNames.back());
        sessions.push_back(hostChunk(e));
        ASSERT_GT(sessions.back().size(), 40u);
    }
    std::vector<unsigned char> refused = sessions[0];
    const int32_t foreignTag = 210921;
    std::memcpy(refused.data() + 8 * 4, &foreignTag, 4);
    std::set<std::string> hostNames;
    for (const std::string& n : known)
        hostNames.insert(asHostName(n));

    TQUniClientEditor& ed = *e.uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    TQOptionMenu* menu = ed.presetMenu;
    ASSERT_NE(menu, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, programs{0}, restored{0}, refusals{0}, reads{0}, tornReads{0};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 128 == 127) {
                programChange(e, i / 128 % 3);
                ++programs;
            }
            r.run(256, 256);
            ++blocks;
        }
    });
    std::thread sessionThread([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 5 == 4) {
                std::vector<unsigned char> bytes = refused;
                if (e.setChunk(bytes.data(), int(bytes.size()), false) == 0)
                    ++refusals;
                continue;
            }
            std::vector<unsigned char> bytes = sessions[size_t(i) % sessions.size()];
            if (e.setChunk(bytes.data(), int(bytes.size()), false) == 1)
                ++restored;
            if (i % 3 == 0)
                hostChunk(e);
        }
    });
    std::thread reader([&] {
        char text[64];
        auto whole = [&] { return hostNames.count(text) == 1; };
        while (!stop.load()) {
            bool ok = true;
            e.getProgramName(text);
            ok &= whole();
            for (int index = -1; index < 4; ++index) {
                ok &= e.getProgramNameIndexed(0, index, text);
                ok &= whole();
            }
            ok &= e.getProgram() >= 0;
            if (!ok)
                ++tornReads;
            ++reads;
        }
    });

    // This thread is the editor's: its timer, the preset menu opened and closed (which marks the
    // preset in use), a program step now and then, and the main queue.
    int opens = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    const auto most = least + std::chrono::seconds(60);
    for (;;) {
        const auto ran = Clock::now() - start;
        const bool shares = blocks.load() > 400 && programs.load() > 3 && restored.load() > 3 && refusals.load() > 0 &&
                            reads.load() > 100 && opens > 30;
        if (ran >= most || (ran >= least && shares))
            break;
        VSTGUI::CPoint at{10, 10};
        menu->open(nullptr, at, nullptr, false);
        menu->close();
        ++opens;
        if (opens % 10 == 0)
            e.setProgram(e.getProgram() + 1);
        ed.idle();
        platform::runloop::mainQueue().drain();
    }
    stop = true;
    audio.join();
    sessionThread.join();
    reader.join();
    EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
    platform::runloop::mainQueue().drain();
    std::printf("%d blocks, %d program changes, %d restores, %d refusals, %d name reads, %d menu opens\n",
                blocks.load(), programs.load(), restored.load(), refusals.load(), reads.load(), opens);
    EXPECT_GT(blocks.load(), 400);
    EXPECT_GT(programs.load(), 3);
    EXPECT_GT(restored.load(), 3);
    EXPECT_GT(refusals.load(), 0);
    EXPECT_GT(reads.load(), 100);
    EXPECT_GT(opens, 30);
    EXPECT_EQ(tornReads.load(), 0) << "a program name that no writer gave";
    // Refusals are told on the main thread, never on the restoring one.
    EXPECT_EQ(offMainNotices.load(), 0);
    int told = 0;
    for (const auto& call : notices.calls())
        told += call.text == "This is not a Morvelin file";
    EXPECT_GT(told, 0);

    // Afterwards a restore gives the session's name and numbers to every reader.
    std::vector<unsigned char> bytes = sessions[3];
    ASSERT_EQ(e.setChunk(bytes.data(), int(bytes.size()), false), 1);
    char text[64];
    ASSERT_TRUE(e.getProgramNameIndexed(0, -1, text));
    EXPECT_EQ(std::string(text), asHostName(sessionNames[3]));
    EXPECT_EQ(e.getCurrentPresetName(), sessionNames[3]);
    ed.idle();
    EXPECT_EQ(ed.presetCaption, sessionNames[3]);
    ed.close();
    platform::notify::setBackend(nullptr);
}

// A session restore and a MIDI program change side by side: a restore that meets a running load
// waits for it and is then applied, or is refused with a reason told on the main thread and the
// engine as it was; a program change that meets a running restore is applied after it; the name a
// load sets always comes with its values.
namespace {

// Three presets in the "Midi Programs" bank (the last one damaged: its first record claims more
// cells than the chunk holds, which the bank's scan does not look at but the loader refuses), three
// sessions and a foreign one, each with a density and a name of its own.
class RestoreAndProgramChange : public ::testing::Test {
protected:
    void SetUp() override {
        {
            auto maker = tqtest::newEngine();
            char rootText[1024] = {};
            ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
            const fs::path bank = fs::path(rootText) / "Midi Programs";
            fs::create_directories(bank);
            for (int k = 0; k < 3; ++k) {
                maker->setParameter(kParamDensity, 0.11f + 0.01f * float(k));
                std::vector<unsigned char> bytes = hostChunk(*maker);
                if (k == 2) {
                    const int32_t tooLong = 0x7fffffff;
                    std::memcpy(bytes.data() + 10 * 4, &tooLong, 4);
                }
                programNames.push_back("prog" + std::to_string(k) + std::string(size_t(20 + 7 * k), char('a' + k)));
                tqtest::writeFile(bank / (programNames.back() + ".tqpe"), std::string(bytes.begin(), bytes.end()));
                densityOf[programNames.back()] = maker->storedValue(kParamDensity);
            }
        }
        r = std::make_unique<rendertest::Render>();
        TQUniClient& e = *r->engine;
        e.proc.controlObserver = nullptr;
        e.ignoreProgramChange = 0.0f;
        for (int s = 0; s < 4; ++s) {
            e.setParameter(kParamDensity, 0.51f + 0.01f * float(s));
            sessionNames.push_back("session" + std::to_string(s) + std::string(size_t(18 + 5 * s), char('p' + s)));
            e.setPresetName(sessionNames.back());
            sessions.push_back(hostChunk(e));
            if (s == 3)
                std::memcpy(sessions.back().data() + 8 * 4, &kForeignTag, 4);
            else
                densityOf[sessionNames.back()] = e.storedValue(kParamDensity);
        }
        e.setParameter(kParamDensity, 0.3f);
        e.setPresetName("start");
        densityOf["start"] = e.storedValue(kParamDensity);
        platform::notify::setBackend(&notices);
    }
    void TearDown() override {
        platform::runloop::setSleeper(nullptr);
        platform::runloop::mainQueue().drain();
        platform::notify::setBackend(nullptr);
    }

    TQUniClient& engine() { return *r->engine; }
    int restore(int session) {
        std::vector<unsigned char> bytes = sessions[size_t(session)];
        return engine().setChunk(bytes.data(), int(bytes.size()), false);
    }
    // The name in use and whether the values sounding are the ones that name's preset holds.
    std::string name() { return engine().getCurrentPresetName(); }
    bool nameMatchesValues() {
        const auto found = densityOf.find(name());
        return found != densityOf.end() && found->second == engine().storedValue(kParamDensity);
    }
    // The texts told since the last call.
    std::vector<std::string> told() {
        std::vector<std::string> out;
        const auto calls = notices.calls();
        for (size_t i = seen; i < calls.size(); ++i)
            out.push_back(calls[i].text);
        seen = calls.size();
        return out;
    }

    static constexpr int32_t kForeignTag = 210921;
    std::unique_ptr<rendertest::Render> r;
    std::vector<std::string> programNames, sessionNames;
    std::vector<std::vector<unsigned char>> sessions;
    std::map<std::string, float> densityOf;
    platform::notify::Recorder notices;
    size_t seen = 0;
};

// Counts the loaders' 1 ms waits and lets the running load or export end at one of them.
struct HeldLoad {
    HeldLoad(TQUniClient& e, bool exporting, int64_t endsAt) : engine(e), export_(exporting), endAt(endsAt) {
        (export_ ? engine.offlineRender.store(1) : engine.loadGuard.store(true));
        platform::runloop::setSleeper(&sleeper);
    }
    ~HeldLoad() {
        platform::runloop::setSleeper(nullptr);
        release();
    }
    void release() { export_ ? engine.offlineRender.store(0) : engine.loadGuard.store(false); }

    TQUniClient& engine;
    bool export_;
    int64_t endAt;
    std::atomic<int64_t> waits{0};
    platform::runloop::ManualSleeper sleeper{nullptr, [this](int64_t) {
                                                 if (++waits == endAt)
                                                     release();
                                                 std::this_thread::yield();
                                             }};
};

}  // namespace

TEST_F(RestoreAndProgramChange, ARestoreWaitsForARunningLoadOrExportAndIsToldWhenItCannot) {
    const int64_t never = -1, bound = TQUniClient::kRunningLoadWaitMs;
    const struct {
        bool exporting;
        int64_t endsAt;  // the wait at which the running load ends
        int session;
        int result;
        std::string reason;  // told on the main thread; empty: nothing told
    } cases[] = {
        {false, 25, 0, 1, ""},
        {false, bound, 1, 1, ""},
        {false, never, 2, 0, "The preset was not loaded: another preset was still loading."},
        {true, 40, 1, 1, ""},
        {true, never, 0, 0, "The preset was not loaded: an export was running."},
        {false, 5, 3, 0, "This is not a Morvelin file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.session) + (c.exporting ? " beside an export" : " beside a load"));
        const std::string before = name();
        const float density = engine().storedValue(kParamDensity);
        int result = -1;
        int64_t waits = 0;
        {
            HeldLoad held(engine(), c.exporting, c.endsAt);
            result = restore(c.session);
            waits = held.waits.load();
        }
        EXPECT_EQ(result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(waits, c.endsAt);
            EXPECT_EQ(name(), sessionNames[size_t(c.session)]);
        } else {
            if (c.endsAt == never) {
                EXPECT_EQ(waits, bound) << "the wait has its bound";
            }
            EXPECT_EQ(name(), before);
            EXPECT_EQ(engine().storedValue(kParamDensity), density);
        }
        EXPECT_TRUE(nameMatchesValues()) << name();
        // Told on the main thread, never on the restoring one.
        EXPECT_TRUE(told().empty());
        platform::runloop::mainQueue().drain();
        const std::vector<std::string> texts = told();
        if (c.reason.empty()) {
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_EQ(texts, std::vector<std::string>{c.reason});
        }
    }
}

TEST_F(RestoreAndProgramChange, AProgramChangeIsAppliedAfterARunningRestoreAndNamesOnlyItsOwnValues) {
    TQUniClient& e = engine();
    const int64_t bound = TQUniClient::kRunningLoadWaitMs;
    const struct {
        int program;
        int64_t endsAt;  // the worker's wait at which the running restore ends
        std::string name;
    } cases[] = {
        {1, 30, programNames[1]},
        // Longer than the worker waits: the program is tried again, not dropped.
        {0, bound + 30, programNames[0]},
        {1, 3 * bound + 7, programNames[1]},
        // A damaged preset loads nothing, and its name is not taken either.
        {2, 10, programNames[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        {
            HeldLoad held(e, false, c.endsAt);
            programChange(e, c.program);
            EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }));
            EXPECT_GE(held.waits.load(), c.endsAt);
        }
        EXPECT_EQ(name(), c.name);
        EXPECT_TRUE(nameMatchesValues()) << name();
    }
    EXPECT_TRUE(told().empty());
}

// Many rounds of a program change on the audio thread and a restore on a host thread, 0 to 8 ms
// apart in either order, a foreign session among them. Run under ThreadSanitizer by
// scripts/test-tsan for MORVELIN_RACE_SECONDS, briefly in the normal suite.
TEST_F(RestoreAndProgramChange, SideBySideEveryRestoreIsAppliedOrToldAndNoProgramChangeIsLost) {
    TQUniClient& e = engine();
    std::atomic<bool> stop{false};
    std::atomic<int> pending{-1};  // a program change for the audio thread to send
    std::atomic<bool> restoreReturned{false}, sentAfterRestore{false};
    std::thread audio([&] {
        while (!stop.load()) {
            const int program = pending.load();
            if (program >= 0) {
                sentAfterRestore = restoreReturned.load();
                programChange(e, program);
                pending = -1;
            }
            r->run(256, 256);
        }
    });

    std::mt19937 random(7);
    int rounds = 0, applied = 0, refusedForeign = 0, refusedBusy = 0, programLast = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    while (rounds < 60 || Clock::now() - start < least) {
        const int program = rounds % 2;  // the foreign program is left to the test above
        const int session = rounds % 4;
        const bool programFirst = random() % 2 == 0;
        const auto apart = std::chrono::microseconds(random() % 8001);
        restoreReturned = false;
        int result = -1;
        std::thread host([&] {
            if (programFirst)
                std::this_thread::sleep_for(apart);
            result = restore(session);
            restoreReturned = true;
        });
        if (!programFirst)
            std::this_thread::sleep_for(apart);
        pending = program;
        host.join();
        // (No ASSERT inside the loop: the audio thread must be joined before the test returns.)
        if (!tqtest::waitUntil([&] { return pending.load() < 0 && e.workerState.load() == 0; })) {
            ADD_FAILURE() << "the program change was not carried out within 60 s";
            break;
        }
        platform::runloop::mainQueue().drain();
        const std::vector<std::string> texts = told();
        SCOPED_TRACE("round " + std::to_string(rounds) + ": program " + std::to_string(program) + ", session " +
                     std::to_string(session) + (programFirst ? ", program first" : ", restore first"));

        EXPECT_TRUE(nameMatchesValues()) << name() << " over " << e.storedValue(kParamDensity);
        if (result == 1) {
            ++applied;
            EXPECT_NE(session, 3);
            EXPECT_TRUE(texts.empty());
            // The later of the two sounds, with its own name.
            EXPECT_TRUE(name() == sessionNames[size_t(session)] || name() == programNames[size_t(program)]) << name();
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(texts.size(), 1u) << "a refused restore is told once";
            const std::string text = texts.empty() ? std::string() : texts[0];
            if (session == 3) {
                ++refusedForeign;
                EXPECT_EQ(text, "This is not a Morvelin file");
            } else {
                // Only a load or a block that outlasts its wait refuses a good session.
                ++refusedBusy;
                EXPECT_EQ(text.rfind("The preset was not loaded: ", 0), 0u) << text;
                std::printf("round %d: %s\n", rounds, text.c_str());
            }
        }
        // A refused restore changes nothing, and a program change asked for after the restore
        // returned is the last load: either way the program sounds.
        if (result == 0 || sentAfterRestore.load()) {
            EXPECT_EQ(name(), programNames[size_t(program)]);
            programLast += result == 1;
        }
        if (HasFailure())
            break;
        ++rounds;
    }
    stop = true;
    audio.join();
    std::printf(
        "%d rounds: %d restores applied (%d before a later program change), %d foreign refused, %d refused "
        "beside a load\n",
        rounds, applied, programLast, refusedForeign, refusedBusy);
    EXPECT_GT(applied, 0);
    EXPECT_GT(refusedForeign, 0);
}

// A host's program change refused because a session restore holds the loader, while that restore
// sets its own program, name and values: the restore's program stays, even when it has the number
// the refused change asked for, and the program the change left loads again when asked for.
TEST(RefusedProgramChange, BesideARestoreKeepsTheRestoredProgramAndTheOldOneLoadsWhenAskedAgain) {
    RecordedNotices recorded;
    platform::notify::Recorder& notices = recorded.recorder;
    auto e = tqtest::newEngine();
    char rootText[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
    const fs::path bank = fs::path(rootText) / "Programs";
    fs::create_directories(bank);
    std::vector<float> programDensity;
    for (int k = 0; k < 3; ++k) {
        e->setParameter(kParamDensity, 0.2f + 0.1f * float(k));
        programDensity.push_back(e->storedValue(kParamDensity));
        const auto bytes = hostChunk(*e);
        tqtest::writeFile(bank / ("p" + std::to_string(k) + ".tqpe"), std::string(bytes.begin(), bytes.end()));
    }
    e->rescanBankManager();
    ASSERT_EQ(e->bankManager->bankCount.load(), 1u);

    // Sessions saved at program 0 (the number of the refused change) and at program 1.
    struct Session {
        int program;
        std::string name, hostName;  // hostName: what the host reads as the program's name
        float density = 0.0f;
        std::vector<unsigned char> bytes;
    };
    std::vector<Session> sessions{{0, "session at zero", "session at zero", 0.0f, {}},
                                  {1, "session at one", "p1", 0.0f, {}}};
    for (Session& s : sessions) {
        e->setProgramPlace(s.program, 0);
        e->setParameter(kParamDensity, 0.7f + 0.1f * float(s.program));
        s.density = e->storedValue(kParamDensity);
        e->setPresetName(s.name);
        s.bytes = hostChunk(*e);
    }

    for (int round = 0; round < 12; ++round) {
        const Session& s = sessions[size_t(round) % sessions.size()];
        SCOPED_TRACE("round " + std::to_string(round) + ", session at program " + std::to_string(s.program));
        e->setProgram(2);
        ASSERT_EQ(e->getProgram(), 2);
        ASSERT_EQ(e->getCurrentPresetName(), "p2");

        // The restore takes the loader's guard, then waits for a block that is still running.
        std::atomic<bool> restoreWaits{false}, blockEnded{false};
        platform::runloop::ManualSleeper sleeper{nullptr, [&](int64_t) {
                                                     restoreWaits = true;
                                                     while (!blockEnded.load())
                                                         std::this_thread::yield();
                                                 }};
        platform::runloop::setSleeper(&sleeper);
        e->audioBusy = 1;
        int restored = -1;
        std::thread host([&] {
            std::vector<unsigned char> bytes = s.bytes;
            restored = e->setChunk(bytes.data(), int(bytes.size()), false);
        });
        const bool restoreHeld = tqtest::waitUntil([&] { return restoreWaits.load(); });
        // The host's change is refused; while the refusal is told the block ends and the restore
        // sets its program and values.
        auto finishRestore = [&] {
            e->audioBusy = 0;
            blockEnded = true;
            if (host.joinable())
                host.join();
        };
        notices.onShow = [&](const platform::notify::Call&) { finishRestore(); };
        const size_t toldBefore = notices.calls().size();
        e->setProgram(0);
        notices.onShow = nullptr;
        finishRestore();
        platform::runloop::setSleeper(nullptr);
        ASSERT_TRUE(restoreHeld);
        ASSERT_EQ(restored, 1);
        const auto calls = notices.calls();
        ASSERT_EQ(calls.size(), toldBefore + 1);
        EXPECT_EQ(calls.back().text, "The program \"p0\" was not loaded: another preset was still loading.");

        // The restored session is what the host reads.
        EXPECT_EQ(e->getProgram(), s.program);
        char text[64] = {};
        e->getProgramName(text);
        EXPECT_EQ(std::string(text), s.hostName);
        EXPECT_EQ(e->getCurrentPresetName(), s.name);
        EXPECT_EQ(e->storedValue(kParamDensity), s.density);

        // Program 2 is not taken for loaded: asked again, it loads.
        e->setProgram(2);
        EXPECT_EQ(e->getProgram(), 2);
        EXPECT_EQ(e->getCurrentPresetName(), "p2");
        EXPECT_EQ(e->storedValue(kParamDensity), programDensity[2]);
    }
}

// A host's program change against every outcome (applied; refused because another load runs,
// because the audio processing did not pause, because the entry's file cannot be read, because the
// entry is damaged) beside each thing that can run with it. A refused change's beside-load runs
// while the refusal is told, before the change returns; an applied change's starts while it waits
// for the audio to pause and runs on after it. Afterwards the number and the name belong to the
// state that is loaded, every refusal is told naming the program, and the refused program loads
// when asked for again.
TEST(RefusedProgramChange, EveryOutcomeBesideEveryLoadLeavesTheNumberAndNameOfTheLoadedState) {
    enum class Outcome { applied, busy, audioHeld, unreadable, damaged };
    enum class Beside {
        nothing,
        restoreWithNumber,
        restoreWithoutNumber,
        fileOutsideBanks,
        saveIntoTheBank,
        midiProgram,
        refusedChange,
        programValue
    };
    const char* outcomeNames[] = {"applied", "busy", "audio held", "unreadable", "damaged"};
    const char* besideNames[] = {"nothing", "restore with a number", "restore without one",
                                 "a file outside the banks", "a save into the program's bank",
                                 "a MIDI program change", "a refused change", "the host's program value"};
    RecordedNotices recorded;
    platform::notify::Recorder& notices = recorded.recorder;
    char rootText[1024] = {};
    {
        auto maker = tqtest::newEngine();
        ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
    }
    const fs::path root = rootText;
    const fs::path midiBank = root / "Midi Programs", bank = root / "Programs";
    const fs::path outside = tqtest::makeTempDir("outside") / "outside.tqpe";
    fs::create_directories(midiBank);
    fs::create_directories(bank);

    for (int o = 0; o < 5; ++o) {
        for (int b = 0; b < 8; ++b) {
            const auto outcome = Outcome(o);
            const auto beside = Beside(b);
            SCOPED_TRACE(std::string(outcomeNames[o]) + " beside " + besideNames[b]);
            notices.clear();
            notices.onShow = nullptr;
            // Presets p0 to p4 in "Programs" (bank 1), m0 in "Midi Programs" (bank 0), one file
            // outside, each with a Density of its own; the bank keeps paths, so files are read at
            // each change.
            std::map<std::string, float> densityOf;
            auto e = tqtest::newEngine();
            e->ignoreProgramChange = 0.0f;
            auto writePreset = [&](const fs::path& file, float density, bool damaged = false) {
                e->setParameter(kParamDensity, density);
                std::vector<unsigned char> bytes = hostChunk(*e);
                if (damaged) {
                    const int32_t tooLong = 0x7fffffff;
                    std::memcpy(bytes.data() + 10 * 4, &tooLong, 4);
                }
                tqtest::writeFile(file, std::string(bytes.begin(), bytes.end()));
                densityOf[file.stem().string()] = e->storedValue(kParamDensity);
            };
            for (int k = 0; k < 5; ++k)
                writePreset(bank / ("p" + std::to_string(k) + ".tqpe"), 0.1f + 0.05f * float(k), k == 3);
            writePreset(midiBank / "m0.tqpe", 0.45f);
            writePreset(outside, 0.5f);
            e->bankManager->pathOnly = true;
            e->rescanBankManager();
            ASSERT_EQ(e->bankManager->bankCount.load(), 2u);
            ASSERT_EQ(e->bankManager->midiBank.load(), 0);
            fs::remove(bank / "p4.tqpe");

            // Sessions: one at program 0 of bank 1, one whose trailer carries no program number.
            e->setProgramPlace(0, 1);
            e->setParameter(kParamDensity, 0.7f);
            e->setPresetName("session A");
            densityOf["session A"] = e->storedValue(kParamDensity);
            const std::vector<unsigned char> withNumber = hostChunk(*e);
            e->setProgramPlace(1, 1);
            e->setParameter(kParamDensity, 0.75f);
            e->setPresetName("session B");
            densityOf["session B"] = e->storedValue(kParamDensity);
            std::vector<unsigned char> withoutNumber = hostChunk(*e);
            {
                // The trailer's version, 8 cells from the end (an empty pressure list), set to 12.
                const size_t at = withoutNumber.size() - 8 * 4;
                int32_t version = 0;
                std::memcpy(&version, withoutNumber.data() + at, 4);
                ASSERT_EQ(version, TQUniClient::kPresetTrailerVersion);
                version = 12;
                std::memcpy(withoutNumber.data() + at, &version, 4);
            }

            // Program 2 loaded: what a refused change leaves.
            e->setProgramPlace(0, 1);
            e->setProgram(2);
            ASSERT_EQ(e->getProgram(), 2);
            ASSERT_EQ(e->getCurrentPresetName(), "p2");
            ASSERT_TRUE(notices.calls().empty());

            const int target = outcome == Outcome::unreadable ? 4 : outcome == Outcome::damaged ? 3 : 1;
            const int second = target == 4 ? 3 : 4;
            auto runBeside = [&] {
                switch (beside) {
                case Beside::nothing: break;
                case Beside::restoreWithNumber:
                case Beside::restoreWithoutNumber: {
                    std::vector<unsigned char> bytes = beside == Beside::restoreWithNumber ? withNumber : withoutNumber;
                    e->setChunk(bytes.data(), int(bytes.size()), false);
                    break;
                }
                case Beside::fileOutsideBanks: e->loadPresetFile(outside.c_str(), 0, false); break;
                case Beside::saveIntoTheBank: e->save((bank / "saved.tqpe").c_str(), 0); break;
                case Beside::midiProgram:
                    programChange(*e, 0);
                    EXPECT_TRUE(tqtest::waitUntil([&] { return e->workerState.load() == 0; }));
                    break;
                case Beside::refusedChange: e->setProgram(second); break;
                case Beside::programValue: e->setProgramValue(0); break;
                }
            };

            // Waits of 1 ms: the changing (main) thread's end at once, or, for the applied change,
            // the first one starts the beside-load on a host thread and lets the audio pause once
            // that has met the change (its wait begun, or it returned); the host thread's waits
            // last until the change has returned.
            std::atomic<bool> changeReturned{false}, besideWaits{false}, besideReturned{false};
            std::thread host;
            platform::runloop::ManualSleeper sleeper{nullptr, [&](int64_t) {
                                                         if (!platform::runloop::isMainThread()) {
                                                             besideWaits = true;
                                                             while (!changeReturned.load())
                                                                 std::this_thread::yield();
                                                             return;
                                                         }
                                                         if (outcome != Outcome::applied || host.joinable())
                                                             return;
                                                         host = std::thread([&] {
                                                             runBeside();
                                                             besideReturned = true;
                                                         });
                                                         while (!besideWaits.load() && !besideReturned.load())
                                                             std::this_thread::yield();
                                                         e->audioBusy = 0;
                                                     }};
            platform::runloop::setSleeper(&sleeper);
            // A refusal runs the beside-load while it is told, on a host thread.
            std::atomic<bool> ranBeside{false};
            if (outcome != Outcome::applied)
                notices.onShow = [&](const platform::notify::Call&) {
                    if (!platform::runloop::isMainThread() || ranBeside.exchange(true))
                        return;
                    e->loadGuard = false;
                    e->audioBusy = 0;
                    changeReturned = true;  // host waits end at once
                    std::thread([&] { runBeside(); }).join();
                };
            if (outcome == Outcome::busy)
                e->loadGuard = true;
            if (outcome == Outcome::audioHeld || outcome == Outcome::applied)
                e->audioBusy = 1;

            e->setProgram(target);
            changeReturned = true;
            if (host.joinable())
                host.join();
            EXPECT_TRUE(tqtest::waitUntil([&] { return e->workerState.load() == 0; }));
            notices.onShow = nullptr;
            platform::runloop::setSleeper(nullptr);
            e->audioBusy = 0;
            e->loadGuard = false;

            // The state that sounds and the number and name that go with it.
            const bool applied = outcome == Outcome::applied;
            int number = applied ? target : 2;
            std::string name = applied ? "p" + std::to_string(target) : "p2";
            switch (beside) {
            case Beside::restoreWithNumber: number = 0, name = "session A"; break;
            case Beside::restoreWithoutNumber: name = "session B"; break;
            case Beside::fileOutsideBanks:
                if (!applied)  // beside an applied change the file meets its load
                    name = "outside";
                break;
            case Beside::saveIntoTheBank:
                // The state that sounds, under the saved file's name, in the bank it was in.
                densityOf["saved"] = densityOf[name];
                name = "saved";
                break;
            case Beside::midiProgram: name = "m0"; break;
            case Beside::programValue:
                if (!applied)  // the value set after the change's own number names the state loaded
                    number = 0;
                break;
            default: break;
            }
            EXPECT_EQ(e->getProgram(), number);
            EXPECT_EQ(e->programPlace().bank, 1u);
            EXPECT_EQ(e->getCurrentPresetName(), name);
            EXPECT_EQ(e->storedValue(kParamDensity), densityOf[name]) << name;
            if (name == "p" + std::to_string(number) || number == 0) {
                char text[64] = {};
                e->getProgramName(text);
                EXPECT_EQ(std::string(text), name);
            }

            // Every refusal told, naming its program and why.
            std::vector<std::string> told;
            for (const auto& call : notices.calls())
                told.push_back(call.text);
            std::vector<std::string> expected;
            const std::string busyReason = "another preset was still loading.";
            auto refusal = [&](int program, const std::string& reason) {
                return "The program \"p" + std::to_string(program) + "\" was not loaded: " + reason;
            };
            auto unreadable = [&](int program) {
                return "cannot read '" + (bank / ("p" + std::to_string(program) + ".tqpe")).string() +
                       "': No such file or directory";
            };
            switch (outcome) {
            case Outcome::applied: break;
            case Outcome::busy: expected.push_back(refusal(target, busyReason)); break;
            case Outcome::audioHeld:
                expected.push_back(refusal(target, "the audio processing did not pause."));
                break;
            case Outcome::unreadable: expected.push_back(refusal(target, unreadable(target))); break;
            case Outcome::damaged: expected.push_back(refusal(target, "the preset is damaged.")); break;
            }
            if (beside == Beside::refusedChange)
                expected.push_back(second == 4 ? refusal(4, unreadable(4)) : refusal(3, "the preset is damaged."));
            if (beside == Beside::fileOutsideBanks && applied)
                expected.push_back(TQUniClient::kLoadStillRunningText);
            EXPECT_EQ(told, expected);

            // A change refused beside a load now puts back the number of the state loaded.
            const int other = number == 1 ? 0 : 1;
            e->loadGuard = true;
            e->setProgram(other);
            e->loadGuard = false;
            EXPECT_EQ(e->getProgram(), number);
            EXPECT_EQ(e->getCurrentPresetName(), name);
            ASSERT_EQ(notices.calls().size(), told.size() + 1);
            EXPECT_EQ(notices.calls().back().text, refusal(other, busyReason));

            // Asked for again, with its file back whole, the program loads.
            if (!applied) {
                writePreset(bank / ("p" + std::to_string(target) + ".tqpe"), 0.1f + 0.05f * float(target));
                // The save rescanned the bank while the file was away.
                if (beside == Beside::saveIntoTheBank)
                    e->rescanBankManager();
                e->setParameter(kParamDensity, 0.95f);
                e->setProgram(target);
                EXPECT_EQ(e->getProgram(), target);
                EXPECT_EQ(e->getCurrentPresetName(), "p" + std::to_string(target));
                EXPECT_EQ(e->storedValue(kParamDensity), densityOf["p" + std::to_string(target)]);
            }
            if (HasFailure())
                return;
        }
    }
}

namespace {

// Presets p0 to p3 in "Programs" (bank 1) and m0 in "Midi Programs" (bank 0), each with a Density
// of its own; the bank keeps paths, so files are read at each change.
struct ProgramBanks {
    ProgramBanks() : e(tqtest::newEngine()) {
        char rootText[1024] = {};
        EXPECT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", rootText, sizeof rootText));
        root = rootText;
        bank = root / "Programs";
        // The banks as the first one a test makes: nothing of an earlier one.
        fs::remove_all(root / "Midi Programs");
        fs::remove_all(bank);
        fs::create_directories(root / "Midi Programs");
        fs::create_directories(bank);
        for (int k = 0; k < 4; ++k)
            writePreset(bank / ("p" + std::to_string(k) + ".tqpe"), 0.1f + 0.05f * float(k));
        writePreset(root / "Midi Programs" / "m0.tqpe", 0.45f);
        e->bankManager->pathOnly = true;
        e->rescanBankManager();
        EXPECT_EQ(e->bankManager->bankCount.load(), 2u);
        EXPECT_EQ(e->bankManager->midiBank.load(), 0);
    }
    void writePreset(const fs::path& file, float density) {
        e->setParameter(kParamDensity, density);
        const std::vector<unsigned char> bytes = hostChunk(*e);
        tqtest::writeFile(file, std::string(bytes.begin(), bytes.end()));
        densityOf[file.stem().string()] = e->storedValue(kParamDensity);
    }
    // A session of the current values saved at program, in bankIndex, under name.
    std::vector<unsigned char> session(int program, uint64_t bankIndex, const std::string& name, float density) {
        e->setProgramPlace(program, bankIndex);
        e->setParameter(kParamDensity, density);
        e->setPresetName(name);
        densityOf[name] = e->storedValue(kParamDensity);
        return hostChunk(*e);
    }
    // What the host reads: number, bank, name, and the values that sound.
    void expectLoaded(int program, uint64_t bankIndex, const std::string& name) {
        EXPECT_EQ(e->getProgram(), program);
        EXPECT_EQ(e->programPlace().bank, bankIndex);
        EXPECT_EQ(e->getCurrentPresetName(), name);
        EXPECT_EQ(e->storedValue(kParamDensity), densityOf.at(name)) << name;
        char text[64] = {};
        e->getProgramName(text);
        if (program == 0 || name == "p" + std::to_string(program)) {
            EXPECT_EQ(std::string(text), name);
        }
    }

    std::unique_ptr<TQUniClient> e;
    fs::path root, bank;
    std::map<std::string, float> densityOf;
};

// Runs on a host thread between a preset file's load and the rest of its loading (the loader's
// callback).
std::function<void()> afterFileLoad;
void runAfterFileLoad(void*) {
    if (afterFileLoad)
        std::thread(afterFileLoad).join();
}

}  // namespace

// A preset file's bank and program come with its values: a host program change or a restore with
// a number that runs once the file's values are in is what the host reads afterwards, a refused
// change puts that back, and each program asked for then loads. A file the bank does not list yet
// moves the bank alone.
TEST(ProgramNameThreads, APresetFilesBankAndProgramComeWithItsValues) {
    enum class Beside { nothing, hostChange, restoreWithNumber };
    struct Loaded {
        int program;
        uint64_t bank;
        const char* name;
    };
    struct Case {
        const char* what;
        const char* file;  // "late" is written after the scan
        Beside beside;
        Loaded after;  // what the host reads after the file's load and the beside-load
        int asked;     // then asked for
        Loaded then;
    };
    const Case cases[] = {
        {"a listed file", "p1", Beside::nothing, {1, 1, "p1"}, 2, {2, 1, "p2"}},
        {"a listed file, then a host change", "p1", Beside::hostChange, {2, 1, "p2"}, 1, {1, 1, "p1"}},
        {"a listed file, then a restore", "p1", Beside::restoreWithNumber, {3, 1, "session"}, 1, {1, 1, "p1"}},
        {"an unlisted file", "late", Beside::nothing, {0, 1, "late"}, 2, {2, 1, "p2"}},
        {"an unlisted file, then a host change", "late", Beside::hostChange, {2, 1, "p2"}, 1, {1, 1, "p1"}},
        {"an unlisted file, then a restore", "late", Beside::restoreWithNumber, {0, 0, "session"}, 2, {0, 1, "p0"}},
    };
    RecordedNotices recorded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.recorder.clear();
        ProgramBanks b;
        TQUniClient& e = *b.e;
        // The restore's session: at program 3 of bank 1 beside a listed file, at program 0 of bank 0
        // beside one the bank does not list (the bank it leaves).
        const bool listed = std::string(c.file) != "late";
        std::vector<unsigned char> session =
            listed ? b.session(3, 1, "session", 0.7f) : b.session(0, 0, "session", 0.7f);
        b.writePreset(b.bank / "late.tqpe", 0.6f);
        // Start: m0 at program 0 of bank 0.
        e.setProgramPlace(0, 0);
        ASSERT_TRUE(e.loadPresetFile((b.root / "Midi Programs" / "m0.tqpe").c_str(), 0, false));
        b.expectLoaded(0, 0, "m0");

        afterFileLoad = [&] {
            switch (c.beside) {
            case Beside::nothing: break;
            case Beside::hostChange: e.setProgram(2); break;
            case Beside::restoreWithNumber: EXPECT_EQ(e.setChunk(session.data(), int(session.size()), false), 1); break;
            }
        };
        const bool loaded =
            e.loadPresetFileWith((b.bank / (std::string(c.file) + ".tqpe")).c_str(), 0, false, runAfterFileLoad);
        afterFileLoad = nullptr;
        ASSERT_TRUE(loaded);
        b.expectLoaded(c.after.program, c.after.bank, c.after.name);

        // That place is the loaded state's: a change refused now puts it back.
        e.loadGuard = true;
        e.setProgram(c.after.program == 1 ? 2 : 1);
        e.loadGuard = false;
        b.expectLoaded(c.after.program, c.after.bank, c.after.name);
        const auto calls = recorded.recorder.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].text.find("\" was not loaded: another preset was still loading."), std::string::npos)
            << calls[0].text;

        e.setProgram(c.asked);
        b.expectLoaded(c.then.program, c.then.bank, c.then.name);
        EXPECT_EQ(recorded.recorder.calls().size(), 1u);
        if (HasFailure())
            return;
    }
}

// A host's program change past the last program of the loaded bank moves to the next bank's first
// program and is refused there; a save into the loaded bank while the refusal is told keeps the
// loaded state's number and bank, and the programs asked for afterwards load.
TEST(RefusedProgramChange, IntoTheNextBankBesideASaveIntoTheLoadedBankPutsBackTheLoadedNumber) {
    RecordedNotices recorded;
    platform::notify::Recorder& notices = recorded.recorder;
    ProgramBanks b;
    TQUniClient& e = *b.e;
    e.setProgramPlace(0, 1);
    e.setProgram(2);
    b.expectLoaded(2, 1, "p2");

    // Refused because another load runs; while that is told the save runs on a host thread.
    std::atomic<bool> saved{false};
    notices.onShow = [&](const platform::notify::Call&) {
        if (!platform::runloop::isMainThread() || saved.exchange(true))
            return;
        e.loadGuard = false;
        std::thread([&] { EXPECT_TRUE(e.save((b.bank / "saved.tqpe").c_str(), 0)); }).join();
    };
    e.loadGuard = true;
    e.setProgram(4);
    notices.onShow = nullptr;
    e.loadGuard = false;
    ASSERT_TRUE(saved.load());
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, "The program \"m0\" was not loaded: another preset was still loading.");
    // The values of p2 under the saved file's name, at p2's place.
    b.densityOf["saved"] = b.densityOf["p2"];
    b.expectLoaded(2, 1, "saved");

    // Program 0 is not taken for loaded; past the bank's last program (now "saved") is m0.
    e.setProgram(0);
    b.expectLoaded(0, 1, "p0");
    e.setProgram(5);
    b.expectLoaded(0, 0, "m0");
    EXPECT_EQ(notices.calls().size(), 1u);
}
