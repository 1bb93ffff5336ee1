/*
 * Collects a preset's name, author, tags and rating from a small form and hands them over when the
 * user saves. Menu picks and edits of the author, tags and rating arrive in valueChanged, which
 * sets the dialog's value back to 0. The button fills the description first, then sets the value
 * to 1 and calls the panel last.
 */
#include "presetbrowser/TQPresetDesriptionSaveDialog.h"

#include "gui/TQButton.h"
#include "gui/TQTextEdit.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"

using namespace VSTGUI;

namespace {

constexpr int kWidth = 120, kHeight = 25;

using Screen = TQPresetDescriptionScreen;

}  // namespace

TQPresetDesriptionSaveDialog::TQPresetDesriptionSaveDialog(CRect size, CControlListener* listener, int tag,
                                                           TQFrame* frame, TQPresetStorage* storage)
    : TQViewContainer(size, listener, tag, frame), storage(storage) {}

void TQPresetDesriptionSaveDialog::doSetup() {
    style = kTQStyleFillColor;
    color = kBlueCColor;
    const int w = int(size.right - size.left), h = int(size.bottom - size.top);
    const int x = (w - kWidth) / 2;
    addControl(new TQButton({0, 0, kWidth, kHeight}, this, kSaveTag, frame, "save", false, 0), x, h - 35);
    addControl(new TQTextEdit({0, 0, kWidth, kHeight}, this, kNameFieldTag, frame, nullptr, 0), x, 25);
}

void TQPresetDesriptionSaveDialog::updateMenuEntries() { Screen::fillPickMenus(this, storage); }

void TQPresetDesriptionSaveDialog::valueChanged(CControl* control) {
    if (!control)
        return;
    const long tag = control->getTag();
    // A menu pick overwrites the text field that belongs to the menu, so it counts as an edit too.
    if (Screen::fieldOfMenu(tag) >= 0) {
        Screen::copyMenuEntryToField(this, tag);
        setValue(0.0f);
    } else if (tag == Screen::kAuthorFieldTag || (tag >= Screen::kTagFieldTag1 && tag < Screen::kTagFieldTag1 + 4) ||
               tag == Screen::kRatingMenuTag) {
        setValue(0.0f);
    } else if (tag == kSaveTag && control->getValue() == 0.0f) {
        updateMenuEntries();
        takeDescription();
        // The panel gets only a pointer to this dialog, so the description and the value 1 must
        // both be in place before the call below.
        setValue(1.0f);
        if (panel) {
            panel->valueChanged(this);
            Screen::refreshCloud(panel->tagCloud);
        }
    }
    Screen::releaseKeyGrab(frame);
}

void TQPresetDesriptionSaveDialog::takeDescription() {
    description.name = Screen::fieldText(this, kNameFieldTag);
    // A control that the owner did not add leaves its part of the description untouched, so a
    // value set there earlier survives the save.
    if (getControlByTag(Screen::kAuthorFieldTag))
        description.author = Screen::fieldText(this, Screen::kAuthorFieldTag);
    std::string* tags[4] = {&description.tag1, &description.tag2, &description.tag3, &description.tag4};
    for (int n = 0; n < 4; ++n)
        if (getControlByTag(Screen::kTagFieldTag1 + n))
            *tags[n] = Screen::fieldText(this, Screen::kTagFieldTag1 + n);
    if (TQControl* rating = getControlByTag(Screen::kRatingMenuTag))
        description.rating = static_cast<int32_t>(rating->getValue());
}
