#pragma once
// The start-position stage of the grain engine: the scan that "Speed" drives through the
// recording, the base position that "Position" chooses and the 64 start candidates.
#include <cstdint>

struct TQGrainStartState {
    float speed = 0.0f;           // scan speed, -1..1 (shown by the editor)
    float scan = 0.0f;            // scan position in samples
    float lastRestart = 0.0f;     // last restart value seen
    float storedRestart = 0.0f;   // restart value stored at the previous block
    float pendingRestart = 0.0f;  // restart value of the current block, stored at the next
    float base = 0.0f;            // base position in samples
    float range = 1.0f;           // R: where a grain of the current length fits
    float wrap = 96.0f;           // W: the scan's wrap length
};

// Scan speed for "Speed" d: the quantised table or 2d - 1.
float tqScanSpeed(float d, bool quantised);
