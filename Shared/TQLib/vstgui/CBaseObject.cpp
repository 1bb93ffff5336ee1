/*
 * Deletes a shared object when its last reference is dropped.
 */
#include "vstgui/CBaseObject.h"

namespace VSTGUI {

void CBaseObject::forget() {
    if (--nbReference == 0)
        delete this;
}

long CBaseObject::notify(CBaseObject*, const char*) { return 0; }

}  // namespace VSTGUI
