#pragma once
// The preset browser panel: a container over the preset database that holds the browser's
// controls. Its children read the values they share from its fields (row height, sort mode, style
// flags, the undo manager) and reach their siblings through its pointers.
#include <cstdint>

#include "gui/TQViewContainer.h"
#include "vstgui/CControlListener.h"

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

    // With build false the panel stays empty: its owner adds the controls and fills the pointers.
    TQPresetBrowserView(VSTGUI::CRect rect, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                        TQPresetStorage* storage, bool build);

    // Every control inside the panel reports here; each report redraws the result list and the panel.
    void valueChanged(VSTGUI::CControl* control) override;
    virtual void doSetup() {}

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
};
