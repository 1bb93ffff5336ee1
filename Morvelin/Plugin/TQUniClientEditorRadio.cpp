// The editor's radio matrices.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildRadioMatrix(TQEditorBuild&, int) {}
