/*
 * Cuts audio files into slices at marker positions, one file per layer, and plays the slices
 * through a fixed set of voices. A load goes from a path to a pooled record to the layer, and
 * outside chunk reads it also runs the onset detector that fills the layer's markers. trigger
 * turns a pair of neighbouring markers into a playing voice, and process mixes the listed voices
 * into the output buffers. Changes to audio, markers and ranges are made inside a Hold, which
 * keeps trigger and process out; the methods ending in Held rely on their caller having one.
 */
#include "samples/TQSliceSampler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/runloop/Sleeper.h"
#include "foundation/TQAligned.h"
#include "foundation/TQArray.h"
#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQRelaxed.h"
#include "foundation/TQStringHelpers.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "plugin/TQFileChooser.h"
#include "plugin/audioeffectx.h"
#include "samples/TQAudioFiles.h"

namespace {

constexpr int kMaxPolls = 2000;
// The starting folder counts as depth 0, so with 32 as the limit a search covers up to 33 levels.
constexpr int kMaxSearchDepth = 32;
// trigger starts a slice only when its length is above this, so 200 frames are refused and 201 are
// played.
constexpr uint64_t kMinSliceFrames = 200;

// Onset detector tables, indexed by the scaled sensitivity.
constexpr float kSensA[4] = {120.0f, 88.0f, 36.0f, 36.0f};
constexpr float kSensB[4] = {22.0f, 16.0f, 12.0f, 12.0f};
constexpr float kSensC[4] = {4.0f, 1.0f, 0.05f, 0.05f};
// In all four tables the last two entries are equal. The scaled sensitivity tops out at 2.0, where
// the interpolation reads entries 2 and 3, so the extra entry keeps that read in bounds and leaves
// the end value unchanged.
constexpr float kSensD[4] = {0.4f, 0.2f, 0.01f, 0.01f};

bool validLayer(long layer) { return layer >= 0 && layer < TQSliceSampler::kLayers; }

}  // namespace

// ---- Pool record ----

TQSliceAudioData::~TQSliceAudioData() { clear(); }

void TQSliceAudioData::clear() {
    TQDeAlocAligned(left);
    TQDeAlocAligned(right);
    // A null left is how recordFor and loadFileHeld recognise a free record, so the pointers must
    // not keep their old values after the buffers are gone.
    left = right = nullptr;
    path.clear();
    frames = 0;
    referenceCount = 0;
}

// ---- Construction ----

TQSliceSampler::TQSliceSampler(TQSystemInfo& info, unsigned long initLayerValue, bool notRegisteredFlag)
    : TQInitInterface(initLayerValue, notRegisteredFlag), systemInfo(&info) {
    outputSize = info.controlLengthInt > 0 ? info.controlLengthInt : 1;
    outputLeft = TQAlocAlignedFloat((unsigned long)outputSize);
    outputRight = TQAlocAlignedFloat((unsigned long)outputSize);
    if (!outputLeft || !outputRight) {
        // The destructor does not run for an object whose constructor throws, so whichever buffer
        // was obtained has to be released here. createClone relies on this exception to return
        // null.
        TQDeAlocAligned(outputLeft);
        TQDeAlocAligned(outputRight);
        throw std::bad_alloc();
    }
    std::memset(outputLeft, 0, sizeof(float) * (size_t)outputSize);
    std::memset(outputRight, 0, sizeof(float) * (size_t)outputSize);
    for (int l = 0; l < kLayers; ++l) {
        // An index at or above kLayers means that the layer has no record. 20 serves that purpose
        // just as kNoData does, since layerPlayable and releaseRecord only compare against
        // kLayers.
        dataIndex[l] = 20;
        rateFactor[l] = 1.0f;
        displayName[l] = "empty";
    }
    registerWith(&info);
}

TQSliceSampler::~TQSliceSampler() {
    unregister();
    TQDeAlocAligned(outputLeft);
    TQDeAlocAligned(outputRight);
}

// ---- Hand-over with the audio side ----

bool TQSliceSampler::acquire() {
    // A nested hold only counts up, because the loading flag is already set and the audio side has
    // already been waited for. This lets read and doDimensionalPaste search folders through
    // loadFile, which takes a hold of its own. holdDepth is a plain int, so holds belong on one
    // thread.
    if (holdDepth > 0) {
        ++holdDepth;
        return true;
    }
    // The flag is raised before audioBusy is tested, while trigger and process raise audioBusy
    // before they test loading. With the default sequentially consistent atomics at least one side
    // sees the other. Swapping the two steps on either side, or using a weaker memory order, could
    // let both go ahead at once.
    loading.store(true);
    for (int polls = 0; audioBusy.load(); ++polls) {
        if (polls >= kMaxPolls) {
            // On giving up the flag has to drop again, otherwise trigger and process would keep
            // returning early and the sampler would stay silent.
            loading.store(false);
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    holdDepth = 1;
    return true;
}

void TQSliceSampler::releaseHold() {
    if (holdDepth > 0 && --holdDepth == 0)
        loading.store(false);
}

// Scope guard for the hand-over, so that every return path of a method ends its hold. Callers must
// test held and change nothing when it is false; in that case the destructor releases nothing
// either.
struct TQSliceSampler::Hold {
    explicit Hold(TQSliceSampler& s) : sampler(s), held(s.acquire()) {}
    ~Hold() {
        if (held)
            sampler.releaseHold();
    }
    TQSliceSampler& sampler;
    bool held;
};

void TQSliceSampler::stopVoices() {
    for (auto& r : readers)
        r.active.store(false);
    activeReaderCount = 0;
}

void TQSliceSampler::publishSliceCount() {
    const int l = currentLayer.load();
    // n markers enclose n - 1 slices, so 17 markers publish 16 steps. The signed cast makes an
    // empty layer publish -1 instead of wrapping to a huge unsigned value.
    systemInfo->stepCount = (float)((int64_t)markerCount[l] - 1);
}

void TQSliceSampler::takeUndo() {
    if (systemInfo->undoManager)
        systemInfo->undoManager->createUndo(static_cast<TQChunkableClass*>(this));
}

bool TQSliceSampler::layerPlayable(int l) const {
    return validLayer(l) && loaded[l] && dataIndex[l] < (uint64_t)kLayers && audio[dataIndex[l]].left != nullptr;
}

void TQSliceSampler::releaseRecord(int l) {
    const uint64_t index = dataIndex[l];
    // The layer is detached before the index is checked, so it ends without a record in either
    // case, and a second call for the same layer cannot lower the count again.
    dataIndex[l] = kNoData;
    if (index >= (uint64_t)kLayers)
        return;
    TQSliceAudioData& rec = audio[index];
    if (--rec.referenceCount <= 0)
        rec.clear();
}

// ---- Layers and names ----

void TQSliceSampler::setYLayer(unsigned long layer) {
    if (layer >= (unsigned long)kLayers)
        return;
    // Choosing the current layer again leaves changeCounter alone, so the counter moves only on a
    // real switch.
    if ((unsigned long)currentLayer.load() == layer)
        return;
    currentLayer.store((int)layer);
    changeCounter.fetch_add(1);
    publishSliceCount();
}

void TQSliceSampler::setPresetName(const char* name) { displayName[currentLayer.load()] = name ? name : ""; }

std::string TQSliceSampler::samplesFolder() {
    char value[1024] = "";
    if (!getkeyvalue("SamplesPath", value, sizeof value))
        return "";
    std::string folder = value;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// ---- Loading ----

bool TQSliceSampler::loadFile(const char* filePath, bool fromChunk, int layer, bool askUser, unsigned char*,
                              unsigned long) {
    Hold hold(*this);
    if (!hold.held)
        return false;
    return loadFileHeld(filePath, fromChunk, layer, askUser);
}

bool TQSliceSampler::loadFileOrKeep(const char* filePath, int layer) {
    if (!filePath || !*filePath)
        return false;
    Hold hold(*this);
    if (!hold.held)
        return false;
    return loadFileHeld(filePath, false, layer, false, true);
}

namespace {

// A file's audio decoded into buffers of its own, before anything of a layer changes.
struct DecodedFile {
    DecodedFile() = default;
    DecodedFile(const DecodedFile&) = delete;
    DecodedFile& operator=(const DecodedFile&) = delete;
    ~DecodedFile() {
        TQDeAlocAligned(left);
        TQDeAlocAligned(right);
    }
    // Hands the buffers to a cleared record.
    void moveInto(TQSliceAudioData& rec, const std::string& p) {
        rec.left = left;
        rec.right = right;
        // Ownership passes to the record here. Without the nulling, this object's destructor would
        // free buffers that the record still points to.
        left = right = nullptr;
        rec.frames = frames;
        rec.rateFactor = rateFactor;
        rec.path = p;
    }

    float* left = nullptr;
    float* right = nullptr;
    uint64_t frames = 0;
    float rateFactor = 1.0f;
};

// Decodes p (both channels, frames + 1 floats each, values that are no numbers as 0); false for
// a file that does not open or decode, or is too short to slice. decodeFailed tells the second.
bool decodeFile(const std::string& p, DecodedFile& out, bool& decodeFailed) {
    decodeFailed = false;
    TQAudioFiles files;
    std::unique_ptr<TQAudioFileBase> fileObject;
    const int frames = files.openFile(p.c_str(), nullptr, 44100.0f);
    // The decoder object is taken over before the result is checked, so it is released on the
    // failure paths as well.
    fileObject.reset(files.audioFile);
    files.audioFile = nullptr;
    if (frames <= 0 || !fileObject)
        return false;
    const uint32_t fileRate = fileObject->sampleRate;
    out.frames = (uint64_t)frames;
    out.rateFactor = (float)fileRate * (1.0f / 44100.0f);
    out.left = TQAlocAlignedFloat((unsigned long)frames + 1);
    out.right = TQAlocAlignedFloat((unsigned long)frames + 1);
    if (!out.left || !out.right)
        return false;
    std::memset(out.left, 0, sizeof(float) * ((size_t)frames + 1));
    std::memset(out.right, 0, sizeof(float) * ((size_t)frames + 1));
    float* channels[2] = {out.left, out.right};
    if (!fileObject->getData(channels)) {
        decodeFailed = true;
        return false;
    }
    // A float file may hold values that are not numbers; they play as silence.
    for (int i = 0; i < frames; ++i) {
        if (!std::isfinite(out.left[i]))
            out.left[i] = 0.0f;
        if (!std::isfinite(out.right[i]))
            out.right[i] = 0.0f;
    }
    // The minimum grows in whole steps of the file rate because the division drops the remainder:
    // 44100 and 48000 both give 3 * 1216 = 3648 frames, 96000 gives 6 * 1216 = 7296. Below 14700
    // the minimum is 0 and any file with at least one frame passes.
    const uint64_t shortest = (uint64_t)(fileRate / 14700u) * 1216u;
    return out.frames > shortest;
}

}  // namespace

int TQSliceSampler::recordFor(int l) const {
    for (int i = 0; i < kLayers; ++i)
        if (audio[i].left == nullptr)
            return i;
    // These records still hold audio that no layer refers to, as happens during a chunk read. They
    // come after the free ones so that audio a later layer may ask for by path stays in the pool
    // as long as possible.
    for (int i = 0; i < kLayers; ++i)
        if (audio[i].referenceCount <= 0)
            return i;
    // Reached when all 16 records are in use. The layer may overwrite its own record only when the
    // count is 1, since with a higher count other layers still play from it.
    const uint64_t own = dataIndex[l];
    if (own < (uint64_t)kLayers && audio[own].referenceCount == 1)
        return (int)own;
    return -1;
}

bool TQSliceSampler::loadFileHeld(const char* filePath, bool fromChunk, int layer, bool askUser, bool keep) {
    const int l = layer < 0 ? currentLayer.load() : layer;
    if (!validLayer(l))
        return false;
    std::string p = filePath ? filePath : "";

    if (askUser) {
        p.clear();
        if (TQUndoManager* undo = systemInfo->undoManager) {
            AudioEffectX* effect = dynamic_cast<AudioEffectX*>(undo->getPluginBase());
            TQFileChooser chooser(effect, "Audio file", "wav");
            char chosen[TQFileChooser::kTextPathSize] = {};
            unsigned char* data = nullptr;
            unsigned long size = 0;
            if (!chooser.load(chosen, "wav", &data, &size))
                return false;
            p = chosen;
            if (getFileNameWithoutExtension(p) == "EMPTY")
                return false;
        }
    }
    if (p.empty() && keep)
        return false;

    // The audio first: a record that holds the file already, else the file decoded anew into the
    // record it will take. Nothing of the layer has changed yet.
    int shared = -1;
    // The match is by exact path, so a file that is already in the pool is neither opened nor
    // decoded again. Loading the same path while its record is held therefore gives the pooled
    // audio, even if the file on disk has changed since.
    for (int i = 0; i < kLayers && shared < 0 && !p.empty(); ++i) {
        const TQSliceAudioData& rec = audio[i];
        if (rec.left != nullptr && rec.path.size() == p.size() && std::memcmp(rec.path.data(), p.data(), p.size()) == 0)
            shared = i;
    }
    DecodedFile fresh;
    int chosen = -1;
    if (shared < 0 && !p.empty() && decodeFile(p, fresh, systemInfo->sliceLoadFlag))
        chosen = recordFor(l);
    const bool found = shared >= 0 || chosen >= 0;
    if (!found && keep)
        return false;

    // The snapshot must come before the first change so that it holds the old layer, and after the
    // keep test so that a rejected file leaves no undo step. Chunk reads take none.
    if (!fromChunk && !p.empty())
        takeUndo();
    activeReaderCount = 0;
    loaded[l] = false;
    stopVoices();
    wholeRangeFlag.store(0.0f);
    if (p.empty()) {
        releaseRecord(l);
        return false;
    }
    path[l] = p;
    displayName[l] = getFileNameWithoutExtension(p);
    start[l] = end[l] = 0;
    changeCounter.fetch_add(1);
    // The layer already carries the new path and name at this point, so a missing file stays
    // visible by name and is written to the next chunk, while its length of 0 and its dropped
    // record keep it from playing.
    if (!found) {
        length[l] = 0;
        releaseRecord(l);
        return false;
    }

    const uint64_t previous = dataIndex[l];
    if (shared >= 0) {
        TQSliceAudioData& rec = audio[shared];
        // The new reference is counted before the old one is dropped. When a layer reloads its own
        // record the count goes 1, 2, 1; the other order would reach 0 and free the audio that is
        // about to be used.
        ++rec.referenceCount;
        length[l] = end[l] = rec.frames;
        rateFactor[l] = rec.rateFactor;
        // The layer's earlier record loses this layer's reference (for the same record the count
        // comes back to where it was).
        if (previous < (uint64_t)kLayers)
            releaseRecord(l);
        dataIndex[l] = (uint64_t)shared;
        loaded[l] = true;
        // Slicing is left out for chunk reads because the detector would overwrite the markers
        // that came with the chunk.
        if (!fromChunk)
            doSensSliceHeld(l, sensitivity, false);
        return true;
    }

    // The layer's own record is freed by dropping its only reference; an unreferenced one is cleared.
    if (previous == (uint64_t)chosen)
        releaseRecord(l);
    TQSliceAudioData& rec = audio[chosen];
    // An unreferenced record can still own buffers, and moveInto simply overwrites the pointers,
    // so they have to be freed first.
    rec.clear();
    fresh.moveInto(rec, p);
    rec.referenceCount = 1;
    // When the new audio went into another record, the layer still counts as a user of the old
    // one. This must run before dataIndex is set below, because releaseRecord resets that index to
    // kNoData.
    if (previous < (uint64_t)kLayers && previous != (uint64_t)chosen)
        releaseRecord(l);
    length[l] = end[l] = rec.frames;
    rateFactor[l] = rec.rateFactor;
    dataIndex[l] = (uint64_t)chosen;
    loaded[l] = true;
    publishSliceCount();
    if (!fromChunk)
        doSensSliceHeld(l, sensitivity, false);
    return true;
}

// ---- Searching for moved files ----

bool TQSliceSampler::findAndLoadFile(std::string folder, std::string fileName, int layer) {
    if (findAndLoadFile2(folder, fileName, layer))
        return true;
    for (int n = 100; n <= 103; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "presetuserpath%d", n);
        char value[1024] = "";
        if (!getkeyvalue(key, value, sizeof value))
            continue;
        std::string userFolder = value;
        if (userFolder.empty() || userFolder.back() != '/')
            userFolder += '/';
        if (findAndLoadFile2(userFolder, fileName, layer))
            return true;
    }
    return false;
}

bool TQSliceSampler::findAndLoadFile2(std::string folder, std::string fileName, int layer) {
    std::set<std::pair<unsigned long, unsigned long>> visited;
    // Only the name without its extension is compared, so a sample saved again in another format
    // is still found. Each starting folder gets a fresh visited set.
    return searchFolder(folder, getFileNameWithoutExtension(fileName), layer, 0, visited);
}

bool TQSliceSampler::searchFolder(const std::string& folder, const std::string& stem, int layer, int depth,
                                  std::set<std::pair<unsigned long, unsigned long>>& visited) {
    if (depth > kMaxSearchDepth || folder.empty())
        return false;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    // Device and inode identify a folder whatever path led to it, so links that point back up the
    // tree cannot cause endless recursion, and a folder reached twice is scanned once.
    if (!visited.insert({(unsigned long)st.st_dev, (unsigned long)st.st_ino}).second)
        return false;
    std::vector<TQDirHelper> entries;
    TQ_ScanFolder(folder.c_str(), entries, kTQFilesAndFolders);
    for (const TQDirHelper& e : entries) {
        if (e.isFolder) {
            if (searchFolder(folder + e.name + '/', stem, layer, depth + 1, visited))
                return true;
        } else if (getFileNameWithoutExtension(e.name) == stem) {
            // Loaded as from a chunk, without an undo step or slicing. A file with the right name
            // that fails to load does not end the search; the next match is tried.
            if (loadFile((folder + e.name).c_str(), true, layer, false))
                return true;
        }
    }
    return false;
}

// ---- Chunk ----

void TQSliceSampler::write(TQChunk& chunk) {
    chunk.addInt((int)kChunkTag);
    chunk.addInt(kChunkVersion);
    const std::string folder = samplesFolder();
    for (int l = 0; l < kLayers; ++l) {
        for (int m = 0; m < kMarkers; ++m)
            chunk.addInt((int)(uint32_t)markers[l][m]);
        chunk.addInt((int)(uint32_t)markerCount[l]);
        chunk.addInt((int)(uint32_t)start[l]);
        chunk.addInt((int)(uint32_t)end[l]);
        if (path[l].empty() || path[l] == "empty") {
            chunk.addString("empty");
            continue;
        }
        std::string stored = path[l];
        // Files under the samples folder are stored relative to it, so a chunk still resolves
        // after that folder has moved. read tries the stored text as it is first and then with the
        // current folder in front.
        if (!folder.empty()) {
            const size_t at = stored.find(folder);
            if (at != std::string::npos)
                stored.erase(at, folder.size());
        }
        chunk.addString(stored.c_str());
        // An empty byte block follows each real path. read expects its length from version 4 on
        // and skips the contents; a layer stored as "empty" has no such block, so both sides must
        // make the same distinction.
        chunk.addBytes(nullptr, 0);
    }
}

namespace {

// Holds one layer's values while a chunk is being parsed. Positions are signed here because the
// chunk stores 32-bit ints.
struct StoredLayer {
    int64_t markers[TQSliceSampler::kMarkers] = {};
    uint64_t markerCount = 0;
    int64_t start = 0;
    int64_t end = 0;
    std::string path;
};

}  // namespace

int TQSliceSampler::read(TQChunk& chunk, bool) {
    changeCounter.fetch_add(1);
    for (auto& r : readers)
        r.active.store(false);
    Hold hold(*this);
    if (!hold.held)
        return 3;
    activeReaderCount = 0;

    if ((uint32_t)chunk.getInt() != kChunkTag || chunk.readError())
        return 3;
    const int version = chunk.getInt();
    if (chunk.readError() || version <= 0)
        return 3;
    if (version > kChunkVersion)
        return 2;

    // The whole record is read before any layer changes, so a damaged one changes nothing.
    StoredLayer stored[kLayers];
    for (StoredLayer& s : stored) {
        for (int64_t& m : s.markers)
            m = (int64_t)chunk.getInt();
        const int count = chunk.getInt();
        // A negative count turns into a huge unsigned value, so one comparison limits both bad
        // cases: -1 and 40 each become 17, and later loops stay inside the marker array.
        s.markerCount = (uint64_t)(int64_t)count > (uint64_t)kMarkers ? (uint64_t)kMarkers : (uint64_t)count;
        if (version >= 3) {
            s.start = chunk.getInt();
            s.end = chunk.getInt();
        }
        if (!chunk.getString(s.path) || s.path.empty())
            s.path = "empty";
        if (s.path != "empty" && version >= 4) {
            const int bytes = chunk.getInt();
            // The byte count is rounded up to whole 4-byte cells, so 5 bytes take 2 cells. The sum
            // is made in 64 bits so that adding 3 cannot overflow, and the check against the
            // remaining cells stops a damaged length from driving a long loop.
            if (bytes < 0 || (size_t)((int64_t)bytes + 3) / 4 > chunk.remainingCells())
                return 3;
            for (int c = 0; c < (bytes + 3) / 4; ++c)
                chunk.getInt();
        }
        if (chunk.readError())
            return 3;
    }

    // The references are dropped but the buffers stay, so loadFileHeld can pick up audio by path
    // when the chunk names files that are already in the pool, which saves decoding them again.
    // Setting dataIndex to kNoData keeps those loads from lowering a count for a reference that no
    // longer exists.
    for (int l = 0; l < kLayers; ++l) {
        dataIndex[l] = kNoData;
        audio[l].referenceCount = 0;
        path[l] = "empty";
        displayName[l] = "empty";
    }
    const std::string folder = samplesFolder();
    for (int l = 0; l < kLayers; ++l) {
        const StoredLayer& s = stored[l];
        loaded[l] = false;
        for (int m = 0; m < kMarkers; ++m)
            markers[l][m] = (uint64_t)s.markers[m];
        markerCount[l] = s.markerCount;
        storedPath[l] = s.path;
        start[l] = end[l] = 0;
        if (s.path == "empty")
            continue;

        // The stored path is tried first, then the samples folder plus that path, and last a
        // search by file name. Version 1 goes straight from the first to the last.
        if (!loadFileHeld(s.path.c_str(), true, l, false)) {
            if (version == 1) {
                findAndLoadFile(folder, getFileNameWithExtension(s.path), l);
            } else {
                const std::string combined = folder + s.path;
                if (!loadFileHeld(combined.c_str(), true, l, false))
                    findAndLoadFile(folder, getFileNameWithExtension(combined), l);
            }
        }
        if (!loaded[l])
            continue;
        // Chunks before version 3 carry no range and leave the end at 0, in which case the full
        // file range set by the load stays. A stored range is fitted to the file: with a length of
        // 5000, a start of 7000 becomes 0 and an end of 6000 becomes 4999. A negative start turns
        // into a huge value and also ends as 0.
        if (s.end >= 1) {
            start[l] = (uint64_t)s.start;
            end[l] = (uint64_t)s.end;
        }
        if (start[l] >= length[l])
            start[l] = 0;
        if (end[l] > length[l])
            end[l] = length[l] - 1;
    }
    // Frees what no layer of the new chunk took over. Doing this before the loads would throw away
    // the audio they could have reused.
    for (auto& rec : audio)
        if (rec.referenceCount <= 0)
            rec.clear();
    publishSliceCount();
    return 1;
}

// ---- Copy and paste ----

void TQSliceSampler::doDimensionalCopy(unsigned long a, unsigned long b) {
    storeDimensionalCopy(s_slicerDimensionalCopyHelper, a, b);
}

TQInitInterface* TQSliceSampler::createClone() {
    TQSliceSampler* clone = nullptr;
    try {
        clone = new TQSliceSampler(*systemInfo, initLayer, true);
    } catch (const std::exception&) {
        return nullptr;
    }
    const int l = currentLayer.load();
    // The copy carries only the current layer, placed in layer 0 where the paste looks for it. No
    // audio goes along; the path is enough for the paste to load it.
    std::memcpy(clone->markers[0], markers[l], sizeof markers[l]);
    clone->markerCount[0] = markerCount[l];
    clone->path[0] = path[l];
    clone->start[0] = start[l];
    clone->end[0] = end[l];
    clone->dimensionalKey = dimensionalKey;
    return static_cast<TQInitInterface*>(clone);
}

void TQSliceSampler::doDimensionalPaste(unsigned long, unsigned long) {
    auto* clone = dynamic_cast<TQSliceSampler*>(findDimensionalCopy(s_slicerDimensionalCopyHelper));
    if (clone == nullptr)
        return;
    Hold hold(*this);
    if (!hold.held)
        return;
    const std::string source = clone->path[0];
    if (!loadFileHeld(source.c_str(), false, -1, false) && !source.empty() && source != "empty")
        findAndLoadFile(samplesFolder(), getFileNameWithExtension(source), -1);
    const int l = currentLayer.load();
    // The load above has just run the detector on this layer, so the copied markers and range must
    // be written after it. They are copied even if the file could not be loaded.
    std::memcpy(markers[l], clone->markers[0], sizeof markers[l]);
    markerCount[l] = clone->markerCount[0];
    start[l] = clone->start[0];
    end[l] = clone->end[0];
    changeCounter.fetch_add(1);
    publishSliceCount();
}

// ---- Slicing ----

TQSliceSampler::SensParams TQSliceSampler::sensitivityParameters(float s) {
    // Written as a negated comparison so that a NaN, which fails every comparison, also becomes 0.
    if (!(s >= 0.0f))
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    // Maps 0..1 onto table positions 0.2 to 2.0. For 0.5 the position is 1.1, so i = 1 and f =
    // 0.1, giving a = 88 - 5.2 = 82.8, b = 15.6, c = 0.905 and d = 0.181. Higher sensitivity
    // shortens the times and lowers both thresholds, so more onsets are found.
    const float x = s * 1.8f + 0.2f;
    int i = (int)x;
    if (i > 2)
        i = 2;
    const float f = x - (float)i;
    auto at = [&](const float* t) { return t[i] + (t[i + 1] - t[i]) * f; };
    return {at(kSensA), at(kSensB), at(kSensC), at(kSensD)};
}

void TQSliceSampler::doSensSlice(float s) {
    Hold hold(*this);
    if (!hold.held)
        return;
    doSensSliceHeld(currentLayer.load(), s, true);
}

void TQSliceSampler::doSensSliceHeld(int l, float s, bool withUndo) {
    // A layer without audio leaves here, before any voice is stopped or undo step taken.
    if (!layerPlayable(l))
        return;
    stopVoices();
    wholeRangeFlag.store(0.0f);
    if (withUndo)
        takeUndo();

    const SensParams sp = sensitivityParameters(s);
    const TQSliceAudioData& rec = audio[dataIndex[l]];
    const TQSystemInfo& info = *systemInfo;

    // Ring of past envelope values, one second long at the current sample rate, from which the
    // level sp.b milliseconds earlier is read. At 44100 and b = 22 that is 970 samples back.
    TQArray<float> ring;
    ring.memoryManager = info.memoryManager;
    const unsigned long ringSize = info.sampleRateInt > 0 ? (unsigned long)info.sampleRateInt : 44100ul;
    if (!ring.alloc(ringSize))
        return;
    float* env = ring.data;

    // Markers are set about 3 ms ahead of the detected onset so that the attack is not cut off. At
    // a rate factor of 1 this is 132 frames, so an onset seen at 1000 gives marker 868; one seen
    // before frame 132 gives 0.
    const uint64_t lookback = (uint64_t)(rec.rateFactor * 132.29999f);
    const long back = (long)(sp.b * info.sampleRate / 1000.0f);
    const float decayDivisor = 2.0f * sp.a * info.samplesPerMs + 1e-9f;
    float e = 0.0f, d = 0.0f, p = 0.0f, h = 0.0f, k = 0.0f;
    int o = 0;
    uint64_t m = 0;
    unsigned long r = 0;
    float c = 1.0f;
    bool full = false;
    const uint64_t len = std::min(length[l], rec.frames);
    uint64_t* mk = markers[l];

    for (uint64_t pos = start[l]; pos < len; ++pos) {
        // The onset test runs once per control step, while the envelope below follows every frame.
        // Starting c at 1 makes the first frame a test as well.
        c -= 1.0f;
        if (c <= 0.0f) {
            c = info.controlLength;
            const float ratio = p != 0.0f ? e / p : e / 2.0f;
            const float rise = std::fabs(e - p);
            const int onset = (ratio > sp.c && rise > sp.d) ? 1 : 0;
            // A marker is set only when the onset state changes from 0 to 1, and no change is
            // accepted while the hold h is above 0. h starts at 1 and loses k per control step, so
            // it lasts about sp.a milliseconds: with 1 step per ms and a = 100, k is 0.01 and
            // roughly 100 steps pass.
            if (onset == o || h > 0.0f) {
                if (h > 0.0f)
                    h -= k;
            } else {
                o = onset;
                if (onset == 1) {
                    mk[m] = pos < lookback ? 0 : pos - lookback;
                    ++m;
                    if (m >= (uint64_t)kMarkers) {
                        full = true;
                        break;
                    }
                    k = 1.0f / (info.controlStepsPerMs * sp.a);
                    h = 1.0f;
                } else {
                    h -= k;
                }
            }
        }
        // The envelope jumps up to a new peak at once and then falls in a straight line by d per
        // frame. d is set from the peak so that the fall to 0 takes 2 * sp.a milliseconds, for
        // example 200 ms for a = 100.
        const float v = std::max(rec.left[pos], rec.right[pos]);
        float t = e - d;
        if (t < 0.0f)
            t = 0.0f;
        e = std::max(t, v);
        if (t < v)
            d = v / decayDivisor;
        env[r] = e;
        long back_index = (long)r - back;
        if (back_index < 0)
            back_index += (long)ringSize;
        if (back_index < 0 || back_index >= (long)ringSize)
            back_index = 0;
        p = env[back_index];
        if (++r >= ringSize)
            r = 0;
    }
    // Closes the last slice with a marker at the end of the file when more than 1000 frames follow
    // the last onset. With a full list there is no room for another entry, hence the test of full.
    if (!full && m >= 1 && length[l] - mk[m - 1] > 1000) {
        mk[m] = length[l];
        ++m;
    }
    // A single marker encloses no slice, so it counts as none.
    markerCount[l] = m == 1 ? 0 : m;
    publishSliceCount();
    changeCounter.fetch_add(1);
}

void TQSliceSampler::doRandSlice() {
    Hold hold(*this);
    if (!hold.held)
        return;
    const int l = currentLayer.load();
    if (!layerPlayable(l))
        return;
    stopVoices();
    takeUndo();
    int32_t x = TQLIB::randStart.load();
    const int64_t from = (int64_t)start[l];
    const int64_t range = (int64_t)end[l] - from;
    for (int k = 0; k < kMarkers; ++k) {
        x = TQLIB::randStep(x);
        // Maps the signed 32-bit value onto 0 up to but not including 1: the lowest int gives 0
        // and x = 0 gives 0.5, which for a range from 1000 to 9000 puts the marker at 5000.
        const double u = (double)x * (1.0 / 4294967296.0) + 0.5;
        markers[l][k] = (uint64_t)(from + (int64_t)(u * (double)range));
    }
    TQLIB::randStart.store(x);
    // trigger plays from a marker to the next one and refuses a pair that does not rise, so the
    // random positions have to be in order.
    std::sort(markers[l], markers[l] + kMarkers);
    markerCount[l] = kMarkers;
    publishSliceCount();
    wholeRangeFlag.store(0.0f);
    changeCounter.fetch_add(1);
}

void TQSliceSampler::doMathSlice() {
    Hold hold(*this);
    if (!hold.held)
        return;
    const int l = currentLayer.load();
    if (!layerPlayable(l))
        return;
    takeUndo();
    const int64_t from = (int64_t)start[l];
    // The width stays fractional so that rounding does not add up: a range of 100 frames gives
    // 6.25 and markers at 0, 6, 12, 18, 25 and so on. The 17th marker is set separately, on the
    // last frame of the range.
    const double w = (double)((int64_t)end[l] - from) / 16.0;
    for (int k = 0; k < 16; ++k)
        markers[l][k] = (uint64_t)(from + (int64_t)((double)k * w));
    markers[l][16] = end[l] - 1;
    markerCount[l] = kMarkers;
    publishSliceCount();
    wholeRangeFlag.store(0.0f);
    changeCounter.fetch_add(1);
}

void TQSliceSampler::fixMarker() {
    Hold hold(*this);
    if (!hold.held)
        return;
    const int l = currentLayer.load();
    std::sort(markers[l], markers[l] + kMarkers);
    changeCounter.fetch_add(1);
}

int TQSliceSampler::moveMarker(int index, uint64_t pos) {
    const int l = currentLayer.load();
    if (index < 0 || (uint64_t)index >= markerCount[l] || index >= kMarkers)
        return -1;
    Hold hold(*this);
    if (!hold.held)
        return -1;
    uint64_t* mk = markers[l];
    const int count = (int)std::min<uint64_t>(markerCount[l], kMarkers);
    int at = index;
    // The marker moves by shifting the ones it passes. With 0, 100, 200, 300, moving index 1 to
    // 250 shifts 200 down to index 1, stores 250 at index 2 and returns 2. Both loops accept equal
    // positions and the second runs last, so a marker dropped on another one ends up behind it.
    while (at > 0 && mk[at - 1] >= pos) {
        mk[at] = mk[at - 1];
        --at;
    }
    while (at + 1 < count && mk[at + 1] <= pos) {
        mk[at] = mk[at + 1];
        ++at;
    }
    mk[at] = pos;
    changeCounter.fetch_add(1);
    return at;
}

bool TQSliceSampler::setRange(uint64_t from, uint64_t to) {
    Hold hold(*this);
    if (!hold.held)
        return false;
    const int l = currentLayer.load();
    start[l] = from;
    end[l] = to;
    changeCounter.fetch_add(1);
    return true;
}

// ---- Playback (audio thread) ----

void TQSliceSampler::trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold,
                             bool reverse, float lengthArg) {
    // audioBusy has to be set before loading is read, matching the order in acquire, and every
    // path out of this method must clear it or the editor side would wait until it times out.
    audioBusy.store(true);
    if (loading.load()) {
        audioBusy.store(false);
        return;
    }
    const int l = currentLayer.load();
    if (!layerPlayable(l)) {
        audioBusy.store(false);
        return;
    }
    const TQSliceAudioData& rec = audio[dataIndex[l]];
    const int64_t len = (int64_t)std::min(length[l], rec.frames);

    if (slice == kReleaseAll) {
        for (auto& r : readers)
            r.softQuit();
    } else if (slice == kWholeRange) {
        for (auto& r : readers)
            r.active.store(false);
        // The flag is 1 while the whole range plays, so a second trigger finds it set and only
        // stops. Single slices are refused during that time by the test in the branch below.
        if (wholeRangeFlag.load() != 1.0f) {
            const int64_t from = (int64_t)start[l];
            const int64_t to = std::min((int64_t)end[l], len);
            activeReaderCount = 0;
            if (from >= 0 && from < to) {
                TQSliceSampleReader& v = readers[0];
                v.startPlain(rec.left + from, rec.right + from, (unsigned long)(to - from), *systemInfo, rateFactor[l]);
                tqRelaxedStore(v.sliceIndex, (uint64_t)kWholeRange);
                activeReaders[0] = &v;
                activeReaderCount = 1;
                triggerCounter.fetch_add(1);
                wholeRangeFlag.store(1.0f);
            }
        } else {
            wholeRangeFlag.store(0.0f);
            activeReaderCount = 0;
        }
    } else if (slice < (unsigned long)kMarkers - 1 && slice + 1 < markerCount[l] && wholeRangeFlag.load() != 1.0f) {
        if (choke)
            for (auto& r : readers)
                if (r.active.load())
                    r.softQuit();
        TQSliceSampleReader* voice = nullptr;
        // Only an inactive voice is taken. When all 16 are active the new slice is dropped and no
        // playing voice is cut short for it.
        for (auto& r : readers)
            if (!r.active.load()) {
                voice = &r;
                break;
            }
        const int64_t s0 = (int64_t)markers[l][slice];
        int64_t n = -1;
        bool valid = voice != nullptr && s0 >= 0 && s0 < len;
        if (valid) {
            // A length of -1 means up to the next marker, so markers 1000 and 5000 give 3999
            // frames. Other values are frame counts; a large one is set to len before the cast,
            // because converting a float beyond the integer's range is undefined.
            if (lengthArg == -1.0f) {
                const int64_t e = (int64_t)markers[l][slice + 1];
                valid = e > s0;
                n = e - s0 - 1;
            } else if (std::isfinite(lengthArg)) {
                n = lengthArg >= (float)len ? len : (int64_t)lengthArg;
            } else {
                valid = false;
            }
        }
        if (valid) {
            if (n > len)
                n = len;
            // Keeps the slice inside the audio: with s0 = 1000, n = 3999 and len = 4500, n becomes
            // 3499. The minimum length is tested after this, so a slice shortened by the end of
            // the file can still be refused.
            if (s0 + n >= len)
                n = len - s0 - 1;
            valid = n > (int64_t)kMinSliceFrames;
        }
        if (valid) {
            voice->start(pitch, attack, release, gain, hold, reverse, rec.left + s0, rec.right + s0, (unsigned long)n,
                         *systemInfo, rateFactor[l]);
            tqRelaxedStore(voice->sliceIndex, (uint64_t)slice);
            // A voice can be inactive and still be listed, since finished voices leave the list in
            // process. Adding it a second time would render it twice per block.
            bool listed = false;
            for (uint64_t i = 0; i < activeReaderCount; ++i)
                listed = listed || activeReaders[i] == voice;
            if (!listed && activeReaderCount < (uint64_t)kVoices)
                activeReaders[activeReaderCount++] = voice;
            triggerCounter.fetch_add(1);
        }
    }
    audioBusy.store(false);
}

void TQSliceSampler::process() {
    const int n = outputSize;
    // The buffers are cleared before the first early return, so a block that falls into a load is
    // silent instead of repeating the previous one.
    std::memset(outputLeft, 0, sizeof(float) * (size_t)n);
    std::memset(outputRight, 0, sizeof(float) * (size_t)n);
    if (loading.load())
        return;
    audioBusy.store(true);
    // The test above only avoids raising audioBusy needlessly. This second one counts, because a
    // hold may have begun between that test and the store.
    if (loading.load()) {
        audioBusy.store(false);
        return;
    }
    const int l = currentLayer.load();

    // The exchange takes the request and resets it in one step, so each request is handled once
    // and one that arrives meanwhile is kept for the next block. A request that fails the checks
    // below is dropped.
    const float q = auditionRequest.exchange(-1.0f);
    if (q >= 0.0f && (double)q < (double)markerCount[l] && layerPlayable(l)) {
        const uint64_t qi = (uint64_t)q;
        const TQSliceAudioData& rec = audio[dataIndex[l]];
        const int64_t len = (int64_t)std::min(length[l], rec.frames);
        if (qi + 1 < markerCount[l] && qi + 1 < (uint64_t)kMarkers) {
            const int64_t s = (int64_t)markers[l][qi];
            const int64_t e = (int64_t)markers[l][qi + 1];
            const int64_t count = e - 1 >= len ? len - s - 1 : e - s - 1;
            if (s >= 0 && s < len && count > 0) {
                stopVoices();
                TQSliceSampleReader& v = readers[0];
                v.startPlain(rec.left + s, rec.right + s, (unsigned long)count, *systemInfo, rateFactor[l]);
                tqRelaxedStore(v.sliceIndex, qi);
                activeReaders[0] = &v;
                activeReaderCount = 1;
                triggerCounter.fetch_add(1);
            }
        }
    }

    uint64_t i = 0;
    while (i < activeReaderCount) {
        if (activeReaders[i]->process(outputLeft, outputRight, n)) {
            ++i;
            continue;
        }
        // Closes the gap and keeps the order of the rest. i stays where it is because the next
        // voice has moved into this place.
        for (uint64_t j = i + 1; j < activeReaderCount; ++j)
            activeReaders[j - 1] = activeReaders[j];
        --activeReaderCount;
        triggerCounter.fetch_add(1);
        if (wholeRangeFlag.load() == 1.0f)
            wholeRangeFlag.store(0.0f);
    }
    audioBusy.store(false);
}
