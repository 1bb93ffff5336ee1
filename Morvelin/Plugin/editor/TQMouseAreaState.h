#pragma once

// What a mouse area holds at a notification: buttons, position (0..1 across the area), the
// command key and whether the pointer is inside.
struct TQMouseAreaState {
    float left = 0.0f;
    float right = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float command = 0.0f;
    float inside = 0.0f;
};
