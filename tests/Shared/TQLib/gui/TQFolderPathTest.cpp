// Folder path controls: the shortening from the left with both measures, the settings read at
// construction, and the folder selector's dialog, setting and listener.
#include <gtest/gtest.h>

#include <string>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFolderPath.h"
#include "gui/TQPictureFont.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

struct Told : CControlListener {
    void valueChanged(CControl*) override { ++count; }
    int count = 0;
};

}  // namespace

TEST(TQFolderPath, PathsAreShortenedFromTheLeft) {
    CFontDesc font("Helvetica", 10);  // outlives the context that holds it
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    context.setFont(&font, 10);
    ASSERT_EQ(context.getStringWidth("abcd"), 20);  // 5 pixels a character
    TQPictureFont picture;                          // 10 pixels a glyph
    const CRect narrow{0, 0, 30, 10}, wide{0, 0, 60, 10};
    // An exact fit: shortened with the context's measure, whole with the picture font's.
    EXPECT_EQ(cutStringReverseFolder("/ab/cd", &context, narrow), "../cd");
    EXPECT_EQ(cutStringReverseFolder("/ab/cd", &picture, wide), "/ab/cd");
    // No slash, or nothing that fits: the whole path.
    EXPECT_EQ(cutStringReverseFolder("abcdefgh", &context, {0, 0, 10, 10}), "abcdefgh");
    EXPECT_EQ(cutStringReverseFolder("/a/verylongname", &picture, wide), "/a/verylongname");
    // The first slash whose tail fits: the longest tail.
    const char* presets = "/Users/name/Documents/Presets";
    EXPECT_EQ(cutStringReverseFolder(presets, &picture, {0, 0, 200, 10}), "../Documents/Presets");
    EXPECT_EQ(cutStringReverseFolder(presets, &picture, {0, 0, 100, 10}), "../Presets");
    // The tail is measured with the character before its slash: "e/Documents/Presets" is 190.
    EXPECT_EQ(cutStringReverseFolder(presets, &picture, {0, 0, 190, 10}), "../Presets");
    EXPECT_EQ(cutStringReverseFolder(presets, &picture, {0, 0, 191, 10}), "../Documents/Presets");
    EXPECT_EQ(cutStringReverseFolder(presets, &context, {0, 0, 100, 10}), "../Documents/Presets");
}

TEST(TQFolderPath, TheSettingIsShownAndChosenThroughTheDialog) {
    Scene s;
    platform::dialogs::Responder responder;
    platform::dialogs::setBackend(&responder);
    ASSERT_TRUE(setkeyvalue("samplefolder", "/home/me/Samples"));
    Told told;
    auto* selector = new TQFolderSelector({10, 10, 210, 30}, &told, 3, s.frame, "samplefolder");
    auto* unset = new TQRegPathVisualizer({10, 40, 210, 60}, nullptr, 4, s.frame, nullptr);
    auto* longKey = new TQRegPathVisualizer({10, 70, 210, 90}, nullptr, 5, s.frame, std::string(40, 'k').c_str());
    EXPECT_STREQ(selector->path, "/home/me/Samples");
    EXPECT_STREQ(unset->key, "none");
    EXPECT_STREQ(unset->path, "not set");
    EXPECT_EQ(std::string(longKey->key), std::string(31, 'k'));

    CPoint at{20, 20};
    responder.queueCancel();
    EXPECT_EQ(selector->onMouseDown(at, kMouseLeft, 0), kMouseHandledNoTracking);
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.requests()[0].style, platform::dialogs::Style::chooseFolder);
    EXPECT_EQ(responder.requests()[0].title, "choose directory");
    EXPECT_EQ(told.count, 0);
    char stored[512] = "";
    ASSERT_TRUE(getkeyvalue("samplefolder", stored, sizeof stored));
    EXPECT_STREQ(stored, "/home/me/Samples");

    responder.queuePath("/home/me/Loops");
    selector->onMouseDown(at, kMouseLeft, 0);
    EXPECT_EQ(told.count, 1);
    EXPECT_STREQ(selector->path, "/home/me/Loops");
    ASSERT_TRUE(getkeyvalue("samplefolder", stored, sizeof stored));
    EXPECT_STREQ(stored, "/home/me/Loops");
    // Outside the control: no dialog.
    CPoint outside{300, 20};
    EXPECT_EQ(selector->onMouseDown(outside, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(responder.requests().size(), 2u);

    // The display shows the shortened path; the selector the whole one.
    CFontDesc font("Helvetica", 10);
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    unset->font = selector->font = &font;
    unset->fontSize = selector->fontSize = 10;
    std::snprintf(unset->path, sizeof unset->path, "%s", "/Users/name/Documents/Presets/Strings");
    CRect narrow{10, 40, 110, 60};
    unset->setViewSize(narrow);
    unset->draw(&context);
    selector->draw(&context);
    Log texts = only(recording.calls(), {"drawText"});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\"../Presets/Strings\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"/home/me/Loops\""), std::string::npos);
    platform::dialogs::setBackend(nullptr);
}
