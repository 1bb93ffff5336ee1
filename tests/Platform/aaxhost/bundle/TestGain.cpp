// TestGain: a small gain/delay effect written against the AAX interfaces, for the host tests.
//   out = bypass ? in : gain * (invert ? -1 : 1) * in[n - delay]
// plus, for every MIDI note-on, velocity/127 added to all outputs at the note's frame.
// Parameters "gain" (0..1, default 1), "delay" (0..1000 samples, default 0), "invert" and the
// master bypass. One chunk 'TGch' of 16 bytes: "TGC1", gain, delay (floats), invert (int32).
// With "probe" on, each block's first eight frames of every output show what the plug-in reads
// from the host's transport: tempo, playing, position (quarters), looping, loop start and end
// (quarters), meter numerator and denominator; the rest of the block is silent.
// Its view is 320 x 200; on its first timer call it turns "gain" to 0.25 as a user would.
#include <atomic>
#include <cstring>
#include <vector>

#include "Platform/aax/AAX_CEffectGUI.h"
#include "Platform/aax/AAX_CEffectParameters.h"
#include "Platform/aax/AAX_CHostServices.h"
#include "Platform/aax/AAX_ICollection.h"

namespace {

// Describes an effect to the host, renders its audio and MIDI, and stores its settings.
// GetEffectDescriptions registers a mono and a stereo component plus the functions that create the
// parameter object and the view. Parameter changes go through UpdateParameterNormalizedValue to
// pull, which copies them into atomics. The render callback finds the parameter object through a
// pointer delivered as a packet in context field 6, then calls process, which reads those atomics.
// Bypass takes another way, as a packet in field 0. The field numbers must agree between the
// context, the packet registrations and describeComponent.
constexpr int kMaxDelay = 1000;
// Must stay larger than kMaxDelay: process writes the current sample before reading the delayed
// one, so a delay of 1024 would wrap round to the sample just written.
constexpr int kRing = 1024;
constexpr AAX_CTypeID kChunkID = AAX_FourCC("TGch");

// Context fields by index: 0 bypass port, 1 audio in, 2 audio out, 3 buffer length,
// 4 MIDI node, 5 unused, 6 pointer to the parameter object.
struct TestGain_Context {
    const int32_t* bypass;
    float* const* inputs;
    float* const* outputs;
    const int32_t* bufferLength;
    AAX_IMIDINode* midi;
    void* unused;
    // Points to the packet's storage, which in turn holds the object's address, hence the two
    // levels of pointer.
    class TestGainParameters* const* self;
};

// Holds the parameters, the chunk format and the render state. process works from the atomic
// copies and does not look parameters up in the manager.
class TestGainParameters : public AAX_CEffectParameters {
public:
    static AAX_IEffectParameters* Create() { return new TestGainParameters(); }

    // Two rings cover the widest component, stereo; a wider one would index past them in process.
    TestGainParameters() : mRing(2, std::vector<float>(kRing, 0.0f)) {}

    AAX_Result EffectInit() override {
        // Ties field 6 to SetSelfPointer. Without this packet the render callback has no object
        // and puts out silence.
        mPacketDispatcher.RegisterPacket("effc", 6, this, &TestGainParameters::SetSelfPointer);
        auto* bypass =
            new AAX_CParameter<bool>(cDefaultMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                     AAX_CBinaryDisplayDelegate<bool>("off", "bypassed"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(bypass);
        // Bypass is the one parameter sent to the context as a value of its own; the others reach
        // process through the object.
        mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, 0, &mPacketDispatcher,
                                         &AAX_CPacketDispatcher::GenerateSingleValuePacket);

        // The range 0 to 1 with a linear taper makes the normalized value equal to the gain
        // itself, which SetChunk relies on.
        auto* gain = new AAX_CParameter<float>(
            "gain", "Gain", 1.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
            AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2, 0>()), true);
        gain->SetNumberOfSteps(2147483647);
        mParameterManager.AddParameter(gain);
        // Linear over 0 to 1000 in whole samples, so a normalized 0.25 is 250 samples. Both ends
        // count, which makes 1001 steps.
        auto* delay = new AAX_CParameter<float>("delay", "Delay", 0.0f,
                                                AAX_CLinearTaperDelegate<float, 1>(0.0f, float(kMaxDelay)),
                                                AAX_CNumberDisplayDelegate<float, 0, 1>(), true);
        delay->SetNumberOfSteps(kMaxDelay + 1);
        delay->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(delay);
        auto* invert = new AAX_CParameter<bool>("invert", "Invert", false, AAX_CBinaryTaperDelegate<bool>(),
                                                AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
        mParameterManager.AddParameter(invert);
        mParameterManager.AddParameter(new AAX_CParameter<bool>("probe", "Probe", false,
                                                                AAX_CBinaryTaperDelegate<bool>(),
                                                                AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true));

        AAX_CSampleRate rate = 0;
        if (Controller())
            Controller()->GetSampleRate(&rate);
        mRate = rate;
        // Fills the atomics from the parameters just added, before any update arrives.
        pull();
        return AAX_SUCCESS;
    }

    // The base class must store the new value first, because pull reads it back from the parameter
    // manager. The copies are refreshed whatever the result was.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override {
        AAX_Result r = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
        pull();
        return r;
    }

    AAX_Result GetNumberOfChunks(int32_t* count) override {
        if (!count)
            return AAX_ERROR_NULL_ARGUMENT;
        *count = 1;
        return AAX_SUCCESS;
    }
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) override {
        if (!id)
            return AAX_ERROR_NULL_ARGUMENT;
        if (index != 0)
            return AAX_ERROR_INVALID_CHUNK_INDEX;
        *id = kChunkID;
        return AAX_SUCCESS;
    }
    // Reports the payload alone, without the chunk header. Other IDs go to the base class here and
    // in GetChunk and SetChunk.
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override {
        if (id != kChunkID)
            return AAX_CEffectParameters::GetChunkSize(id, size);
        if (!size)
            return AAX_ERROR_NULL_ARGUMENT;
        *size = 16;
        return AAX_SUCCESS;
    }
    // Writes the current settings from the atomics: the tag at byte 0, gain at 4, delay at 8 and
    // invert at 12, in the machine's byte order. The caller's chunk must have room for 16 bytes
    // after the header.
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override {
        if (id != kChunkID)
            return AAX_CEffectParameters::GetChunk(id, chunk);
        if (!chunk)
            return AAX_ERROR_NULL_ARGUMENT;
        unsigned char bytes[16];
        float gain = mGain.load(), delay = float(mDelay.load());
        int32_t invert = mInvert.load() ? 1 : 0;
        std::memcpy(bytes, "TGC1", 4);
        std::memcpy(bytes + 4, &gain, 4);
        std::memcpy(bytes + 8, &delay, 4);
        std::memcpy(bytes + 12, &invert, 4);
        std::memcpy(reinterpret_cast<char*>(chunk) + AAX_CHUNK_HEADER_SIZE, bytes, 16);
        chunk->fSize = 16;
        return AAX_SUCCESS;
    }
    // Checks size, tag and every value before the first update, so a refused chunk changes no
    // parameter.
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override {
        if (id != kChunkID)
            return AAX_CEffectParameters::SetChunk(id, chunk);
        if (!chunk)
            return AAX_ERROR_NULL_ARGUMENT;
        if (chunk->fSize != 16)
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        unsigned char bytes[16];
        std::memcpy(bytes, reinterpret_cast<const char*>(chunk) + AAX_CHUNK_HEADER_SIZE, 16);
        float gain, delay;
        int32_t invert;
        // Copied out rather than read through a cast pointer, since the byte array has no promised
        // alignment for a float.
        std::memcpy(&gain, bytes + 4, 4);
        std::memcpy(&delay, bytes + 8, 4);
        std::memcpy(&invert, bytes + 12, 4);
        // The ranges are written as negated tests so that NaN, which fails every comparison, is
        // refused too.
        if (std::memcmp(bytes, "TGC1", 4) != 0 || !(gain >= 0.0f && gain <= 1.0f) ||
            !(delay >= 0.0f && delay <= float(kMaxDelay)) || (invert != 0 && invert != 1))
            return AAX_ERROR_INVALID_CHUNK_DATA;
        UpdateParameterNormalizedValue("gain", gain, AAX_eUpdateSource_Chunk);
        // The update takes a normalized value, so 250 samples are passed as 0.25. Gain and invert
        // already lie between 0 and 1.
        UpdateParameterNormalizedValue("delay", delay / float(kMaxDelay), AAX_eUpdateSource_Chunk);
        UpdateParameterNormalizedValue("invert", invert, AAX_eUpdateSource_Chunk);
        return AAX_SUCCESS;
    }

    // Replaces what process has just rendered with the transport values, the same on every
    // channel. Tick positions become quarters by division: 1920000 ticks at 960000 per quarter
    // show as 2. Without a transport the values are all zero.
    void probeTransport(const TestGain_Context& ctx, int channels, int32_t frames) {
        double tempo = 0, values[8] = {};
        bool playing = false, looping = false;
        int32_t num = 0, den = 0;
        int64_t ticks = 0, start = 0, end = 0;
        uint32_t perQuarter = 1;
        if (AAX_ITransport* t = Transport()) {
            t->GetCurrentTempo(&tempo);
            t->IsTransportPlaying(&playing);
            t->GetCurrentTickPosition(&ticks);
            t->GetTicksPerQuarter(&perQuarter);
            t->GetCurrentLoopPosition(&looping, &start, &end);
            t->GetCurrentMeter(&num, &den);
        }
        // Guards the divisions below against a host that reports zero ticks per quarter.
        double q = perQuarter ? double(perQuarter) : 1.0;
        double shown[8] = {
            tempo,           playing ? 1.0 : 0.0, double(ticks) / q, looping ? 1.0 : 0.0, double(start) / q,
            double(end) / q, double(num),         double(den)};
        std::memcpy(values, shown, sizeof values);
        // A block shorter than eight frames shows just the first values, as nothing is written
        // past its length.
        for (int c = 0; c < channels; ++c)
            for (int32_t n = 0; n < frames; ++n)
                ctx.outputs[c][n] = n < 8 ? float(values[n]) : 0.0f;
    }

    // Fills the packet for field 6 with this object's address. The size of 8 must match the port
    // size given in describeComponent.
    AAX_Result SetSelfPointer(AAX_CPacket& packet) {
        *packet.GetPtr<TestGainParameters*>() = this;
        packet.SetSize(8);
        return AAX_SUCCESS;
    }

    // Renders one block in a fixed order: delayed and scaled audio, then the probe values over it
    // if wanted, then the note impulses added on top.
    void process(const TestGain_Context& ctx, int channels) {
        int32_t frames = *ctx.bufferLength;
        // A missing bypass port counts as not bypassed.
        bool bypass = ctx.bypass && *ctx.bypass != 0;
        // Gain, sign and delay are loaded once, so one block uses the same settings for all its
        // frames and channels.
        float gain = mGain.load() * (mInvert.load() ? -1.0f : 1.0f);
        int delay = mDelay.load();
        for (int c = 0; c < channels; ++c) {
            const float* in = ctx.inputs[c];
            float* out = ctx.outputs[c];
            std::vector<float>& ring = mRing[size_t(c)];
            // Each channel starts from the same position and moves a local copy; advancing mWrite
            // inside the loop would shift the second channel against the first.
            int w = mWrite;
            for (int32_t n = 0; n < frames; ++n) {
                // Stored before the read below, so a delay of 0 returns the current sample. The
                // ring is fed during bypass too, which keeps its history current for when bypass
                // ends.
                ring[size_t(w)] = in[n];
                // Adding kRing keeps the index from going negative: at position 3 with a delay of
                // 10 it reads slot 1017.
                float delayed = ring[size_t((w - delay + kRing) % kRing)];
                out[n] = bypass ? in[n] : gain * delayed;
                w = (w + 1) % kRing;
            }
        }
        // Moves on once for all channels; from 1000, a block of 512 frames leads to 488.
        mWrite = (mWrite + frames) % kRing;
        if (mProbe.load())
            probeTransport(ctx, channels, frames);
        if (AAX_CMidiStream* s = ctx.midi ? ctx.midi->GetNodeBuffer() : nullptr) {
            for (uint32_t i = 0; i < s->mBufferSize && s->mBuffer; ++i) {
                const AAX_CMidiPacket& p = s->mBuffer[i];
                // The mask ignores the MIDI channel. A note-on with velocity 0 means note-off and
                // adds nothing, and a timestamp at or past the block's end is skipped, as it would
                // write outside the buffer.
                if ((p.mData[0] & 0xF0) == 0x90 && p.mData[2] > 0 && p.mTimestamp < uint32_t(frames))
                    for (int c = 0; c < channels; ++c)
                        ctx.outputs[c][p.mTimestamp] += float(p.mData[2]) / 127.0f;
            }
        }
    }

private:
    // Copies the parameter values into the atomics. A parameter that is missing or cannot be read
    // leaves its last copy in place, so this also works while EffectInit has added only some of
    // them.
    void pull() {
        const AAX_IParameter* g = mParameterManager.GetParameterByID("gain");
        const AAX_IParameter* d = mParameterManager.GetParameterByID("delay");
        const AAX_IParameter* inv = mParameterManager.GetParameterByID("invert");
        float f;
        bool b;
        if (g && g->GetValueAsFloat(&f))
            mGain.store(f);
        if (d && d->GetValueAsFloat(&f))
            mDelay.store(int(f));
        if (inv && inv->GetValueAsBool(&b))
            mInvert.store(b);
        const AAX_IParameter* probe = mParameterManager.GetParameterByID("probe");
        if (probe && probe->GetValueAsBool(&b))
            mProbe.store(b);
    }

    std::vector<std::vector<float>> mRing;
    // Next slot to write, shared by both rings and kept between blocks.
    int mWrite = 0;
    double mRate = 0;
    std::atomic<float> mGain{1.0f};
    std::atomic<int> mDelay{0};
    std::atomic<bool> mInvert{false};
    std::atomic<bool> mProbe{false};
};

// Render callback, built once for each channel count. The range holds one pointer per instance,
// each leading to an array of field pointers.
template <int Channels>
void TestGain_Process(void* const instancesBegin[], const void* instancesEnd) {
    for (void* const* it = instancesBegin; it != instancesEnd; ++it) {
        // The order of the casts below must follow the field indexes of TestGain_Context.
        auto* fields = static_cast<void* const*>(*it);
        TestGain_Context ctx{static_cast<const int32_t*>(fields[0]),
                             static_cast<float* const*>(fields[1]),
                             static_cast<float* const*>(fields[2]),
                             static_cast<const int32_t*>(fields[3]),
                             static_cast<AAX_IMIDINode*>(fields[4]),
                             fields[5],
                             static_cast<TestGainParameters* const*>(fields[6])};
        // Until the self packet has arrived there is no object to render with, so the outputs are
        // cleared rather than left with old contents.
        if (!ctx.self || !*ctx.self) {
            for (int c = 0; c < Channels; ++c)
                std::memset(ctx.outputs[c], 0, sizeof(float) * size_t(*ctx.bufferLength));
            continue;
        }
        (*ctx.self)->process(ctx, Channels);
    }
}

// View without any drawing of its own. mOpen follows the container's creation and deletion, and
// the size and timer calls return an error while it is false.
class TestGainGUI : public AAX_CEffectGUI {
public:
    static AAX_IEffectGUI* Create() { return new TestGainGUI(); }
    AAX_Result GetViewSize(AAX_Point* size) const override {
        if (!size)
            return AAX_ERROR_NULL_ARGUMENT;
        if (!mOpen)
            return AAX_ERROR_NULL_OBJECT;
        size->horz = 320.0f;
        size->vert = 200.0f;
        return AAX_SUCCESS;
    }
    AAX_Result TimerWakeup() override {
        if (!mOpen)
            return AAX_ERROR_NULL_OBJECT;
        // The count is not reset when the view closes, so the gain moves once in the life of this
        // object, even if the view is opened again.
        if (mTicks++ == 0) {
            // Touch, set and release make up one complete edit gesture, in the order the host
            // expects from a control being moved.
            GetEffectParameters()->TouchParameter("gain");
            GetEffectParameters()->SetParameterNormalizedValue("gain", 0.25);
            GetEffectParameters()->ReleaseParameter("gain");
        }
        return AAX_SUCCESS;
    }

protected:
    void CreateViewContainer() override {
        // Has to come before GetViewSize, which would otherwise refuse and leave the size
        // unfilled.
        mOpen = true;
        AAX_Point size;
        GetViewSize(&size);
        if (GetViewContainer())
            GetViewContainer()->SetViewSize(size);
    }
    void DeleteViewContainer() override { mOpen = false; }

private:
    bool mOpen = false;
    int mTicks = 0;
};

// Declares one component whose input and output share a stem format. The first argument of each
// field call is an index in TestGain_Context, and the data ports also give their size in bytes: 4
// for the bypass value, 8 for the object pointer.
void describeComponent(AAX_IEffectDescriptor& d, int32_t stem, AAX_CProcessProc proc, AAX_CTypeID id) {
    AAX_IComponentDescriptor* c = d.NewComponentDescriptor();
    AAX_IPropertyMap* p = c->NewPropertyMap();
    c->AddAudioIn(1);
    c->AddAudioOut(2);
    c->AddAudioBufferLength(3);
    c->AddDataInPort(0, 4, AAX_eDataInPortType_Buffered);
    c->AddDataInPort(6, 8, AAX_eDataInPortType_Buffered);
    c->AddMIDINode(4, AAX_eMIDINodeType_LocalInput, "TestGain", 1);
    p->AddProperty(AAX_eProperty_InputStemFormat, stem);
    p->AddProperty(AAX_eProperty_OutputStemFormat, stem);
    p->AddProperty(AAX_eProperty_PlugInID_Native, AAX_CPropertyValue(id));
    c->AddProcessProc_Native(proc, p, nullptr, nullptr, nullptr);
    // A refusal is reported through the host's assertion handler and the description carries on.
    if (d.AddComponent(c) != AAX_SUCCESS)
        AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, "err == 0");
}

}  // namespace

// Entry point the host calls to learn what the module offers. Only a missing effect descriptor
// ends it early with an error.
extern "C" AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    AAX_IEffectDescriptor* d = collection->NewDescriptor();
    if (!d)
        return AAX_ERROR_NULL_OBJECT;
    // The channel count in the template must match the stem format, since the callback touches
    // that many buffers. Each component has its own ID.
    describeComponent(*d, AAX_eStemFormat_Mono, &TestGain_Process<1>, AAX_FourCC("TGmo"));
    describeComponent(*d, AAX_eStemFormat_Stereo, &TestGain_Process<2>, AAX_FourCC("TGst"));
    // A component without a process procedure: the host refuses it, the rest stays usable.
    AAX_IComponentDescriptor* broken = d->NewComponentDescriptor();
    if (d->AddComponent(broken) != AAX_SUCCESS)
        AAX_CHostServices::HandleAssertFailure("TestGain.cpp", 1, "err == 0");
    AAX_IPropertyMap* p = d->NewPropertyMap();
    p->AddProperty(AAX_eProperty_ManufacturerID, AAX_CPropertyValue(AAX_FourCC("TqTs")));
    p->AddProperty(AAX_eProperty_ProductID, AAX_CPropertyValue(AAX_FourCC("TGan")));
    // Hands over the functions with which the host creates the parameter object and the view for
    // an instance.
    d->AddProcPtr(&TestGainParameters::Create, AAX_eProcPtrID_Create_EffectParameters);
    d->AddProcPtr(&TestGainGUI::Create, AAX_eProcPtrID_Create_EffectGUI);
    d->AddCategory(0x2000);
    d->AddName("TestGain");
    d->SetProperties(p);
    collection->AddEffect("test.aax.TestGain", d);
    collection->SetManufacturerName("Test Makers");
    collection->AddPackageName("TestGain");
    return AAX_SUCCESS;
}
