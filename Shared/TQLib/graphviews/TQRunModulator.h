#pragma once
// Speed values of the brush animation. A modulator holds one value that its brush adds to a
// coordinate on every step; trigger changes it: a run modulator keeps a constant speed, the
// second kind walks at random, drawing from the library's shared generator.

class TQGenericModulator {
public:
    TQGenericModulator() = default;
    explicit TQGenericModulator(float v) : value(v) {}
    virtual ~TQGenericModulator() = default;
    TQGenericModulator(const TQGenericModulator&) = delete;
    TQGenericModulator& operator=(const TQGenericModulator&) = delete;

    // The value.
    virtual float tick() = 0;
    virtual void trigger() = 0;

    float value = 0.0f;
};

// A constant speed: trigger changes nothing and draws nothing.
class TQRunModulator : public TQGenericModulator {
public:
    using TQGenericModulator::TQGenericModulator;
    float tick() override { return value; }
    void trigger() override {}
};

// A random walk of the speed.
class TQRunModulator2 : public TQGenericModulator {
public:
    using TQGenericModulator::TQGenericModulator;
    float tick() override { return value; }
    // Two draws: the value moves by 0.005 plus noise within +-0.005 and is held within 0.001 to
    // 0.01; then its sign flips when the second draw lands above 0.6 of its range.
    void trigger() override;
};
