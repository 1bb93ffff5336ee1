#pragma once
// One plug-in instance as the host runs it: parameter object created through the bundle's
// factory, the host's controller, transport and automation, the algorithm context with its
// audio buffers, data ports and MIDI node, session chunks and the view.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/aax/AAX_IController.h"
#include "Platform/aax/AAX_IEffectParameters.h"
#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/HostTransport.h"
#include "Platform/view/View.h"

namespace platform::aaxhost {

struct InstanceSettings {
    double sampleRate = 44100.0;
    int32_t maxBlock = 1024;       // largest block the host will process
    uint32_t midiCapacity = 1024;  // MIDI packets the host passes in one block
};

struct ParameterInfo {
    std::string id, name, display;
    double value = 0.0, defaultValue = 0.0;
    int32_t steps = 0;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    AAX_EParameterValueType valueType = AAX_eParameterValueType_Float;
    bool automatable = false;
};

class PluginInstance {
public:
    // Creates and initialises an instance of component `component` of effect `effect`.
    static std::unique_ptr<PluginInstance> create(std::shared_ptr<Bundle> bundle, size_t effect, size_t component,
                                                  const InstanceSettings& settings, std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const EffectDescription& effect() const;
    const ComponentDescription& component() const;
    AAX_IEffectParameters* parameters() const { return mParameters; }
    HostTransport& transport() { return mTransport; }
    const InstanceSettings& settings() const { return mSettings; }

    // Parameters as the host sees them now.
    std::vector<ParameterInfo> parameterList() const;
    std::string bypassID() const;
    // A change from the host (automation): UpdateParameterNormalizedValue, then the packets.
    bool setParameter(const std::string& id, double normalized, std::string& error);
    // Carries out the set requests the plug-in posted (the host echoes them back).
    void applyPluginRequests();
    // Edit gestures the plug-in posted: "touch ID" / "release ID", in order.
    std::vector<std::string> takeGestures();
    // While on, the gestures and value changes the plug-in posts are also logged in one order:
    // "touch ID", "set ID VALUE", "release ID".
    void setEditLog(bool on);
    std::vector<std::string> takeEditLog();

    // Chunk identifiers the plug-in keeps.
    bool chunkIDs(std::vector<AAX_CTypeID>& ids, std::string& error) const;
    // Thread-safe on the host's side: two threads may save at once.
    bool saveChunk(AAX_CTypeID id, std::vector<uint8_t>& bytes, std::string& error) const;
    bool restoreChunk(AAX_CTypeID id, const std::vector<uint8_t>& bytes, std::string& error);

    // Audio buffers of maxBlock frames per channel.
    int inputChannels() const { return int(mInputs.size()); }
    int outputChannels() const { return int(mOutputs.size()); }
    float* input(int channel) { return mInputs[size_t(channel)].data(); }
    float* output(int channel) { return mOutputs[size_t(channel)].data(); }
    // MIDI for the next block (timestamps inside the block); at most midiCapacity are kept.
    size_t setBlockMidi(const std::vector<AAX_CMidiPacket>& packets);
    // Runs one block of frames through the process procedure, then advances the transport and
    // carries out the plug-in's requests.
    bool process(int32_t frames, std::string& error);
    // Several instances of one component in one process call, as hosts do.
    static bool processTogether(const std::vector<PluginInstance*>& instances, int32_t frames, std::string& error);
    // Empties a data port (as before the plug-in's first packets arrive).
    void clearPort(AAX_CFieldIndex field);

    // The view, opened in the host's parent view (null: headless).
    bool openView(platform::view::View* parent, std::string& error);
    bool viewSize(AAX_Point& size, std::string& error) const;
    bool timer(std::string& error);
    void closeView();
    bool viewOpen() const { return mGUI != nullptr; }
    // The size the plug-in last asked the host's window to take.
    AAX_Point requestedViewSize() const { return mContainer.requested; }
    // Whether the host's window refuses the sizes the plug-in asks for (it accepts by default).
    void setRefuseViewSize(bool refuse) { mContainer.refuseSizes = refuse; }

private:
    class Controller : public AAX_IController, public AAX_IAutomationDelegate {
    public:
        explicit Controller(PluginInstance& owner) : mOwner(owner) {}
        AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override;
        AAX_Result GetMaxBufferLength(int32_t* frames) const override;
        AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
        AAX_ITransport* GetTransport() override { return &mOwner.mTransport; }
        AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
        AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override;
        AAX_Result PostTouchRequest(AAX_CParamID id) override;
        AAX_Result PostReleaseRequest(AAX_CParamID id) override;

    private:
        PluginInstance& mOwner;
    };
    class MidiNode : public AAX_IMIDINode {
    public:
        AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
        AAX_CMidiStream stream{0, nullptr};
    };
    class ViewContainer : public AAX_IViewContainer {
    public:
        int32_t GetType() const override { return AAX_eViewContainer_Type_Native; }
        void* GetPtr() const override { return native; }
        // Takes the size for the parent view (when there is one), unless told to refuse.
        AAX_Result SetViewSize(AAX_Point& size) override {
            requested = size;
            if (refuseSizes)
                return AAX_ERROR_NOT_AVAILABLE;
            if (platform::view::View* parent = native) {
                const platform::view::Rect f = parent->frame();
                parent->setFrame({f.x, f.y, double(size.horz), double(size.vert)});
            }
            return AAX_SUCCESS;
        }
        platform::view::View* native = nullptr;
        AAX_Point requested;
        bool refuseSizes = false;
    };
    // A data port: what the process procedure reads, and the packet posted since the last block,
    // which the host delivers with the next block (packets may come from any thread).
    struct Port {
        AAX_CFieldIndex field;
        uint32_t size;
        std::vector<uint64_t> storage;  // 8-byte aligned
        std::vector<uint64_t> posted;
        bool hasPosted = false;
    };

    PluginInstance() : mController(*this) {}
    bool prepareBlock(int32_t frames, std::string& error);
    void finishBlock(int32_t frames);

    std::shared_ptr<Bundle> mBundle;
    size_t mEffect = 0, mComponent = 0;
    InstanceSettings mSettings;
    HostTransport mTransport;
    Controller mController;
    MidiNode mMidiNode;
    ViewContainer mContainer;
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IEffectGUI* mGUI = nullptr;

    std::vector<std::vector<float>> mInputs, mOutputs;
    std::vector<float*> mInputPtrs, mOutputPtrs;
    int32_t mLength = 0;
    std::vector<Port> mPorts;
    std::mutex mPortMutex;  // guards the posted packets
    std::vector<AAX_CMidiPacket> mMidi;
    size_t mMidiCount = 0;
    std::vector<void*> mContext;

    mutable std::mutex mRequestMutex;
    std::vector<std::pair<std::string, double>> mRequests;
    std::vector<std::string> mGestures;
    bool mEditLogOn = false;
    std::vector<std::string> mEditLog;
};

}  // namespace platform::aaxhost
