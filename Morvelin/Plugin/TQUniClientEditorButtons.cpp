// The editor's buttons.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

// Adds nothing to the build's queues.
void TQUniClientEditor::buildButtons(TQEditorBuild&) {}

// Leaves the queues unchanged when buildMenuRun calls it.
void TQUniClientEditor::buildButton(TQEditorBuild&, int) {}
