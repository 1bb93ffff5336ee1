#include "Plugin/state/TQUniClient.h"

#include <atomic>
#include <initializer_list>

#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQChunkBank.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "foundation/TQWaveTables.h"
#include "samples/TQMidiFile.h"

std::function<void(const char*)> TQUniClient::constructionTrace;
std::optional<uint32_t> TQUniClient::seedOverride;
std::atomic<long> TQUniClient::bufferAllocations{0};

namespace {

constexpr const char* kProductName = "Morvelin";

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

}  // namespace

void TQUniClient::trace(const char* step) {
    if (constructionTrace)
        constructionTrace(step);
}

TQUniClient::TQUniClient(audioMasterCallback audioMaster, int /*kind*/, bool internalHost)
    : TQPluginBase(audioMaster, kNumPrograms, kNumParams, internalHost),
      sysInfo(64, &memoryManager, &tempoChangeManager, &undoManager) {
    // The members up to the state blocks are built in declaration order: containers, MIDI queue,
    // managers, undo manager, context, host chunks, parameter objects and state blocks.
    // Construction writes the engine before any block can run.
    WriterScope writer(*this);
    // The settings construction writes reach the file once, at its end, and only when one changed.
    platform::prefs::Batch settingsWrites(TQRegistry(kProductName).getDomain());
    trace("TQPluginBase");
    trace("containers");
    midiQueue.clear();
    trace("midiQueue");
    trace("managers");
    trace("undoManager");
    trace("systemInfo");
    trace("hostChunks");
    trace("parameterObjects");
    trace("noteInput");
    trace("worker");

    // Input copies.
    inputBufferCapacity = kInputCopyStart;
    inputBufferLeft = new float[kInputCopyStart]();
    inputBufferRight = new float[kInputCopyStart]();
    rate.bypassRampStep = 1.0f / 512.0f;
    engineBypass = fadeRunning = false;
    trace("inputCopies");

    initInterPolCurveSqrt(&sqrtCurve, 128);
    trace("initInterPolCurveSqrt");

    editorMs = 0.0f;
    // Motion offsets of the movers: vertical for the pages the two slides move and the Settings
    // panel, horizontal for the Random Assign panel and the step-length display, both axes for
    // the trigger-sequencer panel and the moon labels and values. The others (the Orbiter page
    // among them) only show and hide.
    for (TQControlMover* m :
         {&state.modMatrix.pageMovers[2], &state.modMatrix.pageMovers[3], &state.modMatrix.pageMovers[4],
          &state.modMatrix.pageMovers[5], &state.modMatrix.pageMovers[6], &state.display.movers[0],
          &state.display.movers[1], &state.display.movers[2]})
        m->setOffset(0, 1);
    state.modMatrix.randomAssignMover.setOffset(1, 0);
    state.sequencers.stepLengthMover.setOffset(1, 0);
    state.sequencers.panelMover.setOffset(1, 1);
    for (int i = 3; i < 27; ++i)
        state.display.movers[i].setOffset(1, 1);
    rate.tenthSecondSamples = (int32_t)(sysInfo.sampleRate * 0.1f);
    rate.tenthSecondCounter = 0;
    trace("timing");

    undoManager.setPluginBase(this);
    trace("setPluginBase");

    loadGuard = false;
    chunkInLoad = nullptr;
    engineState = kEngineRunning;
    trace("engineState");

    // The callback cannot answer yet when the adapter constructs; the buffer then stays empty.
    char product[256] = {};
    getHostProductString(product);
    product[64] = 0;
    hostIsAcid = std::strcmp(product, "Sony ACID Pro") == 0;
    trace("getHostProductString");

    offlineRender = 0;
    exportFlag = 0;
    ownTimeInfo = new VstTimeInfo();
    ignoreProgramChange = 1.0f;
    audioBusy = 0;
    engineLock = 0;
    ccMapEditing = 0;
    trace("timeInfo");

    setUniqueID(kUniqueId);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    programsAreChunks(true);
    trace("identity");

    assignWaveTables();
    trace("assignWaveTables");

    std::memset(dcBlockerState, 0, sizeof dcBlockerState);
    denormalGuard = 1e-08f;
    learnParameter = -1;
    learnId = 0;
    appliedId = -1;
    reserveControllerLists();
    noteVoices = 64;
    velocityOffsetIndex = 0;
    lastVoice = 0;
    trace("noteDefaults");

    sysInfo.controlLength = 32.0f;
    sysInfo.controlLengthInt = 32;
    sysInfo.controlLengthInv = 0.03125f;
    sysInfo.applySampleRate(sysInfo.sampleRate);
    sysInfo.controlCounter = 32;
    sysInfo.owner = this;
    contextValue = &sysInfo.firstBlockFlag;
    if (seedOverride)
        sysInfo.randomSeed = *seedOverride;
    trace("contextSetup");

    std::memset(silence, 0, sizeof silence);
    lists.host.fill(nullptr);
    trace("silence");

    init();
    prepareStateCopy();
    trace("init");

    prepareRegistry(kProductName, false, false);
    trace("prepareRegistry");

    setPresetName("default");
    trace("presetName");

    uniEditor = new TQUniClientEditor(this, internalHost);
    uniEditor->setOpenFlag(&feed.viewOpen);
    tqEditor = uniEditor;
    setEditor(uniEditor);
    trace("editor");

    CalcInit(false);
    trace("CalcInit");

    evaluateControlValues();
    trace("controlValues");

    TQRegistry registry(kProductName);
    char presetRoot[1024] = {};
    const bool haveRoot = registry.getkeyvalue("presetpath0", presetRoot, sizeof presetRoot) && presetRoot[0];
    if (haveRoot)
        catseperatorifnotthere(presetRoot);
    trace("settingsOpen");

    bankManager = new TQChunkBankManager("tqpe", 2, 210920);
    trace("bankManager");

    // Without a preset root there is no default preset: the current folder is never searched.
    // The load is quiet here: a bad file is reported later, never by a box during construction.
    if (haveRoot) {
        defaultPresetPath = std::string(presetRoot) + "default.tqpe";
        loadPresetFile(defaultPresetPath.c_str(), 0, true);
    }
    trace("defaultPreset");

    setCurrentBank(0);
    programValue = 0.0f;
    trace("resetBank");

    rescanBankManager();
    trace("rescanBankManager");

    numPrograms = kNumPrograms;
    cEffect.numPrograms = kNumPrograms;
    programChunkName = "default";
    trace("programs");

    int allNotesOff = 0;
    registry.getkeyvalue("allnotesoffafterload", &allNotesOff);
    allNotesOffAfterLoad = allNotesOff != 0;
    trace("allNotesOff");
    trace("settingsClose");
}

TQUniClient::~TQUniClient() {
    // Steps and randomising asked for by other threads are dropped: no drain calls in from now.
    undoManager.close();
    randomizeWake.disconnect();
    parkedChanges.disconnect();
    // An open editor goes down while the movers and cells its views use still exist; the base
    // deletes it later.
    if (uniEditor && uniEditor->isOpen())
        uniEditor->close();
    // Stop the program-change worker and wait until it has left before anything is released.
    while (!workerHelper.setValue(&engineState, kEngineStopping)) {}
    while (workerState.load() != 0)
        platform::runloop::sleepMs(1);

    {
        platform::prefs::Batch settingsWrites(TQRegistry(kProductName).getDomain());
        lists.appDidEnterBackground();
    }

    delete bankManager;
    bankManager = nullptr;
    delete postedPresetName.exchange(nullptr);
    if (!getConstructionFlag())
        TQLIB::deinit();
    delete ownTimeInfo;
    ownTimeInfo = nullptr;
    delete midiFile;
    midiFile = nullptr;

    delete[] inputBufferLeft;
    delete[] inputBufferRight;
    inputBufferLeft = inputBufferRight = nullptr;
    // The members release themselves in reverse order; float arrays leave the memory manager's
    // list before it goes. The base deletes the editor.
}

void TQUniClient::assignWaveTables() {
    // Cycles, then their difference tables, each in the order sine, saw, square, triangle, ideal
    // saw, ideal square, ideal triangle, smoothed square, smoothed saw.
    // clang-format off
    const float* const cycles[18] = {
        getSineTable(),    getSawTable(),         getSquareTable(),      getTriTable(),   getSawTableRM(),
        getSquareTableRM(), getTriTableRM(),      getSquareAliasTable(), getSawAliasTable(),
        getSineStep(),     getSawStep(),          getSquareStep(),       getTriStep(),    getSawStepRM(),
        getSquareStepRM(), getTriStepRM(),        getSquareAliasStep(),  getSawAliasStep()};
    // clang-format on
    for (int i = 0; i < 18; ++i)
        waveTables[i] = cycles[i];
    waveIntegrals[0] = getWaveIntegral(eSine);
    waveIntegrals[1] = getWaveIntegral(eSaw);
    waveIntegrals[2] = getWaveIntegral(eSquare);
    waveIntegrals[3] = getWaveIntegral(eTri);
    waveConstants[0] = 0.5f;
    waveConstants[1] = 1.0f;
    waveConstants[2] = 0.5f;
}

float TQUniClient::drawRandom() { return drawRandomFrom(sysInfo.randomSeed); }

float TQUniClient::drawRandomFrom(uint32_t& state) {
    std::atomic_ref<uint32_t> cell(state);
    const uint32_t next = cell.load(std::memory_order_relaxed) * 16807u;
    cell.store(next, std::memory_order_relaxed);
    return (float)(int32_t)next * 4.656612873077393e-10f;
}

void TQUniClient::init() {
    state.registerParameters(lists);
    for (int id : lists.undoIds)
        undoManager.registerAutoID(id);

    // Commands that keep their last value.
    for (auto& c : commandCells)
        c = TQParamRecord{};
    commandCells[kCmdWindowDisplay].value = 3.0f;
    commandCells[kCmdGrainWindow].value = 3.0f;
    commandCells[kCmdReverbAlgorithm].value = 2.0f;

    // Derived forms consistent with the start values.
    for (const TQValueParamRow& row : tqValueParams()) {
        TQParamRecord* r = state.cell(row.index);
        if (!r)
            continue;
        if (row.kind == TQParamKind::Switch || row.kind == TQParamKind::Choice) {
            const float n = (float)(row.steps > 0 ? row.steps : 1);
            const float choice = (float)(int)std::min(n * r->value, n - 1.0f);
            r->stepped = choice;
            r->step = (int32_t)choice;
        } else {
            r->stepped = r->value;
            r->step = (int32_t)r->value;
        }
        // A knob's touch cell starts lowered.
        if (tqSteppedIsTouchCell(row.index))
            r->stepped = 0.0f;
        r->previous = r->value;
    }

    // Random pools, in a fixed order of draws.
    for (float& v : voicePitchRandom)
        v = drawRandom();
    for (float& v : voiceStartRandom)
        v = drawRandom();
    for (float& v : voicePanRandom)
        v = drawRandom();
    // The first value of the random moon paths: the seed read as a value, without a draw.
    commands.moonR = (float)(int32_t)sysInfo.randomSeed * 4.656612873077393e-10f;
    // The drifting cloud's four tables, after the draws above.
    for (float* table : {state.gui.cloudP, state.gui.cloudQ, state.gui.cloudR, state.gui.cloudS})
        for (int i = 0; i < TQUniClientGuiState::kCloudPoints; ++i)
            table[i] = drawRandom();

    rate.bufferSizeChoice = recordFor(kParamBufferSize)->step;

    setupBuffers();
    bindMatrixTables();
}

void TQUniClient::setupBuffers() {
    state.forEachFloatArray([this](TQArray<float>& a) {
        a.memoryManager = &memoryManager;
        a.registerForReset = true;
        a.audioOnly = true;  // the detector, reverb and delay lines: written by their audio stages
        a.aligned = true;
    });
    // The reverb's fixed lines (the last twenty of its arrays) do not follow the rate.
    int n = 0;
    state.forEachFloatArray([&n](TQArray<float>& a) {
        if (n >= 44 && n < 64 && a.capacity < 22000u) {
            ++bufferAllocations;
            a.alloc(22000);
        }
        ++n;
    });
}

void TQUniClient::evaluateControlValues() {
    refreshNoteState();
    computeTempoValues();
}

void TQUniClient::prepareRegistry(const char* name, bool a, bool b) {
    TQRegistry registry(kProductName);
    int ignore = 0;
    registry.getkeyvalue("ignorePrgChange", &ignore);
    for (TQParameterObject* p : lists.settingsBacked)
        if (p->settingIndex == 0 && p->value)
            *p->value = (float)ignore;
    ignoreProgramChange = (float)ignore;

    int keep = 0;
    registry.getkeyvalue("CC Map Recall isolate", &keep);
    for (TQParameterObject* p : lists.settingsBacked)
        if (p->settingIndex == 1 && p->value)
            *p->value = (float)keep;
    keepControllerMap = (float)keep;

    int update = 0;
    registry.getkeyvalue("updatePathes", &update);
    char content[1024] = {};
    if (!registry.getkeyvalue("contentpath", content, sizeof content)) {
        update = 1;
    } else {
        struct stat st;
        if (stat(content, &st) != 0)
            update = 1;
    }
    if (update == 0)
        return;

    TQPluginBase::prepareRegistry(name, a, b);
    content[0] = 0;
    registry.getkeyvalue("contentpath", content, sizeof content);
    // Without a content folder (no home folder) no folder is laid out: relative paths would
    // point into the process's current folder.
    if (!content[0])
        return;
    const std::string root = withSlash(content);

    for (const TQSnapLayerInfo& layer : lists.layers) {
        std::string path = withSlash(root + layer.folder);
        char key[64];
        if (!layer.customKey) {
            std::snprintf(key, sizeof key, "presetpath%u", layer.id);
            registry.setkeyvalue(key, path.c_str());
            if (layer.userSubfolder)
                path += "User/";
            std::snprintf(key, sizeof key, "presetsavepath%u", layer.id);
            registry.setkeyvalue(key, path.c_str());
        } else {
            char existing[1024] = {};
            if (registry.getkeyvalue(layer.key.c_str(), existing, sizeof existing) || !layer.createKey)
                continue;
            registry.setkeyvalue(layer.key.c_str(), path.c_str());
            if (layer.userSubfolder)
                path += "User/";
            registry.setkeyvalue((layer.key + "save").c_str(), path.c_str());
        }
    }
    registry.setkeyvalue("cc savepath", (root + "CC Maps/").c_str());
    registry.setkeyvalue("audiofilepath", (root + "Samples/Factory/").c_str());
}

namespace {

std::string searchFolder(const std::string& root, const std::string& fileName, int depth) {
    const std::string dir = withSlash(root);
    std::vector<TQDirHelper> entries;
    TQ_ScanFolder(dir.c_str(), entries, kTQFilesAndFolders);
    for (const TQDirHelper& e : entries) {
        if (!e.isFolder) {
            if (e.name == fileName)
                return getFolderName(dir + fileName);
            continue;
        }
        if (depth <= 0)
            continue;
        std::string found = searchFolder(dir + e.name + "/", fileName, depth - 1);
        if (!found.empty())
            return found;
    }
    return {};
}

}  // namespace

std::string TQUniClient::getFolderForPreset(std::string root, std::string fileName, int /*layer*/) {
    return searchFolder(root, fileName, kMaxFolderDepth);
}

void TQUniClient::rescanBankManager() {
    if (!bankManager)
        return;
    TQRegistry registry(kProductName);
    char root[1024] = {};
    // Without a preset root nothing is scanned: the current folder is never taken for it.
    if (!registry.getkeyvalue("presetpath0", root, sizeof root) || !root[0])
        return;
    bankManager->scanFolder(root, true);
}
