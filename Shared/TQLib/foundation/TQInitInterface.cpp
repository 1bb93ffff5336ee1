/*
 * Keeps a module's membership of its context's module list and its clipboard traffic. registeredIn
 * is the shared state: registerWith sets it, unregister clears it, and notRegistered makes both do
 * nothing. Copies go out through a helper and are looked up again by the module's key.
 */
#include "foundation/TQInitInterface.h"

#include <algorithm>

#include "foundation/TQCopyHelper.h"
#include "foundation/TQSystemInfo.h"

TQInitInterface::TQInitInterface(unsigned long layer, bool doNotRegister)
    : initLayer(layer), notRegistered(doNotRegister) {}

TQInitInterface::~TQInitInterface() { unregister(); }

void TQInitInterface::registerWith(TQSystemInfo* context) {
    if (notRegistered || context == nullptr || registeredIn != nullptr)
        return;
    context->addInitModule(this);
    registeredIn = context;
}

void TQInitInterface::unregister() {
    if (notRegistered || registeredIn == nullptr)
        return;
    std::vector<TQInitInterface*>& list = registeredIn->initModules;
    auto it = std::find(list.begin(), list.end(), this);
    // A module that is no longer in the list is tolerated; registeredIn is cleared either way, so
    // a second call returns early.
    if (it != list.end())
        list.erase(it);
    registeredIn = nullptr;
}

void TQInitInterface::prepareClone(TQInitInterface& clone) const {
    // Must come before the flag is set: with notRegistered true, unregister returns at once and
    // the clone would stay listed.
    clone.unregister();
    clone.notRegistered = true;
    clone.setInitLayer(initLayer);
    clone.copyKey = copyKey;
    clone.dimensionalKey = dimensionalKey;
}

void TQInitInterface::storeCopy(TQCopyHelper& helper, unsigned long a, unsigned long b) {
    if (copyKey != kTQNoCopyKey)
        helper.doCopy(this, a, b);
}

void TQInitInterface::storeDimensionalCopy(TQCopyHelper& helper, unsigned long a, unsigned long b) {
    if (dimensionalKey != kTQNoCopyKey)
        helper.doDimensionalCopy(this, a, b);
}

TQInitInterface* TQInitInterface::findCopy(const TQCopyHelper& helper) const { return helper.findCopy(copyKey); }

TQInitInterface* TQInitInterface::findDimensionalCopy(const TQCopyHelper& helper) const {
    return helper.findDimensional(dimensionalKey);
}
