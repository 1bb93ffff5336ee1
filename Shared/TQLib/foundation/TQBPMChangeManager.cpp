#include "foundation/TQBPMChangeManager.h"

#include <algorithm>

#include "effects/TQEffect.h"

void TQBPMChangeManager::addClient(TQEffect* effect) { clients.push_back(effect); }

void TQBPMChangeManager::removeClient(TQEffect* effect) {
    auto it = std::find(clients.begin(), clients.end(), effect);
    if (it != clients.end())
        clients.erase(it);
}

bool TQBPMChangeManager::isInside(TQEffect* effect) const {
    return std::find(clients.begin(), clients.end(), effect) != clients.end();
}

void TQBPMChangeManager::informClientsBPM() {
    for (TQEffect* e : clients)
        e->onBPMChange();
}

void TQBPMChangeManager::informClientsSRate() {
    for (TQEffect* e : clients)
        e->onSRATEChange();
}

void TQBPMChangeManager::informClientsBlockSize() {
    for (TQEffect* e : clients)
        e->onBlockSizeChange();
}
