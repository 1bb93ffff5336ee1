// libFuzzer entry point of the chunk readers (built by scripts/fuzz).
#include "fuzz/ChunkFuzzHarness.h"

#include "foundation/TQLIB.h"
#include "Platform/notify/Notify.h"

namespace {

// Messages about foreign files are expected here; they are neither shown nor kept.
class Silent : public platform::notify::Backend {
public:
    int show(const platform::notify::Call&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Silent silent;
    platform::notify::setBackend(&silent);
    TQLIB::setPresetVersion(9);
    TQLIB::setApplicationName("Morvelin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return chunkfuzz::fuzzOne(data, size); }
