/*
 * Lists the virtual methods a plug-in overrides to answer its host and those it calls to ask the
 * host something. Most inline defaults decline with 0 or false, so a derived class overrides just
 * the features it has, and the dispatcher carries the answer back. The methods with bodies in the
 * source file mainly wrap one callHost request each. The flag setters work through bits that other
 * methods read later, so isSynth has to be called before resume or getPlugCategory for those to
 * see it.
 */
#pragma once
// The extended plug-in base: dispatcher opcodes 25 to 79, the queries a plug-in sends to its host,
// and speaker arrangements. It has no state of its own.
#include "plugin/audioeffect.h"

// Reads and writes the base's members, such as cEffect, editor, sampleRate and blockSize. The
// dispatcher finds an override through its exact signature, so a method in a derived class with a
// different parameter list hides the one here and is not called for the host's request.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int numPrograms, int numParams);
    ~AudioEffectX() override;

    // Opcodes 25 to 79; every other opcode goes to AudioEffect::dispatcher.
    VstIntPtr dispatcher(int opcode, int index, VstIntPtr value, void* ptr, float opt) override;

    // Asks for MIDI when the object is a synth or can receive MIDI events.
    void resume() override;

    // One of the defaults that says yes: unless overridden, the host is told 1 for whatever index
    // it asks about.
    virtual bool canParameterBeAutomated(int /*index*/) { return true; }
    virtual bool string2parameter(int /*index*/, char* /*text*/) { return false; }
    virtual bool getParameterProperties(int /*index*/, VstParameterProperties* /*properties*/) { return false; }
    virtual bool beginEdit(int index);
    virtual bool endEdit(int index);

    // False tells the host that no name was written, so an override must fill text before it
    // answers true.
    virtual bool getProgramNameIndexed(int /*category*/, int /*index*/, char* /*text*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // The int answer is sign-extended on its way to the host, so an override can answer -1 as well
    // as 0 or 1. beginLoadProgram works the same way.
    virtual int beginLoadBank(VstPatchChunkInfo* /*info*/) { return 0; }
    virtual int beginLoadProgram(VstPatchChunkInfo* /*info*/) { return 0; }

    virtual bool ioChanged();
    virtual double updateSampleRate();
    virtual int updateBlockSize();
    virtual int getInputLatency();
    virtual int getOutputLatency();

    virtual bool getInputProperties(int /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(int /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/) {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setPanLaw(int /*type*/, float /*value*/) { return false; }
    // The default refuses any precision the host proposes; an override that processes in the
    // requested one answers true.
    virtual bool setProcessPrecision(int /*precision*/) { return false; }
    virtual int getNumMidiInputChannels() { return 0; }
    virtual int getNumMidiOutputChannels() { return 0; }

    virtual VstTimeInfo* getTimeInfo(int filter);
    virtual int getCurrentProcessLevel();
    virtual int getAutomationState();

    // Called with the event list the host passes for effProcessEvents. The list belongs to the
    // host, so an override should copy what it needs after the call returns.
    virtual int processEvents(VstEvents* /*events*/) { return 0; }
    virtual int startProcess() { return 0; }
    virtual int stopProcess() { return 0; }
    virtual bool processVariableIo(VstVariableIo* /*io*/) { return false; }
    // Echoes the request: a host that sends 4096 gets 4096 back.
    virtual int setTotalSampleToProcess(int value) { return value; }

    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual int getHostVendorVersion();
    virtual VstIntPtr hostVendorSpecific(int index, VstIntPtr value, void* ptr, float opt);
    virtual bool canHostDo(const char* text);  // any non-zero answer counts as yes
    virtual int getHostLanguage();

    // Sets the flag and does not query it, despite the name. resume tests this bit to request MIDI
    // and getPlugCategory tests it to report a synth.
    virtual void isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state) { setFlag(effFlagsNoSoundInStop, state); }

    // The doubled word is part of the name that the dispatcher calls for effGetTailSize, so an
    // override has to keep the spelling.
    virtual int getGetTailSize() { return 0; }
    virtual void* getDirectory();

    // The host supplies the buffer without its size, so an override has to keep to the length the
    // VST interface allows for this string.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int getVendorVersion() { return 0; }
    // The result type is VstIntPtr, not int, so an override may answer with an address without
    // losing its upper half.
    virtual VstIntPtr vendorSpecific(int /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) { return 0; }
    // resume calls this with "receiveVstMidiEvent" and acts on exactly 1, so an effect that wants
    // MIDI without being a synth must return 1 for that text.
    virtual int canDo(const char* /*text*/) { return 0; }

    // 2400 stands for version 2.4 of the VST interface.
    virtual int getVstVersion() { return 2400; }
    virtual VstPlugCategory getPlugCategory();

    virtual int getMidiProgramName(int /*channel*/, MidiProgramName* /*name*/) { return 0; }
    // The default is -1, not 0, because 0 is a valid program number. Sign extension keeps it -1 in
    // a 64-bit answer, where zero extension would give 4294967295.
    virtual int getCurrentMidiProgram(int /*channel*/, MidiProgramName* /*name*/) { return -1; }
    virtual int getMidiProgramCategory(int /*channel*/, MidiProgramCategory* /*category*/) { return 0; }
    virtual bool hasMidiProgramsChanged(int /*channel*/) { return false; }
    virtual bool getMidiKeyName(int /*channel*/, MidiKeyName* /*keyName*/) { return false; }

    virtual bool updateDisplay();
    virtual bool sizeWindow(int width, int height);
    virtual bool openFileSelector(VstFileSelect* select);
    virtual bool closeFileSelector(VstFileSelect* select);

    // A host that lists a shell's plug-ins calls this repeatedly until it answers 0, so the
    // default ends the list at once.
    virtual int getNextShellPlugin(char* /*name*/) { return 0; }

    // Blocks from this method are byte arrays behind a structure pointer. They go back through
    // deallocateArrangement, not through a plain delete or free; an override of one of the two has
    // to be matched by the other.
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, int channels);
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
    virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);

    // The default reads the source; pass false explicitly for the other choice, which is sent to
    // the host as index 0.
    virtual bool offlineRead(VstOfflineTask* task, VstOfflineOption option, bool readSource = true);
    virtual bool offlineWrite(VstOfflineTask* task, VstOfflineOption option);
    virtual bool offlineStart(VstAudioFile* files, int numAudioFiles, int numNewAudioFiles);
    virtual bool offlineGetCurrentPass();
    virtual bool offlineGetCurrentMetaPass();

    virtual bool offlineNotify(VstAudioFile* /*files*/, int /*numAudioFiles*/, bool /*start*/) { return false; }
    virtual bool offlinePrepare(VstOfflineTask* /*tasks*/, int /*count*/) { return false; }
    virtual bool offlineRun(VstOfflineTask* /*tasks*/, int /*count*/) { return false; }
    virtual int offlineGetNumPasses() { return 0; }
    virtual int offlineGetNumMetaPasses() { return 0; }

    // The filter is sent to the host as the value of the request; resume passes 1, the same as the
    // default.
    virtual void __wantEventsDeprecated(int filter = 1);
    virtual int __tempoAtDeprecated(int position);
    virtual int __getNumAutomatableParametersDeprecated();
    virtual int __getParameterQuantizationDeprecated();
    virtual int __getNumCategoriesDeprecated() { return 1; }
    virtual bool __copyProgramDeprecated(int /*destination*/) { return false; }
    virtual bool __needIdleDeprecated();
    virtual AEffect* __getPreviousPlugDeprecated(int input);
    virtual AEffect* __getNextPlugDeprecated(int output);
    virtual void __inputConnectedDeprecated(int /*index*/, bool /*state*/) {}
    virtual void __outputConnectedDeprecated(int /*index*/, bool /*state*/) {}
    virtual int __willProcessReplacingDeprecated();
    virtual void __wantAsyncOperationDeprecated(bool state) { setFlag(effFlagsExtIsAsync, state); }
    virtual void __hasExternalBufferDeprecated(bool state) { setFlag(effFlagsExtHasBuffer, state); }
    virtual int __reportCurrentPositionDeprecated() { return 0; }
    virtual float* __reportDestinationBufferDeprecated() { return nullptr; }
    virtual void __setOutputSamplerateDeprecated(float sampleRate);
    virtual VstSpeakerArrangement* __getInputSpeakerArrangementDeprecated();
    virtual VstSpeakerArrangement* __getOutputSpeakerArrangementDeprecated();
    virtual void* __openWindowDeprecated(__VstWindowDeprecated* window);
    virtual bool __closeWindowDeprecated(__VstWindowDeprecated* window);
    virtual void __setBlockSizeAndSampleRateDeprecated(int blockSize, float sampleRate) {
        // The parameters hide the members of the same names, so this-> is needed; without it each
        // assignment would store a parameter into itself.
        this->blockSize = blockSize;
        this->sampleRate = sampleRate;
    }
    virtual bool __getErrorTextDeprecated(char* /*text*/) { return false; }
    virtual void* __getIconDeprecated() { return nullptr; }
    virtual bool __setViewPositionDeprecated(int /*x*/, int /*y*/) { return false; }
    virtual int __fxIdleDeprecated() { return 0; }
    virtual bool __keysRequiredDeprecated() { return false; }
    virtual bool __getChunkFileDeprecated(void* nativePath);

    // Hands the events to the host (host opcode 8); true when the host answers 1.
    bool sendVstEventsToHost(VstEvents* events);
};
