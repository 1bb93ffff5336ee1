#pragma once
// What the adapter tests read from the test engine inside the test bundle. The bundle exports
// C functions that take the host's parameter object of an instance.
#include <atomic>
#include <cstdint>

#include "Platform/aax/AAX_IEffectParameters.h"
#include "plugin/aeffect.h"

struct TestEngineProbe {
    static constexpr int kParams = 89;
    std::atomic<int> setParameterCalls{0};
    std::atomic<int> setBlockSizeCalls{0};
    std::atomic<int> resumeCalls{0};
    std::atomic<int> blockSize{0};
    std::atomic<int> oversizeBlocks{0};  // processing calls longer than the block size
    std::atomic<int> bypass{0};
    std::atomic<float> sampleRate{0.0f};
    // MIDI: process-events calls, the last call's events (delta frames and status bytes).
    std::atomic<int> eventCalls{0};
    int lastEventCount = 0;
    int eventDelta[256] = {};
    unsigned char eventData[256][3] = {};
    // Every event delivered, in order, with the number of processing calls made before it.
    struct LoggedEvent {
        int processCall;
        int delta;
        unsigned char data[3];
    };
    static constexpr int kEventLog = 1024;
    std::atomic<int> processCalls{0};
    int loggedEvents = 0;
    LoggedEvent eventLog[kEventLog] = {};
    // The transport as read in the last block.
    VstTimeInfo time{};
    bool timeValid = false;
    // A rebuild held inside the engine: getParameterName(nameGate) raises gateEntered, then waits
    // until gateOpen is set. chunkLoads counts accepted chunks (each followed by an update request).
    // (Spun on, not waited for: atomic waits do not meet across the bundle's boundary.)
    std::atomic<int> nameGate{-1};
    std::atomic<bool> gateEntered{false}, gateOpen{false};
    std::atomic<int> chunkLoads{0};
    // Editor stand-in.
    std::atomic<int> editorOpens{0}, editorIdles{0}, editorCloses{0};
    void* editorParent = nullptr;
    void* editorSecond = reinterpret_cast<void*>(1);
};

extern "C" {
// Null when the object is not this bundle's adapter.
typedef TestEngineProbe* (*TestEngineProbeProc)(AAX_IEffectParameters* instance);
// Calls the adapter's host callback with the engine's record, as the engine does.
typedef VstIntPtr (*TestEngineCallHostProc)(AAX_IEffectParameters* instance, int opcode, int index, VstIntPtr value,
                                            void* ptr, float opt);
// The engine's value of a parameter.
typedef float (*TestEngineValueProc)(AAX_IEffectParameters* instance, int index);
// The live adapters in list order; returns their count and fills at most max entries.
typedef int (*TestAdapterListProc)(AAX_IEffectParameters** out, void** records, int max);
// The record of an instance's engine.
typedef void* (*TestEngineRecordProc)(AAX_IEffectParameters* instance);
// The adapter's host callback.
typedef audioMasterCallback (*TestAdapterCallbackProc)();
}
