// The orbiter field: moon switches, harvester parameters, the ring layout, the field's mouse
// command and the orbiter section of the control block.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"

namespace {

constexpr float kInvWidth = 1.0f / 1450.0f;
constexpr float kInvHeight = 1.0f / 958.0f;
constexpr float kInvFieldWidth = 1.0f / 1550.0f;
constexpr float kInvFieldHeight = 1.0f / 1054.0f;
constexpr float kSmallest = 1.17549435e-38f;

}  // namespace

void TQUniClient::setOrbiterParameter(int index, float v) {
    TQOrbiterState& o = orbiter;
    TQOrbitBlock& orb = state.orbit;
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };
    if (index >= kParamHarvDensOnOff && index <= kParamHarvDelayOnOff) {
        tqSetSwitch(state.harvester.switches[index - kParamHarvDensOnOff], v);
        refresh();
        for (int i = 0; i < TQOrbiterState::kMoons; ++i)
            o.switches[i] = state.harvester.switches[i].stepped;
        for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
            if (o.switches[i] != o.lastSwitch[i]) {
                o.lastSwitch[i] = o.switches[i];
                if (o.switches[i] > 0.0f)
                    o.capture[i] = orb.orbons.data[i];
            }
            o.captureInv[i] = 1.0f - o.capture[i];
        }
        for (int i = 0; i < TQOrbiterState::kMoons; ++i)
            if (o.switches[i] > 0.0f)
                orb.orbons.data[i] = o.captureInv[i];
        return;
    }
    switch (index) {
    case kParamHarvX: {
        state.display.harvX.value = v;
        const float x = TQOrbiterState::kFieldWidth * v;
        orb.rx.data[0] = clampf(x, 0.0f, 1450.0f);
        o.harvXEditor = orb.rx.data[0];
        break;
    }
    case kParamHarvY: {
        state.display.harvY.value = v;
        const float y = TQOrbiterState::kFieldHeight * v;
        orb.ry.data[0] = clampf(y, 0.0f, 958.0f);
        break;
    }
    case kParamRadius:
        orb.radius.value = v;
        o.radius = v;
        o.radiusInv = 1.0f - v;
        o.radiusK = 0.5f + 0.3f * o.radiusInv;
        o.radiusR = 0.5f - 0.3f * o.radiusInv;
        o.radiusRInv = 1.0f / o.radiusR;
        o.radiusEditor = v;
        break;
    case kParamOrbitInit: {
        TQParamRecord& r = state.harvester.orbitInit;
        tqSetSwitch(r, v);
        refresh();
        if (r.step > 0) {
            for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
                orb.x.data[i] = rate.harvesterCircleX[i];
                orb.y.data[i] = rate.harvesterCircleY[i];
                orb.orbons.data[i] = 1.0f;
            }
            orb.rx.data[0] = 726.0f;
            orb.ry.data[0] = 500.0f;
        }
        break;
    }
    case kCmdHarvesterMouse:
        recordFor(kCmdHarvesterMouse)->value = v;
        orbiterFieldMouse(v);
        break;
    default: break;
    }
}

// Runs on the editor's thread with the button and relative y already written to the mouse cells.
void TQUniClient::orbiterFieldMouse(float relativeX) {
    TQOrbiterState& o = orbiter;
    TQOrbitBlock& orb = state.orbit;
    const float button = o.mouseButton;
    o.relX = relativeX;
    o.relXCopy = relativeX;
    o.mx = TQOrbiterState::kFieldWidth * relativeX;
    o.relYInv = 1.0f - o.mouseRelY;
    o.my = TQOrbiterState::kFieldHeight * o.relYInv;

    tqGrabOnPress(button, o.grabMemX, o.grabX, o.mx);
    tqGrabOnPress(button, o.grabMemY, o.grabY, o.my);
    o.dx = o.mx - o.grabX;
    o.dy = o.my - o.grabY;

    for (int i = 0; i < TQOrbiterState::kMoons; ++i)
        o.leftEdge[i] = orb.x.data[i] < o.mx ? button : 0.0f;

    o.moonTargetX = clampf(o.startX + o.dx, 0.0f, 1430.0f);
    o.moonTargetY = clampf(o.startY + o.dy, 0.0f, 940.0f);

    if (button != o.harvStartMem) {
        o.harvStartMem = button;
        if (button > 0.0f) {
            o.harvStartX = orb.rx.data[0];
            o.harvStartY = orb.ry.data[0];
        }
    }
    o.harvTargetRawX = o.harvStartX + o.dx;
    o.harvTargetRawY = o.harvStartY + o.dy;
    o.harvTargetX = clampf(o.harvTargetRawX, 0.0f, 1450.0f);
    o.harvTargetY = clampf(o.harvTargetRawY, 0.0f, 958.0f);

    if (recordFor(kParamQualityC)->stepped > 0.0f)
        recordingFreeze = button;

    // The host hears of the drag from the editor's thread only (see harvesterFeedback).
    if (!onAudioThread())
        harvesterFeedback(orbiter.mouseButton);
}

// Begin and end edit at the button's edges, and the harvester's position as "Harv X" and
// "Harv Y" while the button is down. On the editor's thread: after a command applied there, or
// after one handed to the audio thread, with the position of the last control block.
void TQUniClient::harvesterFeedback(float button) {
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
    o.feedbackX = orb.rx.data[0] * kInvFieldWidth;
    o.feedbackY = orb.ry.data[0] * kInvFieldHeight;
    if (button != o.feedbackButton) {
        o.feedbackButton = button;
        if (button > 0.0f) {
            beginEdit(kParamHarvX);
            beginEdit(kParamHarvY);
        } else {
            endEdit(kParamHarvX);
            endEdit(kParamHarvY);
        }
    }
    if (button > 0.0f && o.feedbackX != o.feedbackSentX) {
        o.feedbackSentX = o.feedbackX;
        setParameterAutomated(kParamHarvX, o.feedbackX);
    }
    if (button > 0.0f && o.feedbackY != o.feedbackSentY) {
        o.feedbackSentY = o.feedbackY;
        setParameterAutomated(kParamHarvY, o.feedbackY);
    }
}

// The orbiter section: proximity, flight editing, field mouse handling, moon motion and the
// harvester values that the modulation matrix reads next.
void TQUniClient::orbiterControl() {
    TQOrbiterState& o = orbiter;
    const float* on = state.orbit.orbons.data;
    orbiterProximity();
    flightEditing();
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        o.proximityDisplay[i] = on[i] != 0.0f ? o.proximity[i] * 0.5f + 0.5f : 0.5f;
        o.proximityDisplayCopy[i] = o.proximityDisplay[i];
    }
    orbiterFieldControl();
    moonMotion();
    orbiterMoonDisplays();
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        o.harvesterValues[i] = on[i] != 0.0f ? o.output[i] : 0.0f;
        matrix.harvester[i] = o.harvesterValues[i];
    }
}

void TQUniClient::orbiterProximity() {
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
    const float hx = orb.rx.data[0] * kInvWidth;
    const float hy = orb.ry.data[0] * kInvHeight;
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const bool moving = orb.maxx.data[i] > 0.0f;
        const float px = clampf(orb.x.data[i] + (moving ? moons.offsetX[i] : 0.0f), 0.0f, 1450.0f);
        const float py = clampf(orb.y.data[i] + (moving ? moons.offsetY[i] : 0.0f), 0.0f, 958.0f);
        const float dx = px * kInvWidth - hx;
        const float dy = py * kInvHeight - hy;
        const float sq = dx * dx + dy * dy;
        const float d = sq < kSmallest ? 0.0f : std::sqrt(sq);
        const float p = clampf((1.0f - (d + o.radiusK)) * o.radiusRInv, -1.0f, 1.0f);
        o.proximity[i] = std::isnan(p) ? 0.0f : p;
        o.output[i] = orb.orbons.data[i] != 0.0f ? o.proximity[i] : orb.layout[i];
    }
}

void TQUniClient::orbiterFieldControl() {
    TQOrbiterState& o = orbiter;
    TQOrbitBlock& orb = state.orbit;
    const float button = o.mouseButton;
    if (button != o.hitMem) {
        o.hitMem = button;
        if (button > 0.0f) {
            for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
                const float bx = orb.x.data[i];
                const float by = orb.y.data[i];
                const bool inside = by < o.my && o.my < by + 114.0f && o.mx < bx + 114.0f;
                o.hits[i] = inside ? o.leftEdge[i] : 0.0f;
            }
        }
    }
    float sum = 0.0f;
    int first = -1;
    int largest = 0;
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        sum += o.hits[i];
        if (first < 0 && o.hits[i] > 0.0f)
            first = i;
        if (o.hits[i] > o.hits[largest])
            largest = i;
    }
    o.hitSum = sum;
    o.anyHit = first >= 0 ? 1.0f : 0.0f;
    o.firstHit = first >= 0 ? first : 0;
    o.largestHit = first >= 0 ? largest : 0;

    const int k = o.firstHit;
    if (button != o.startMem) {
        o.startMem = button;
        if (button > 0.0f) {
            o.startX = orb.x.data[k];
            o.startY = orb.y.data[k];
        }
    }
    const float recording = state.harvester.recon.stepped > 0.0f ? 1.0f : 0.0f;
    o.dragGate = (recording > 0.0f ? 0.0f : sum) * button;
    if (o.dragGate > 0.0f) {
        // Targets from this press's start: the mouse command may have run before it was taken.
        o.moonTargetX = clampf(o.startX + o.dx, 0.0f, 1430.0f);
        o.moonTargetY = clampf(o.startY + o.dy, 0.0f, 940.0f);
        orb.x.data[k] = o.moonTargetX;
        orb.y.data[k] = o.moonTargetY;
    }
    if (sum == 0.0f && button > 0.0f) {
        orb.rx.data[0] = o.harvTargetX;
        orb.ry.data[0] = o.harvTargetY;
    }
    for (int i = 0; i < TQOrbiterState::kMoons; ++i)
        o.recordFlags[i] = 0.0f;
    o.recordFlags[k] = button * o.anyHit * recording;
}

void TQUniClient::orbiterMoonDisplays() {
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const bool flagged = o.recordFlags[i] != 0.0f;
        const float x = clampf(orb.x.data[i] + (flagged ? o.dx : o.editorOffsetX[i]), 0.0f, 1500.0f);
        const float y = clampf(orb.y.data[i] + (flagged ? o.dy : o.editorOffsetY[i]), 0.0f, 1000.0f);
        const float on = orb.orbons.data[i];
        o.displayX[i] = x + 26.0f;
        o.displayY[i] = y + 30.0f;
        o.displayLabelX[i] = (x + 42.0f) * on;
        o.displayLabelY[i] = (1008.0f - y) * on;
    }
}

void TQUniClient::orbiterLateDisplays() {
    TQOrbiterState& o = orbiter;
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        o.percentDisplay[i] = o.output[i] * 100.0f;
        o.percentDisplayCopy[i] = o.percentDisplay[i];
        o.proximityFrames[i] = std::trunc(64.0f * o.proximity[i] + 64.0f) * 114.0f;
        o.proximityFramesCopy[i] = o.proximityFrames[i];
    }
}

// The harvester's part of the sample-rate set-up: the ring layout and the moon recording step cap.
void TQUniClient::harvesterRateSetup() {
    TQRateDerived& d = rate;
    for (int i = 0; i < 12; ++i) {
        d.harvesterCircleX[i] = 721.5f + 388.5f * std::sin(0.5235988f * (float)i);
        d.harvesterCircleY[i] = 500.0f + 400.0f * std::sin(0.5235988f * (float)i + 1.5707964f);
    }
    d.flightTop = 127.0f;
}
