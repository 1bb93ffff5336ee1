/*
 * Keeps borrowed client pointers in a list and passes each change on in list order, so a client
 * has to be removed before it is destroyed.
 */
#include "foundation/TQBPMChangeManager.h"

#include <algorithm>

void TQBPMChangeManager::addClient(TQBPMChangeClient* effect) { clients.push_back(effect); }

void TQBPMChangeManager::removeClient(TQBPMChangeClient* effect) {
    auto it = std::find(clients.begin(), clients.end(), effect);
    if (it != clients.end())
        clients.erase(it);
}

bool TQBPMChangeManager::isInside(TQBPMChangeClient* effect) const {
    return std::find(clients.begin(), clients.end(), effect) != clients.end();
}

// A callback must not add or remove clients: that would invalidate this loop's iterators.
void TQBPMChangeManager::informClientsBPM() {
    for (TQBPMChangeClient* e : clients)
        e->onBPMChange();
}

void TQBPMChangeManager::informClientsSRate() {
    for (TQBPMChangeClient* e : clients)
        e->onSRATEChange();
}

void TQBPMChangeManager::informClientsBlockSize() {
    for (TQBPMChangeClient* e : clients)
        e->onBlockSizeChange();
}
