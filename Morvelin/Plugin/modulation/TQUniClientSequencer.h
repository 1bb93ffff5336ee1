#pragma once
// The mod sequencer (length row and value row on one step counter) and the 16-step trigger
// sequencer, with the request flags that the sequencer commands set, and the editor cells that
// the sequencer and modulation panels' mouse areas publish to the engine.
#include <cstdint>

// Fields a mouse area copies into the engine before it sends its tag.
struct TQMouseAreaCells {
    float left = 0.0f, right = 0.0f, x = 0.0f, y = 0.0f, shift = 0.0f, control = 0.0f, inside = 0.0f;
};

struct TQSequencerState {
    // Mod sequencer.
    float stepCounter = 0.0f;
    float currentLength = 1.0f;  // a pulse before the first computed length advances by one step
    float lengthStep = 0.0f, valueStep = 0.0f;
    float lengthRead = 0.0f;
    float output = 0.0f;
    float lengthDraw[16] = {};
    float valueDraw[16] = {};
    float pulseMemory = 0.0f;
    float playingMemory = 0.0f;
    float lengthRandomMemory = 0.0f;
    float valueRandomMemory = 0.0f;
    float fillMemory = 0.0f;
    float fillNew = 0.0f;
    // Value-row edit of the editor's mouse area.
    float editActive = 0.0f;
    float editStep = 0.0f;
    float editValue = 0.0f;

    // Trigger sequencer.
    float stepValue = 0.0f;
    float trigger = 0.0f;
    float lastStep = 0.0f;
    // The step markers and their display cells (marker + base); the trigger sequencer writes both
    // only when the step moves, so the bases stay as they are.
    float marker[16] = {};
    float displayBase[16] = {};
    float markerDisplay[16] = {};
    float fillToggle = 0.0f;
    float fillRequestMemory = 0.0f;
    float randomDraw[16] = {};

    // Mouse areas 508 to 519.
    TQMouseAreaCells mouseAreas[12];
};
