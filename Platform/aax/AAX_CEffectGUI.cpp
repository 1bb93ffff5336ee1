/*
 * Tracks the open view container and calls the view hooks around each change: the old container
 * closes before the new one opens, and passing the current one again does nothing.
 */
#include "Platform/aax/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* parameters) {
    if (!parameters)
        return AAX_ERROR_NULL_ARGUMENT;
    mParameters = parameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
    if (mContainer)
        SetViewContainer(nullptr);
    mParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
    if (container == mContainer)
        return AAX_SUCCESS;
    if (mContainer) {
        // The hook runs before mContainer is cleared, so it can still reach the old container.
        DeleteViewContainer();
        mContainer = nullptr;
    }
    if (container) {
        mContainer = container;
        CreateViewContainer();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) const {
    if (!size)
        return AAX_ERROR_NULL_ARGUMENT;
    return AAX_ERROR_UNIMPLEMENTED;
}
