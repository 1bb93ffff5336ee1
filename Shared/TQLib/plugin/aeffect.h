#pragma once
// The plug-in record through which a host drives a plug-in object, the host callback through
// which the plug-in asks the host, their opcodes, and the records both sides exchange.
// Little-endian, pointers of 8 bytes; sizes and offsets are pinned by static_asserts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static_assert(sizeof(void*) == 8, "the plug-in record is laid out for 64-bit pointers");

// Pointer-sized integer of every call through the record and the host callback.
typedef long long VstIntPtr;
static_assert(sizeof(VstIntPtr) == sizeof(void*));

struct AEffect;

typedef VstIntPtr (*audioMasterCallback)(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (*AEffectDispatcherProc)(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                           float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs, int frames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs, int frames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, int index, float value);
typedef float (*AEffectGetParameterProc)(AEffect* effect, int index);

// The extended entries at the end of the record.
typedef void (*AEffectActionProc)(AEffect* effect);
typedef bool (*AEffectQueryProc)(AEffect* effect);
typedef bool (*AEffectKeyMaskBitProc)(AEffect* effect, int bit);
typedef int (*AEffectSubPresetNamesProc)(AEffect* effect, unsigned int index, std::vector<std::string>& names);
typedef int (*AEffectSetSubPresetProc)(AEffect* effect, unsigned int index, unsigned int preset);
typedef int (*AEffectCustomIntProc)(AEffect* effect, unsigned int index, int value);
typedef int (*AEffectCustomFloatProc)(AEffect* effect, unsigned int index, float value);

// 'VstP' read as a big-endian four-character code; stored little-endian as 50 74 73 56.
constexpr int32_t kEffectMagic = 0x56737450;

struct AEffect {
    int32_t magic;
    int32_t padding1;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc processDeprecated;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    int32_t padding2;
    VstIntPtr reserved1;
    VstIntPtr reserved2;
    int32_t initialDelay;
    int32_t realQualities;  // deprecated
    int32_t offQualities;   // deprecated
    float ioRatio;          // deprecated
    void* object;           // the AudioEffect that owns the record
    void* user;             // free for the host
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
    // Entries for hosts that know the longer record; a null entry is an operation not offered.
    AEffectActionProc hostUndo;
    AEffectActionProc hostRedo;
    AEffectActionProc openAbout;
    AEffectActionProc openHelp;
    AEffectActionProc checkForUpdates;
    AEffectQueryProc grabsAllKeys;
    AEffectKeyMaskBitProc getVisibleKeyMaskBit;
    AEffectSubPresetNamesProc getSubPresetNames;
    AEffectSetSubPresetProc setSubPreset;
    AEffectCustomIntProc setCustomVariableInt;
    AEffectCustomFloatProc setCustomVariableFloat;
};

static_assert(sizeof(AEffect) == 280);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, processDeprecated) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, reserved1) == 64);
static_assert(offsetof(AEffect, reserved2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(offsetof(AEffect, hostUndo) == 192);
static_assert(offsetof(AEffect, hostRedo) == 200);
static_assert(offsetof(AEffect, openAbout) == 208);
static_assert(offsetof(AEffect, openHelp) == 216);
static_assert(offsetof(AEffect, checkForUpdates) == 224);
static_assert(offsetof(AEffect, grabsAllKeys) == 232);
static_assert(offsetof(AEffect, getVisibleKeyMaskBit) == 240);
static_assert(offsetof(AEffect, getSubPresetNames) == 248);
static_assert(offsetof(AEffect, setSubPreset) == 256);
static_assert(offsetof(AEffect, setCustomVariableInt) == 264);
static_assert(offsetof(AEffect, setCustomVariableFloat) == 272);

// Flag bits of AEffect::flags.
enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,  // deprecated
    effFlagsHasVu = 1 << 2,    // deprecated
    effFlagsCanMono = 1 << 3,  // deprecated
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,    // deprecated
    effFlagsExtHasBuffer = 1 << 11,  // deprecated
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes (host -> plug-in).
enum : int {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,  // deprecated
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,   // deprecated
    effEditMouse = 17,  // deprecated
    effEditKey = 18,    // deprecated
    effEditIdle = 19,
    effEditTop = 20,    // deprecated
    effEditSleep = 21,  // deprecated
    effIdentify = 22,   // deprecated
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,  // deprecated
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,    // deprecated
    effConnectInput = 31,   // deprecated
    effConnectOutput = 32,  // deprecated
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,    // deprecated
    effGetDestinationBuffer = 37,  // deprecated
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,  // deprecated
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,  // deprecated
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,             // deprecated
    effGetIcon = 54,          // deprecated
    effSetViewPosition = 55,  // deprecated
    effGetParameterProperties = 56,
    effKeysRequired = 57,  // deprecated
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host-callback opcodes (plug-in -> host).
enum : int {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,  // deprecated
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterTempoAt = 10,                      // deprecated
    audioMasterGetNumAutomatableParameters = 11,  // deprecated
    audioMasterGetParameterQuantization = 12,     // deprecated
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,  // deprecated
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,          // deprecated
    audioMasterGetNextPlug = 21,              // deprecated
    audioMasterWillReplaceOrAccumulate = 22,  // deprecated
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,          // deprecated
    audioMasterGetOutputSpeakerArrangement = 31,  // deprecated
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,   // deprecated
    audioMasterCloseWindow = 40,  // deprecated
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterGetChunkFile = 48,                // deprecated
    audioMasterGetInputSpeakerArrangement = 49,  // deprecated
    // The system's own requests; only a host of the same maker answers them.
    audioMasterTQPresetTempo = 50,     // opt = the tempo stored in a loaded preset
    audioMasterTQVisibleKeyMask = 51,  // index = bit, value = 1 set / 0 cleared
    audioMasterTQParameterNamesChanged = 1234567,
};

// Answers of audioMasterGetCurrentProcessLevel: the thread and pace of the caller's processing.
enum : int {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,      // a thread other than the host's audio thread
    kVstProcessLevelRealtime = 2,  // the host's audio thread, in real time
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,  // the host renders faster than real time
};

// Answer of the dispatcher's identify request: 'NvEf'.
constexpr int32_t kEffectIdentify = 0x4E764566;

// Sizes of the texts exchanged through the record (buffer bytes, terminating NUL included,
// except for the value-to-text functions, whose buffers hold maxLen + 1 bytes).
enum : int {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
};

// Copies src into a buffer of dstSize bytes: at most dstSize - 1 characters and a NUL.
// A null source gives an empty text; a null or empty destination is left alone.
inline char* vstCopyText(char* dst, std::size_t dstSize, const char* src) {
    if (dst == nullptr || dstSize == 0)
        return dst;
    std::size_t n = 0;
    if (src != nullptr) {
        while (n + 1 < dstSize && src[n] != '\0')
            ++n;
        std::memcpy(dst, src, n);
    }
    dst[n] = '\0';
    return dst;
}

//------------------------------------------------------------------------------------------------
// Events

enum : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

enum : int32_t {
    kVstMidiEventIsRealtime = 1,
};

struct VstEvent {
    int32_t type;
    int32_t byteSize;  // bytes after this field's end are the event's own
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

struct VstMidiEvent {
    int32_t type;  // kVstMidiType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];  // status, data 1, data 2, unused
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);

// A block's events; a host allocates room for numEvents pointers beyond the two declared.
struct VstEvents {
    int32_t numEvents;
    int32_t padding;
    VstIntPtr reserved;
    VstEvent* events[2];
};
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, events) == 16);

// Event i of a block (0 <= i < numEvents), read past the two declared pointers.
inline VstEvent* vstEventAt(const VstEvents* events, int i) {
    VstEvent* const* list = events->events;
    return list[i];
}

//------------------------------------------------------------------------------------------------
// Transport

enum : int32_t {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
};

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;         // quarter-note position
    double tempo;          // beats per minute
    double barStartPos;    // quarter-note position of the last bar start
    double cycleStartPos;  // quarter notes
    double cycleEndPos;    // quarter notes
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);

//------------------------------------------------------------------------------------------------
// Editor

// The editor's size as reported to the host.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8);

struct VstKeyCode {
    int32_t character;
    uint8_t virt;      // virtual key
    uint8_t modifier;  // modifier bits
};
static_assert(sizeof(VstKeyCode) == 8);
static_assert(offsetof(VstKeyCode, virt) == 4 && offsetof(VstKeyCode, modifier) == 5);

//------------------------------------------------------------------------------------------------
// Pins and parameters

enum : int32_t {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);

enum : int32_t {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);

enum VstPlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

//------------------------------------------------------------------------------------------------
// Speaker arrangements

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    int32_t type;
    char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(offsetof(VstSpeakerProperties, future) == 84);

// type and channel count, then one VstSpeakerProperties per channel: an arrangement of n
// channels occupies 8 + 112 * n bytes. The declared eight speakers are what a host keeps on its
// stack; reach the speakers through vstSpeaker() so that shorter allocations are read correctly.
struct VstSpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

constexpr std::size_t vstSpeakerArrangementBytes(int channels) {
    return 8 + sizeof(VstSpeakerProperties) * static_cast<std::size_t>(channels);
}

inline VstSpeakerProperties* vstSpeaker(VstSpeakerArrangement* arrangement, int index) {
    return reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<unsigned char*>(arrangement) + 8) + index;
}

//------------------------------------------------------------------------------------------------
// File selection

enum : int32_t {
    kVstFileLoad = 0,
    kVstFileSave = 1,
    kVstMultipleFilesLoad = 2,
    kVstDirectorySelect = 3,
};

struct VstFileType {
    char description[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};
static_assert(sizeof(VstFileType) == 408);

struct VstFileSelect {
    int32_t command;  // kVstFileLoad, kVstFileSave, kVstDirectorySelect
    int32_t type;
    int32_t creator;
    int32_t fileTypeCount;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    int32_t returnPathSize;
    int32_t padding1;
    char** returnPaths;
    int32_t returnPathCount;
    int32_t padding2;
    VstIntPtr reserved;
    char future[116];
    // The system's own additions.
    unsigned char* returnData;
    uint32_t returnDataSize;
};
static_assert(offsetof(VstFileSelect, fileTypes) == 16);
static_assert(offsetof(VstFileSelect, title) == 24);
static_assert(offsetof(VstFileSelect, initialPath) == 1048);
static_assert(offsetof(VstFileSelect, returnPath) == 1056);
static_assert(offsetof(VstFileSelect, returnPathSize) == 1064);
static_assert(offsetof(VstFileSelect, returnPaths) == 1072);
static_assert(offsetof(VstFileSelect, returnPathCount) == 1080);
static_assert(offsetof(VstFileSelect, reserved) == 1088);
static_assert(offsetof(VstFileSelect, future) == 1096);
static_assert(offsetof(VstFileSelect, returnData) == 1216);
static_assert(offsetof(VstFileSelect, returnDataSize) == 1224);
static_assert(sizeof(VstFileSelect) == 1232);

//------------------------------------------------------------------------------------------------
// MIDI programs and keys

struct MidiProgramName {
    int32_t thisProgramIndex;
    char name[kVstMaxNameLen];
    char midiProgram;
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    int32_t parentCategoryIndex;  // -1 for none
    int32_t flags;
};
static_assert(sizeof(MidiProgramName) == 80);

struct MidiProgramCategory {
    int32_t thisCategoryIndex;
    char name[kVstMaxNameLen];
    int32_t parentCategoryIndex;
    int32_t flags;
};
static_assert(sizeof(MidiProgramCategory) == 76);

struct MidiKeyName {
    int32_t thisProgramIndex;
    int32_t thisKeyNumber;
    char keyName[kVstMaxNameLen];
    int32_t reserved;
    int32_t flags;
};
static_assert(sizeof(MidiKeyName) == 80);

//------------------------------------------------------------------------------------------------
// Bank and program loading

struct VstPatchChunkInfo {
    int32_t version;
    int32_t pluginUniqueID;
    int32_t pluginVersion;
    int32_t numElements;  // programs of a bank, parameters of a program
    char future[48];
};
static_assert(sizeof(VstPatchChunkInfo) == 64);

//------------------------------------------------------------------------------------------------
// Variable-rate processing

struct VstVariableIo {
    float** inputs;
    float** outputs;
    int32_t numSamplesInput;
    int32_t numSamplesOutput;
    int32_t* numSamplesInputProcessed;
    int32_t* numSamplesOutputProcessed;
};
static_assert(sizeof(VstVariableIo) == 40);

//------------------------------------------------------------------------------------------------
// Records the plug-in only passes through by pointer; nothing of the system reads them.

struct VstAudioFile;
struct VstOfflineTask;
struct __VstWindowDeprecated;

enum VstOfflineOption : int32_t {
    kVstOfflineAudio = 0,
    kVstOfflinePeaks = 1,
    kVstOfflineParameter = 2,
    kVstOfflineMarker = 3,
    kVstOfflineCursor = 4,
    kVstOfflineSelection = 5,
    kVstOfflineQueryFiles = 6,
};
