#pragma once
// State of the orbiter field: the proximity of the twelve moons to the harvester, the field's
// mouse handling (command 465 on the editor's thread, hits and drags in the control block), the
// moon switches and the values published for the modulation matrix and the editor.
#include <cmath>
#include <cstdint>

#include "Plugin/modulation/TQModulationCells.h"
#include "Plugin/state/TQUniClientState.h"

// A mouse press grabs the pointer's position: when the button changed and is down, grab = position.
inline void tqGrabOnPress(float button, float& memory, float& grab, float position) {
    if (button != memory) {
        memory = button;
        if (button > 0.0f)
            grab = position;
    }
}

struct TQOrbiterState {
    static constexpr int kMoons = 12;
    static constexpr float kFieldWidth = 1550.0f;
    static constexpr float kFieldHeight = 1054.0f;

    // Radius: v, 1 - v, K = 0.5 + 0.3 (1 - v), R = 0.5 - 0.3 (1 - v), 1 / R.
    float radius = 0.5f, radiusInv = 0.5f, radiusK = 0.65f, radiusR = 0.35f, radiusRInv = 1.0f / 0.35f;
    float radiusEditor = 0.5f;
    // "Harv X" as last set, for the editor.
    float harvXEditor = 0.0f;

    // Moon switches 73 to 84: the switch array, the last seen switches, the on/off captured when a
    // switch turned on and 1 minus that capture.
    float switches[kMoons] = {};
    float lastSwitch[kMoons] = {};
    float capture[kMoons] = {};
    float captureInv[kMoons] = {};

    // Mouse cells the editor writes before it sends command 465.
    float mouseButton = 0.0f;
    float mouseRelY = 0.0f;
    float mouseX = 0.0f;  // stored only: the command takes x from its value
    // Command 465.
    float relX = 0.0f, relXCopy = 0.0f, relYInv = 0.0f;
    float mx = 0.0f, my = 0.0f;
    float grabX = 0.0f, grabY = 0.0f, grabMemX = 0.0f, grabMemY = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float leftEdge[kMoons] = {};
    float moonTargetX = 0.0f, moonTargetY = 0.0f;
    float harvStartMem = 0.0f, harvStartX = 0.0f, harvStartY = 0.0f;
    float harvTargetRawX = 0.0f, harvTargetRawY = 0.0f, harvTargetX = 0.0f, harvTargetY = 0.0f;
    // Automation feedback of "Harv X" / "Harv Y": values, the button memory and the values last sent.
    float feedbackX = 0.0f, feedbackY = 0.0f;
    float feedbackButton = 0.0f;
    float feedbackSentX = -1.0f, feedbackSentY = -1.0f;

    // Control block: hits, drag start of the pressed moon, recording flags.
    float hitMem = 0.0f;
    float hits[kMoons] = {};
    float hitSum = 0.0f;
    int32_t firstHit = 0;
    int32_t largestHit = 0;
    float anyHit = 0.0f;
    float startMem = 0.0f;
    float startX = 0.0f, startY = 0.0f;
    float dragGate = 0.0f;
    float recordFlags[kMoons] = {};

    // Outputs: the proximity and harvester values and the editor's displays.
    float proximity[kMoons] = {};
    float output[kMoons] = {};
    float harvesterValues[kMoons] = {};
    float proximityDisplay[kMoons] = {}, proximityDisplayCopy[kMoons] = {};
    float percentDisplay[kMoons] = {}, percentDisplayCopy[kMoons] = {};
    float proximityFrames[kMoons] = {}, proximityFramesCopy[kMoons] = {};
    // Moon display positions and the display offsets that the editor keeps.
    float editorOffsetX[kMoons] = {}, editorOffsetY[kMoons] = {};
    float displayX[kMoons] = {}, displayY[kMoons] = {};
    float displayLabelX[kMoons] = {}, displayLabelY[kMoons] = {};
    // Private copies of the four display rows as last published.
    float shownX[kMoons] = {}, shownY[kMoons] = {};
    float shownLabelX[kMoons] = {}, shownLabelY[kMoons] = {};
    // Private copy of the proximity as last published.
    float proximityShown[kMoons] = {};
    // Sum, first and largest of the hits, made again only after a press took them.
    TQHitSummaryCache hitsSummary;
};
