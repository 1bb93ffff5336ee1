// The engine's preset chunk: the two-pass writer and the reader with its version gates, the
// controller map and the lock against the audio thread.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/state/TQUniMemoryChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQCompression.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQPresetDescription.h"
#include "foundation/TQRelaxed.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "plugin/TQFileChooser.h"
#include "samples/TQSampleData.h"

namespace {

constexpr const char* kProduct = "Morvelin";
constexpr int kEndOfRecords = -1;
constexpr int kEndOfController = -2;
constexpr int kEndOfControllers = -3;
constexpr int kEndOfPressure = -4;
constexpr int kExtraBlockStart = 66;
constexpr int kExtraBlockEnd = 670000;
constexpr int kStringTag = 2620000;
constexpr int kHostOpcodeTempoOfPreset = 50;
// Largest uncompressed body a compressed chunk may announce or yield: the largest body the engine
// saves, in cells: the four body cells; a record per parameter object (3 cells for each value, 4 + N
// for each array, N at most 16) and the end of the records; every controller list full (the
// controller, 2 cells a binding, the end) and the end of the section; the name cell and the longest
// name a session keeps (1023 bytes: a length cell and 256 cells); the trailer's 8 cells with a full
// pressure list. 34,696 cells, 138,784 bytes.
constexpr uint32_t kMaxInflatedBytes =
    static_cast<uint32_t>(4 * (4 + 3 * kTQValueParamCount + (4 + 16) * kTQArrayParamCount + 1 +
                               128 * (2 + 2 * TQUniClient::kControllerListCapacity) + 1 + 2 + 256 + 8 +
                               2 * TQUniClient::kControllerListCapacity));
static_assert(kMaxInflatedBytes == 138784);
// The longest name a chunk keeps, in bytes.
constexpr size_t kMaxSavedNameBytes = 1023;

// The snapshot list of one layer, in list order.
std::vector<TQParameterObject*> snapshotList(const TQUniClient& e, int layer) {
    std::vector<TQParameterObject*> out;
    for (TQParameterObject* p : e.lists.snapshots)
        if (p && p->layer == layer && p->snapId != -1)
            out.push_back(p);
    return out;
}

uint32_t cellAt(const TQChunk& c, uint32_t index) {
    uint32_t v = 0;
    std::memcpy(&v, c.getCells() + static_cast<size_t>(index) * 4, 4);
    return v;
}

std::string folderForPreset(TQUniClient& e, const std::string& name, int layer, bool& found) {
    TQRegistry registry(kProduct);
    char root[1024] = {};
    found = registry.getkeyvalue("presetpath0", root, sizeof root) && root[0];
    if (!found)
        return {};
    return e.getFolderForPreset(root, name + ".tqpe", layer);
}

// Reads the body after the tag twice: first without touching the engine, to prove that the whole
// chunk is well formed, then applying it. Every read is bounded by the chunk's cells.
class PresetReader {
public:
    PresetReader(TQUniClient& e_, TQChunk& c_, int layer_, bool applyAll_, bool quiet_, bool setFolder_, int dv_)
        : e(e_), c(c_), layer(layer_), applyAll(applyAll_), quiet(quiet_), setFolder(setFolder_), dv(dv_),
          snaps(snapshotList(e_, layer_)) {}

    // False when the chunk is malformed (or, applying, when an owner refused its record).
    bool run(bool applying) {
        apply = applying;
        takeProgram = false;
        const bool ok = records() && tail();
        if (apply)
            e.ccMapEditing = 0;
        return ok;
    }

    // Program and bank cells to apply (loads with applyAll only).
    bool takeProgram = false;
    // The caller sets the layer-0 name itself: the chunk's is skipped.
    bool nameGiven = false;
    // An undo snapshot: isolated values are loaded too.
    bool liftIsolation = false;
    int newProgram = 0;
    uint64_t newBank = 0;

private:
    bool readInt(int& v) {
        if (c.remainingCells() < 1)
            return false;
        v = c.getInt();
        return !c.readError();
    }
    bool readString(std::string& s) { return c.getString(s) && !c.readError(); }
    bool replaceMap() const { return tqRelaxedLoad(e.keepControllerMap) == 0.0f || applyAll; }

    TQParameterObject* find(int id) {
        if (cursor < snaps.size() && snaps[cursor]->snapId == id)
            return snaps[cursor++];
        for (size_t i = 0; i < snaps.size(); ++i)
            if (snaps[i]->snapId == id) {
                cursor = i + 1;
                return snaps[i];
            }
        return nullptr;
    }

    // An array owner's record must hold its tag, count and values within the record's n cells.
    bool arrayRecordFits(uint32_t start, int n) const {
        if (cellAt(c, start) != static_cast<uint32_t>(TQUniMemoryChunk<float, 1>::kTag))
            return true;  // the owner skips a record with a wrong tag
        if (n < 2)
            return false;
        const int32_t count = static_cast<int32_t>(cellAt(c, start + 1));
        return count >= 0 && count <= n - 2;
    }

    bool records() {
        cursor = 0;
        for (;;) {
            int id = 0;
            if (!readInt(id))
                return false;
            if (id == kEndOfRecords)
                return true;
            TQParameterObject* obj = find(id);
            if (obj && obj->isolate && !liftIsolation && !applyAll && layer == 0 &&
                tqRelaxedLoad(*obj->isolate) != 0.0f)
                obj = nullptr;
            int n = 0;
            if (!readInt(n) || n <= 0 || static_cast<size_t>(n) > c.remainingCells())
                return false;
            const uint32_t start = c.getCursor();
            if (obj && obj->owner) {
                if (!ownerRecord(*obj, start, n))
                    return false;
            } else if (apply && obj && (!obj->persist || applyAll)) {
                float v = c.getFloat();
                if (const TQValueParamRow* row = tqFindValueParam(obj->index))
                    v = tqSanitizedValue(*row, v);
                e.setParameter(obj->index, v);
            }
            c.setCursor(start + static_cast<uint32_t>(n));
        }
    }

    bool ownerRecord(TQParameterObject& obj, uint32_t start, int n) {
        TQChunkableClass& owner = *obj.owner;
        if (!apply)
            return owner.kind != kTQOwnerKindMemoryChunk || arrayRecordFits(start, n);
        // The owner sees only its record's cells; an array's values that are not finite numbers
        // are given as the array's defaults.
        TQChunk view;
        const unsigned char* cells = c.getCells() + static_cast<size_t>(start) * 4;
        std::vector<unsigned char> cleaned;
        const TQArrayParamRow* row =
            owner.kind == kTQOwnerKindMemoryChunk ? tqFindArrayParamBySnap(obj.snapId) : nullptr;
        if (row && n >= 2 && cellAt(c, start) == static_cast<uint32_t>(TQUniMemoryChunk<float, 1>::kTag)) {
            cleaned.assign(cells, cells + static_cast<size_t>(n) * 4);
            for (int k = 2; k < n; ++k) {
                float v;
                std::memcpy(&v, cleaned.data() + static_cast<size_t>(k) * 4, 4);
                if (std::isfinite(v))
                    continue;
                v = k - 2 < row->count ? row->defaultAt(k - 2) : 0.0f;
                std::memcpy(cleaned.data() + static_cast<size_t>(k) * 4, &v, 4);
            }
            cells = cleaned.data();
        }
        view.setExternalData(const_cast<unsigned char*>(cells), static_cast<size_t>(n) * 4);
        const int r = owner.read(view, obj.persist && !applyAll);
        if (r == 3)
            return false;
        if (owner.kind == kTQOwnerKindSampleData) {
            auto* sample = dynamic_cast<TQSampleData*>(&owner);
            if (sample && r == TQSampleData::kReadFileMissing) {
                const std::string missing = getFileNameWithExtension(sample->path);
                if (findSampleFile(*sample))
                    c.usedFiles.push_back(sample->path);
                else
                    c.missingFiles.push_back(missing);
            } else if (sample && r == TQSampleData::kReadOk && sample->path != "empty") {
                c.usedFiles.push_back(sample->path);
            }
            if (sample && obj.value)
                *obj.value = static_cast<float>(sample->frames);
        } else if (owner.kind == kTQOwnerKindBtnLine) {
            e.setParameter(obj.index, -1.0f);
        }
        return true;
    }

    bool loadFromFolder(TQSampleData& sample, const std::string& folder, const std::string& name) {
        if (folder.empty())
            return false;
        std::vector<std::string> files;
        TQ_ScanFolder(folder.c_str(), files, kTQFilesOnly);
        for (const std::string& f : files)
            if (f == name)
                return sample.load((folder + name).c_str());
        return false;
    }

    // True when the sample was found and loaded.
    bool findSampleFile(TQSampleData& sample) {
        const std::string name = getFileNameWithExtension(sample.path);
        char content[1024] = {};
        getkeyvalue("contentpath", content, sizeof content);
        std::string factory = content;
        if (!factory.empty() && factory.back() != '/')
            factory += '/';
        factory += "Samples/Factory/";
        if (loadFromFolder(sample, factory, name) || loadFromFolder(sample, rememberedFolder, name))
            return true;
        if (quiet)
            return false;
        if (!TQMSGBOXOKAY("The file %s could not be found!\nDo you want to search for the file ?", name.c_str()))
            return false;
        TQFileChooser chooser(&e, "Audio File", "wav");
        std::string chosen;
        if (!chooser.load(chosen, "notset") || chosen.empty())
            return false;
        const bool loaded = sample.load(chosen.c_str());
        std::vector<char> folder(chosen.begin(), chosen.end());
        folder.push_back(0);
        getpathfromfilepath(folder.data());
        rememberedFolder = folder.data();
        if (!rememberedFolder.empty() && rememberedFolder.back() != '/')
            rememberedFolder += '/';
        return loaded;
    }

    void clearList(std::vector<intshort>* lists, int count) {
        e.ccMapEditing = 1;
        for (int i = 0; i < count; ++i)
            lists[i].clear();
        e.ccMapRevision.fetch_add(1);
        e.ccMapEditing = 0;
    }

    bool controllers() {
        const bool replace = replaceMap();
        if (apply && replace)
            clearList(e.controllerMap, 128);
        if (apply)
            e.ccMapEditing = 1;
        int controller = 0;
        if (!readInt(controller))
            return false;
        while (controller != kEndOfControllers) {
            int v = 0;
            if (!readInt(v))
                return false;
            while (v != kEndOfController) {
                int extra = 0;
                if (dv >= 3 && !readInt(extra))
                    return false;
                if (apply && replace && controller >= 0 && controller < 128)
                    e.controllerMap[controller].push_back({static_cast<int16_t>(v), static_cast<int16_t>(extra)});
                if (!readInt(v))
                    return false;
            }
            if (!readInt(controller))
                return false;
        }
        if (apply) {
            e.ccMapRevision.fetch_add(1);
            e.ccMapEditing = 0;
        }
        return true;
    }

    bool pressure() {
        const bool replace = replaceMap();
        if (apply && replace)
            clearList(&e.pressureList, 1);
        int count = 0;
        const size_t width = dv >= 3 ? 2 : 1;
        if (!readInt(count) || count < 0 || static_cast<size_t>(count) * width > c.remainingCells())
            return false;
        if (apply)
            e.ccMapEditing = 1;
        for (int i = 0; i < count; ++i) {
            int v = 0, extra = 0;
            if (!readInt(v) || (width == 2 && !readInt(extra)))
                return false;
            if (apply && replace)
                e.pressureList.push_back({static_cast<int16_t>(v), static_cast<int16_t>(extra)});
        }
        int end = 0;
        if (!readInt(end))
            return false;
        if (apply) {
            e.ccMapRevision.fetch_add(1);
            e.ccMapEditing = 0;
        }
        return true;
    }

    void takeName(const std::string& name) {
        if (!apply)
            return;
        if (layer == 0)
            e.setPresetName(name);
        else if (layer > 0 && layer < 5)
            e.otherLayerNames[layer - 1] = name;
        if (!setFolder)
            return;
        bool haveRoot = false;
        const std::string folder = folderForPreset(e, name, layer, haveRoot);
        if (!haveRoot)
            return;
        if (layer == 0)
            e.setPresetFolder(folder);
        else if (layer > 0 && layer < 5)
            e.otherLayerFolders[layer - 1] = folder;
    }

    bool tail() {
        if (apply)
            for (int id : e.resendIds)
                e.setParameter(id, e.getParameter(id));
        if (layer != 0) {
            std::string name;
            if (!readString(name))
                return false;
            takeName(name);
        } else {
            if (!controllers())
                return false;
            int hasName = 0;
            if (!readInt(hasName))
                return false;
            if (hasName > 0) {
                std::string name;
                if (!readString(name))
                    return false;
                if (!nameGiven && !(e.keepNameFlag && *e.keepNameFlag != 0.0f))
                    takeName(name);
            }
        }
        return trailer();
    }

    // Reads cells until one equals stop; false when the data ends first. With beforeLast the scan
    // stops at the chunk's last cell instead of reading it.
    bool scanTo(int stop, bool stringAfterTag, bool beforeLast) {
        const size_t end = static_cast<size_t>(c.sizeCells);
        while (c.remainingCells() > 0 && !(beforeLast && c.getCursor() + 1 >= end)) {
            const int v = c.getInt();
            if (v == stop)
                return true;
            if (stringAfterTag && v == kStringTag) {
                std::string dropped;
                if (!readString(dropped))
                    return false;
            }
        }
        return false;
    }

    bool trailer() {
        int tv = 0;
        if (!readInt(tv))
            return false;
        if (layer == 0 && tv >= 10 && tv <= 22) {
            int program = 0, bank = 0;
            if (!readInt(program) || (tv >= 11 && !readInt(bank)))
                return false;
            if (apply && applyAll && tv >= 13) {
                takeProgram = true;
                newProgram = program;
                newBank = static_cast<uint64_t>(static_cast<int64_t>(bank));
            }
        }
        if (layer == 0 && tv >= 14 && !pressure())
            return false;
        if (tv >= 15) {
            int reserved = 0;
            if (!readInt(reserved) || !readInt(reserved))
                return false;
        }
        if (c.remainingCells() > 0) {
            if (c.getInt() == kExtraBlockStart) {
                if (!scanTo(kExtraBlockEnd, false, true))
                    tv = 0;
            } else {
                c.stepBack();
            }
        }
        if (tv >= 16 && tv <= 21) {
            std::string dropped;
            if (!readString(dropped))
                return false;
        }
        if (tv >= 20 || dv >= 6)
            scanTo(TQUniClient::kPresetEndTag, true, false);
        return !c.readError();
    }

    TQUniClient& e;
    TQChunk& c;
    int layer;
    bool applyAll, quiet, setFolder;
    int dv;
    std::vector<TQParameterObject*> snaps;
    size_t cursor = 0;
    bool apply = false;
    std::string rememberedFolder;
};

enum class Expanded { plain, damaged, tooLarge };

// Replaces a compressed chunk held in memory by its plain form. Damaged when it does not inflate to
// exactly the announced size, too large when the announced size or the stream itself goes past the
// largest body the engine saves; the chunk is then left as it was.
Expanded expandChunk(TQChunk& chunk) {
    const uint32_t p = chunk.getCursor();
    if (chunk.remainingCells() < 1)
        return Expanded::damaged;
    const uint32_t inflated = static_cast<uint32_t>(chunk.getInt());
    const size_t packedBytes = chunk.remainingCells() * 4;
    if (inflated > kMaxInflatedBytes)
        return Expanded::tooLarge;
    if (inflated == 0 || packedBytes == 0)
        return Expanded::damaged;
    // The cells before the count, then the body: it grows with what the stream yields, so a claim
    // larger than the stream costs nothing.
    std::vector<unsigned char> bytes(chunk.getCells(), chunk.getCells() + static_cast<size_t>(p) * 4);
    bool tooLarge = false;
    const unsigned int got =
        uncompress_MemoryAppend(chunk.getCells() + static_cast<size_t>(p + 1) * 4,
                                static_cast<unsigned int>(packedBytes), bytes, kMaxInflatedBytes, &tooLarge);
    if (tooLarge)
        return Expanded::tooLarge;
    if (got != inflated)
        return Expanded::damaged;
    const uint32_t plainMagic =
        chunk.magic == kTQChunkMagicCompressedDescription ? kTQChunkMagicDescription : kTQChunkMagicPlain;
    const int32_t cellsTotal = static_cast<int32_t>(bytes.size() / 4);
    std::memcpy(bytes.data(), &cellsTotal, 4);
    std::memcpy(bytes.data() + 16, &plainMagic, 4);
    chunk.setData(bytes.data(), bytes.size());
    if (!chunk.readHeader(true))
        return Expanded::damaged;
    chunk.setCursor(p);
    return Expanded::plain;
}

}  // namespace

std::string TQUniClient::layerName(int layer) const {
    if (layer == 0)
        return programPlace().name;
    return layer > 0 && layer < 5 ? otherLayerNames[layer - 1] : std::string();
}

void TQUniClient::save(TQChunk& chunk, int layer, TQPresetDescription* description) {
    // A thread that does not write the engine saves from a copy that the audio thread makes
    // between two blocks; without one the chunk stays empty. The name and program numbers are
    // taken before and after the copy: when a load changed them meanwhile, the copy is made again.
    ProgramPlace place = programPlace();
    const StateCopy* copy = nullptr;
    std::unique_lock<std::mutex> saver(saveMutex, std::defer_lock);
    if (!writesEngine()) {
        saver.lock();
        for (int attempt = 0;; ++attempt) {
            if (!requestStateCopy()) {
                chunk.reset();
                return;
            }
            ProgramPlace after = programPlace();
            const bool unchanged = after == place;
            place = std::move(after);
            if (unchanged || attempt == 2)
                break;
        }
        copy = &stateCopy;
    }
    chunk.tempo = copy ? static_cast<float>(copy->tempo) : static_cast<float>(sysInfo.tempo);
    chunk.sampleRate = copy ? copy->sampleRate : sysInfo.sampleRate;
    chunk.setCountOnly(true);
    chunk.setCursor(0);
    writeChunkBody(chunk, layer, description, copy, place);
    const uint32_t n = chunk.getCursor();
    chunk.allocate(n);
    writeChunkBody(chunk, layer, description, copy, place);
}

void TQUniClient::saveToChunk(TQChunk& chunk, int layer, TQPresetDescription* description) {
    writeChunkBody(chunk, layer, description, nullptr, programPlace());
}

void TQUniClient::writeChunkBody(TQChunk& chunk, int layer, TQPresetDescription* description, const StateCopy* copy,
                                 const ProgramPlace& place) {
    const bool counting = chunk.isCounting();
    chunk.writeHeader(description ? kTQChunkMagicDescription : kTQChunkMagicPlain);
    if (description)
        description->addToChunk(chunk);
    chunk.addInt(static_cast<int>(chunk.getCursor()));
    chunk.addInt(kPresetFormatVersion);
    chunk.addInt(kPresetDataVersion);
    chunk.addInt(kPresetEngineTag);
    for (size_t i = 0; i < lists.snapshots.size(); ++i) {
        TQParameterObject* p = lists.snapshots[i];
        if (!p || p->layer != layer || p->snapId == -1)
            continue;
        chunk.addInt(p->snapId);
        if (copy && copyArrayOwner[i]) {
            const int n = copyArrayOwner[i]->arraySize();
            chunk.addInt(2 + n);
            chunk.addInt(TQUniMemoryChunk<float, 1>::kTag);
            chunk.addInt(n);
            for (int k = 0; k < n; ++k)
                chunk.addFloat(copy->arrays[static_cast<size_t>(copyArrayOffset[i] + k)]);
        } else if (p->owner) {
            // Owners that are not float arrays are written from the live object.
            if (counting)
                p->owner->prepareWrite();
            TQChunk measure;
            p->owner->write(measure);
            chunk.addInt(static_cast<int>(measure.getCursor()));
            p->owner->write(chunk);
        } else {
            chunk.addInt(1);
            chunk.addFloat(copy ? copy->values[i] : (p->value ? *p->value : 0.0f));
        }
    }
    chunk.addInt(kEndOfRecords);
    if (layer != 0) {
        chunk.addString(layerName(layer).c_str());
        chunk.addInt(kPresetTrailerVersion);
        chunk.addInt(0);
        chunk.addInt(0);
        chunk.addInt(kPresetEndTag);
        return;
    }
    const size_t room = copy ? copy->controllers.size() / 128 : 0;
    for (int c = 0; c < 128; ++c) {
        const size_t count = copy ? copy->controllerCount[c] : controllerMap[c].size();
        if (count == 0)
            continue;
        chunk.addInt(c);
        for (size_t k = 0; k < count; ++k) {
            const intshort& entry = copy ? copy->controllers[room * static_cast<size_t>(c) + k] : controllerMap[c][k];
            chunk.addInt(entry.param);
            chunk.addInt(entry.id);
        }
        chunk.addInt(kEndOfController);
    }
    chunk.addInt(kEndOfControllers);
    chunk.addInt(1);
    chunk.addString(place.name.substr(0, kMaxSavedNameBytes).c_str());
    chunk.addInt(kPresetTrailerVersion);
    chunk.addInt(place.program);
    chunk.addInt(static_cast<int>(static_cast<uint32_t>(place.bank)));
    const size_t pressureCount = copy ? copy->pressureCount : pressureList.size();
    chunk.addInt(static_cast<int>(pressureCount));
    for (size_t k = 0; k < pressureCount; ++k) {
        const intshort& entry = copy ? copy->pressure[k] : pressureList[k];
        chunk.addInt(entry.param);
        chunk.addInt(entry.id);
    }
    chunk.addInt(kEndOfPressure);
    chunk.addInt(0);
    chunk.addInt(0);
    chunk.addInt(kPresetEndTag);
}

void TQUniClient::load(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait, bool setFolder) {
    loadChunk(chunk, layer, applyAll, quiet, noWait, setFolder);
}

bool TQUniClient::loadChunk(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait, bool setFolder,
                            std::string* refusal) {
    LoadRequest request;
    request.refusal = refusal;
    return loadChunkFor(chunk, layer, applyAll, quiet, noWait, setFolder, request) == LoadOutcome::applied;
}

bool TQUniClient::takeLoadGuard(int waitMs) {
    for (int waited = 0;; ++waited) {
        if (offlineRender.load() == 0) {
            bool idle = false;
            if (loadGuard.compare_exchange_strong(idle, true))
                return true;
        }
        if (waited >= waitMs || __atomic_load_n(&engineState, __ATOMIC_ACQUIRE) == kEngineStopping)
            return false;
        platform::runloop::sleepMs(1);
    }
}

TQUniClient::LoadOutcome TQUniClient::loadChunkFor(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait,
                                                   bool setFolder, const LoadRequest& request) {
    std::string* refusal = request.refusal;
    // A refusal's message is shown here, or handed to the caller to be told elsewhere.
    auto refuse = [&](const std::string& text, LoadOutcome outcome = LoadOutcome::refused) {
        if (quiet)
            return outcome;
        if (refusal)
            *refusal = text;
        else
            TQMSGBOX("%s", text.c_str());
        return outcome;
    };
    const std::string notOurs = std::string("This is not a ") + kProduct + " file";
    if (!chunk.readHeader(quiet || refusal != nullptr)) {
        // The header's own message is for a header that was read whole.
        if (refusal && !chunk.readError() && (chunk.getCells() || chunk.sourceKind != 0))
            refuse(std::string("\t This is no valid ") + TQLIB::getApplicationName() + " format!");
        return LoadOutcome::refused;
    }
    // Undo and Redo asked for before this load are carried out first when they can run now; those
    // still waiting when it replaces the state are dropped (the undo manager's own loads aside).
    const bool undoLoad = isolationLiftedHere();
    if (!undoLoad && platform::runloop::isMainThread() && undoManager.pendingRequests() > 0)
        undoManager.runRequests();
    // Another load or an export holds the engine: a caller that may wait does, then gives up with
    // a reason; a load the user asked for tells at once; others return at once without a word.
    if (!takeLoadGuard(request.waitForRunningMs)) {
        if (request.waitForRunningMs <= 0 && !request.tellWhenBusy)
            return LoadOutcome::busy;
        return refuse(
            offlineRender.load() != 0 ? "The preset was not loaded: an export was running." : kLoadStillRunningText,
            LoadOutcome::busy);
    }
    struct GuardRelease {
        std::atomic<bool>& guard;
        ~GuardRelease() { guard = false; }
    } guardRelease{loadGuard};
    // Every load that replaces the state raises the history's state under this guard: an undo
    // step's load that finds it moved since the step was asked for (a restore, a program change
    // or another thread's load meanwhile) would undo that load, and loads nothing.
    if (request.undoStep && undoManager.stateNow() != request.askedAt)
        return LoadOutcome::overtaken;

    if (chunk.magic == kTQChunkMagicDescription || chunk.magic == kTQChunkMagicCompressedDescription) {
        TQPresetDescription dropped;
        dropped.getFromChunk(chunk, false);
        if (chunk.readError())
            return refuse(notOurs);
    }
    if (chunk.magic == kTQChunkMagicCompressed || chunk.magic == kTQChunkMagicCompressedDescription) {
        if (chunk.sourceKind != 0)
            return LoadOutcome::refused;
        switch (expandChunk(chunk)) {
        case Expanded::plain: break;
        case Expanded::damaged: return refuse("The preset could not be expanded: its compressed data is damaged.");
        case Expanded::tooLarge:
            return refuse(std::string("The preset could not be expanded: it is larger than any ") + kProduct +
                          " preset.");
        }
    }

    int cell = 0, dv = 0, tag = 0;
    const bool haveVersion = chunk.remainingCells() >= 3;
    if (haveVersion) {
        cell = chunk.getInt();
        cell = chunk.getInt();
    }
    if (!haveVersion || cell != kPresetFormatVersion)
        return refuse("wrong plugin version");
    dv = chunk.getInt();
    if (dv >= 2)
        tag = chunk.remainingCells() > 0 ? chunk.getInt() : 0;
    if (dv < 1 || (dv >= 2 && tag != kPresetEngineTag))
        return refuse(notOurs);

    // A damaged chunk is refused before anything of the engine changes.
    const uint32_t bodyStart = chunk.getCursor();
    PresetReader reader(*this, chunk, layer, applyAll, quiet, setFolder, dv);
    reader.nameGiven = request.name != nullptr && layer == 0;
    reader.liftIsolation = isolationLiftedHere();
    if (!reader.run(false))
        return refuse("The preset is damaged and was not loaded.");
    chunk.clearError();
    chunk.setCursor(bodyStart);

    // The engine is held for the load: its lock (unless this thread holds the engine already),
    // then the end of the running block.
    bool tookLock = false;
    if (!holdsEngine()) {
        for (int i = 0;; ++i) {
            uint8_t unlocked = 0;
            if (engineLock.compare_exchange_strong(unlocked, 1)) {
                tookLock = true;
                break;
            }
            if (i >= kLoadWaitTries)
                return refuse("The preset was not loaded: the engine is busy.", LoadOutcome::held);
            platform::runloop::sleepMs(1);
        }
    }
    chunkInLoad = &chunk;
    if (!noWait) {
        if (!blockEnded(kLoadWaitTries)) {
            if (tookLock)
                engineLock = 0;
            chunkInLoad = nullptr;
            return refuse("The preset was not loaded: the audio processing did not pause.", LoadOutcome::held);
        }
    }

    std::optional<WriterScope> writer;
    writer.emplace(*this);
    if (!undoLoad)
        undoManager.stateReplaced();
    for (TQParameterObject* p : lists.resetOnLoad) {
        if (!p || p->layer != layer)
            continue;
        if (p->owner)
            p->owner->reset(p->defaultValue);
        else
            setParameter(p->index, p->defaultValue);
    }

    const bool finished = reader.run(true);
    chunkInLoad = nullptr;
    if (!finished) {
        writer.reset();
        if (tookLock)
            engineLock = 0;
        return LoadOutcome::refused;
    }
    if (reader.takeProgram)
        setProgramPlace(reader.newProgram, reader.newBank);
    // A name, program and bank given with the chunk are set with its values, under the same guard.
    if (request.setsPlace && layer == 0) {
        if (request.bankOnly)
            setCurrentBank(request.bank);
        else
            setProgramPlace(request.program, request.bank);
    }
    if (request.name && layer == 0)
        setPresetName(*request.name);

    memoryManager.reset();
    if (!noWait)
        sysInfo.controlCounter = sysInfo.controlLengthInt;
    for (const TQSnapLayerInfo& info : lists.layers)
        if (static_cast<int>(info.id) == layer && info.loadAdvancesPreset)
            programValue += 1.0f;
    if (getHostVendorCode() == kTQHostTealQuarry && layer == 0 && getHostCallback())
        callHost(kHostOpcodeTempoOfPreset, 0, 0, nullptr, chunk.tempo);
    if (allNotesOffAfterLoad) {
        // Posted through the inbox: only the audio thread writes the queue itself.
        TQUserEvent ev{};
        ev.type = kTQEventAllNotesOff;
        ev.data1 = 0;
        ev.data2 = 100;
        postUserEvent(ev);
    }
    writer.reset();
    if (tookLock)
        engineLock = 0;
    updateDisplay();
    if (uniEditor)
        uniEditor->update();
    requestedProgram = -1;
    return LoadOutcome::applied;
}
