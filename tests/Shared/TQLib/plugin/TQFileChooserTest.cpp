/*
 * Runs the load, save and folder dialogs against scripted answers and checks what the user is
 * asked, what path the caller gets back and which folder is remembered. A test queues an answer,
 * calls the chooser and then reads the request that the responder kept; the answer must be queued
 * before the call. Remembered folders go through the key-value settings, so one dialog decides
 * where the next one with the same key starts. The tests of saveClass and loadClass build on this
 * with chunkable objects, and some of them write real files in temporary folders.
 */
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "plugin/TQFileChooser.h"
#include "plugin/TQKeyGrabber.h"
#include "plugin/aeffect.h"
#include "plugin/audioeffectx.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using platform::dialogs::Style;

namespace {

// The smallest effect that can be instantiated: no host callback, one program, one parameter and
// an empty process method, as no audio is rendered here.
class Plugin : public AudioEffectX {
public:
    Plugin() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, int) override {}
};

// An editor that records when it is asked to keep every key.
class GrabbingEditor : public AEffEditor, public TQKeyGrabber {
public:
    explicit GrabbingEditor(AudioEffect* e, std::vector<bool>& log) : AEffEditor(e), grabs(log) {}
    void grabAllKeys(bool grab) override { grabs.push_back(grab); }
    std::vector<bool>& grabs;
};

// Installs a scripted dialog responder and the product's globals for one test.
struct Dialogs {
    // The backend is given the address of this member, so a Dialogs object must stay alive for as
    // long as dialogs are being opened.
    platform::dialogs::Responder responder;
    Dialogs() {
        TQLIB::setApplicationName("Morvelin");
        TQLIB::setPresetVersion(9);
        platform::dialogs::setBackend(&responder);
    }
    // The body runs before the members are destroyed, so the backend is reset while the responder
    // still exists.
    ~Dialogs() { platform::dialogs::setBackend(nullptr); }
    // Returns a copy, which later dialogs don't change. At least one dialog must have been
    // requested, because back() on an empty list is undefined.
    platform::dialogs::Request last() const { return responder.requests().back(); }
};

// The buffer is preset with a marker that remains if the key was never stored. That tells a
// missing key from one stored with an empty value, and both cases occur below.
std::string setting(const char* key) {
    char value[1024] = "<missing>";
    getkeyvalue(key, value, sizeof value);
    return value;
}

}  // namespace

TEST(TQFileChooser, LoadRemembersTheFolder) {
    Dialogs d;
    TQFileChooser chooser(nullptr, "Preset File", "tqpe");
    std::string path;
    d.responder.queuePath("/Users/u/Presets/x.tqpe");
    ASSERT_TRUE(chooser.load(path, "lastLoad"));
    EXPECT_EQ(path, "/Users/u/Presets/x.tqpe");
    // The folder is the path up to and including its last slash.
    EXPECT_EQ(setting("lastLoad"), "/Users/u/Presets/");
    platform::dialogs::Request r = d.last();
    EXPECT_EQ(r.style, Style::open);
    EXPECT_EQ(r.title, "Choose a file to load");
    // Nothing has been stored under "lastLoad" yet, so the dialog gets no starting folder.
    EXPECT_EQ(r.initialFolder, "");
    EXPECT_EQ(r.defaultName, "new file");
    ASSERT_EQ(r.fileTypes.size(), 1u);
    EXPECT_EQ(r.fileTypes[0].description, "Preset File");
    EXPECT_EQ(r.fileTypes[0].extension, "tqpe");

    // The next dialog starts in the remembered folder; a cancel stores nothing and keeps path.
    d.responder.queueCancel();
    EXPECT_FALSE(chooser.load(path, "lastLoad"));
    EXPECT_EQ(d.last().initialFolder, "/Users/u/Presets/");
    EXPECT_EQ(path, "/Users/u/Presets/x.tqpe");

    // "notset": starts in the folder given by path and remembers nothing.
    std::string folder = "/Users/u/Other";
    d.responder.queuePath("noslash.tqpe");
    ASSERT_TRUE(chooser.load(folder, kTQFileChooserNoKey));
    // A slash was added to the folder given in path, which had none.
    EXPECT_EQ(d.last().initialFolder, "/Users/u/Other/");
    EXPECT_EQ(setting(kTQFileChooserNoKey), "<missing>");
    // A chosen path without a folder remembers the empty folder.
    d.responder.queuePath("noslash.tqpe");
    ASSERT_TRUE(chooser.load(path, "lastLoad"));
    // The old folder is overwritten with an empty string; an unwritten key would still give
    // "/Users/u/Presets/".
    EXPECT_EQ(setting("lastLoad"), "");
}

TEST(TQFileChooser, SaveRepairsTheExtensionOnlyOnSuccess) {
    Dialogs d;
    Plugin plugin;
    std::vector<bool> grabs;
    // The plugin deletes this editor. The chooser finds it through the plugin, which is how the
    // key grabbing around a dialog can be recorded.
    plugin.setEditor(new GrabbingEditor(&plugin, grabs));
    TQFileChooser chooser(&plugin, "Preset File", "tqpe");

    struct Case {
        const char* chosen;
        const char* expected;
    };
    // A missing extension is added, a matching one is kept, and another is replaced from the first
    // dot of the name on: "song.old.wav" becomes "song.tqpe", not "song.old.tqpe".
    const Case cases[] = {
        {"/Users/u/Presets/typed", "/Users/u/Presets/typed.tqpe"},
        {"/Users/u/Presets/song.old.wav", "/Users/u/Presets/song.tqpe"},
        {"/Users/u/Presets/x.tqpe", "/Users/u/Presets/x.tqpe"},
    };
    for (const Case& c : cases) {
        std::string path;
        d.responder.queuePath(c.chosen);
        ASSERT_TRUE(chooser.save(path, "lastSave", "Save File", "My Preset")) << c.chosen;
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(setting("lastSave"), "/Users/u/Presets/");
        EXPECT_EQ(d.last().style, Style::save);
        EXPECT_EQ(d.last().title, "Save File");
        EXPECT_EQ(d.last().defaultName, "My Preset");
    }
    // Three saves give three pairs: keys are grabbed before each dialog and released after it. A
    // missing false would leave the editor holding the keyboard.
    EXPECT_EQ(grabs, (std::vector<bool>{true, false, true, false, true, false}));

    std::string path = "kept";
    d.responder.queueCancel();
    EXPECT_FALSE(chooser.save(path, "lastSave", "Save File", nullptr));
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(d.last().initialFolder, "/Users/u/Presets/");
    // A null default name falls back to "new file".
    EXPECT_EQ(d.last().defaultName, "new file");

    // A name whose repaired form would not fit the return buffer is refused.
    d.responder.queuePath("/" + std::string(1020, 'n'));
    // The answer has 1 + 1020 characters and grows to 1026 with ".tqpe", so the length has to be
    // judged with the extension included.
    EXPECT_FALSE(chooser.save(path, "lastSave", "Save File", nullptr));
    EXPECT_EQ(path, "kept");
}

TEST(TQFileChooser, DirRemembersTheFolderWithASlash) {
    Dialogs d;
    // Without a description and an extension the chooser has no file type to offer, which is fine
    // for choosing folders.
    TQFileChooser chooser(nullptr, nullptr, nullptr);
    std::string path = "/start";
    d.responder.queuePath("/Users/u/Banks");
    ASSERT_TRUE(chooser.dir(path, kTQFileChooserNoKey, "Pick", nullptr, nullptr));
    EXPECT_EQ(path, "/Users/u/Banks");
    EXPECT_EQ(d.last().style, Style::chooseFolder);
    // Unlike load with the same key, dir doesn't use the incoming path as the starting folder:
    // "/start" is ignored.
    EXPECT_EQ(d.last().initialFolder, "");
    EXPECT_TRUE(d.last().fileTypes.empty());

    d.responder.queuePath("/Users/u/Banks");
    ASSERT_TRUE(chooser.dir(path, "bankDir", "Pick", nullptr, nullptr));
    // Only the stored form gets the slash; the path handed back stays as it was chosen.
    EXPECT_EQ(setting("bankDir"), "/Users/u/Banks/");
    d.responder.queueCancel();
    EXPECT_FALSE(chooser.dir(path, "bankDir", "Pick", nullptr, nullptr));
    EXPECT_EQ(d.last().initialFolder, "/Users/u/Banks/");
    EXPECT_EQ(path, "/Users/u/Banks");
}

TEST(TQFileChooser, TextFormsOfferTheirFileTypes) {
    Dialogs d;
    TQFileChooser chooser(nullptr, nullptr, nullptr);
    // In the text forms one buffer serves both ways: it gives the starting folder on the way in
    // and receives the chosen path. It must hold kTextPathSize characters.
    char path[TQFileChooser::kTextPathSize] = "/start";
    d.responder.queuePath("/a/b.wav");
    ASSERT_TRUE(chooser.load(path, "wav", nullptr, nullptr));
    EXPECT_STREQ(path, "/a/b.wav");
    std::vector<std::pair<std::string, std::string>> types;
    for (const auto& t : d.last().fileTypes)
        types.emplace_back(t.description, t.extension);
    // The "wav" kind stands for a whole group of audio types when loading, and their order is part
    // of the expectation.
    EXPECT_EQ(types, (std::vector<std::pair<std::string, std::string>>{{"Audio IFF file", "aif"},
                                                                       {"Audio IFF file", "aiff"},
                                                                       {"Audio file", "wav"},
                                                                       {"Audio file", "mp3"},
                                                                       {"Audio file", "m4a"}}));
    // The text form passes the folder on as given, without adding a slash.
    EXPECT_EQ(d.last().initialFolder, "/start");

    d.responder.queuePath("/a/c.tqmp");
    ASSERT_TRUE(chooser.load(path, "tqmp", nullptr, nullptr));
    ASSERT_EQ(d.last().fileTypes.size(), 1u);
    EXPECT_EQ(d.last().fileTypes[0].description, "Preset file");

    char folder[] = "/presets";
    d.responder.queuePath("/presets/new.wav");
    ASSERT_TRUE(chooser.save(path, "wav", folder, "take"));
    EXPECT_EQ(d.last().title, "Choose a file to save");
    // The start comes from the separate folder argument here, not from path, which still holds
    // "/a/c.tqmp".
    EXPECT_EQ(d.last().initialFolder, "/presets");
    EXPECT_EQ(d.last().defaultName, "take");
    // Saving offers two types where loading offered five for the same "wav".
    EXPECT_EQ(d.last().fileTypes.size(), 2u);

    d.responder.queuePath("/folder");
    ASSERT_TRUE(chooser.dir(path, nullptr));
    // A null title is replaced by this default; the last call of the test shows a given title
    // being used.
    EXPECT_EQ(d.last().title, "Select Directory");
    ASSERT_EQ(d.last().fileTypes.size(), 1u);
    EXPECT_EQ(d.last().fileTypes[0].description, "Kellmoria file");
    EXPECT_STREQ(path, "/folder");

    // A chosen path longer than the caller's buffer is refused and the buffer is not overrun.
    d.responder.queuePath("/" + std::string(300, 'p'));
    // The answer has 301 characters. The call must fail as a whole, since a cut path could name a
    // different file.
    EXPECT_FALSE(chooser.load(path, "tqmp", nullptr, nullptr));
    EXPECT_STREQ(path, "/folder");
    d.responder.queueCancel();
    EXPECT_FALSE(chooser.dir(path, "Where"));
    EXPECT_EQ(d.last().title, "Where");
}

TEST(TQFileChooser, FileTypeRecordsAreCut) {
    Dialogs d;
    // The description is a temporary that is gone after this statement, so the chooser has to copy
    // the text in its constructor; keeping the pointer would leave it dangling.
    TQFileChooser chooser(nullptr, std::string(200, 'd').c_str(), "longextension");
    std::string path;
    // A cancelled dialog is enough, because the request is recorded whatever the answer is.
    d.responder.queueCancel();
    chooser.load(path, kTQFileChooserNoKey);
    ASSERT_EQ(d.last().fileTypes.size(), 1u);
    // 200 characters are cut to 127, and the 13 of "longextension" to 7 below.
    EXPECT_EQ(d.last().fileTypes[0].description, std::string(127, 'd'));
    EXPECT_EQ(d.last().fileTypes[0].extension, "longext");
}

namespace {

// A minimal object to store: read must take the values in the order in which write adds them. The
// name is not part of the chunk and arrives only through setPresetName.
class Numbers : public TQChunkableClass {
public:
    int values[2] = {0, 0};
    std::string name;
    int read(TQChunk& c, bool) override {
        values[0] = c.getInt();
        values[1] = c.getInt();
        return 1;
    }
    void write(TQChunk& c) override {
        c.addInt(values[0]);
        c.addInt(values[1]);
    }
    void setPresetName(const char* n) override { name = n; }
};

}  // namespace

TEST(TQFileChooser, ClassFilesThroughDialogs) {
    Dialogs d;
    Plugin plugin;
    const auto dir = tqtest::makeTempDir();
    Numbers n;
    n.values[0] = 5;
    n.values[1] = 6;
    // Queued without an extension, so the file found below also proves that saveClass adds it.
    d.responder.queuePath((dir / "Map One").string());
    ASSERT_TRUE(saveClass(&n, &plugin, "Controller Map", "tqcc", "mapFolder"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Map One.tqcc"));
    EXPECT_EQ(d.last().title, "Save File");
    EXPECT_EQ(d.last().defaultName, "new file");
    EXPECT_EQ(setting("mapFolder"), dir.string() + "/");

    // Cancelled: false and no file is touched.
    d.responder.queueCancel();
    EXPECT_FALSE(saveClass(&n, &plugin, "Controller Map", "tqcc", "mapFolder"));

    // A fresh object with zeroes, so 5 and 6 can only have come from the file.
    Numbers back;
    d.responder.queuePath((dir / "Map One.tqcc").string());
    EXPECT_TRUE(loadClass(&back, &plugin, "Controller Map", "tqcc", "mapFolder"));
    EXPECT_EQ(back.values[0], 5);
    EXPECT_EQ(back.values[1], 6);
    // Since write doesn't store a name, this one is taken from the file name, without folder and
    // extension.
    EXPECT_EQ(back.name, "Map One");
    EXPECT_EQ(d.last().initialFolder, dir.string() + "/");
}

// A preset save from the file chooser that cannot be written says which file and why, reports the
// failure, leaves the object's name and keeps what was there.
TEST(TQFileChooser, APresetSaveThatFailsNamesTheFileAndTheReason) {
    // Each fault makes the write fail in a different way; the table pairs it with the text the
    // user must see.
    enum Fault { kFolder, kReadOnly, kTooLarge, kNoFolder, kLinkIntoNoFolder };
    struct Case {
        Fault fault;
        const char* reason;  // {dir} stands for the case's folder
    };
    const Case cases[] = {
        {kFolder, "Is a directory"},
        {kReadOnly, "Permission denied"},
        {kTooLarge, "File too large"},
        {kNoFolder, "No such file or directory"},
        {kLinkIntoNoFolder, "it links to '{dir}/no folder/Map.tqcc', in a folder that does not exist"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Dialogs d;
        Plugin plugin;
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        const auto dir = tqtest::makeTempDir("presets");
        std::filesystem::path target = dir / "Map.tqcc";
        if (c.fault == kNoFolder)
            target = dir / "no folder" / "Map.tqcc";
        if (c.fault == kFolder)
            std::filesystem::create_directory(target);
        if (c.fault == kReadOnly || c.fault == kTooLarge)
            tqtest::writeFile(target, "the preset saved before");
        // The link target is relative to the link's own folder, whereas the message has to show it
        // with that folder in front.
        if (c.fault == kLinkIntoNoFolder)
            std::filesystem::create_symlink("no folder/Map.tqcc", target);
        Numbers n;
        n.name = "before";
        n.values[0] = 1 << 20;
        d.responder.queuePath(target.string());
        // Starts as true, so the false expected later must come from saveClass.
        bool saved = true;
        if (c.fault == kReadOnly) {
            // Takes away write permission on the folder, not on the file: entries in it can then
            // be neither created nor replaced.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            tqtest::FileModesHold modes;
            saved = saveClass(&n, &plugin, "Controller Map", "tqcc", nullptr);
        } else if (c.fault == kTooLarge) {
            // The limit lives only in this block, so the checks that follow don't run under it.
            tqtest::FileSizeLimit limit(16);
            ASSERT_TRUE(limit.active);
            saved = saveClass(&n, &plugin, "Controller Map", "tqcc", nullptr);
        } else {
            saved = saveClass(&n, &plugin, "Controller Map", "tqcc", nullptr);
        }
        // Gives the folder its write permission back so that it can be removed later; for the
        // other faults this changes nothing that matters.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        // Done before the checks because ASSERT_EQ can leave the test at once, and the backend
        // would then point to a recorder that no longer exists.
        platform::notify::setBackend(nullptr);

        EXPECT_FALSE(saved);
        ASSERT_EQ(notices.calls().size(), 1u);
        std::string reason = c.reason;
        // 5 is the length of "{dir}"; reasons without the placeholder stay as they are.
        if (const size_t at = reason.find("{dir}"); at != std::string::npos)
            reason.replace(at, 5, dir.string());
        EXPECT_EQ(notices.calls()[0].text, "saving preset to " + target.string() + " failed: " + reason);
        EXPECT_EQ(n.name, "before");
        if (c.fault == kReadOnly || c.fault == kTooLarge) {
            EXPECT_EQ(tqtest::readFile(target), "the preset saved before");
        }
        // No temporary file is left beside what was there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
                  c.fault == kNoFolder ? 0 : 1);
    }
}

// A dialog that reports success with an empty path must be treated like a cancel.
TEST(TQFileChooser, AnEmptyAnswerIsNoChoice) {
    Dialogs d;
    Plugin plugin;
    // Stored beforehand, so that remembering the folder of an empty path would be visible as a
    // lost value.
    setkeyvalue("mapFolder", "/kept/");
    Numbers n;
    d.responder.queuePath("");
    EXPECT_FALSE(saveClass(&n, &plugin, "Controller Map", "tqcc", "mapFolder"));
    // Adding the extension to an empty name would give ".tqcc", a relative path in the current
    // folder.
    EXPECT_FALSE(std::filesystem::exists(".tqcc"));  // nothing lands in the working folder
    EXPECT_EQ(setting("mapFolder"), "/kept/");

    TQFileChooser chooser(&plugin, "Preset File", "tqpe");
    char text[TQFileChooser::kTextPathSize] = "/start/";
    d.responder.queuePath("");
    EXPECT_FALSE(chooser.load(text, "tqpe", nullptr, nullptr));
    // The starting folder is still in the buffer, so the empty answer was not copied over it.
    EXPECT_STREQ(text, "/start/");
}
