#pragma once
// Base of the library's effects. The tempo-change manager tells every registered effect of
// tempo, sample-rate and block-size changes through the three hooks below.

class TQEffect {
public:
    TQEffect();
    virtual ~TQEffect();

    virtual void onBPMChange();
    virtual void onSRATEChange();
    virtual void onBlockSizeChange();
};
