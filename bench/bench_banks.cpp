// Scan of a preset root: 8 banks of 64 presets of 2000 cells each, written once into a temp folder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/TQChunkBank.h"

namespace {

std::string makeTree() {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("tq-bench-banks-" + std::to_string(::getpid()));
    if (fs::exists(root))
        return root.string() + "/";
    std::string preset;
    auto cell = [&](uint32_t v) {
        // Appends the lowest byte first whatever the machine's byte order: 2000 (0x7d0) becomes d0
        // 07 00 00.
        for (int i = 0; i < 4; ++i)
            preset += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const uint32_t cells = 2000;
    // Nine leading cells; the first holds the total cell count and the last the same 210920 that
    // BM_BankScan gives the manager.
    for (uint32_t v : {cells, 9u, 0x42f00000u, 0x472c4400u, 26101977u, 1u, 2u, 9u, 210920u})
        cell(v);
    // The nine cells take 36 bytes, so 1991 zero cells follow to reach 8000 bytes.
    while (preset.size() < cells * 4)
        cell(0);
    for (int b = 0; b < 8; ++b) {
        fs::path bank = root / ("Bank " + std::to_string(b));
        fs::create_directories(bank);
        for (int p = 0; p < 64; ++p)
            std::ofstream(bank / ("Preset " + std::to_string(p) + ".tqpe"), std::ios::binary) << preset;
    }
    return root.string() + "/";
}

void BM_BankScan(benchmark::State& state) {
    // Writing the 512 files happens before the loop and so stays out of the timing.
    std::string root = makeTree();
    TQChunkBankManager manager("tqpe", 2, 210920);
    for (auto _ : state) {
        manager.scanFolder(root.data(), true);
        benchmark::DoNotOptimize(manager.getByteSize());
    }
    // Drops the slash makeTree appended, leaving the path of the folder itself.
    std::filesystem::remove_all(root.substr(0, root.size() - 1));
}
BENCHMARK(BM_BankScan)->Unit(benchmark::kMillisecond);

}  // namespace
