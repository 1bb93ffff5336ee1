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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/MainQueue.h"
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

void programChange(TQUniClient& e, int program) {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = 24;
    m.midiData[0] = char(0xC0);
    m.midiData[1] = char(program);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&m);
    e.processEvents(&list);
}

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
