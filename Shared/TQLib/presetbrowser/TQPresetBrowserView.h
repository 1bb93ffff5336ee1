#pragma once
// The preset browser panel: a container over the preset database that holds the browser's
// controls. Its children read the values they share from its fields (row height, sort mode, style
// flags, the undo manager) and reach their siblings through its pointers. The panel dispatches the
// tags of every control inside it, keeps the sort order, loads and saves the program list's files,
// fills the program list from the result, and lets Backspace and Delete empty a program slot.
#include <cstdint>
#include <string>

#include "gui/TQViewContainer.h"
#include "vstgui/CColor.h"
#include "vstgui/CControlListener.h"

namespace VSTGUI {
class CFontDesc;
}

class TQDisplay;
class TQPresetDescriptionScreen;
class TQPresetResultList;
class TQPresetStorage;
class TQPresetTagCloud;
class TQPrgChangeList;
class TQScrollbarX;
class TQSmartListView;
class TQUndoManager;

class TQPresetBrowserView : public TQViewContainer, public VSTGUI::CControlListener {
public:
    static constexpr int64_t kDefaultRowHeight = 14;

    // The tags of the controls inside the panel. The owner builds the ones marked so; the panel
    // looks them up and skips those that are missing.
    enum Tag : int {
        kTagOwner = 0,  // owner
        kTagResultList = 1,
        kTagResultScrollbar = 2,
        kTagSortName = 3,    // owner
        kTagSortAuthor = 4,  // owner
        kTagSortRating = 5,  // owner
        kTagProgramList = 6,
        kTagPrgListButton = 8,
        kTagLoadList = 9,   // owner
        kTagSaveList = 10,  // owner
        kTagFillList = 12,  // owner
        kTagTagList = 13,   // owner
        kTagCloud = 14,
        kTagCloudScrollbar = 15,
        kTagCloudView = 16,    // owner
        kTagTagsView = 17,     // owner
        kTagAuthorsView = 18,  // owner
        kTagFoldersView = 19,  // owner
        kTagReset = 20,        // owner
        kTagDragLabel = 22,
        kTagClose = 23,
    };
    // The virtual key codes that empty the selected program slot.
    static constexpr uint8_t kKeyBackspace = 1;
    static constexpr uint8_t kKeyDelete = 22;

    // With build true the panel builds its children (result list, cloud, description screen,
    // program list, their scroll bars, the CLOSE and PrgList buttons and the drag label); with
    // build false it stays empty: its owner adds the controls and fills the pointers.
    TQPresetBrowserView(VSTGUI::CRect rect, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                        TQPresetStorage* storage, bool build);

    // Every control inside the panel reports here; each report ends with the result list and the
    // panel redrawn.
    void valueChanged(VSTGUI::CControl* control) override;
    // The cloud's font mode: the font at five level sizes (s0 also the font size), no picture fonts.
    virtual void setFont_Col_Sizes(VSTGUI::CFontDesc* font, VSTGUI::CColor colour, int s0, int s1, int s2, int s3,
                                   int s4);
    // Re-derives the cloud (or the tag list while the cloud is hidden) and loads every child bitmap.
    virtual void rebuild();
    virtual void doSetup() {}

    // The drag label and the program list's drop target follow the mouse while a preset or a slot
    // is dragged.
    void update(VSTGUI::CDrawContext* context) override;
    // Backspace and Delete empty the program list's selected slot (1); anything else is 0.
    long onKeyDown(VstKeyCode& key) override;
    // Always 1.
    long onKeyUp(VstKeyCode& key) override;

    // No tag or author selected, every word of the cloud active again.
    void resetFilter();
    // Writes the program list as a "tqmp" file named after path. A file that cannot be written
    // leaves the list's name as it was and is told in a notice with the path and the reason.
    void saveCallback(std::string path);

    TQPresetStorage* storage;
    TQPresetResultList* resultList = nullptr;
    TQPresetTagCloud* tagCloud = nullptr;
    TQPresetDescriptionScreen* descriptionScreen = nullptr;
    TQSmartListView* tagList = nullptr;  // set by the owner, which adds it with tag 13
    TQPrgChangeList* programList = nullptr;
    TQUndoManager* undoManager = nullptr;  // null: no undo steps
    TQDisplay* dragLabel = nullptr;
    TQScrollbarX* resultScrollbar = nullptr;
    int32_t lastAction = 0;    // 1 after tag 0, 2 after the result list reported a choice
    int32_t chosenRecord = 0;  // the record the result list reported last
    int32_t sortMode = 0;      // 0 name, 1 author, 2 rating
    int64_t rowHeight = kDefaultRowHeight;
    int32_t textYOffset = 0;  // of the tag list's rows
    int32_t panelStyle = 0;   // 1: a double click in the result list chooses and hides the panel
    bool markEdits = true;
    bool showDragLabel = false;

private:
    void build();
    // The tag list: the control with tag 13, else the owner's pointer.
    TQSmartListView* findTagList() const;
    void setControlValue(int tag, float value);
    void showControl(int tag, bool show);
    void sortBy(int32_t mode);
    void showCloud();
    void showTagList(int32_t mode);
    void loadProgramList();
    void saveProgramList();
    void fillProgramList();
    void takeUndoStep();
    void moveDragLabel();
};
