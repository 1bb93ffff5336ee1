#pragma once
// The preset browser's small description editor: it shows one preset's name, author, four tags,
// rating and folder, and writes edits of the author, the tags and the rating back into the preset
// database (the record, the tag and author indexes and the preset file), then refreshes the panel's
// tag list and tag cloud. UPDATE gives every preset of the current result the typed author.
#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

class TQPresetBrowserView;
class TQPresetDescription;
class TQPresetStorage;

class TQPresetDescriptionScreen : public TQViewContainer, public VSTGUI::CControlListener {
public:
    TQPresetDescriptionScreen(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                              TQPresetBrowserView* panel, TQPresetStorage* storage);

    // The edit handler of every child, by tag.
    void valueChanged(VSTGUI::CControl* control) override;
    // Builds the rows of the screen, fills the pick menus and hides the screen.
    virtual void doSetup();

    // Shows the preset (null does nothing).
    void setCurrentPresetID(TQPresetDescription* description);
    // Refills the author and tag pick menus from the storage.
    void updateMenuEntries();

    TQPresetBrowserView* panel;
    TQPresetStorage* storage;
};
