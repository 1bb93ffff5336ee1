#pragma once
// Base of a plug-in's parameter object: parameter manager, packet dispatcher, controller and
// transport. Subclasses add their parameters and packets in EffectInit.
#include "Platform/aax/AAX_CPacketDispatcher.h"
#include "Platform/aax/AAX_CParameterManager.h"
#include "Platform/aax/AAX_IController.h"
#include "Platform/aax/AAX_IEffectParameters.h"

// The identifier hosts look for as the master bypass.
extern const char* const cDefaultMasterBypassID;

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Stores the controller and its transport, attaches the host's automation, runs EffectInit.
    AAX_Result Initialize(AAX_IController* controller) override;
    // Drops every parameter and packet and forgets the host's objects.
    AAX_Result Uninitialize() override;
    AAX_Result GenerateCoefficients() override;

    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    // The default bypass identifier when a parameter of that identifier is registered, else "".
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

    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    // Stores the value in the parameter and marks its packets for the next GenerateCoefficients.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;

    // No chunks of its own: 0 chunks, any ID refused.
    AAX_Result GetNumberOfChunks(int32_t* count) override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    // Ignores every notice.
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

protected:
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    AAX_IController* Controller() const { return mController; }
    AAX_ITransport* Transport() const { return mTransport; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    AAX_IController* mController = nullptr;
    AAX_ITransport* mTransport = nullptr;
};
