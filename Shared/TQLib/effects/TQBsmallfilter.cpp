/*
 * Enters a filter's three state variables in the context's reset list at construction and takes
 * them out at destruction, so that the list keeps no address of a destroyed filter.
 */
#include "effects/TQBsmallfilter.h"

#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"

// output points into this very object, so a bytewise copy would go on reading the source's state.
TQBsmallfilter::TQBsmallfilter(TQSystemInfo& info, double dampValue, double TQBsmallfilter::* outputState)
    : damp(dampValue), output(&(this->*outputState)), memoryManager(info.memoryManager) {
    if (memoryManager) {
        memoryManager->addResetMemory(&low, sizeof low);
        memoryManager->addResetMemory(&high, sizeof high);
        memoryManager->addResetMemory(&band, sizeof band);
    }
}

TQBsmallfilter::~TQBsmallfilter() {
    if (memoryManager) {
        memoryManager->eraseFirst(&low);
        memoryManager->eraseFirst(&high);
        memoryManager->eraseFirst(&band);
    }
}
