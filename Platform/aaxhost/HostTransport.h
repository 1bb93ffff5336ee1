#pragma once
// The host's transport: tempo, meter, play state, position in ticks (960000 to the quarter
// note) and loop. The host advances it after every block.
#include <cstdint>

#include "Platform/aax/AAX_IController.h"

namespace platform::aaxhost {

class HostTransport : public AAX_ITransport {
public:
    static constexpr int64_t kTicksPerQuarter = 960000;
    // Positions (and loop ends) are 0 to this many quarter notes: far from where the tick counter
    // (a double holding whole ticks, read as int64) stops counting exactly.
    static constexpr double kMaxQuarters = 1e9;

    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result IsTransportPlaying(bool* playing) const override;
    AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
    AAX_Result GetCurrentTickPosition(int64_t* ticks) const override;
    AAX_Result GetTicksPerQuarter(uint32_t* ticks) const override;
    AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const override;

    void setTempo(double bpm) { mTempo = bpm; }
    void setPlaying(bool playing) { mPlaying = playing; }
    void setMeter(int32_t numerator, int32_t denominator) {
        mNum = numerator;
        mDen = denominator;
    }
    // Position in quarter notes; false (and nothing changed) outside 0..kMaxQuarters.
    bool setPosition(double quarters);
    // A loop between two positions in quarter notes; end <= start switches the loop off. False (and
    // nothing changed) when either end is outside 0..kMaxQuarters.
    bool setLoop(double startQuarters, double endQuarters);
    void clearLoop() { mLooping = false; }
    // While set, every query fails (a host that cannot tell).
    void setFailing(bool failing) { mFailing = failing; }

    // Moves the position on by frames at sampleRate when playing, wrapping inside the loop.
    void advance(int64_t frames, double sampleRate);
    int64_t tickPosition() const { return int64_t(mTicks); }

private:
    double mTempo = 120.0;
    bool mPlaying = true;
    int32_t mNum = 4, mDen = 4;
    double mTicks = 0.0;
    bool mLooping = false;
    int64_t mLoopStart = 0, mLoopEnd = 0;
    bool mFailing = false;
};

}  // namespace platform::aaxhost
