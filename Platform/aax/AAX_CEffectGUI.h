#pragma once
// Base of a plug-in's view object. The host initialises it with the instance's parameter
// object, then gives it a view container (CreateViewContainer) and later takes it away
// (DeleteViewContainer).
#include "Platform/aax/AAX_IController.h"
#include "Platform/aax/AAX_IEffectParameters.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI() = default;
    ~AAX_CEffectGUI() override = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    AAX_Result Initialize(AAX_IEffectParameters* parameters) override;
    // Closes a view that is still open and forgets the parameter object.
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

    AAX_IEffectParameters* GetEffectParameters() const { return mParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mContainer; }
    void* GetViewContainerPtr() const { return mContainer ? mContainer->GetPtr() : nullptr; }

private:
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IViewContainer* mContainer = nullptr;
};
