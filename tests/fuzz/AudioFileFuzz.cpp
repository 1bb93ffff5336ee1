// libFuzzer entry point of the audio-file readers (built by scripts/fuzz; seeded with small WAV,
// AIFF and AIFC files).
#include "fuzz/AudioFileFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audiofuzz::fuzzOne(data, size);
    return 0;
}
