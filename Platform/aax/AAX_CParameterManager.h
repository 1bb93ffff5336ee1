#pragma once
// The parameters of one plug-in instance, owned and looked up by identifier.
#include <memory>
#include <vector>

#include "Platform/aax/AAX_CParameter.h"

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // Every parameter, present and future, sends its set requests and gestures to delegate.
    void Initialize(AAX_IAutomationDelegate* delegate);

    int32_t NumParameters() const { return int32_t(mParameters.size()); }
    AAX_IParameter* GetParameter(int32_t index);
    const AAX_IParameter* GetParameter(int32_t index) const;
    AAX_IParameter* GetParameterByID(AAX_CParamID id);
    const AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
    int32_t GetParameterIndex(AAX_CParamID id) const;  // -1 when absent

    // Takes ownership. A null parameter or one whose identifier is already taken is refused
    // (and deleted); returns whether it was added.
    bool AddParameter(AAX_IParameter* parameter);
    // Removes and deletes the parameter; false when it is not managed here.
    bool RemoveParameter(AAX_IParameter* parameter);
    void RemoveAllParameters();

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
    AAX_IAutomationDelegate* mDelegate = nullptr;
};
