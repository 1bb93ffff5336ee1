// libFuzzer entry point of the engine's preset reader: each input is loaded as a host chunk and as
// a preset file into one engine, and after each load that is accepted the engine plays a few
// blocks; a sample that is not finite, or a block the engine had to silence, is a fault.
// Built with clang and -DTQ_FUZZ=ON (target preset_fuzz), run by scripts/fuzz.
//
// With PRESET_FUZZ_SEEDS=<folder> set, the program writes its seeds there and exits: the preset
// named by PRESET_FUZZ_DEMO (the demo preset), a saved session of an engine that has played, and
// mutations of both (records that are not finite or far out of range, cut short).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "support/EngineHost.h"

namespace {

class Silent : public platform::notify::Backend {
public:
    int show(const platform::notify::Call&) override { return 0; }
};

constexpr int kBlocks = 4;
constexpr int kFrames = 256;

TQUniClient* engine = nullptr;
std::string filePath;
float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];

// A few blocks of a quiet noise; aborts on output that is not finite or on a silenced block.
void play() {
    uint32_t seed = 12345;
    const uint32_t before = engine->nonFiniteBlocks.load();
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = inR[i] = 0.25f * ((float)(seed >> 9) * (1.0f / 4194304.0f) - 1.0f);
        }
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        engine->processReplacing(in, out, kFrames);
        for (int i = 0; i < kFrames; ++i)
            if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) {
                std::fprintf(stderr, "preset_fuzz: output sample %d of block %d is not finite\n", i, b);
                std::abort();
            }
    }
    if (engine->nonFiniteBlocks.load() != before) {
        std::fprintf(stderr, "preset_fuzz: the engine silenced a block whose output was not finite\n");
        std::abort();
    }
}

std::vector<unsigned char> readFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

int32_t cellAt(const std::vector<unsigned char>& b, size_t i) {
    int32_t v;
    std::memcpy(&v, b.data() + i * 4, 4);
    return v;
}

// Replaces every value of the records (value records and the values of array records) with
// values from the list in turn.
std::vector<unsigned char> withRecords(std::vector<unsigned char> b, const std::vector<float>& values) {
    size_t n = 0;
    for (size_t i = 9; i + 1 < b.size() / 4 && cellAt(b, i) != -1;) {
        const int32_t cells = cellAt(b, i + 1);
        if (cells <= 0 || i + 2 + (size_t)cells > b.size() / 4)
            break;
        for (int32_t k = cells > 1 ? 2 : 0; k < cells; ++k) {
            const float v = values[n++ % values.size()];
            std::memcpy(b.data() + (i + 2 + (size_t)k) * 4, &v, 4);
        }
        i += 2 + (size_t)cells;
    }
    return b;
}

void writeSeeds(const std::string& dir, const char* demoPath) {
    std::vector<std::vector<unsigned char>> chunks;
    if (demoPath) {
        const auto demo = readFile(demoPath);
        if (!demo.empty())
            chunks.push_back(demo);
    }
    // A session of an engine that has recorded, played notes and moved a few parameters.
    if (!chunks.empty())
        engine->setChunk(chunks[0].data(), (int)chunks[0].size(), false);
    const int ids[] = {0, 4, 6, 10, 14, 15, 53, 54, 57, 58, 323};
    const float values[] = {0.8f, 0.6f, 0.3f, 0.7f, 0.9f, 0.8f, 0.4f, 0.9f, 0.95f, 1.0f, 4.0f};
    for (size_t k = 0; k < sizeof ids / sizeof ids[0]; ++k)
        engine->setParameter(ids[k], values[k]);
    for (int note = 0; note < 8; ++note) {
        engine->sendmiditovst(0x90, 0, (char)(30 + 5 * note), 100, 0);
        play();
        engine->sendmiditovst(0x80, 0, (char)(30 + 5 * note), 0, 0);
    }
    void* data = nullptr;
    const int n = engine->getChunk(&data, false);
    if (n > 0 && data)
        chunks.emplace_back(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + n);

    int written = 0;
    auto put = [&](const std::vector<unsigned char>& bytes) {
        writeFile(dir + "/seed" + std::to_string(written++), bytes);
    };
    const float nan = std::nanf("");
    for (const auto& c : chunks) {
        put(c);
        put(withRecords(c, {nan}));
        put(withRecords(c, {INFINITY, -INFINITY, 1e30f, -1e30f, 2.0f, -1.0f}));
        put(withRecords(c, {0.5f, nan, 7.0f, 1e-40f}));
        put(std::vector<unsigned char>(c.begin(), c.begin() + (std::ptrdiff_t)(c.size() / 2)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Silent silent;
    platform::notify::setBackend(&silent);
    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app);
    TQUniClient::seedOverride = 2024u;
    engine = tqtest::newEngine().release();
    // A low rate keeps the buffers that every load clears small.
    engine->setSampleRate(22050.0f);
    engine->setBlockSize(kFrames);
    engine->resume();
    if (const char* dir = std::getenv("PRESET_FUZZ_SEEDS")) {
        writeSeeds(dir, std::getenv("PRESET_FUZZ_DEMO"));
        std::exit(0);
    }
    char dir[] = "/tmp/presetfuzzXXXXXX";
    if (mkdtemp(dir))
        filePath = std::string(dir) + "/input.tqpe";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (engine->setChunk(bytes.data(), static_cast<int>(bytes.size()), false))
        play();
    if (!filePath.empty()) {
        if (std::FILE* f = std::fopen(filePath.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            if (engine->loadPresetFile(filePath.c_str(), 0, true))
                play();
        }
    }
    if (engine->engineLock.load() != 0 || engine->loadGuard.load())
        std::abort();
    return 0;
}
