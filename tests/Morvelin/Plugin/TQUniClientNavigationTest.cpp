// Preset navigation: next / previous in a layer's folder, random presets from the banks, the
// folder chooser, the program number and the program snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQFileio.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Writes the engine's state as a preset that carries name.
void writePreset(TQUniClient& e, const fs::path& file, const std::string& name) {
    const std::string keep = e.presetName;
    e.presetName = name;
    TQChunk c;
    e.save(c, 0, nullptr);
    e.presetName = keep;
    tqtest::writeFile(file, std::string((const char*)c.getCells(), c.getByteSize()));
}

// The folder's files in the order the engine lists them.
std::vector<std::string> listed(const fs::path& folder) {
    std::vector<std::string> names;
    TQ_ScanFolder(folder.string().c_str(), names, kTQFilesOnly);
    return names;
}

std::string stem(const std::string& file) { return fs::path(file).stem().string(); }

struct Quiet {
    platform::notify::Recorder rec;
    Quiet() { platform::notify::setBackend(&rec); }
    ~Quiet() { platform::notify::setBackend(nullptr); }
};

}  // namespace

TEST(UniClientNavigation, NextAndPreviousWrapThroughTheFolder) {
    auto e = enginetest::makeEngine();
    Quiet quiet;
    TQRegistry registry("Morvelin");
    const fs::path folder = tqtest::makeTempDir("layer0");
    for (const char* n : {"A", "B", "C"})
        writePreset(*e, folder / (std::string(n) + ".tqpe"), n);
    ASSERT_TRUE(registry.setkeyvalue("presetpath0", folder.string().c_str()));
    const std::vector<std::string> files = listed(folder);
    ASSERT_EQ(files.size(), 3u);
    const std::string first = stem(files.front()), last = stem(files.back());

    e->presetName = last;
    e->nextPreset(0);
    EXPECT_EQ(e->presetName, first);
    EXPECT_EQ(e->presetPath, (folder / files.front()).string());
    e->prevPreset(0);
    EXPECT_EQ(e->presetName, last);
    e->prevPreset(0);
    EXPECT_EQ(e->presetName, stem(files[1]));

    // An unknown current name: next goes to the first file, previous to the last.
    e->presetName = "elsewhere";
    e->nextPreset(0);
    EXPECT_EQ(e->presetName, first);
    e->presetName = "elsewhere";
    e->prevPreset(0);
    EXPECT_EQ(e->presetName, last);

    // An empty folder, a missing folder and a folder setting without a trailing "/" beside it.
    const fs::path empty = tqtest::makeTempDir("empty");
    for (const fs::path& p : {empty, empty / "missing"}) {
        ASSERT_TRUE(registry.setkeyvalue("presetpath0", p.string().c_str()));
        e->presetName = "kept";
        e->nextPreset(0);
        e->prevPreset(0);
        EXPECT_EQ(e->presetName, "kept");
    }
    EXPECT_TRUE(quiet.rec.calls().empty());
}

TEST(UniClientNavigation, RandomPresetsProgramsAndSnapshot) {
    auto e = enginetest::makeEngine();
    Quiet quiet;
    TQUniClient::seedOverride = 12345u;
    char root[1024] = {};
    ASSERT_TRUE(TQRegistry("Morvelin").getkeyvalue("presetpath0", root, sizeof root));
    const struct {
        const char* bank;
        int count;
    } banks[] = {{"One", 1}, {"Five", 5}, {"Three", 3}};
    for (const auto& b : banks) {
        fs::create_directories(fs::path(root) / b.bank);
        for (int i = 0; i < b.count; ++i) {
            const std::string name = std::string(b.bank) + std::to_string(i);
            writePreset(*e, fs::path(root) / b.bank / (name + ".tqpe"), name);
        }
    }

    // Only the single-preset bank exists at first: nothing loads.
    fs::rename(fs::path(root) / "Five", fs::path(root) / ".Five");
    fs::rename(fs::path(root) / "Three", fs::path(root) / ".Three");
    e->rescanBankManager();
    e->presetName = "start";
    e->loadRandomPreset();
    EXPECT_EQ(e->presetName, "start");

    fs::rename(fs::path(root) / ".Five", fs::path(root) / "Five");
    fs::rename(fs::path(root) / ".Three", fs::path(root) / "Three");
    e->rescanBankManager();
    ASSERT_EQ(e->bankManager->bankCount.load(), 3u);
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        e->loadRandomPreset();
        seen.insert(e->presetName);
    }
    EXPECT_EQ(seen.count("One0"), 0u);
    EXPECT_GE(seen.size(), 5u);  // both larger banks are reached
    EXPECT_EQ(seen.count("start"), 0u);

    // Number of presets of the current bank.
    std::string five = "Five";
    e->currentBank = (uint64_t)e->bankManager->getBankIndex(five);
    EXPECT_EQ(e->getNumPresets(), 5);
    e->currentBank = 200;
    EXPECT_EQ(e->getNumPresets(), 0);

    // Program number and preset number.
    e->setPreset(3.7f, 5);
    EXPECT_EQ(e->getProgram(), 3);
    EXPECT_FLOAT_EQ(e->programValue, 3.7f);
    e->setProgramValue(9);
    EXPECT_EQ(e->getProgram(), 9);

    // The snapshot: nothing to restore before the first save; then state and name come back.
    TQParameterObject* mark = nullptr;
    for (TQParameterObject* p : e->lists.snapshots)
        if (!p->owner && p->value && !p->persist && !p->isolate) {
            mark = p;
            break;
        }
    ASSERT_NE(mark, nullptr);
    *mark->value = 0.25f;
    e->presetName = "before";
    e->loadProgramChunk();
    EXPECT_EQ(*mark->value, 0.25f);
    EXPECT_EQ(e->presetName, "before");
    e->saveProgramChunk();
    *mark->value = 0.75f;
    e->presetName = "after";
    e->loadProgramChunk();
    EXPECT_EQ(*mark->value, 0.25f);
    EXPECT_EQ(e->presetName, "before");
    EXPECT_TRUE(quiet.rec.calls().empty());
}

TEST(UniClientNavigation, ChoosePresetDirStoresAndRescans) {
    auto e = enginetest::makeEngine();
    TQRegistry registry("Morvelin");
    const fs::path chosen = tqtest::makeTempDir("chosen");
    fs::create_directories(chosen / "Bank");
    writePreset(*e, chosen / "Bank" / "p1.tqpe", "p1");
    writePreset(*e, chosen / "Bank" / "p2.tqpe", "p2");
    const fs::path other = tqtest::makeTempDir("other");
    char before0[1024] = {};
    registry.getkeyvalue("presetpath0", before0, sizeof before0);

    platform::dialogs::Responder panels;
    platform::dialogs::setBackend(&panels);
    char out[TQUniClient::kPresetDirSize] = "untouched";
    panels.queueCancel();
    EXPECT_FALSE(e->choosePresetDir(out, 0));
    EXPECT_STREQ(out, "untouched");

    // Layer 5: the chooser keeps the folder under its own key; nothing else changes.
    panels.queuePath(other.string());
    ASSERT_TRUE(e->choosePresetDir(out, 5));
    EXPECT_EQ(std::string(out), other.string());
    char dir[TQUniClient::kPresetDirSize] = {};
    e->getPresetDir(dir, 5);
    EXPECT_EQ(std::string(dir), other.string() + "/");
    char now0[1024] = {};
    registry.getkeyvalue("presetpath0", now0, sizeof now0);
    EXPECT_STREQ(now0, before0);

    // Layer 0: root, copy and banks follow, and so does the number of programs.
    e->currentBank = 0;
    panels.queuePath(chosen.string());
    ASSERT_TRUE(e->choosePresetDir(out, 0));
    platform::dialogs::setBackend(nullptr);
    EXPECT_EQ(std::string(out), chosen.string());
    char copy[1024] = {};
    ASSERT_TRUE(registry.getkeyvalue("presetpath", copy, sizeof copy));
    EXPECT_EQ(std::string(copy), chosen.string());
    e->getPresetDir(dir, 0);
    EXPECT_EQ(std::string(dir), chosen.string());
    EXPECT_EQ(e->bankManager->bankCount.load(), 1u);
    EXPECT_EQ(e->getNumPresets(), 2);
    EXPECT_EQ(e->getAeffect()->numPrograms, 2);
    ASSERT_EQ(panels.requests().size(), 3u);
    EXPECT_EQ(panels.requests()[0].title, "Choose Directory");
    EXPECT_EQ(panels.requests()[0].style, platform::dialogs::Style::chooseFolder);
}
