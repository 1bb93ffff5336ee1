#pragma once
// Slice sampler: up to 16 audio files, one per layer, each cut into slices by up to 17 markers,
// played by 16 voices. The decoded audio lives in a pool of 16 reference-counted records that the
// layers share, so a file loaded into several layers is decoded once.
//
// Threads: loading, chunk reads, slicing and pasting run on the editor thread; trigger and process
// on the audio thread. They meet through two flags: the editor side holds `loading` for the whole
// of a change and waits (1 ms polls, at most 2000) for `audioBusy` to clear before it touches layer
// data; the audio side sets `audioBusy` first, then tests `loading`, and leaves at once when it is
// set.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"
#include "samples/TQSliceSampleReader.h"

class TQChunk;
class TQSystemInfo;

// One record of the pool: a decoded file. Free when left is null.
class TQSliceAudioData {
public:
    TQSliceAudioData() = default;
    TQSliceAudioData(const TQSliceAudioData&) = delete;
    TQSliceAudioData& operator=(const TQSliceAudioData&) = delete;
    ~TQSliceAudioData();
    // Frees both buffers, clears the path and the reference count.
    void clear();

    std::string path;
    float* left = nullptr;  // frames + 1 floats, 16-byte aligned
    float* right = nullptr;
    float rateFactor = 1.0f;  // file rate / 44100
    uint64_t frames = 0;
    int referenceCount = 0;
};

class TQSliceSampler : public TQChunkableClass, public TQInitInterface {
public:
    static constexpr int kLayers = 16;
    static constexpr int kMarkers = 17;
    static constexpr int kVoices = 16;
    static constexpr uint64_t kNoData = ~0ull;         // data index of a layer without a record
    static constexpr unsigned long kWholeRange = 17;   // trigger: toggle the whole range
    static constexpr unsigned long kReleaseAll = 18;   // trigger: release every voice
    static constexpr uint32_t kChunkTag = 0x7364636D;  // "sdcm"
    static constexpr int kChunkVersion = 4;

    TQSliceSampler(TQSystemInfo& info, unsigned long initLayer, bool notRegistered);
    ~TQSliceSampler() override;
    TQSliceSampler(const TQSliceSampler&) = delete;
    TQSliceSampler& operator=(const TQSliceSampler&) = delete;

    // ---- Chunk and preset name ----
    // 1 when read (also with missing files), 2 for a newer version, 3 for a foreign tag, a version
    // of 0 or below, a damaged record, or an audio side that stayed busy.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;
    void setPresetName(const char* name) override;
    const char* getPresetNamePtr() override { return presetName.c_str(); }

    // ---- Copy and paste of the current layer ----
    void doDimensionalCopy(unsigned long a, unsigned long b) override;
    void doDimensionalPaste(unsigned long a, unsigned long b) override;
    TQInitInterface* createClone() override;
    void clear(int) {}

    // ---- Files ----
    // Loads path into layer (the current one when negative). fromChunk: no undo snapshot and no
    // slicing. askUser: the path comes from an open dialog. The last two arguments are not used.
    bool loadFile(const char* path, bool fromChunk, int layer, bool askUser, unsigned char* data = nullptr,
                  unsigned long size = 0);
    // As loadFile(path, false, layer, false) for the editor's drops and dialog, except that a load
    // that fails changes nothing: the layer, its audio, the voices and the undo steps stay as they were.
    bool loadFileOrKeep(const char* path, int layer);
    // Searches folder, then the four user folders, for a file named like fileName (any extension).
    bool findAndLoadFile(std::string folder, std::string fileName, int layer);
    // Searches folder and the folders below it.
    bool findAndLoadFile2(std::string folder, std::string fileName, int layer);
    // The samples folder setting, ending in '/' (empty when not set).
    static std::string samplesFolder();

    // ---- Layers ----
    void setYLayer(unsigned long layer);
    int getCurrentLayer() const { return currentLayer.load(); }

    // ---- Slicing (editor thread) ----
    void doSensSlice(float sensitivity);
    void doRandSlice();
    void doMathSlice();
    void fixMarker();

    // ---- Edits from the views (editor thread, under the hand-over) ----
    // Marker index of the current layer moves to pos; the markers it passes move one place back
    // toward where it was, so the list stays sorted. The marker's index after the move, or -1
    // (nothing changed) for an index beyond the marker count or an audio side that stayed busy.
    int moveMarker(int index, uint64_t pos);
    // The current layer's playback range. False (nothing changed) when the audio side stayed busy.
    bool setRange(uint64_t start, uint64_t end);
    // An undo snapshot of the whole sampler through the context's undo manager.
    void takeUndo();
    // The onset detector's A (ms), B (ms), C (ratio) and D (difference) for a sensitivity in [0, 1].
    struct SensParams {
        float a, b, c, d;
    };
    static SensParams sensitivityParameters(float sensitivity);

    // ---- Playback (audio thread) ----
    void trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold, bool reverse,
                 float length);
    void process();
    // Samples in each output block.
    int blockSize() const { return outputSize; }

    // ---- State ----
    std::atomic<bool> audioBusy{false};
    std::atomic<bool> loading{false};
    bool loaded[kLayers] = {};
    float* outputLeft = nullptr;
    float* outputRight = nullptr;
    uint64_t start[kLayers] = {};
    uint64_t end[kLayers] = {};
    uint64_t length[kLayers] = {};
    std::atomic<uint64_t> changeCounter{1234};
    std::atomic<uint64_t> triggerCounter{431};
    std::atomic<int> currentLayer{0};
    TQSliceSampleReader readers[kVoices];
    TQSliceAudioData audio[kLayers];
    uint64_t dataIndex[kLayers];
    std::atomic<float> wholeRangeFlag{0.0f};
    float sensitivity = 0.5f;
    float highlightedMarker = -1.0f;
    std::atomic<float> auditionRequest{-1.0f};
    std::string storedPath[kLayers];
    TQSystemInfo* systemInfo;
    TQSliceSampleReader* activeReaders[kVoices] = {};
    uint64_t markerCount[kLayers] = {};
    uint64_t markers[kLayers][kMarkers] = {};
    uint64_t activeReaderCount = 0;
    float rateFactor[kLayers];
    std::string presetName;
    std::string displayName[kLayers];
    std::string path[kLayers];
    bool choke = false;

private:
    // Holds the loading flag (nested holds count) and waits for the audio side; false when it
    // stayed busy, in which case nothing is held.
    bool acquire();
    void releaseHold();
    struct Hold;

    // The file's audio is found or decoded before the layer changes; keep: a load that fails
    // returns before that. Otherwise a failed load leaves the layer naming the file, without audio.
    bool loadFileHeld(const char* path, bool fromChunk, int layer, bool askUser, bool keep = false);
    // The record a newly decoded file goes into for layer l: a free one, else an unreferenced one,
    // else the layer's own when it is its only user; -1 for none.
    int recordFor(int l) const;
    bool searchFolder(const std::string& folder, const std::string& stem, int layer, int depth,
                      std::set<std::pair<unsigned long, unsigned long>>& visited);
    // Drops the layer's reference to its record (freeing the record at count 0).
    void releaseRecord(int layer);
    void stopVoices();
    void publishSliceCount();
    bool layerPlayable(int layer) const;
    // Onset slicing of layer l; the caller holds the loading flag.
    void doSensSliceHeld(int l, float sensitivity, bool withUndo);

    int outputSize = 0;
    int holdDepth = 0;
};
