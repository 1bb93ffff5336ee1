// Stages of the block that are not in place yet. Each does the neutral thing: no event
// handling, no editor data.
#include <algorithm>

#include "Plugin/TQUniClient.h"


void TQUniClient::editorControl() {}

void TQUniClient::editorAudio() {}
