#pragma once
// What the host calls on a plug-in instance's parameter object and on its view object.
// Text results are copied into caller buffers of maxLength bytes, cut to fit.
#include "Platform/aax/AAX.h"

class AAX_IController;
class AAX_IViewContainer;

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // Sends the packets of changed parameters to the host (PostPacket).
    virtual AAX_Result GenerateCoefficients() = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
    virtual AAX_Result GetMasterBypassParameter(char* id, int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const = 0;
    virtual AAX_Result GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;

    // A change made by the plug-in: goes to the host as a set request when automatable.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    // A change made by the host.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;

    virtual AAX_Result GetNumberOfChunks(int32_t* count) = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) = 0;
    // chunk has room for the size the same thread's GetChunkSize reported.
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;

    // A notice from the host (AAX_ENotificationEvent); data and size as the notice defines them.
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) = 0;
};

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX_Result Initialize(AAX_IEffectParameters* parameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // A container opens the view in it; null closes it.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result TimerWakeup() = 0;
};
