// Where the preset browser's saves go. A program list or a description saved onto a named pipe is
// refused at once with a notice naming the path and the reason, the pipe stays and the next save
// to a regular file works. A description saved after the preset root became unreadable goes to
// the file its record was read from, or is refused with a notice; never to a path relative to the
// working folder. A record without a file of its own while the preset root setting is a relative
// path is refused by the description save, the list fill and a drop alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DescriptionSupport.h"
#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "Platform/prefs/Prefs.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQRegistry.h"
#include "gui/TQButton.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "presetbrowser/TQPresetResultList.h"
#include "support/PipeTargets.h"

namespace fs = std::filesystem;
using namespace desctest;

namespace {

constexpr unsigned kBound = 30;  // seconds; far beyond what a save takes, only a wait reaches it

// The notices that tell of saves, one a line.
std::string saveNotices(const platform::notify::Recorder& notices) {
    std::string out;
    for (const platform::notify::Call& c : notices.calls())
        if (c.text.rfind("saving", 0) == 0)
            out += c.text + "\n";
    return out;
}

// Every file below dir with its bytes, in name order.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string() + (e.is_regular_file() ? "=" + tqtest::readFile(e.path())
                                                              : e.is_fifo()       ? " (pipe)"
                                                                                  : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// The description screen's scene with the owner's save and fill buttons of the program list.
struct SaveScene : ScreenScene {
    SaveScene() {
        platform::dialogs::setBackend(&dialogs);
        for (int tag : {int(TQPresetBrowserView::kTagSaveList), int(TQPresetBrowserView::kTagFillList)})
            panel->addControl(new TQButton({0, 0, 20, 10}, panel, tag, frame, "", false, 0), 0, 0);
        programs =
            new TQPrgChangeList({0, 0, 200, 140}, panel, TQPresetBrowserView::kTagProgramList, frame, &storage, panel);
        panel->programList = programs;
        panel->addControl(programs, kProgramsLeft, kProgramsTop);
    }
    ~SaveScene() { platform::dialogs::setBackend(nullptr); }

    // The owner's button released.
    void release(int tag) {
        TQControl* c = panel->getControlByTag(tag);
        c->setValue(0.0f);
        panel->valueChanged(c);
    }
    // The user saves the program list and answers the save panel with path.
    void saveList(const fs::path& path) {
        dialogs.queuePath(path.string());
        release(TQPresetBrowserView::kTagSaveList);
    }
    std::string author(Record r) const { return storage.descriptions[r].author; }
    // The record dragged from the result list and let go over the program slot.
    void drop(Record r, long slot) {
        resultList->draggedRecord = int32_t(r);
        frame->pointer = {kProgramsLeft + 50, kProgramsTop + slot * 14 + 7};
        programs->notify(resultList, "drop");
        resultList->draggedRecord = -1;
    }

    static constexpr long kProgramsLeft = 300, kProgramsTop = 20;
    platform::dialogs::Responder dialogs;
    TQPrgChangeList* programs;
};

}  // namespace

TEST(BrowserSaveTargets, AProgramListAndADescriptionOntoANamedPipeAreRefusedAndTheNextSavesWork) {
    SaveScene s;
    const fs::path dir = tqtest::makeTempDir("lists");
    const fs::path pipe = dir / "Live.tqmp", kept = dir / "Kept.tqmp";
    ASSERT_TRUE(tqtest::makePipe(pipe));
    // The preset Buzz became a pipe after the scan.
    const fs::path buzz = s.file(kBuzz);
    fs::remove(buzz);
    ASSERT_TRUE(tqtest::makePipe(buzz));
    s.storage.midiPrograms.listName = "Mine";

    const std::string report = tqtest::reportFromChild(kBound, [&] {
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        s.saveList(pipe);
        std::string out = "list " + s.storage.midiPrograms.listName + "\n";
        s.show(kBuzz);
        s.type(3, "Dora");
        out += "Buzz by " + s.author(kBuzz) + (s.markerShown(30) ? ", marked" : "") + "\n";
        // Then saves to regular files.
        s.saveList(kept);
        s.show(kGlow);
        s.type(3, "Dora");
        out += "list " + s.storage.midiPrograms.listName + ", Glow by " + s.author(kGlow) + "\n";
        platform::notify::setBackend(nullptr);
        return out + saveNotices(notices);
    });
    EXPECT_EQ(report,
              "list Mine\nBuzz by Bob\nlist Kept.tqmp, Glow by Dora\n"
              "saving the program list to " +
                  pipe.string() +
                  " failed: it is not a regular file\n"
                  "saving the preset description to " +
                  buzz.string() + " failed: it is not a regular file\n");
    // The pipes are left as they were, and nothing else appeared beside them.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_fifo(buzz));
    EXPECT_EQ(tree(buzz.parent_path()), std::vector<std::string>{"Buzz.tqpe (pipe)"});
    ASSERT_EQ(tree(dir).size(), 2u);
    TQMidiPrgList back;
    ASSERT_TRUE(back.read(kept.c_str()));
    EXPECT_EQ(back.listName, "Kept.tqmp");
    EXPECT_EQ(fileOf("Glow").author, "Dora");
}

TEST(BrowserSaveTargets, ADescriptionSavedOnceThePresetRootCannotBeReadGoesToItsOwnFileNeverToTheWorkingFolder) {
    SaveScene s;
    // The test runs in a fresh working folder of its own; in it, the file that "Leads/Buzz.tqpe"
    // relative to the working folder names: another preset.
    const fs::path cwd = fs::current_path();
    ASSERT_EQ(cwd.string().rfind(tqtest::testRoot().string(), 0), 0u) << cwd;
    fs::create_directories(cwd / "Leads");
    ASSERT_TRUE(toolpresets::writePlainPreset(cwd / "Leads" / "Buzz.tqpe", 99));
    const std::vector<std::string> before = tree(cwd);
    // A record that was not read from a file, as one built from the database: Wide's, without its
    // file. Saving it needs the preset root.
    TQPresetDescription loose = s.storage.descriptions[kWide];
    loose.sourceFile.clear();
    s.storage.addPreset(&loose);
    const auto looseRecord = Record(s.storage.descriptionCount() - 1);
    const std::string wide = tqtest::readFile(s.file(kWide));

    // The settings file is replaced by a pipe: the preset root can no longer be read.
    const fs::path settings = platform::prefs::domainFile(TQRegistry(TQLIB::getApplicationName()).getDomain());
    ASSERT_TRUE(fs::is_regular_file(settings)) << settings;
    fs::remove(settings);
    ASSERT_TRUE(tqtest::makePipe(settings));

    const std::string report = tqtest::reportFromChild(kBound, [&] {
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        std::string out = "root '" + TQPresetStorage::getPresetRoot() + "'\n";
        s.show(kBuzz);
        s.type(11, "Grit");
        s.show(looseRecord);
        s.type(3, "Eve");
        out += "Buzz tagged " + s.storage.descriptions[kBuzz].tag1 + ", loose by " + s.author(looseRecord) + "\n";
        // The program list filled from the result, and presets dropped on it, take each preset from
        // its own file.
        s.storage.result = {kBuzz, looseRecord, kGlow};
        s.release(TQPresetBrowserView::kTagFillList);
        s.drop(kBuzz, 4);
        s.drop(looseRecord, 5);
        for (size_t i = 0; i < 6; ++i) {
            const TQMidiPrgSlot& slot = s.storage.midiPrograms.slots[i];
            const std::string bytes =
                slot.isFilled()
                    ? std::string(reinterpret_cast<const char*>(slot.chunk->getCells()), slot.cellCount() * 4)
                    : std::string();
            out += "slot " + std::to_string(i) + " " + slot.name +
                   (bytes == tqtest::readFile(s.file(kBuzz)) ? " from Buzz's file" : "") + "\n";
        }
        platform::notify::setBackend(nullptr);
        return out + saveNotices(notices);
    });
    EXPECT_EQ(report,
              "root ''\nBuzz tagged GRIT, loose by Ann\n"
              "slot 0 Buzz from Buzz's file\nslot 1 Glow\nslot 2 empty\nslot 3 empty\n"
              "slot 4 Buzz from Buzz's file\nslot 5 empty\n"
              "saving the preset description of Pads/Wide failed: the preset folder is not known\n");
    // Nothing in the working folder changed; the refused record's file is as it was.
    EXPECT_EQ(tree(cwd), before);
    EXPECT_EQ(tqtest::readFile(s.file(kWide)), wide);

    // With the settings readable again, Buzz's own file holds the new tag.
    fs::remove(settings);
    ASSERT_TRUE(setkeyvalue("presetpath0", s.folder.c_str()));
    EXPECT_EQ(fileOf("Buzz").tag1, "GRIT");
    EXPECT_EQ(fileOf("Wide").author, "Ann");
}

TEST(BrowserSaveTargets, ARelativePresetRootNamesNoFileForARecordWithoutOneOfItsOwn) {
    SaveScene s;
    // In the test's own working folder, the file that "Relative/Pads/Wide.tqpe" names: another preset.
    const fs::path cwd = fs::current_path();
    ASSERT_EQ(cwd.string().rfind(tqtest::testRoot().string(), 0), 0u) << cwd;
    fs::create_directories(cwd / "Relative" / "Pads");
    ASSERT_TRUE(toolpresets::writePlainPreset(cwd / "Relative" / "Pads" / "Wide.tqpe", 99));
    const std::vector<std::string> before = tree(cwd);
    TQPresetDescription loose = s.storage.descriptions[kWide];
    loose.sourceFile.clear();
    s.storage.addPreset(&loose);
    const auto looseRecord = Record(s.storage.descriptionCount() - 1);
    ASSERT_TRUE(setkeyvalue("presetpath0", "Relative"));

    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    s.show(looseRecord);
    s.type(3, "Eve");
    s.storage.result = {looseRecord, kGlow};
    s.release(TQPresetBrowserView::kTagFillList);
    s.drop(looseRecord, 5);
    platform::notify::setBackend(nullptr);

    EXPECT_EQ(s.author(looseRecord), "Ann");
    std::string slots;
    for (size_t i = 0; i < 6; ++i)
        slots += s.storage.midiPrograms.slots[i].name + " ";
    EXPECT_EQ(slots, "Glow empty empty empty empty empty ");
    EXPECT_EQ(saveNotices(notices),
              "saving the preset description of Pads/Wide failed: the preset folder is not known\n");
    EXPECT_EQ(tree(cwd), before);
}
