#pragma once
// State of the moon motion: the recorded offset loops of the twelve moons, their playback phases
// and glides, and the "Moon Speed" display values.
#include <cstdint>

struct TQMoonState {
    static constexpr int kMoons = 12;
    static constexpr int kRecording = 2048;
    static constexpr int kStepsPerMoon = 128;

    float recordX[kRecording] = {};
    float recordY[kRecording] = {};

    // Recording step counter in sixteenths since the recording started, its edge memory and the
    // previous block's step count.
    float steps = 0.0f;
    float recMem = 0.0f;
    float prevStepCount = 0.0f;
    float flagMem[kMoons] = {};

    float phase[kMoons] = {};
    float progress[kMoons] = {};
    float progressShown[kMoons] = {};  // private copy of progress as last published

    // "Moon Speed" display values 4v and 4 - 4v.
    float speedTimesFour = 2.0f, speedInverse = 2.0f;

    // Glide per moon, [0] x and [1] y.
    float target[2][kMoons] = {};
    float lastTarget[2][kMoons] = {};
    float current[2][kMoons] = {};
    float step[2][kMoons] = {};
    float remaining[2][kMoons] = {};

    // Offsets read by the proximity step.
    float offsetX[kMoons] = {};
    float offsetY[kMoons] = {};
};
