// The editor's labels.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildLabels(TQEditorBuild&) {}
