// Stages of the block that are not in place yet. Each does the neutral thing: no event
// handling, no modulation sources, no orbiter field, an effect chain that passes its input, no
// editor data.
#include <algorithm>

#include "Plugin/TQUniClient.h"


void TQUniClient::orbiterControl() {}

void TQUniClient::effectControl() { mix.reverbAddTarget = 0.0f; }

void TQUniClient::effectAudio(float& /*left*/, float& /*right*/) {
    proc.reverbL = 0.0f;
    proc.reverbR = 0.0f;
}

void TQUniClient::editorControl() {}

void TQUniClient::editorAudio() {}
