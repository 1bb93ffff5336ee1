// The editor's keys, the manual and the editor-side host operations.
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "gui/TQControl.h"
#include "gui/TQOptionMenu.h"
#include "vstgui/CView.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace {

// The answer is yes only when the lookup succeeds and the value is nonzero. A failed lookup counts
// as no, whatever it left in the variable.
bool resaveAllowed() {
    int on = 0;
    return getkeyvalue("resaveallpresets", &on) && on != 0;
}

}  // namespace

// F2 is tested before the grab flag, so it randomizes even while all other keys are left to
// someone else. Returning true reports the key as used.
bool TQUniClientEditor::onKeyDown(VstKeyCode& key) {
    if (key.virt == kVirtF2) {
        engine->randomize();
        return true;
    }
    if (allKeysGrabbed)
        return false;
    // The four arrow codes are consecutive, so one range test covers them. They are claimed here
    // so that neither the base class nor the popup sees the press; onKeyUp does the stepping.
    if (key.virt >= kVirtLeft && key.virt <= kVirtDown)
        return true;  // acts on the release
    if (AEffGUIEditor::onKeyDown(key))
        return true;
    // The popup gets a key only after the base class has declined it, and only while it is on
    // screen.
    if (VSTGUI::CView* popup = popups[0]; popup && popup->isVisible())
        return popup->onKeyDown(key) != 0;
    return false;
}

void TQUniClientEditor::stepProgram(int by) {
    // The undo step is taken before the program changes, so it holds the state being left.
    engine->undoManager.createUndo();
    // The engine's setProgram decides what a number outside the programs does.
    engine->setProgram(engine->getProgram() + by);
    engine->updateDisplay();
    // Runs after setProgram because the caption has to follow the program the engine settled on,
    // which need not be the number asked for.
    takePresetCaption();
}

bool TQUniClientEditor::onKeyUp(VstKeyCode& key) {
    if (allKeysGrabbed)
        return false;
    switch (key.virt) {
    case kVirtLeft:
    case kVirtUp: stepProgram(-1); return true;
    case kVirtRight:
    case kVirtDown: stepProgram(1); return true;
    default: break;
    }
    // The conditions run from left to right: the setting is read only for this key, the question
    // appears only when the setting allows it, and the resave starts only on OK.
    if (key.virt == kVirtInsert && resaveAllowed() && TQMSGBOXOKAY("resaving all presets ?"))
        engine->__TQChunk2TQChunk();
    if (key.virt == kVirtPageDown && resaveAllowed() && TQMSGBOXOKAY("check layer 1 tqde"))
        engine->__TQChunk2TQChunkLayer1();
    if (allKeysGrabbed)
        return false;
    return AEffGUIEditor::onKeyUp(key);
}

bool TQUniClientEditor::openHelp() { return VSTGUI::openMacManual(TQLIB::getApplicationName()); }

// At once on the main thread; a host that asks on another thread has the step taken there.
void TQUniClientEditor::hostUndo() { engine->undoManager.requestUndo(); }

void TQUniClientEditor::hostRedo() { engine->undoManager.requestRedo(); }

void TQUniClientEditor::openAbout() {
    if (aboutFlag)
        *aboutFlag = 1.0f;
    if (aboutView)
        aboutView->showModal(TQModalMode(3), nullptr, 0, nullptr, false);
}

// Layer 0 is the only one with menus to refresh; any other layer returns without scanning.
void TQUniClientEditor::rescanSnapLayer(unsigned layer, const char* extension) {
    if (layer != 0)
        return;
    for (TQOptionMenu* m : presetMenus)
        if (m)
            m->ScanFolder(nullptr, extension, -1, true);
}
