// The editor's offline export: the engine's processing driven from the main thread, block by
// block, with the engine's own transport, and a numbered user folder for exported files.
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "samples/TQAudioFiles.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace {

constexpr int kBlock = 16;  // frames of one processing call
constexpr int kBlocksPerSet = 10;
constexpr int kChannels = 2 * kBlocksPerSet;
constexpr int kFadeSamples = 34;   // the fade ends at the last beat
constexpr double kBeats = 4.0;     // length of the written file
constexpr unsigned kStereo16 = 9;  // format code of a 16-bit stereo file
constexpr int kStopped = 0;
constexpr int kPlaying = 2;
constexpr int kCursorResetRefreshes = 3;
constexpr int kMaxUserFolders = 31;
constexpr size_t kFilesPerFolder = 32;

// Two sets of ten blocks, all zero. The channel table alternates between the sets: channel 2k is
// block k of set one, channel 2k + 1 block k of set two. The same table is input and output of
// every call, so each block's output is the next block's input.
struct ExportChannels {
    float sets[2][kBlocksPerSet][kBlock] = {};
    float* table[kChannels];

    ExportChannels() {
        for (int c = 0; c < kChannels; ++c)
            table[c] = sets[c & 1][c >> 1];
    }
    // The first block of each set becomes the sum of the set's ten blocks.
    void mixDown() {
        for (auto& set : sets)
            for (int i = 0; i < kBlock; ++i) {
                float sum = set[0][i];
                for (int b = 1; b < kBlocksPerSet; ++b)
                    sum += set[b][i];
                set[0][i] = sum;
            }
    }
};

// The notice of an audio export whose file could not be written, with the writer's reason.
void tellExportFailed(const char* path, const TQAudioFileBase* file) {
    const std::string reason = file == nullptr             ? "only .wav, .aif and .aiff files are written"
                               : !file->writeError.empty() ? file->writeError
                                                           : TQSaveFailureReason("the file cannot be written");
    TQMSGBOX("exporting audio to %s failed: %s", path, reason.c_str());
}

// Calls of 16 frames for about one second: the smallest count not below rate / 16.
int blocksPerSecond(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return 0;
    return (int)std::ceil((double)rate / kBlock);
}

void setCursor(TQUniClientEditor& editor, VSTGUI::CCursorType type) {
    if (editor.tqFrame)
        editor.tqFrame->setCursor(type);
}

// Waits in 1 ms steps, at most kExportWaitTries of them, until no block of the audio thread runs.
bool waitForAudioThread(const TQUniClient& engine) {
    // A host call that read the offline flag before it was set may still be on its way into a
    // block: wait for it as for a running block.
    auto busy = [&engine] { return engine.audioBusy.load() != 0 || engine.hostProcessCalls.load() != 0; };
    for (int i = 0; i < TQUniClientEditor::kExportWaitTries && busy(); ++i)
        platform::runloop::sleepMs(1);
    return !busy();
}

// The engine's own transport from position 0, started (after the restart parameter's pre-roll
// when the editor has one) and an empty MIDI queue. preRollFrames and preRollCalls give the
// pre-roll's processing calls.
void startTransport(TQUniClientEditor& editor, ExportChannels& channels, int preRollFrames, int preRollCalls) {
    TQUniClient& e = *editor.engine;
    VstTimeInfo& t = *e.ownTimeInfo;
    t = VstTimeInfo{};
    t.ppqPos = 0.0;
    t.tempo = e.sysInfo.tempo;
    t.flags = kStopped;
    const int restart = editor.exportRestartParameter;
    if (restart != -1) {
        e.setParameter(restart, 0.0f);
        e.sysInfo.controlCounter = e.sysInfo.controlLengthInt;
        for (int i = 0; i < preRollCalls; ++i)
            e.myprocessReplacing(channels.table, channels.table, preRollFrames);
        t.flags = kPlaying;
        e.setParameter(restart, 1.0f);
    } else {
        t.flags = kPlaying;
    }
    e.midiQueue.readIndex = 0;
    e.midiQueue.writeIndex = 0;
}

void leaveOffline(TQUniClient& engine) {
    engine.exportFlag = 0;
    engine.offlineRender = 0;
}

}  // namespace

bool TQUniClientEditor::doMidiExport() {
    TQUniClient& e = *engine;
    e.offlineRender = 1;
    e.exportFlag = 1;
    if (!waitForAudioThread(e)) {
        leaveOffline(e);
        return false;
    }
    setCursor(*this, VSTGUI::kCursorWait);
    ExportChannels channels;
    TQUniClient::WriterScope writer(e);
    startTransport(*this, channels, 1, 1);
    return true;
}

bool TQUniClientEditor::doAudioExport(const char* path) {
    TQUniClient& e = *engine;
    e.offlineRender = 1;
    if (!waitForAudioThread(e)) {
        leaveOffline(e);
        return false;
    }
    setCursor(*this, VSTGUI::kCursorWait);
    const float rate = e.getSampleRate();
    const int secondBlocks = blocksPerSecond(rate);
    ExportChannels channels;
    bool written = false;
    {
        TQUniClient::WriterScope writer(e);
        startTransport(*this, channels, kBlock, secondBlocks);

        const double spb = (double)e.sysInfo.samplesPerBeat;
        // Without a usable beat length there is nothing to render, and no file is made.
        bool rendering = spb >= 1.0 && std::isfinite(spb);
        TQAudioFiles files;
        bool told = false;
        if (rendering) {
            const unsigned fileRate = secondBlocks > 0 && rate < 4.0e9f ? (unsigned)rate : 0u;
            errno = 0;
            // A file that cannot be made (a folder, no rights; a device or pipe is refused, never
            // waited on) is told with its reason; the render runs without a file.
            if (files.writeFile(path, 0, fileRate, kStereo16) == 0) {
                tellExportFailed(path, files.audioFile);
                told = true;
            }
        }
        TQAudioFileBase* file = files.audioFile;
        written = file != nullptr;

        VstTimeInfo& t = *e.ownTimeInfo;
        t.ppqPos = 0.0;
        const double fadeStart = kBeats - kFadeSamples / spb;
        const double step = kBlock / spb;
        float gain = 1.0f;
        e.sysInfo.controlCounter = e.sysInfo.controlLengthInt;
        unsigned frames = 0;
        while (rendering) {
            e.myprocessReplacing(channels.table, channels.table, kBlock);
            channels.mixDown();
            float* left = channels.table[0];
            float* right = channels.table[1];
            const double next = t.ppqPos + step;
            if (next > fadeStart) {
                const int n = (int)((next - fadeStart) * spb);
                if (n > 0)
                    for (int i = n >= kBlock ? 0 : kBlock - n; i < kBlock; ++i) {
                        left[i] *= gain;
                        right[i] *= gain;
                        gain -= 1.0f / kFadeSamples;
                    }
            }
            t.ppqPos = next;
            // Only the frames up to the last beat are written, so the header's count and the
            // data agree.
            int count = kBlock;
            if (next > kBeats) {
                const double beyond = (next - kBeats) * spb;
                count -= beyond >= kBlock ? kBlock : (int)beyond;
                rendering = false;
            }
            frames += (unsigned)count;
            if (file && count > 0)
                written = file->setData(channels.table, (unsigned)count, false) && written;
        }
        if (file) {
            if (frames != 0)
                written = file->writeHeader(frames, file->sampleRate, kStereo16) && written;
            file->closeFile();
            // A write or the final rename that failed (a full disk) leaves no file; told as well.
            if (!file->writeError.empty()) {
                written = false;
                if (!told)
                    tellExportFailed(path, file);
            }
            delete file;
            files.audioFile = nullptr;
        }

        e.setParameter(exportRestartParameter, 0.0f);
        for (int i = 0; i < secondBlocks; ++i)
            e.myprocessReplacing(channels.table, channels.table, kBlock);
    }
    leaveOffline(e);
    setCursor(*this, VSTGUI::kCursorDefault);
    cursorResetCount = kCursorResetRefreshes;
    return written;
}

bool getDestinationPath(std::string& out, const char* extension, std::string name, const char* key) {
    if (!extension || !key)
        return false;
    const std::optional<std::string> setting =
        platform::prefs::getString(TQRegistry(TQLIB::getApplicationName()).getDomain(), key);
    if (!setting || setting->empty())
        return false;
    std::string folder = *setting;
    if (folder.back() != '/')
        folder += '/';
    for (int n = 1; n <= kMaxUserFolders; ++n) {
        std::string candidate = folder + "User" + std::to_string(n);
        bool take = false;
        if (!TQ_folderExists(candidate.c_str())) {
            // A folder that cannot be made (or a file of that name) is passed over.
            take = TQ_createFolder(candidate.c_str());
        } else {
            std::vector<std::string> files;
            TQ_ScanFolder(candidate.c_str(), files, kTQFilesOnly);
            take = files.size() < kFilesPerFolder;
        }
        if (take) {
            out = candidate + "/" + name + "." + extension;
            return true;
        }
    }
    return false;
}

void checkForUpdatesOld() {}
