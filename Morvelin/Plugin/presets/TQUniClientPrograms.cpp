// Programs of the preset banks, the host's program names and state chunk, and the small preset
// services around undo and the option menu.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
constexpr const char* kNotLoadedPrefix = "The preset was not loaded: ";

// A load's refusal as the reason after "was not loaded: ".
std::string refusalReason(const std::string& refusal) {
    if (refusal.empty())
        return "the preset could not be read.";
    if (refusal.rfind(kNotLoadedPrefix, 0) == 0)
        return refusal.substr(std::strlen(kNotLoadedPrefix));
    if (refusal == "The preset is damaged and was not loaded.")
        return "the preset is damaged.";
    return refusal;
}

// Why a bank entry's file gave no preset.
std::string unreadablePresetReason(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), R_OK) != 0) {
        const int err = errno;
        return "cannot read '" + path + "': " + std::strerror(err);
    }
    if (!S_ISREG(st.st_mode))
        return "'" + path + "' is not a file.";
    return "'" + path + "' is not a " + std::string(kProduct) + " preset.";
}

// The engine whose undo snapshot this thread is loading, if any.
thread_local const TQUniClient* snapshotLoadOf = nullptr;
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
    curProgram = loadedProgram = program;
    currentBank = loadedBank = bank;
    ++programPlaceSerial;
}

void TQUniClient::setPresetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(programMutex);
    presetFolder = folder;
}

void TQUniClient::setCurrentBank(uint64_t bank) {
    std::lock_guard<std::mutex> lock(programMutex);
    // The loaded state's own bank changes nothing: a refused change in flight still puts back the
    // loaded program and bank.
    if (loadedBank == bank)
        return;
    currentBank = loadedBank = bank;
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
    // The serial of this change's own setting.
    uint64_t ownSetting = 0;
    {
        std::lock_guard<std::mutex> lock(programMutex);
        curProgram = program;
        currentBank = bank;
        ownSetting = ++programPlaceSerial;
    }
    if (!entry)
        return;
    const std::string name = entry->name;
    // The entry's name, program and bank are set with its values; a refused preset leaves the
    // name and folder of the current one.
    std::string refusal;
    LoadRequest request;
    request.name = &name;
    request.refusal = &refusal;
    request.tellWhenBusy = true;
    request.setsPlace = true;
    request.program = program;
    request.bank = bank;
    LoadOutcome loaded = LoadOutcome::refused;
    if (entry->holdsCells()) {
        loaded = loadChunkFor(*entry, 0, false, false, false, false, request);
    } else {
        TQChunk fromFile;
        if (fromFile.LoadFromFile(entry->filePath.c_str(), true))
            loaded = loadChunkFor(fromFile, 0, false, false, false, false, request);
        else
            refusal = unreadablePresetReason(entry->filePath);
    }
    if (loaded != LoadOutcome::applied) {
        TQMSGBOX("The program \"%s\" was not loaded: %s", name.c_str(), refusalReason(refusal).c_str());
        // Nothing was loaded: the program and bank of the loaded state come back, unless anything
        // (a restore, a load with a number, another change) has set a program since.
        std::lock_guard<std::mutex> lock(programMutex);
        if (programPlaceSerial == ownSetting) {
            curProgram = loadedProgram;
            currentBank = loadedBank;
            ++programPlaceSerial;
        }
        return;
    }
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

void TQUniClient::backupSnapIso() { snapshotLoadOf = this; }

void TQUniClient::restoreSnapIso() { snapshotLoadOf = nullptr; }

bool TQUniClient::isolationLiftedHere() const { return snapshotLoadOf == this; }

bool TQUniClient::loadWithFadeInOut(TQChunk& chunk, int layer) {
    return loadChunk(chunk, layer, false, false, false, false);
}

TQSnapshotLoad TQUniClient::loadSnapshot(TQChunk& chunk, int layer, uint32_t askedAt) {
    // The undo manager tries a step again that met another load or a hold, and tells of a step a
    // load overtook: nothing is told here, nor for a snapshot that can never load, which it steps
    // over.
    std::string refusal;
    LoadRequest request;
    request.refusal = &refusal;
    request.undoStep = true;
    request.askedAt = askedAt;
    switch (loadChunkFor(chunk, layer, false, false, false, false, request)) {
    case LoadOutcome::applied: return TQSnapshotLoad::loaded;
    case LoadOutcome::busy:
    case LoadOutcome::held: return TQSnapshotLoad::busy;
    case LoadOutcome::overtaken: return TQSnapshotLoad::overtaken;
    case LoadOutcome::refused: break;
    }
    return TQSnapshotLoad::refused;
}

bool TQUniClient::undoStepMustWait() const {
    // Any holder of the engine: this thread's writer scope, or another thread's lock.
    return holdsEngine() || engineLock.load() != 0 || loadGuard.load() || offlineRender.load() != 0 ||
           workerState.load() != 0;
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
