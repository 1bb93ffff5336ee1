#pragma once
// The preset browser's dialog for saving a preset under a name with an author and tags. It builds a
// name field and a "save" button; its owner may add the description screen's author and tag
// fields, pick menus and rating menu, which it handles as the screen does. Its value is its saved
// state: 0 after any edit, 1 after "save". On "save" the typed name and the author, tags and
// rating go into its embedded description, and the panel (set by the owner) is told, so that its
// owner can write the preset: the dialog writes no file itself.
#include "foundation/TQPresetDescription.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

class TQPresetBrowserView;
class TQPresetStorage;

class TQPresetDesriptionSaveDialog : public TQViewContainer, public VSTGUI::CControlListener {
public:
    static constexpr int kNameFieldTag = 0;
    static constexpr int kSaveTag = 24;

    TQPresetDesriptionSaveDialog(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                                 TQPresetStorage* storage);

    // Fills the background, builds the "save" button and the name field.
    virtual void doSetup();
    // The author menu gets the storage's authors, the tag menus its tags (as the description screen).
    void updateMenuEntries();
    void valueChanged(VSTGUI::CControl* control) override;

    TQPresetDescription description;
    TQPresetStorage* storage;
    TQPresetBrowserView* panel = nullptr;  // set by the owner; without it "save" reports nothing

private:
    // The name field, and the author, tag and rating controls that are there, into description.
    void takeDescription();
};
