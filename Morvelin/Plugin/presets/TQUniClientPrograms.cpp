// Programs of the preset banks, the host's program names and state chunk, and the small preset
// services around undo and the option menu.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/runloop/MainQueue.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQMessageBox.h"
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

TQUniClient::ProgramPlace TQUniClient::programPlace() const {
    std::lock_guard<std::mutex> lock(programMutex);
    return {presetName, curProgram, currentBank};
}

void TQUniClient::setProgramPlace(int program, uint64_t bank) {
    std::lock_guard<std::mutex> lock(programMutex);
    curProgram = program;
    currentBank = bank;
    ++programPlaceSerial;
}

void TQUniClient::setPresetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(programMutex);
    presetFolder = folder;
}

void TQUniClient::setCurrentBank(uint64_t bank) {
    std::lock_guard<std::mutex> lock(programMutex);
    currentBank = bank;
    ++programPlaceSerial;
}

int TQUniClient::getProgram() {
    std::lock_guard<std::mutex> lock(programMutex);
    return curProgram;
}

std::string TQUniClient::getCurrentPresetName() { return programPlace().name; }

void TQUniClient::setPresetName(const std::string& name) {
    auto posted = std::make_unique<std::string>(name);
    {
        std::lock_guard<std::mutex> lock(programMutex);
        presetName = name;
        ++programPlaceSerial;
    }
    // A copy nobody took yet is replaced: only the newest name matters.
    delete postedPresetName.exchange(posted.release());
}

bool TQUniClient::takePresetName(std::string& name) {
    std::unique_ptr<std::string> posted(postedPresetName.exchange(nullptr));
    if (!posted)
        return false;
    name.swap(*posted);
    return true;
}

void TQUniClient::setProgram(int program) {
    if (!bankManager)
        return;
    const ProgramPlace from = programPlace();
    if (program == from.program)
        return;
    // The place is worked out on copies and stored whole.
    uint64_t bank = from.bank;
    TQChunkEntry* entry =
        bankManager->getChunkEntry(static_cast<unsigned long>(bank), static_cast<unsigned long>(program));
    if (!entry && program < 0) {
        const uint64_t banks = bankManager->bankCount.load();
        // Without any bank the bank index stays where it is.
        if (banks > 0)
            bank = bank == 0 ? banks - 1 : bank - 1;
        const size_t n = bank < TQChunkBankManager::kMaxBanks ? bankManager->banks[bank].entryCount() : 0;
        program = static_cast<int>(n) - 1;
        entry = n > 0 ? bankManager->getChunkEntry(static_cast<unsigned long>(bank), n - 1) : nullptr;
        if (program == -1)
            program = 0;
    } else if (!entry) {
        entry = bankManager->getChunkEntry(static_cast<unsigned long>(bank + 1), 0);
        if (entry) {
            ++bank;
        } else {
            entry = bankManager->getChunkEntry(0, 0);
            bank = 0;
        }
        program = 0;
    }
    // The place this change replaces, and the serial of its own setting.
    int previousProgram = 0;
    uint64_t previousBank = 0, ownSetting = 0;
    {
        std::lock_guard<std::mutex> lock(programMutex);
        previousProgram = curProgram;
        previousBank = currentBank;
        curProgram = program;
        currentBank = bank;
        ownSetting = ++programPlaceSerial;
    }
    if (!entry)
        return;
    const std::string name = entry->name;
    // The entry's name is set with its values; a refused preset leaves the name and folder of the
    // current one.
    LoadRequest request;
    request.name = &name;
    request.tellWhenBusy = true;
    LoadOutcome loaded = LoadOutcome::refused;
    if (entry->holdsCells()) {
        loaded = loadChunkFor(*entry, 0, false, false, false, false, request);
    } else {
        TQChunk fromFile;
        if (!fromFile.LoadFromFile(entry->filePath.c_str(), true))
            return;
        loaded = loadChunkFor(fromFile, 0, false, false, false, false, request);
    }
    if (loaded == LoadOutcome::busy) {
        // Nothing was loaded: the program and bank go back, unless anything (a restore, a load,
        // another change) has set them since, even to the same numbers.
        std::lock_guard<std::mutex> lock(programMutex);
        if (programPlaceSerial == ownSetting) {
            curProgram = previousProgram;
            currentBank = previousBank;
            ++programPlaceSerial;
        }
        return;
    }
    if (loaded != LoadOutcome::applied)
        return;
    TQRegistry registry(kProduct);
    char root[1024] = {};
    if (registry.getkeyvalue("presetpath0", root, sizeof root) && root[0]) {
        const std::string folder = getFolderForPreset(root, name + ".tqpe", 0);
        setPresetFolder(folder.empty() ? ":-(" : folder);
    }
}

void TQUniClient::setProgramName(char* /*name*/) {}

void TQUniClient::getProgramName(char* name) {
    if (!name)
        return;
    const ProgramPlace place = programPlace();
    if (place.program == 0 || place.program == -1 || !bankManager) {
        copyProgramName(name, place.name);
        return;
    }
    char entryName[65] = {};
    bankManager->getProgramName(entryName, static_cast<unsigned long>(place.bank),
                                static_cast<unsigned long>(place.program));
    copyProgramName(name, entryName);
}

bool TQUniClient::getProgramNameIndexed(int /*category*/, int index, char* text) {
    if (!text)
        return false;
    const ProgramPlace place = programPlace();
    if (index == -1 || !bankManager) {
        copyProgramName(text, place.name);
        return true;
    }
    char entryName[65] = {};
    bankManager->getProgramName(entryName, static_cast<unsigned long>(place.bank), static_cast<unsigned long>(index));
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
    // 1 when the bytes were applied, 0 when refused, so the host learns of a refused session. A
    // load that is running (a program change, say) is waited for, then this one is applied.
    std::string refusal;
    LoadRequest request;
    request.waitForRunningMs = kRunningLoadWaitMs;
    request.refusal = &refusal;
    if (loadChunkFor(chunk, 0, true, false, false, true, request) == LoadOutcome::applied)
        return 1;
    // The restoring thread is the host's, which waits for no message box: the main thread tells
    // the refusal when it next drains its queue.
    if (!refusal.empty())
        platform::runloop::mainQueue().post([refusal] { TQMSGBOX("%s", refusal.c_str()); });
    return 0;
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
    std::string name = getCurrentPresetName();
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
