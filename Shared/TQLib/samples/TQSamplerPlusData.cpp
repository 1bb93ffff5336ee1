/*
 * Loads a sample for the grain voices, hands it over to the audio thread and stores its path in
 * records. A load first takes the data away from the voices, releases the old blocks, decodes the
 * audio, obtains the cycle map, points the readers at the new channels and raises the ready flag
 * last. setData runs the same hand-over with buffers supplied by the caller and builds no cycle
 * map. Reading a record ends in loadFile, first with the stored path and then, depending on the
 * version, with files found by name under the configured folders.
 */
#include "samples/TQSamplerPlusData.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <thread>

#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "samples/TQAudioFiles.h"
#include "samples/TQYinPitchDetector.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Frames up to which the analysis refuses a file: (rate / 14700) blocks of 1216 frames.
uint64_t shortestAnalysed(uint64_t rate) { return (rate / 14700) * 1216; }

// Together with the 1 ms sleep in takeFromVoices this bounds the wait for a voice to about 2 s.
constexpr int kWaitSteps = 2000;  // x 1 ms
constexpr int kDeepestFolder = 32;

}  // namespace

// ---- channel blocks ----

float* TQSamplerPlusData::allocChannel(uint64_t frames) {
    // The cap of 2^40 frames keeps the byte count below from overflowing 64 bits.
    if (frames > (uint64_t(1) << 40))
        return nullptr;
    // The 27 extra bytes are 8 for the stored block address, up to 15 lost to alignment and 4 for
    // the spare float.
    const size_t bytes = size_t(frames) * 4 + 27;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr)
        return nullptr;
    // The first 16-byte boundary at least 8 bytes in; the block's address in the 8 bytes before it.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 8 + 15) & ~uintptr_t(15);
    auto* channel = reinterpret_cast<float*>(start);
    // freeChannel reads this address back, because the aligned pointer is not the one malloc
    // returned.
    std::memcpy(reinterpret_cast<unsigned char*>(start) - 8, &block, sizeof block);
    // The spare behind the last frame, which the interpolation at the last frame reads.
    std::memset(channel + frames, 0, block + bytes - reinterpret_cast<unsigned char*>(channel + frames));
    return channel;
}

// Accepts only pointers from allocChannel: it reads the 8 bytes before the channel to find the
// block to free. Null is ignored.
void TQSamplerPlusData::freeChannel(float* channel) {
    if (channel == nullptr)
        return;
    unsigned char* block;
    std::memcpy(&block, reinterpret_cast<unsigned char*>(channel) - 8, sizeof block);
    std::free(block);
}

// ---- lifecycle ----

TQSamplerPlusData::TQSamplerPlusData() : readers(TQSamplerPlus::kReadersPerVoice), countdowns(1, 0) {}

TQSamplerPlusData::~TQSamplerPlusData() { clear(); }

// The new readers hold no sample pointers until prepareReaders next fills them, which loadFile and
// setData do.
void TQSamplerPlusData::init(int voices) {
    voices = std::max(voices, 1);
    readers.assign(size_t(voices) * TQSamplerPlus::kReadersPerVoice, TQGrainReadKN());
    countdowns.assign(size_t(voices), 0);
    voiceCount = voices;
}

// Mono samples use one block for both channels, so right is freed only when it differs from left.
// Every pointer is reset to null, which makes a second call harmless, as when the destructor
// follows a failed load.
void TQSamplerPlusData::clear() {
    if (right != left)
        freeChannel(right);
    freeChannel(left);
    left = right = nullptr;
    delete[] left16;
    delete[] right16;
    left16 = right16 = nullptr;
    delete[] cycleMap;
    cycleMap = nullptr;
}

// Clearing ready before polling inUse is essential: a voice raises inUse before it tests ready, so
// either the voice sees the cleared flag or this loop sees the voice. On a timeout ready stays 0,
// so the old data remain allocated but are not played until a later load or setData succeeds.
bool TQSamplerPlusData::takeFromVoices() {
    ready.store(0);
    // Once a voice is seen without the flag, any voice that takes it later finds ready cleared.
    for (int i = 0;; ++i) {
        if (inUse.load() == 0)
            return true;
        if (i == kWaitSteps)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Copies the raw channel pointers into each reader, so it must run after left, right and frames
// are set and before ready is raised. Readers left over from a previous sample would otherwise
// point into freed blocks.
void TQSamplerPlusData::prepareReaders() {
    if (readers.empty())
        readers.resize(TQSamplerPlus::kReadersPerVoice);
    // The readers keep 32-bit lengths, so a longer sample is cut to INT32_MAX frames for them.
    const int32_t n = int32_t(std::min<uint64_t>(frames, INT32_MAX));
    for (TQGrainReadKN& r : readers) {
        r.setSize(uint32_t(n));
        r.table = TQDSPWindow::sinewindow;
        r.left = left;
        r.right = right;
        r.sampleLength = n;
        r.secondSampleLength = n;
        r.active = false;
    }
    std::fill(countdowns.begin(), countdowns.end(), 0);
}

void TQSamplerPlusData::changed() {
    if (changeCallback != nullptr && changeCallback->function != nullptr)
        changeCallback->function(changeCallback->argument);
}

// For example 0.5 becomes 16383.5 and is truncated to 16383, while -2.0 is held at -32768. A
// channel with a null input or output is skipped, the other one still converted.
void TQSamplerPlusData::Float32_To_Int16(short** out, float** in, unsigned long n) {
    if (out == nullptr || in == nullptr)
        return;
    for (int c = 0; c < 2; ++c) {
        if (out[c] == nullptr || in[c] == nullptr)
            continue;
        for (unsigned long i = 0; i < n; ++i) {
            const float v = in[c][i] * 32767.0f;
            // NaN counts as silence.
            out[c][i] = v == v ? short(std::clamp(v, -32768.0f, 32767.0f)) : short(0);
        }
    }
}

// ---- loading ----

void TQSamplerPlusData::loadCycleMap() {
    const uint64_t count = frames + 1;
    auto* map = cycleMap;
    if (cachePath.size() >= 2) {
        // Opening at the end makes tellg return the file size; a sample of 1000 frames needs a
        // cache of exactly 4004 bytes.
        std::ifstream cache(cachePath, std::ios::binary | std::ios::ate);
        if (cache && uint64_t(cache.tellg()) == count * 4) {
            cache.seekg(0);
            std::vector<unsigned char> bytes(size_t(count) * 4);
            if (cache.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
                bool valid = true;
                for (uint64_t k = 0; k < count; ++k) {
                    const unsigned char* b = bytes.data() + k * 4;
                    map[k] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
                    // An entry at or beyond frames would send a voice outside the sample, so one
                    // such entry rejects the whole cache. The last entry is exempt because it is
                    // only a spare.
                    if (k < frames && map[k] >= frames)
                        valid = false;
                }
                if (valid)
                    return;
            }
        }
    }
    ++analysesRun;
    // Only the left channel is analysed, and the one map serves both channels.
    doYinAnalyse(left, reinterpret_cast<int32_t*>(map), frames, uint32_t(analysisMode), float(fileRate));
    map[frames] = 0;
    if (cachePath.size() < 2)
        return;
    std::vector<unsigned char> bytes(size_t(count) * 4);
    for (uint64_t k = 0; k < count; ++k)
        for (int i = 0; i < 4; ++i)
            bytes[k * 4 + i] = static_cast<unsigned char>(map[k] >> (8 * i));
    TQFileio io;
    io.writetopath(cachePath.c_str(), bytes.data(),
                   static_cast<unsigned long>(bytes.size()));  // a failure only costs the next analysis
}

// Once the voices are out and the old data released, every failure leaves the object without audio
// and not ready. A timeout returns before path and name change.
bool TQSamplerPlusData::loadFile(const char* filePath, bool with16Bit, TQChunk* chunk) {
    if (filePath == nullptr || filePath[0] == '\0')
        return false;
    if (!takeFromVoices())
        return false;

    path = filePath;
    name = getFileNameWithoutExtension(path);
    // The folder's own name: the text between the last two separators.
    size_t last = std::string::npos, before = std::string::npos;
    // For "/a/Drums/kick.wav" the last two separators are at 2 and 8, giving the folder "Drums"
    // and the cache "/a/Drums/kick.tqaf". With fewer than two separators folder becomes the whole
    // path.
    for (size_t i = 0; i < path.size(); ++i)
        if (isSeparator(path[i])) {
            before = last;
            last = i;
        }
    folder = before == std::string::npos ? path : path.substr(before + 1, last - before - 1);
    cachePath = (last == std::string::npos ? std::string() : path.substr(0, last + 1)) + name + ".tqaf";

    clear();

    TQAudioFiles files;
    const int count = files.openFile(filePath, nullptr, 44100.0f);
    // The unique_ptr takes over the opened file, and the field is nulled so that files no longer
    // refers to it.
    std::unique_ptr<TQAudioFileBase> file(files.audioFile);
    files.audioFile = nullptr;
    if (count <= 0 || file == nullptr) {
        name = "not found:" + name;
        return false;
    }
    frames = uint64_t(count);
    playStart = 0;
    playEnd = frames;
    fileRate = file->sampleRate;

    // While switched off, only the path, names, length and rate are recorded. The call still
    // reports success, ready stays 0, and setActive(true) later loads the audio from the path.
    if (!active) {
        changed();
        return true;
    }

    left = allocChannel(frames);
    // Mono aliases right to left, so later code can read two channels without asking; clear relies
    // on the same comparison.
    right = file->isMono() ? left : allocChannel(frames);
    bool ok = left != nullptr && right != nullptr;
    if (ok && with16Bit) {
        left16 = new (std::nothrow) int16_t[frames + 1]();
        right16 = new (std::nothrow) int16_t[frames + 1]();
        ok = left16 != nullptr && right16 != nullptr;
    }
    if (ok) {
        float* channels[2] = {left, right};
        ok = file->getData(channels);
    }
    file.reset();
    if (!ok) {
        clear();
        name = "!!" + name;
        return false;
    }

    if (analysisMode != 4 && analysisMode != 5) {
        // At 44100 the limit is 3 x 1216 = 3648 frames, so 3648 are refused and 3649 accepted. The
        // test runs before the map is allocated.
        if (frames <= shortestAnalysed(fileRate)) {
            clear();
            return false;
        }
        cycleMap = new (std::nothrow) uint32_t[frames + 1];
        if (cycleMap == nullptr) {
            clear();
            return false;
        }
        loadCycleMap();
    }

    if (with16Bit) {
        short* out[2] = {left16, right16};
        float* in[2] = {left, right};
        Float32_To_Int16(out, in, static_cast<unsigned long>(frames));
    }
    prepareReaders();
    if (chunk != nullptr && chunk->collectFileLists)
        chunk->usedFiles.push_back(path);
    // Raised only after channels, map and readers are complete, since a voice may start reading at
    // once.
    ready.store(1);
    changed();
    return true;
}

// Ownership passes only when true is returned; on false the caller still has to free its blocks.
// The blocks must not be the ones already held, because clear releases those before the new
// pointers are stored.
bool TQSamplerPlusData::setData(float* newLeft, float* newRight, unsigned newFrames, unsigned long rate) {
    if (!takeFromVoices())
        return false;
    clear();
    if (newLeft == nullptr || newFrames == 0)
        return false;
    left = newLeft;
    right = newRight != nullptr ? newRight : newLeft;
    frames = playEnd = newFrames;
    playStart = 0;
    fileRate = rate;
    prepareReaders();
    changed();
    ready.store(1);
    return true;
}

void TQSamplerPlusData::setActive(bool on) {
    if (on == active)
        return;
    active = on;
    if (on) {
        loadFile(path.c_str(), false, nullptr);
        return;
    }
    // If a voice does not let go in time, the data are kept, because freeing them could pull
    // memory from under it.
    if (takeFromVoices())
        clear();
}

// ---- record ----

std::string TQSamplerPlusData::samplesFolder() {
    char value[4096];
    if (!getkeyvalue("contentpath", value, sizeof value) || value[0] == '\0')
        return "";
    std::string text = value;
    if (text.back() != '/')
        text += '/';
    return text + "Samples/";
}

void TQSamplerPlusData::write(TQChunk& chunk) {
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    if (path.empty()) {
        chunk.addString("empty");
        return;
    }
    std::string stored = path;
    const std::string samples = samplesFolder();
    // With the samples folder "/c/Samples/", the path "/c/Samples/kits/a.wav" is stored as
    // "kits/a.wav", so the record still works when the content folder moves. Paths elsewhere are
    // stored whole.
    const size_t at = samples.empty() ? std::string::npos : stored.find(samples);
    if (at != std::string::npos)
        stored.erase(at, samples.size());
    chunk.addString(stored.c_str());
}

int TQSamplerPlusData::read(TQChunk& chunk, bool) {
    if (chunk.remainingCells() < 2 || chunk.getInt() != kTag)
        return kReadOther;
    const int version = chunk.getInt();
    if (version > kVersion)
        return kReadNewer;
    std::string stored;
    if (!chunk.getString(stored))
        return kReadOther;
    if (stored == "empty")
        return kReadOk;
    // The stored text is tried unchanged first, which covers samples stored with a full path.
    if (loadFile(stored.c_str(), false, &chunk))
        return kReadOk;

    const std::string samples = samplesFolder();
    if (version == 1) {
        if (samples.empty())
            return kReadNotFound;
        return findAndLoadFile(samples, getFileNameWithExtension(stored), false, &chunk) ? kReadOk : kReadNotFound;
    }
    if (version == 2) {
        if (!samples.empty() && loadFile((samples + stored).c_str(), false, nullptr))
            return kReadOk;
        const std::string wanted = getFileNameWithoutExtension(stored);
        // The settings are tried in this order and the first match that loads wins. Only the stem
        // is compared, so a sample stored as .wav is also found with another extension.
        for (const char* key : {"SamplesPath", "WavetablesPath", "NoisesPath"})
            if (searchRecursiveInRegistryRelatedPaths(key, wanted, &chunk))
                return kReadOk;
        if (chunk.collectFileLists)
            chunk.missingFiles.push_back(wanted);
        return kReadNotFound;
    }
    return kReadOk;
}

bool TQSamplerPlusData::searchRecursiveInRegistryRelatedPaths(std::string settingKey, std::string wanted,
                                                              TQChunk* chunk) {
    char value[4096];
    if (!getkeyvalue(settingKey.c_str(), value, sizeof value) || value[0] == '\0')
        return false;
    std::string base = value;
    if (base.back() != '/')
        base += '/';
    return findAndLoadFile(base, wanted, true, chunk);
}

bool TQSamplerPlusData::findAndLoadFile(std::string base, std::string wanted, bool withoutExtension, TQChunk* chunk) {
    std::set<std::pair<uint64_t, uint64_t>> visited;
    return findAndLoadFile(base, wanted, withoutExtension, chunk, 0, visited);
}

bool TQSamplerPlusData::findAndLoadFile(const std::string& base, const std::string& wanted, bool withoutExtension,
                                        TQChunk* chunk, int depth, std::set<std::pair<uint64_t, uint64_t>>& visited) {
    if (depth > kDeepestFolder)
        return false;
    struct stat info{};
    // stat follows links, so device and inode identify the real folder; a link back to a parent is
    // recognised here and ends that branch.
    if (::stat(base.c_str(), &info) != 0 || !visited.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)}).second)
        return false;

    std::vector<std::string> files;
    TQ_ScanFolder(base.c_str(), files, kTQFilesOnly);
    for (const std::string& f : files) {
        const size_t dot = f.rfind('.');
        const std::string stem = dot == std::string::npos ? f : f.substr(0, dot);
        if ((withoutExtension ? stem : f) != wanted)
            continue;
        // A cache file has the same stem as its sample and would otherwise match a search without
        // extensions.
        if (dot != std::string::npos && f.compare(dot, std::string::npos, ".tqaf") == 0)
            continue;
        // A match that fails to load does not end the search; the remaining files and then the
        // sub-folders are still tried.
        if (loadFile((base + f).c_str(), false, chunk))
            return true;
    }
    std::vector<std::string> subFolders;
    TQ_ScanFolder(base.c_str(), subFolders, kTQFoldersOnly);
    for (const std::string& s : subFolders) {
        std::string sub = base + s;
        if (sub.back() != '/')
            sub += '/';
        if (findAndLoadFile(sub, wanted, withoutExtension, chunk, depth + 1, visited))
            return true;
    }
    return false;
}
