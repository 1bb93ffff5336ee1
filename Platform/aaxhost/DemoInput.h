#pragma once
// The built-in demo input: a short synthesized phrase, so that a render needs no files.
#include "Platform/aaxhost/AudioFile.h"

namespace platform::aaxhost {

// Eight plucked notes of half a second each, then a held chord fading out: 6 s in all.
// Deterministic; peak below 0.6.
AudioBuffer makeDemoInput(double sampleRate, int channels);

}  // namespace platform::aaxhost
