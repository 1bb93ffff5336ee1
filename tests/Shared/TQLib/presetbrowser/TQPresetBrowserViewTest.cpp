// The panel's shared state as its constructor leaves it, the children it builds, its tag dispatch
// (sorting, views, reset, filling the program list), the program-list files through scripted
// dialogs, the keys that empty a slot and the drag label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "BrowserSupport.h"
#include "Platform/dialogs/Dialogs.h"
#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"
#include "gui/TQButton.h"
#include "gui/TQDisplay.h"
#include "gui/TQScrollbar.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "support/FileModesHold.h"
#include "support/FileSizeLimit.h"

using namespace browsertest;

// Browser passes false as the panel's last constructor argument, so nothing but the constructor
// has touched these fields. BuiltPanel below passes true and gets the children.
TEST(TQPresetBrowserView, AnUnbuiltPanelIsEmptyWithTheSharedDefaults) {
    Browser s;
    const TQPresetBrowserView& p = *s.panel;
    EXPECT_TRUE(p.children.empty());
    EXPECT_EQ(p.storage, &s.storage);
    EXPECT_EQ(p.resultList, nullptr);
    EXPECT_EQ(p.tagCloud, nullptr);
    EXPECT_EQ(p.descriptionScreen, nullptr);
    EXPECT_EQ(p.tagList, nullptr);
    EXPECT_EQ(p.programList, nullptr);
    EXPECT_EQ(p.dragLabel, nullptr);
    EXPECT_EQ(p.resultScrollbar, nullptr);
    EXPECT_EQ(p.lastAction, 0);
    EXPECT_EQ(p.chosenRecord, 0);
    EXPECT_EQ(p.sortMode, 0);
    EXPECT_EQ(p.rowHeight, 14);
    EXPECT_EQ(p.textYOffset, 0);
    EXPECT_EQ(p.panelStyle, 0);
    EXPECT_TRUE(p.markEdits);
    EXPECT_FALSE(p.showDragLabel);
    // Browser has already given its own panel an undo manager, so the null default can be seen
    // only on a second panel made here.
    TQPresetBrowserView fresh({0, 0, 10, 10}, nullptr, 0, s.frame, &s.storage, false);
    EXPECT_EQ(fresh.undoManager, nullptr);
}

// Both dirty flags are cleared first; a flag that is set afterwards can then come only from the
// report.
TEST(TQPresetBrowserView, EveryReportRedrawsTheResultListAndThePanel) {
    Browser s;
    TQPresetResultList* list = s.addResults(0, 0, 100, 100);
    list->setDirty(false);
    s.panel->setDirty(false);
    s.panel->valueChanged(list);
    EXPECT_TRUE(list->isDirty());
    // The qualified call skips virtual dispatch and asks for the panel's own flag. An override
    // that also counted dirty children would be satisfied by the list alone.
    EXPECT_TRUE(s.panel->CView::isDirty());
}

namespace {

using VSTGUI::CControl;

// A built panel over the demo folder with the controls its owner adds: sort buttons 3-5, load,
// save and fill buttons 9, 10 and 12, the tag list 13, view buttons 16-19 and reset 20. File dialogs
// are answered from a script.
struct BuiltPanel : Browser {
    // The base Browser has already put an unbuilt panel with tag 99 on the frame; this adds a
    // second one with tag 98 over the same storage. Tests must go through built, since panel has
    // none of these children.
    BuiltPanel() {
        TQLIB::setPresetVersion(7);
        platform::dialogs::setBackend(&dialogs);
        built = new TQPresetBrowserView({0, 0, 800, 600}, &listener, 98, frame, &storage, true);
        built->undoManager = &plugin.undo;
        frame->addView(built);
        // Tags 8 and 23 are left out because the panel builds those two buttons itself. These
        // buttons all lie at (0, 0) and end at y 10, above the lists that start at y 20, so they
        // cannot take a press meant for a row.
        for (int tag : {3, 4, 5, 9, 10, 12, 16, 17, 18, 19, 20})
            built->addControl(new TQButton({0, 0, 20, 10}, built, tag, frame, "", false, 0), 0, 0);
        tags = new TQSmartListView({0, 0, 390, 280}, built, 13, frame, &storage, built);
        built->tagList = tags;
        built->addControl(tags, 400, 300);
        // The tag list covers nearly the same area as the cloud and is added after it. It starts
        // hidden so that the cloud is the view shown until a view button is pressed.
        tags->setVisible(false);
    }
    // The backend is a global pointer to the dialogs member, so it must be withdrawn before that
    // member is destroyed.
    ~BuiltPanel() { platform::dialogs::setBackend(nullptr); }

    // The control with that tag reports value to the panel.
    void press(int tag, float value) {
        // This calls the panel's dispatch directly, without mouse routing. For the button tags, 1
        // stands for the button held down and 0 for its release. A failed ASSERT leaves this
        // helper only, and the calling test goes on.
        TQControl* c = built->getControlByTag(tag);
        ASSERT_NE(c, nullptr) << "tag " << tag;
        c->setValue(value);
        built->valueChanged(c);
    }
    TQMidiPrgSlot& slot(size_t i) { return storage.midiPrograms.slots[i]; }

    platform::dialogs::Responder dialogs;
    TQPresetBrowserView* built;
    TQSmartListView* tags;
};

// A cell is four bytes, so the length is the cell count times 4; passing it explicitly keeps zero
// bytes inside the data. The slot's chunk must not be null, while a chunk without cells gives an
// empty string, which lets empty slots be compared too.
std::string slotBytes(const TQMidiPrgSlot& slot) {
    const unsigned char* cells = slot.chunk->getCells();
    return cells ? std::string(reinterpret_cast<const char*>(cells), slot.cellCount() * 4) : std::string();
}

VstKeyCode key(uint8_t virt) { return VstKeyCode{0, virt, 0}; }

}  // namespace

// The expected rectangles fit together: the result list ends at 2q - 20 = 380 and its bar fills
// the 20 up to 2q = 400, where the right half begins. The cloud's bar starts at 780 although the
// cloud reaches 795, so the two overlap by 15.
TEST(TQPresetBrowserView, ABuiltPanelPlacesItsChildrenByQuarterAndHeight) {
    BuiltPanel s;
    TQPresetBrowserView& p = *s.built;
    // 800 x 600: q = 200, h = 580.
    struct Child {
        int tag;
        CRect rect;
    };
    // clang-format off
    for (const Child c : {Child{1, {0, 20, 380, 600}},    Child{2, {380, 20, 400, 600}},
                          Child{14, {400, 300, 795, 590}}, Child{15, {780, 300, 800, 590}},
                          Child{6, {400, 20, 795, 300}},   Child{23, {400, 0, 470, 15}},
                          Child{8, {480, 0, 550, 15}},     Child{22, {0, 0, 120, 20}}}) {
        // clang-format on
        TQControl* child = p.getControlByTag(c.tag);
        ASSERT_NE(child, nullptr) << "tag " << c.tag;
        // Rectangles are compared as text so that a mismatch prints both of them.
        EXPECT_EQ(guitest::text(child->getViewSize()), guitest::text(c.rect)) << "tag " << c.tag;
        // Each child reports to the panel, whose valueChanged then dispatches by tag.
        EXPECT_EQ(child->getListener(), &p) << "tag " << c.tag;
    }
    ASSERT_NE(p.descriptionScreen, nullptr);
    // The description screen has the same rectangle as the program list, tag 6: the two share one
    // place in the panel.
    EXPECT_EQ(guitest::text(p.descriptionScreen->getViewSize()), guitest::text(CRect{400, 20, 795, 300}));
    EXPECT_EQ(p.resultList, p.getControlByTag(1));
    EXPECT_EQ(p.resultScrollbar, p.getControlByTag(2));
    EXPECT_EQ(p.tagCloud, p.getControlByTag(14));
    EXPECT_EQ(p.programList, p.getControlByTag(6));
    EXPECT_EQ(p.dragLabel, p.getControlByTag(22));
    EXPECT_EQ(p.resultScrollbar->scrollView, p.resultList);
    // The bar holds the address of the list's own scroll value, so there is one position and no
    // copy to keep in step.
    EXPECT_EQ(p.resultScrollbar->position, &p.resultList->scroll);
    auto* cloudBar = dynamic_cast<TQScrollbarX*>(p.getControlByTag(15));
    ASSERT_NE(cloudBar, nullptr);
    EXPECT_EQ(cloudBar->scrollView, p.tagCloud);
    EXPECT_EQ(cloudBar->position, &p.tagCloud->scrollPosition);
    EXPECT_TRUE(p.programList->isVisible());
    EXPECT_FALSE(p.dragLabel->isVisible());
    // During a drag the label is placed with its corner at the pointer. If it took the mouse it
    // could catch the events meant for the list below it.
    EXPECT_FALSE(p.dragLabel->getMouseEnabled());
    EXPECT_EQ(p.style, uint32_t(kTQStyleFillColor));
    EXPECT_EQ(s.storage.result.size(), 40u) << "the result list starts with every preset";
    EXPECT_FALSE(p.tagCloud->drawOrder.empty()) << "the cloud is set up and filtered";
    EXPECT_EQ(dynamic_cast<TQButton*>(p.getControlByTag(8))->mode, 1);
}

// Presses through the panel's own routing, which offers a press to its children from the last
// added to the first: the scroll bars, added after the lists, must leave the lists their presses.
TEST(TQPresetBrowserView, ABuiltPanelTakesPressesWhereTheyLandBesideItsScrollBars) {
    BuiltPanel s;
    TQPresetBrowserView& p = *s.built;
    auto press = [&](long x, long y) {
        CPoint at{x, y};
        return p.onMouseDown(at, VSTGUI::kMouseLeft, 0);
    };
    auto release = [&](long x, long y) {
        CPoint at{x, y};
        p.onMouseUp(at, VSTGUI::kMouseLeft, 0);
    };
    // Name order: Airy Pad, Bass, Bass 2, Bell Keys; rows of 14 from y 20.
    const uint32_t bell = s.record("Bell Keys");
    // Row 3 spans y 20 + 3 * 14 = 62 to 76, so the presses at y 69 below hit its middle. This
    // check ties that row to the preset the test expects.
    ASSERT_EQ(s.storage.result[3], bell);

    // A click on a row selects and chooses it.
    EXPECT_EQ(press(40, 69), VSTGUI::kMouseHandled);
    release(40, 69);
    EXPECT_EQ(s.storage.selectedPosition, 3);
    EXPECT_EQ(p.lastAction, 2);
    // Two different numbers are checked: selectedPosition is a row of the result, while
    // chosenRecord is an index into the storage's descriptions.
    EXPECT_EQ(p.chosenRecord, int32_t(bell));

    // A row dragged onto the program list's third row fills slot 2.
    press(40, 69);
    // The first move stays inside the result list, away from the pressed point; the second one
    // goes over the program list.
    CPoint step{60, 80};
    p.onMouseMoved(step, VSTGUI::kMouseLeft, 0);
    // The pointer is set on the frame as well as passed with the event, because code that asks the
    // frame for the mouse location gets this value and both must agree. Here y is 20 + 28 + 7 =
    // 55, inside the third row, which spans 48 to 62.
    s.frame->pointer = {450, 20 + 2 * 14 + 7};
    step = s.frame->pointer;
    p.onMouseMoved(step, VSTGUI::kMouseLeft, 0);
    release(450, 20 + 2 * 14 + 7);
    EXPECT_EQ(s.slot(2).name, "Bell Keys");
    EXPECT_EQ(slotBytes(s.slot(2)), tqtest::readFile(s.presetPath("Keys", "Bell Keys")));
    // The whole drag makes one undo step, and the plain click before it made none.
    EXPECT_EQ(s.plugin.undo.getCount(), 1u);

    // A click on a word of the cloud (given its sizes by the owner) filters by its tag: the presets
    // carrying it, counted from the demo table.
    p.setFont_Col_Sizes(VSTGUI::gSystemFont, VSTGUI::kWhiteCColor, 11, 12, 14, 17, 22);
    const TQTagInfo* word = nullptr;
    const CRect cloud = p.tagCloud->getViewSize();
    // This looks for a word that can be clicked without hitting something else. Its right edge
    // must lie left of 795 - 25 = 770, clear of the bar that starts at 780, and its height must
    // not be zero, as it would be for a word without a place.
    for (const TQTagInfo& w : p.tagCloud->tagInfos)
        if (w.active && w.rect.top > cloud.top + 5 && w.rect.right < cloud.right - 25 && w.rect.bottom > w.rect.top) {
            word = &w;
            break;
        }
    ASSERT_NE(word, nullptr);
    // The word's index points into storage.tags, not into the cloud's own tagInfos.
    const std::string tag = s.storage.tags[word->index].name;
    // The expected number comes from the fixture table rather than from the storage, so it does
    // not depend on the filter being tested. A preset that repeats the tag still counts once.
    size_t carrying = 0;
    for (const auto& preset : toolpresets::browserFixture())
        carrying += std::find(std::begin(preset.tags), std::end(preset.tags), tag) != std::end(preset.tags);
    // If all 40 presets carried the tag, the result would have the same size with or without the
    // filter.
    ASSERT_LT(carrying, 40u);
    EXPECT_EQ(press((word->rect.left + word->rect.right) / 2, (word->rect.top + word->rect.bottom) / 2),
              VSTGUI::kMouseHandled);
    release((word->rect.left + word->rect.right) / 2, (word->rect.top + word->rect.bottom) / 2);
    EXPECT_TRUE(s.tag(tag).selected) << tag;
    EXPECT_EQ(s.storage.result.size(), carrying) << tag;

    // The bars still take the presses on them: one on the result's bar below its thumb pages down.
    s.storage.result.clear();
    // The 40 presets need 40 * 14 = 560 and fit into the list's 580, which leaves nothing to
    // scroll. 200 rows need 2800, and i % 40 keeps each entry a valid record.
    for (uint32_t i = 0; i < 200; ++i)
        s.storage.result.push_back(i % 40);
    s.storage.selectedPosition = 7;
    ASSERT_EQ(p.resultList->scroll, 0.0f);
    // x 390 lies between 380 and 400, on the bar and outside the list.
    press(390, 500);
    release(390, 500);
    EXPECT_GT(p.resultList->scroll, 0.0f);
    EXPECT_EQ(s.storage.selectedPosition, 7) << "the press was the bar's alone";
}

// The table is one sequence on one panel, so each row depends on the row before it. Pressing 3 in
// mode 0 reverses to down and pressing it again gives up; 4 and then 5 change the mode and keep
// up; a second 5 reverses. Reordering rows changes the expected directions.
TEST(TQPresetBrowserView, SortButtonsReverseTheCurrentOrderAndKeepTheDirectionOnAChange) {
    BuiltPanel s;
    struct Press {
        int tag;
        int32_t mode;
        bool up;
        int firstRating;  // -1: not checked
    };
    // "PrgList" (8) is the name sort.
    // clang-format off
    for (const Press p : {Press{3, 0, false, -1}, Press{3, 0, true, -1}, Press{4, 1, true, -1},
                          Press{5, 2, true, 0},   Press{5, 2, false, 4}, Press{8, 0, false, -1},
                          Press{8, 0, true, -1},  Press{5, 2, true, 0}}) {
        // clang-format on
        s.press(p.tag, 1.0f);
        SCOPED_TRACE("tag " + std::to_string(p.tag));
        EXPECT_EQ(s.built->sortMode, p.mode);
        EXPECT_EQ(s.built->resultList->direction, p.up);
        // Tags 3 to 5 belong to modes 0 to 2 and act as a radio group. Button 8 also sets mode 0,
        // so after it button 3 must be the one lit.
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(s.built->getControlByTag(3 + m)->getValue(), m == p.mode ? 1.0f : 0.0f);
        const std::vector<std::string> names = s.resultNames();
        // Ascending order puts a preset rated 0 first, descending one rated 4.
        if (p.firstRating >= 0) {
            EXPECT_EQ(s.storage.descriptions[s.storage.result.front()].rating, p.firstRating);
        }
        if (p.mode == 0) {
            const std::string first = names.front(), last = names.back();
            EXPECT_EQ(p.up ? first : last, "Airy Pad");  // byte order: capitals first
            EXPECT_EQ(p.up ? last : first, "wurli");
        }
    }
}

// Each tag gets a fresh panel, because closing or filling would change the state the next tag is
// checked against.
TEST(TQPresetBrowserView, FileAndCloseTagsActOnlyOnRelease) {
    for (int tag : {9, 10, 12, 23}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        BuiltPanel s;
        // The cancel is queued for each tag but used by 9 and 10 alone, since 12 and 23 open no
        // dialog. Having it ready before the press means that a dialog opened too early would show
        // up in requests().
        s.dialogs.queueCancel();
        s.press(tag, 1.0f);
        EXPECT_TRUE(s.dialogs.requests().empty());
        EXPECT_FALSE(s.slot(0).isFilled());
        EXPECT_TRUE(s.built->isVisible());
        EXPECT_EQ(s.plugin.undo.getCount(), 0u);
        s.press(tag, 0.0f);
        const auto requests = s.dialogs.requests();
        if (tag == 9 || tag == 10) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].style, tag == 9 ? platform::dialogs::Style::open : platform::dialogs::Style::save);
            ASSERT_EQ(requests[0].fileTypes.size(), 1u);
            EXPECT_EQ(requests[0].fileTypes[0].description, "MIDI Program List");
            EXPECT_EQ(requests[0].fileTypes[0].extension, "tqmp");
            EXPECT_EQ(s.plugin.undo.getCount(), 0u) << "a cancelled dialog changes nothing";
        }
        // The result starts with the presets of the demo folder, so the fill button has something
        // to put into slot 0 without any preparation.
        EXPECT_EQ(s.slot(0).isFilled(), tag == 12);
        EXPECT_EQ(s.built->isVisible(), tag != 23);
    }
}

TEST(TQPresetBrowserView, OwnerAndResultTagsRecordTheActionAndTellTheOwner) {
    BuiltPanel s;
    s.press(0, 0.0f);
    EXPECT_EQ(s.built->lastAction, 1);
    // Taking the log here empties it, so that the next take holds just the reports caused by the
    // result list.
    s.listener.take();
    s.built->resultList->setValue(17.9f);
    s.built->valueChanged(s.built->resultList);
    EXPECT_EQ(s.built->lastAction, 2);
    // The list's float value is cut off, not rounded: 17.9 gives record 17, not 18.
    EXPECT_EQ(s.built->chosenRecord, 17);
    // 98 is the tag BuiltPanel gave the panel, and 0 is the panel's own value, not the chosen
    // record.
    EXPECT_EQ(s.listener.take(), Log{"98=0"}) << "the panel itself reports to its owner";
    // Unknown tags and tags outside the table only redraw.
    TQButton stray({0, 0, 10, 10}, nullptr, 77, s.frame, "", true, 0);
    s.built->setDirty(false);
    s.built->valueChanged(&stray);
    EXPECT_TRUE(s.built->CView::isDirty());
    EXPECT_TRUE(s.listener.take().empty());
}

// The cloud is shown at the start, so the table begins with a list mode to prove that the cloud
// gets hidden, then goes back to the cloud, then to the other two modes.
TEST(TQPresetBrowserView, ViewButtonsSwitchBetweenTheCloudAndTheTagListModes) {
    BuiltPanel s;
    struct View {
        int tag;
        bool cloud;
        int32_t listMode;
        std::string firstRow;
    };
    // clang-format off
    for (const View& v : {View{18, false, 1, "Mira"}, View{16, true, -1, ""}, View{17, false, 0, "BASS"},
                         View{19, false, 2, "Ambient"}}) {
        // clang-format on
        SCOPED_TRACE("tag " + std::to_string(v.tag));
        // A value other than -1 is set before each switch, so the later check proves that the
        // switch cleared the selection.
        s.tags->setValue(3.0f);
        s.press(v.tag, 1.0f);
        for (int t = 16; t <= 19; ++t)
            EXPECT_EQ(s.built->getControlByTag(t)->getValue(), t == v.tag ? 1.0f : 0.0f) << t;
        EXPECT_EQ(s.built->tagCloud->isVisible(), v.cloud);
        EXPECT_EQ(s.tags->isVisible(), !v.cloud);
        if (v.cloud)
            continue;
        EXPECT_EQ(s.tags->mode, v.listMode);
        EXPECT_EQ(s.tags->getValue(), -1.0f);
        // This must stop the test on an empty list, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(s.tags->tagInfos.empty());
        // Only the beginning of the row is compared, so a row name may go on after the expected
        // text.
        EXPECT_EQ(s.tags->tagInfos.front().name.substr(0, v.firstRow.size()), v.firstRow);
    }
}

TEST(TQPresetBrowserView, ResetClearsEveryTagAndAuthorAndRefiltersCloudAndList) {
    BuiltPanel s;
    // The assignment also deselects the other tags, so exactly these two names are chosen.
    for (TQTagEntry& e : s.storage.tags)
        e.selected = e.name == "PAD" || e.name == "dark";
    s.storage.authors.front().selected = true;
    s.built->tagCloud->applyFilter();
    // This proves that the filter is in effect; without it the 40 results after the reset would
    // show nothing.
    ASSERT_LT(s.storage.result.size(), 40u);
    s.tags->setValue(2.0f);
    s.press(20, 1.0f);
    for (const TQTagEntry& e : s.storage.tags)
        EXPECT_FALSE(e.selected) << e.name;
    for (const TQTagEntry& e : s.storage.authors)
        EXPECT_FALSE(e.selected) << e.name;
    EXPECT_EQ(s.storage.result.size(), 40u);
    EXPECT_EQ(s.tags->getValue(), -1.0f);
    // wordOf gives null for a drawing record that has no word, and those are skipped.
    for (const auto& record : s.built->tagCloud->drawOrder)
        if (const TQTagInfo* word = s.built->tagCloud->wordOf(record)) {
            EXPECT_TRUE(word->active) << word->name;
        }
}

TEST(TQPresetBrowserView, FillingFromTheResultTakesSlotsInOrderAndStopsAfterTheLast) {
    BuiltPanel s;
    // 200 results: the 40 records five times over.
    s.storage.result.clear();
    // 7 and 40 share no factor, so each run of 40 entries visits every record once but in mixed
    // order: 0, 7, 14, 21, 28, 35, 2 and so on. Slot 6 must therefore hold record 2, which a fill
    // that took the records in storage order would get wrong.
    for (uint32_t i = 0; i < 200; ++i)
        s.storage.result.push_back((i * 7) % 40);
    s.press(12, 0.0f);
    for (size_t i = 0; i < 128; ++i) {
        const TQPresetDescription& d = s.storage.descriptions[s.storage.result[i]];
        ASSERT_EQ(s.slot(i).name, d.name) << "slot " << i;
        ASSERT_EQ(slotBytes(s.slot(i)), tqtest::readFile(s.presetPath(d.folder, d.fileName))) << "slot " << i;
    }
    // Filling all 128 slots counts as a single step, so one undo empties them again.
    EXPECT_EQ(s.plugin.undo.getCount(), 1u);
    ASSERT_TRUE(s.plugin.undo.doUndo());
    EXPECT_FALSE(s.slot(0).isFilled());
}

TEST(TQPresetBrowserView, FillingSkipsPresetsWithoutAFileAndLeavesLaterSlotsAlone) {
    BuiltPanel s;
    // A preset without a file, a record index past the end and, last, a file of another kind.
    const auto root = tqtest::makeTempDir("fill");
    std::filesystem::create_directories(root / "Odd");
    {
        // The inner block closes the stream, so the file is complete on disk before the fill reads
        // it.
        std::ofstream out(root / "Odd" / "Other.tqpe", std::ios::binary);
        const int32_t cells[6] = {6, 1, 0, 0, 12345, 7};
        out.write(reinterpret_cast<const char*>(cells), sizeof cells);
    }
    // The demo folder is shared by the whole test process and must not be changed, so the banks
    // needed here are copied to a root of the test's own.
    for (const auto& bank : {"Ambient", "Keys"})
        std::filesystem::copy(presetFolder() / bank, root / bank);
    // presetPath asks for the root at each call, so from here on it names files in the copy.
    ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    for (const char* name : {"Missing", "Other"}) {
        TQPresetDescription d;
        d.folder = "Odd";
        d.fileName = name;
        d.name = name;
        s.storage.addPreset(&d);
    }
    const uint32_t missing = s.record("Missing"), other = s.record("Other");
    const uint32_t glass = s.record("Glass"), organ = s.record("Organ"), mist = s.record("Mist");
    // Slot 3 is filled beforehand so that an overwrite or a clearing by the failed load would be
    // seen.
    ASSERT_TRUE(TQBrowserLoadSlot(s.slot(3), s.presetPath("Keys", "Clav"), "Clav"));
    const std::string clav = slotBytes(s.slot(3));
    // Glass goes to slot 0 and Organ to slot 1. Missing uses up no slot, so Mist takes slot 2.
    // 9999 is past the records and is passed over. Other is then tried on slot 3, where its load
    // fails.
    s.storage.result = {glass, organ, missing, mist, 9999, other};
    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    s.press(12, 0.0f);
    platform::notify::setBackend(nullptr);
    EXPECT_EQ(s.slot(0).name, "Glass");
    EXPECT_EQ(s.slot(1).name, "Organ");
    EXPECT_EQ(s.slot(2).name, "Mist") << "the preset without a file gives its slot to the next";
    EXPECT_EQ(slotBytes(s.slot(2)), tqtest::readFile(s.presetPath("Ambient", "Mist")));
    EXPECT_EQ(s.slot(3).name, "Clav") << "a file of another kind leaves the slot as it was";
    EXPECT_EQ(slotBytes(s.slot(3)), clav);
    EXPECT_EQ(s.slot(3).chunk->magic, kTQChunkMagicDescription);
    EXPECT_FALSE(s.slot(4).isFilled());
}

// The slot numbers -1 and 128 lie just outside the valid range of 0 to 127. Slot 4 stays filled in
// those cases, so a key that cleared the wrong slot would be noticed. Key 2 stands for a key that
// the panel leaves alone.
TEST(TQPresetBrowserView, BackspaceAndDeleteEmptyOnlyAFilledSelectedSlot) {
    struct Case {
        uint8_t virt;
        int32_t selected;
        bool filled;
        bool listShown;
        long answer;
    };
    // clang-format off
    for (const Case c : {Case{1, 4, true, true, 1},   Case{22, 4, true, true, 1},   Case{2, 4, true, true, 0},
                         Case{1, -1, true, true, 0},  Case{1, 4, false, true, 0},   Case{1, 4, true, false, 0},
                         Case{1, 128, true, true, 0}}) {
        // clang-format on
        SCOPED_TRACE("key " + std::to_string(c.virt) + " slot " + std::to_string(c.selected));
        BuiltPanel s;
        if (c.filled) {
            ASSERT_TRUE(TQBrowserLoadSlot(s.slot(4), s.presetPath("Keys", "Clav"), "Clav"));
        }
        s.built->programList->selectedSlot = c.selected;
        s.built->programList->setVisible(c.listShown);
        VstKeyCode k = key(c.virt);
        EXPECT_EQ(s.built->onKeyDown(k), c.answer);
        // The slot keeps its preset exactly when it had one and the key was refused. A slot that
        // began empty stays empty in either case.
        EXPECT_EQ(s.slot(4).isFilled(), c.filled && c.answer == 0);
        EXPECT_EQ(s.slot(4).name, c.filled && c.answer == 0 ? "Clav" : "empty");
        // The answer doubles as the expected count: a key that is taken makes one undo step and
        // one display update at the host, a refused key makes neither. The host log starts empty
        // because Browser clears it for each case.
        EXPECT_EQ(s.plugin.undo.getCount(), size_t(c.answer));
        EXPECT_EQ(callsWith(audioMasterUpdateDisplay).size(), size_t(c.answer));
        if (c.answer == 1) {
            ASSERT_TRUE(s.plugin.undo.doUndo());
            EXPECT_EQ(s.slot(4).name, "Clav");
        }
        EXPECT_EQ(s.built->onKeyUp(k), 1) << "a release is always taken";
    }
}

TEST(TQPresetBrowserView, TheDragLabelFollowsADraggedPresetAndSetsTheDropTarget) {
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "label on" : "label off");
        BuiltPanel s;
        TQPresetBrowserView& p = *s.built;
        p.showDragLabel = show;
        // With 20 of the 128 rows shown, 108 can be scrolled away; this scroll value puts row 5 at
        // the top of the list.
        p.programList->scroll = TQBrowserScrollForRow(5, 128 - 20);  // 280 / 14 = 20 rows shown
        p.resultList->draggedRecord = int32_t(s.record("Bell Keys"));
        s.frame->pointer = {450, 20 + 3 * 14 + 7};
        p.update(nullptr);
        EXPECT_EQ(p.dragLabel->isVisible(), show);
        // The pointer's y of 69 is in visible row (69 - 20) / 14 = 3, and with 5 rows scrolled
        // away the target is slot 8. With the label off the target stays at -1, even though a
        // preset is being dragged.
        EXPECT_EQ(p.programList->dropTarget, show ? 8 : -1);
        if (!show)
            continue;
        EXPECT_EQ(p.dragLabel->text, "Bell Keys");
        // The label keeps its size of 120 x 20 and gets its upper left corner at the pointer: 450
        // + 120 = 570 and 69 + 20 = 89.
        EXPECT_EQ(guitest::text(p.dragLabel->getViewSize()), guitest::text(CRect{450, 69, 570, 89}));
        // Left of the list the target stays.
        s.frame->pointer = {399, 20 + 7};
        p.update(nullptr);
        // x 399 is one short of the list's left edge. The pointer's height would give slot 5, so
        // the 8 shows that the target was not worked out again.
        EXPECT_EQ(p.programList->dropTarget, 8);
        // A dragged slot shows its name once the label was hidden.
        p.resultList->draggedRecord = -1;
        // Neither a preset nor a slot is dragged at this point, which is what hides the label.
        p.update(nullptr);
        EXPECT_FALSE(p.dragLabel->isVisible());
        ASSERT_TRUE(TQBrowserLoadSlot(s.slot(2), s.presetPath("Keys", "Organ"), "Organ"));
        p.programList->draggedSlot = 2;
        s.frame->pointer = {500, 20 + 7};
        p.update(nullptr);
        EXPECT_EQ(p.dragLabel->text, "Organ");
        // The pointer is in the first visible row, which is slot 5 at this scroll position.
        EXPECT_EQ(p.programList->dropTarget, 5);
    }
}

TEST(TQPresetBrowserView, ASavedProgramListIsATqmpFileThatLoadsBackWithOneUndoStep) {
    BuiltPanel s;
    // The first and the last slot are among the three, so a save or load that missed either end
    // would be caught.
    for (const auto& [slot, folder, name] :
         {std::tuple{0, "Ambient", "Glass"}, std::tuple{5, "Keys", "Organ"}, std::tuple{127, "Bass", "Round"}})
        ASSERT_TRUE(TQBrowserLoadSlot(s.slot(size_t(slot)), s.presetPath(folder, name), name));
    const auto dir = tqtest::makeTempDir("lists");
    const std::string path = (dir / "Live Set.tqmp").string();
    // The answer has no extension while path has one: the save must add it, or the later reads of
    // path fail.
    s.dialogs.queuePath((dir / "Live Set").string());
    s.press(10, 0.0f);
    ASSERT_EQ(s.dialogs.requests().size(), 1u);
    EXPECT_EQ(s.dialogs.requests()[0].title, "Save File");
    // The list takes the file's name with its extension but without the folder.
    EXPECT_EQ(s.storage.midiPrograms.listName, "Live Set.tqmp");
    // A separate script reads the file, so that a mistake shared by the program's own writer and
    // reader would still show. Its error output is joined to the normal output and is printed if
    // the status is not 0.
    const tqtest::CommandResult walked = tqtest::runCommand(
        "python3 '" + (tqtest::sourceDir() / "tests/Shared/TQLib/presetbrowser/tqmp_walk.py").string() + "' '" + path +
        "' 2>&1");
    ASSERT_EQ(walked.status, 0) << walked.out;
    const auto size = [&](const char* folder, const char* name) {
        return std::to_string(tqtest::readFile(s.presetPath(folder, name)).size() / 4);
    };
    const std::string cells = std::to_string(tqtest::readFile(path).size() / 4);
    // Sizes are in cells of four bytes and taken from the files on disk, so they follow changes to
    // the fixture. Version 7 is the one BuiltPanel's constructor sets. The empty slots appear only
    // in the total of 128.
    EXPECT_EQ(walked.out, "cells " + cells + " quarter " + cells +
                              " | version 7 tempo 120 rate 44100 magic 26101977 | list 1010101 name Live Set.tqmp"
                              " | slots 128 filled 0:Glass:" +
                              size("Ambient", "Glass") + ":26101978,5:Organ:" + size("Keys", "Organ") +
                              ":26101978,127:Round:" + size("Bass", "Round") + ":26101978 | rest 0\n");

    // Another list, then the file loaded back: every slot as saved; one undo brings back the other.
    std::vector<std::string> saved;
    // The empty slots are recorded too, as empty strings, so the comparison after loading also
    // finds a slot that was wrongly filled.
    for (size_t i = 0; i < 128; ++i)
        saved.push_back(slotBytes(s.slot(i)));
    // The list is changed in three ways that loading must reverse: a saved slot is emptied, an
    // empty one is filled and the name is replaced. These edits go straight to the storage and
    // make no undo steps.
    s.storage.midiPrograms.clearEntry(0);
    ASSERT_TRUE(TQBrowserLoadSlot(s.slot(9), s.presetPath("Keys", "Clav"), "Clav"));
    s.storage.midiPrograms.listName = "Other";
    s.dialogs.queuePath(path);
    s.press(9, 0.0f);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(slotBytes(s.slot(i)), saved[i]) << "slot " << i;
    EXPECT_EQ(s.slot(5).name, "Organ");
    EXPECT_EQ(s.slot(9).name, "empty");
    EXPECT_EQ(s.storage.midiPrograms.listName, "Live Set.tqmp");
    // The single step is the load; saving before it added none.
    EXPECT_EQ(s.plugin.undo.getCount(), 1u);
    ASSERT_TRUE(s.plugin.undo.doUndo());
    // Undo returns to the edited list, not to the saved one: slot 0 is empty again and slot 9
    // holds Clav. Organ in slot 5 was the same in both.
    EXPECT_FALSE(s.slot(0).isFilled());
    EXPECT_EQ(s.slot(9).name, "Clav");
    EXPECT_EQ(s.slot(5).name, "Organ");
    EXPECT_EQ(s.storage.midiPrograms.listName, "Other");
}

TEST(TQPresetBrowserView, AProgramListThatCannotBeSavedIsToldWithItsPathAndReasonAndChangesNothing) {
    enum Fault { kNoFolder, kReadOnly, kFolder, kTooLarge, kLinkIntoNoFolder };
    struct Case {
        Fault fault;
        const char* reason;  // {dir} stands for the case's folder
    };
    // The first four reasons are the system's own error texts, while the last is worded by the
    // program.
    const Case cases[] = {
        {kNoFolder, "No such file or directory"},
        {kReadOnly, "Permission denied"},
        {kFolder, "Is a directory"},
        {kTooLarge, "File too large"},
        {kLinkIntoNoFolder, "it links to '{dir}/no folder/Live.tqmp', in a folder that does not exist"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        BuiltPanel s;
        ASSERT_TRUE(TQBrowserLoadSlot(s.slot(1), s.presetPath("Keys", "Clav"), "Clav"));
        s.storage.midiPrograms.listName = "Mine";
        const auto dir = tqtest::makeTempDir("lists");
        std::filesystem::path target = dir / "Live.tqmp";
        if (c.fault == kNoFolder)
            target = dir / "no folder" / "Live.tqmp";
        if (c.fault == kFolder)
            std::filesystem::create_directory(target);
        if (c.fault == kReadOnly || c.fault == kTooLarge)
            tqtest::writeFile(target, "the list saved before");
        // The link's text is relative, so it is resolved from the folder that holds the link. That
        // is why the expected reason names it below {dir}.
        if (c.fault == kLinkIntoNoFolder)
            std::filesystem::create_symlink("no folder/Live.tqmp", target);
        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        if (c.fault == kReadOnly) {
            // Write permission is taken from the folder, not from the file, so creating or
            // replacing an entry in it is what gets refused.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            tqtest::FileModesHold modes;
            // The callback is called with the finished path, so no dialog answer is needed.
            s.built->saveCallback(target.string());
        } else if (c.fault == kTooLarge) {
            // The limit is held by a local object in this block, away from the file reads and
            // checks that follow.
            tqtest::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.active);
            s.built->saveCallback(target.string());
        } else {
            s.built->saveCallback(target.string());
        }
        // Write permission comes back whatever the case was, so that the folder can be changed and
        // removed again.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        platform::notify::setBackend(nullptr);

        ASSERT_EQ(notices.calls().size(), 1u);
        std::string reason = c.reason;
        // The 5 is the length of the placeholder {dir}; reasons without it stay as they are.
        if (const size_t at = reason.find("{dir}"); at != std::string::npos)
            reason.replace(at, 5, dir.string());
        EXPECT_EQ(notices.calls()[0].text, "saving the program list to " + target.string() + " failed: " + reason);
        EXPECT_EQ(notices.calls()[0].title, "");  // no application name set
        // A successful save renames the list after its file, so the old name shows that the rename
        // waits for the write to succeed.
        EXPECT_EQ(s.storage.midiPrograms.listName, "Mine");
        EXPECT_EQ(s.slot(1).name, "Clav");
        if (c.fault == kReadOnly || c.fault == kTooLarge) {
            EXPECT_EQ(tqtest::readFile(target), "the list saved before");
        }
        // No temporary file is left beside what was there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
                  c.fault == kNoFolder ? 0 : 1);
    }
}

TEST(TQPresetBrowserView, AProgramListFileThatFailsToLoadChangesNothing) {
    BuiltPanel s;
    ASSERT_TRUE(TQBrowserLoadSlot(s.slot(1), s.presetPath("Keys", "Clav"), "Clav"));
    s.storage.midiPrograms.listName = "Mine";
    const auto dir = tqtest::makeTempDir("bad");
    // Loading a file that is no program list, or the answer "EMPTY": the list and the undo steps stay.
    const std::string junk = (dir / "junk.tqmp").string();
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is loaded.
    std::ofstream(junk) << "no list here";
    // Both answers go to the same panel, so the second also checks that the first left nothing
    // behind.
    for (const std::string& answer : {junk, std::string("EMPTY")}) {
        s.dialogs.queuePath(answer);
        s.press(9, 0.0f);
        EXPECT_EQ(s.slot(1).name, "Clav");
        EXPECT_EQ(s.storage.midiPrograms.listName, "Mine");
        EXPECT_EQ(s.plugin.undo.getCount(), 0u);
    }
}

TEST(TQPresetBrowserView, RebuildRefiltersTheShownViewAndTheFontModeReachesTheCloud) {
    BuiltPanel s;
    auto select = [&](const char* name) {
        for (TQTagEntry& e : s.storage.tags)
            if (e.name == name)
                e.selected = true;
    };
    // The cloud shown: PAD is on 9 presets.
    select("PAD");
    // select only sets the flag and filters nothing, so the smaller result must come from rebuild.
    s.built->rebuild();
    EXPECT_EQ(s.storage.result.size(), 9u);
    // The tag list shown: PAD and dark are on Drone One and Hollow.
    s.press(17, 1.0f);
    select("dark");
    s.built->rebuild();
    // PAD is still selected from above, and selected tags combine with "and": adding dark narrows
    // the 9 presets to the two that carry both.
    EXPECT_EQ(s.resultNames(), (std::vector<std::string>{"Drone One", "Hollow"}));

    s.built->setFont_Col_Sizes(nullptr, VSTGUI::kRedCColor, 9, 10, 12, 15, 20);
    const TQPresetTagCloud& cloud = *s.built->tagCloud;
    // No font is passed here, unlike in the press test above, and the cloud must then do without
    // picture fonts.
    EXPECT_FALSE(cloud.usePictureFonts);
    EXPECT_EQ(cloud.fontSize, 9);
    // The five sizes fill the levels in order, 9, 10, 12, 15 and 20, so the last index, 4, holds
    // 20. The first size also becomes the plain font size.
    EXPECT_EQ(cloud.levelSizes[4], 20);
    EXPECT_EQ(cloud.fontColor, VSTGUI::kRedCColor);
}
