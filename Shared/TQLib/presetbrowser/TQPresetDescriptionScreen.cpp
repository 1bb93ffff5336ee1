/*
 * Builds the rows of a small preset editor and carries edits from its controls into the preset
 * file, the record in memory and the tag and author indexes. doSetup has to run before a preset is
 * shown, because later code finds the children by tag. setCurrentPresetID fills them and settles
 * which record edits act on, storage->current. Edits arrive in valueChanged; for an edit of one
 * preset the handler changes a copy of the record, lets written save it, and only then touches the
 * real record and refreshes the panel.
 */
#include "presetbrowser/TQPresetDescriptionScreen.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/TQMessageBox.h"
#include "foundation/TQPresetStorage.h"
#include "gui/TQButton.h"
#include "gui/TQDisplay.h"
#include "gui/TQEditorBase.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQTextEdit.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "presetbrowser/TQSmartListView.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace {

// The author and tag rows land on 40, 66, 92, 118 and 144. The rating, UPDATE and folder rows
// continue the same step as the literals 170, 196 and 222, so a new step means changing those too.
constexpr int kRowStep = 26;
constexpr int kLabelWidth = 55, kFieldWidth = 100, kPickWidth = 20, kRowHeight = 15;
// The field begins where the label ends (55), and the pick menu where the field ends (55 + 100 =
// 155).
constexpr int kFieldX = 55, kPickX = 155;
constexpr int kMenuFontSize = 16;
constexpr int kLabelFontSize = 10;  // "PresetName" fits its 55 pixels, "g" its 15
const char* const kRatingEntries[] = {"*", "**", "***", "****", "*****"};

// Only a to z change, so bytes from 0x80 up pass through and UTF-8 sequences stay intact. The
// result is unsigned because plain char may be signed, which would order those bytes before the
// ASCII ones.
unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(folded(c));
    return s;
}

TQDisplay* staticText(TQFrame* frame, CControlListener* listener, int tag, int width, const char* text) {
    auto* d = new TQDisplay({0, 0, width, kRowHeight}, listener, tag, frame, text, false);
    // A font of its own: without one the display draws with whatever font the context holds.
    d->font = gNormalFont;
    d->fontSize = kLabelFontSize;
    d->fontColor = kWhiteCColor;
    return d;
}

TQOptionMenu* menu(TQFrame* frame, CControlListener* listener, int tag, int width, const char* text,
                   unsigned long long style) {
    auto* m = new TQOptionMenu({0, 0, width, kRowHeight}, listener, tag, frame, text, style);
    // White on the dark panel, closed and open; the open list on a ground of its own.
    m->setListLook(kTQListLookDark, gSystemFont);
    m->fontSize = kMenuFontSize;
    return m;
}

// Maps n = 0 ... 3 to tag1 ... tag4 and returns a reference into d, so assigning to the result
// edits that record. There is no range check.
std::string& tagOf(TQPresetDescription& d, int n) {
    std::string* t[4] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
    return *t[n];
}

}  // namespace

// As a sort predicate this gives descending order. "lead" against "Bass" compares L with B and is
// true; "Pads" against "pad" is equal over three bytes and true by length; "Pad" against "PAD" is
// false both ways, so the two count as equivalent.
bool alphasortupper(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = folded(a[i]), y = folded(b[i]);
        if (x != y)
            return x > y;
    }
    return a.size() > b.size();
}

TQPresetDescriptionScreen::TQPresetDescriptionScreen(CRect size, CControlListener* listener, int tag, TQFrame* frame,
                                                     TQPresetBrowserView* panel, TQPresetStorage* storage)
    : TQViewContainer(size, listener, tag, frame), panel(panel), storage(storage) {}

void TQPresetDescriptionScreen::doSetup() {
    style = kTQStyleNoBackground;
    addControl(staticText(frame, this, 1, kLabelWidth, "PresetName"), 0, 14);
    addControl(staticText(frame, this, kNameTag, kFieldWidth, "Invalid"), 60, 14);
    // The author row, then the four tag rows.
    const int labels[5] = {4, 15, 16, 17, 18};
    const int fields[5] = {kAuthorFieldTag, kTagFieldTag1, kTagFieldTag1 + 1, kTagFieldTag1 + 2, kTagFieldTag1 + 3};
    const int menus[5] = {kAuthorMenuTag, kTagMenuTag1, kTagMenuTag1 + 1, kTagMenuTag1 + 2, kTagMenuTag1 + 3};
    for (int row = 0; row < 5; ++row) {
        const int y = 40 + row * kRowStep;
        addControl(staticText(frame, this, labels[row], kLabelWidth, row == 0 ? "Author" : "Tag"), 0, y);
        auto* field = new TQTextEdit({0, 0, kFieldWidth, kRowHeight}, this, fields[row], frame, nullptr, 0);
        // A font of its own, as the pick menu's: without one the field draws with whatever font the
        // context holds.
        field->font = gSystemFont;
        field->fontSize = kMenuFontSize;
        field->fontColor = kWhiteCColor;
        addControl(field, kFieldX, y);
        addControl(menu(frame, this, menus[row], kPickWidth, "<<", 0), kPickX, y);
    }
    addControl(staticText(frame, this, 5, kLabelWidth, "Rating"), 0, 170);
    TQOptionMenu* rating = menu(frame, this, kRatingMenuTag, kFieldWidth, nullptr, kTQMenuShowCurrent);
    rating->closedTextColor = kWhiteCColor;  // the chosen stars, on the dark panel
    for (const char* entry : kRatingEntries)
        rating->addEntry(entry);
    addControl(rating, kFieldX, 170);
    addControl(new TQButton({0, 0, kFieldWidth, kRowHeight}, this, kUpdateTag, frame, "UPDATE", false, 0), kFieldX,
               196);
    addControl(staticText(frame, this, kFolderTag, kLabelWidth + kFieldWidth + 10, "Folder"), 0, 222);
    // The menus are looked up by tag, so they must already have been added above.
    updateMenuEntries();
    // The screen stays hidden until setCurrentPresetID has a preset to show.
    setVisible(false);
}

void TQPresetDescriptionScreen::setCurrentPresetID(TQPresetDescription* d) {
    if (!d)
        return;
    // Only a pointer into the descriptions array becomes current; a description held elsewhere is
    // displayed without being selected. std::less is used because the built-in < gives no
    // specified order for pointers into different arrays. The range is half open: the address one
    // past the last record is outside.
    if (storage && !storage->descriptions.empty()) {
        const std::less<const TQPresetDescription*> before;
        const TQPresetDescription* first = storage->descriptions.data();
        if (!before(d, first) && before(d, first + storage->descriptions.size()))
            storage->current = d;
    }
    if (auto* name = dynamic_cast<TQDisplay*>(getControlByTag(kNameTag)))
        name->setstr(TQBrowserShownName(d->name).c_str());
    const std::string* texts[5] = {&d->author, &d->tag1, &d->tag2, &d->tag3, &d->tag4};
    const int fields[5] = {kAuthorFieldTag, kTagFieldTag1, kTagFieldTag1 + 1, kTagFieldTag1 + 2, kTagFieldTag1 + 3};
    for (int i = 0; i < 5; ++i)
        if (auto* field = dynamic_cast<TQTextEdit*>(getControlByTag(fields[i])))
            field->setText(texts[i]->c_str());
    // The rating is the menu's value with no offset; ratingChosen takes it back the same way, so
    // both must change together.
    if (TQControl* rating = getControlByTag(kRatingMenuTag))
        rating->setValue(static_cast<float>(d->rating));
    setVisible(true);
    // Read after current may have been set above, so showing a record of the storage can turn
    // editing on. Without a current record the text fields stay visible but ignore the mouse,
    // while the pick menus and the rating menu disappear.
    const bool editable = storage && storage->hasCurrent();
    for (int tag : fields)
        if (TQControl* field = getControlByTag(tag))
            field->setMouseEnabled(editable);
    const int menus[6] = {kAuthorMenuTag,   kTagMenuTag1,     kTagMenuTag1 + 1,
                          kTagMenuTag1 + 2, kTagMenuTag1 + 3, kRatingMenuTag};
    for (int tag : menus)
        if (TQControl* m = getControlByTag(tag))
            m->setVisible(editable);
}

void TQPresetDescriptionScreen::updateMenuEntries() { fillPickMenus(this, storage); }

void TQPresetDescriptionScreen::valueChanged(CControl* control) {
    // The handlers below use storage and storage->current without checking them again and rely on
    // this guard.
    if (!control || !storage || !storage->hasCurrent())
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    // Leaves before releaseKeyGrab at the end, as does the UPDATE branch below.
    if (tag == kAuthorSwitchTag) {
        authorSwitch(value);
        return;
    }
    // Only value 0 starts the update. Any other value of the button matches nothing below and
    // merely releases the key grab.
    if (tag == kUpdateTag && value == 0.0f) {
        updateAuthors();
        return;
    }
    // For example, menu tag 9 fills field 9 - 7 + 11 = 13 and then runs tagEdited(9 - 7), that is
    // n = 2, the third tag. If nothing could be copied, no edit takes place.
    if (fieldOfMenu(tag) >= 0) {
        // The picked entry goes through the field's own handler.
        if (copyMenuEntryToField(this, tag)) {
            if (tag == kAuthorMenuTag)
                authorEdited();
            else
                tagEdited(int(tag - kTagMenuTag1));
        }
    } else if (tag == kAuthorFieldTag) {
        authorEdited();
    } else if (tag >= kTagFieldTag1 && tag < kTagFieldTag1 + 4) {
        tagEdited(int(tag - kTagFieldTag1));
    } else if (tag == kRatingMenuTag) {
        ratingChosen(value);
    }
    releaseKeyGrab(frame);
}

// Saves the copy and leaves the record in memory alone, so a caller must apply the change itself
// after true and simply return after false.
bool TQPresetDescriptionScreen::written(TQPresetDescription& edited) {
    std::string reason;
    if (storage->updatePreset(&edited, &reason))
        return true;
    // The record and the indexes stay as the file has them; the screen shows them again. The
    // path is the one the save wrote to, whether or not the file is there; without one the
    // record is named by its folder and file name.
    const std::string path = storage->fileOf(edited);
    if (path.empty())
        TQMSGBOX("saving the preset description of %s/%s failed: %s", edited.folder.c_str(), edited.fileName.c_str(),
                 reason.c_str());
    else
        TQMSGBOX("saving the preset description to %s failed: %s", path.c_str(), reason.c_str());
    // Filling the screen from the unchanged record also replaces the text the user had typed.
    setCurrentPresetID(storage->current);
    return false;
}

void TQPresetDescriptionScreen::authorEdited() {
    TQPresetDescription* d = storage->current;
    const std::string text = fieldText(this, kAuthorFieldTag);
    // Copying the whole record keeps the fields that are not being edited when the copy is saved.
    TQPresetDescription edited = *d;
    edited.author = text;
    if (!written(edited))
        return;
    showMarker(kAuthorMarkerTag);
    // removeAuthorPreset is given no name, only the record, so it is called while d->author still
    // holds the old author. The new name is stored next and then indexed.
    const bool removed = storage->removeAuthorPreset(d);
    d->author = text;
    const bool added = storage->addTagToAuthorList(unsigned(d->index), text.c_str());
    authorsChanged(removed, added);
}

void TQPresetDescriptionScreen::authorsChanged(bool removed, bool added) {
    if (TQSmartListView* list = panel ? panel->tagList : nullptr) {
        list->setupTagMap();
        // The chosen row is dropped only in author mode; in another mode the list's value does not
        // stand for an author.
        if (removed && list->mode == TQSmartListView::kAuthors)
            list->setValue(-1.0f);
        list->setResult(nullptr);
    }
    if (panel)
        panel->setDirty(true);
    // Outside the panel checks, so the pick menus are refilled even when the screen has no panel.
    if (added || removed)
        updateMenuEntries();
}

void TQPresetDescriptionScreen::tagEdited(int n) {
    TQPresetDescription* d = storage->current;
    std::string text = fieldText(this, kTagFieldTag1 + n);
    // Unless the storage keeps case, "Warm pad" is saved and indexed as "WARM PAD".
    if (!storage->keepCase)
        text = upperAscii(std::move(text));
    TQPresetDescription edited = *d;
    tagOf(edited, n) = text;
    if (!written(edited))
        return;
    showMarker(kTagMarkerTags[n]);
    std::string& tag = tagOf(*d, n);
    // The record stays indexed under its old tag while another of its tags holds the same text.
    bool heldElsewhere = false;
    // With the tags BASS, PAD, BASS and an edit of the first to LEAD, k = 2 still matches BASS, so
    // the record is not removed from that tag's list. The edited slot itself is left out, or it
    // would always match.
    for (int k = 0; k < 4; ++k)
        heldElsewhere = heldElsewhere || (k != n && tagOf(*d, k) == tag);
    // tag refers into the record and still reads as the old text here. The assignment below
    // overwrites it, so the comparison and the removal must both come first.
    const bool removed = !heldElsewhere && storage->removeTagPreset(d, tag);
    tag = text;
    // Sorted, so that the tag's preset list stays ascending for the tag filter.
    const bool added = storage->addTagToList(unsigned(d->index), text.c_str(), true);
    if (TQSmartListView* list = panel ? panel->tagList : nullptr) {
        list->setupTagMap();
        if (removed && list->mode == TQSmartListView::kTags)
            list->setValue(-1.0f);
        list->setResult(nullptr);
    }
    if (panel) {
        refreshCloud(panel->tagCloud);
        panel->setDirty(true);
    }
    if (added)
        updateMenuEntries();
}

void TQPresetDescriptionScreen::ratingChosen(float value) {
    TQPresetDescription* d = storage->current;
    const auto r = static_cast<int32_t>(value);
    // Picking the rating the preset already has writes no file.
    if (r == d->rating)
        return;
    TQPresetDescription edited = *d;
    edited.rating = r;
    if (!written(edited))
        return;
    d->rating = r;
    if (panel)
        panel->setDirty(true);
}

// Value 0 opens the author menu at its own top left corner. Any other value closes that menu if it
// is open and passes the author field a left mouse press at its corner, as if the user had clicked
// there.
void TQPresetDescriptionScreen::authorSwitch(float value) {
    auto* authors = dynamic_cast<TQOptionMenu*>(getControlByTag(kAuthorMenuTag));
    if (value == 0.0f) {
        if (authors) {
            CPoint corner{authors->getViewSize().left, authors->getViewSize().top};
            authors->open(nullptr, corner, nullptr, false);
        }
        return;
    }
    if (authors && authors->isOpen)
        authors->close();
    if (TQControl* field = getControlByTag(kAuthorFieldTag)) {
        CPoint corner{field->getViewSize().left, field->getViewSize().top};
        field->onMouseDown(corner, kMouseLeft, 0);
    }
}

void TQPresetDescriptionScreen::updateAuthors() {
    // Every record of the result takes the typed author, and the author index follows; the preset
    // files are left as they are (a result of thousands would otherwise be rewritten file by file).
    const std::string text = fieldText(this, kAuthorFieldTag);
    bool removed = false, added = false, changed = false;
    // Each entry of the result serves both as a position in descriptions and as the number put
    // into the author index. Entries past the end are skipped, and so are records that already
    // have the typed author, so a result with nothing to change triggers no refresh.
    for (uint32_t r : storage->result) {
        if (r >= storage->descriptionCount())
            continue;
        TQPresetDescription* d = &storage->descriptions[r];
        if (d->author == text)
            continue;
        // The call stands left of || on purpose: with removed first, short-circuiting would skip
        // the removal for every record after the first success. The same holds for added below.
        removed = storage->removeAuthorPreset(d) || removed;
        d->author = text;
        added = storage->addTagToAuthorList(r, text.c_str()) || added;
        changed = true;
    }
    // The refresh runs once after the loop, with the flags gathered over all records, rather than
    // once per record.
    if (changed)
        authorsChanged(removed, added);
}

void TQPresetDescriptionScreen::showMarker(int tag) {
    if (!panel || !panel->markEdits)
        return;
    // The panel's controls are searched first, then the screen's own children; a marker found in
    // neither is ignored.
    TQControl* marker = panel->getControlByTag(tag);
    if (!marker)
        marker = getControlByTag(tag);
    if (marker)
        marker->setVisible(true);
}

void TQPresetDescriptionScreen::fillPickMenus(TQViewContainer* owner, const TQPresetStorage* storage) {
    if (!owner || !storage)
        return;
    if (auto* authors = dynamic_cast<TQOptionMenu*>(owner->getControlByTag(kAuthorMenuTag))) {
        authors->removeAllEntry();
        for (const TQTagEntry& e : storage->authors)
            authors->addEntry(e.name.c_str());
    }
    // The names are sorted in a copy, which leaves the order of storage->tags untouched and serves
    // all four tag menus.
    std::vector<std::string> names;
    names.reserve(storage->tags.size());
    for (const TQTagEntry& e : storage->tags)
        names.push_back(e.name);
    std::sort(names.begin(), names.end(), TQByteOrderLess);
    for (int tag = kTagMenuTag1; tag < kTagMenuTag1 + 4; ++tag) {
        auto* m = dynamic_cast<TQOptionMenu*>(owner->getControlByTag(tag));
        if (!m)
            continue;
        m->removeAllEntry();
        for (const std::string& name : names)
            m->addEntry(name.c_str());
    }
}

// The menu and field tags of the four tag rows must stay consecutive and in the same order, since
// the result is plain arithmetic: 7 gives 11 and 10 gives 14.
int TQPresetDescriptionScreen::fieldOfMenu(long menuTag) {
    if (menuTag == kAuthorMenuTag)
        return kAuthorFieldTag;
    if (menuTag >= kTagMenuTag1 && menuTag < kTagMenuTag1 + 4)
        return int(menuTag - kTagMenuTag1 + kTagFieldTag1);
    return -1;
}

bool TQPresetDescriptionScreen::copyMenuEntryToField(TQViewContainer* owner, long menuTag) {
    auto* m = owner ? dynamic_cast<TQOptionMenu*>(owner->getControlByTag(menuTag)) : nullptr;
    auto* field = owner ? dynamic_cast<TQTextEdit*>(owner->getControlByTag(fieldOfMenu(menuTag))) : nullptr;
    if (!m || !field)
        return false;
    std::string text;
    const long current = m->getCurrent(nullptr, true);
    // A negative index means that nothing is chosen. The field's text is replaced only once the
    // entry has been read.
    if (current < 0 || !m->getEntry(int(current), text))
        return false;
    field->setText(text.c_str());
    return true;
}

// A missing field and an empty one give the same result, so a caller cannot tell them apart.
std::string TQPresetDescriptionScreen::fieldText(const TQViewContainer* owner, int tag) {
    auto* field = owner ? dynamic_cast<TQTextEdit*>(owner->getControlByTag(tag)) : nullptr;
    return field ? std::string(field->textEdit.getText()) : std::string();
}

void TQPresetDescriptionScreen::refreshCloud(TQPresetTagCloud* cloud) {
    if (!cloud)
        return;
    // The filter is applied again after the rebuild and before the layout, which only modes 0 and
    // 1 need.
    cloud->initalSetup();
    cloud->applyFilter();
    if (cloud->mode < 2) {
        cloud->setupListView();
        cloud->tryToExpand();
    }
    cloud->setDirty(true);
}

// Does nothing without a frame or when the frame has no editor.
void TQPresetDescriptionScreen::releaseKeyGrab(TQFrame* frame) {
    if (TQEditorBase* editor = frame ? frame->getTQEditor() : nullptr)
        editor->grabAllKeys(false);
}
