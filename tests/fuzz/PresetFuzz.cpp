// libFuzzer entry point of the engine's preset reader: each input is loaded as a host chunk and as a
// preset file into one engine. Built with -DTQ_FUZZ=ON by clang (target preset_fuzz); seed it with
// saved presets (`mvl-preset save`).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Plugin/TQUniClient.h"
#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"

namespace {

class Silent : public platform::notify::Backend {
public:
    int show(const platform::notify::Call&) override { return 0; }
};

VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient* engine = nullptr;
std::string filePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Silent silent;
    platform::notify::setBackend(&silent);
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    engine = new TQUniClient(silentHost, 1, false);
    char dir[] = "/tmp/presetfuzzXXXXXX";
    if (mkdtemp(dir))
        filePath = std::string(dir) + "/input.tqpe";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    engine->setChunk(bytes.data(), static_cast<int>(bytes.size()), false);
    if (!filePath.empty()) {
        if (std::FILE* f = std::fopen(filePath.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            engine->loadPresetFile(filePath.c_str(), 0, true);
        }
    }
    if (engine->engineLock.load() != 0 || engine->loadGuard.load())
        std::abort();
    return 0;
}
