#pragma once
// The library's segment looper ("Looper"). At a trigger it records the next bar of input and plays
// it again and again as a chain of segments. Each segment starts at the beginning of the recording
// and plays it at a rate (linear interpolation), shaped by an envelope: a 41-frame attack, a
// sustain whose length Env sets, a 40-frame release and a silent rest up to the segment's cycle
// length. From segment to segment the cycle length shrinks or grows (S.Chng) and the rate falls
// or rises (P.Chng). A trigger during a segment lets it fade out through the release and then
// continues from the live point of the new recording.
//
// A new effect is already recording and looping. Gate 0 only clears the looping flag: the
// segments go on, and the next Gate on is a fresh start. While the dry/wet amount is 0 and not
// moving the input passes untouched, nothing is recorded and the segments stand still.
//
// Parameters: 0 "Size" (synced length, read at a start and, with S.Chng at 0.5, at every
// segment), 1 "Env", 2 "S.Chng", 3 "P.Chng", 4 "Gate". The constructor applies the first four
// (0.6, 1.0, 0.5, 0.5).
//
// The loop arrays keep room for the reads that run past the recorded bar (an attack and a release
// at the highest rate); reads beyond the arrays hold the last sample read. When the arrays cannot
// be allocated (or the tempo gives no bar) `state` is not 0 and the block calls leave the audio
// untouched.
#include <cstddef>

#include "effects/TQLooperBase.h"

class TQLooperX2 : public TQLooperBase {
public:
    // Frames past the recorded bar that the loop arrays always hold.
    static constexpr int kReadRoom = 4 * 41 + 4;
    static constexpr int kMinCycle = 322;

    TQLooperX2(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    int prepare() override;
    void unprepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    int internalprepare() override;

    // Zeroes the first N + 1 samples of both loop arrays.
    void nullbuffer();

    int segmentCounter = 0;  // samples of the current cycle accounted so far
    int envelopeEnd = 0;     // the counter value at which the release ends
    int savedCounter = 0;    // the counter at a soft retrigger
    TQArray<float> loop[2];
    unsigned char releasing = 0;
    float releaseGain = 0.0f;
    unsigned char attacking = 0;
    float attackGain = 0.0f;
    unsigned char sustaining = 0;
    unsigned char resting = 0;
    float envelopeValue = 1.0f;  // 0.1..1.0
    float pitchFactor = 1.0f;    // 0.85..1.15
    float sizeFactor = 1.0f;     // 0.5..1.5, or exactly 1.0
    int barSize = 0;             // N
    int cycleLength = 500;
    int pendingLength = 0;
    int recording = 0;
    int recordPosition = 0;
    float playPosition = 0.0f;
    float rate = 1.0f;
    unsigned char looping = 0;
    unsigned char retriggerPending = 0;
    float lastSample[2] = {0.0f, 0.0f};  // held by the sustain past the bar

private:
    int startLength() const;
    int startEnvelopeEnd(int length) const;
    void startNextSegment();
    // The loop at the play position, per channel; `limit` is the last index the arrays hold.
    void read(long long limit);
    void updateState();
};
