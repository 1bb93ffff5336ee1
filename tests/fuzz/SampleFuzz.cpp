// libFuzzer entry point of the older audio-file reader and the sample-data record reader (built by
// scripts/fuzz; seeded with small WAV and AIFF files and records).
#include "fuzz/SampleFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    samplefuzz::fuzzOne(data, size);
    return 0;
}
