#pragma once
// The adapter that presents the engine (a plug-in object driven through its plug-in record) as
// an AAX effect: instances, parameters, the session chunk, the host callback, the transport,
// the process procedures and the view.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/aax/AAX_CEffectGUI.h"
#include "Platform/aax/AAX_CEffectParameters.h"
#include "plugin/aeffect.h"

class AudioEffect;
class AEffEditor;

// The algorithm context the host fills for each instance, by field index.
struct TQAAXWrapper_Alg_Context {
    const int32_t* bypass;                         // 0: bypass port (not read)
    float* const* inputs;                          // 1
    float* const* outputs;                         // 2
    const int32_t* bufferLength;                   // 3
    AAX_IMIDINode* midiInput;                      // 4
    void* unused;                                  // 5
    class TQAAXWrapperParameters* const* wrapper;  // 6: the packet "effc"
};

// Native process procedures: <1, 1> mono, <2, 2> stereo.
template <int Inputs, int Outputs>
void TQAAXWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd);

class TQAAXWrapperParameters : public AAX_CEffectParameters {
public:
    class TQAAXWrapperCustomView;

    static constexpr AAX_CTypeID kChunkID = AAX_FourCC("TQPE");
    static constexpr int kMidiCapacity = 256;
    // GetChunk without a chunk prepared by the same thread's GetChunkSize.
    static constexpr AAX_Result kNoChunkPrepared = 20700;
    // Largest block the adapter prepares the engine for; longer blocks are run in pieces.
    static constexpr int32_t kMaxPreparedBlock = 65536;

    static AAX_IEffectParameters* Create();
    TQAAXWrapperParameters();
    ~TQAAXWrapperParameters() override;

    AAX_Result Uninitialize() override;
    AAX_Result SetWrapperPointer(AAX_CPacket& packet);

    // (Re)creates the host parameters from the engine, each with the engine's current value. The
    // request is taken at the start: one made while the rebuild reads the engine is kept for the
    // next timer.
    void updateParameters();
    // Host reads. A rebuild replaces every parameter object: the reads take the parameter lock
    // too, so none meets an object that is being removed (never taken on the audio thread).
    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    AAX_Result GetMasterBypassParameter(char* id, int32_t maxLength) const override;
    AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const override;
    AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const override;
    AAX_Result GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
    // Host changes: a value that is not a number is refused and changes nothing, any other is
    // held inside 0..1. The engine applies them at the start of its next block.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    // The parameter objects and packets are shared by the host's threads: these take the
    // adapter's parameter lock (never taken on the audio thread).
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;
    AAX_Result GenerateCoefficients() override;
    // Entering and leaving offline mode: the engine asks for it as its process level (offline or
    // real time).
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

    AAX_Result GetNumberOfChunks(int32_t* count) override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    static VstIntPtr UniClientCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstTimeInfo* getTimeInfo();

    // One block of one instance (audio thread): MIDI, then the engine's processing.
    void processBlock(int channels, const TQAAXWrapper_Alg_Context& context);

    AudioEffect* engine() const { return mEngine; }
    AEffect* effect() const { return mEffect; }
    bool updateRequested() const { return mUpdateRequest.load(); }
    // The live adapters with their plug-in records, in creation order.
    static std::vector<std::pair<TQAAXWrapperParameters*, AEffect*>> instanceList();

protected:
    AAX_Result EffectInit() override;

private:
    friend class TQAAXWrapperCustomView;

    VstIntPtr hostCallback(int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr dispatch(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    void releaseEngine();
    template <class Read>
    AAX_Result lockedRead(Read read) const {
        std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
        return read();
    }
    // Grows the engine's block size (never on the audio thread).
    void prepareBlockSize(int32_t frames);

    AudioEffect* mEngine = nullptr;
    AEffect* mEffect = nullptr;

    std::vector<VstMidiEvent> mMidiEvents;
    std::unique_ptr<VstIntPtr[]> mEventsStorage;
    VstEvents* mEvents = nullptr;

    int32_t mLargestBlock = 1024;
    std::vector<float> mScratch;  // the engine's right output in the mono component

    AAX_IParameter* mBypass = nullptr;
    std::atomic<bool> mUpdateRequest{false};
    std::atomic<bool> mInitialising{false};
    VstTimeInfo mTimeInfo{};
    TQAAXWrapperCustomView* mView = nullptr;

    mutable std::recursive_mutex mParameterMutex;
    std::atomic<bool> mOffline{false};
    std::mutex mChunkMutex;
    std::map<std::thread::id, std::vector<uint8_t>> mChunkCache;
};

class TQAAXWrapperParameters::TQAAXWrapperCustomView : public AAX_CEffectGUI {
public:
    static AAX_IEffectGUI* Create();
    TQAAXWrapperCustomView() = default;
    ~TQAAXWrapperCustomView() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override;
    // Gives the editor's size to the host's view container; false without a container.
    bool resizeHostWindow();

protected:
    void CreateViewContents() override {}
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    AEffEditor* editor() const;
    TQAAXWrapperParameters* mParameters = nullptr;
};
