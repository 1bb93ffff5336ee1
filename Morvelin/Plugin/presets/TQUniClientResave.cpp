// The preset re-save tool: walks the preset root (each bank folder, then the root's own files),
// loads every preset file and writes it back in the current format with the tempo it carried.
// A second walk only checks the files of the layer-1 folder. Both leave a text report.
#include "Plugin/presets/TQUniClientResave.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"

std::string s_missingPerPreset;
std::vector<std::string> s_missing;
std::vector<std::string> s_used;
float lastBpm = -1.0f;

std::string sprintfSTD(const char* format, ...) {
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (n < (int)sizeof small) {
        out.assign(small, (size_t)n);
    } else {
        std::vector<char> big((size_t)n + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        out.assign(big.data(), (size_t)n);
    }
    va_end(again);
    return out;
}

void chunkanalyse(void* data) {
    auto* chunk = static_cast<TQChunk*>(data);
    if (!chunk)
        return;
    lastBpm = chunk->tempo;
    if (!chunk->missingFiles.empty()) {
        s_missingPerPreset += "\n";
        s_missingPerPreset += chunk->filePath;
        for (const std::string& name : chunk->missingFiles) {
            s_missingPerPreset += " " + name + " ";
            s_missing.push_back(name);
        }
    }
    for (const std::string& name : chunk->usedFiles)
        s_used.push_back(name);
}

namespace {

constexpr const char* kProduct = "Morvelin";

void clearReport() {
    s_missingPerPreset.clear();
    s_used.clear();
    s_missing.clear();
}

// The folder of a settings key with a trailing "/"; false (and a report line) when it is not set.
bool reportFolder(const char* key, std::string& folder) {
    char buffer[2048] = {};
    TQRegistry registry(kProduct);
    if (!registry.getkeyvalue(key, buffer, sizeof buffer) || !buffer[0]) {
        s_missingPerPreset += sprintfSTD("\n No folder %s", key);
        return false;
    }
    folder = buffer;
    if (folder.back() != '/')
        folder += '/';
    return true;
}

// Step 1 of both walks: the file must read as a chunk.
bool readsAsChunk(const char* path) {
    TQChunk chunk;
    if (chunk.LoadFromFile(path, true))
        return true;
    s_missingPerPreset += sprintfSTD("\n LoadFail %s", path);
    return false;
}

}  // namespace

void __chunk2chunk(const char* path, void* engine) {
    auto* e = static_cast<TQUniClient*>(engine);
    if (!path || !e || !readsAsChunk(path))
        return;
    if (!compareextension(path, "tqpe")) {
        s_missingPerPreset += sprintfSTD("\n Wrong Format %s", path);
        return;
    }
    // A file the loader does not apply is left as it is: writing the engine's state over it
    // would replace it by another preset.
    if (!e->loadPresetFileWith(path, 0, false, chunkanalyse)) {
        s_missingPerPreset += sprintfSTD("\n Not Loaded %s", path);
        return;
    }
    // The loader ran chunkanalyse on the applied chunk. The file keeps the tempo it carried; the tempo goes into the written header only, never
    // into the engine, whose tempo belongs to the host's transport.
    TQChunk chunk;
    e->save(chunk, 0, nullptr);
    if (lastBpm != -1.0f && chunk.getByteSize() >= 12)
        std::memcpy(chunk.getCells() + 8, &lastBpm, 4);
    // Without a copy of the state (an empty chunk) the file is left as it is.
    TQFileio io;
    errno = 0;
    if (chunk.getByteSize() == 0 || !io.writetopath(path, chunk.getCells(), chunk.getByteSize())) {
        const std::string reason =
            chunk.getByteSize() == 0 ? "the engine is busy" : TQSaveFailureReason("the file cannot be written");
        TQMSGBOX("saving preset to %s failed: %s", path, reason.c_str());
        s_missingPerPreset += sprintfSTD("\n Save Fail %s: %s", path, reason.c_str());
    }
}

void __chunk2chunkLayer1(const char* path, void* engine) {
    if (!path || !engine || !readsAsChunk(path))
        return;
    if (!compareextension(path, "tqde"))
        s_missingPerPreset += sprintfSTD("\n Wrong Format %s", path);
}

void TQUniClient::__TQChunk2TQChunk() {
    clearReport();
    std::string root;
    if (!reportFolder("presetpath0", root))
        return;
    TQFileio io;
    io.walkthroughFolder(root.c_str(), __chunk2chunk, this, kTQWalkOneLevel);
    // The banks in memory take the files as they were written.
    rescanBankManager();
}

void TQUniClient::__TQChunk2TQChunkLayer1() {
    clearReport();
    std::string root;
    if (!reportFolder("presetpath1", root))
        return;
    TQFileio io;
    io.walkthroughFolder(root.c_str(), __chunk2chunkLayer1, this, kTQWalkOneLevel);
}
