// Preset navigation: stepping through a layer's preset folder, a random preset from the banks,
// the preset folder chooser, the program number and the in-memory program snapshot.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQFileio.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "foundation/TQTextHelpers.h"
#include "plugin/TQFileChooser.h"

namespace {

constexpr const char* kProduct = "Morvelin";

// The format must hold one %ld, which takes the layer: "presetpath%ld" with layer 2 gives
// "presetpath2". snprintf cuts a key longer than 47 characters instead of overrunning the buffer.
std::string layerKey(const char* format, long layer) {
    char key[48];
    std::snprintf(key, sizeof key, format, layer);
    return key;
}

std::string presetDir(long layer) {
    char folder[TQUniClient::kPresetDirSize] = {};
    TQRegistry registry(kProduct);
    registry.getkeyvalue(layerKey("presetpath%ld", layer).c_str(), folder, sizeof folder);
    return folder;
}

// The files of the layer's folder and the position of the current preset among them (the number
// of files when it is not there).
struct FolderPosition {
    std::string folder;
    std::vector<std::string> files;
    size_t current = 0;
};

// Compares names without their extension and stops at the first match, so of two files that differ
// only in extension the earlier one counts as current. An empty folder string is not scanned and
// leaves the list empty.
FolderPosition locate(const std::string& folder, const std::string& name) {
    FolderPosition p;
    p.folder = folder;
    if (!folder.empty())
        TQ_ScanFolder(folder.c_str(), p.files, kTQFilesOnly);
    p.current = p.files.size();
    for (size_t i = 0; i < p.files.size(); ++i)
        if (getFileNameWithoutExtension(p.files[i]) == name) {
            p.current = i;
            break;
        }
    return p;
}

}  // namespace

void TQUniClient::nextPreset(unsigned layer) {
    const FolderPosition p = locate(presetDir(layer), layerName((int)layer));
    const size_t n = p.files.size();
    if (n == 0)
        return;
    // Wraps from the last file to the first. A preset not found in the folder has current equal to
    // n and also goes to the first: with five files, 2 leads to 3, while 4 and 5 lead to 0.
    const size_t next = p.current + 1 < n ? p.current + 1 : 0;
    std::string path = p.folder;
    // back() needs a non-empty string; n > 0 ensures it, since locate() finds files only for a
    // non-empty folder.
    if (path.back() != '/')
        path += '/';
    load((path + p.files[next]).c_str(), (int)layer, nullptr);
}

void TQUniClient::prevPreset(unsigned layer) {
    const FolderPosition p = locate(presetDir(layer), layerName((int)layer));
    const size_t n = p.files.size();
    if (n == 0)
        return;
    // With five files, 3 leads to 2, while 0 and the not-found value 5 both lead to 4. Testing for
    // 0 first keeps the unsigned subtraction from wrapping.
    const size_t prev = p.current > 0 && p.current < n ? p.current - 1 : n - 1;
    std::string path = p.folder;
    if (path.back() != '/')
        path += '/';
    load((path + p.files[prev]).c_str(), (int)layer, nullptr);
}

void TQUniClient::loadRandomPreset() {
    if (!bankManager || bankManager->bankCount.load() == 0)
        return;
    std::vector<unsigned long> candidates;
    for (unsigned long b = 0; b < TQChunkBankManager::kMaxBanks; ++b)
        if (bankManager->banks[b].entryCount() >= 2)
            candidates.push_back(b);
    if (candidates.empty())
        return;
    // One generator for the engine, seeded once; a draw is 31 bits as from rand().
    if (!presetRandomSeeded) {
        uint32_t fixed = 0;
        // An override wins over a fixed seed, and the clock serves only when there is neither, so
        // either of the first two makes the sequence of draws repeatable.
        presetRandomState = seedOverride ? *seedOverride
                            : TQSystemInfo::fixedSeed(fixed)
                                ? fixed
                                : (uint32_t)std::chrono::steady_clock::now().time_since_epoch().count();
        presetRandomSeeded = true;
    }
    auto draw = [this] {
        // Relies on unsigned overflow wrapping at 32 bits. From state 0 the next state is 12345
        // and the draw 6172, which among three candidate banks picks index 1.
        presetRandomState = presetRandomState * 1103515245u + 12345u;
        return (presetRandomState >> 1) & 0x7fffffffu;
    };
    const unsigned long bank = candidates[draw() % candidates.size()];
    const size_t count = bankManager->banks[bank].entryCount();
    // The count is read anew after the bank was picked; zero would make the modulo below divide by
    // zero.
    if (count == 0)
        return;
    std::shared_ptr<TQChunkEntry> entry = bankManager->banks[bank].shareEntry(draw() % count);
    if (!entry)
        return;
    // The bank's own entry stays untouched: the load works on a copy of its cells.
    TQChunk chunk;
    if (entry->holdsCells())
        chunk.setData(entry->getCells(), entry->getCapacityCells() * 4);
    else if (!chunk.LoadFromFile(entry->filePath.c_str(), false))
        return;
    load(chunk, 0, false, false, false, true);
}

bool TQUniClient::choosePresetDir(char* out, int layer) {
    const std::string key = layerKey("presetpath%ld", layer);
    TQFileChooser chooser(this, nullptr, nullptr);
    // Marks "nothing chosen": if the chooser leaves the string as it is, the call ends before any
    // setting is written.
    std::string chosen = "EMPTY";
    if (!chooser.dir(chosen, key, "Choose Directory", nullptr, nullptr) || chosen == "EMPTY" || chosen.empty())
        return false;
    TQRegistry registry(kProduct);
    if (layer == 0) {
        registry.setkeyvalue("presetpath0", chosen.c_str());
        registry.setkeyvalue("presetpath", chosen.c_str());
    } else if (layer >= 100) {
        registry.setkeyvalue(layerKey("presetuserpath%ld", layer).c_str(), chosen.c_str());
    }
    if (out)
        limitedStrCpy(out, chosen.c_str(), kPresetDirSize);
    if (layer == 0) {
        // The scan comes before the count, because getNumPresets() reads the bank's entries and
        // the host would otherwise be given the number from the old folder.
        if (bankManager)
            bankManager->scanFolder(chosen.c_str(), true);
        numPrograms = getNumPresets();
        cEffect.numPrograms = numPrograms;
        updateDisplay();
    }
    return true;
}

void TQUniClient::getPresetDir(char* out, int layer) {
    if (!out)
        return;
    // When the lookup fails, out keeps what the caller had in it.
    char folder[kPresetDirSize] = {};
    TQRegistry registry(kProduct);
    if (registry.getkeyvalue(layerKey("presetpath%ld", layer).c_str(), folder, sizeof folder))
        limitedStrCpy(out, folder, kPresetDirSize);
}

int TQUniClient::getNumPresets() {
    const uint64_t bank = programPlace().bank;
    if (!bankManager || bank >= TQChunkBankManager::kMaxBanks)
        return 0;
    return (int)bankManager->banks[bank].entryCount();
}

void TQUniClient::setProgramValue(int program) {
    // Both numbers and the serial change under one lock, so a reader holding it sees them
    // together. The serial rises even when the same program is set again.
    std::lock_guard<std::mutex> lock(programMutex);
    curProgram = loadedProgram = program;
    ++programPlaceSerial;
}

void TQUniClient::setPreset(float value, int /*layer*/) {
    const float whole = std::trunc(value);
    // Converting a float outside the int range is undefined, so such values become program 0, and
    // so does NaN, which fails both comparisons. 12.7 gives 12 and 3e9 gives 0; programValue keeps
    // the value as passed.
    setProgramValue(whole >= -2147483648.0f && whole < 2147483648.0f ? (int)whole : 0);
    programValue = value;
}

void TQUniClient::saveProgramChunk() {
    programChunk.reset();
    save(programChunk, 0, nullptr);
    programChunkName = getCurrentPresetName();
    programChunkSaved = true;
}

void TQUniClient::loadProgramChunk() {
    // Before any snapshot there is nothing to restore.
    if (!programChunkSaved)
        return;
    // Rewinds the chunk so that every restore reads the same snapshot from its start.
    programChunk.setCursor(0);
    LoadRequest request;
    request.name = &programChunkName;
    loadChunkFor(programChunk, 0, false, false, false, false, request);
}
