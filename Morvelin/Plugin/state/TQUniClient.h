#pragma once
// The engine: one plug-in instance in one 32-byte aligned object. It holds the plug-in base, the
// parameter objects and state blocks, the MIDI queue and controller map, the system context, the
// host chunks, the editor object, the bank manager and everything the audio engine works on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Plugin/midi/TQMidiQueue.h"
#include "Plugin/presets/TQProgramChangeWorker.h"
#include "Plugin/params/TQParamHandling.h"
#include "Plugin/params/TQParameterLists.h"
#include "Plugin/params/TQParameterQueue.h"
#include "Plugin/commands/TQUniClientCommands.h"
#include "Plugin/process/TQUniClientDetector.h"
#include "Plugin/modulation/TQUniClientFlight.h"
#include "Plugin/grains/TQUniClientGrains.h"
#include "Plugin/grains/TQUniClientGrainPitch.h"
#include "Plugin/grains/TQUniClientGrainStart.h"
#include "Plugin/grains/TQUniClientMainKnobs.h"
#include "Plugin/modulation/TQUniClientMatrix.h"
#include "Plugin/modulation/TQUniClientMoon.h"
#include "Plugin/modulation/TQUniClientOrbiter.h"
#include "Plugin/process/TQUniClientEditorFeed.h"
#include "Plugin/editor/TQEditorRefreshCells.h"
#include "Plugin/process/TQUniClientProcess.h"
#include "Plugin/effects/TQUniClientDelay.h"
#include "Plugin/effects/TQUniClientFilter.h"
#include "Plugin/state/TQUniClientRate.h"
#include "Plugin/effects/TQUniClientReverb.h"
#include "Plugin/state/TQUniClientState.h"
#include "Plugin/modulation/TQUniClientClocks.h"
#include "Plugin/modulation/TQUniClientEnvLfo.h"
#include "Plugin/modulation/TQUniClientSequencer.h"
#include "Plugin/editor/TQUniClientKnobCells.h"
#include "Plugin/editor/TQUniClientDisplayCells.h"
#include "foundation/TQAligned.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQChunk.h"
#include "foundation/TQInterPolPointCurve.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQThreadHelper.h"
#include "foundation/TQUndoManager.h"
#include "plugin/TQPluginBase.h"
#include "Platform/runloop/MainQueue.h"

class TQChunkBankManager;
class TQFloatArrayOwner;
class TQMidiFile;
class TQUniClientEditor;

// A controller binding: parameter index and the element of an array parameter.
struct intshort {
    int16_t param = 0;
    int16_t id = 0;
};

class TQUniClient : public TQAligned, public TQPluginBase {
public:
    static constexpr int kNumPrograms = 128;
    static constexpr int kNumParams = 89;
    static constexpr int kUniqueId = ('T' << 24) | ('Q' << 16) | ('P' << 8) | 'E';
    static constexpr int kEngineRunning = 3;
    static constexpr int kEngineStopping = 6;
    static constexpr int kInputCopyStart = 512;
    static constexpr int kReapplyCount = kTQReapplyCount;

    // The second argument is accepted and not used; the adapter passes 1.
    TQUniClient(audioMasterCallback audioMaster, int kind, bool internalHost);
    ~TQUniClient() override;
    TQUniClient(const TQUniClient&) = delete;
    TQUniClient& operator=(const TQUniClient&) = delete;

    // Construction steps are reported here by name, in order, when set (tests record them).
    static std::function<void(const char*)> constructionTrace;
    // When set, the random generator starts from this seed instead of the clock.
    __attribute__((visibility("default"))) static std::optional<uint32_t> seedOverride;
    // Counts every buffer allocation of the sample-rate set-up and of the input copies.
    static std::atomic<long> bufferAllocations;

    // Lifecycle.
    void suspend() override;
    void resume() override;
    void setSampleRate(float newRate) override;
    void setBlockSize(int size) override;
    void CalcInit(bool flag);
    void processReplacing(float** inputs, float** outputs, int frames) override;

    // Parameters. setParameter applies the change at once inside a block on the audio thread
    // and on a thread that holds the engine (see WriterScope); from any other thread, and on the
    // audio thread between blocks, it is queued and applied at the start of the next block, in
    // order. getParameter on such a thread reads the published
    // values of the host parameters.
    void setParameter(int index, float value) override;
    // A mouse area's command (464..523) with the pointer state it was sent with: the state is
    // copied into the command's input cells right before the command runs, also when it runs
    // queued on the audio thread (setParameter is called as usual, so overrides see it).
    void setParameterWithMouse(int index, float value, const TQMouseAreaState& state);
    // Copies a mouse area's state into the input cells of command tag, in the order that
    // command reads them (on the engine's writer thread).
    void copyMouseArea(int tag, const TQMouseAreaState& state);
    float getParameter(int index) override;
    // The parameter cases themselves, on the engine's writer thread.
    void applyParameter(int index, float value);
    // The settings panel's cases and the editor-only switches.
    void setSettingsParameter(int index, float value);

    // Settings and folders.
    void prepareRegistry(const char* name, bool a, bool b) override;
    // The bank folder under root that holds fileName, searched depth-first up to kMaxFolderDepth
    // folders deep; empty when none.
    std::string getFolderForPreset(std::string root, std::string fileName, int layer);
    static constexpr int kMaxFolderDepth = 16;
    void rescanBankManager() override;

    // Loads a preset file (see the preset block below); true when it was applied.
    virtual bool loadPresetFile(const char* path, int layer, bool quiet);
    int getChunk(void** data, bool isPreset) override;
    int setChunk(void* data, int byteSize, bool isPreset) override;

    TQSystemInfo* getSysInfo() override { return &sysInfo; }

    // The value of every handled identifier as its case stored it last (0 for others).
    float storedValue(int index);
    // The value record behind an identifier (parameter object's cell or command cell), or null.
    TQParamRecord* recordFor(int index) {
        return (unsigned)index <= (unsigned)kTQHighestParamIndex ? recordTable.at[index] : nullptr;
    }
    // The 195 identifiers that the set-up sends again, in order.
    static const int* reapplyIds();
    static bool isHandled(int index);

    // Draws one value of the shared random generator: x := x * 16807 mod 2^32, int32(x) * 2^-31.
    float drawRandom();
    // One step of a generator state shared between threads: one relaxed load and one relaxed
    // store, no lock; two threads stepping at once may draw the same value or lose a step.
    static float drawRandomFrom(uint32_t& state);

    // Members, grouped by role.
    std::atomic<bool> loadGuard{false};
    TQChunk* chunkInLoad = nullptr;
    std::vector<int> resendIds;
    std::vector<intshort> controllerMap[128];
    std::vector<intshort> pressureList;
    std::atomic<int64_t> learnParameter{-1};  // pending MIDI learn; -1 when none
    std::atomic<int64_t> learnId{0};
    // Learns refused because the controller's binding list was full (the learn stayed armed).
    std::atomic<uint32_t> refusedLearns{0};
    // Binds the armed learn, if any, to list; a full list refuses it.
    void learnInto(std::vector<intshort>& list);
    int64_t appliedId = -1;

    const float* waveTables[18] = {};
    float waveIntegrals[4] = {};
    float waveConstants[3] = {};
    // The zero block: the source of every sprite array a view does not need, as long as the
    // largest sprite count, so no view copies past it.
    static constexpr int kZeroBlockLength = 630;
    float silence[kZeroBlockLength] = {};

    TQParameterLists lists;
    // The preset name, with curProgram and currentBank the place of the program in use. Their
    // writers are the loaders, the program-change worker, host threads and the editor, never the
    // audio thread; every access from those threads is made under programMutex, and readers take
    // whole copies (programPlace, getCurrentPresetName, getProgram). The audio thread reads none.
    std::string presetName = "default";
    uint64_t currentBank = 0;
    mutable std::mutex programMutex;
    // Changed by every setting of the program number or of the bank it counts in (under
    // programMutex), so a refused program change can tell whether anything set one after its own
    // setting; a name set alone does not change it.
    uint64_t programPlaceSerial = 0;
    // The program and bank of the state that is loaded: what a refused program change puts back.
    int loadedProgram = 0;
    uint64_t loadedBank = 0;
    struct ProgramPlace {
        std::string name;
        int program = 0;
        uint64_t bank = 0;
        bool operator==(const ProgramPlace&) const = default;
    };
    ProgramPlace programPlace() const;
    void setProgramPlace(int program, uint64_t bank);
    void setCurrentBank(uint64_t bank);
    // Sets presetName and posts a copy for the editor, which takes the newest one whole on its own
    // thread.
    void setPresetName(const std::string& name);
    // The name posted since the last take, if any; false when there is none.
    bool takePresetName(std::string& name);
    std::atomic<std::string*> postedPresetName{nullptr};
    std::string presetName2;
    // Set under programMutex too: host threads, loaders and the editor set it.
    std::string presetFolder;
    void setPresetFolder(const std::string& folder);
    // The default preset's path that construction tried; empty when there was no preset root.
    std::string defaultPresetPath;
    float* keepNameFlag = nullptr;

    TQMidiQueue midiQueue;
    float currentInput[2] = {};

    TQMemoryManager memoryManager;
    TQBPMChangeManager tempoChangeManager;
    TQUndoManager undoManager;
    float programValue = 0.0f;
    TQSystemInfo sysInfo;

    TQChunk hostChunk;
    TQChunk programChunk;
    std::string programChunkName;

    TQUniClientState state;
    TQParamRecord commandCells[kTQHighestParamIndex + 1];
    // recordFor's answer for every identifier, bound once the state and the command cells exist.
    struct RecordTable {
        TQParamRecord* at[kTQHighestParamIndex + 1];
    };
    RecordTable recordTable = bindRecordTable();
    RecordTable bindRecordTable();

    TQChunkBankManager* bankManager = nullptr;

    int32_t lastVoice = 0;
    float denormalGuard = 1e-08f;
    float velocityOffsets[7] = {1.2e-06f, 2.4e-06f, -1e-07f, 1.5e-06f, -1.7e-06f, 2.1e-06f, -1.9e-06f};
    int32_t velocityOffsetIndex = 0;
    int32_t noteVoices = 64;
    TQInterPolPointCurve sqrtCurve;
    uint8_t noteOnCounters[128] = {};
    bool countNotes = false;

    float dcBlockerState[4] = {};
    VstTimeInfo* ownTimeInfo = nullptr;
    TQMidiFile* midiFile = nullptr;  // an optional recording writer; nothing sets it

    float ignoreProgramChange = 1.0f;
    float keepControllerMap = 0.0f;

    TQThreadHelper workerHelper;
    volatile int engineState = kEngineRunning;

    float inputBufferPadding = 0.0f;
    int32_t inputBufferCapacity = 0;
    float* inputBufferLeft = nullptr;
    float* inputBufferRight = nullptr;
    // Largest block size asked for on the audio thread that the input copies could not take yet.
    std::atomic<int32_t> pendingInputCapacity{0};
    // A rate set-up or rebuild never runs while a block runs or another holder has the engine
    // lock. When it cannot get hold within kHoldTries ms it is deferred, and the next call from a
    // thread other than the audio thread (setBlockSize, suspend, resume, or this one) runs it.
    static constexpr int kHoldTries = 2000;
    bool rebuildDeferred() const { return deferredRebuild.load() != 0; }
    void runDeferredRebuild();

    float bypassPosition = 0.0f;
    bool engineBypass = false;
    bool fadeRunning = false;
    // Milliseconds since the previous editor refresh (0..1000), written by the refresh.
    float editorMs = 0.0f;
    TQEditorRefreshCells refreshCells;
    TQUniClientDisplayCells displayCells;

    bool hostIsAcid = false;
    std::atomic<uint8_t> audioBusy{0};
    // With engineLock taken: true once no block runs, looked at up to tries + 1 times, 1 ms apart.
    // A block that starts after that sees the lock and leaves the engine alone, so one look at an
    // idle audio thread is enough.
    bool blockEnded(int tries) const;
    // Host processing calls past their entry: raised before the offline flag is read, so an
    // export that sets the flag and then finds no call here knows no host block will run.
    std::atomic<int32_t> hostProcessCalls{0};
    std::atomic<uint8_t> engineLock{0};
    std::atomic<uint8_t> ccMapEditing{0};
    std::atomic<uint8_t> offlineRender{0};
    // Set by the editor's MIDI export beside the offline state; the audio export clears it.
    std::atomic<uint8_t> exportFlag{0};
    bool allNotesOffAfterLoad = false;

    // Flags of the settings and editor cases.
    // Harvester mode is the single float of the "page" owner, so that presets carry it.
    float& harvesterMode = state.recorder.page.data[0];
    float settingsPanelShown = 0.0f;
    float recordingFreeze = 0.0f;
    float waveformMouseState = 0.0f;
    float settingsMouseState = 0.0f;

    TQRateDerived rate;
    TQKnobTouchCells knobTouch;
    TQNoteState notes;
    // Random values of the grain voices, drawn at start in the order pitch, start, pan.
    float voicePitchRandom[64] = {};
    float voiceStartRandom[64] = {};
    float voicePanRandom[64] = {};

    TQUniClientEditor* uniEditor = nullptr;

    // ---- Audio engine: block frame, recorder, grains, output mix ----
    void myprocessReplacing(float** inputs, float** outputs, int frames);
    // One block of 32 samples of silence, in place, to advance the state without output.
    void fakeEngineRun();

    TQProcessState proc;
    TQRampBank ramps;
    TQRecorderState rec;
    TQGrainState grains;
    TQOutputState mix;

    // Control-block stages, in their order.
    void controlBlock();
    void advanceMidiQueue();
    void tempoStage();
    void detectorControl();
    void recorderControl();
    void modulationControl();
    void orbiterControl();
    void grainControl();
    void outputControl();
    void effectControl();
    void outputGainRamps();
    void editorControl();
    // Grain stage parts that later stages fill in.
    void grainAssign();
    void grainPitch();
    void grainPositions();
    void grainLatch();
    void grainScheduler();
    void grainLength();
    void grainVoiceControl();

    // Audio-path stages, in their order.
    void detectorAudio();
    // The detector over n samples of the inputs at once (its state is its own between control blocks).
    void detectorAudio(const float* inL, const float* inR, int n);
    template <typename Mono>
    void detectorRange(Mono mono, int n);
    void recorderAudio();
    void grainAudio();
    void effectAudio(float& left, float& right);
    void outputAudio(float& left, float& right);
    void editorAudio();

    // Recorder parameters 67, 68, 69 and 229.
    void setRecorderParameter(int index, float value);
    // Dry/wet envelope parameters 60 and 61.
    void setOutputParameter(int index, float value);

    // ---- Main knobs, grain options, grain start position and grain pitch ----
    // Parameters 2, 4 to 15, 17 to 19, 21, 85, 88, 290, 291, 301, 317 to 320 and 327 to 330.
    void setMainKnobParameter(int index, float value);
    // MIDI-slice flag and the slice switches' editor values; the lamps too for "Slice Position".
    void sliceRefresh(bool slicePositionChanged);
    TQMainKnobState knobs;
    TQGrainStartState start;
    TQGrainPitchState pitch;
    bool recordingInProgress() const { return rate.recordFlagIfFits > 0.0f; }

    // ---- Hand-over between threads ----
    // Marks the calling thread as the engine's only writer for its lifetime. Take it only while
    // the audio thread cannot run a block (engine lock held and the block finished, or the
    // program-change worker running): parameter changes still queued are applied first, and at
    // the end the host parameters are published for other threads.
    class WriterScope {
    public:
        explicit WriterScope(TQUniClient& engine);
        ~WriterScope();
        WriterScope(const WriterScope&) = delete;
        WriterScope& operator=(const WriterScope&) = delete;

    private:
        TQUniClient& engine;
        const TQUniClient* previous;
    };
    // Marks the calling thread as running one of this engine's blocks for its lifetime: taken by
    // the audio thread once the block has passed the engine lock and the worker flag.
    class BlockScope {
    public:
        explicit BlockScope(const TQUniClient& engine);
        ~BlockScope();
        BlockScope(const BlockScope&) = delete;
        BlockScope& operator=(const BlockScope&) = delete;

    private:
        const TQUniClient* previous;
    };
    // True inside a block of this engine (see BlockScope) and inside a WriterScope of it.
    bool writesEngine() const;
    // True inside a WriterScope of this engine.
    bool holdsEngine() const;
    // Takes the engine lock and waits for the running block to end (tries of 1 ms each); the
    // lock is released by the destructor. Used where no block is expected to run.
    class EngineHold {
    public:
        EngineHold(TQUniClient& engine, int tries);
        ~EngineHold();
        EngineHold(const EngineHold&) = delete;
        EngineHold& operator=(const EngineHold&) = delete;
        explicit operator bool() const { return held; }

    private:
        TQUniClient& engine;
        bool held = false;
        std::optional<WriterScope> writer;
    };
    // Applies every queued parameter change (the queue's consumer: audio thread or writer).
    void applyQueuedParameters();
    // applyParameter for a change that was queued: an Undo or Redo press with the history's state
    // it was pressed on (stamp), other changes with none.
    void applyStamped(int index, float v, const uint32_t* stamp);
    // Stores the host parameters' current values for getParameter on other threads; a parameter
    // with changes still queued keeps the value its last setter published.
    void publishParameters();
    // Main thread: applies the queued changes when no block comes to take them, once the engine
    // is free; raised again while some wait.
    void takeParkedChanges();
    platform::runloop::MainSignal parkedChanges{[this] { takeParkedChanges(); }};
    // Ends a hold taken with the engine lock alone (lockForMapEdit, holdProcessing): the changes
    // queued meanwhile are applied, then the lock is opened.
    void releaseEngine();

    TQParameterQueue parameterQueue;
    std::atomic<float> publishedValue[kNumParams];
    std::atomic<int32_t> queuedChanges[kNumParams];
    // Tries of 1 ms a setter waits while the queue is full.
    static constexpr int kQueueFullTries = 2000;
    // Changes the audio thread could neither queue nor apply between two blocks (the queue full
    // while a loader held the engine): it never waits, so they are lost and counted here.
    std::atomic<uint32_t> droppedChanges{0};

    // A copy of what a saved chunk holds, made by the audio thread between two blocks when a
    // thread that does not write the engine saves it, so the chunk is never torn.
    struct StateCopy {
        std::vector<float> values;  // per snapshot object without an owner
        std::vector<float> arrays;  // the array owners' values, back to back
        std::vector<intshort> controllers;
        uint32_t controllerCount[128] = {};
        std::vector<intshort> pressure;
        uint32_t pressureCount = 0;
        bool complete = false;  // every list fitted
        double tempo = 120.0;
        float sampleRate = 44100.0f;
    };
    // The array owners of the snapshot list and where their values lie in StateCopy::arrays
    // (-1 for objects without one), fixed at construction.
    std::vector<int32_t> copyArrayOffset;
    std::vector<TQFloatArrayOwner*> copyArrayOwner;
    void prepareStateCopy();
    // Fills copy from the live state (writer thread only); false when a list did not fit.
    bool fillStateCopy(StateCopy& copy);
    // Asks the audio thread for a copy; false when none came (no block ran in time).
    bool requestStateCopy();
    StateCopy stateCopy;
    std::atomic<uint32_t> copyRequested{0};
    std::atomic<uint32_t> copyMade{0};
    std::mutex saveMutex;  // one saver at a time uses stateCopy
    // Time (run-loop clock, ms) at which the last block started, and the block's length in ms;
    // blocks are taken to run while the next is due within four block lengths (at least
    // kBlockGapMs).
    static constexpr int64_t kNoBlockYet = INT64_MIN;
    static constexpr int64_t kBlockGapMs = 100;
    std::atomic<int64_t> lastBlockStartMs{kNoBlockYet};
    std::atomic<int64_t> lastBlockMs{0};
    bool audioRunning() const;
    // Both passes of a save write the one place taken for it.
    void writeChunkBody(TQChunk& chunk, int layer, TQPresetDescription* description, const StateCopy* copy,
                        const ProgramPlace& place);

    // ---- Audio at the boundary ----
    // Blocks whose output held a value that is not a finite number: they were replaced by silence
    // and the filter, delay, reverb and DC-blocker states cleared.
    std::atomic<uint32_t> nonFiniteBlocks{0};
    // Input samples that were not finite numbers and counted as 0.
    std::atomic<uint32_t> nonFiniteInputs{0};
    // Clears the recursive states and lines of the filter, delay and reverb and the DC blocker.
    void clearEffectStates();

private:
    int processRange(const float* inL, const float* inR, float** outputs, int offset, int frames);
    void runBlock(float** inputs, float** outputs, int frames);
    // Offline only (the host's process level says so): waits, at most kOfflineLoadWaitMs, for the
    // program-change worker to finish its load. A real-time block never waits.
    void waitForProgramLoad();
    static constexpr int kOfflineLoadWaitMs = 2000;
    void transportStage(int frames);
    void transportStart();
    void transportStop();
    void bypassCrossfade(float** outputs, int offset, int frames);
    void dcBlock(float** outputs, int offset, int frames);

public:
    // ---- Presets: the chunk format, preset files, programs and host chunks ----
    static constexpr int kPresetFormatVersion = 2;
    static constexpr int kPresetDataVersion = 9;
    static constexpr int kPresetEngineTag = 210920;
    static constexpr int kPresetTrailerVersion = 22;
    static constexpr int kPresetEndTag = 2620001;
    // Tries of 1 ms that a load waits for the audio thread to leave its block.
    static constexpr int kLoadWaitTries = 500;

    // Two passes: the chunk arrives counting with its cursor at 0 and leaves owning exactly the cells.
    void save(TQChunk& chunk, int layer, TQPresetDescription* description) override;
    void saveToChunk(TQChunk& chunk, int layer, TQPresetDescription* description);
    void load(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait, bool setFolder) override;
    // The same load; true when the chunk was applied. A refused chunk changes no parameter. With
    // refusal given, a refusal's message is written there instead of being shown.
    bool loadChunk(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait, bool setFolder,
                   std::string* refusal = nullptr);

    // What a load did: applied its chunk, refused it, met another load (or an export) that was
    // still running when its wait ended (busy), could not hold the engine or pause the audio
    // processing in time (held), or, an undo step's load, found the state replaced since the step
    // was asked for (overtaken). Refused, busy, held and overtaken change nothing.
    enum class LoadOutcome { applied, refused, busy, held, overtaken };
    struct LoadRequest {
        // Tries of 1 ms a load waits for a running load or export to end; 0 returns at once.
        int waitForRunningMs = 0;
        // The layer-0 name set with the values, in the load's own guarded step, and only when they
        // were applied; null keeps the name the chunk carries.
        const std::string* name = nullptr;
        // Where a refusal's message goes instead of a message box.
        std::string* refusal = nullptr;
        // A load the user asked for (a program step, a preset file) tells, unless quiet, that it met
        // a running load or export when it does not wait for it; others return without a word.
        bool tellWhenBusy = false;
        // The program and bank set with the values, in the load's own guarded step, and only when
        // they were applied.
        bool setsPlace = false;
        // With setsPlace: the bank alone is set, the program number stays.
        bool bankOnly = false;
        int program = 0;
        uint64_t bank = 0;
        // An undo or redo step's load: with the load guard taken, a history state other than
        // askedAt (a load replaced the state since the step was asked for) loads nothing.
        bool undoStep = false;
        uint32_t askedAt = 0;
    };
    // How long a session restore and a program change wait for a load that is running.
    static constexpr int kRunningLoadWaitMs = 2000;
    // What a load tells when another one still runs.
    static constexpr const char* kLoadStillRunningText = "The preset was not loaded: another preset was still loading.";
    // Every load of a chunk ends here (load and loadChunk too).
    virtual LoadOutcome loadChunkFor(TQChunk& chunk, int layer, bool applyAll, bool quiet, bool noWait, bool setFolder,
                                     const LoadRequest& request);
    // Takes the load guard, waiting up to waitMs tries of 1 ms while a load or an export runs (not
    // while the engine is going away); false when it could not be taken.
    bool takeLoadGuard(int waitMs);

    // Preset files: a null path asks through the open or save panel. A save refuses a device or
    // pipe at the path (with its notice) unless others says to write it in place, as the
    // command-line tools do.
    void load(const char* path, int layer, const char* ext = "tqpe", const char* typeName = nullptr, bool flag = false,
              void (*callback)(void*) = nullptr);
    bool save(const char* path, int layer, const char* ext = "tqpe", const char* typeName = "Morvelin",
              TQPresetDescription* description = nullptr,
              platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    bool directSave(int layer, const char* ext = "tqpe", const char* typeName = "Morvelin");
    // The file load behind both: callback, when given, receives the applied chunk.
    bool loadPresetFileWith(const char* path, int layer, bool quiet, void (*callback)(void*));

    // Programs of the preset banks and the host's names for them.
    void setProgram(int program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int category, int index, char* text) override;
    int getProgram() override;
    std::string getCurrentPresetName() override;
    // Around an undo snapshot's load on this thread: the load sets "Dry Wet" whatever the isolate
    // switch says, and leaves the switch as it is.
    void backupSnapIso() override;
    void restoreSnapIso() override;
    bool loadWithFadeInOut(TQChunk& chunk, int layer) override;
    TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t askedAt) override;
    bool undoStepMustWait() const override;
    // True between backupSnapIso and restoreSnapIso on the calling thread.
    bool isolationLiftedHere() const;
    bool getCurrentFolderAndPath(int& bank, int& program) override;
    void getMidiPrograms(std::vector<std::string>& names) override;

    // The layer-0 name is presetName and its folder presetFolder; these hold the rest.
    std::string presetPath;
    std::string layerName(int layer) const;
    std::string otherLayerNames[4];
    std::string otherLayerPaths[4];
    std::string otherLayerFolders[4];
    // Raised on every change of the controller or pressure lists.
    std::atomic<int32_t> ccMapRevision{0};
    // ---- MIDI input, event execution, controller map and program changes ----
    // Host MIDI of one block, on the audio thread before processReplacing: notes, controllers,
    // pitch bend and pressure are queued; program changes go to the worker. Always 1.
    int processEvents(VstEvents* events) override;
    // Feeds one note on (0x90) or note off (0x80) into processEvents on MIDI channel 1.
    void sendmiditovst(int status, char channel, char note, char velocity, int flag);
    // Control-block step of the audio thread: takes in events posted by other threads, lets one
    // control block of time pass over the queue and executes every event now due.
    void processMidiQueue();
    // Queues an event from a thread other than the audio thread; false when the inbox is full.
    bool postUserEvent(const TQUserEvent& event);
    // Executes one user event (audio thread).
    void processEvent(TQEvent* event);
    // Makes the most recent held slot current and clears the first-note flag.
    void setLastVoice();
    // Derives the note sources from the note slots.
    void refreshNoteSources();

    // Controller map. Bindings per controller list that learn completion can add on the audio
    // thread without allocating; a full list refuses the learn.
    static constexpr size_t kControllerListCapacity = 128;
    void exportMidiCCMap(TQChunk& chunk);
    // False (map unchanged) for a newer version, another tag, data that ends early or when the
    // audio thread cannot be held.
    bool importMidiCCMap(TQChunk& chunk);
    // With a null path the user chooses the file. False when nothing was written / read.
    bool exportMidiCCMap(const char* path);
    bool importMidiCCMap(const char* path);
    bool clearRemote(long param, long id, bool onlyLock);
    // Removes every pair (param, id) (id >= 0) or every pair of param (id < 0) from the 128
    // controller lists, not the pressure list, under the engine lock; each removal raises
    // ccMapRevision. False (nothing removed) when the audio thread could not be held.
    bool removeControllerBindings(long param, long id);
    // The first controller (0..127, lists in controller order) holding the pair (param, id), read
    // under the engine lock; -1 when none does or the audio thread could not be held.
    int firstControllerOf(long param, long id);
    void addMonsterRemote(unsigned int param, unsigned long id);
    bool hasMonsterConnection(unsigned int param, unsigned long id);
    // Arms MIDI learn: the next controller or pressure event binds (param, id).
    void armMidiLearn(long param, long id);
    // Gives every controller list and the pressure list room for kControllerListCapacity
    // bindings; call after replacing the lists off the audio thread.
    void reserveControllerLists();

    // Program changes: the audio thread records the program and wakes the worker.
    void requestProgram(int program);
    std::atomic<int32_t> latestProgram{-1};  // last program asked for; the loader never resets it
    VstMidiEvent ownMidiEvent{};
    TQMidiInbox midiInbox;
    TQProgramChangeWorker programWorker{ChangeProgramThread, this};

    // ---- Modulation sources: clocks and dividers, envelope and LFO, step sequencers ----
    TQClockState clocks;
    TQEnvLfoState envLfo;
    TQSequencerState sequencer;

    // Parameters 70 to 72, 90 to 92, 245 to 247, 251, 252.
    void setClockParameter(int index, float value);
    // Parameters 46 to 49, 267, 314 to 316.
    void setEnvLfoParameter(int index, float value);
    // Request and gate switches 253 to 255, 257, 259, 269 to 272.
    void setSequencerParameter(int index, float value);
    // The lamps and value-row randomisation at the end of the control block; the sources
    // themselves run in modulationControl, before the orbiter section and the matrix.
    void modSourcesEndOfBlock();
    // Transient interval bounds from the current tempo and rate.
    void clockTempoChanged();
    void transientMeter();
    void modSeqClock();
    void modSequencer();
    void trigSeqClock();
    void trigSequencer();
    void envLfoControl();
    void randomizeClock();
    void hostClockDividers();
    void envLfoLamps();
    void valueRowRandomize();
    void clockDisplayCells();
    void runClockUnit(int unit, float x, float follow);
    float envTriggerSource(int32_t index) const;
    float lfoTriggerSource(int32_t index) const;

    // ---- Transient detector and modulation matrix ----
    TQDetectorState detector;
    TQMatrixState matrix;
    // Detector parameters 64, 65, 66 and 321.
    void setDetectorParameter(int index, float value);
    // Matrix parameters 3, 16, 22 to 45, 302 to 313 and the clear commands 470 to 507.
    void setMatrixParameter(int index, float value);
    // The matrix step of the control block, after the orbiter section.
    void matrixControl();
    // The lamps of the selected random-assign clock, in the editor stage.
    void matrixLamps();
    // The destination values D0..D11 of the current control block.
    const float* destinations() const { return matrix.destinations; }
    void bindMatrixTables();
    float* matrixList(int list);
    void refreshEffectiveAmounts();

    // ---- Editor commands: sequencer editing, modulation panel, randomiser, header buttons ----
    TQCommandState commands;
    // Sequencer buttons 256, 258, 260 to 266, 268, 273 to 279.
    void setSequencerCommand(int index, float value);
    // 93, 94, 235, 248, 249, 250, 280, 300, 332 and 523.
    void setModPanelCommand(int index, float value);
    // 283 undo, 284 redo, 285 settings panel.
    void setHeaderCommand(int index, float value);
    // Tags 508 to 520, with the fields the editor copied into their cells.
    void setMouseCommand(int index, float value);
    // Mouse edits, from the copied fields.
    void triggerGridEdit(float left, float x, float y);
    // The value edit itself is written by the sequencer's control block.
    void valueRowEdit(float left, float x, float y, float control);
    // The cells the editor copies a mouse area's fields into: tags 508 to 520.
    TQMouseAreaCells& mouseCellsFor(int tag);
    void lengthRowEdit(float left, float x, float y);
    void clockDisplayEdit(float left, float y);
    void assignGridEdit(float left, float right, float x, float y);
    void assignClockButton(int clock, float left);
    void panelToggle(int index, float value, float button);
    void panelToggleClose(float left);
    void panelDrag(float value, float button, float y);
    void matrixRandomiser(float value);
    // 242: random moon paths at every call with the button on; loop lengths drawn at the press.
    void randomMoonMotion(float button);
    void panelSwitch(float value);
    // The panel animation timers, in the control block after the "Assign" routing.
    void panelTimers();
    // Key Range value from the last note and the key range.
    void keyRangeRefresh();
    // F2: every host parameter moved within its randomise range (one undo step; changes are
    // reported to the host). Asked for on another thread than the main one, it is carried out on
    // the main thread when it next drains its queue.
    void randomize();
    std::atomic<int> randomizeRequests{0};
    platform::runloop::MainSignal randomizeWake{[this] {
        for (int n = randomizeRequests.exchange(0); n > 0; --n)
            randomize();
    }};
    // d = r * 2^-30 - 1, and value + d * range clamped to 0..1, in single precision.
    static float randomizeOffset(int r);
    static float randomizedValue(float value, float offset, float range);
    void commandRedraw();

    // ---- Host-facing operations: names, displays, properties, pins, identity ----
    // Every text goes into the caller's buffer bounded by the record's text size for that field.
    static constexpr int kVendorVersion = 1060;
    static constexpr size_t kParamTextSize = kVstMaxLabelLen;
    void hostUndo() override;
    void hostRedo() override;
    void openAbout() override;
    void openHelp() override;
    void checkForUpdates() override;
    bool grabsAllKeys() override;
    bool getVisibleKeyMaskBit(int bit) override;
    void setParameterAutomated(int index, float value) override;
    void getParameterLabel(int index, char* text) override;
    void getParameterDisplay(int index, char* text) override;
    void getParameterName(int index, char* text) override;
    bool getParameterProperties(int index, VstParameterProperties* properties) override;
    bool beginEdit(int index) override;
    bool endEdit(int index) override;
    bool getInputProperties(int index, VstPinProperties* properties) override;
    bool getOutputProperties(int index, VstPinProperties* properties) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int getVendorVersion() override;
    VstIntPtr vendorSpecific(int index, VstIntPtr value, void* ptr, float opt) override;
    int canDo(const char* text) override;
    bool isButton(unsigned int index);
    void getParameterDisplayByValue(int index, float value, char* text);
    int fxIdle();

    // ---- Orbiter field, flight path and moon motion ----
    TQOrbiterState orbiter;
    TQFlightState flightPath;
    TQMoonState moons;
    // Moon switches 73 to 84, "Harv X"/"Harv Y" 86 and 87, "Radius" 89, ring layout 233, field mouse 465.
    void setOrbiterParameter(int index, float value);
    // Flight commands 234, 236 to 241, "HarvRetrigger" 325, mouse commands 466, 467 and 469.
    void setFlightParameter(int index, float value);
    // "Moon Speed" 20, "recon" 243, "delete" 244.
    void setMoonParameter(int index, float value);
    // The playback half of the flight path, then the displays that follow it; runs after the
    // effect coefficients as the last writer of the harvester in a block.
    void flightControl();
    // Number of breakpoints (0..12) and selected breakpoint (0..11), whatever the arrays hold.
    int flightCount() const;
    int flightSelection() const;
    // Steps of the orbiter section, in their order.
    void orbiterProximity();
    void flightEditing();
    void orbiterFieldControl();
    void moonMotion();
    void orbiterMoonDisplays();
    void flightPlayback();
    void orbiterLateDisplays();
    // Mouse commands of the editor's thread.
    void orbiterFieldMouse(float relativeX);
    // button: the field area's left button as the drag sent it.
    void harvesterFeedback(float button);
    void flightMouse(float relativeX);
    void flightKnob(float value);
    void flightSelectionDrag(float value);
    void flightRandom();
    void applyMoonSpeed();

    // ---- Preset navigation, preset re-save and the editor data feed ----
    // Folder buffers of the navigation operations hold this many bytes.
    static constexpr int kPresetDirSize = 512;
    // Load the file after / before the layer's current preset in the layer's preset folder.
    void nextPreset(unsigned layer);
    void prevPreset(unsigned layer);
    // Applies a random preset of a random bank that holds at least two.
    void loadRandomPreset();
    // Folder chooser for the layer's preset folder; out (kPresetDirSize bytes) gets the choice.
    bool choosePresetDir(char* out, int layer);
    // Copies the layer's preset folder setting into out (kPresetDirSize bytes).
    void getPresetDir(char* out, int layer);
    int getNumPresets();
    void setProgramValue(int program);
    void setPreset(float value, int layer);
    // One in-memory snapshot of layer 0 and the name that belongs to it.
    void saveProgramChunk();
    void loadProgramChunk();
    bool programChunkSaved = false;
    // The random-preset generator: seeded once, on first use.
    uint32_t presetRandomState = 0;
    bool presetRandomSeeded = false;
    // Re-saves every preset of the preset root in the current format / checks the layer-1 folder;
    // the report is in the globals of TQUniClientResave.h.
    void __TQChunk2TQChunk();
    void __TQChunk2TQChunkLayer1();

    TQEditorFeed feed;
    // Level follower, sweep, level strip and marker rings; runs inside the recorder control.
    void recorderDisplay();
    // Parameter 326: value, a copy and its integer part.
    void setEditorFeedParameter(int index, float value);
    // The editor's pixel view takes the engine's pixel memory on its first draw; from then on the
    // audio thread plots into it. The memory is the engine's and outlives every editor.
    void attachPixelView();

private:
    // Takes the engine lock for this caller alone and waits until the audio thread is outside a
    // block, in 1 ms steps, at most 500 of each; false (lock released) on time-out.
    bool lockForMapEdit();
    void unlockForMapEdit();
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void runController(int cc, int value);
    void trace(const char* step);
    void assignWaveTables();
    void init();
    void setupBuffers();
    void evaluateControlValues();
    void refreshNoteState();
    void computeTempoValues();
    // The sample-rate set-up (applyCalcInit) runs each stage's part in turn, then effectsSetup.
    void applyCalcInit();
    void recorderRateSetup(float rateUsed);
    void detectorRateSetup(float rateUsed);
    void editorFeedRateSetup(float rateUsed);
    void harvesterRateSetup();
    void panelAnimationRateSetup(float rateUsed);
    void filterRateSetup(float rateUsed);
    void reverbRateSetup(float rateUsed);
    void delayRateSetup(float rateUsed);
    void sequencerPreviewSetup();
    // Takes the engine lock for this caller alone (waiting while another holder has it) and waits
    // until the audio thread is outside a block, in 1 ms steps, at most kHoldTries of each; false,
    // with the lock not held, on time-out.
    bool holdProcessing();
    void releaseProcessing();
    // Rebuilds that could not hold processing: 1 CalcInit, 2 the whole rate set-up.
    std::atomic<int> deferredRebuild{0};
    void deferRebuild(int kind);
    bool growInputCopies(int32_t n);
    // Maps every page the audio path reads or writes (the recording, the lines, the scratch of
    // the stages), so that no block faults on its first touch of one. Set-up only, off the audio
    // thread: construction leaves the pages untouched.
    void touchAudioMemory();
    // A sample-rate set-up has run: from then on resume touches what is new since.
    std::atomic<bool> rateSetUp{false};
    // The recording block whose pages were touched last.
    const float* touchedRecording = nullptr;
    void sizeArray(TQArray<float>& array, int32_t n);
    void sizeGroup(TQArray<float>* arrays, int count, int32_t n, int32_t& length, int32_t& position);
    bool onAudioThread() const;
    std::atomic<bool> audioThreadKnown{false};
    std::atomic<uint64_t> audioThreadId{0};
    // A number of the calling thread that no other thread of the process ever has (a finished
    // thread's system id can be given to a new one).
    static uint64_t threadNumber();

public:
    // ---- Effect chain: filter and Enhance, reverb section, delay ----
    TQFilterState filterFx;
    TQReverbState reverbFx;
    TQDelayState delayFx;
    // Parameter cases of the filter (50, 51, 52, 63, 331), the reverb (53, 54, 55, 322) and the
    // delay (56, 57, 58, 323).
    void setFilterParameter(int index, float value);
    void setReverbParameter(int index, float value);
    void setDelayParameter(int index, float value);
    void delayControl();
    void delayAudio(float& left, float& right);
    // The delay's lengths from its division in beats and the tempo.
    void delayLengths();
    void detectorHoldLengths();
    // The dry/wet envelope's delay in control blocks from "DW Env Delay" and the tempo.
    void dryWetEnvDelaySteps();
    void filterControl();
    void filterAudio(float& left, float& right);
    void reverbControl();
    void reverbAudio(float& left, float& right);
    // Binds the effect lines that the sample-rate set-up sized and hands the reverb algorithms its
    // rate constants.
    void effectsSetup();
};
