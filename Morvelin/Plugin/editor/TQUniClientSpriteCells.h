#pragma once
// Engine cells of the sprite views that the refresh's cells do not cover: the fixed count of the
// recording overview, and the counts and constant places, sizes and sprite frames of the
// harvester and of the trigger sequencer's step overview, which the engine itself moves. Set at
// construction and never written again.

struct TQUniClientSpriteCells {
    static constexpr int kSteps = 16;
    // The step overview: four rows of four cells of 58 x 42 pixels, step 0 top left.
    static constexpr float kStepWidth = 58.0f;
    static constexpr float kStepHeight = 42.0f;
    static constexpr float kStepPitchX = 62.0f;
    static constexpr float kStepPitchY = 45.0f;

    TQUniClientSpriteCells() {
        for (int i = 0; i < kSteps; ++i) {
            stepX[i] = float(i % 4) * kStepPitchX;
            stepY[i] = float(3 - i / 4) * kStepPitchY;
            stepWidth[i] = kStepWidth;
            stepHeight[i] = kStepHeight;
        }
    }

    // The recording overview's points.
    float overviewCount = 333.0f;

    // The harvester: one 98 x 98 sprite, the sheet's only frame.
    float harvesterCount = 1.0f;
    float harvesterWidth[1] = {98.0f};
    float harvesterHeight[1] = {98.0f};
    float harvesterFrame[1] = {0.0f};

    // The step overview's 16 cells; the sprite row is always 0.
    float stepCount = 16.0f;
    float stepX[kSteps] = {};
    float stepY[kSteps] = {};
    float stepWidth[kSteps] = {};
    float stepHeight[kSteps] = {};
    float stepRow[kSteps] = {};
};
