// The folder and preset file menus: leading rows, filtered file names, flat and tree scans on
// folders made by the test, paths and names, the recent list, preselection, preset stepping across
// folders and reproducible random picks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "foundation/TQRegistry.h"
#include "gui/TQOptionMenu.h"
#include "support/TestEnv.h"

using namespace VSTGUI;
using namespace guitest;
namespace fs = std::filesystem;

namespace {

using Recorder = guitest::TagValueRecorder;

// A plug-in that reports the folder and file in use.
class FolderPlugin : public TestPlugin {
public:
    bool getCurrentFolderAndPath(int& folder, int& file) override {
        folder = current[0], file = current[1];
        return answers;
    }
    int current[2] = {0, 0};
    bool answers = false;
};

struct FolderScene {
    ManualTime time;
    FolderPlugin plugin;
    TestEditor* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 400, 300}, nullptr, editor);
    Recorder rec;
    fs::path root = tqtest::makeTempDir("menu");
    ~FolderScene() { frame->forget(); }

    void files(const fs::path& folder, std::initializer_list<const char*> names) {
        fs::create_directories(folder);
        for (const char* n : names)
            tqtest::writeFile(folder / n, "x");
    }
    TQOptionMenu* menu(uint64_t style, long tag = 558) {
        auto* m = new TQOptionMenu({10, 20, 110, 50}, &rec, tag, frame, "default", style);
        m->fontSize = 30;
        m->rowSpaceAbove = m->rowSpaceBelow = 4;
        frame->addView(m);
        return m;
    }
};

Log texts(TQOptionMenu* m) {
    Log out;
    for (int i = 0; i < m->getNbEntries(); ++i)
        out.push_back((m->getEntry(i)->isTitle ? "T:" : "") + m->getEntry(i)->text);
    return out;
}

std::string dir(const fs::path& p) { return p.string() + "/"; }

// The editor's preset menu over a bank folder: Bass (two presets and a text file), Empty,
// Keys (one preset), pads (p2 and p10), and a preset file in the root that a tree does not list.
struct PresetMenu : FolderScene {
    TQOptionMenu* m = nullptr;
    std::string name;
    PresetMenu() {
        files(root / "Bass", {"b1.tqpe", "b2.tqpe", "notes.txt"});
        fs::create_directories(root / "Empty");
        files(root / "Keys", {"k1.tqpe"});
        files(root / "pads", {"p10.tqpe", "p2.tqpe"});
        files(root, {"loose.tqpe"});
        m = menu(0x100009E8ull | kTQMenuCurrentColour | kTQMenuFitText);
        m->titleText = "--Preset--";
        m->displayText = &name;
        m->ScanFolder(root.c_str(), "tqpe", 0, true);
    }
    // Steps and answers the file reached, "" when nothing was told.
    std::string step(bool next) {
        rec.take();
        m->changePreset(next);
        const Log told = rec.take();
        if (told != Log{"558=5"})
            return told.empty() ? "" : "told " + told[0];
        name = m->chosenName;
        return fs::path(m->chosenPath).lexically_relative(root).string();
    }
};

}  // namespace

TEST(TQOptionMenuFolder, LeadingRowsFollowTheStyle) {
    FolderScene s;
    s.files(s.root, {"a.tqpe"});
    struct Case {
        uint64_t style;
        const char* load;
        const char* title;
        Log expected;
    } cases[] = {
        {kTQMenuFolder, "", "", {"a"}},
        {kTQMenuFolder | kTQMenuSelectFolder | kTQMenuSavePreset | kTQMenuLoadPreset | kTQMenuFolderTitle,
         "",
         "",
         {"Select Folder", "Save Preset", "Load Preset", "T:--Presets--", "a"}},
        {kTQMenuFolder | kTQMenuSavePreset | kTQMenuFolderTitle | kTQMenuBrackets,
         "",
         "",
         {"[Save Preset]", "T:--Presets--", "a"}},
        {kTQMenuFolder | kTQMenuLoadPreset | kTQMenuFolderTitle | kTQMenuSampleMode,
         "Open",
         "",
         {"Load Sample", "T:--Files--"}},
        {kTQMenuFolder | kTQMenuLoadPreset | kTQMenuFolderTitle, "Open", "--Mine--", {"Open", "T:--Mine--", "a"}},
        {kTQMenuFolder | kTQMenuSelectFolder | kTQMenuLoadPreset | kTQMenuBrackets | kTQMenuSampleMode,
         "",
         "",
         {"[Select Folder]", "[Load Sample]"}},
    };
    for (const Case& c : cases) {
        TQOptionMenu* m = s.menu(c.style);
        m->loadText = c.load;
        m->titleText = c.title;
        // A sample menu lists audio files only: the preset file is left out there.
        m->ScanFolder(s.root.c_str(), (c.style & kTQMenuSampleMode) ? "wav" : "tqpe", 7, true);
        EXPECT_EQ(texts(m), c.expected) << std::hex << c.style;
        EXPECT_EQ(m->folderId, 7);
        EXPECT_EQ(m->folderPath, dir(s.root));
    }
    // Not a folder menu: a scan keeps only the folder id.
    TQOptionMenu* plain = s.menu(0);
    plain->addEntry("kept");
    plain->ScanFolder(s.root.c_str(), "tqpe", 3, true);
    EXPECT_EQ(texts(plain), Log{"kept"});
    EXPECT_EQ(plain->folderId, 3);
}

TEST(TQOptionMenuFolder, FileNamesAreFilteredByExtensionAndSystemVersion) {
    FolderScene s;
    s.files(s.root / "audio", {"Loop.wav", "drum.WAV", "x.aiff", "y.AIF", "z.Wav", "t.mp3", "u.M4A", "notes.txt"});
    s.files(s.root / "presets", {"a.tqpe", "b.txt", "tqpe", "a10.tqpe", "a9.tqpe", "c.tqpe.bak"});
    struct Case {
        const char* folder;
        const char* ext;
        uint32_t version;
        Log expected;
    } cases[] = {
        {"audio", "wav", 0x1060, {"drum.WAV", "Loop.wav", "x.aiff", "y.AIF"}},
        {"audio", "wav", 0x1070, {"drum.WAV", "Loop.wav", "t.mp3", "u.M4A", "x.aiff", "y.AIF"}},
        {"presets", "tqpe", 0x1070, {"a", "a9", "a10"}},
        {"presets", nullptr, 0x1070, {"a.tqpe", "a9.tqpe", "a10.tqpe", "b.txt", "c.tqpe.bak", "tqpe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TQOptionMenu::setSystemVersion(c.version);
        TQOptionMenu* m = s.menu(kTQMenuFolder);
        m->ScanFolder((s.root / c.folder).c_str(), c.ext, -1, true);
        EXPECT_EQ(texts(m), c.expected);
    }
    TQOptionMenu::setSystemVersion(0x1099);
}

TEST(TQOptionMenuFolder, PathsAndNamesOfFlatMenus) {
    FolderScene s;
    s.files(s.root / "one", {"a.tqpe", "b.tqpe"});
    s.files(s.root / "two", {"c.tqpe"});
    TQOptionMenu* m = s.menu(kTQMenuFolder);
    m->ScanFolder((s.root / "one").c_str(), "tqpe", -1, true);
    m->ScanFolder((s.root / "two").c_str(), "tqpe", -1, false);  // appends, in the second folder
    EXPECT_EQ(texts(m), (Log{"a", "b", "c"}));
    std::string path, name;
    m->setValue(0);
    ASSERT_TRUE(m->getFilePath(path, "tqpe"));
    EXPECT_EQ(path, dir(s.root / "one") + "a.tqpe");
    m->setValue(2);
    ASSERT_TRUE(m->getFilePath(path, "tqpe"));
    EXPECT_EQ(path, dir(s.root / "two") + "c.tqpe");
    ASSERT_TRUE(m->getFileName(name));
    EXPECT_EQ(name, "c");
    m->setValue(5);  // a code: no entry
    EXPECT_FALSE(m->getFilePath(path, "tqpe"));
    EXPECT_FALSE(m->getFileName(name));

    // Audio: a name with any extension stays as it is; wav goes only onto a bare name.
    m->removeAllEntry();
    m->addEntry("x.aiff");
    m->addEntry("bare");
    m->setValue(0);
    ASSERT_TRUE(m->getFilePath(path, "wav"));
    EXPECT_EQ(path, dir(s.root / "one") + "x.aiff");
    m->setValue(1);
    ASSERT_TRUE(m->getFilePath(path, "wav"));
    EXPECT_EQ(path, dir(s.root / "one") + "bare.wav");
    ASSERT_TRUE(m->getFilePath(path, ""));
    EXPECT_EQ(path, dir(s.root / "one") + "bare");

    // The character buffer form takes its capacity and refuses what does not fit.
    char small[8];
    EXPECT_FALSE(m->getFilePath(small, sizeof small, "wav"));
    char big[4096];
    ASSERT_TRUE(m->getFilePath(big, sizeof big, "wav"));
    EXPECT_EQ(std::string(big), dir(s.root / "one") + "bare.wav");
    // A path longer than the platform allows is refused, not cut.
    m->folderPath = "/" + std::string(TQOptionMenu::kMaxPathLength, 'd') + "/";
    EXPECT_FALSE(m->getFilePath(path, "wav"));
    EXPECT_EQ(path, dir(s.root / "one") + "bare");  // untouched
    EXPECT_FALSE(m->doPathCheck(("/" + std::string(5000, 'e') + "/a.tqpe").c_str(), "tqpe"));

    // A plain menu has no paths.
    TQOptionMenu* plain = s.menu(0);
    plain->addEntry("a");
    EXPECT_FALSE(plain->getFilePath(path, "tqpe"));
    EXPECT_FALSE(plain->getFileName(name));
}

TEST(TQOptionMenuFolder, APathCheckRescansAndSelectsTheFile) {
    FolderScene s;
    s.files(s.root / "one", {"a.tqpe", "b.tqpe", "c.tqpe"});
    TQOptionMenu* m = s.menu(kTQMenuFolder | kTQMenuSavePreset);
    ASSERT_TRUE(m->doPathCheck((s.root / "one" / "c.tqpe").c_str(), "tqpe"));
    EXPECT_EQ(texts(m), (Log{"Save Preset", "a", "b", "c"}));
    EXPECT_EQ(m->getValue(), 3.0f);
    EXPECT_EQ(m->folderPath, dir(s.root / "one"));
    ASSERT_TRUE(m->doPathCheck((s.root / "one" / "gone.tqpe").c_str(), "tqpe"));
    EXPECT_EQ(m->getValue(), 0.0f);
}

TEST(TQOptionMenuFolder, OpeningReadsTheRecentListAndRescans) {
    FolderScene s;
    ASSERT_TRUE(setkeyvalue("recent0", "/songs/newest.wav"));
    ASSERT_TRUE(setkeyvalue("recent1", "/songs/older.wav"));
    ASSERT_TRUE(setkeyvalue("recent3", "/songs/past the list.wav"));
    TQOptionMenu* recent = s.menu(kTQMenuRecentList);
    recent->addEntry("stale");
    recent->recentListName = "recent";
    recent->recentListMax = 3;
    CPoint at{10, 20};
    recent->open(nullptr, at, nullptr, false);
    EXPECT_EQ(texts(recent), (Log{"/songs/newest.wav", "/songs/older.wav"}));
    recent->close();

    s.files(s.root, {"a.tqpe"});
    TQOptionMenu* m = s.menu(kTQMenuFolder);
    m->rescanOnOpen = true;
    m->ScanFolder(s.root.c_str(), "tqpe", -1, true);
    s.files(s.root, {"b.tqpe"});
    m->open(nullptr, at, nullptr, false);
    EXPECT_EQ(texts(m), (Log{"a", "b"}));
    m->close();
}

TEST(TQOptionMenuFolder, TheEditorsPresetMenuListsItsBanks) {
    PresetMenu p;
    TQOptionMenu* m = p.m;
    EXPECT_EQ(texts(m), (Log{"Save Preset", "Load Preset", "T:--Preset--", "Bass", "Empty", "Keys", "pads"}));
    TQOptionMenu* bass = m->getSubMenu(3);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(texts(bass), (Log{"b1", "b2"}));
    EXPECT_EQ(texts(m->getSubMenu(4)), Log{});
    EXPECT_EQ(texts(m->getSubMenu(6)), (Log{"p2", "p10"}));
    // Numbered flat folder menus that inherit the compact lists and the marks, opening level
    // with their row.
    EXPECT_EQ(bass->menuStyle, 0x3009ull | kTQMenuMarkCurrent | kTQMenuFitText);
    EXPECT_EQ(bass->listOffsetY, -38);
    EXPECT_EQ(bass->getTag(), 558);
    EXPECT_EQ(bass->folderPath, dir(p.root / "Bass"));

    // Choosing b2 in the Bass list: value 3 with the full path.
    bass->setValue(1);
    bass->valueChanged(bass);
    EXPECT_EQ(p.rec.take(), Log{"558=3"});
    EXPECT_EQ(m->chosenPath, dir(p.root / "Bass") + "b2.tqpe");
    std::string name;
    ASSERT_TRUE(m->getFileName(name));
    EXPECT_EQ(name, "b2");
    ASSERT_TRUE(m->getFilePath(name, "tqpe"));
    EXPECT_EQ(name, m->chosenPath);
    // The leading rows are told as they are.
    m->setValue(1);
    m->valueChanged(m);
    EXPECT_EQ(p.rec.take(), Log{"558=1"});
}

TEST(TQOptionMenuFolder, StepsAcrossBanksAndWraps) {
    PresetMenu p;
    p.name = "b2";
    // From the last preset of a bank to the first of the next bank with presets (Empty is passed).
    EXPECT_EQ(p.step(true), "Keys/k1.tqpe");
    EXPECT_EQ(p.step(true), "pads/p2.tqpe");
    EXPECT_EQ(p.step(true), "pads/p10.tqpe");
    // From the last bank back to the first.
    EXPECT_EQ(p.step(true), "Bass/b1.tqpe");
    // Backwards from the first preset: the last preset of the last bank.
    EXPECT_EQ(p.step(false), "pads/p10.tqpe");
    EXPECT_EQ(p.step(false), "pads/p2.tqpe");
    EXPECT_EQ(p.step(false), "Keys/k1.tqpe");
    EXPECT_EQ(p.step(false), "Bass/b2.tqpe");
    // The marks follow the step: the bank's row and the preset's row.
    EXPECT_EQ(p.m->markedIndex, 3);
    EXPECT_EQ(p.m->getSubMenu(3)->markedIndex, 1);
    EXPECT_EQ(p.m->getSubMenu(6)->markedIndex, -1);
    // An unknown name starts at the first preset.
    p.name = "not a preset";
    EXPECT_EQ(p.step(true), "Bass/b1.tqpe");
}

TEST(TQOptionMenuFolder, TheSameNameInTwoBanksStepsFromTheBankLastUsed) {
    PresetMenu p;
    p.files(p.root / "pads", {"b1.tqpe"});  // pads: b1, p2, p10
    p.m->ScanFolder(p.root.c_str(), "tqpe", 0, true);
    p.name = "b2";
    EXPECT_EQ(p.step(false), "Bass/b1.tqpe");
    EXPECT_EQ(p.step(true), "Bass/b2.tqpe");  // not pads/p2, after the b1 of the later bank
}

TEST(TQOptionMenuFolder, AFlatMenuStepsItsOwnRows) {
    FolderScene s;
    s.files(s.root, {"a.tqpe", "b.tqpe", "c.tqpe"});
    std::string name = "c";
    TQOptionMenu* m = s.menu(kTQMenuFolder | kTQMenuSavePreset | kTQMenuPresetStepping);
    m->displayText = &name;
    m->ScanFolder(s.root.c_str(), "tqpe", -1, true);
    m->changePreset(true);  // past the end: the first file after the leading row
    EXPECT_EQ(s.rec.take(), Log{"558=1"});
    EXPECT_EQ(m->chosenPath, dir(s.root) + "a.tqpe");
    name = "a";
    m->changePreset(false);  // below the leading rows: the last entry
    EXPECT_EQ(s.rec.take(), Log{"558=3"});
    EXPECT_EQ(m->chosenName, "c");
}

TEST(TQOptionMenuFolder, OpeningPreselectsThePresetInUse) {
    PresetMenu p;
    p.plugin.answers = true;
    p.plugin.current[0] = 0, p.plugin.current[1] = 1;  // Bass, b2
    CPoint at{10, 20};
    p.m->open(nullptr, at, nullptr, false);
    EXPECT_EQ(p.m->markedIndex, 3);
    EXPECT_EQ(p.m->getSubMenu(3)->markedIndex, 1);
    p.m->close();
    p.plugin.current[0] = 3, p.plugin.current[1] = 0;  // pads, p2
    p.m->open(nullptr, at, nullptr, false);
    EXPECT_EQ(p.m->markedIndex, 6);
    EXPECT_EQ(p.m->getSubMenu(6)->markedIndex, 0);
    EXPECT_EQ(p.m->getSubMenu(3)->markedIndex, -1);
    p.m->close();
    p.plugin.current[0] = 9;  // no such bank: nothing changes
    p.m->open(nullptr, at, nullptr, false);
    EXPECT_EQ(p.m->markedIndex, 6);
    p.m->close();
}

TEST(TQOptionMenuFolder, RandomPicksAreReproducibleAndLeaveRandAlone) {
    FolderScene s;
    s.files(s.root / "One", {"only.tqpe"});
    s.files(s.root / "Three", {"t1.tqpe", "t2.tqpe", "t3.tqpe"});
    s.files(s.root / "Two", {"w1.tqpe", "w2.tqpe"});
    TQOptionMenu* m = s.menu(kTQMenuFolder | kTQMenuTree | kTQMenuSavePreset);
    m->ScanFolder(s.root.c_str(), "tqpe", -1, true);
    for (int i = 1; i <= 3; ++i)
        m->getSubMenu(i)->setValue(0);
    auto picks = [&](uint32_t seed) {
        m->seedRandom(seed);
        Log out;
        for (int i = 0; i < 60; ++i) {
            m->changePresetRandom(-1, false);
            out.push_back(fs::path(m->chosenPath).lexically_relative(s.root).string());
        }
        return out;
    };
    std::srand(7);
    const int before = std::rand();
    const Log first = picks(1234);
    std::srand(7);
    EXPECT_EQ(std::rand(), before);  // the process-wide generator is not reseeded or drawn from
    EXPECT_EQ(picks(1234), first);
    EXPECT_NE(picks(99), first);
    int two = 0, three = 0;
    for (const std::string& f : first) {
        EXPECT_NE(f, "One/only.tqpe");  // a bank with one preset is never picked
        two += f.rfind("Two/", 0) == 0;
        three += f.rfind("Three/", 0) == 0;
    }
    EXPECT_GT(two, 0);
    EXPECT_GT(three, 0);
    EXPECT_TRUE(s.rec.take().empty());
    // A given folder; with notification the menu tells value L.
    m->changePresetRandom(1, true);
    EXPECT_EQ(fs::path(m->chosenPath).parent_path(), s.root / "One");
    EXPECT_EQ(m->chosenName, "only");
    EXPECT_EQ(s.rec.take(), Log{"558=1"});
}

TEST(TQOptionMenuFolder, SampleTreesListTheFourCustomFoldersFirst) {
    FolderScene s;
    s.files(s.root / "custom", {"kick.wav", "notes.txt"});
    s.files(s.root / "lib" / "Vocals", {"ah.aiff"});
    s.files(s.root / "lib" / "drums", {"hat.wav"});
    ASSERT_TRUE(setkeyvalue("presetuserpath101", s.root.string().append("/custom").c_str()));
    TQOptionMenu* m = s.menu(kTQMenuFolder | kTQMenuTree | kTQMenuLoadPreset | kTQMenuSampleMode | kTQMenuMarkCurrent);
    m->ScanFolder((s.root / "lib").c_str(), "wav", -1, true);
    EXPECT_EQ(texts(m), (Log{"Load Sample", "Custom Folder 1", "Custom Folder 2", "Custom Folder 3", "Custom Folder 4",
                             "drums", "Vocals"}));
    TQOptionMenu* custom = m->getSubMenu(2);
    EXPECT_EQ(texts(m->getSubMenu(1)), (Log{"Select Folder", "T:--Files--"}));
    EXPECT_EQ(texts(custom), (Log{"Select Folder", "T:--Files--", "kick.wav"}));
    EXPECT_EQ(custom->menuStyle, 0x2001119ull | kTQMenuMarkCurrent);
    EXPECT_EQ(custom->folderId, 101);
    // Audio sub-folders list whole names, shown without their extension.
    EXPECT_EQ(m->getSubMenu(5)->menuStyle, 0x3009ull | kTQMenuMarkCurrent | kTQMenuNoExtension);
    EXPECT_EQ(texts(m->getSubMenu(6)), Log{"ah.aiff"});

    // A file of a custom folder: code 1, the path as it is, the sub-menu itself told.
    custom->setValue(2);
    custom->valueChanged(custom);
    EXPECT_EQ(s.rec.take(), Log{"558=2"});
    EXPECT_EQ(m->getValue(), 1.0f);
    EXPECT_EQ(m->chosenPath, dir(s.root / "custom") + "kick.wav");
    EXPECT_EQ(m->chosenName, "kick");
}
