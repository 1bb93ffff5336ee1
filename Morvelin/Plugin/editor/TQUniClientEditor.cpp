/*
 * Builds the editor window on open, keeps it current while it is shown and takes it down on close.
 * Fonts and the timer live as long as the editor object, while the frame, its views and the bitmap
 * reference last from one open to the next close. Host idle calls and the editor's own timer both
 * end in refresh(). Other threads reach the window only through update(), which leaves an atomic
 * request behind. Movers belong to the engine, so the editor only lists them and empties their
 * control lists before the views are deleted.
 */
#include "Plugin/editor/TQUniClientEditor.h"

#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/state/TQUniClient.h"
#include <cstdio>

#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQTextHelpers.h"
#include "gui/TQControl.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQPictureFont.h"
#include "gui/TQViewContainer.h"
#include "plugin/TQPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"

using VSTGUI::CBitmap;
using VSTGUI::CFontDesc;

namespace {

// Row i becomes fonts[i], which getFont(i) hands out, so the order of the rows matters: getFont(4)
// is TealFont-Bold at size 20. Inserting a row in the middle would shift the fonts of all later
// indexes.
struct FontRow {
    const char* family;
    long size;
};

// clang-format off
constexpr FontRow kFontRows[TQUniClientEditor::kFonts] = {
    {"TealFont-Medium", 12}, {"TealFont-Regular", 40}, {"TealFont-Medium", 38}, {"TealFont-Regular", 44},
    {"TealFont-Bold", 20},   {"TealFont-Regular", 38}, {"TealFont-Medium", 26}, {"TealFont-Medium", 30},
    {"TealFont-Bold", 30},   {"TealFont-Medium", 29},  {"TealFont-Medium", 25}, {"TealFont-Bold", 26},
    {"TealFont-Regular", 20},
};
// clang-format on

constexpr int kBackgroundBitmap = 1000;

}  // namespace

TQUniClientEditor::TQUniClientEditor(AudioEffect* effect, bool ownTimer)
    : TQEditorBase(effect), engine(dynamic_cast<TQUniClient*>(effect)), ownTimerRequested(ownTimer),
      guiTimer(nullptr, 100) {
    guiTimer.setReceiverAndTime(this, 25);

    rect.top = 0;
    rect.left = 0;
    cursorResetCount = 0;

    resizeHelper.enabled = VSTGUI::CFrame::isZoomSupported();
    resizeHelper.setOriginalWidthHeight(kDesignWidth, kDesignHeight);
    // The scaled size is derived from the design size, so setOriginalWidthHeight() has to run
    // first.
    rect.right = static_cast<short>(resizeHelper.getScaledWidth());
    rect.bottom = static_cast<short>(resizeHelper.getScaledHeight());
    if (auto* plugin = dynamic_cast<TQPluginBase*>(effect);
        plugin && plugin->getHostVendorCode() == kTQHostNativeInstruments)
        resizeHelper.adaptToHost = true;

    for (int i = 0; i < kFonts; ++i)
        fonts[i] = new CFontDesc(kFontRows[i].family, kFontRows[i].size, 0);

    visibleKeyMask[0] = 1;
    visibleKeyMask[1] = visibleKeyMask[2] = visibleKeyMask[3] = 0;

    // The timer starts last, when the fonts and the key mask are ready, because each tick runs a
    // refresh on this object. If neither the caller nor the library asks for it, the refresh
    // depends on the host's idle calls.
    ownTimerWanted = TQLIB::needsOwnTimer();
    if (ownTimerRequested || ownTimerWanted)
        guiTimer.start();
}

TQUniClientEditor::~TQUniClientEditor() {
    // Fonts are reference counted, so the editor gives up only its own share; the picture fonts
    // are deleted directly.
    for (CFontDesc*& font : fonts) {
        if (font)
            font->forget();
        font = nullptr;
    }
    for (TQPictureFont*& pictureFont : pictureFonts) {
        delete pictureFont;
        pictureFont = nullptr;
    }
    guiTimer.stop();
}

bool TQUniClientEditor::open(void* parentView, void* windowController) {
    if (opened)
        return true;
    {
        // A content folder still in the cloud: say so, then build as usual.
        char contentPath[1024] = {};
        TQRegistry settings("Morvelin");
        settings.getkeyvalue("contentpath", contentPath, sizeof contentPath);
        if (VSTGUI::CFrame::needsDownloadFromCloud(contentPath)) {
            char notice[1024] = {};
            std::snprintf(notice, sizeof notice,
                          "Please download the content of %s in your Documents / iCloud folder and restart the "
                          "plug-in.",
                          "Morvelin");
            MBREAKT(notice);
        }
    }
    // Has to precede the build: getBmp() returns null until the set is loaded, and the frame would
    // then get no background and turn transparent.
    TQBitmapFactory::addRef();
    opened = true;
    AEffGUIEditor::open(parentView, windowController);

    tqFrame = new TQFrame(VSTGUI::CRect{0, 0, kDesignWidth, kDesignHeight}, parentView, this, windowController);
    // Both pointers name the same object. close() deletes it once, through frame, and then clears
    // both.
    frame = tqFrame;
    tqFrame->effect = getEffect();
    tqFrame->bitmapSet = TQBitmapFactory::table();
    tqFrame->clock = getCurrentMilliSecond();
    tqFrame->useOffscreen(true);
    CBitmap* background = getBmp(kBackgroundBitmap);
    if (background && background->isLoaded())
        tqFrame->setBackground(background);
    else
        tqFrame->setTransparency(true);
    tqFrame->defaultFontSize = 10;

    // The MIDI-learn pop-up, the frame's first child.
    learnPopup = new TQOptionMenu(VSTGUI::CRect{0, 0, 0, 0}, this, kLearnPopupTag, tqFrame, nullptr, 1);
    learnPopup->addEntry("midi Learn", 0);
    learnPopup->addEntry("clear", 1);
    tqFrame->addView(learnPopup, false);

    buildViews();
    tqFrame->initLayerZPositions();
    tqFrame->setDirty(true);
    startRefreshClock();
    // One refresh before the window can be painted or clicked: the movers show only the page
    // the engine is on, not every panel stacked as they are built.
    refresh();

    // Raised only when the tree is complete and refreshed once. Until then update() counts its
    // calls but requests no redraw.
    shown.store(true, std::memory_order_release);
    if (openFlag)
        openFlag->store(true, std::memory_order_release);
    return true;
}

void TQUniClientEditor::close() {
    // A close without an open would release a reference on the bitmap set that was never taken.
    if (!opened)
        return;
    opened = false;
    shown.store(false, std::memory_order_release);
    // Drops a request still pending, so that it does not carry over to the next opening.
    redrawRequested.store(false, std::memory_order_release);
    if (openFlag)
        openFlag->store(false, std::memory_order_release);

    // The movers belong to the engine and outlive the view tree: they must not keep its controls.
    for (TQControlMover* mover : movers)
        mover->controls.clear();

    for (int i = 1; i >= 0; --i) {
        if (VSTGUI::CView* popup = popups[i]) {
            popup->looseFocus();
            delete popup;
            popups[i] = nullptr;
        }
    }

    if (frame) {
        // The modal control is released while it still exists; deleting the frame takes the view
        // tree with it.
        if (tqFrame && tqFrame->getModalControl())
            tqFrame->getModalControl()->looseFocus();
        if (tqFrame)
            tqFrame->setModalControl(nullptr);
        delete frame;
    }
    frame = nullptr;
    tqFrame = nullptr;
    // Views of the deleted tree.
    learnPopup = nullptr;
    learnMenu = nullptr;
    presetMenu = nullptr;
    for (TQOptionMenu*& menu : optionMenus)
        menu = nullptr;
    for (TQViewContainer*& box : containers)
        box = nullptr;
    viewLayers.clear();
    for (TQKnob*& knob : knobs)
        knob = nullptr;

    // Comes after the frame is deleted, since the last release frees bitmaps that its views draw.
    TQBitmapFactory::remRef();
    presetMenus.clear();
    AEffGUIEditor::close();
}

void TQUniClientEditor::idle() { refresh(); }

CBitmap* TQUniClientEditor::getBmp(int id) const { return TQBitmapFactory::getBmp(id); }

void TQUniClientEditor::update() {
    // Relaxed order is enough for a plain counter; the request below uses release order to pair
    // with the acquiring read in refreshPending().
    updates.fetch_add(1, std::memory_order_relaxed);
    if (shown.load(std::memory_order_acquire))
        redrawRequested.store(true, std::memory_order_release);
}

bool TQUniClientEditor::onTimer() {
    idle();
    return true;
}

// The list is not emptied by close(), so a mover registered again at the next opening is found
// here and not entered twice, which would make forceUpdateCtrlManager() update it twice.
void TQUniClientEditor::addCtrlManagerIfNotThere(TQControlMover* mover) {
    for (TQControlMover* known : movers)
        if (known == mover)
            return;
    movers.push_back(mover);
}

// Empties each mover's controls but keeps the movers listed.
void TQUniClientEditor::clearCtrlManager() {
    for (TQControlMover* mover : movers)
        mover->controls.clear();
}

void TQUniClientEditor::forceUpdateCtrlManager() {
    for (TQControlMover* mover : movers)
        mover->forceUpdate();
}
