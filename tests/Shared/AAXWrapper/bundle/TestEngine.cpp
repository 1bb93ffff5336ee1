// A small engine behind the adapter, for the adapter tests: 89 parameters (every 11th from 3
// on a switch), a gain, chunks, MIDI and transport capture and an editor stand-in.
//   left out  = bypass ? in L : in L * gain
//   right out = bypass ? in R : -(in R * gain)
// gain = parameter 0. Parameter i starts at (i % 10) / 10, except parameter 0 at 1.
// Chunk: "TEC1", 89 floats, bypass (int32); anything else is refused.
// Its editor rectangle is top 0, left 0, bottom 681, right 1001.
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "AAXWrapper/TQAAXWrapperEngine.h"
#include "AAXWrapper/TQAAXWrapperParameters.h"
#include "bundle/TestEngineProbe.h"
#include "plugin/aeffeditor.h"
#include "plugin/audioeffectx.h"

namespace {

constexpr int kParams = TestEngineProbe::kParams;
// "TEC1", then the 89 floats as raw bytes, then bypass: 4 + 356 + 4 = 364 bytes. The floats start
// at offset 4 and bypass at offset 360; getChunk() and setChunk() must agree on this.
constexpr size_t kChunkBytes = 4 + 4 * kParams + 4;

// Draws nothing: it counts the editor calls in the engine's probe, held by reference, and passes
// open and close on to the base class.
class TestEditor : public AEffEditor {
public:
    TestEditor(AudioEffect* effect, TestEngineProbe& probe) : AEffEditor(effect), mProbe(probe) {
        mRect = ERect{0, 0, 681, 1001};
    }
    bool getRect(ERect** rect) override {
        *rect = &mRect;
        return true;
    }
    bool open(void* parent, void* second) override {
        mProbe.editorParent = parent;
        // The probe starts this field at 1, so a null passed here can be told from an open() that
        // never came.
        mProbe.editorSecond = second;
        ++mProbe.editorOpens;
        return AEffEditor::open(parent, second);
    }
    void close() override {
        ++mProbe.editorCloses;
        AEffEditor::close();
    }
    void idle() override { ++mProbe.editorIdles; }

private:
    TestEngineProbe& mProbe;
    ERect mRect;
};

class alignas(32) TestEngine : public AudioEffectX {
public:
    explicit TestEngine(audioMasterCallback callback) : AudioEffectX(callback, 1, kParams) {
        setNumInputs(2);
        setNumOutputs(2);
        setUniqueID(int(AAX_FourCC("TQPE")));
        programsAreChunks(true);
        // For example, parameter 7 starts at 0.7, 10 at 0 and 13 at 0.3.
        for (int i = 0; i < kParams; ++i)
            mValues[i] = i == 0 ? 1.0f : float(i % 10) / 10.0f;
        setEditor(new TestEditor(this, probe));
    }

    void setParameter(int index, float value) override {
        // Counts calls with an index out of range too, though those change no value. Values are
        // stored unclamped.
        ++probe.setParameterCalls;
        if (index >= 0 && index < kParams)
            mValues[index] = value;
    }
    float getParameter(int index) override { return index >= 0 && index < kParams ? mValues[index] : 0.0f; }
    void getParameterName(int index, char* text) override {
        // Holds the calling thread inside the engine at one chosen parameter. gateEntered goes up
        // before the wait, so a test can tell the call has arrived; it must then set gateOpen or
        // this call never returns. The default gate of -1 matches no valid parameter.
        if (index == probe.nameGate.load()) {
            probe.gateEntered = true;
            while (!probe.gateOpen.load())
                std::this_thread::yield();
        }
        if (index >= 0 && index < kParams)
            std::snprintf(text, 32, index == 0 ? "Gain" : "Param %d", index);
        else
            std::strcpy(text, "empty");
    }
    bool getParameterProperties(int index, VstParameterProperties* p) override {
        // Cleared before the range check, so the flags are defined even when the call returns
        // false.
        p->flags = 0;
        if (index < 0 || index >= kParams)
            return false;
        // Switches are 3, 14, 25 and so on up to 80.
        if (index % 11 == 3)
            p->flags |= kVstParameterIsSwitch;
        return true;
    }
    bool setBypass(bool on) override {
        probe.bypass = on ? 1 : 0;
        return true;
    }
    void setBlockSize(int size) override {
        ++probe.setBlockSizeCalls;
        probe.blockSize = size;
        AudioEffectX::setBlockSize(size);
    }
    void setSampleRate(float rate) override {
        probe.sampleRate = rate;
        AudioEffectX::setSampleRate(rate);
    }
    void resume() override { ++probe.resumeCalls; }

    int processEvents(VstEvents* events) override {
        ++probe.eventCalls;
        probe.lastEventCount = events->numEvents;
        // The per-call arrays hold the first 256 events, while lastEventCount keeps the full
        // number.
        for (int i = 0; i < events->numEvents && i < 256; ++i) {
            auto* e = reinterpret_cast<VstMidiEvent*>(vstEventAt(events, i));
            probe.eventDelta[i] = e->deltaFrames;
            for (int b = 0; b < 3; ++b)
                probe.eventData[i][b] = static_cast<unsigned char>(e->midiData[b]);
            // The log runs on across calls until its 1024 entries are full, whereas eventDelta and
            // eventData are overwritten from the start by each call.
            if (probe.loggedEvents < TestEngineProbe::kEventLog) {
                TestEngineProbe::LoggedEvent& logged = probe.eventLog[probe.loggedEvents++];
                // processReplacing() raises this count on entry, so events delivered ahead of the
                // first block are logged with 0.
                logged.processCall = probe.processCalls.load();
                logged.delta = e->deltaFrames;
                std::memcpy(logged.data, e->midiData, 3);
            }
        }
        return 1;
    }

    void processReplacing(float** in, float** out, int frames) override {
        ++probe.processCalls;
        if (frames > blockSize)
            ++probe.oversizeBlocks;
        // Without a time record the probe keeps the last one it read.
        if (VstTimeInfo* t = getTimeInfo(0)) {
            probe.time = *t;
            probe.timeValid = true;
        }
        const float gain = mValues[0];
        const bool bypass = probe.bypass != 0;
        for (int n = 0; n < frames; ++n) {
            // Both inputs are read before either output is written, so the buffers may be
            // processed in place. With gain 0.5, inputs 0.8 and 0.4 give 0.4 and -0.2.
            const float l = in[0][n], r = in[1][n];
            out[0][n] = bypass ? l : l * gain;
            out[1][n] = bypass ? r : -(r * gain);
        }
    }

    int getChunk(void** data, bool) override {
        // The engine owns the buffer handed out; the next getChunk() writes over it.
        mChunk.resize(kChunkBytes);
        std::memcpy(mChunk.data(), "TEC1", 4);
        std::memcpy(mChunk.data() + 4, mValues, 4 * kParams);
        // The probe's bypass is atomic, so its bytes are copied through a plain integer.
        int32_t bypass = probe.bypass;
        std::memcpy(mChunk.data() + 4 + 4 * kParams, &bypass, 4);
        *data = mChunk.data();
        return int(mChunk.size());
    }
    int setChunk(void* data, int size, bool) override {
        // Size and tag are checked before anything is written, so a refused chunk leaves values
        // and bypass as they were.
        if (size != int(kChunkBytes) || std::memcmp(data, "TEC1", 4) != 0)
            return 0;
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Written directly, so loading a chunk does not raise setParameterCalls.
        std::memcpy(mValues, bytes + 4, 4 * kParams);
        int32_t bypass;
        std::memcpy(&bypass, bytes + 4 + 4 * kParams, 4);
        probe.bypass = bypass != 0;
        callHost(audioMasterUpdateDisplay);
        // Raised after the update request, so a test that sees the new count knows the callback
        // has already returned.
        ++probe.chunkLoads;
        return 1;
    }

    TestEngineProbe probe;

private:
    float mValues[kParams];
    std::vector<unsigned char> mChunk;
};

// Null if the object is not the adapter or its engine is not a TestEngine; a null instance also
// gives null.
TestEngine* engineOf(AAX_IEffectParameters* instance) {
    auto* adapter = dynamic_cast<TQAAXWrapperParameters*>(instance);
    return adapter ? dynamic_cast<TestEngine*>(adapter->engine()) : nullptr;
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback callback) { return new TestEngine(callback); }

void destroyEffectInstance(AudioEffect* effect) { delete effect; }

extern "C" {

TestEngineProbe* testEngineProbe(AAX_IEffectParameters* instance) {
    TestEngine* e = engineOf(instance);
    return e ? &e->probe : nullptr;
}

VstIntPtr testEngineCallHost(AAX_IEffectParameters* instance, int opcode, int index, VstIntPtr value, void* ptr,
                             float opt) {
    auto* adapter = dynamic_cast<TQAAXWrapperParameters*>(instance);
    AEffect* record = adapter ? adapter->effect() : nullptr;
    // An object that is not the adapter still reaches the callback, with a null record.
    return TQAAXWrapperParameters::UniClientCallback(record, opcode, index, value, ptr, opt);
}

float testEngineValue(AAX_IEffectParameters* instance, int index) {
    TestEngine* e = engineOf(instance);
    // -1 means no test engine was found; an index out of range gives 0 from getParameter().
    return e ? e->getParameter(index) : -1.0f;
}

int testAdapterList(AAX_IEffectParameters** out, void** records, int max) {
    auto list = TQAAXWrapperParameters::instanceList();
    for (int i = 0; i < max && i < int(list.size()); ++i) {
        out[i] = list[size_t(i)].first;
        records[i] = list[size_t(i)].second;
    }
    // The full count, which may exceed the entries filled: with three adapters and max 2, two are
    // written and 3 is returned.
    return int(list.size());
}

void* testEngineRecord(AAX_IEffectParameters* instance) {
    auto* adapter = dynamic_cast<TQAAXWrapperParameters*>(instance);
    return adapter ? adapter->effect() : nullptr;
}

audioMasterCallback testAdapterCallback() { return &TQAAXWrapperParameters::UniClientCallback; }
}
