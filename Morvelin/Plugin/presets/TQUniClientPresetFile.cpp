// Preset files: loading with a check of the header before the whole file is read, saving through
// a temporary file, and the current name, path, folder, bank and program that follow both.
#include <cerrno>
#include <cstdio>
#include <string>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQPresetDescription.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "plugin/TQFileChooser.h"

namespace {

constexpr const char* kProduct = "Morvelin";

void showInvalidFormat(bool quiet) {
    if (!quiet)
        TQMSGBOX("\t This is no valid %s format!", TQLIB::getApplicationName());
}

// Reads the preset file at path into chunk after checking its header. False, with the message
// that fits, when the file is no preset of a known version; false silently when it cannot be read.
bool readPresetFile(const char* path, TQChunk& chunk, bool quiet) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    int32_t header[5] = {0, 0, 0, 0, static_cast<int32_t>(kTQChunkMagicFresh)};
    const size_t got = std::fread(header, 1, sizeof header, f);
    long fileBytes = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        fileBytes = std::ftell(f);
    std::fclose(f);
    if (got < sizeof header)
        header[4] = static_cast<int32_t>(kTQChunkMagicFresh);
    if (!isAcceptedChunkMagic(static_cast<uint32_t>(header[4]))) {
        showInvalidFormat(quiet);
        return false;
    }
    if (header[1] > TQLIB::getPresetVersion()) {
        if (!quiet)
            TQMSGBOX("preset was written with a newer version of %s", kProduct);
        return false;
    }
    // The size cell must lie between the header and the file's end.
    if (header[0] < kTQChunkHeaderCells || fileBytes < 0 || header[0] > fileBytes / 4) {
        showInvalidFormat(quiet);
        return false;
    }
    const size_t bytes = static_cast<size_t>(header[0]) * 4;
    std::string data(bytes, '\0');
    TQFileio io;
    if (!io.readfrompath(path, data.data(), bytes))
        return false;
    chunk.setData(data.data(), bytes);
    return true;
}

// The layer-0 bank and program of a file in folder with that name, for its load to set with its
// values: a file the bank does not list names the bank alone.
void followBank(TQUniClient& e, std::string folder, std::string name, TQUniClient::LoadRequest& request) {
    if (!e.bankManager)
        return;
    const int bank = e.bankManager->getBankIndex(folder);
    if (bank < 0)
        return;
    const int index = e.bankManager->getBankProgramIndex(static_cast<unsigned long>(bank), name);
    request.setsPlace = true;
    request.bankOnly = index < 0;
    request.program = index;
    request.bank = static_cast<uint64_t>(bank);
}

}  // namespace

bool TQUniClient::loadPresetFile(const char* path, int layer, bool quiet) {
    return loadPresetFileWith(path, layer, quiet, nullptr);
}

bool TQUniClient::loadPresetFileWith(const char* path, int layer, bool quiet, void (*callback)(void*)) {
    if (!path || !*path)
        return false;
    // While a program change loads no file is loaded; the user learns why.
    if (workerState.load() != 0) {
        if (!quiet)
            TQMSGBOX("%s", kLoadStillRunningText);
        return false;
    }
    TQChunk chunk;
    if (!readPresetFile(path, chunk, quiet))
        return false;
    if (callback)
        chunk.filePath = path;
    const std::string file = path;
    const std::string name = getFileNameWithoutExtension(file);
    const std::string folder = getFolderName(file);
    // The file's name, bank and program are the layer-0 place, set with the values.
    LoadRequest request;
    request.name = &name;
    request.tellWhenBusy = true;
    if (layer == 0)
        followBank(*this, folder, name, request);
    if (loadChunkFor(chunk, layer, false, quiet, false, false, request) != LoadOutcome::applied)
        return false;
    if (callback)
        callback(&chunk);
    if (layer == 0) {
        presetPath = file;
        setPresetFolder(folder);
    } else if (layer > 0 && layer < 5) {
        otherLayerPaths[layer - 1] = file;
        otherLayerNames[layer - 1] = name;
        otherLayerFolders[layer - 1] = folder;
    }
    updateDisplay();
    return true;
}

void TQUniClient::load(const char* path, int layer, const char* ext, const char* /*typeName*/, bool /*flag*/,
                       void (*callback)(void*)) {
    if (workerState.load() != 0) {
        TQMSGBOX("%s", kLoadStillRunningText);
        return;
    }
    std::string chosen;
    if (path) {
        chosen = path;
    } else {
        const char* type = ext ? ext : "tqpe";
        TQFileChooser chooser(this, "Preset File", type);
        if (!chooser.load(chosen, "notset") || chosen == "EMPTY")
            return;
    }
    loadPresetFileWith(chosen.c_str(), layer, false, callback);
}

bool TQUniClient::save(const char* path, int layer, const char* ext, const char* typeName,
                       TQPresetDescription* description, platform::files::NotRegularTarget others) {
    const char* extension = ext ? ext : "tqpe";
    std::string label = std::string(typeName ? typeName : kProduct) + " Preset";
    for (const TQSnapLayerInfo& info : lists.layers)
        if (static_cast<int>(info.id) == layer && !info.customKey) {
            label = info.label;
            break;
        }
    std::string defaultName = "Presetname";
    if (layer == 0 && description)
        defaultName = description->fileName == "name" ? description->name : description->fileName;
    else if (layer >= 0)
        defaultName = layerName(layer);

    std::string target;
    if (path) {
        target = path;
    } else {
        TQFileChooser chooser(this, label.c_str(), extension);
        char key[64];
        std::snprintf(key, sizeof key, "presetsavepath%d", layer);
        if (!chooser.save(target, key, "Save Preset", defaultName.c_str()) || target == "EMPTY" || target.size() < 2)
            return false;
    }

    TQChunk chunk;
    if (!target.empty())
        save(chunk, layer, description);
    TQFileio io;
    // An empty chunk: no copy of the state could be taken (see save); the file is not touched.
    const char* refused = target.empty()             ? "no file is named"
                          : chunk.getByteSize() == 0 ? "the engine is busy"
                                                     : nullptr;
    errno = 0;
    if (refused || !io.writetopath(target.c_str(), chunk.getCells(), chunk.getByteSize(), others)) {
        // The notice names the file and the reason (a device or pipe is refused); the file there is
        // left as it is, and so are the preset's name, path, folder and bank.
        const std::string reason = refused ? refused : TQSaveFailureReason("the file cannot be written");
        TQMSGBOX("saving preset to %s failed: %s", target.c_str(), reason.c_str());
        return false;
    }

    const std::string name = getFileNameWithoutExtension(target);
    std::string folder = getFolderName(target);
    if (layer == 0) {
        if (bankManager) {
            int bank = bankManager->getBankIndex(folder);
            if (bank >= 0) {
                setCurrentBank(static_cast<uint64_t>(bank));
                bankManager->rescanBank(static_cast<unsigned long>(bank));
            } else {
                TQRegistry registry(kProduct);
                char root[1024] = {};
                if (registry.getkeyvalue("presetpath0", root, sizeof root) && root[0])
                    bankManager->scanFolder(root, true);
                bank = bankManager->getBankIndex(folder);
                setCurrentBank(bank >= 0 ? static_cast<uint64_t>(bank) : 0);
            }
        }
        presetPath = target;
        setPresetName(name);
        setPresetFolder(folder);
    } else if (layer > 0 && layer < 5) {
        otherLayerPaths[layer - 1] = target;
        otherLayerNames[layer - 1] = name;
        otherLayerFolders[layer - 1] = folder;
    }
    updateDisplay();
    return true;
}

bool TQUniClient::directSave(int layer, const char* ext, const char* typeName) {
    std::string current;
    if (layer == 0)
        current = presetPath;
    else if (layer > 0 && layer < 5)
        current = otherLayerPaths[layer - 1];
    return save(current.c_str(), layer, ext, typeName, nullptr);
}
