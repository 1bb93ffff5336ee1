// Construction order, start state, settings paths and teardown of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"
#include "Platform/prefs/Prefs.h"
#include "support/FileWrites.h"
#include "support/TestEnv.h"
#include "foundation/TQRegistry.h"

using enginetest::makeEngine;

namespace {

// Reads one value through a registry of its own, so a test sees what is stored in the settings and
// not an engine's copy of it. A key that can't be read gives "<missing>", which keeps an absent
// key apart from one stored as an empty string.
std::string setting(const char* key) {
    TQRegistry registry("Morvelin");
    char value[1024] = {};
    if (!registry.getkeyvalue(key, value, sizeof value))
        return "<missing>";
    return value;
}

}  // namespace

TEST(UniClientConstruction, StepsRunInTheirOrder) {
    std::vector<std::string> steps;
    // The trace hook is static and captures the local vector by reference. It must be set before
    // the engine is built, and cleared again before this test ends, or the next construction would
    // call into a destroyed vector.
    TQUniClient::constructionTrace = [&](const char* s) { steps.emplace_back(s); };
    auto engine = makeEngine();
    TQUniClient::constructionTrace = nullptr;
    const std::vector<std::string> expected = {"TQPluginBase",
                                               "containers",
                                               "midiQueue",
                                               "managers",
                                               "undoManager",
                                               "systemInfo",
                                               "hostChunks",
                                               "parameterObjects",
                                               "noteInput",
                                               "worker",
                                               "inputCopies",
                                               "initInterPolCurveSqrt",
                                               "timing",
                                               "setPluginBase",
                                               "engineState",
                                               "getHostProductString",
                                               "timeInfo",
                                               "identity",
                                               "assignWaveTables",
                                               "noteDefaults",
                                               "contextSetup",
                                               "silence",
                                               "init",
                                               "prepareRegistry",
                                               "presetName",
                                               "editor",
                                               "CalcInit",
                                               "controlValues",
                                               "settingsOpen",
                                               "bankManager",
                                               "defaultPreset",
                                               "resetBank",
                                               "rescanBankManager",
                                               "programs",
                                               "allNotesOff",
                                               "settingsClose"};
    // Comparing the whole list fails on a missing, extra or swapped step alike, so a new
    // construction step needs its entry at the right place above.
    EXPECT_EQ(steps, expected);
}

TEST(UniClientConstruction, StartStateAndFolderSettings) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    AEffect* a = e.getAeffect();
    EXPECT_EQ(a->numParams, 89);
    EXPECT_EQ(a->numPrograms, 128);
    EXPECT_EQ(a->uniqueID, 0x54515045);  // 'TQPE'
    EXPECT_EQ(a->numInputs, 2);
    EXPECT_EQ(a->numOutputs, 2);
    // The mask keeps just the three flags of interest, so further flags may be set without failing
    // here.
    EXPECT_EQ(a->flags & (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor),
              effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor);
    EXPECT_EQ(e.requestedProgram.load(), -1);
    EXPECT_EQ(e.workerState.load(), 0);
    EXPECT_EQ(e.engineState, 3);
    // A fatal check, because the lines below call through this pointer.
    ASSERT_NE(e.uniEditor, nullptr);
    EXPECT_EQ(e.getEditor(), e.uniEditor);
    EXPECT_FALSE(e.uniEditor->isOpen());
    EXPECT_EQ(e.currentBank, 0u);
    EXPECT_EQ(e.programValue, 0.0f);
    EXPECT_FALSE(e.hostIsAcid);

    // Lists and tables.
    EXPECT_EQ(e.lists.all.size(), 200u);
    EXPECT_EQ(e.lists.snapshots.size(), 158u);
    // Indexes 0 and 88 are the two ends of the 89 host parameters; the count below then shows that
    // no slot between them was left null.
    EXPECT_EQ(e.lists.host[0]->name, "Dry Wet");
    EXPECT_EQ(e.lists.host[88]->name, "MIDI Slice");
    EXPECT_EQ(std::count(e.lists.host.begin(), e.lists.host.end(), nullptr), 0);
    // 86 fits the 89 host parameters less the three ids 63, 86 and 87, which the loop below checks
    // are absent.
    EXPECT_EQ(e.lists.undoIds.size(), 86u);
    for (int missing : {63, 86, 87})
        EXPECT_EQ(std::count(e.lists.undoIds.begin(), e.lists.undoIds.end(), missing), 0) << missing;
    int movers = 0, modeOne = 0;
    e.state.forEachMover([&](TQControlMover& m) {
        ++movers;
        modeOne += m.mode == 1;
    });
    EXPECT_EQ(movers, 85);
    EXPECT_EQ(modeOne, 9);

    // Queue, controller map, learn, context.
    for (const TQUserEvent& ev : e.midiQueue.events)
        ASSERT_EQ(ev.type, -1);
    for (const auto& list : e.controllerMap)
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(e.learnParameter, -1);
    EXPECT_EQ(e.appliedId, -1);
    EXPECT_EQ(e.sysInfo.controlCounter, 32);
    EXPECT_EQ(e.sysInfo.controlLengthInt, 32);
    // 1 / 32 is exact in binary, so plain equality holds. The inverse has to follow
    // controlLengthInt whenever that changes.
    EXPECT_EQ(e.sysInfo.controlLengthInv, 0.03125f);
    EXPECT_EQ(e.contextValue, &e.sysInfo.firstBlockFlag);
    // A tenth of a second at 44100 Hz: 0.1 * 44100 = 4410 samples.
    EXPECT_EQ(e.rate.tenthSecondSamples, 4410);
    EXPECT_EQ(e.rate.bypassRampStep, 1.0f / 512.0f);  // one step per 10 ms only from setSampleRate

    // Input copies of 512 zeroed floats; a zeroed own time-info record.
    ASSERT_EQ(e.inputBufferCapacity, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(e.inputBufferLeft[i] + e.inputBufferRight[i], 0.0f);
    ASSERT_NE(e.ownTimeInfo, nullptr);
    const VstTimeInfo zero{};
    EXPECT_EQ(std::memcmp(e.ownTimeInfo, &zero, sizeof zero), 0);

    // Commands with a remembered start value; 295 starts on.
    EXPECT_EQ(e.storedValue(kCmdWindowDisplay), 3.0f);
    EXPECT_EQ(e.storedValue(kCmdGrainWindow), 3.0f);
    EXPECT_EQ(e.storedValue(kCmdReverbAlgorithm), 1.0f);  // the set-up's 322 (default 1) sends its value on to 330
    EXPECT_EQ(e.storedValue(kParamQualityC), 0.5f);
    EXPECT_EQ(e.storedValue(kParamPIso), 0.0f);
    EXPECT_EQ(e.storedValue(kParamPIsoCCIsolate), 0.0f);

    // Every float buffer is allocated and registered for clearing.
    int arrays = 0;
    e.state.forEachFloatArray([&](TQArray<float>& arr) {
        ++arrays;
        ASSERT_NE(arr.data, nullptr);
        // An array counts as registered when an entry holds its present buffer address. An entry
        // made before a reallocation would no longer match.
        const bool registered = std::any_of(e.memoryManager.entries.begin(), e.memoryManager.entries.end(),
                                            [&](const auto& entry) { return entry.buffer == arr.data; });
        EXPECT_TRUE(registered);
    });
    EXPECT_EQ(arrays, 66);
    // As many entries as arrays: together with the match above, this rules out leftover entries
    // for buffers that no array owns.
    EXPECT_EQ(e.memoryManager.entries.size(), 66u);

    // Folder layout under the content folder.
    const std::string content = setting("contentpath");
    // Fatal, because back() on an empty string is undefined. The trailing separator matters too,
    // as the expected paths below are made by plain appending.
    ASSERT_FALSE(content.empty());
    ASSERT_EQ(content.back(), '/');
    EXPECT_EQ(setting("presetpath0"), content + "Presets/");
    EXPECT_EQ(setting("presetsavepath0"), content + "Presets/User/");
    EXPECT_EQ(setting("cc savepath"), content + "CC Maps/");
    EXPECT_EQ(setting("audiofilepath"), content + "Samples/Factory/");
    EXPECT_NE(setting("installpath"), "<missing>");
    EXPECT_EQ(e.defaultPresetPath, content + "Presets/default.tqpe");
}

TEST(UniClientConstruction, SettingsAreReadAndPersistingParametersWrittenAtTeardown) {
    {
        // The inner scope ends this registry object before the engine opens the same settings.
        TQRegistry registry("Morvelin");
        registry.setkeyvalue("CC Map Recall isolate", 1);
        registry.setkeyvalue("ignorePrgChange", 1);
        // 7 stands in for a value other than 0 and 1: the engine is expected to take it as on.
        registry.setkeyvalue("allnotesoffafterload", 7);
        // An existing content folder without update: the folders stay as they are, and without a
        // preset root no default preset is looked for anywhere.
        const auto content = tqtest::makeTempDir("content");
        registry.setkeyvalue("contentpath", (content.string() + "/").c_str());
        registry.setkeyvalue("updatePathes", 0);
    }
    auto engine = makeEngine();
    EXPECT_EQ(engine->storedValue(kParamPIsoCCIsolate), 1.0f);
    EXPECT_EQ(engine->storedValue(kParamPIso), 1.0f);
    EXPECT_EQ(engine->keepControllerMap, 1.0f);
    EXPECT_EQ(engine->ignoreProgramChange, 1.0f);
    EXPECT_TRUE(engine->allNotesOffAfterLoad);
    EXPECT_EQ(setting("presetpath0"), "<missing>");
    // Follows from the missing preset root: with no root to build on, the default preset path
    // stays empty instead of becoming a bare file name.
    EXPECT_EQ(engine->defaultPresetPath, "");

    // Moves one of the two parameters away from its loaded value. Teardown must then store 0 for
    // this one and the untouched 1 for the other, which shows that current values are written,
    // each under its own key.
    engine->setParameter(kParamPIsoCCIsolate, 0.0f);
    // The destructor does the storing, so the settings can be checked only after this reset.
    engine.reset();
    // The two persisting parameters are stored under their names.
    EXPECT_EQ(setting("PIso c c"), "0.000000");
    EXPECT_EQ(setting("PIso"), "1.000000");
}

// Construction and deletion each write the settings file at most once, and only for a changed
// value: the first instance lays out the folders and stores the persisting parameters, the next
// one finds everything as it is; a persisting parameter changed meanwhile is still stored.
TEST(UniClientConstruction, SettingsFileWrittenOnceAndOnlyForAChange) {
    const std::string domain = TQRegistry("Morvelin").getDomain();
    tqtest::FileWrites writes(platform::prefs::domainFile(domain));
    // Without a working watcher the counts below would mean nothing, so the test stops here.
    ASSERT_TRUE(writes.active());
    // The rows run in order on the same settings file and build on each other. The second expects
    // no write because the first left everything stored; the third changes the isolate value from
    // the stored 0 to 1, so only its deletion writes. Reordering them breaks the counts.
    const struct {
        const char* cycle;
        bool changeIsolate;
        int constructionWrites, deletionWrites;
        const char* isolateStored;
    } cycles[] = {
        {"first instance", false, 1, 1, "0.000000"},
        {"second instance", false, 0, 0, "0.000000"},
        {"isolate changed", true, 0, 1, "1.000000"},
    };
    for (const auto& c : cycles) {
        writes.reset();
        auto engine = makeEngine();
        EXPECT_EQ(writes.count(), c.constructionWrites) << c.cycle;
        EXPECT_NE(setting("contentpath"), "<missing>") << c.cycle;
        EXPECT_NE(setting("presetpath0"), "<missing>") << c.cycle;
        if (c.changeIsolate)
            engine->setParameter(kParamPIsoCCIsolate, 1.0f);
        // Cleared after setParameter, so that the next count covers the deletion alone.
        writes.reset();
        engine.reset();
        EXPECT_EQ(writes.count(), c.deletionWrites) << c.cycle;
        EXPECT_EQ(setting("PIso c c"), c.isolateStored) << c.cycle;
        EXPECT_EQ(setting("PIso"), "0.000000") << c.cycle;
    }
}

TEST(UniClientConstruction, PresetRootWithoutSeparatorGetsOne) {
    const auto root = tqtest::makeTempDir("presets");
    const auto content = tqtest::makeTempDir("content");
    {
        TQRegistry registry("Morvelin");
        registry.setkeyvalue("contentpath", (content.string() + "/").c_str());
        // With an existing content folder and no update, construction leaves the folder settings
        // alone, and the preset root set below reaches the engine without its separator.
        registry.setkeyvalue("updatePathes", 0);
        registry.setkeyvalue("presetpath0", root.string().c_str());
    }
    auto engine = makeEngine();
    EXPECT_EQ(engine->defaultPresetPath, root.string() + "/default.tqpe");
}

TEST(UniClientConstruction, AcidQuirkNeedsTheExactProductString) {
    // One match and three near misses: a longer name, another case and an empty string. A prefix
    // or case-blind comparison would fail the second or third row.
    const struct {
        const char* product;
        bool acid;
    } cases[] = {{"Sony ACID Pro", true}, {"Sony ACID Pro 7", false}, {"sony acid pro", false}, {"", false}};
    for (const auto& c : cases) {
        // Set before the engine is made, because the product string is asked for during
        // construction.
        enginetest::host().product = c.product;
        auto engine = makeEngine();
        EXPECT_EQ(engine->hostIsAcid, c.acid) << c.product;
    }
    // The host object is shared between tests, so the name must not stay behind.
    enginetest::host().product.clear();
}

TEST(UniClientConstruction, RandomPoolsFollowTheSeed) {
    TQUniClient::seedOverride = 12345u;
    auto engine = makeEngine();
    // x := x * 16807 mod 2^32, value int32(x) * 2^-31: the first three draws from 12345.
    EXPECT_FLOAT_EQ(engine->voicePitchRandom[0], 0.09661653f);
    // The first draw is 12345 * 16807 = 207482415, or 0.0966 after scaling. The second product
    // wraps to 3938471849, which as a signed number is -356495447 and gives -0.1660. The sign
    // comes from the wrap to 32 bits, so the arithmetic must stay unsigned until the final
    // conversion.
    EXPECT_FLOAT_EQ(engine->voicePitchRandom[1], -0.16600613f);
    EXPECT_FLOAT_EQ(engine->voicePitchRandom[2], -0.06500623f);
    // Copied out before the engine is deleted. An entry this far into another pool also checks
    // draws beyond the first three.
    const float lastPan = engine->voicePanRandom[63];
    engine.reset();
    auto again = makeEngine();
    EXPECT_EQ(again->voicePanRandom[63], lastPan);
    // The override is static; left set, it would fix the random pools of later tests as well.
    TQUniClient::seedOverride.reset();
}

TEST(UniClientConstruction, TeardownWaitsForTheWorker) {
    auto engine = makeEngine();
    // The callback below runs inside engine.reset(), when the smart pointer may already have let
    // go of the object, so it uses a raw pointer. The object still exists while its destructor
    // waits.
    TQUniClient* e = engine.get();
    e->workerState = 1;
    // The worker leaves after three waits of the destructor.
    int waits = 0;
    platform::runloop::ManualSleeper sleeper(nullptr, [e, &waits](int64_t) {
        if (++waits == 3)
            e->workerState = 0;
    });
    platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&sleeper);
    engine.reset();
    // Restored before the local sleeper goes out of scope, or the global pointer would dangle.
    platform::runloop::setSleeper(previous);
    // Exactly three: the destructor neither gives up early nor waits again once the state is 0.
    EXPECT_EQ(sleeper.calls(), 3);
}

TEST(UniClientConstruction, FolderForPresetSearchesDepthFirstWithABound) {
    const auto root = tqtest::makeTempDir("Presets");
    tqtest::writeFile(root / "top.tqpe", "x");
    std::filesystem::create_directories(root / "A" / "B");
    tqtest::writeFile(root / "A" / "B" / "deep.tqpe", "x");
    std::filesystem::path far = root;
    // Nests two levels more than the bound, so the file exists but lies out of the search's reach.
    for (int i = 0; i < TQUniClient::kMaxFolderDepth + 2; ++i)
        far /= "d";
    std::filesystem::create_directories(far);
    tqtest::writeFile(far / "far.tqpe", "x");

    auto engine = makeEngine();
    const std::string r = root.string();
    // The result is the bare name of the folder that holds the file, not its path.
    EXPECT_EQ(engine->getFolderForPreset(r, "deep.tqpe", 0), "B");
    EXPECT_EQ(engine->getFolderForPreset(r + "/", "top.tqpe", 0), root.filename().string());
    // With or without a trailing separator, a file directly in the root gives the root's own name.
    EXPECT_EQ(engine->getFolderForPreset(r, "top.tqpe", 0), root.filename().string());
    EXPECT_EQ(engine->getFolderForPreset(r, "none.tqpe", 0), "");
    // A file beyond the bound gives the same empty result as one that doesn't exist, and so does a
    // start folder that is missing.
    EXPECT_EQ(engine->getFolderForPreset(r, "far.tqpe", 0), "");
    EXPECT_EQ(engine->getFolderForPreset(r + "/missing", "deep.tqpe", 0), "");
}
