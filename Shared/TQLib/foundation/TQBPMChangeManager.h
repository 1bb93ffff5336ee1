#pragma once
// Effects told of tempo, sample-rate and block-size changes, in registration order.
#include <vector>

// What the manager calls on its clients; the effect base implements it.
class TQBPMChangeClient {
public:
    virtual ~TQBPMChangeClient() = default;
    virtual void onBPMChange() = 0;
    virtual void onSRATEChange() = 0;
    virtual void onBlockSizeChange() = 0;
};

class TQBPMChangeManager {
public:
    void addClient(TQBPMChangeClient* effect);     // duplicates allowed
    void removeClient(TQBPMChangeClient* effect);  // first equal entry; nothing when absent
    bool isInside(TQBPMChangeClient* effect) const;

    void informClientsBPM();
    void informClientsSRate();
    void informClientsBlockSize();

    std::vector<TQBPMChangeClient*> clients;
};
