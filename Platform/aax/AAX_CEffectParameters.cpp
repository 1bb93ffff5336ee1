/*
 * Answers the host's questions about a plug-in instance's parameters and takes its value changes.
 * Initialize connects the parameter manager and packet dispatcher to the controller; from then on,
 * the getters read from the manager, while setters change a parameter and may mark its id dirty in
 * the dispatcher. GenerateCoefficients then runs the dispatcher. Calls by id look the parameter up
 * first and return an error for an unknown one, and the chunk methods describe an object that
 * stores no chunks.
 */
#include "Platform/aax/AAX_CEffectParameters.h"

#include <string>

const char* const cDefaultMasterBypassID = "MasterBypassID";

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
    mController = controller;
    // A null controller is accepted: transport and automation delegate are then null too.
    mTransport = controller ? controller->GetTransport() : nullptr;
    mParameterManager.Initialize(controller ? controller->GetAutomationDelegate() : nullptr);
    mPacketDispatcher.Initialize(controller, &mParameterManager);
    // Runs last, once controller, transport, manager and dispatcher are all set, and its result
    // becomes the result of Initialize.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
    // Packets are cleared before the parameters go. Both helpers are then initialised again
    // without a controller, the dispatcher still bound to this object's manager, which leaves them
    // ready for another Initialize.
    mPacketDispatcher.Clear();
    mParameterManager.RemoveAllParameters();
    mParameterManager.Initialize(nullptr);
    mPacketDispatcher.Initialize(nullptr, &mParameterManager);
    mController = nullptr;
    mTransport = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const {
    if (!count)
        return AAX_ERROR_NULL_ARGUMENT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(char* id, int32_t maxLength) const {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    // Without a registered bypass parameter the call still succeeds and hands back an empty id.
    bool registered = mParameterManager.GetParameterByID(cDefaultMasterBypassID) != nullptr;
    AAX_CopyText(id, maxLength, registered ? cDefaultMasterBypassID : "");
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    // The index is not checked here; a null from the manager is what marks it as invalid.
    const AAX_IParameter* p = mParameterManager.GetParameter(index);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CopyText(id, maxLength, p->Identifier());
    return AAX_SUCCESS;
}

// Looks up the enclosing method's id argument, declares p and returns from that method when
// nothing is found. It expands to two statements, so it can't be the body of an unbraced if; the
// caller's semicolon ends the return. The getters test their output pointer before using it, so a
// null pointer is reported ahead of an unknown id, and a failed lookup leaves the output
// untouched.
#define TQ_AAX_FIND(p)                                                \
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id); \
    if (!p)                                                           \
    return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const {
    if (!name)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    AAX_CopyText(name, maxLength, p->Name());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const {
    if (!text)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    std::string s;
    // The text goes through a local string, so a failed conversion leaves the caller's buffer as
    // it was.
    if (!p->GetValueString(&s))
        return AAX_ERROR_INVALID_ARGUMENT;
    AAX_CopyText(text, maxLength, s.c_str());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
    if (!value)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *value = p->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
    if (!value)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *value = p->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
    if (!steps)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *steps = int32_t(p->GetNumberOfSteps());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const {
    if (!type)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *type = p->GetType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) const {
    if (!type)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *type = p->GetValueType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const {
    if (!automatable)
        return AAX_ERROR_NULL_ARGUMENT;
    TQ_AAX_FIND(p);
    *automatable = p->Automatable();
    return AAX_SUCCESS;
}

#undef TQ_AAX_FIND

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // An automatable parameter with an automation delegate is not marked dirty here;
    // UpdateParameterNormalizedValue does the marking when the new value comes in through it.
    // Without a delegate, or for a parameter that is not automatable, this method marks the id
    // itself so that the change reaches the dispatcher.
    bool viaHost = p->Automatable() && mController && mController->GetAutomationDelegate();
    p->SetNormalizedValue(value);
    if (!viaHost)
        mPacketDispatcher.SetDirty(id);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource) {
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->UpdateNormalizedValue(value);
    // Marked after the value is stored and whatever the update source, which is ignored here.
    mPacketDispatcher.SetDirty(id);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Touch and release are passed on to the parameter alone; neither marks it dirty.
    p->Touch();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->Release();
    return AAX_SUCCESS;
}

// The count of zero agrees with the methods below, which reject every index and chunk id. A class
// that adds chunks has to replace them together, or the count and the lookups would disagree.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) {
    if (!count)
        return AAX_ERROR_NULL_ARGUMENT;
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID*) { return AAX_ERROR_INVALID_CHUNK_INDEX; }

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t*) { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) { return AAX_ERROR_INVALID_CHUNK_ID; }

// Accepts every notice without acting on it, including the changes to and from offline mode.
AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, uint32_t) { return AAX_SUCCESS; }
