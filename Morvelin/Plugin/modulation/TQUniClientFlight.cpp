// The flight path: the flight page's commands, its mouse handling and the two halves of its
// control-block work (editing in the orbiter section, playback at the end of the control path).
#include <algorithm>
#include <cmath>

#include "Plugin/modulation/TQModulationCells.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr int kPoints = TQFlightState::kPoints;
// Breakpoint steps per beat at speeds 0, 0.5 and 1, with a repeat for the interpolation.
constexpr float kSpeedSteps[4] = {1.0f, 4.0f, 64.0f, 64.0f};

// A switch counts as on by its stepped value, not by the raw parameter value.
inline bool on(const TQParamRecord& r) { return r.stepped > 0.0f; }

}  // namespace

// The count lives in a float cell. The negated comparison sends zero, negative values and NaN to
// 0, fractions are dropped, and 12 is the ceiling.
int TQUniClient::flightCount() const {
    const float c = state.flight.path.data[0];
    if (!(c > 0.0f))
        return 0;
    return c >= 12.0f ? 12 : (int)c;
}

// A zero-based index with the same NaN handling, capped at 11. It is not limited by the current
// count, so it can point past the last placed breakpoint.
int TQUniClient::flightSelection() const {
    const float s = state.flight.select.data[0];
    if (!(s > 0.0f))
        return 0;
    return s >= 11.0f ? 11 : (int)s;
}

// Stores a parameter or command and applies its immediate effect. Lasting mouse actions are only
// prepared here; flightEditing and flightPlayback complete them in the control blocks.
void TQUniClient::setFlightParameter(int index, float v) {
    TQFlightBlock& fb = state.flight;
    TQFlightState& f = flightPath;
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };
    switch (index) {
    case kParamFlightInit:
        tqSetSwitch(fb.clearPoints, v);
        refresh();
        // Acts only when the switch goes on, so releasing the button leaves the path alone. Count
        // and selection return to 0 together with the positions.
        if (on(fb.clearPoints)) {
            // The editor reads the points and the flight state.
            for (int i = 0; i < kPoints; ++i) {
                tqRelaxedStore(fb.x.data[i], 0.0f);
                tqRelaxedStore(fb.y.data[i], 0.0f);
            }
            tqRelaxedStore(fb.path.data[0], 0.0f);
            fb.speed.data[0] = 0.5f;
            fb.select.data[0] = 0.0f;
        }
        break;
    // This button and the next write the same state cell, one with 0 and the other with 1.
    // Switching either of them off changes nothing.
    case kParamFlightButton:
        tqSetSwitch(fb.flightStateOff, v);
        refresh();
        if (on(fb.flightStateOff))
            tqRelaxedStore(fb.flightState.data[0], 0.0f);
        break;
    case kParamFlightButtonC:
        tqSetSwitch(fb.flightStateOn, v);
        refresh();
        if (on(fb.flightStateOn))
            tqRelaxedStore(fb.flightState.data[0], 1.0f);
        break;
    case kParamFlightAll:
        tqSetSwitch(fb.all, v);
        // Both flags are cleared before one of them receives the knob's button, so changing the
        // mode while the knob is held moves the edit from the selected breakpoint to all, or back,
        // and never leaves both active.
        f.applySelected = 0.0f;
        f.applyAll = 0.0f;
        (on(fb.all) ? f.applyAll : f.applySelected) = f.knobButton;
        break;
    case kParamFlightRand:
        tqSetSwitch(fb.randomizeSpeeds, v);
        refresh();
        flightRandom();
        break;
    case kParamFlightRandC:
        tqSetSwitch(fb.randomizePoints, v);
        refresh();
        flightRandom();
        break;
    case kParamFlightActivate: tqSetSwitch(fb.flightActivate, v); break;
    case kParamHarvRetrigger: {
        TQParamRecord& r = state.bufferModes.harvRetrigger;
        r.value = v;
        r.stepped = v;
        const float t = std::trunc(v);
        // Converting NaN or an out-of-range float to an integer is undefined in C++. NaN becomes
        // 0, and the upper limit is the largest float below 2^31.
        r.step = std::isnan(t) ? 0 : (int32_t)clampf(t, -2147483648.0f, 2147483520.0f);
        break;
    }
    case kCmdFlightMouse:
        recordFor(kCmdFlightMouse)->value = v;
        flightMouse(v);
        break;
    case kCmdFlightSpeedDrag:
        recordFor(kCmdFlightSpeedDrag)->value = v;
        flightKnob(v);
        break;
    case kCmdFlightSelectionDrag:
        recordFor(kCmdFlightSelectionDrag)->value = v;
        flightSelectionDrag(v);
        break;
    default: break;
    }
}

// Speeds while "rand" or "rand c" is on; positions and count while "rand c" is on.
void TQUniClient::flightRandom() {
    TQFlightBlock& fb = state.flight;
    TQFlightState& f = flightPath;
    // Either switch randomizes the speeds. Turning the second one on while the first is on leaves
    // this at 1, so the speeds are not redrawn.
    const float r = (on(fb.randomizeSpeeds) || on(fb.randomizePoints)) ? 1.0f : 0.0f;
    if (r != f.randomMem) {
        f.randomMem = r;
        if (r == 1.0f)
            for (float& value : f.randomSpeeds)
                value = drawRandom();
    }
    if (r == 1.0f)
        for (int i = 0; i < kPoints; ++i)
            fb.speed.data[i] = std::fabs(f.randomSpeeds[i]);

    const float c = on(fb.randomizePoints) ? 1.0f : 0.0f;
    if (c != f.randomCMem) {
        f.randomCMem = c;
        if (c > 0.0f) {
            for (float& value : f.randomX)
                value = drawRandom();
            for (float& value : f.randomY)
                value = drawRandom();
            f.randomCount = drawRandom();
        }
    }
    if (c > 0.0f) {
        for (int i = 0; i < kPoints; ++i) {
            // The sign of the draw is dropped and the result is cut to a whole coordinate: 0.5
            // gives 715 plus the margin.
            tqRelaxedStore(fb.x.data[i], std::trunc(std::fabs(f.randomX[i]) * 1430.0f) + fb.randomMargin);
            tqRelaxedStore(fb.y.data[i], std::trunc(std::fabs(f.randomY[i]) * 950.0f) + fb.randomMargin);
        }
        // A draw of magnitude 0 gives 5 breakpoints, 0.5 gives 8 and 1 gives 11.
        tqRelaxedStore(fb.path.data[0], std::trunc(std::fabs(f.randomCount) * 6.0f + 5.0f));
    }
}

// Command 466 on the editor's thread; the buttons and relative y are already in their cells.
void TQUniClient::flightMouse(float relativeX) {
    TQFlightState& f = flightPath;
    const float button = f.leftButton;
    f.relX = relativeX;
    // Relative coordinates become page coordinates. The vertical axis is flipped, so a relative y
    // of 0.25 lands at 790.5.
    f.mx = 1550.0f * relativeX;
    f.my = 1054.0f * (1.0f - f.relY);
    tqGrabOnPress(button, f.grabMemX, f.grabX, f.mx);
    tqGrabOnPress(button, f.grabMemY, f.grabY, f.my);
    f.dx = f.mx - f.grabX;
    f.dy = f.my - f.grabY;
    // Position for a new breakpoint, kept within the same limits as a dragged one. flightEditing
    // copies it while a placement is in progress.
    f.newX = clampf(f.mx, 49.0f, 1500.0f);
    f.newY = clampf(f.my, 49.0f, 1006.0f);
    // The drag start is recorded by flightPlayback at the press. That method repeats this sum,
    // because the start may change after this call.
    f.targetRawX = f.dragStartX + f.dx;
    f.targetRawY = f.dragStartY + f.dy;
    f.targetX = clampf(f.targetRawX, 49.0f, 1500.0f);
    f.targetY = clampf(f.targetRawY, 49.0f, 1006.0f);
}

// Command 467: the speed knob's vertical drag.
void TQUniClient::flightKnob(float value) {
    TQFlightState& f = flightPath;
    f.knobValue = value;
    // The grab height is taken only when the button goes down, so the drag is measured from the
    // press and the speed does not jump to the pointer.
    if (f.knobButton != f.knobMem) {
        f.knobMem = f.knobButton;
        if (f.knobButton > 0.0f)
            f.knobGrab = f.knobRelY;
    }
    // Positive when the relative y falls below the grab. From 0.8 to 0.4 the delta is 0.4 and the
    // speed step 0.05, which is added to the speed flightEditing stored at the press.
    f.knobDelta = f.knobGrab - f.knobRelY;
    f.knobStep = f.knobDelta * 0.125f;
    f.candidate = f.speedAtPress + f.knobStep;
    f.candidateClamped = clampf(f.candidate, 0.0f, 1.0f);
    f.applySelected = 0.0f;
    f.applyAll = 0.0f;
    (on(state.flight.all) ? f.applyAll : f.applySelected) = f.knobButton;
}

// Command 469: the selection's vertical drag.
void TQUniClient::flightSelectionDrag(float value) {
    TQFlightState& f = flightPath;
    f.selValue = value;
    // Has its own memory, apart from the one in flightEditing, because each method must notice the
    // same press for itself: this one takes the height, the other the selection.
    if (f.selButton != f.selGrabMem) {
        f.selGrabMem = f.selButton;
        if (f.selButton > 0.0f)
            f.selGrab = f.selRelY;
    }
    f.selOffset = f.selGrab - f.selRelY;
    f.selCandidate = f.selOffset + f.selAtPress;
    // Still unlimited here. flightEditing clamps it to the placed breakpoints before using it as
    // an index.
    f.selTrunc = std::trunc(f.selCandidate);
}

// Turns the mouse state into hits, placement, selection and speeds. It works hand in hand with
// flightPlayback, which raises the count for a new breakpoint and moves or deletes the ones found
// here.
void TQUniClient::flightEditing() {
    TQFlightBlock& fb = state.flight;
    TQFlightState& f = flightPath;
    const int count = flightCount();
    const int last = std::max(count - 1, 0);
    const float button = f.leftButton;

    // Only placed breakpoints can be hit.
    for (int i = 0; i < count; ++i) {
        const float x = fb.x.data[i];
        const float y = fb.y.data[i];
        // The hit area reaches 34 to each side but is uneven vertically, from 20 below the stored
        // y to 50 above it in coordinate value.
        const bool inside = x - 34.0f < f.mx && f.mx < x + 34.0f && y - 20.0f < f.my && f.my < y + 50.0f;
        f.hits[i] = inside ? f.enable[i] : 0.0f;
    }
    // Clears the hits of slots beyond the count, which could otherwise survive from before a
    // deletion.
    std::fill(f.hits + count, f.hits + kPoints, 0.0f);
    if (button != f.leftMem) {
        f.leftMem = button;
        if (button > 0.0f) {
            // The hits are frozen at the press, so a drag keeps its breakpoint when the pointer
            // passes over others. Whether the path is full is frozen too: placing the twelfth
            // raises the count to 12, and a live test would then stop that placement.
            for (int i = 0; i < kPoints; ++i)
                f.latched[i] = f.hits[i];
            f.fullAtPress = count >= kPoints;
            f.latchedSummary.forget();
        }
    }
    const TQHitSummary& latched = f.latchedSummary.of(f.latched, kPoints);
    const float sum = latched.sum;
    const int first = latched.first;
    const int largest = latched.largest;
    f.hitSum = sum;

    // A full path takes no new breakpoint.
    f.newPointFlag = (sum == 0.0f && !f.fullAtPress) ? button : 0.0f;
    const bool placeNew = f.prevNewPointFlag > 0.0f;
    // The flight page draws the points and their count: each is stored relaxed.
    if (placeNew) {
        tqRelaxedStore(fb.x.data[last], f.newX);
        tqRelaxedStore(fb.y.data[last], f.newY);
    }
    f.prevNewPointFlag = f.newPointFlag;

    // Without a hit the index falls back to 0, a valid slot but not a pressed one, so its users
    // also test anyHit or hitSum.
    f.firstHit = first >= 0 ? first : 0;
    f.largestHit = first >= 0 ? largest : 0;
    f.anyHit = first >= 0 ? 1.0f : 0.0f;

    // Selection.
    // The editor's point and speed readouts show selectPlusOne and selectedSpeed.
    int select = flightSelection();
    tqRelaxedStore(f.selectPlusOne, (float)select + 1.0f);
    if (f.selButton != f.selButtonMem) {
        f.selButtonMem = f.selButton;
        // The selection at the press is the base of the drag. The target is recomputed at once
        // because flightSelectionDrag may have used the previous base.
        if (f.selButton > 0.0f) {
            f.selAtPress = (float)select;
            f.selTrunc = std::trunc(f.selOffset + (float)select);
        }
    }
    const float candidate = clampf(f.selTrunc, 0.0f, (float)last);
    const float h = f.anyHit * button;
    // A pressed breakpoint wins over the selection drag. The selection is read again so that the
    // speed and marker code below uses the new one.
    if (f.selButton > 0.0f || h > 0.0f) {
        fb.select.data[0] = h > 0.0f ? (float)f.firstHit : candidate;
        select = flightSelection();
    }

    // Speeds.
    tqRelaxedStore(f.selectedSpeed, fb.speed.data[select]);
    if (f.knobButton != f.knobPressMem) {
        f.knobPressMem = f.knobButton;
        if (f.knobButton > 0.0f)
            f.speedAtPress = fb.speed.data[select];
    }
    // Repeats the sum from flightKnob, since speedAtPress may just have been replaced by the speed
    // of the current selection.
    f.candidateClamped = clampf(f.speedAtPress + f.knobStep, 0.0f, 1.0f);
    if (f.applySelected > 0.0f)
        fb.speed.data[select] = f.candidateClamped;
    // Applying to all lags by one block and therefore also runs once after the flag drops.
    if (f.prevApplyAll > 0.0f)
        for (int i = 0; i < kPoints; ++i)
            fb.speed.data[i] = f.candidateClamped;
    f.prevApplyAll = f.applyAll;

    for (int i = 0; i < kPoints; ++i)
        f.marker[i] = i == select ? 34.0f : 0.0f;
    // Comes after the speed edits so that a new breakpoint starts at 0.5 whatever the knob wrote
    // in this block.
    if (placeNew)
        fb.speed.data[last] = 0.5f;
}

// Playback goes first, so the late displays run after this block's orbit positions have been
// written.
void TQUniClient::flightControl() {
    flightPlayback();
    orbiterLateDisplays();
}

// Advances the flight, then applies adding, dragging and deleting. It relies on hitSum, firstHit
// and hits from flightEditing.
void TQUniClient::flightPlayback() {
    TQFlightBlock& fb = state.flight;
    TQFlightState& f = flightPath;
    int count = flightCount();
    const int last = std::max(count - 1, 0);

    // Step length from the speed of the breakpoint being flown.
    const int at = std::clamp((int)f.position, 0, kPoints - 1);
    const float s = fb.speed.data[at];
    // Maps the speed to 0..2: the whole part picks the pair of table entries and the rest blends
    // them. A speed of 0.25 gives 2.5, cut to 2 steps per beat; 0.75 gives 34. At speed 1 the
    // index is 2, which needs the repeated last entry.
    const float u = 2.0f * clampf(std::isnan(s) ? 0.0f : s, 0.0f, 1.0f);
    const int i = std::min((int)u, 2);
    const float stepsPerBeat = std::trunc(kSpeedSteps[i] + (kSpeedSteps[i + 1] - kSpeedSteps[i]) * (u - (float)i));
    const float segment = sysInfo.samplesPerBeat / stepsPerBeat;
    const float glideTime = s == 1.0f ? 1.0f : segment * rate.msPerSample;

    // MIDI glide toward the breakpoint of the last note.
    const int n = std::max(last + 1, 1);
    // Notes beyond the path wrap around: with 5 breakpoints, number 14 selects index 4.
    const int m = (int)std::max(notes.breakpointNumber, 0.0f) % n;
    const float target[2] = {fb.x.data[m], fb.y.data[m]};
    for (int a = 0; a < 2; ++a) {
        if (target[a] != f.glideLast[a]) {
            f.glideLast[a] = target[a];
            tqRelaxedStore(f.glideTarget[a], target[a]);
            // A zero glide time jumps straight to the target, which also avoids dividing by zero
            // remaining blocks.
            if (glideTime == 0.0f) {
                f.glideCurrent[a] = target[a];
            } else {
                f.glideRemaining[a] = glideTime * sysInfo.controlStepsPerMs;
                // The step is signed and later subtracted: going from 100 to 200 in 10 blocks
                // gives -10 per block.
                f.glideStep[a] = (f.glideCurrent[a] - target[a]) / f.glideRemaining[a];
            }
        }
        if (f.glideCurrent[a] != f.glideLast[a]) {
            f.glideCurrent[a] -= f.glideStep[a];
            f.glideRemaining[a] -= 1.0f;
            // Lands exactly on the target, so rounding in the steps cannot keep the glide running.
            if (f.glideRemaining[a] <= 0.0f) {
                f.glideCurrent[a] = f.glideLast[a];
                f.glideStep[a] = 0.0f;
            }
        }
    }
    if (notes.breakpointRequest > 0.0f)
        fb.select.data[0] = (float)m;

    // Adding: the count follows the held button while no breakpoint was pressed.
    const float button = f.leftButton;
    if (f.hitSum == 0.0f) {
        if (button != f.addMem) {
            f.addMem = button;
            if (button > 0.0f)
                f.rememberedCount = (float)count;
        }
        if (button > 0.0f) {
            // Adds to the count remembered at the press rather than to the current one, so holding
            // the button for many blocks still adds one breakpoint.
            tqRelaxedStore(fb.path.data[0], std::min(button + f.rememberedCount, 12.0f));
            count = flightCount();
        }
    } else {
        f.addMem = 0.0f;
    }

    float r = 0.0f;
    switch (state.bufferModes.harvRetrigger.step) {
    case 1: r = sysInfo.transportRunning; break;
    case 2: r = rec.restart; break;
    case 3: r = sysInfo.lastVelocity; break;
    default: break;
    }
    f.position += 32.0f / segment;
    // The negated comparison also catches NaN. Passing the end restarts at 0 and drops the
    // fraction.
    if (f.position >= (float)n || !(f.position >= 0.0f))
        f.position = 0.0f;
    // Checked after the advance, so a retrigger makes this block start exactly at the first
    // breakpoint.
    if (r != f.retriggerMem) {
        f.retriggerMem = r;
        if (r > 0.0f)
            f.position = 0.0f;
    }

    const int i0 = std::min((int)f.position, kPoints - 1);
    // The segment after the last breakpoint leads back to the first, which closes the path: with 4
    // of them, index 3 is followed by 0.
    const int i1 = (i0 + 1) % n;
    if (state.display.midiread.value < 0.5f) {
        const float frac = f.position - (float)(int)f.position;
        f.flownX = fb.x.data[i0] + (fb.x.data[i1] - fb.x.data[i0]) * frac;
        f.flownY = fb.y.data[i0] + (fb.y.data[i1] - fb.y.data[i0]) * frac;
    } else {
        f.flownX = f.glideCurrent[0];
        f.flownY = f.glideCurrent[1];
    }
    // A flight needs at least two breakpoints. Subtracting 49, the lowest page coordinate, makes
    // the orbit position start at 0.
    if (last > 0 && on(fb.flightActivate)) {
        tqRelaxedStore(state.orbit.rx.data[0], f.flownX - 49.0f);
        tqRelaxedStore(state.orbit.ry.data[0], f.flownY - 49.0f);
    }

    const int select = flightSelection();
    for (int k = 0; k < kPoints; ++k)
        f.marker2[k] = k == select ? 199.0f : 101.0f;

    // Dragging the pressed breakpoint.
    const int k = f.firstHit;
    // Takes the start from the breakpoint flightEditing found for this press. The target is then
    // recomputed, so a start of 300 with a pointer offset of 40 gives 340.
    if (button != f.dragMem) {
        f.dragMem = button;
        if (button > 0.0f) {
            f.dragStartX = fb.x.data[k];
            f.dragStartY = fb.y.data[k];
        }
    }
    f.targetRawX = f.dragStartX + f.dx;
    f.targetRawY = f.dragStartY + f.dy;
    f.targetX = clampf(f.targetRawX, 49.0f, 1500.0f);
    f.targetY = clampf(f.targetRawY, 49.0f, 1006.0f);
    // Without a hit the index is 0 by default, so this test keeps a press on empty space from
    // moving the first breakpoint.
    if (f.hitSum * button > 0.0f) {
        tqRelaxedStore(fb.x.data[k], f.targetX);
        tqRelaxedStore(fb.y.data[k], f.targetY);
    }
    f.draggedX = fb.x.data[k];
    f.draggedY = fb.y.data[k];

    // Deleting with the right button.
    const float right = f.rightButton;
    // Like the left button, the right one freezes the hits at its press, so moving the pointer
    // while it is held does not mark further breakpoints.
    if (right != f.rightMem) {
        f.rightMem = right;
        if (right > 0.0f)
            for (int j = 0; j < kPoints; ++j)
                f.deleteSet[j] = f.hits[j];
    }
    float deleteSum = 0.0f;
    for (float v : f.deleteSet)
        deleteSum += v;
    f.deleteSum = deleteSum;
    const float d = deleteSum * right;
    f.deleteGate = d;
    if (d != f.deleteMem) {
        f.deleteMem = d;
        // The count and index are fixed once per press. When several breakpoints overlap, only the
        // one with the lowest index is deleted.
        if (d > 0.0f) {
            f.countBefore = (float)count;
            f.countAfter = (float)std::max(count - 1, 0);
            f.deletedIndex = 0;
            for (int j = 0; j < kPoints; ++j)
                if (f.deleteSet[j] > 0.0f) {
                    f.deletedIndex = j;
                    break;
                }
        }
    }
    // Compares with the previous block, so holding the right button removes one breakpoint instead
    // of one per block.
    if (d > f.deletePrev) {
        tqRelaxedStore(fb.path.data[0], f.countAfter);
        for (int j = 0; j < kPoints; ++j) {
            const int src = std::min(f.deletedIndex + j + 1, kPoints - 1);
            const int dst = std::max(src - 1, 0);
            tqRelaxedStore(fb.x.data[dst], fb.x.data[src]);
            tqRelaxedStore(fb.y.data[dst], fb.y.data[src]);
            fb.speed.data[dst] = fb.speed.data[src];
        }
    }
    f.deletePrev = d;
}
