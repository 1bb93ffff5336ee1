#pragma once
// Engine cells of the editor refresh: the frame-redraw request, the two slides and the cells the
// slides and the page number feed. The refresh is their only writer (main thread).
#include <atomic>
#include <cstdint>

// A panel that glides between two positions; position runs 0..1 and reaches a new target in
// as many milliseconds as the slide is long in pixels.
struct TQEditorSlide {
    // Values no source takes, so that the first refresh starts the slide.
    float target = 0.000123f;
    float position = 0.000321f;
    float speed = 0.0f;      // position units per millisecond
    float remaining = 0.0f;  // milliseconds
};

struct TQEditorRefreshCells {
    // Set by anyone who wants the whole frame redrawn at the next refresh; no engine code sets it.
    std::atomic<uint8_t> frameRedrawRequest{0};

    TQEditorSlide slide1;
    float slide1Source = 0.0f;
    float slide1Offset = 0.0f;  // position x 402 on page 1, 0 on page 0

    TQEditorSlide slide2;
    float slide2Base = 0.0f;      // the rest offset of slide 2
    float slide2Travel = 0.0f;    // position x 306
    float slide2Offset = 0.0f;    // travel + base
    float mainOrbitOpen = 0.0f;   // 26 while the panel of 520 is off
    float mainOrbitClose = 0.0f;  // 26 while it is on

    // Page-dependent offsets (page is 0 or 1).
    float warpOverlayRow = 0.0f;     // 144 x page
    float warpFaderX = 0.0f;         // 128 x page
    float modMaskColumn = 0.0f;      // 114 x page
    float orbiterMainHeight = 0.0f;  // 318 x page
    float modulatorsBase = 0.0f;     // 26 x page
    float modulatorsOpen = 0.0f;     // 26 x page while the slide-1 panel state is 0
    float modulatorsClose = 0.0f;    // 26 x page while it is not 0
};
