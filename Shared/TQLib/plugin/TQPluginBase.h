#pragma once
// The library's plug-in base between AudioEffectX and the engine: host vendor code, base settings,
// bypass flag, display update, the library's own operations that the engine implements, and the fields
// through which the engine, its program-change worker and the audio thread hand work over.
#include "plugin/audioeffectx.h"

#include "foundation/TQUndoClient.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TQChunk;
class TQPresetDescription;
class TQSystemInfo;
class TQUniClientEditor;

// Host makers that the vendor string is searched for.
enum TQHostVendor : int32_t {
    kTQHostOther = 0,
    kTQHostTealQuarry = 1,
    kTQHostNativeInstruments = 2,
    kTQHostFXpansion = 4,
    kTQHostAtomix = 5,
    kTQHostSteinberg = 6,
    kTQHostPreSonus = 7,
    kTQHostAbleton = 8,
    kTQHostAvid = 9,
};

// Host-callback opcode that tells the host that the parameter names changed.
inline constexpr int kTQAudioMasterParameterNamesChanged = 1234567;

class TQPluginBase : public AudioEffectX, public TQUndoClient {
public:
    TQPluginBase(audioMasterCallback audioMaster, int numPrograms, int numParams, bool flag);
    ~TQPluginBase() override;

    // Stores the host's bypass state and returns it.
    bool setBypass(bool onOff) override;
    // The host's display update (host opcode 42); true when the host answered non-zero.
    bool updateDisplay() override;

    void setParameter(int index, float value) override { AudioEffectX::setParameter(index, value); }
    float getParameter(int index) override { return AudioEffectX::getParameter(index); }

    virtual std::string getCurrentPresetName() { return "implement"; }
    void backupSnapIso() override {}
    void restoreSnapIso() override {}
    virtual void rescanBankManager() {}
    virtual void load(TQChunk& /*chunk*/, int /*layer*/, bool, bool, bool, bool) {}
    bool loadWithFadeInOut(TQChunk& /*chunk*/, int /*layer*/) override { return false; }
    void save(TQChunk& /*chunk*/, int /*layer*/, TQPresetDescription* /*description*/) override {}
    virtual bool getCurrentFolderAndPath(int& /*folder*/, int& /*preset*/) { return false; }
    virtual void getMidiPrograms(std::vector<std::string>& /*names*/) {}
    virtual void getMetaDependencies(int, std::vector<int>&) {}
    // With the construction flag set and a host callback, tells the host that parameter names changed.
    virtual void updateParameterNames();
    // Writes "installpath", "contentpath" and "updatePathes" into the settings of the product name.
    virtual void prepareRegistry(const char* name, bool, bool);
    int TQ_notify(TQ_Notify_Event /*event*/) override { return 0; }
    virtual TQSystemInfo* getSysInfo() { return nullptr; }

    // Files the host under one of the known vendors from its vendor string (once, by the constructor).
    void evaluateVendor();
    // Hands events to the host while the MIDI-output gate is 0.0; drops them otherwise.
    void TQ_sendVstEventsToHost(VstEvents* events);
    void initMidiOutDeviceList() {}
    void recallMidiOutDev(TQChunk& /*chunk*/) {}

    // Sets the drawing flag by one compare-and-swap from the value read; false when another thread
    // changed it in between (nothing is stored then).
    bool setDrawingFlag(int32_t value);

    int32_t getHostVendorCode() const { return hostVendorCode; }
    bool isBypassed() const { return bypass.load(std::memory_order_relaxed); }
    // True while any thread's updateDisplay waits for the host (loaders and the editor may ask at once).
    bool isUpdatingDisplay() const { return displayUpdates.load() > 0; }
    bool getConstructionFlag() const { return constructionFlag; }

    TQUniClientEditor* tqEditor = nullptr;  // the engine's editor with its own type
    void* contextValue = nullptr;
    float midiOutGate = 0.0f;
    std::vector<std::string> stringList;
    std::atomic<int32_t> workerState{0};        // 1 while the program-change worker loads
    std::atomic<int32_t> requestedProgram{-1};  // -1: none
    std::atomic<int32_t> workerHold{0};
    // 1 while a view draws memory that another thread may replace.
    std::atomic<int32_t> drawingFlag{0};
    // Knobs draw no indicator bitmap while this cell holds 1.0 (the engine points it at a cell
    // of its own); without a cell they draw none at all.
    const float* indicatorOffCell = nullptr;

private:
    std::atomic<int32_t> displayUpdates{0};  // updateDisplay calls waiting for the host
    bool constructionFlag = false;
    std::atomic<bool> bypass{false};  // read by the audio thread at the start of each block
    int32_t hostVendorCode = kTQHostOther;
};
