// Stages of the block that are not in place yet. Each does the neutral thing: no event
// handling, an effect chain that passes its input.
#include <algorithm>

#include "Plugin/TQUniClient.h"

void TQUniClient::effectControl() { mix.reverbAddTarget = 0.0f; }

void TQUniClient::effectAudio(float& /*left*/, float& /*right*/) {
    proc.reverbL = 0.0f;
    proc.reverbR = 0.0f;
}
