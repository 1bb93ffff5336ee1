// The preset re-save tool: walk order, report lines, tempo kept in the header, refused files left
// alone, the layer-1 check, and the formatter; the tool command runs it over a folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/notify/Notify.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/presets/TQUniClientResave.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQRegistry.h"
#include "samples/TQSampleData.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"
#include "support/PipeTargets.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Saves the engine under another name through a chunk, then patches the byte copy: the version
// goes to byte 4, the tempo to byte 8. The engine gets its own presetName back, so building a file
// leaves its name as it was.
std::string presetBytes(TQUniClient& e, const std::string& name, float tempo, int version = 9) {
    const std::string keep = e.presetName;
    e.presetName = name;
    TQChunk c;
    e.save(c, 0, nullptr);
    e.presetName = keep;
    std::string bytes((const char*)c.getCells(), c.getByteSize());
    std::memcpy(bytes.data() + 4, &version, 4);
    std::memcpy(bytes.data() + 8, &tempo, 4);
    return bytes;
}

// Reads the 4-byte cell at byte cell * 4 as a float: cell 2 is bytes 8 to 11 and needs a file of
// at least 12 bytes. A shorter file gives 0, so a lost header fails the comparison instead of
// reading past the end.
float headerCell(const fs::path& file, int cell) {
    const std::string bytes = tqtest::readFile(file);
    float t = 0.0f;
    if (bytes.size() >= (size_t)cell * 4 + 4)
        std::memcpy(&t, bytes.data() + cell * 4, 4);
    return t;
}

// Picks the first snapshot parameter that has a value pointer but no owner and is neither persist
// nor isolate; nullptr when the list has none. The test writes through value directly, to tell a
// value that came from a file from one still in the engine.
TQParameterObject* marker(TQUniClient& e) {
    for (TQParameterObject* p : e.lists.snapshots)
        if (!p->owner && p->value && !p->persist && !p->isolate)
            return p;
    return nullptr;
}

// The recorder takes the notices while this object lives. The destructor body runs before rec is
// destroyed, so the backend is unset while the recorder still exists.
struct Quiet {
    platform::notify::Recorder rec;
    Quiet() { platform::notify::setBackend(&rec); }
    ~Quiet() { platform::notify::setBackend(nullptr); }
};

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((char)((v >> (8 * i)) & 0xff));
}

// A silent 16-bit mono WAV of 100 frames.
std::string monoWave() {
    std::string body = "WAVEfmt ";
    // The fmt chunk, with pairs of 16-bit fields packed into one word: size 16; format 1 (PCM) and
    // 1 channel; 44100 frames and 88200 bytes a second; 2 bytes a frame and 16 bits a sample.
    for (uint32_t v : {16u, 0x00010001u, 44100u, 88200u, 0x00100002u})
        put32(body, v);
    body += "data";
    put32(body, 200);
    body += std::string(200, '\0');
    std::string file = "RIFF";
    // RIFF counts what follows its own 8 bytes: 8 + 20 + 8 + 200 = 236, in a file of 244 bytes.
    put32(file, (uint32_t)body.size());
    return file + body;
}

std::string sized(const char* format, int width) { return sprintfSTD(format, width, "x"); }

// The application data is set before the engine is built. Its 9 equals the default version in
// presetBytes; the file patched to 10 is the one the re-save refuses.
std::unique_ptr<TQUniClient> makeEngine() {
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    return enginetest::makeEngine();
}

}  // namespace

TEST(UniClientResave, ResavesBanksBeforeRootFilesAndReports) {
    auto e = makeEngine();
    Quiet quiet;
    const fs::path root = tqtest::makeTempDir("root");
    fs::create_directories(root / "A" / "deep");
    fs::create_directories(root / "B");
    TQParameterObject* mark = marker(*e);
    ASSERT_NE(mark, nullptr);
    *mark->value = 0.375f;
    // Saved at 90 BPM and 48 kHz: the re-save writes the engine's rate and keeps the tempo.
    std::string slow = presetBytes(*e, "slow", 90.0f);
    // Cell 3 of the header holds the sample rate. 48000 differs from the engine's 44100, so
    // finding 44100 there later proves that the header was written again.
    const float oldRate = 48000.0f;
    std::memcpy(slow.data() + 12, &oldRate, 4);
    tqtest::writeFile(root / "A" / "slow.tqpe", slow);
    *mark->value = 0.0f;
    // A valid chunk under an extension the re-save does not take: the report must call it Wrong
    // Format, not LoadFail.
    tqtest::writeFile(root / "A" / "other.tqx", presetBytes(*e, "other", 120.0f));
    tqtest::writeFile(root / "A" / "deep" / "hidden.bin", "not a chunk at all");
    const std::string deep = presetBytes(*e, "deep", 100.0f);
    tqtest::writeFile(root / "A" / "deep" / "deep.tqpe", deep);
    tqtest::writeFile(root / "B" / "junk.tqpe", std::string(40, 'x'));
    const std::string newer = presetBytes(*e, "newer", 80.0f, 10);
    tqtest::writeFile(root / "B" / "newer.tqpe", newer);
    tqtest::writeFile(root / "rootjunk.bin", "junk");
    ASSERT_TRUE(TQRegistry("Morvelin").setkeyvalue("presetpath0", root.string().c_str()));

    s_used.push_back("from an earlier run");
    e->__TQChunk2TQChunk();

    const std::string& report = s_missingPerPreset;
    const auto at = [&](const std::string& line) { return report.find(line); };
    const std::string slash = root.string() + "/";
    const size_t wrong = at("\n Wrong Format " + slash + "A/other.tqx");
    const size_t fail = at("\n LoadFail " + slash + "B/junk.tqpe");
    const size_t refused = at("\n Not Loaded " + slash + "B/newer.tqpe");
    const size_t rootFail = at("\n LoadFail " + slash + "rootjunk.bin");
    ASSERT_NE(wrong, std::string::npos) << report;
    ASSERT_NE(fail, std::string::npos) << report;
    ASSERT_NE(refused, std::string::npos) << report;
    ASSERT_NE(rootFail, std::string::npos) << report;
    // Offsets in the report stand for the order of the walk: the root's own file comes after both
    // banks. The order of A and B is left open, since a directory listing promises none.
    EXPECT_GT(rootFail, wrong);
    EXPECT_GT(rootFail, refused);
    EXPECT_EQ(report.find("hidden.bin"), std::string::npos);  // one level deep only
    EXPECT_EQ(tqtest::readFile(root / "A" / "deep" / "deep.tqpe"), deep);
    EXPECT_TRUE(s_used.empty());
    EXPECT_TRUE(s_missing.empty());
    EXPECT_EQ(e->bankManager->bankCount.load(), 2u);  // the banks follow the re-saved root

    // The refused file is left as it was; the re-saved one keeps its tempo and its values, and the
    // engine's tempo stays the transport's.
    EXPECT_EQ(tqtest::readFile(root / "B" / "newer.tqpe"), newer);
    EXPECT_EQ(headerCell(root / "A" / "slow.tqpe", 2), 90.0f);
    EXPECT_EQ(headerCell(root / "A" / "slow.tqpe", 3), 44100.0f);
    // slow.tqpe is the one file that loads, so lastBpm ends at its 90 in whichever order the
    // folders come; the 80 of the refused file must not reach it.
    EXPECT_EQ(lastBpm, 90.0f);
    EXPECT_EQ(e->sysInfo.tempo, 120.0);
    *mark->value = 0.0f;
    ASSERT_TRUE(e->loadPresetFile((root / "A" / "slow.tqpe").string().c_str(), 0, true));
    EXPECT_EQ(*mark->value, 0.375f);
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(root))
        EXPECT_EQ(f.path().string().find(".tmp"), std::string::npos) << f.path();
}

// A preset the re-save cannot write back (its bank folder read-only, a full disk, no copy of the
// engine's state) is kept as it was; the notice and the report line name the file and the reason.
TEST(UniClientResave, AFileThatCannotBeWrittenBackIsKeptAndToldWithTheReason) {
    auto e = makeEngine();
    enum Fault { kReadOnly, kTooLarge, kBusy };
    const struct {
        Fault fault;
        const char* reason;
    } cases[] = {{kReadOnly, "Permission denied"}, {kTooLarge, "File too large"}, {kBusy, "the engine is busy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Quiet quiet;
        const fs::path root = tqtest::makeTempDir("root"), bank = root / "Bank", preset = bank / "p.tqpe";
        fs::create_directories(bank);
        const std::string bytes = presetBytes(*e, "p", 90.0f);
        tqtest::writeFile(preset, bytes);
        ASSERT_TRUE(TQRegistry("Morvelin").setkeyvalue("presetpath0", root.string().c_str()));
        if (c.fault == kReadOnly) {
            // Without write permission the folder can still be listed and its preset read, but no
            // new file can be made in it, so the load succeeds and the save fails.
            fs::permissions(bank, fs::perms::owner_read | fs::perms::owner_exec);
            tqtest::FileModesHold modes;
            e->__TQChunk2TQChunk();
        } else if (c.fault == kTooLarge) {
            tqtest::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.active);
            e->__TQChunk2TQChunk();
        } else {
            // The load takes the engine at once; the save's copy finds the audio thread stuck in a
            // block from its first wait on.
            platform::runloop::ManualSleeper stuck(nullptr, [&](int64_t) { e->audioBusy = 1; });
            platform::runloop::Sleeper* previous = platform::runloop::setSleeper(&stuck);
            e->__TQChunk2TQChunk();
            platform::runloop::setSleeper(previous);
            e->audioBusy = 0;
        }
        fs::permissions(bank, fs::perms::owner_all);

        EXPECT_EQ(tqtest::readFile(preset), bytes);
        // The listing holds the preset alone: a save that fails leaves no temporary file beside
        // it.
        EXPECT_EQ(tqtest::folderNames(bank), std::vector<std::string>{"p.tqpe"});
        ASSERT_EQ(quiet.rec.calls().size(), 1u);
        EXPECT_EQ(quiet.rec.calls()[0].text, "saving preset to " + preset.string() + " failed: " + c.reason);
        // Equality, not a search: with one engine serving the three cases, it also shows that each
        // run starts the report afresh.
        EXPECT_EQ(s_missingPerPreset, "\n Save Fail " + preset.string() + ": " + c.reason);
    }
}

TEST(UniClientResave, LayerOneCheckOnlyReportsAndMissingFoldersStop) {
    auto e = makeEngine();
    Quiet quiet;
    TQRegistry registry("Morvelin");
    e->__TQChunk2TQChunkLayer1();
    EXPECT_EQ(s_missingPerPreset, "\n No folder presetpath1");
    ASSERT_TRUE(registry.setkeyvalue("presetpath0", ""));
    e->__TQChunk2TQChunk();
    EXPECT_EQ(s_missingPerPreset, "\n No folder presetpath0");

    const fs::path folder = tqtest::makeTempDir("layer1");
    const std::string detail = presetBytes(*e, "d", 120.0f), preset = presetBytes(*e, "p", 70.0f);
    tqtest::writeFile(folder / "d.tqde", detail);
    tqtest::writeFile(folder / "p.tqpe", preset);
    tqtest::writeFile(folder / "junk.tqde", "junk");
    ASSERT_TRUE(registry.setkeyvalue("presetpath1", folder.string().c_str()));
    e->__TQChunk2TQChunkLayer1();
    const std::string slash = folder.string() + "/";
    EXPECT_NE(s_missingPerPreset.find("\n Wrong Format " + slash + "p.tqpe"), std::string::npos);
    EXPECT_NE(s_missingPerPreset.find("\n LoadFail " + slash + "junk.tqde"), std::string::npos);
    // "d.tqde" is no part of "junk.tqde", which has a k before the dot, so finding nothing means
    // that the good file went unreported.
    EXPECT_EQ(s_missingPerPreset.find("d.tqde"), std::string::npos);
    EXPECT_EQ(tqtest::readFile(folder / "d.tqde"), detail);
    EXPECT_EQ(tqtest::readFile(folder / "p.tqpe"), preset);
    EXPECT_TRUE(quiet.rec.calls().empty());
}

TEST(UniClientResave, ReportsTheSampleFilesOfEachPreset) {
    auto e = makeEngine();
    Quiet quiet;
    TQSampleData sample;
    float length = 0.0f;
    TQParameterObject object(777, 400, 1, &length, &sample, "Sample", "", TQParameterObject::kFlagPlain, 0.0f);
    // The list holds a plain pointer to a local object. It joins before presetBytes saves, so the
    // preset carries the sample's path.
    e->lists.snapshots.push_back(&object);
    const fs::path home = tqtest::makeTempDir("sounds");
    const fs::path wave = home / "beat.wav";
    tqtest::writeFile(wave, monoWave());
    ASSERT_TRUE(sample.load(wave.string().c_str()));
    const fs::path root = tqtest::makeTempDir("root");
    fs::create_directories(root / "Bank");
    const fs::path preset = root / "Bank" / "withsound.tqpe";
    tqtest::writeFile(preset, presetBytes(*e, "withsound", 120.0f));
    ASSERT_TRUE(TQRegistry("Morvelin").setkeyvalue("presetpath0", root.string().c_str()));

    // The sound is gone: the preset is still re-saved, and the report names the missing file.
    fs::remove(wave);
    e->__TQChunk2TQChunk();
    // A missing sample is listed by its bare name with a space on either side, after the preset's
    // full path; s_used below holds the full path of the wave instead.
    EXPECT_EQ(s_missingPerPreset, "\n" + preset.string() + " beat.wav ");
    EXPECT_EQ(s_missing, std::vector<std::string>{"beat.wav"});
    EXPECT_TRUE(s_used.empty());

    // Back in place: it is listed as used, and nothing is missing.
    tqtest::writeFile(wave, monoWave());
    e->__TQChunk2TQChunk();
    EXPECT_EQ(s_missingPerPreset, "");
    EXPECT_EQ(s_used, std::vector<std::string>{wave.string()});
    EXPECT_TRUE(s_missing.empty());
    // object is destroyed before the engine, as it was declared later, so its pointer has to leave
    // the list first.
    e->lists.snapshots.pop_back();
}

TEST(UniClientResave, ChunkAnalyseCollectsTheFileLists) {
    // The lists gather across calls: start them empty, whatever ran before.
    s_missingPerPreset.clear();
    s_missing.clear();
    s_used.clear();
    TQChunk c;
    c.tempo = 97.5f;
    c.filePath = "/p/x.tqpe";
    c.usedFiles = {"a.wav", "b.wav"};
    c.missingFiles = {"m1.wav", "m2.wav"};
    chunkanalyse(&c);
    EXPECT_EQ(lastBpm, 97.5f);
    // Each missing name is added with a space before and after, hence the two spaces between
    // m1.wav and m2.wav and the one at the end.
    EXPECT_EQ(s_missingPerPreset, "\n/p/x.tqpe m1.wav  m2.wav ");
    EXPECT_EQ(s_missing, (std::vector<std::string>{"m1.wav", "m2.wav"}));
    EXPECT_EQ(s_used, (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(UniClientResave, SprintfStdKeepsLongTexts) {
    for (int width : {0, 127, 128, 200, 5000}) {
        const std::string s = sized("%*s", width);
        // The format pads "x" on the left up to the width; a width of 0 pads nothing and still
        // gives one character, hence max(width, 1). The x comes last, so a text cut short would
        // lose it.
        EXPECT_EQ(s.size(), (size_t)std::max(width, 1)) << width;
        EXPECT_EQ(s.back(), 'x');
    }
    EXPECT_EQ(sprintfSTD("%s %d", "a", 7), "a 7");
}

TEST(UniClientResave, ToolPrintsTheReport) {
    const fs::path root = tqtest::makeTempDir("toolroot");
    fs::create_directories(root / "Bank");
    tqtest::writeFile(root / "Bank" / "junk.tqpe", "junk");
    const tqtest::CommandResult r =
        tqtest::runCommand(std::string("'") + MVL_PRESET_TOOL + "' resave-all '" + root.string() + "' 2>&1");
    const std::string& out = r.out;
    // A file that fails to load is a line in the report, not an error of the command: the status
    // stays 0.
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_NE(out.find("\n LoadFail " + root.string() + "/Bank/junk.tqpe"), std::string::npos) << out;
    EXPECT_NE(out.find("used 0 missing 0"), std::string::npos) << out;
}
