// The editor window's build sequence after the frame exists: the containers, the class blocks,
// and the closing phase that attaches the queued views layer by layer and wires the movers.
#include <cstdint>

#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"
#include "gui/TQColours.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;
using VSTGUI::CView;

namespace {

constexpr unsigned char kPalette[TQEditorBuild::kPaletteSize][4] = {
    {230, 230, 230, 255}, {136, 136, 138, 255}, {160, 173, 169, 255}, {84, 118, 218, 255},
    {80, 174, 204, 255},  {192, 154, 94, 255},  {209, 94, 118, 255},  {187, 100, 182, 255},
    {0, 0, 0, 255},       {131, 131, 133, 255}, {30, 30, 33, 255},    {125, 125, 126, 255},
    {127, 150, 152, 255}, {162, 162, 162, 255}, {143, 144, 142, 255}, {199, 199, 198, 255},
    {222, 135, 98, 255},  {209, 217, 123, 255}, {73, 179, 142, 255},  {131, 131, 136, 255},
};

}  // namespace

// Parent 0 means the frame itself. Other numbers are looked up at once, and a view whose container
// is not found is not queued, so a container has to be built before the views that name it.
void TQUniClientEditor::queue(TQEditorBuild& build, CView* view, int parent, int layer) {
    if (!view || layer < 0 || layer >= TQEditorBuild::kLayers)
        return;
    if (parent == 0) {
        build.frameQueues[layer].push_back(view);
        return;
    }
    if (TQViewContainer* owner = container(parent))
        build.containerQueues[layer].push_back({owner, view});
}

// The control receives a pointer to the editor's own mask words, not a copy, so later setBit calls
// reach it without a new set-up, and it must not outlive the editor. Key 0 starts out set, because
// the mask's first word begins as 1.
void TQUniClientEditor::commonSetup(TQControl* control, int key) {
    if (!control)
        return;
    control->visibilityMask = visibleKeyMask;
    control->visibilityBit = key;
}

void TQUniClientEditor::addToFrameNow(CView* view) {
    if (tqFrame && view)
        tqFrame->addView(view, false);
}

// The build object lives only for this call: the queues, palette and learn list are filled by the
// build steps and used up before it ends. The frame must already exist, since it is used here
// without a test.
void TQUniClientEditor::buildViews() {
    TQEditorBuild build;
    // Movers registered by an earlier open still name the views that close deleted.
    clearCtrlManager();
    for (int i = 0; i < TQEditorBuild::kPaletteSize; ++i)
        build.palette[i] = charToCol(kPalette[i][0], kPalette[i][1], kPalette[i][2], kPalette[i][3]);
    tqFrame->defaultFont = fonts[0];

    // Containers come first because queue() resolves parent numbers immediately.
    buildContainers(build);
    buildImages(build);
    buildKnobs(build);
    buildDisplays(build);
    buildButtons(build);
    buildMenuRun(build);
    buildMouseAreas(build);
    buildLinkSpritesXY(build);
    buildPresetMenu(build);
    buildLabels(build);

    rewirePresetButtons(build);
    pushPanelParameters();
    tqFrame->infoShowDelay = 2;
    tqFrame->infoHideDelay = 5;
    wireTouchCells(build);
    registerMovers();
    // Queued views get their parents only here, so the layer number decides the order of adding
    // first, and the order of the build calls only within one layer.
    attachQueued(build);
    forceUpdateCtrlManager();
    attachLearnMenu(build);
}

void TQUniClientEditor::buildContainers(TQEditorBuild& build) {
    for (const TQEditorContainerRow& row : kTQEditorContainerRows) {
        const CRect rect{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom};
        auto* box = new TQViewContainer(rect, this, row.tag, tqFrame);
        containers[row.number] = box;
        if (row.background) {
            // Background bitmaps are numbered from 1000 by their row: row 12 is asked for as 1012.
            VSTGUI::CBitmap* bitmap = getBmp(1000 + tqbitmaps::rowOf(row.background));
            box->setBackground(bitmap);
            box->style = kTQStyleBitmap;
        }
        queue(build, box, row.parent, row.layer);
    }
}

// Fills the containers before the frame, each time from layer 0 upwards.
void TQUniClientEditor::attachQueued(TQEditorBuild& build) {
    for (auto& layer : build.containerQueues)
        for (const TQEditorBuild::Record& record : layer) {
            const CRect& r = record.view->getViewSize();
            // Only views that are TQControls are added to a container. The place comes from the
            // view's own rectangle, cut to whole numbers: the manual link queued for container 107
            // goes in at 258, 912.
            auto* control = dynamic_cast<TQControl*>(record.view);
            if (control)
                record.parent->addControl(control, static_cast<int32_t>(r.left), static_cast<int32_t>(r.top));
        }
    CView* firstOfTop = nullptr;
    for (int layer = 0; layer < TQEditorBuild::kLayers; ++layer)
        for (CView* view : build.frameQueues[layer]) {
            if (layer == TQEditorBuild::kLayers - 1 && !firstOfTop)
                firstOfTop = view;
            tqFrame->addView(view, false);
        }
    // Receives the first view queued for the highest layer, or null when that layer is empty.
    tqFrame->setTopView(firstOfTop);
}

// The engine values whose set-up reaches the editor: the window shapes, Enhance, the filter
// radio and the panel switch.
void TQUniClientEditor::pushPanelParameters() {}

void TQUniClientEditor::registerMovers() {}

void TQUniClientEditor::attachLearnMenu(TQEditorBuild& build) {
    if (!learnMenu)
        return;
    // Every control in the list is given the same menu object, which is hidden afterwards.
    for (TQControl* control : build.learnList)
        control->addMenu(learnMenu);
    learnMenu->setVisible(false);
}
