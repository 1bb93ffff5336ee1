/*
 * Translates between the host's numbered requests and virtual methods, in both directions.
 * Inbound, dispatcher unpacks index, value, ptr and opt into typed arguments, calls the matching
 * virtual and widens its answer to VstIntPtr. Outbound, the query methods pack their arguments
 * into the same four slots for callHost and turn the answer back into a bool, a number or a
 * pointer. resume joins the two directions: it asks the object what it can do, then asks the host
 * for MIDI. The arrangement helpers at the end manage heap blocks that a caller holds through a
 * VstSpeakerArrangement pointer.
 */
#include "plugin/audioeffectx.h"

#include <cmath>
#include <cstring>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int numPrograms, int numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

AudioEffectX::~AudioEffectX() = default;

namespace {
// The return type of the virtual picks the overload, so changing a method from bool to int changes
// what the host can receive: a bool gives 1 or 0, while an int keeps its value and its sign, such
// as -1.
inline VstIntPtr asResult(bool b) { return b ? 1 : 0; }
inline VstIntPtr asResult(int i) { return static_cast<VstIntPtr>(i); }  // sign-extended

// Builds a key code from the host's arguments: character, virtual key (low byte of value),
// modifier (low byte of the float's integer part).
VstKeyCode makeKeyCode(int index, VstIntPtr value, float opt) {
    VstKeyCode key{};
    key.character = index;
    key.virt = static_cast<uint8_t>(value & 0xFF);
    // The float is truncated toward zero; a value no int can hold gives no modifier.
    const bool fits = std::isfinite(opt) && opt > -2147483648.0f && opt < 2147483648.0f;
    // Converting NaN or an out-of-range float to int is undefined in C++, so fits must be tested
    // first. For example 2.9 becomes 2, and -1.5 becomes -1, whose low byte is 255.
    key.modifier = fits ? static_cast<uint8_t>(static_cast<int>(opt) & 0xFF) : 0;
    return key;
}
}  // namespace

// What index, value, ptr and opt mean depends on the opcode: value may be a number, a flag or a
// second pointer. ptr is cast to the type the opcode implies and handed on without a null test, so
// an override that takes a pointer has to handle null itself.
VstIntPtr AudioEffectX::dispatcher(int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effProcessEvents: return asResult(processEvents(static_cast<VstEvents*>(ptr)));
    case effCanBeAutomated: return asResult(canParameterBeAutomated(index));
    case effString2Parameter: return asResult(string2parameter(index, static_cast<char*>(ptr)));
    case effGetProgramNameIndexed:
        // The category travels in value and the program number in index, so the two change places
        // to fit the method's (category, index) order.
        return asResult(getProgramNameIndexed(static_cast<int>(value), index, static_cast<char*>(ptr)));
    case effGetInputProperties: return asResult(getInputProperties(index, static_cast<VstPinProperties*>(ptr)));
    case effGetOutputProperties: return asResult(getOutputProperties(index, static_cast<VstPinProperties*>(ptr)));
    // The step through uint32_t keeps the upper half of a 64-bit answer zero; asResult(int) would
    // copy the sign bit into it.
    case effGetPlugCategory: return static_cast<VstIntPtr>(static_cast<uint32_t>(getPlugCategory()));  // zero-extended
    case effOfflineNotify:
        // The number of files comes in value; index serves as the start flag, and any non-zero
        // index means start.
        return asResult(offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<int>(value), index != 0));
    case effOfflinePrepare: return asResult(offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<int>(value)));
    case effOfflineRun: return asResult(offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<int>(value)));
    case effProcessVarIo: return asResult(processVariableIo(static_cast<VstVariableIo*>(ptr)));
    case effSetSpeakerArrangement:
        // This request carries two pointers but there is one ptr slot, so the input arrangement
        // arrives as an integer in value and the output arrangement in ptr.
        return asResult(setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                              static_cast<VstSpeakerArrangement*>(ptr)));
    case effSetBypass: return asResult(setBypass(value != 0));
    case effGetEffectName: return asResult(getEffectName(static_cast<char*>(ptr)));
    case effGetVendorString: return asResult(getVendorString(static_cast<char*>(ptr)));
    case effGetProductString: return asResult(getProductString(static_cast<char*>(ptr)));
    case effGetVendorVersion: return asResult(getVendorVersion());
    // Returned without asResult, so an answer as wide as a pointer reaches the host whole.
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return asResult(canDo(static_cast<const char*>(ptr)));
    case effGetTailSize: return asResult(getGetTailSize());
    case effGetParameterProperties:
        return asResult(getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)));
    case effGetVstVersion: return asResult(getVstVersion());
    case effEditKeyDown:
    case effEditKeyUp: {
        // Both key requests answer 0, meaning the key was not used, when there is no editor to
        // offer it to.
        if (editor == nullptr)
            return 0;
        VstKeyCode key = makeKeyCode(index, value, opt);
        return asResult(opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key));
    }
    case effSetEditKnobMode: return editor != nullptr ? asResult(editor->setKnobMode(static_cast<int>(value))) : 0;
    case effGetMidiProgramName: return asResult(getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)));
    case effGetCurrentMidiProgram: return asResult(getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)));
    case effGetMidiProgramCategory:
        return asResult(getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)));
    case effHasMidiProgramsChanged: return asResult(hasMidiProgramsChanged(index));
    case effGetMidiKeyName: return asResult(getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)));
    case effBeginSetProgram: return asResult(beginSetProgram());
    case effEndSetProgram: return asResult(endSetProgram());
    case effGetSpeakerArrangement:
        // Here value and ptr are addresses of the host's own pointers, which the method fills in;
        // effSetSpeakerArrangement passes the arrangements themselves.
        return asResult(getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                              static_cast<VstSpeakerArrangement**>(ptr)));
    case effShellGetNextPlugin: return asResult(getNextShellPlugin(static_cast<char*>(ptr)));
    case effStartProcess: return asResult(startProcess());
    case effStopProcess: return asResult(stopProcess());
    case effSetTotalSampleToProcess: return asResult(setTotalSampleToProcess(static_cast<int>(value)));
    // One of the requests that reads opt: the pan law type is in value and its level in the float.
    case effSetPanLaw: return asResult(setPanLaw(static_cast<int>(value), opt));
    case effBeginLoadBank: return asResult(beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)));
    case effBeginLoadProgram: return asResult(beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)));
    case effSetProcessPrecision: return asResult(setProcessPrecision(static_cast<int>(value)));
    case effGetNumMidiInputChannels: return asResult(getNumMidiInputChannels());
    case effGetNumMidiOutputChannels: return asResult(getNumMidiOutputChannels());
    // Deprecated requests answer 0 and call nothing.
    case effGetNumProgramCategories:
    case effCopyProgram:
    case effConnectInput:
    case effConnectOutput:
    case effGetCurrentPosition:
    case effGetDestinationBuffer:
    case effSetBlockSizeAndSampleRate:
    case effGetErrorText:
    case effIdle:
    case effGetIcon:
    case effSetViewPosition:
    // These labels keep the requests from falling through to default, where
    // AudioEffect::dispatcher would get to answer them.
    case effKeysRequired: return 0;
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// A synth asks for events without consulting canDo. For other plug-ins the answer must be exactly
// 1, so -1 or any other non-zero number does not count as yes. The flag and canDo are read anew on
// each call, so a change made after resume takes effect at the next one.
void AudioEffectX::resume() {
    if ((cEffect.flags & effFlagsIsSynth) != 0 || canDo("receiveVstMidiEvent") == 1)
        __wantEventsDeprecated(1);
}

// Derived from the same flag that isSynth passes to setFlag, so a plug-in that is not a synth and
// wants a specific category has to override this.
VstPlugCategory AudioEffectX::getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

// The default has no arrangement to offer. It still clears both of the caller's pointers, so a
// host that ignores the false result reads null and not whatever was there before. Either address
// may be null.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    if (input != nullptr)
        *input = nullptr;
    if (output != nullptr)
        *output = nullptr;
    return false;
}

//------------------------------------------------------------------------------------------------
// Host queries

bool AudioEffectX::beginEdit(int index) { return callHost(audioMasterBeginEdit, index) != 0; }
// Closes the edit that beginEdit opened for the same index; a host expects the two in pairs around
// a change made by the user.
bool AudioEffectX::endEdit(int index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

// Refreshes the stored rate from the host and returns the stored value, not the raw answer. An
// answer of 48000 is stored and returned; an answer of 0 or below leaves sampleRate as it was, so
// the caller gets the last known rate.
double AudioEffectX::updateSampleRate() {
    const VstIntPtr answer = callHost(audioMasterGetSampleRate);
    if (answer > 0)
        sampleRate = static_cast<float>(answer);
    return sampleRate;
}

// Works like updateSampleRate: a positive answer replaces blockSize, and 0 or a negative one
// leaves it and returns the old size.
int AudioEffectX::updateBlockSize() {
    const int answer = static_cast<int>(callHost(audioMasterGetBlockSize));
    if (answer > 0)
        blockSize = answer;
    return blockSize;
}

int AudioEffectX::getInputLatency() { return static_cast<int>(callHost(audioMasterGetInputLatency)); }
int AudioEffectX::getOutputLatency() { return static_cast<int>(callHost(audioMasterGetOutputLatency)); }

// The filter goes in value, index stays 0, and the host's integer answer is read as an address. An
// answer of 0 comes out as a null pointer, so callers must test the result before reading from it.
VstTimeInfo* AudioEffectX::getTimeInfo(int filter) {
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int AudioEffectX::getCurrentProcessLevel() { return static_cast<int>(callHost(audioMasterGetCurrentProcessLevel)); }

int AudioEffectX::getAutomationState() { return static_cast<int>(callHost(audioMasterGetAutomationState)); }

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::getHostVendorString(char* text) { return callHost(audioMasterGetVendorString, 0, 0, text) != 0; }

bool AudioEffectX::getHostProductString(char* text) { return callHost(audioMasterGetProductString, 0, 0, text) != 0; }

int AudioEffectX::getHostVendorVersion() { return static_cast<int>(callHost(audioMasterGetVendorVersion)); }

// Passes the four slots on unchanged and returns the answer at full width, because their meaning
// is agreed between this plug-in and one host.
VstIntPtr AudioEffectX::hostVendorSpecific(int index, VstIntPtr value, void* ptr, float opt) {
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

bool AudioEffectX::canHostDo(const char* text) {
    // The cast removes const because callHost's pointer slot is shared by requests that write
    // through it.
    return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) != 0;
}

int AudioEffectX::getHostLanguage() { return static_cast<int>(callHost(audioMasterGetLanguage)); }

// The answer is an address packed into an integer; its type is left to the caller, and 0 becomes
// null.
void* AudioEffectX::getDirectory() { return reinterpret_cast<void*>(callHost(audioMasterGetDirectory)); }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

// The width travels in index and the height in value.
bool AudioEffectX::sizeWindow(int width, int height) { return callHost(audioMasterSizeWindow, width, height) != 0; }

bool AudioEffectX::openFileSelector(VstFileSelect* select) {
    // A null selection answers false without calling the host; closeFileSelector has the same
    // guard.
    return select != nullptr && callHost(audioMasterOpenFileSelector, 0, 0, select) != 0;
}

bool AudioEffectX::closeFileSelector(VstFileSelect* select) {
    return select != nullptr && callHost(audioMasterCloseFileSelector, 0, 0, select) != 0;
}

bool AudioEffectX::offlineRead(VstOfflineTask* task, VstOfflineOption option, bool readSource) {
    // The bool becomes the index slot, the option the value slot and the task the pointer slot.
    // offlineWrite uses the same layout with index fixed at 0.
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, task) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* task, VstOfflineOption option) {
    return callHost(audioMasterOfflineWrite, 0, option, task) != 0;
}

bool AudioEffectX::offlineStart(VstAudioFile* files, int numAudioFiles, int numNewAudioFiles) {
    // The slots run against the parameter order: the count of new files goes in index and the
    // count of all files in value. Swapping them would still compile, since both are ints.
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, files) != 0;
}

bool AudioEffectX::offlineGetCurrentPass() { return callHost(audioMasterOfflineGetCurrentPass) != 0; }

bool AudioEffectX::offlineGetCurrentMetaPass() { return callHost(audioMasterOfflineGetCurrentMetaPass) != 0; }

void AudioEffectX::__wantEventsDeprecated(int filter) { callHost(audioMasterWantMidi, 0, filter); }

int AudioEffectX::__tempoAtDeprecated(int position) {
    return static_cast<int>(callHost(audioMasterTempoAt, 0, position));
}

int AudioEffectX::__getNumAutomatableParametersDeprecated() {
    return static_cast<int>(callHost(audioMasterGetNumAutomatableParameters));
}

int AudioEffectX::__getParameterQuantizationDeprecated() {
    return static_cast<int>(callHost(audioMasterGetParameterQuantization));
}

bool AudioEffectX::__needIdleDeprecated() { return callHost(audioMasterNeedIdle) != 0; }

// The input number is not sent, so the answer is the same request whichever input is asked for;
// __getNextPlugDeprecated treats its output number likewise.
AEffect* AudioEffectX::__getPreviousPlugDeprecated(int /*input*/) {
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug));
}

AEffect* AudioEffectX::__getNextPlugDeprecated(int /*output*/) {
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug));
}

int AudioEffectX::__willProcessReplacingDeprecated() {
    return static_cast<int>(callHost(audioMasterWillReplaceOrAccumulate));
}

void AudioEffectX::__setOutputSamplerateDeprecated(float rate) {
    // The rate needs the float slot, which is why the three slots before it are filled with 0 and
    // null.
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate);
}

VstSpeakerArrangement* AudioEffectX::__getInputSpeakerArrangementDeprecated() {
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

VstSpeakerArrangement* AudioEffectX::__getOutputSpeakerArrangementDeprecated() {
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}

void* AudioEffectX::__openWindowDeprecated(__VstWindowDeprecated* window) {
    return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}

bool AudioEffectX::__closeWindowDeprecated(__VstWindowDeprecated* window) {
    return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

bool AudioEffectX::__getChunkFileDeprecated(void* nativePath) {
    // A null path answers false here and does not reach the host.
    return nativePath != nullptr && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}

//------------------------------------------------------------------------------------------------
// Speaker arrangements

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int channels) {
    // *arrangement must be null or a block made by this method, because a non-null pointer is
    // freed as an unsigned char array. A null address or a negative count is refused before
    // anything is freed; 0 channels is accepted and gives a block with numChannels 0. The caller
    // owns the new block and gives it back through deallocateArrangement.
    if (arrangement == nullptr || channels < 0)
        return false;
    if (*arrangement != nullptr) {
        // The old block is freed and the pointer cleared before the new allocation, so if new
        // throws, the caller is left with null and not with a freed address.
        delete[] reinterpret_cast<unsigned char*>(*arrangement);
        *arrangement = nullptr;
    }
    const std::size_t bytes = vstSpeakerArrangementBytes(channels);
    // The size depends on the channel count, so the structure lives in a raw byte array. It must
    // be released with delete[] on unsigned char, as done above and in deallocateArrangement.
    unsigned char* block = new unsigned char[bytes];
    // Zeroing the whole block gives the type and the speaker entries defined contents before
    // anyone fills them in.
    std::memset(block, 0, bytes);
    auto* result = reinterpret_cast<VstSpeakerArrangement*>(block);
    result->numChannels = channels;
    *arrangement = result;
    return true;
}

// Clears the caller's pointer after freeing, so a second call finds null and does nothing. The
// answer is true even when there was nothing to free.
bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (arrangement != nullptr && *arrangement != nullptr) {
        delete[] reinterpret_cast<unsigned char*>(*arrangement);
        *arrangement = nullptr;
    }
    return true;
}

// Copies field by field and leaves both objects owned by their callers; a null on either side
// answers false with nothing written.
bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
    if (to == nullptr || from == nullptr)
        return false;
    // At most 63 name characters; the rest of the 64 bytes is zero, the last one always.
    std::strncpy(to->name, from->name, sizeof(to->name) - 1);
    to->name[sizeof(to->name) - 1] = '\0';
    to->type = from->type;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    // The size is taken from the destination's array; both sides are the same type, so it fits the
    // source too.
    std::memcpy(to->future, from->future, sizeof(to->future));
    return true;
}

// Makes *to a deep copy of from, replacing what *to held. from must not be the block that *to
// points to: that block is freed before from->numChannels is read.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
    if (from == nullptr)
        return false;
    // A null to passes the first call, which answers true, and is refused by the second. With a
    // negative channel count the old block is already gone by then, so *to is null when false is
    // returned.
    if (!deallocateArrangement(to) || !allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    // allocateArrangement made room for from->numChannels speakers, so the index stays inside both
    // blocks.
    for (int i = 0; i < from->numChannels; ++i) {
        if (!copySpeaker(vstSpeaker(*to, i), vstSpeaker(from, i)))
            return false;
    }
    return true;
}
