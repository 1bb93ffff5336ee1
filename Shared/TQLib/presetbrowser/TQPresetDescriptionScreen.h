#pragma once
// The preset browser's small description editor: it shows one preset's name, author, four tags,
// rating and folder, and writes edits of the author, the tags and the rating back into the preset
// database (the preset file first; once it holds the edit, the record and the tag and author
// indexes), then refreshes the panel's tag list and tag cloud. An edit that cannot be written is
// reported and leaves everything as it was. UPDATE gives every record of the current result the
// typed author, in the database only.
//
// The record edited is always the storage's current description; while the storage has none, the
// screen changes nothing. Showing a record of the storage makes it the current one.
#include <string>

#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

class TQPresetBrowserView;
class TQPresetDescription;
class TQPresetStorage;
class TQPresetTagCloud;

class TQPresetDescriptionScreen : public TQViewContainer, public VSTGUI::CControlListener {
public:
    // Tags of the children.
    static constexpr int kNameTag = 0;
    static constexpr int kAuthorMenuTag = 2;
    static constexpr int kAuthorFieldTag = 3;
    static constexpr int kRatingMenuTag = 6;
    static constexpr int kTagMenuTag1 = 7;    // 7 ... 10 pick tags 1 ... 4
    static constexpr int kTagFieldTag1 = 11;  // 11 ... 14 edit tags 1 ... 4
    static constexpr int kUpdateTag = 24;
    static constexpr int kFolderTag = 100;
    // Added by the owner: opens the author menu (value 0) or starts typing an author.
    static constexpr int kAuthorSwitchTag = 19;
    // The marker controls the owner adds beside the edited fields (author, tags 1 ... 4).
    static constexpr int kAuthorMarkerTag = 30;
    static constexpr int kTagMarkerTags[4] = {27, 28, 25, 26};

    TQPresetDescriptionScreen(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                              TQPresetBrowserView* panel, TQPresetStorage* storage);

    // The edit handler of every child, by tag.
    void valueChanged(VSTGUI::CControl* control) override;
    // Builds the rows of the screen, fills the pick menus and hides the screen.
    virtual void doSetup();

    // Shows the preset (null does nothing); a record of the storage becomes its current one.
    void setCurrentPresetID(TQPresetDescription* description);
    // Refills the author and tag pick menus from the storage.
    void updateMenuEntries();

    // What the save dialog shares with the screen, over the children of owner:
    // the author menu (2) gets the storage's authors in storage order, the tag menus (7 ... 10) its
    // tag names in byte order; missing menus are skipped.
    static void fillPickMenus(TQViewContainer* owner, const TQPresetStorage* storage);
    // The text field a pick menu fills (2 -> 3, 7 ... 10 -> 11 ... 14); -1 for other tags.
    static int fieldOfMenu(long menuTag);
    // Copies the pick menu's current entry into its text field; false when either is missing or
    // the menu has no current entry.
    static bool copyMenuEntryToField(TQViewContainer* owner, long menuTag);
    // The whole text of the text field with that tag; empty when there is none.
    static std::string fieldText(const TQViewContainer* owner, int tag);
    // The cloud rebuilt from the storage's tags and filtered, laid out again when its layout mode
    // asks for it, and redrawn. Nothing for null.
    static void refreshCloud(TQPresetTagCloud* cloud);
    // The frame's editor stops grabbing every key.
    static void releaseKeyGrab(TQFrame* frame);

    TQPresetBrowserView* panel;
    TQPresetStorage* storage;

private:
    // Writes the edited copy of the current record into its preset file. On failure the user is
    // told, the record stays as it was and the screen shows it again.
    bool written(TQPresetDescription& edited);
    void authorEdited();
    void tagEdited(int n);
    void ratingChosen(float value);
    void authorSwitch(float value);
    void updateAuthors();
    // After the authors changed: the tag list rebuilt (no chosen author when one went away) and its
    // result taken again; the panel redrawn; the menus refilled when an author came or went.
    void authorsChanged(bool removed, bool added);
    void showMarker(int tag);
};

// True when a sorts after b with a-z taken as A-Z (bytes compared as unsigned values; on a common
// prefix the shorter text first).
bool alphasortupper(const std::string& a, const std::string& b);
