/*
 * Keeps parameters in the order they were added and finds them by a linear, case-sensitive search
 * on the identifier. Initialize gives the delegate to the parameters already present and
 * AddParameter gives it to later ones, so the two may be called in either order.
 */
#include "Platform/aax/AAX_CParameterManager.h"

#include <cstring>

void AAX_CParameterManager::Initialize(AAX_IAutomationDelegate* delegate) {
    mDelegate = delegate;
    for (auto& p : mParameters)
        p->SetAutomationDelegate(delegate);
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) {
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[size_t(index)].get();
}

const AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[size_t(index)].get();
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
    if (!id)
        return -1;
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (std::strcmp(mParameters[i]->Identifier(), id) == 0)
            return int32_t(i);
    return -1;
}

// An absent or null identifier gives index -1, which GetParameter turns into null.
AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) { return GetParameter(GetParameterIndex(id)); }

const AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
    return GetParameter(GetParameterIndex(id));
}

bool AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    // Ownership is taken first, so a refused parameter is deleted on return.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned || GetParameterIndex(owned->Identifier()) >= 0)
        return false;
    owned->SetAutomationDelegate(mDelegate);
    mParameters.push_back(std::move(owned));
    return true;
}

bool AAX_CParameterManager::RemoveParameter(AAX_IParameter* parameter) {
    for (auto it = mParameters.begin(); it != mParameters.end(); ++it) {
        if (it->get() == parameter) {
            // Deletes the parameter and moves later ones down one index, so indexes held elsewhere
            // shift.
            mParameters.erase(it);
            return true;
        }
    }
    return false;
}

void AAX_CParameterManager::RemoveAllParameters() { mParameters.clear(); }
