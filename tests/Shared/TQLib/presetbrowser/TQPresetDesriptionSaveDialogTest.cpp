// The description save dialog: its two controls, the saved state that every edit clears and
// "save" sets, the pick menus and fields its owner adds, the report to the panel with the typed
// description, and "save" without a panel.
#include <gtest/gtest.h>

#include "DescriptionSupport.h"
#include "gui/TQButton.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQTextEdit.h"
#include "presetbrowser/TQPresetDesriptionSaveDialog.h"

using namespace VSTGUI;
using namespace desctest;

namespace {

constexpr int kLeft = 100, kTop = 50, kWidth = 301, kHeight = 200;

struct DialogScene : Scene {
    DialogScene() {
        dialog = new TQPresetDesriptionSaveDialog({0, 0, kWidth, kHeight}, panel, 31, frame, &storage);
        panel->addControl(dialog, kLeft, kTop);
        dialog->doSetup();
    }
    // What the owner adds: the author row, the tag rows and the rating menu of the description screen.
    void addDescriptionRows() {
        for (int row = 0; row < 5; ++row) {
            const int fieldTag = row == 0 ? 3 : 10 + row, menuTag = row == 0 ? 2 : 6 + row;
            dialog->addControl(new TQTextEdit({0, 0, 100, 15}, dialog, fieldTag, frame), 10, 60 + 20 * row);
            dialog->addControl(new TQOptionMenu({0, 0, 20, 15}, dialog, menuTag, frame, "<<", 0), 120, 60 + 20 * row);
        }
        auto* rating = new TQOptionMenu({0, 0, 100, 15}, dialog, 6, frame, "", kTQMenuShowCurrent);
        for (const char* entry : {"*", "**", "***", "****", "*****"})
            rating->addEntry(entry);
        dialog->addControl(rating, 150, 60);
    }
    TQTextEdit* field(int tag) { return dynamic_cast<TQTextEdit*>(dialog->getControlByTag(tag)); }
    TQOptionMenu* menu(int tag) { return dynamic_cast<TQOptionMenu*>(dialog->getControlByTag(tag)); }
    void type(int tag, const char* text) {
        field(tag)->textEdit.setText(text);
        dialog->valueChanged(&field(tag)->textEdit);
    }
    void save(float value) {
        TQControl* button = dialog->getControlByTag(24);
        button->setValue(value);
        dialog->valueChanged(button);
    }
    TQPresetDesriptionSaveDialog* dialog;
};

}  // namespace

TEST(TQPresetDesriptionSaveDialog, BuildsTheSaveButtonAndTheNameFieldOnAFilledBackground) {
    DialogScene s;
    ASSERT_EQ(s.dialog->children.size(), 2u);
    // x = (301 - 120) / 2, truncated.
    auto* save = dynamic_cast<TQButton*>(s.dialog->getControlByTag(24));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->getViewSize(), CRect(kLeft + 90, kTop + 165, kLeft + 210, kTop + 190));
    EXPECT_EQ(save->getButtonText(), "save");
    EXPECT_EQ(save->mode, 0);
    EXPECT_EQ(save->getValue(), 0.0f);
    EXPECT_EQ(save->getListener(), s.dialog);
    TQTextEdit* name = s.field(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getViewSize(), CRect(kLeft + 90, kTop + 25, kLeft + 210, kTop + 50));
    EXPECT_EQ(name->textEdit.getBackground(), nullptr);
    EXPECT_EQ(name->getListener(), s.dialog);
    EXPECT_EQ(s.dialog->style, uint32_t(kTQStyleFillColor));
    EXPECT_EQ(s.dialog->color, kBlueCColor);
    EXPECT_EQ(s.dialog->panel, nullptr);
}

TEST(TQPresetDesriptionSaveDialog, EveryEditClearsTheSavedState) {
    DialogScene s;
    s.addDescriptionRows();
    s.dialog->updateMenuEntries();
    EXPECT_EQ(menuEntries(s.menu(2)), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(menuEntries(s.menu(9)), (std::vector<std::string>{"", "KEYS", "LEAD", "PAD", "WARM"}));

    // Pick menu 9 fills field 13.
    s.dialog->setValue(1.0f);
    s.grab();
    s.menu(9)->setValue(2.0f);
    s.dialog->valueChanged(s.menu(9));
    EXPECT_STREQ(s.field(13)->textEdit.getText(), "LEAD");
    EXPECT_EQ(s.dialog->getValue(), 0.0f);
    EXPECT_FALSE(s.grabbed());
    EXPECT_STREQ(s.field(11)->textEdit.getText(), "textedit");  // the other fields stay

    // The fields and the rating menu clear it too; the name field does not.
    for (int tag : {3, 11, 12, 13, 14, 6}) {
        SCOPED_TRACE(tag);
        s.dialog->setValue(1.0f);
        s.dialog->valueChanged(s.dialog->getControlByTag(tag));
        EXPECT_EQ(s.dialog->getValue(), 0.0f);
    }
    s.dialog->setValue(1.0f);
    s.type(0, "Night");
    EXPECT_EQ(s.dialog->getValue(), 1.0f);
    // Nothing reaches the storage or the files.
    EXPECT_EQ(s.tag("LEAD"), "2");
    EXPECT_EQ(fileOf("Twin").tag3, "");
}

TEST(TQPresetDesriptionSaveDialog, SaveReleasedReportsTheTypedDescriptionToThePanel) {
    DialogScene s;
    s.dialog->panel = s.panel;
    s.addDescriptionRows();
    s.type(0, "Night Pad");
    s.type(3, "Eve");
    s.type(11, "PAD");
    s.type(12, "dark");
    s.type(13, "");
    s.type(14, "");
    s.menu(6)->setValue(4.0f);

    // Pressed: only the key grab goes.
    s.grab();
    s.save(1.0f);
    EXPECT_FALSE(s.grabbed());
    EXPECT_EQ(s.dialog->getValue(), 0.0f);
    EXPECT_TRUE(s.panel->reports.empty());
    EXPECT_EQ(s.dialog->description.name, TQPresetDescription().name);

    // A tag the owner has meanwhile put into the storage reaches the cloud and the pick menus.
    TQPresetDescription night;
    night.name = "Night Pad";
    night.tag1 = "NIGHT";
    s.storage.addPreset(&night);
    s.storage.addTagToList(4, "NIGHT", true);

    s.grab();
    s.save(0.0f);
    EXPECT_EQ(s.dialog->getValue(), 1.0f);
    ASSERT_EQ(s.panel->reports.size(), 1u);
    EXPECT_EQ(s.panel->reports[0].control, s.dialog);
    EXPECT_EQ(s.panel->reports[0].value, 1.0f);
    const TQPresetDescription& d = s.dialog->description;
    EXPECT_EQ(d.name, "Night Pad");
    EXPECT_EQ(d.author, "Eve");
    EXPECT_EQ(d.tag1, "PAD");
    EXPECT_EQ(d.tag2, "dark");
    EXPECT_EQ(d.tag3, "");
    EXPECT_EQ(d.rating, 4);
    EXPECT_EQ(s.cloud->tagInfos.size(), s.storage.tags.size());
    EXPECT_EQ(s.storage.tags[s.cloud->tagInfos.back().index].name, "NIGHT");
    EXPECT_EQ(menuEntries(s.menu(7)), (std::vector<std::string>{"", "KEYS", "LEAD", "NIGHT", "PAD", "WARM"}));
    EXPECT_FALSE(s.grabbed());
    EXPECT_EQ(fileOf("Twin").author, "Ann");  // the dialog writes no file
}

TEST(TQPresetDesriptionSaveDialog, WithoutAPanelSaveStillTakesTheNameAndTheSavedState) {
    DialogScene s;
    s.type(0, "Lonely");
    s.grab();
    s.save(0.0f);
    EXPECT_EQ(s.dialog->getValue(), 1.0f);
    EXPECT_EQ(s.dialog->description.name, "Lonely");
    // Without author, tag or rating controls the description keeps its defaults there.
    EXPECT_EQ(s.dialog->description.author, TQPresetDescription().author);
    EXPECT_EQ(s.dialog->description.rating, 0);
    EXPECT_TRUE(s.panel->reports.empty());
    EXPECT_FALSE(s.grabbed());
}
