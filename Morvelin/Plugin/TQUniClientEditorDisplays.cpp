// The editor's displays, and the touch cells of the name/value displays.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildDisplays(TQEditorBuild&) {}

void TQUniClientEditor::wireTouchCells(TQEditorBuild&) {}
