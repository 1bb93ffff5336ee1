// The editor's manual link, sprite views and XY view.
#include "Plugin/TQUniClientEditor.h"
#include "Plugin/TQUniClientEditorLayout.h"

void TQUniClientEditor::buildLinkSpritesXY(TQEditorBuild&) {}
