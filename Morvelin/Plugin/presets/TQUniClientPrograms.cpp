// Programs of the preset banks, the host's program names and state chunk, and the small preset
// services around undo and the option menu.
#include <cstring>
#include <memory>
#include <string>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQTextHelpers.h"

namespace {

constexpr const char* kProduct = "Morvelin";
// Program names handed to the host hold 23 characters and a terminator.
constexpr unsigned kProgramNameSize = 24;

void copyProgramName(char* out, const std::string& name) {
    if (out)
        limitedStrCpy(out, name.c_str(), kProgramNameSize);
}

}  // namespace

void TQUniClient::setPresetName(const std::string& name) {
    presetName = name;
    // A copy nobody took yet is replaced: only the newest name matters.
    delete postedPresetName.exchange(new std::string(name));
}

bool TQUniClient::takePresetName(std::string& name) {
    std::unique_ptr<std::string> posted(postedPresetName.exchange(nullptr));
    if (!posted)
        return false;
    name.swap(*posted);
    return true;
}

void TQUniClient::setProgram(int program) {
    if (program == curProgram || !bankManager)
        return;
    curProgram = program;
    TQChunkEntry* entry =
        bankManager->getChunkEntry(static_cast<unsigned long>(currentBank), static_cast<unsigned long>(program));
    if (!entry && program < 0) {
        const uint64_t banks = bankManager->bankCount.load();
        // Without any bank the bank index stays where it is.
        if (banks > 0)
            currentBank = currentBank == 0 ? banks - 1 : currentBank - 1;
        const size_t n = currentBank < TQChunkBankManager::kMaxBanks ? bankManager->banks[currentBank].entryCount() : 0;
        curProgram = static_cast<int>(n) - 1;
        entry = n > 0 ? bankManager->getChunkEntry(static_cast<unsigned long>(currentBank), n - 1) : nullptr;
        if (curProgram == -1)
            curProgram = 0;
        if (!entry)
            return;
    } else if (!entry) {
        entry = bankManager->getChunkEntry(static_cast<unsigned long>(currentBank + 1), 0);
        if (entry) {
            curProgram = 0;
            ++currentBank;
        } else {
            entry = bankManager->getChunkEntry(0, 0);
            currentBank = 0;
            curProgram = 0;
            if (!entry)
                return;
        }
    }
    const std::string name = entry->name;
    bool loaded = false;
    if (entry->holdsCells()) {
        loaded = loadChunk(*entry, 0, false, false, false, false);
    } else {
        TQChunk fromFile;
        if (!fromFile.LoadFromFile(entry->filePath.c_str(), true))
            return;
        loaded = loadChunk(fromFile, 0, false, false, false, false);
    }
    // A refused preset leaves the name and folder of the current one.
    if (!loaded)
        return;
    setPresetName(name);
    TQRegistry registry(kProduct);
    char root[1024] = {};
    if (registry.getkeyvalue("presetpath0", root, sizeof root) && root[0]) {
        presetFolder = getFolderForPreset(root, name + ".tqpe", 0);
        if (presetFolder.empty())
            presetFolder = ":-(";
    }
}

void TQUniClient::setProgramName(char* /*name*/) {}

void TQUniClient::getProgramName(char* name) {
    if (!name)
        return;
    if (curProgram == 0 || curProgram == -1 || !bankManager) {
        copyProgramName(name, presetName);
        return;
    }
    char entryName[65] = {};
    bankManager->getProgramName(entryName, static_cast<unsigned long>(currentBank),
                                static_cast<unsigned long>(curProgram));
    copyProgramName(name, entryName);
}

bool TQUniClient::getProgramNameIndexed(int /*category*/, int index, char* text) {
    if (!text)
        return false;
    if (index == -1 || !bankManager) {
        copyProgramName(text, presetName);
        return true;
    }
    char entryName[65] = {};
    bankManager->getProgramName(entryName, static_cast<unsigned long>(currentBank), static_cast<unsigned long>(index));
    copyProgramName(text, entryName);
    return true;
}

int TQUniClient::getChunk(void** data, bool /*isPreset*/) {
    hostChunk.reset();
    save(hostChunk, 0, nullptr);
    if (data)
        *data = hostChunk.getCells();
    return static_cast<int>(hostChunk.getByteSize());
}

int TQUniClient::setChunk(void* data, int byteSize, bool /*isPreset*/) {
    if (!data || byteSize <= 0)
        return 0;
    // The host keeps its bytes; the chunk reads no further than byteSize.
    TQChunk chunk;
    chunk.setExternalData(data, static_cast<size_t>(byteSize));
    // 1 when the bytes were applied, 0 when refused, so the host learns of a refused session.
    return loadChunk(chunk, 0, true, false, false, true) ? 1 : 0;
}

void TQUniClient::backupSnapIso() {
    dryWetIsolateBackup = state.output.dryWetIsolate;
    state.output.dryWetIsolate = 0.0f;
}

void TQUniClient::restoreSnapIso() { state.output.dryWetIsolate = dryWetIsolateBackup; }

bool TQUniClient::loadWithFadeInOut(TQChunk& chunk, int layer) {
    return loadChunk(chunk, layer, false, false, false, false);
}

bool TQUniClient::getCurrentFolderAndPath(int& bank, int& program) {
    if (!bankManager)
        return false;
    std::string name = presetName;
    return bankManager->getCurrentFolderAndPath(name, bank, program);
}

void TQUniClient::getMidiPrograms(std::vector<std::string>& names) {
    if (!bankManager)
        return;
    for (unsigned long number = 0; number < 128; ++number) {
        TQChunkEntry* entry = bankManager->getMidiPrg(number);
        if (!entry)
            break;
        names.push_back(entry->name);
    }
}
