// The editor's option menus, the MIDI-learn menu and the preset menu.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildMenuRun(TQEditorBuild& build) {
    buildRadioMatrix(build, 320);
    buildRadioMatrix(build, 321);
    buildButton(build, 63);
    buildRadioMatrix(build, 331);
    buildButton(build, 332);
}

void TQUniClientEditor::buildPresetMenu(TQEditorBuild&) {}

void TQUniClientEditor::rewirePresetButtons(TQEditorBuild&) {}
