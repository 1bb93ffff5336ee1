// The editor's knobs.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildKnobs(TQEditorBuild&) {}
