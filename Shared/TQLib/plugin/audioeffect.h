#pragma once
// Root of every plug-in object: owns the plug-in record, keeps the host callback, the editor,
// the sample rate, the block size and the program and parameter counts, and turns every call
// through the record into a call of one of its virtual operations.
#include <string>
#include <vector>

#include "plugin/aeffect.h"
#include "plugin/aeffeditor.h"

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int numPrograms, int numParams);
    virtual ~AudioEffect();

    // Opcodes 0 to 24; every other opcode gives 0.
    virtual VstIntPtr dispatcher(int opcode, int index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
    virtual void setBlockSize(int blockSize) { this->blockSize = blockSize; }

    virtual void processReplacing(float** inputs, float** outputs, int frames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int /*frames*/) {}

    // Requests of hosts that know the longer record.
    virtual void hostUndo() {}
    virtual void hostRedo() {}
    virtual void openAbout() {}
    virtual void openHelp() {}
    virtual void checkForUpdates() {}
    virtual bool grabsAllKeys() { return false; }
    virtual bool getVisibleKeyMaskBit(int /*bit*/) { return false; }
    virtual int getSubPresetNames(unsigned int /*index*/, std::vector<std::string>& /*names*/) { return 0; }
    virtual int setSubPreset(unsigned int /*index*/, unsigned int /*preset*/) { return 0; }
    virtual int setCustomVariableInt(unsigned int /*index*/, int /*value*/) { return 0; }
    virtual int setCustomVariableFloat(unsigned int /*index*/, float /*value*/) { return 0; }

    virtual void setParameter(int /*index*/, float /*value*/) {}
    virtual float getParameter(int /*index*/) { return 0.0f; }
    // setParameter, then tells the host (host opcode 0).
    virtual void setParameterAutomated(int index, float value);

    virtual int getProgram() { return curProgram; }
    virtual void setProgram(int program) { curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name);  // empty text

    virtual void getParameterLabel(int index, char* label);   // empty text
    virtual void getParameterDisplay(int index, char* text);  // empty text
    virtual void getParameterName(int index, char* text);     // empty text

    virtual int getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual int setChunk(void* /*data*/, int /*byteSize*/, bool /*isPreset*/) { return 0; }

    virtual void setUniqueID(int id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(int inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(int outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(int delay) { cEffect.initialDelay = delay; }

    virtual AEffEditor* getEditor() { return editor; }
    virtual AEffect* getAeffect() { return &cEffect; }
    virtual float getSampleRate() { return sampleRate; }
    virtual int getBlockSize() { return blockSize; }

    // Host queries; without a host callback each gives its fallback.
    virtual int getMasterVersion();
    virtual int getCurrentUniqueId();
    virtual void masterIdle();
    virtual bool isInputConnected(int input);
    virtual bool isOutputConnected(int output);

    // Value-to-text: at most maxLen characters and a NUL at text[maxLen], so the buffer holds
    // maxLen + 1 bytes. Texts of eight characters; digits are truncated, never rounded.
    virtual void dB2string(float value, char* text, int maxLen);
    virtual void Hz2string(float samples, char* text, int maxLen);
    virtual void ms2string(float samples, char* text, int maxLen);
    virtual void float2string(float value, char* text, int maxLen);
    virtual void int2string(int value, char* text, int maxLen);

    virtual void __processDeprecated(float** /*inputs*/, float** /*outputs*/, int /*frames*/) {}
    virtual float __getVuDeprecated() { return 0.0f; }
    virtual void __hasVuDeprecated(bool state) { setFlag(effFlagsHasVu, state); }
    virtual void __hasClipDeprecated(bool state) { setFlag(effFlagsHasClip, state); }
    virtual void __canMonoDeprecated(bool state) { setFlag(effFlagsCanMono, state); }
    virtual void __setRealtimeQualitiesDeprecated(int qualities) { cEffect.realQualities = qualities; }
    virtual void __setOfflineQualitiesDeprecated(int qualities) { cEffect.offQualities = qualities; }

    // The host callback given at construction; null when there is none.
    audioMasterCallback getHostCallback() const { return audioMaster; }

    // Hands the editor to this object, which owns it from then on. A previous editor is neither
    // closed nor deleted.
    void setEditor(AEffEditor* editor);

    // The entry points stored in the record.
    static VstIntPtr dispatchEffectClass(AEffect* e, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    static float getParameterClass(AEffect* e, int index);
    static void setParameterClass(AEffect* e, int index, float value);
    static void __processClassDeprecated(AEffect* e, float** inputs, float** outputs, int frames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, int frames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int frames);
    static void hostUndoClass(AEffect* e);
    static void hostRedoClass(AEffect* e);
    static void openClassAbout(AEffect* e);
    static void openClassHelp(AEffect* e);
    static void checkForUpdatesClass(AEffect* e);
    static bool grabsAllKeysClass(AEffect* e);
    static bool getVisibleKeyMaskBitClass(AEffect* e, int bit);
    // Not stored in the record: its last four entries stay null.
    static int getSubPresetNames(AEffect* e, unsigned int index, std::vector<std::string>& names);
    static int setSubPreset(AEffect* e, unsigned int index, unsigned int preset);
    static int setCustomVariableInt(AEffect* e, unsigned int index, int value);
    static int setCustomVariableFloat(AEffect* e, unsigned int index, float value);

protected:
    void setFlag(int32_t bit, bool state) {
        if (state)
            cEffect.flags |= bit;
        else
            cEffect.flags &= ~bit;
    }
    // The host callback with the record as its first argument; 0 without a callback.
    VstIntPtr callHost(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
    }

    audioMasterCallback audioMaster;
    AEffEditor* editor;
    float sampleRate;
    int blockSize;
    int numPrograms;
    int numParams;
    int curProgram;
    AEffect cEffect;
};
