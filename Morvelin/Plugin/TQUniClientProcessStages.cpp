// Stages of the block that are not in place yet. Each does the neutral thing: no event
// handling, no detection, no modulation (destinations equal the knobs), unit grain rates, grains
// starting at the start of the recording, an effect chain that passes its input.
#include <algorithm>

#include "Plugin/TQUniClient.h"


void TQUniClient::detectorControl() {}

void TQUniClient::detectorAudio() {}

void TQUniClient::modulationControl() {}

// The destination values D0..D11: the main knobs (host parameters 4 to 15), clamped to 0..1.
void TQUniClient::orbiterControl() {
    for (int k = 0; k < 12; ++k)
        grains.destinations[k] = std::clamp(state.grainParams.destinations[k].value, 0.0f, 1.0f);
}

void TQUniClient::grainAssign() { grains.panCentreTarget = 0.0f; }

void TQUniClient::grainPitch() {
    for (float& r : grains.rate)
        r = 1.0f;
}

void TQUniClient::grainPositions() {
    for (float& s : grains.startCandidate)
        s = 0.0f;
}

void TQUniClient::effectControl() { mix.reverbAddTarget = 0.0f; }

void TQUniClient::effectAudio(float& /*left*/, float& /*right*/) {
    proc.reverbL = 0.0f;
    proc.reverbR = 0.0f;
}
