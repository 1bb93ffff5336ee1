#pragma once
// Interfaces the host implements for one plug-in instance: controller, transport, automation,
// MIDI node, view container and host services.
#include "Platform/aax/AAX.h"

class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetTicksPerQuarter(uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const = 0;
};

// Receives the plug-in's own parameter changes and edit gestures; the host answers a set
// request by calling UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
    // The largest buffer length the host will ever pass to a process procedure.
    virtual AAX_Result GetMaxBufferLength(int32_t* frames) const = 0;
    // Delivers packet data to the data-in port at field.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    virtual AAX_ITransport* GetTransport() = 0;
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
};

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() const = 0;
    virtual void* GetPtr() const = 0;  // the native view the plug-in opens its editor in
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

class AAX_IHostServices {
public:
    virtual ~AAX_IHostServices() = default;
    virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note) = 0;
};
