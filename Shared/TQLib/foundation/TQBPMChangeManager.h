#pragma once
// Effects told of tempo, sample-rate and block-size changes, in registration order.
#include <vector>

class TQEffect;

class TQBPMChangeManager {
public:
    void addClient(TQEffect* effect);     // duplicates allowed
    void removeClient(TQEffect* effect);  // first equal entry; nothing when absent
    bool isInside(TQEffect* effect) const;

    void informClientsBPM();
    void informClientsSRate();
    void informClientsBlockSize();

    std::vector<TQEffect*> clients;
};
