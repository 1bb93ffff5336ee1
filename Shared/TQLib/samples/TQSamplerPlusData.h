#pragma once
// The sample the grain voices play: float channels (with optional 16-bit copies for display), a
// per-frame map of cycle starts from doYinAnalyse, cached beside the sample in "<name>.tqaf", the grain
// readers of all voices, and the hand-over flags with the audio thread.
//
// Hand-over: the editor side clears `ready` before any change, waits (at most 2000 x 1 ms) until no
// voice holds `inUse`, changes the data and sets `ready` when data, readers and map are complete. A
// voice sets `inUse` first and then tests `ready`, for the whole of one processing call.
//
// Cache file: frames + 1 little-endian 32-bit values, no header; entry k is the map's value for frame
// k, the last one a spare. It is used only when it has exactly that size and every frame's value lies
// inside the sample; otherwise the sample is analysed again and the cache rewritten.
//
// Record (32-bit cells): tag 0x736D7070, version 2, the path as a string: relative to
// "<contentpath>/Samples/" when it lies there, "empty" when there is no path.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "samples/TQSamplerPlus.h"

class TQChunk;

struct TQSamplerPlusChangeCallback {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

class TQSamplerPlusData : public TQChunkableClass {
public:
    static constexpr int32_t kTag = 0x736D7070;
    static constexpr int32_t kVersion = 2;
    static constexpr int kReadOk = 1;
    static constexpr int kReadNotFound = 0;
    static constexpr int kReadNewer = 2;
    static constexpr int kReadOther = 3;

    TQSamplerPlusData();
    ~TQSamplerPlusData() override;
    TQSamplerPlusData(const TQSamplerPlusData&) = delete;
    TQSamplerPlusData& operator=(const TQSamplerPlusData&) = delete;

    // Readers and countdowns for that many voices (at least one), all inactive. Call before any voice
    // plays.
    void init(int voices);

    // Loads the file: audio, 16-bit copies with with16Bit, cycle map (from the cache or analysed) and
    // fresh readers. Fails for a missing file (name "not found:" + name), unreadable audio (name "!!" +
    // name), a file too short for the analysis, or a voice that holds the data for 2 s (the old data
    // stay, not ready). When the chunk collects file lists, the path goes on its used list.
    bool loadFile(const char* path, bool with16Bit, TQChunk* chunk);
    // Takes over two channel blocks from allocChannel (right may equal left or be null for mono). False
    // when a voice held the data for 2 s (the buffers are not taken) or left is null or frames 0.
    bool setData(float* left, float* right, unsigned frames, unsigned long rate);
    // Off: not ready, data released. On: the file is loaded again.
    void setActive(bool on);
    // Releases the channels, the 16-bit copies and the map; counts and flags stay. Only while no voice
    // can read (not ready, not in use).
    void clear();

    // 1 loaded (or nothing to load), 0 not found, 2 a newer version, 3 not such a record.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;
    void setPresetName(const char* text) override { name = text != nullptr ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }
    const char* getPresetFolderPtr() override { return folder.c_str(); }

    // Searches folder (ending in "/") and its sub-folders, depth first, for a file called name (compared
    // without extensions with withoutExtension) and loads the first that loads; ".tqaf" files are never
    // taken. Folders already visited (links) are skipped; the search goes at most 32 levels deep.
    bool findAndLoadFile(std::string folder, std::string name, bool withoutExtension, TQChunk* chunk);
    // findAndLoadFile in the folder the setting names; false when the setting is absent.
    bool searchRecursiveInRegistryRelatedPaths(std::string settingKey, std::string name, TQChunk* chunk);

    // out[c][i] = in[c][i] x 32767, held within -32768 ... 32767 and truncated, for c = 0, 1 and i < n.
    static void Float32_To_Int16(short** out, float** in, unsigned long n);

    // A channel block for frames floats (16-byte aligned, with a zeroed spare float behind the last
    // frame), as setData takes it; null when it cannot be allocated. Release it with freeChannel.
    static float* allocChannel(uint64_t frames);
    static void freeChannel(float* channel);

    // "<contentpath>/Samples/", or "" when the setting is absent or empty.
    static std::string samplesFolder();

    std::vector<TQGrainReadKN> readers;
    std::vector<int32_t> countdowns;
    std::atomic<uint8_t> inUse{0};
    std::atomic<uint8_t> ready{0};
    int32_t voiceCount = 1;
    uint64_t fileRate = 0;
    uint64_t frames = 0;
    uint64_t playStart = 0;
    uint64_t playEnd = 0;
    float* left = nullptr;
    float* right = nullptr;
    int16_t* left16 = nullptr;
    int16_t* right16 = nullptr;
    std::string name = "Load Sample";
    std::string path;
    std::string folder;
    std::string cachePath;
    uint32_t* cycleMap = nullptr;
    int32_t analysisMode = 0;  // for doYinAnalyse; 4 and 5 switch the analysis off
    TQSamplerPlusChangeCallback* changeCallback = nullptr;
    bool active = true;
    // Counts the analyses run (a load that read the cache adds nothing).
    uint32_t analysesRun = 0;

private:
    // Clears ready and waits until no voice holds the data; false after 2000 ms.
    bool takeFromVoices();
    void prepareReaders();
    void changed();
    // The cycle map from the cache when it is valid, else analysed and written to the cache.
    void loadCycleMap();
    bool findAndLoadFile(const std::string& folder, const std::string& name, bool withoutExtension, TQChunk* chunk,
                         int depth, std::set<std::pair<uint64_t, uint64_t>>& visited);
};
