// The editor's images: created, bound to their engine cells and queued.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildImages(TQEditorBuild&) {}
