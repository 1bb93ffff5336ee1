#include "foundation/TQCopyHelper.h"

#include "foundation/TQInitInterface.h"

TQCopyHelper::~TQCopyHelper() {
    for (TQInitInterface* c : clones)
        delete c;
    clones.clear();
}
