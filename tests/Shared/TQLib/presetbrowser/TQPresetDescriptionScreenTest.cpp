// The description screen over a small preset folder: its rows, showing a record, edits of the
// author, the tags and the rating written into the record, the indexes and the preset file, the
// refresh of the tag list, the cloud and the pick menus, UPDATE, the author switch, and the
// case-folding order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "DescriptionSupport.h"
#include "Platform/notify/Notify.h"
#include "gui/TQButton.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQTextEdit.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"

using namespace VSTGUI;
using namespace desctest;

// The table below is the whole layout: its tags are distinct and its length must equal the number
// of children, so a control added to the screen fails here until it gets a row. Positions are
// relative to the corner of the screen, and a null text marks the edit fields and the rating menu.
TEST(TQPresetDescriptionScreen, BuildsItsRowsHiddenWithThePickMenusFilled) {
    ScreenScene s;
    struct Row {
        int tag;
        long x, y, w, h;
        TQControlTypes type;
        const char* text;  // of a display, a button or a closed menu
    };
    // clang-format off
    const Row rows[] = {
        {1, 0, 14, 55, 15, kTQControlDisplay, "PresetName"}, {0, 60, 14, 100, 15, kTQControlDisplay, "Invalid"},
        {4, 0, 40, 55, 15, kTQControlDisplay, "Author"},
        {3, 55, 40, 100, 15, kTQControlTextEdit, nullptr},   {2, 155, 40, 20, 15, kTQControlOptionMenu, "<<"},
        {15, 0, 66, 55, 15, kTQControlDisplay, "Tag"},
        {11, 55, 66, 100, 15, kTQControlTextEdit, nullptr},  {7, 155, 66, 20, 15, kTQControlOptionMenu, "<<"},
        {16, 0, 92, 55, 15, kTQControlDisplay, "Tag"},
        {12, 55, 92, 100, 15, kTQControlTextEdit, nullptr},  {8, 155, 92, 20, 15, kTQControlOptionMenu, "<<"},
        {17, 0, 118, 55, 15, kTQControlDisplay, "Tag"},
        {13, 55, 118, 100, 15, kTQControlTextEdit, nullptr}, {9, 155, 118, 20, 15, kTQControlOptionMenu, "<<"},
        {18, 0, 144, 55, 15, kTQControlDisplay, "Tag"},
        {14, 55, 144, 100, 15, kTQControlTextEdit, nullptr}, {10, 155, 144, 20, 15, kTQControlOptionMenu, "<<"},
        {5, 0, 170, 55, 15, kTQControlDisplay, "Rating"},
        {6, 55, 170, 100, 15, kTQControlOptionMenu, nullptr},
        {24, 55, 196, 100, 15, kTQControlButton, "UPDATE"},
        {100, 0, 222, 165, 15, kTQControlDisplay, "Folder"},
    };
    // clang-format on
    ASSERT_EQ(s.screen->children.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tag);
        TQControl* c = s.screen->getControlByTag(r.tag);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, r.type);
        const CRect& v = c->getViewSize();
        // CRect takes edges while the table holds sizes: the author field {55, 40, 100, 15} must
        // run from left + 55 to left + 155 and from top + 40 to top + 55.
        EXPECT_EQ(v, CRect(kScreenLeft + r.x, kScreenTop + r.y, kScreenLeft + r.x + r.w, kScreenTop + r.y + r.h));
        EXPECT_EQ(c->getListener(), s.screen);
        if (auto* d = dynamic_cast<TQDisplay*>(c)) {
            EXPECT_EQ(d->text, r.text);
            EXPECT_FALSE(d->showValue);
            EXPECT_EQ(d->fontColor, kWhiteCColor);
        } else if (auto* m = dynamic_cast<TQOptionMenu*>(c)) {
            EXPECT_EQ(m->text, r.text ? r.text : "");
            // A pick menu keeps its fixed "<<" label and has style 0. The rating menu has no label
            // of its own, so it starts with an empty text and shows the current entry.
            EXPECT_EQ(m->menuStyle, r.text ? 0u : uint64_t(kTQMenuShowCurrent));
            EXPECT_EQ(m->font, gSystemFont);
            EXPECT_EQ(m->fontSize, 16);
            EXPECT_EQ(m->fontColor, kWhiteCColor);
        } else if (auto* e = dynamic_cast<TQTextEdit*>(c)) {
            // The pick menus' font: not whichever font the context last held.
            EXPECT_EQ(e->font, gSystemFont);
            EXPECT_EQ(e->fontSize, 16);
            EXPECT_EQ(e->fontColor, kWhiteCColor);
        } else if (auto* b = dynamic_cast<TQButton*>(c)) {
            EXPECT_EQ(b->getButtonText(), r.text);
            EXPECT_EQ(b->mode, 0);
            EXPECT_EQ(b->getValue(), 0.0f);
        }
    }
    // Building the screen does not show it; a record has to be set first.
    EXPECT_FALSE(s.screen->isVisible());
    EXPECT_TRUE(s.screen->style & kTQStyleNoBackground);
    EXPECT_EQ(menuEntries(s.menu(6)), (std::vector<std::string>{"*", "**", "***", "****", "*****"}));
    // Authors in storage order, tags in byte order (the empty tag first).
    EXPECT_EQ(menuEntries(s.menu(2)), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    // The four tag menus offer the same words whatever slot they belong to. The empty entry is
    // there because some presets leave tag slots empty.
    for (int tag : {7, 8, 9, 10})
        EXPECT_EQ(menuEntries(s.menu(tag)), (std::vector<std::string>{"", "KEYS", "LEAD", "PAD", "WARM"})) << tag;
}

TEST(TQPresetDescriptionScreen, ShowingARecordOfTheStorageMakesItCurrentAndEditable) {
    ScreenScene s;
    // A folder, a second dot and the extension surround the name; the title must still come out as
    // plain "Wide".
    s.storage.descriptions[kWide].name = "Pads/Wide.old.tqpe";
    s.show(kWide);
    // The addresses are compared, not the contents: the current preset has to be the storage's own
    // record, or later edits would go into a copy.
    EXPECT_EQ(s.storage.current, &s.storage.descriptions[kWide]);
    EXPECT_TRUE(s.screen->isVisible());
    EXPECT_EQ(dynamic_cast<TQDisplay*>(s.screen->getControlByTag(0))->text, "Wide");
    const std::pair<int, const char*> texts[] = {{3, "Ann"}, {11, "PAD"}, {12, "WARM"}, {13, ""}, {14, ""}};
    for (const auto& [tag, text] : texts) {
        EXPECT_STREQ(s.field(tag)->textEdit.getText(), text) << tag;
        EXPECT_TRUE(s.field(tag)->getMouseEnabled()) << tag;
    }
    // The rating counts from zero and doubles as the menu index, so 3 stands for "****".
    EXPECT_EQ(s.menu(6)->getValue(), 3.0f);
    for (int tag : {2, 6, 7, 8, 9, 10})
        EXPECT_TRUE(s.menu(tag)->isVisible()) << tag;

    // A record from elsewhere while nothing is being edited is shown read-only.
    s.storage.clearCurrent();
    TQPresetDescription other;
    other.name = "Loose";
    other.author = "Eve";
    s.screen->setCurrentPresetID(&other);
    // Showing a record the storage does not own leaves the storage without a current preset, which
    // is why its fields refuse the mouse and its menus are hidden.
    EXPECT_FALSE(s.storage.hasCurrent());
    EXPECT_STREQ(s.field(3)->textEdit.getText(), "Eve");
    for (int tag : {3, 11, 12, 13, 14})
        EXPECT_FALSE(s.field(tag)->getMouseEnabled()) << tag;
    for (int tag : {2, 6, 7, 8, 9, 10})
        EXPECT_FALSE(s.menu(tag)->isVisible()) << tag;

    // Hidden first, so that the null record can be seen not to bring the screen back. The fields
    // also keep the text of the last record.
    s.screen->setVisible(false);
    s.screen->setCurrentPresetID(nullptr);
    EXPECT_FALSE(s.screen->isVisible());
    EXPECT_STREQ(s.field(3)->textEdit.getText(), "Eve");
}

// One typed text has to reach four places: the record in memory, the index from words to records,
// the preset file and, for a tag, the pick menus. Each case also names the single marker that must
// light up for its field.
TEST(TQPresetDescriptionScreen, AnEditGoesIntoTheRecordTheIndexAndTheFile) {
    struct Case {
        const char* what;
        Record record;
        int field;
        const char* typed;
        bool keepCase;
        const char* stored;
        int marker;
    };
    // clang-format off
    const Case cases[] = {
        {"tag upper-cased",        kTwin, 11, "bass", false, "BASS", 27},
        {"tag with its case kept", kWide, 12, "soft", true,  "soft", 28},
        {"third tag",              kBuzz, 13, "Dark", false, "DARK", 25},
        {"fourth tag",             kGlow, 14, "x",    false, "X",    26},
        {"author keeps its case",  kBuzz, 3,  "dee",  false, "dee",  30},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new scene for each case keeps the edits apart; the expected index entry holds one
        // record because no preset starts out with the typed word.
        SCOPED_TRACE(c.what);
        ScreenScene s;
        // This switch governs tags alone: "bass" is stored as "BASS" without it and "soft" stays
        // as typed with it, while the author "dee" keeps its case even with the switch off.
        s.storage.keepCase = c.keepCase;
        s.show(c.record);
        // The keys are grabbed beforehand so that the check at the end proves the edit let them
        // go.
        s.grab();
        s.type(c.field, c.typed);
        const TQPresetDescription& d = s.storage.descriptions[c.record];
        const TQPresetDescription file = fileOf(presets()[c.record].name);
        const std::string index = std::to_string(c.record);
        if (c.field == 3) {
            EXPECT_EQ(d.author, c.stored);
            EXPECT_EQ(file.author, c.stored);
            EXPECT_EQ(s.author(c.stored), index);
        } else {
            // The tag fields carry control tags 11 to 14, so subtracting 11 gives the slot: field
            // 13 leads to tags[2], which is tag3.
            const std::string TQPresetDescription::* tags[4] = {&TQPresetDescription::tag1, &TQPresetDescription::tag2,
                                                                &TQPresetDescription::tag3, &TQPresetDescription::tag4};
            EXPECT_EQ(d.*tags[c.field - 11], c.stored);
            EXPECT_EQ(file.*tags[c.field - 11], c.stored);
            EXPECT_EQ(s.tag(c.stored), index);
            // A new tag reaches the pick menus.
            const std::vector<std::string> tagMenu = menuEntries(s.menu(7));
            EXPECT_NE(std::find(tagMenu.begin(), tagMenu.end(), c.stored), tagMenu.end());
        }
        // The whole description is written back, so a value that was not edited must survive in
        // the file.
        EXPECT_EQ(file.rating, d.rating);
        for (int marker : Scene::kMarkers)
            EXPECT_EQ(s.markerShown(marker), marker == c.marker) << marker;
        EXPECT_FALSE(s.grabbed());
    }
}

// The four faults are crossed with the three kinds of edit. Whatever stops the write, the record,
// the indexes and the controls must all fall back to the values from before the edit, so that
// memory never runs ahead of the file.
TEST(TQPresetDescriptionScreen, AnEditThatCannotBeWrittenIsReportedWithItsReasonAndTheScreenShowsTheFile) {
    enum Fault { kReadOnly, kDamaged, kGone, kTooLarge };
    struct Case {
        Fault fault;
        const char* reason;
    };
    // Three reasons are the system's own error texts; a damaged file raises no system error, so
    // its reason is a text of the program.
    const Case cases[] = {{kReadOnly, "Permission denied"},
                          {kDamaged, "the file holds no preset"},
                          {kGone, "No such file or directory"},
                          {kTooLarge, "File too large"}};
    struct Edit {
        const char* what;
        int tag;
    };
    for (const Case& c : cases)
        for (const Edit e : {Edit{"author", 3}, Edit{"tag", 11}, Edit{"rating", 6}}) {
            SCOPED_TRACE(std::string(e.what) + ": " + c.reason);
            ScreenScene s;
            s.show(kBuzz);  // Bob, LEAD, rating 1, in Leads
            const std::filesystem::path folder = s.file(kBuzz).parent_path();
            if (c.fault == kDamaged)
                tqtest::writeFile(s.file(kBuzz), "no preset in here, only words");
            if (c.fault == kGone)
                std::filesystem::remove(s.file(kBuzz));
            // Read after the fault is in place, so that for a damaged file the comparison is with
            // the damaged bytes. A removed file has nothing to read and gets an empty text.
            const std::string before = c.fault == kGone ? "" : tqtest::readFile(s.file(kBuzz));
            const std::vector<std::string> authors = s.authorNames();
            const std::string lead = s.tag("LEAD");
            platform::notify::Recorder notices;
            platform::notify::setBackend(&notices);
            // The mode of the folder changes, not that of the file. Without write permission on a
            // folder no entry in it can be created, renamed or removed.
            if (c.fault == kReadOnly) {
                ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
            }
            {
                tqtest::FileModesHold modes;
                // With kTooLarge the file system takes no more than 64 bytes of any file.
                std::optional<tqtest::FileSizeLimit> limit;
                // The limit is optional because it may hold for one fault only. It ends with this
                // block, before the files are read again for the checks.
                if (c.fault == kTooLarge)
                    limit.emplace(64);
                // The rating is picked from a menu and the others are typed. Five stars is index 4
                // against the stored 1, a real change; the same rating again would not attempt a
                // write.
                if (e.tag == 6)
                    s.pick(6, "*****");
                else
                    s.type(e.tag, "New");
            }
            ::chmod(folder.c_str(), 0755);
            // The recorder is a local of this loop pass and was handed over by address, so it must
            // be unhooked before the pass ends.
            platform::notify::setBackend(nullptr);

            // The last notice names the whole path and the reason; no application name, no title.
            ASSERT_FALSE(notices.calls().empty());
            EXPECT_EQ(notices.calls().back().text,
                      "saving the preset description to " + s.file(kBuzz).string() + " failed: " + c.reason);
            EXPECT_EQ(notices.calls().back().title, "");
            // A failed edit must not bring a deleted preset back as a new file.
            if (c.fault == kGone) {
                EXPECT_FALSE(std::filesystem::exists(s.file(kBuzz)));
            } else {
                EXPECT_EQ(tqtest::readFile(s.file(kBuzz)), before);
            }
            const TQPresetDescription& d = s.storage.descriptions[kBuzz];
            EXPECT_EQ(d.author, "Bob");
            EXPECT_EQ(d.tag1, "LEAD");
            EXPECT_EQ(d.rating, 1);
            EXPECT_EQ(s.authorNames(), authors);
            EXPECT_EQ(s.tag("LEAD"), lead);
            // A folded "New" would be filed as "NEW"; its absence shows that the index was not
            // touched ahead of the failed write.
            EXPECT_EQ(s.tag("NEW"), "-");
            // The typed text has to vanish from the field as well, or the user would take it for
            // saved.
            EXPECT_STREQ(s.field(3)->textEdit.getText(), "Bob");
            EXPECT_STREQ(s.field(11)->textEdit.getText(), "LEAD");
            EXPECT_EQ(s.menu(6)->getValue(), 1.0f);
            for (int marker : Scene::kMarkers)
                EXPECT_FALSE(s.markerShown(marker)) << marker;
        }
}

TEST(TQPresetDescriptionScreen, APresetWhoseNameHoldsABackslashIsWrittenToItsOwnFileAndNamedWhole) {
    ScreenScene s;
    // A copy of Buzz named "Fizz\Buzz": on this system the backslash is part of the name.
    const std::filesystem::path odd = s.file(kBuzz).parent_path() / "Fizz\\Buzz.tqpe";
    std::filesystem::copy_file(s.file(kBuzz), odd);
    // Were the backslash taken for a folder separator, the save would land in Buzz's file; these
    // bytes are kept to catch that.
    const std::string buzz = tqtest::readFile(s.file(kBuzz));
    TQPresetDescription found;
    for (const TQPresetDescription& d : readBack())
        if (d.fileName == "Fizz\\Buzz")
            found = d;
    ASSERT_EQ(found.fileName, "Fizz\\Buzz");
    // The storage was filled before the copy existed, so the record is added by hand. It goes to
    // the end, after the four presets, which gives it index 4.
    s.storage.addPreset(&found);
    const Record oddRecord = Record(s.storage.descriptionCount() - 1);
    s.show(oddRecord);

    s.type(3, "Dora");
    EXPECT_EQ(fileOf("Fizz\\Buzz").author, "Dora");
    EXPECT_EQ(tqtest::readFile(s.file(kBuzz)), buzz);

    // Refused: the notice names the file by its whole path.
    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    ASSERT_EQ(::chmod(odd.parent_path().c_str(), 0555), 0);
    {
        tqtest::FileModesHold modes;
        s.type(3, "Eve");
    }
    ::chmod(odd.parent_path().c_str(), 0755);
    platform::notify::setBackend(nullptr);
    // The recorder was hooked up after the successful edit, so the single notice belongs to the
    // refused one and an edit is not reported twice.
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text,
              "saving the preset description to " + odd.string() + " failed: Permission denied");
    // The file still holds the author from the first edit: the refused one left no partial write
    // behind.
    EXPECT_EQ(fileOf("Fizz\\Buzz").author, "Dora");
}

// The tag index lists a record once per word, even when two of its slots hold that word. An edit
// may therefore take the record out of the old word's entry only after looking at the other three
// slots.
TEST(TQPresetDescriptionScreen, ATagLeavesTheIndexOnlyWhenNoOtherTagOfTheRecordHoldsIt) {
    ScreenScene s;
    // Twin carries PAD twice: PAD stays, LEAD is added in ascending order before Buzz.
    s.show(kTwin);
    s.type(11, "LEAD");
    // The first slot now holds LEAD but the second still holds PAD, so record 0 stays under both
    // words.
    EXPECT_EQ(s.tag("PAD"), "0,1");
    EXPECT_EQ(s.tag("LEAD"), "0,2");
    EXPECT_EQ(fileOf("Twin").tag1, "LEAD");
    EXPECT_EQ(fileOf("Twin").tag2, "PAD");

    // Wide leaves WARM, which Glow still holds.
    s.show(kWide);
    s.type(12, "SOFT");
    EXPECT_EQ(s.tag("WARM"), "3");
    EXPECT_EQ(s.tag("SOFT"), "1");

    // Glow alone carries KEYS: the entry goes, the chosen row of the tag list is dropped, the cloud
    // loses the word and the pick menus gain the new one.
    s.tagList->setValue(2.0f);
    s.show(kGlow);
    s.type(11, "BELL");
    EXPECT_EQ(s.tag("KEYS"), "-");
    EXPECT_EQ(s.tag("BELL"), "3");
    // Words were removed and added, so a row number may now stand for another word; -1 means that
    // no row is chosen.
    EXPECT_EQ(s.tagList->getValue(), -1.0f);
    EXPECT_EQ(s.cloudWords(), (std::vector<std::string>{"", "BELL", "LEAD", "PAD", "SOFT", "WARM"}));
    EXPECT_EQ(menuEntries(s.menu(10)), (std::vector<std::string>{"", "BELL", "LEAD", "PAD", "SOFT", "WARM"}));
    // The qualified call asks CView's own version, whatever an override in the panel's class would
    // answer.
    EXPECT_TRUE(s.panel->CView::isDirty());
}

TEST(TQPresetDescriptionScreen, AnAuthorEditMovesTheRecordBetweenAuthorsAndReachesTheFiles) {
    ScreenScene s;
    s.tagList->switchKind(TQSmartListView::kAuthors);
    // Row 1 is Bob, whose only preset is about to move away, so the chosen row loses its entry.
    s.tagList->setValue(1.0f);
    s.show(kBuzz);
    s.type(3, "Dee");
    EXPECT_EQ(s.author("Bob"), "-");
    EXPECT_EQ(s.author("Dee"), "2");
    EXPECT_EQ(s.tagList->getValue(), -1.0f);
    EXPECT_EQ(menuEntries(s.menu(2)), (std::vector<std::string>{"Ann", "Cy", "Dee"}));
    // These rows are counted from the files, not from memory: Buzz now counts for Dee and Bob has
    // no preset left.
    EXPECT_EQ(authorRowsFromFiles(), (std::vector<std::string>{"Ann(2)", "Cy(1)", "Dee(1)"}));

    // The author pick menu goes through the same steps: Ann keeps her entry, so the chosen row stays.
    s.tagList->setValue(0.0f);
    s.show(kTwin);
    s.pick(2, "Cy");
    EXPECT_STREQ(s.field(3)->textEdit.getText(), "Cy");
    EXPECT_EQ(s.author("Ann"), "1");
    // Authors differ from tags here: a record is appended to its new author's entry, so Twin (0)
    // comes after Glow (3) instead of being sorted in.
    EXPECT_EQ(s.author("Cy"), "3,0");
    EXPECT_EQ(s.tagList->getValue(), 0.0f);
    EXPECT_EQ(authorRowsFromFiles(), (std::vector<std::string>{"Ann(1)", "Cy(2)", "Dee(1)"}));
}

TEST(TQPresetDescriptionScreen, APickedTagGoesThroughTheTagField) {
    ScreenScene s;
    s.show(kBuzz);
    s.grab();
    // A pick menu feeds the field whose tag is four higher: menu 9 fills field 13, the third tag.
    // From there the edit runs as if the word had been typed.
    s.pick(9, "WARM");
    EXPECT_STREQ(s.field(13)->textEdit.getText(), "WARM");
    EXPECT_EQ(s.storage.descriptions[kBuzz].tag3, "WARM");
    EXPECT_EQ(fileOf("Buzz").tag3, "WARM");
    // Buzz is record 2 and is inserted between 1 and 3, as tag entries stay in ascending order.
    EXPECT_EQ(s.tag("WARM"), "1,2,3");
    EXPECT_TRUE(s.markerShown(25));
    EXPECT_FALSE(s.grabbed());
}

TEST(TQPresetDescriptionScreen, TheSameRatingAgainRewritesNoFile) {
    ScreenScene s;
    s.show(kWide);
    // The files get an old time stamp, so that even a rewrite with identical bytes would be
    // noticed.
    s.ageFiles();
    s.panel->setDirty(false);
    s.grab();
    s.pick(6, "****");  // index 3, Wide's rating
    EXPECT_TRUE(s.filesUntouched());
    EXPECT_FALSE(s.panel->CView::isDirty());
    // The key grab is dropped although nothing changed; otherwise the keys would stay with the
    // menu's last user.
    EXPECT_FALSE(s.grabbed());

    s.pick(6, "*****");
    EXPECT_EQ(s.storage.descriptions[kWide].rating, 4);
    EXPECT_EQ(fileOf("Wide").rating, 4);
    EXPECT_NE(std::filesystem::last_write_time(s.file(kWide)), Scene::kPast);
    EXPECT_TRUE(s.panel->CView::isDirty());
}

TEST(TQPresetDescriptionScreen, NothingChangesWhileNoPresetIsCurrent) {
    ScreenScene s;
    s.show(kTwin);
    s.storage.clearCurrent();
    s.ageFiles();
    // Setting the text does not report it; the loop below delivers the reports by hand, one
    // control at a time.
    for (int tag : {3, 11, 12, 13, 14})
        s.field(tag)->textEdit.setText("zed");
    const std::vector<std::string> authorsBefore = s.authorNames();
    const std::string padBefore = s.tag("PAD");
    s.menu(8)->setValue(1.0f);
    s.menu(6)->setValue(4.0f);
    for (int tag : {3, 11, 12, 13, 14, 2, 8, 6, 24}) {
        SCOPED_TRACE(tag);
        s.grab();
        TQControl* c = s.screen->getControlByTag(tag);
        // UPDATE acts on its release, value 0; with the pressed value this pass would prove
        // nothing about the authors.
        if (tag == 24)
            c->setValue(0.0f);
        s.screen->valueChanged(c);
        // With no current preset even the key grab is left alone, unlike after an accepted edit.
        EXPECT_TRUE(s.grabbed());
    }
    for (uint32_t r = 0; r < 4; ++r) {
        const TQPresetDescription& d = s.storage.descriptions[r];
        EXPECT_EQ(d.author, presets()[r].author);
        EXPECT_EQ(d.tag1, presets()[r].tags[0]);
        EXPECT_EQ(d.tag2, presets()[r].tags[1]);
        EXPECT_EQ(d.rating, presets()[r].rating);
    }
    EXPECT_EQ(s.authorNames(), authorsBefore);
    EXPECT_EQ(s.tag("PAD"), padBefore);
    EXPECT_EQ(s.tag("ZED"), "-");
    EXPECT_TRUE(s.filesUntouched());
    for (int marker : Scene::kMarkers)
        EXPECT_FALSE(s.markerShown(marker));
}

// UPDATE works on the whole search result, not on the preset shown: the typed author goes into the
// records and the author index, while the preset files keep the old one.
TEST(TQPresetDescriptionScreen, UpdateGivesTheResultTheTypedAuthorInTheIndexAndLeavesTheFiles) {
    ScreenScene s;
    s.tagList->switchKind(TQSmartListView::kAuthors);
    s.show(kGlow);
    s.ageFiles();
    s.storage.result = {kBuzz, kTwin, 77};  // a record index past the end is skipped
    // The text is set without being reported, so Glow, the current preset, is not edited by it.
    s.field(3)->textEdit.setText("Zed");

    // Pressed: only the key grab goes.
    s.grab();
    s.press(24, 1.0f);
    EXPECT_FALSE(s.grabbed());
    EXPECT_EQ(s.author("Zed"), "-");

    // Released: the key grab stays.
    s.grab();
    s.tagList->setValue(1.0f);
    s.press(24, 0.0f);
    EXPECT_TRUE(s.grabbed());
    EXPECT_EQ(s.storage.descriptions[kBuzz].author, "Zed");
    EXPECT_EQ(s.storage.descriptions[kTwin].author, "Zed");
    EXPECT_EQ(s.storage.descriptions[kGlow].author, "Cy");  // not in the result
    // The entry follows the order of the result: Buzz (2) was listed before Twin (0).
    EXPECT_EQ(s.author("Zed"), "2,0");
    EXPECT_EQ(s.author("Ann"), "1");
    EXPECT_EQ(s.author("Bob"), "-");
    // Bob lost his last record and his entry went, so the chosen row is dropped.
    EXPECT_EQ(s.tagList->getValue(), -1.0f);
    EXPECT_EQ(menuEntries(s.menu(2)), (std::vector<std::string>{"Ann", "Cy", "Zed"}));
    EXPECT_TRUE(s.filesUntouched());
    // Counted from the files, the authors are still those from before UPDATE.
    EXPECT_EQ(authorRowsFromFiles(), (std::vector<std::string>{"Ann(2)", "Bob(1)", "Cy(1)"}));
}

TEST(TQPresetDescriptionScreen, UpdateWithAnEmptyResultChangesNothing) {
    ScreenScene s;
    // A chosen author whose presets would come back as the result, were the tag list asked again.
    s.tagList->switchKind(TQSmartListView::kAuthors);
    s.tagList->setValue(0.0f);
    s.tagList->selectedName = "Ann";
    s.show(kGlow);
    s.storage.result.clear();
    s.field(3)->textEdit.setText("Zed");
    s.ageFiles();
    // The release is the half that assigns authors, so the empty result is tested where it
    // matters.
    s.press(24, 0.0f);
    EXPECT_TRUE(s.storage.result.empty());
    EXPECT_EQ(s.tagList->getValue(), 0.0f);
    EXPECT_EQ(s.authorNames(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(s.storage.descriptions[r].author, presets()[r].author);
    EXPECT_TRUE(s.filesUntouched());
}

TEST(TQPresetDescriptionScreen, TheAuthorSwitchOpensTheMenuOrStartsTyping) {
    ScreenScene s;
    s.show(kTwin);
    // The switch is a control made just for this test. Its tag, 19, is what the screen goes by:
    // value 0 opens the author menu, value 1 closes it and puts the author field into typing.
    TQDisplay switcher({0, 0, 10, 10}, s.screen, 19, s.frame);
    switcher.setValue(0.0f);
    s.screen->valueChanged(&switcher);
    EXPECT_TRUE(s.menu(2)->isOpen);
    EXPECT_FALSE(s.grabbed());

    switcher.setValue(1.0f);
    s.screen->valueChanged(&switcher);
    EXPECT_FALSE(s.menu(2)->isOpen);
    // The field took a click: it grabs the keys and reports whatever the user leaves in it.
    EXPECT_TRUE(s.grabbed());
    EXPECT_STREQ(s.field(3)->textEdit.getText(), "invalid");
    // Typing has merely begun; the record keeps its author until the field reports a text.
    EXPECT_EQ(s.storage.descriptions[kTwin].author, "Ann");
}

TEST(TQPresetDescriptionScreen, AlphaSortUpperFoldsLowerCaseOnly) {
    // Both are 601 characters long and, once folded, differ in the last one alone, "B" against
    // "A". A comparison that stops early or works in a short buffer would call them equal.
    const std::string longA = std::string(600, 'q') + "b", longB = std::string(600, 'Q') + "A";
    struct Case {
        std::string a, b;
        bool after;
    };
    // The result is true when the first text sorts strictly after the second, so equal texts give
    // false both ways. A longer text follows its own prefix, and "\xC3" follows "z" because bytes
    // count as unsigned: 195 against 90 for "Z".
    const Case cases[] = {
        {"b", "A", true},       {"a", "B", false}, {"Pad", "pAD", false}, {"pads", "PAD", true},
        {"PAD", "pads", false}, {"_", "a", true},  // '_' sorts after 'A', although before 'a'
        {"\xC3", "z", true},    {"", "", false},   {longA, longB, true},  {longB, longA, false},
    };
    // The message shows eight characters of each text at most, which keeps a failure of the long
    // pair readable.
    for (const Case& c : cases)
        EXPECT_EQ(alphasortupper(c.a, c.b), c.after)
            << '"' << c.a.substr(0, 8) << "\" vs \"" << c.b.substr(0, 8) << '"';
}
