#pragma once
#include "foundation/TQBPMChangeManager.h"
// Base of the library's effects. The tempo-change manager tells every registered effect of
// tempo, sample-rate and block-size changes through the three hooks below.

class TQEffect : public TQBPMChangeClient {
public:
    TQEffect();
    virtual ~TQEffect();

    void onBPMChange() override;
    void onSRATEChange() override;
    void onBlockSizeChange() override;
};
