#pragma once
// A pitch shifter built as a short delay: two read heads half a line (an eighth of a beat) apart
// sweep through the line at a constant speed, each shaped by a window that is zero where its delay
// wraps. The shifted signal feeds back through a 70 Hz to 5 kHz band-pass and a soft clipper, so
// repeats climb or fall in pitch.
//
// Parameters: 0 "Delay_Left" the head speed s = 0.9 - 1.9 v (playback rate 1 - s: 0.1 at 0, 1 at
// 0.9/1.9, 2 at 1), 1 "Delay_Right" the window shape ((int)(4 v): Tukey, sine, Hann, triangle; 1
// keeps the shape), 2 "Feedback" (0.97 v). Every value text is "todo". The dry/wet amount (0 at
// construction) is reached by a per-sample ramp over one control interval from the clock. When
// the lines cannot be allocated, state is 1 and the block call leaves the audio untouched.
#include <cstddef>
#include <cstdint>

#include "effects/TQDSPWindow.h"
#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQPitchDelay : public TQEffect {
public:
    TQPitchDelay(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQPitchDelay() override;

    // The line length N (an eighth of a beat), the window's range, the coefficients and the heads
    // (A at N - 1, B at N / 2) follow the tempo and the sample rate.
    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // A one-pole low-pass section.
    struct OnePole {
        float coefficient = 0.0f;
        float previous = 0.0f;
        float output = 0.0f;
        void setFrequency(float hz, float rate);
        float step(float in) {
            previous = output;
            output += coefficient * (in - output);
            return output;
        }
    };

    double speed = 0.0;
    double shape = 0.0;  // parameter 1 x 4
    float feedbackGain = 0.0f;
    float dryWetTarget = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t lineLength = 0;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;
    double dryWetSmoothed = 0.0;
    double dryWetStep = 0.0;
    float headA = 0.0f;
    float headB = 0.0f;
    TQArray<float> lineLeft;
    TQArray<float> lineRight;
    TQDSPWindow window;
    OnePole highLeft, lowLeft, highRight, lowRight;  // 5 kHz and 70 Hz sections per channel

private:
    void updateState();
};
