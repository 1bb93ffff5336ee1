/*
 * Builds the preset browser's panel and coordinates its parts: the result list, the tag cloud or
 * tag list that filters it, the program list and the label shown while dragging. Child controls
 * report through valueChanged, which picks the action by tag and then marks the panel for redraw.
 * The parts work on one shared TQPresetStorage, whose result indexes its descriptions and whose
 * midiPrograms holds the slots. Changes to those slots made here are preceded by an undo step.
 * update runs for each redraw and handles the drag label and drop target before the children draw.
 */
#include "presetbrowser/TQPresetBrowserView.h"

#include <cerrno>

#include "foundation/TQMessageBox.h"
#include "foundation/TQMidiPrgList.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQStringHelpers.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQButton.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQScrollbar.h"
#include "plugin/TQFileChooser.h"
#include "plugin/audioeffectx.h"
#include "presetbrowser/TQBrowserHelpers.h"
#include "presetbrowser/TQPresetDescriptionScreen.h"
#include "presetbrowser/TQPresetResultList.h"
#include "presetbrowser/TQPresetTagCloud.h"
#include "presetbrowser/TQPrgChangeList.h"
#include "presetbrowser/TQSmartListView.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

namespace {

constexpr const char* kListFileType = "MIDI Program List";
constexpr const char* kListExtension = "tqmp";
constexpr const char* kListFolderKey = "midiprglistpath";
// A chooser path equal to this text is treated as no choice by both loading and saving.
constexpr const char* kNoFile = "EMPTY";

// Accepts null, so rebuild can loop over bitmaps without testing which of them are set.
void loadNow(CBitmap* bitmap) {
    if (bitmap)
        bitmap->checkInitialization();
}

// Gives null without a frame or when the effect is not an AudioEffectX.
AudioEffectX* effectOf(TQFrame* frame) { return frame ? dynamic_cast<AudioEffectX*>(frame->effect) : nullptr; }

}  // namespace

// With build false the children are not made here, and build() has to be called later. The methods
// below test a child pointer before using it, so they can run without the children. The parameter
// hides the method's name, hence this->build().
TQPresetBrowserView::TQPresetBrowserView(CRect rect, CControlListener* listener, int tag, TQFrame* frame,
                                         TQPresetStorage* storage, bool build)
    : TQViewContainer(rect, listener, tag, frame), storage(storage) {
    if (build)
        this->build();
}

// Lays out two halves below a 20-pixel strip for buttons. For a panel of 800 by 620, q is 200 and
// h is 600: the result list is 380 wide with its scrollbar at x 380, and the right half starts at
// x 400. There the upper area runs from y 20 to 310 and the cloud from 310 to 610. Dividing the
// width by 4 drops up to 3 pixels at the right edge.
void TQPresetBrowserView::build() {
    const long W = size.right - size.left, H = size.bottom - size.top;
    const long q = W / 4, h = H - 20;
    style = kTQStyleFillColor;

    resultList = new TQPresetResultList({0, 0, 2 * q - 20, h}, this, kTagResultList, frame, storage, this);
    addControl(resultList, 0, 20);
    resultList->setResult(nullptr);

    // Takes its starting value from the list's scroll, so the list must exist first; scrollView
    // then ties the bar to the list it moves.
    resultScrollbar =
        new TQScrollbarX({0, 0, 20, h}, this, kTagResultScrollbar, frame, resultList->scroll, resultList->scroll);
    resultScrollbar->scrollView = resultList;
    addControl(resultScrollbar, int(2 * q - 20), 20);

    tagCloud = new TQPresetTagCloud({0, 0, 2 * q - 5, h / 2}, this, kTagCloud, frame, storage, this);
    addControl(tagCloud, int(2 * q), int(h / 2 + 10));
    // The cloud is set up and filtered before its scrollbar is made, because the bar copies
    // scrollPosition when it is constructed.
    tagCloud->initalSetup();
    tagCloud->applyFilter();

    auto* cloudScrollbar = new TQScrollbarX({0, 0, 20, h / 2}, this, kTagCloudScrollbar, frame,
                                            tagCloud->scrollPosition, tagCloud->scrollPosition);
    cloudScrollbar->scrollView = tagCloud;
    addControl(cloudScrollbar, int(4 * q - 20), int(h / 2 + 10));

    // The description screen and the program list share one place; the program list shows.
    descriptionScreen =
        new TQPresetDescriptionScreen({0, 0, 2 * q - 5, h / 2 - 10}, this, kTagOwner, frame, this, storage);
    addControl(descriptionScreen, int(2 * q), 20);
    descriptionScreen->doSetup();

    programList = new TQPrgChangeList({0, 0, 2 * q - 5, h / 2 - 10}, this, kTagProgramList, frame, storage, this);
    addControl(programList, int(2 * q), 20);

    addControl(new TQButton({0, 0, 70, 15}, this, kTagClose, frame, "CLOSE", false, 0), int(2 * q), 0);
    addControl(new TQButton({0, 0, 70, 15}, this, kTagPrgListButton, frame, "PrgList", false, 1), int(2 * q + 80), 0);

    dragLabel = new TQDisplay({0, 0, 120, 20}, this, kTagDragLabel, frame, nullptr, false);
    addControl(dragLabel, 0, 0);
    dragLabel->setVisible(false);
    dragLabel->fontColor = kGreenCColor;
    // Filler text: update writes the name of the dragged preset or slot when it makes the label
    // visible.
    dragLabel->setstr("hallo");
    // The label follows the pointer, so it must not take mouse events meant for the list beneath
    // it.
    dragLabel->setMouseEnabled(false);
}

// A control registered under the tag wins over the tagList member. The member is the fallback when
// the tag has no control or has one of another type.
TQSmartListView* TQPresetBrowserView::findTagList() const {
    if (auto* list = dynamic_cast<TQSmartListView*>(getControlByTag(kTagTagList)))
        return list;
    return tagList;
}

// A tag without a control is passed over. sortBy and the view switches rely on this, since build()
// creates no sort or view buttons.
void TQPresetBrowserView::setControlValue(int tag, float value) {
    if (TQControl* c = getControlByTag(tag))
        c->setValue(value);
}

void TQPresetBrowserView::showControl(int tag, bool show) {
    if (TQControl* c = getControlByTag(tag))
        c->setVisible(show);
}

// Handles reports from the child controls. The file actions and closing run when the value is back
// at 0, so a button that reports both its press and its release triggers them once. A null control
// gets tag -1.
void TQPresetBrowserView::valueChanged(CControl* control) {
    const long tag = control ? control->getTag() : -1;
    const bool released = control && control->getValue() == 0.0f;
    switch (tag) {
    case kTagOwner: lastAction = 1; break;
    case kTagResultList:
        lastAction = 2;
        // The list passes the record number as its control value; a float holds whole numbers
        // exactly up to 16777216. The number is stored before the listener is told, because the
        // listener receives this view and can then read the choice from it.
        chosenRecord = static_cast<int32_t>(control->getValue());
        if (listener)
            listener->valueChanged(this);
        break;
    case kTagSortName:
    case kTagPrgListButton: sortBy(0); break;
    case kTagSortAuthor: sortBy(1); break;
    case kTagSortRating: sortBy(2); break;
    case kTagLoadList:
        if (released)
            loadProgramList();
        break;
    case kTagSaveList:
        if (released)
            saveProgramList();
        break;
    case kTagFillList:
        if (released)
            fillProgramList();
        break;
    case kTagCloudView: showCloud(); break;
    case kTagTagsView:
    case kTagAuthorsView:
    // The distance from kTagTagsView is the mode, with the tags view as 0, so the order of these
    // tag values matters.
    case kTagFoldersView: showTagList(static_cast<int32_t>(tag - kTagTagsView)); break;
    case kTagReset: resetFilter(); break;
    case kTagClose:
        if (released) {
            looseFocus();
            setVisible(false);
            // The view disappears while the pointer is still over the button, so the hover state
            // is cleared by hand; otherwise it could still be set when the view is shown again.
            if (auto* button = dynamic_cast<TQButton*>(control))
                button->mouseOver = false;
        }
        break;
    default: break;
    }
    if (resultList)
        resultList->setDirty(true);
    setDirty(true);
}

// Choosing the current mode again reverses the direction, while choosing another mode keeps it.
// From mode 0, the first sortBy(1) sorts by the new key in the same direction and a second one
// flips it. The three sort tags must be consecutive from kTagSortName.
void TQPresetBrowserView::sortBy(int32_t mode) {
    if (!resultList)
        return;
    if (sortMode == mode)
        resultList->direction = !resultList->direction;
    for (int32_t m = 0; m < 3; ++m)
        setControlValue(kTagSortName + m, m == mode ? 1.0f : 0.0f);
    // Stored before sorting, since sortList is given the direction but not the mode.
    sortMode = mode;
    resultList->sortList(resultList->direction, true);
}

// Lights the cloud button and clears the other view buttons, which needs their tags to be
// consecutive. The cloud is shown and filtered again before it is laid out, so changes made while
// it was hidden are picked up.
void TQPresetBrowserView::showCloud() {
    for (int t = kTagCloudView; t <= kTagFoldersView; ++t)
        setControlValue(t, t == kTagCloudView ? 1.0f : 0.0f);
    if (tagCloud) {
        tagCloud->setVisible(true);
        tagCloud->applyFilter();
        tagCloud->updateCloud();
    }
    showControl(kTagTagList, false);
}

// The counterpart of showCloud: mode 0 lights the button with kTagTagsView itself and higher modes
// those after it. The cloud is hidden before the list switches to the new kind.
void TQPresetBrowserView::showTagList(int32_t mode) {
    for (int t = kTagCloudView; t <= kTagFoldersView; ++t)
        setControlValue(t, t == kTagTagsView + mode ? 1.0f : 0.0f);
    if (tagCloud)
        tagCloud->setVisible(false);
    if (TQSmartListView* list = findTagList())
        list->switchKind(mode);
}

// Clears the filter in both places that hold it: cloud words become active again, and tag list
// selections are dropped. The filter is applied after that, so that it sees the cleared flags.
void TQPresetBrowserView::resetFilter() {
    if (tagCloud)
        for (const TQPresetTagCloud::TQTagInfoToDraw& record : tagCloud->drawOrder)
            if (TQTagInfo* word = tagCloud->wordOf(record))
                word->active = true;
    if (TQSmartListView* list = findTagList())
        list->resetFilter();
    else if (storage) {
        // With no list to do the reset, the selection flags are cleared directly in the storage.
        for (TQTagEntry& e : storage->tags)
            e.selected = false;
        for (TQTagEntry& e : storage->authors)
            e.selected = false;
    }
    if (tagCloud) {
        tagCloud->applyFilter();
        tagCloud->updateCloud();
    }
    if (frame)
        frame->invalidRect(getViewSize());
}

// Sets up the cloud's words again and refreshes whichever filter view is showing, then goes
// through the bitmaps of the cloud and the lists. Without a cloud it does nothing at all, even for
// the lists.
void TQPresetBrowserView::rebuild() {
    if (!tagCloud)
        return;
    tagCloud->initalSetup();
    TQSmartListView* list = findTagList();
    // The cloud's visibility decides which view is current. A hidden cloud needs no filtering here
    // because showCloud applies it when switching back.
    if (tagCloud->isVisible()) {
        tagCloud->applyFilter();
        tagCloud->updateCloud();
    } else if (list) {
        list->setupTagMap();
        list->applyFilter();
    }
    for (CBitmap* b :
         {tagCloud->centreDecorLeft, tagCloud->centreDecorRight, tagCloud->decorLeft, tagCloud->decorRight})
        loadNow(b);
    if (list)
        for (CBitmap* b : {list->stripeBitmap, list->separatorBitmap, list->selectionLeft, list->selectionMiddle,
                           list->selectionRight})
            loadNow(b);
    if (programList)
        for (CBitmap* b : {programList->stripeBitmap, programList->selectionLeft, programList->selectionMiddle,
                           programList->selectionRight})
            loadNow(b);
    if (resultList)
        for (CBitmap* b : {resultList->stripeBitmap, resultList->selectionLeft, resultList->selectionMiddle,
                           resultList->selectionRight})
            loadNow(b);
}

// Must be called before the program list is changed, since the undo point is made from the list as
// it stands. Without an undo manager the change goes ahead but cannot be undone here.
void TQPresetBrowserView::takeUndoStep() {
    if (undoManager && storage)
        undoManager->createUndo(&storage->midiPrograms);
}

void TQPresetBrowserView::loadProgramList() {
    if (!storage)
        return;
    TQFileChooser chooser(effectOf(frame), nullptr, nullptr);
    chooser.addFileType(kListFileType, kListExtension);
    // path is both input and output: it starts as the folder to open and comes back as the chosen
    // file.
    std::string path = TQMidiPrgList::getMidiProgramListsFolder();
    if (!chooser.load(path, kTQFileChooserNoKey) || path == kNoFile)
        return;
    // The undo step goes first; a file that does not load leaves the list and takes the step back.
    takeUndoStep();
    if (storage->midiPrograms.read(path.c_str())) {
        TQBrowserUpdateDisplay(frame);
    } else if (undoManager) {
        undoManager->deleteLastUndoPoint();
    }
}

// Picks the file name and leaves the writing to saveCallback. The size test also turns away an
// empty or one-character path, which cannot name a file to write.
void TQPresetBrowserView::saveProgramList() {
    TQFileChooser chooser(effectOf(frame), nullptr, nullptr);
    chooser.addFileType(kListFileType, kListExtension);
    std::string path = TQMidiPrgList::getMidiProgramListsFolder();
    if (!chooser.save(path, kListFolderKey, "Save File", "Default") || path == kNoFile || path.size() < 2)
        return;
    saveCallback(path);
}

void TQPresetBrowserView::saveCallback(std::string path) {
    if (!storage)
        return;
    // The file carries the name it is saved under; a failed write keeps the old one.
    TQMidiPrgList& list = storage->midiPrograms;
    // Kept because the name has to change before writing, so that it goes into the file, and must
    // be put back if the write fails.
    std::string oldName = list.listName;
    list.listName = getFileNameWithExtension(path);
    // Cleared first so that an error left over from an earlier call is not reported as the cause
    // of this one.
    errno = 0;
    if (list.write(path.c_str()))
        return;
    // The reason is fetched right after the write, before other calls can change errno.
    const std::string reason = TQSaveFailureReason("the file cannot be written");
    list.listName = std::move(oldName);
    TQMSGBOX("saving the program list to %s failed: %s", path.c_str(), reason.c_str());
}

// Loads the current results, in their order, into the slots from 0 up. A record that cannot be
// loaded does not use up a slot: with results 5, 9 and 12 where 9 fails, 5 goes to slot 0 and 12
// to slot 1. Slots beyond the last loaded preset keep what they had.
void TQPresetBrowserView::fillProgramList() {
    if (!storage)
        return;
    takeUndoStep();
    size_t slot = 0;
    for (const uint32_t record : storage->result) {
        // Guards the lookup below against a record number that is past the end of the
        // descriptions.
        if (record >= storage->descriptions.size())
            continue;
        const TQPresetDescription& preset = storage->descriptions[record];
        // The record's own file; never a path relative to the working folder.
        const std::string path = storage->fileOf(preset);
        if (path.empty() || !TQBrowserLoadSlot(storage->midiPrograms.slots[slot], path, preset.name))
            continue;
        // Stops as soon as the last slot is filled, so slot is a valid index each time the loop
        // uses it.
        if (++slot == TQMidiPrgList::kNumSlots)
            break;
    }
}

// A dragged result record takes precedence over a dragged program slot, and a negative number
// means no drag. The label's text is set once, when it appears; later redraws just move it. When
// neither drag is active the label is hidden and the whole view is invalidated to remove its last
// image.
void TQPresetBrowserView::update(CDrawContext* context) {
    const int32_t record = resultList ? resultList->draggedRecord : -1;
    const int32_t draggedSlot = programList ? programList->draggedSlot : -1;
    if (dragLabel && showDragLabel && record >= 0) {
        if (!dragLabel->isVisible()) {
            // A record outside the descriptions still shows a label, but an empty one.
            const bool known = storage && static_cast<size_t>(record) < storage->descriptions.size();
            dragLabel->setVisible(true);
            dragLabel->text = known ? storage->descriptions[static_cast<size_t>(record)].name : std::string();
        }
        moveDragLabel();
    } else if (dragLabel && showDragLabel && draggedSlot >= 0 && draggedSlot < TQMidiPrgList::kNumSlots && storage) {
        if (!dragLabel->isVisible()) {
            dragLabel->setVisible(true);
            dragLabel->text = storage->midiPrograms.slots[static_cast<size_t>(draggedSlot)].name;
        }
        moveDragLabel();
    } else if (dragLabel && dragLabel->isVisible()) {
        dragLabel->setVisible(false);
        if (frame)
            frame->invalidRect(getViewSize());
    }

    CPoint where;
    if (dragLabel && dragLabel->isVisible() && programList && frame && frame->getCurrentMouseLocation(where)) {
        const CRect& r = programList->getViewSize();
        const long rh = TQBrowserRowHeight(this);
        if (where.x >= r.left && where.x <= r.right) {
            for (long k = 0; k < TQPrgChangeList::kSlots; ++k) {
                // Both ends count, and the first match wins, so a shared edge belongs to the upper
                // row. With r.top 100 and rows of 20, y 120 gives row 0 and y 121 gives row 1; if
                // the list is scrolled to first row 5, row 1 is slot 6. A pointer outside the rows
                // leaves dropTarget unchanged.
                if (r.top + k * rh <= where.y && where.y <= r.top + (k + 1) * rh) {
                    programList->dropTarget = static_cast<int32_t>(k + programList->first());
                    break;
                }
            }
        }
    }
    // Drawn last, so the children show the label position and drop target worked out above.
    TQViewContainer::update(context);
}

void TQPresetBrowserView::moveDragLabel() {
    CPoint where;
    if (frame && frame->getCurrentMouseLocation(where))
        setControlPositionAbsolut(where, kTagDragLabel);
    // Marked dirty even if the pointer could not be read, so the view is redrawn and update can
    // move the label again while the drag goes on.
    setDirty(true);
}

// Backspace and Delete empty the selected slot while the program list is visible. The answer is 1
// when a slot was cleared and 0 when the key was not used, which includes an empty slot.
long TQPresetBrowserView::onKeyDown(VstKeyCode& key) {
    if (key.virt != kKeyBackspace && key.virt != kKeyDelete)
        return 0;
    if (!programList || !programList->isVisible() || !storage)
        return 0;
    // The unsigned cast folds two tests into one: a selection of -1 becomes 4294967295 and fails
    // the range check.
    const auto slot = static_cast<uint32_t>(programList->selectedSlot);
    if (slot >= static_cast<uint32_t>(TQMidiPrgList::kNumSlots) || !storage->midiPrograms.slots[slot].isFilled())
        return 0;
    takeUndoStep();
    storage->midiPrograms.clearEntry(static_cast<int>(slot));
    setDirty(true);
    TQBrowserUpdateDisplay(frame);
    return 1;
}

// Answers 1 for any key, including those that onKeyDown declined.
long TQPresetBrowserView::onKeyUp(VstKeyCode&) { return 1; }

// The values are handed to the cloud and not kept here, so a call made before the cloud exists has
// no effect.
void TQPresetBrowserView::setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4) {
    if (tagCloud)
        tagCloud->setFont_Col_Sizes(font, colour, s0, s1, s2, s3, s4);
}
