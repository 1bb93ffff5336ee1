// The orbiter field: moon switches, harvester parameters, the ring layout, the field's mouse
// command and the orbiter section of the control block.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"
#include "Plugin/modulation/TQModulationCells.h"
#include "Plugin/state/TQEngineVectors.h"
#include "Plugin/editor/TQUniClientEditor.h"

namespace {

constexpr float kInvWidth = 1.0f / 1450.0f;
constexpr float kInvHeight = 1.0f / 958.0f;
// These two turn a harvester position back into a parameter value. Positions stop at 1450 and 958,
// so the values sent stay below 1: about 0.935 and 0.909.
constexpr float kInvFieldWidth = 1.0f / 1550.0f;
constexpr float kInvFieldHeight = 1.0f / 1054.0f;
// The smallest normal float; orbiterProximity takes a squared distance below it as 0.
constexpr float kSmallest = 1.17549435e-38f;
#if defined(__SSE2__)
constexpr int kMoons = TQOrbiterState::kMoons;
static_assert(kMoons % 4 == 0);

// clampf(v, lo, hi), NaN included: std::max(v, lo) is _mm_max_ps(lo, v), std::min(x, hi) is _mm_min_ps(hi, x).
inline __m128 clamp4(__m128 v, float lo, float hi) {
    // The operand order matters: both instructions return their second operand when one is NaN, so
    // a NaN in v comes through and the caller has to deal with it.
    return _mm_min_ps(_mm_set1_ps(hi), _mm_max_ps(_mm_set1_ps(lo), v));
}
#endif

}  // namespace

void TQUniClient::setOrbiterParameter(int index, float v) {
    TQOrbiterState& o = orbiter;
    TQOrbitBlock& orb = state.orbit;
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };
    // A moon switch works as a toggle. Its rising edge captures whether the moon was on, and while
    // the switch is up the opposite is written: a moon at 1 goes to 0, and the next press brings
    // it back to 1.
    if (index >= kParamHarvDensOnOff && index <= kParamHarvDelayOnOff) {
        tqSetSwitch(state.harvester.switches[index - kParamHarvDensOnOff], v);
        refresh();
        // One changed switch refreshes the whole set. Without a new edge the capture stays as it
        // was, so this repeats the same result and does not flip other moons again.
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
        // A released switch writes nothing, so the moon keeps the state its press gave it.
        for (int i = 0; i < TQOrbiterState::kMoons; ++i)
            if (o.switches[i] > 0.0f)
                tqRelaxedStore(orb.orbons.data[i], o.captureInv[i]);
        return;
    }
    switch (index) {
    case kParamHarvX: {
        state.display.harvX.value = v;
        // The same scale as the mouse's x in orbiterFieldMouse; what lies beyond the field's limit
        // is held at its edge.
        const float x = TQOrbiterState::kFieldWidth * v;
        tqRelaxedStore(orb.rx.data[0], clampf(x, 0.0f, 1450.0f));
        o.harvXEditor = orb.rx.data[0];
        break;
    }
    case kParamHarvY: {
        state.display.harvY.value = v;
        const float y = TQOrbiterState::kFieldHeight * v;
        tqRelaxedStore(orb.ry.data[0], clampf(y, 0.0f, 958.0f));
        break;
    }
    case kParamRadius:
        orb.radius.value = v;
        o.radius = v;
        o.radiusInv = 1.0f - v;
        // K and R always add up to 1, so a moon right on the harvester gives 1 at any radius. At v
        // = 1 both are 0.5 and the value crosses 0 at distance 0.5; at v = 0 they are 0.8 and 0.2
        // and it crosses 0 at distance 0.2. For v in 0..1 the divisor R stays at or above 0.2.
        o.radiusK = 0.5f + 0.3f * o.radiusInv;
        o.radiusR = 0.5f - 0.3f * o.radiusInv;
        o.radiusRInv = 1.0f / o.radiusR;
        tqRelaxedStore(o.radiusEditor, v);
        break;
    case kParamOrbitInit: {
        TQParamRecord& r = state.harvester.orbitInit;
        tqSetSwitch(r, v);
        refresh();
        // Acts on the switch being on, not on its release. The ring comes from harvesterRateSetup,
        // which must have run first. Recorded loops are left alone, so a moon with a loop goes on
        // moving around its new place.
        if (r.step > 0) {
            for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
                tqRelaxedStore(orb.x.data[i], rate.harvesterCircleX[i]);
                tqRelaxedStore(orb.y.data[i], rate.harvesterCircleY[i]);
                tqRelaxedStore(orb.orbons.data[i], 1.0f);
            }
            tqRelaxedStore(orb.rx.data[0], 726.0f);
            tqRelaxedStore(orb.ry.data[0], 500.0f);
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
    // Prepares pointer, drag and targets, but moves nothing itself: orbiterFieldControl decides in
    // the control block whether a moon or the harvester follows the drag.
    TQOrbiterState& o = orbiter;
    TQOrbitBlock& orb = state.orbit;
    const float button = o.mouseButton;
    o.relX = relativeX;
    o.relXCopy = relativeX;
    o.mx = TQOrbiterState::kFieldWidth * relativeX;
    // The mouse cell counts y from the top while the field counts it from the bottom, so 0.25
    // becomes 0.75 of the height.
    o.relYInv = 1.0f - o.mouseRelY;
    o.my = TQOrbiterState::kFieldHeight * o.relYInv;

    tqGrabOnPress(button, o.grabMemX, o.grabX, o.mx);
    tqGrabOnPress(button, o.grabMemY, o.grabY, o.my);
    // Drags are distances from the grab point, so what is dragged keeps its place under the
    // pointer instead of jumping to it.
    o.dx = o.mx - o.grabX;
    o.dy = o.my - o.grabY;

    // Only the left side of the hit test; orbiterFieldControl adds the other three sides when it
    // sees the press. With the button up every entry is 0.
    for (int i = 0; i < TQOrbiterState::kMoons; ++i)
        o.leftEdge[i] = orb.x.data[i] < o.mx ? button : 0.0f;

    o.moonTargetX = clampf(o.startX + o.dx, 0.0f, 1430.0f);
    o.moonTargetY = clampf(o.startY + o.dy, 0.0f, 940.0f);

    // The harvester's start is taken at each press, also at one that lands on a moon, since the
    // hits are not known here. The release edge only updates the memory.
    if (button != o.harvStartMem) {
        o.harvStartMem = button;
        if (button > 0.0f) {
            o.harvStartX = orb.rx.data[0];
            o.harvStartY = orb.ry.data[0];
        }
    }
    o.harvTargetRawX = o.harvStartX + o.dx;
    o.harvTargetRawY = o.harvStartY + o.dy;
    // The raw target keeps the unclamped sum, so a pointer that went past the edge has to come
    // back before the harvester leaves it.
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
    // Edits are opened before the first value is sent and closed at release, so the host sees one
    // drag as a single gesture. After the release no further position is sent.
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
    // The audio thread moves the harvester meanwhile.
    o.feedbackX = tqRelaxedLoad(orb.rx.data[0]) * kInvFieldWidth;
    o.feedbackY = tqRelaxedLoad(orb.ry.data[0]) * kInvFieldHeight;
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
    // Each axis has its own memory of the last value sent, so a purely horizontal drag sends no
    // "Harv Y" and a resting pointer sends nothing.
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
    // The order matters. Proximity comes first, so it uses the moon offsets and dragged positions
    // of the block before. The field control must precede moonMotion, which needs its hit and
    // recording flags, and the displays need the same flags. The harvester values are written
    // last, for the matrix.
    TQOrbiterState& o = orbiter;
    const float* on = state.orbit.orbons.data;
    orbiterProximity();
    flightEditing();
#if defined(__SSE2__)
    {
        const __m128 half = _mm_set1_ps(0.5f);
        for (int i = 0; i < kMoons; i += 4) {
            // Maps -1..1 to 0..1, so -0.5 shows as 0.25. A moon that is off shows 0.5, the same as
            // a proximity of 0.
            const __m128 shown = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(o.proximity + i), half), half);
            const __m128 d = tqSelect4(tqNonZero4(on + i), shown, half);
            // The editor's meters read the displayed cells: one relaxed store each.
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, d);
            for (int k = 0; k < 4; ++k)
                tqRelaxedStore(o.proximityDisplay[i + k], lanes[k]);
            _mm_storeu_ps(o.proximityDisplayCopy + i, d);
        }
    }
#else
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const float shown = on[i] != 0.0f ? o.proximity[i] * 0.5f + 0.5f : 0.5f;
        tqRelaxedStore(o.proximityDisplay[i], shown);
        o.proximityDisplayCopy[i] = shown;
    }
#endif
    orbiterFieldControl();
    moonMotion();
    orbiterMoonDisplays();
#if defined(__SSE2__)
    for (int i = 0; i < kMoons; i += 4) {
        // A moon that is off gives the matrix 0, although its output cell holds the layout value
        // that the percent readout shows.
        const __m128 h = _mm_and_ps(tqNonZero4(on + i), _mm_loadu_ps(o.output + i));
        _mm_storeu_ps(o.harvesterValues + i, h);
        _mm_storeu_ps(matrix.harvester + i, h);
    }
#else
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        o.harvesterValues[i] = on[i] != 0.0f ? o.output[i] : 0.0f;
        matrix.harvester[i] = o.harvesterValues[i];
    }
#endif
}

void TQUniClient::orbiterProximity() {
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
    // Positions are scaled to 0..1 on both axes before the distance is taken, so the reach is
    // round in the scaled field, not in its own units.
    const float hx = orb.rx.data[0] * kInvWidth;
    const float hy = orb.ry.data[0] * kInvHeight;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < kMoons; i += 4) {
        // The loop offset counts only for a moon with a stored loop length above 0; the others
        // stand at their own position.
        const __m128 moving = _mm_cmpgt_ps(_mm_loadu_ps(orb.maxx.data + i), zero);
        const __m128 px =
            clamp4(_mm_add_ps(_mm_loadu_ps(orb.x.data + i), _mm_and_ps(moving, _mm_loadu_ps(moons.offsetX + i))), 0.0f,
                   1450.0f);
        const __m128 py =
            clamp4(_mm_add_ps(_mm_loadu_ps(orb.y.data + i), _mm_and_ps(moving, _mm_loadu_ps(moons.offsetY + i))), 0.0f,
                   958.0f);
        const __m128 dx = _mm_sub_ps(_mm_mul_ps(px, _mm_set1_ps(kInvWidth)), _mm_set1_ps(hx));
        const __m128 dy = _mm_sub_ps(_mm_mul_ps(py, _mm_set1_ps(kInvHeight)), _mm_set1_ps(hy));
        const __m128 sq = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        // Squared distances below the smallest normal float become 0. A NaN fails this comparison
        // and travels on to the check below.
        const __m128 d = _mm_andnot_ps(_mm_cmplt_ps(sq, _mm_set1_ps(kSmallest)), _mm_sqrt_ps(sq));
        const __m128 near = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(d, _mm_set1_ps(o.radiusK)));
        // Example: a moon 290 to the side of the harvester is at distance 0.2. With the radius at
        // 1 this gives (1 - 0.7) / 0.5 = 0.6, with the radius at 0 about 0.
        const __m128 p = clamp4(_mm_mul_ps(near, _mm_set1_ps(o.radiusRInv)), -1.0f, 1.0f);
        // A NaN compares as unordered with itself and is turned into 0, so it reaches neither the
        // rings nor the matrix.
        const __m128 prox = _mm_and_ps(_mm_cmpord_ps(p, p), p);
        tqPublishChanged4(o.proximity + i, o.proximityShown + i, prox);
        _mm_storeu_ps(o.output + i, tqSelect4(tqNonZero4(orb.orbons.data + i), prox, _mm_loadu_ps(orb.layout + i)));
    }
#else
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const bool moving = orb.maxx.data[i] > 0.0f;
        const float px = clampf(orb.x.data[i] + (moving ? moons.offsetX[i] : 0.0f), 0.0f, 1450.0f);
        const float py = clampf(orb.y.data[i] + (moving ? moons.offsetY[i] : 0.0f), 0.0f, 958.0f);
        const float dx = px * kInvWidth - hx;
        const float dy = py * kInvHeight - hy;
        const float sq = dx * dx + dy * dy;
        const float d = sq < kSmallest ? 0.0f : std::sqrt(sq);
        const float p = clampf((1.0f - (d + o.radiusK)) * o.radiusRInv, -1.0f, 1.0f);
        const float prox = std::isnan(p) ? 0.0f : p;
        tqRelaxedStore(o.proximity[i], prox);  // the moons' rings read it
        o.output[i] = orb.orbons.data[i] != 0.0f ? prox : orb.layout[i];
    }
#endif
}

// Hits are latched at the press and kept until the next one, so a moon stays held when the pointer
// outruns it and other moons passed over are not picked up. They are not cleared at release, which
// is why each use below also involves the button.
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
                // With leftEdge this makes an open square of 114: a moon at (100, 200) is hit for
                // x between 100 and 214 and y between 200 and 314, the borders excluded.
                const bool inside = by < o.my && o.my < by + 114.0f && o.mx < bx + 114.0f;
                o.hits[i] = inside ? o.leftEdge[i] : 0.0f;
            }
            // The summary is kept between presses, so it has to be dropped once the hits are
            // rewritten or the drag would go to the moon of the press before.
            o.hitsSummary.forget();
        }
    }
    const TQHitSummary& hits = o.hitsSummary.of(o.hits, TQOrbiterState::kMoons);
    const float sum = hits.sum;
    const int first = hits.first;
    const int largest = hits.largest;
    o.hitSum = sum;
    o.anyHit = first >= 0 ? 1.0f : 0.0f;
    // Index 0 stands in when nothing was hit, so that it can always be used as an index; anyHit
    // tells this apart from a hit on moon 0.
    o.firstHit = first >= 0 ? first : 0;
    o.largestHit = first >= 0 ? largest : 0;

    const int k = o.firstHit;
    // Has to follow the hit test, since the start belongs to the moon just found. Where moons
    // overlap, only the first one hit is dragged.
    if (button != o.startMem) {
        o.startMem = button;
        if (button > 0.0f) {
            o.startX = orb.x.data[k];
            o.startY = orb.y.data[k];
        }
    }
    const float recording = state.harvester.recon.stepped > 0.0f ? 1.0f : 0.0f;
    // While recording the gate is 0: the moon's own position stays and moonMotion stores the drag
    // as offsets from it.
    o.dragGate = (recording > 0.0f ? 0.0f : sum) * button;
    if (o.dragGate > 0.0f) {
        // Targets from this press's start: the mouse command may have run before it was taken.
        o.moonTargetX = clampf(o.startX + o.dx, 0.0f, 1430.0f);
        o.moonTargetY = clampf(o.startY + o.dy, 0.0f, 940.0f);
        // The editor's moon labels read the positions.
        tqRelaxedStore(orb.x.data[k], o.moonTargetX);
        tqRelaxedStore(orb.y.data[k], o.moonTargetY);
    }
    // A press that missed the moons drags the harvester. This asks for the hit sum and not the
    // drag gate, which is 0 during a recording too and would let the harvester follow a moon being
    // recorded.
    if (sum == 0.0f && button > 0.0f) {
        tqRelaxedStore(orb.rx.data[0], o.harvTargetX);
        tqRelaxedStore(orb.ry.data[0], o.harvTargetY);
    }
    for (int i = 0; i < TQOrbiterState::kMoons; ++i)
        o.recordFlags[i] = 0.0f;
    // At most one moon is flagged. The others were cleared first because the hit moon can differ
    // from the last press's.
    o.recordFlags[k] = button * o.anyHit * recording;
}

void TQUniClient::orbiterMoonDisplays() {
    TQOrbiterState& o = orbiter;
    const TQOrbitBlock& orb = state.orbit;
#if defined(__SSE2__)
    for (int i = 0; i < kMoons; i += 4) {
        // A recorded moon's stored position stands still during the drag, so the live drag is
        // added to let it follow the pointer on screen.
        const __m128 flagged = tqNonZero4(o.recordFlags + i);
        const __m128 x = clamp4(_mm_add_ps(_mm_loadu_ps(orb.x.data + i),
                                           tqSelect4(flagged, _mm_set1_ps(o.dx), _mm_loadu_ps(o.editorOffsetX + i))),
                                0.0f, 1500.0f);
        const __m128 y = clamp4(_mm_add_ps(_mm_loadu_ps(orb.y.data + i),
                                           tqSelect4(flagged, _mm_set1_ps(o.dy), _mm_loadu_ps(o.editorOffsetY + i))),
                                0.0f, 1000.0f);
        const __m128 on = _mm_loadu_ps(orb.orbons.data + i);
        tqPublishChanged4(o.displayX + i, o.shownX + i, _mm_add_ps(x, _mm_set1_ps(26.0f)));
        tqPublishChanged4(o.displayY + i, o.shownY + i, _mm_add_ps(y, _mm_set1_ps(30.0f)));
        // Multiplying by the on cell sends the label of a moon that is off to 0, 0.
        tqPublishChanged4(o.displayLabelX + i, o.shownLabelX + i, _mm_mul_ps(_mm_add_ps(x, _mm_set1_ps(42.0f)), on));
        // The label's y runs the other way from the moon's: at y = 500 the moon is shown at 530
        // and its label at 508.
        tqPublishChanged4(o.displayLabelY + i, o.shownLabelY + i, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1008.0f), y), on));
    }
#else
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const bool flagged = o.recordFlags[i] != 0.0f;
        const float x = clampf(orb.x.data[i] + (flagged ? o.dx : o.editorOffsetX[i]), 0.0f, 1500.0f);
        const float y = clampf(orb.y.data[i] + (flagged ? o.dy : o.editorOffsetY[i]), 0.0f, 1000.0f);
        const float on = orb.orbons.data[i];
        tqRelaxedStore(o.displayX[i], x + 26.0f);
        tqRelaxedStore(o.displayY[i], y + 30.0f);
        tqRelaxedStore(o.displayLabelX[i], (x + 42.0f) * on);
        tqRelaxedStore(o.displayLabelY[i], (1008.0f - y) * on);
    }
#endif
}

void TQUniClient::orbiterLateDisplays() {
    TQOrbiterState& o = orbiter;
#if defined(__SSE2__)
    const __m128 hundred = _mm_set1_ps(100.0f), frames = _mm_set1_ps(64.0f), frame = _mm_set1_ps(114.0f);
    for (int i = 0; i < kMoons; i += 4) {
        // Taken from the output, so a moon that is off reads its layout value times 100, while the
        // frames below follow its proximity.
        const __m128 percent = _mm_mul_ps(_mm_loadu_ps(o.output + i), hundred);
        // The orbit page's readouts load these cells.
        tqRelaxedStore4(o.percentDisplay + i, percent);
        _mm_storeu_ps(o.percentDisplayCopy + i, percent);
        const __m128 at = _mm_add_ps(_mm_mul_ps(frames, _mm_loadu_ps(o.proximity + i)), frames);
        // Proximity -1, 0 and 1 give steps 0, 64 and 128, hence 0, 7296 and 14592. Truncating
        // before the multiplication keeps the result a whole multiple of 114.
        const __m128 f = _mm_mul_ps(tqTrunc4(at), frame);
        _mm_storeu_ps(o.proximityFrames + i, f);
        tqRelaxedStore4(o.proximityFramesCopy + i, f);
    }
#else
    for (int i = 0; i < TQOrbiterState::kMoons; ++i) {
        const float percent = o.output[i] * 100.0f;
        tqRelaxedStore(o.percentDisplay[i], percent);
        o.percentDisplayCopy[i] = percent;
        o.proximityFrames[i] = std::trunc(64.0f * o.proximity[i] + 64.0f) * 114.0f;
        tqRelaxedStore(o.proximityFramesCopy[i], o.proximityFrames[i]);
    }
#endif
}

// The harvester's part of the sample-rate set-up: the ring layout and the moon recording step cap.
void TQUniClient::harvesterRateSetup() {
    TQRateDerived& d = rate;
    for (int i = 0; i < 12; ++i) {
        // The moons stand 30 degrees apart on an ellipse around (721.5, 500), the second sine
        // being shifted by a quarter turn to act as a cosine. Moon 0 lands at about (721.5, 900),
        // moon 3 at (1110, 500) and moon 6 at (721.5, 100).
        d.harvesterCircleX[i] = 721.5f + 388.5f * std::sin(0.5235988f * (float)i);
        d.harvesterCircleY[i] = 500.0f + 400.0f * std::sin(0.5235988f * (float)i + 1.5707964f);
    }
    // The last of a moon's 128 recording steps. moonMotion relies on it to stay out of the next
    // moon's steps, so it must be set before anything is recorded.
    d.flightTop = 127.0f;
}
