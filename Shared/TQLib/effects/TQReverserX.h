#pragma once
// The library's reversers ("Reverser"): they play their input backwards in tempo-synced segments.
// Both record their input all the time into a one-bar history ring. While active, each segment
// reads the ring backwards, so that every segment plays the last segment-length of audio in
// reverse, shaped by a trapezoid envelope whose ramps XFade sets (0: hard cuts, 1: triangles) and
// fading by the decay law of "dec". The envelope's values are taken at the start of each block.
//
// TQReverserX plays at once after a start, backwards from just before the trigger point; a
// retrigger restarts its decay at the next segment end. TQReverserX2 is silent for one segment
// after a start (its wet ramp stands still meanwhile), then plays from the live point; it
// restarts its decay at every segment end and ignores retriggers.
//
// Parameters: 0 "Size" (a new length starts at the next segment end and re-anchors the read at
// the live input; a length equal to the one in use cancels a waiting change), 1 "XFade" (taken at
// a start or segment end), 2 "dec", 3 "trig": a change to another non-zero value starts the
// effect, or retriggers it while active; 0 stops it at once. The constructor applies only the
// stored Size (0, the shortest entry); an owner sends every value before use. An unknown index
// shows a notice and stores nothing. prepare() does not trigger.
//
// Segments are 1 sample to one bar long (four whole beats). When the ring cannot be allocated (or
// the tempo gives no bar) `state` is not 0 and the block calls leave the audio untouched.
#include <cstddef>

#include "effects/TQLooperBase.h"

class TQReverserX : public TQLooperBase {
public:
    TQReverserX(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    void unprepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    // A start while inactive; while active only a retrigger.
    int internalprepare() override;

    // The ring write alone, for an owner that keeps the history filled while the effect is
    // bypassed.
    void recordAlwaysBuffer(float* left, float* right, int frames);
    // Zeroes both ring arrays over their whole capacity.
    void nullbuffer();
    // Kept for owners of the older interface; they do nothing.
    void alloc() {}
    void dealloc() {}
    void recordLoopBuffer(float*, float*, int) {}
    void blockcontinuescall(float*, float*, int) {}
    void continuescall(float*, float*) {}
    void setattribute(int, int) {}

    tqloop::TQLoopHistoryRing ring;  // N + 1 samples per channel, N in use
    unsigned char retrigger = 0;
    float crossfadeFraction = 0.0f;  // XFade taken over at a start or segment end
    int ringLength = 0;              // N
    int readPosition = 0;
    int segmentCounter = 0;
    int loopLength = 100;
    int pendingLength = 100;
    float xfade = 0.0f;
    float decayFactor = 1.0f;
    float decayGain = 1.0f;
    float decayStep = 0.0f;
    unsigned char active = 0;
    unsigned char changed = 0;  // a new length waits for the next segment end
    unsigned char waiting = 1;  // TQReverserX2: the silent first segment

protected:
    TQReverserX(int id, TQSystemInfo& info, TQPowerSyncList* syncList, bool waitsFirstSegment);

private:
    void updateState();

    const bool second;  // the TQReverserX2 rules
};

class TQReverserX2 : public TQReverserX {
public:
    TQReverserX2(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
};
