/*
 * Turns changed parameters into packets for the algorithm. Registration ties a parameter
 * identifier to a port and a handler; SetDirty marks entries by identifier, and Dispatch runs the
 * handler of each marked entry and posts the result. Initialize must come first: posting needs the
 * controller, and GenerateSingleValuePacket needs the parameter manager.
 */
#include "Platform/aax/AAX_CPacketDispatcher.h"

#include <cstring>

#include "Platform/aax/AAX_CParameterManager.h"
#include "Platform/aax/AAX_IController.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, AAX_CParameterManager* parameters) {
    mController = controller;
    mParameters = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex port,
                                                 const AAX_IPacketHandler& handler) {
    // The handler is cloned because the caller may pass a temporary, as the templated
    // RegisterPacket does.
    mEntries.push_back(Entry{AAX_CPacket(paramID, port), std::unique_ptr<AAX_IPacketHandler>(handler.Clone()), true});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID paramID, bool dirty) {
    if (!paramID)
        return AAX_ERROR_NULL_ARGUMENT;
    bool found = false;
    // No early exit: one parameter may feed several ports, and each of its entries must be marked.
    for (auto& e : mEntries) {
        if (std::strcmp(e.packet.GetParamID(), paramID) == 0) {
            e.dirty = dirty;
            found = true;
        }
    }
    return found ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
    AAX_Result first = AAX_SUCCESS;
    for (auto& e : mEntries) {
        if (!e.dirty)
            continue;
        // Cleared before the handler runs, so a mark the handler sets on its own parameter
        // survives to the next Dispatch. A packet that fails isn't retried until it is marked
        // again.
        e.dirty = false;
        AAX_Result r = e.handler->CallHandler(e.packet);
        if (r == AAX_SUCCESS) {
            r = mController ? mController->PostPacket(e.packet.GetID(), e.packet.GetData(), e.packet.GetSize())
                            : AAX_ERROR_NULL_OBJECT;
        }
        if (r != AAX_SUCCESS && first == AAX_SUCCESS)
            first = r;
    }
    return first;
}

void AAX_CPacketDispatcher::Clear() { mEntries.clear(); }

AAX_Result AAX_CPacketDispatcher::GenerateSingleValuePacket(AAX_CPacket& packet) {
    const AAX_IParameter* p = mParameters ? mParameters->GetParameterByID(packet.GetParamID()) : nullptr;
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    bool b;
    int32_t i;
    float f;
    double d;
    // In AAX_CParameter each getter succeeds only for its exact value type, so at most one branch
    // matches. A bool, int32 or float gives a 4-byte packet, a double 8 bytes.
    if (p->GetValueAsBool(&b)) {
        *packet.GetPtr<int32_t>() = b ? 1 : 0;
        packet.SetSize(sizeof(int32_t));
    } else if (p->GetValueAsInt32(&i)) {
        *packet.GetPtr<int32_t>() = i;
        packet.SetSize(sizeof(int32_t));
    } else if (p->GetValueAsFloat(&f)) {
        *packet.GetPtr<float>() = f;
        packet.SetSize(sizeof(float));
    } else if (p->GetValueAsDouble(&d)) {
        *packet.GetPtr<double>() = d;
        packet.SetSize(sizeof(double));
    } else {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    return AAX_SUCCESS;
}
