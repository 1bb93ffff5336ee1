#pragma once
// What the audio engine prepares for the editor: the recorder's sweep, level strip and marker
// rings, the restart lamp, the sampled recording envelope, the window-view curves, the wet meters
// and the pixel view with its 12 gliding points. The editor reads (and writes its own inputs)
// without synchronisation; everything lives inline in the engine and is never reallocated.
#include <atomic>
#include <cstdint>

struct TQEditorFeed {
    static constexpr int kColumns = 169;
    static constexpr int kMarkers = 16;
    static constexpr int kEnvelopePoints = 333;
    static constexpr int kCurves = 3;
    static constexpr int kPoints = 12;
    static constexpr int kPixelSize = 166;    // width and height of the pixel view
    static constexpr int kPixelStride = 168;  // row stride in pixels
    static constexpr float kLampMs = 100.0f;

    // Recorder and detector display.
    float sweep = 0.0f;
    float levelStrip[kColumns] = {};
    float transientMarkers[kMarkers] = {};
    int32_t transientIndex = 0;
    float restartMarkers[kMarkers] = {};
    int32_t restartIndex = 0;
    float level = 0.0f;  // input level follower

    // Restart lamp: on for 100 ms after each restart pulse.
    float restartLamp = 0.0f;
    float lampPrevInput = 0.0f, lampRemaining = 0.0f, lampStep = 0.0f;

    // Recorded envelope: positions written by the editor, values sampled there.
    float envelopePositions[kEnvelopePoints] = {};
    float envelopeValues[kEnvelopePoints] = {};

    // Window view: eight display arrays (kept at zero), one chosen by the hidden window menu.
    static constexpr int kWindowArrays = 8;
    float windowArrays[kWindowArrays][kEnvelopePoints] = {};
    float lowerBound[kCurves] = {}, upperBound[kCurves] = {};
    float columnX[kEnvelopePoints] = {};  // upper-limit column
    float columnY[kEnvelopePoints] = {};  // lower-limit column
    float columnS[kEnvelopePoints] = {};  // substitute column
    float columnQ[kEnvelopePoints] = {};  // phase column
    float columnF[kCurves][kEnvelopePoints] = {};
    float curves[kCurves][kEnvelopePoints] = {};
    float curveWork[kEnvelopePoints] = {};

    // Wet meters, left and right.
    float meterPeak[2] = {};
    float meterDecrement[2] = {};
    float meterDisplay[2] = {};

    // Pixel view: targets written by the editor, drawn positions and per-sample steps.
    float targetX[kPoints] = {}, targetY[kPoints] = {};
    float drawnX[kPoints] = {}, drawnY[kPoints] = {};
    float stepX[kPoints] = {}, stepY[kPoints] = {};
    // Set by the control block when any step is not 0: resting points cost the audio path nothing.
    bool pointsMoving = false;
    // Raised while the editor's view is open: the recorded envelope and the window-view curves are
    // prepared only then, from the first control block after the view opens.
    std::atomic<bool> viewOpen{false};
    // Set once the editor has drawn the view; the audio thread plots only from then on.
    std::atomic<bool> pixelsShown{false};
    alignas(16) uint32_t pixels[kPixelStride * kPixelSize] = {};

    // First three bytes of each point's pixel; the fourth is 255.
    static const uint8_t kColours[kPoints][3];
};
