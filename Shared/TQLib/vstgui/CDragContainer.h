#pragma once
#include "vstgui/CBaseObject.h"

namespace VSTGUI {

// The items of a drag: strings (type 2) or file names (type 0); -1 and -2 answer "no item".
class CDragContainer : public CBaseObject {
public:
    virtual void* first(long& size, long& type) = 0;
    virtual void* next(long& size, long& type) = 0;
    virtual long getType(long index) const = 0;
    virtual long getCount() const = 0;

    // Set by a drop target that accepts the drag; chooses the cursor.
    bool accept = false;
};

}  // namespace VSTGUI
