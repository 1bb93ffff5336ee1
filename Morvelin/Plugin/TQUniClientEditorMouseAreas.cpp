// The editor's mouse areas.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildMouseAreas(TQEditorBuild&) {}
