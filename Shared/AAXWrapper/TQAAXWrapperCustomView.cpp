/*
 * Shows the engine's own editor inside the window the host supplies. The container calls fetch the
 * parameters object, open or close the editor of its engine, and set or clear the mView link
 * through which the engine's resize requests reach resizeHostWindow. The timer call keeps the
 * editor idling and rebuilds the parameter table when the engine has asked for it.
 */
#include "Platform/aax/AAX_CAutoreleasePool.h"
#include "AAXWrapper/TQAAXWrapperParameters.h"
#include "plugin/audioeffect.h"

using View = TQAAXWrapperParameters::TQAAXWrapperCustomView;

AAX_IEffectGUI* View::Create() { return new TQAAXWrapperCustomView(); }

View::~TQAAXWrapperCustomView() {
    [[maybe_unused]] AAX_CAutoreleasePool pool;
    // Cleared only when the link points here, so destroying an older view leaves a newer view's
    // link alone.
    if (mParameters && mParameters->mView == this)
        mParameters->mView = nullptr;
}

AEffEditor* View::editor() const {
    return mParameters && mParameters->engine() ? mParameters->engine()->getEditor() : nullptr;
}

void View::CreateViewContainer() {
    mParameters = dynamic_cast<TQAAXWrapperParameters*>(GetEffectParameters());
    AEffEditor* e = editor();
    if (!e)
        return;
    mParameters->mView = this;
    e->open(GetViewContainerPtr(), nullptr);
}

void View::DeleteViewContainer() {
    [[maybe_unused]] AAX_CAutoreleasePool pool;
    mParameters = dynamic_cast<TQAAXWrapperParameters*>(GetEffectParameters());
    if (!mParameters)
        return;
    if (AEffEditor* e = editor())
        e->close();
    if (mParameters->mView == this)
        mParameters->mView = nullptr;
}

AAX_Result View::GetViewSize(AAX_Point* size) const {
    if (!size)
        return AAX_ERROR_NULL_ARGUMENT;
    AEffEditor* e = editor();
    if (!e)
        return AAX_ERROR_NULL_OBJECT;
    ERect* rect = nullptr;
    e->getRect(&rect);
    if (!rect)
        return AAX_ERROR_NULL_OBJECT;
    // A rect from left 10 to right 410 gives a width of 400.
    size->horz = float(rect->right - rect->left);
    size->vert = float(rect->bottom - rect->top);
    return AAX_SUCCESS;
}

AAX_Result View::TimerWakeup() {
    AEffEditor* e = editor();
    if (!e)
        return AAX_ERROR_NULL_OBJECT;
    e->idle();
    if (mParameters->updateRequested())
        mParameters->updateParameters();
    return AAX_SUCCESS;
}

bool View::resizeHostWindow() {
    AAX_IViewContainer* container = GetViewContainer();
    if (!container)
        return false;
    AAX_Point size;
    // The size is read anew from the editor, so the editor must have changed its rect before it
    // asks for the resize.
    if (GetViewSize(&size) != AAX_SUCCESS)
        return false;
    return container->SetViewSize(size) == AAX_SUCCESS;
}
