// The page displays and the animated decorations of the editor's refresh.
#include "Plugin/editor/TQUniClientEditorRefreshPages.h"

#include <algorithm>
#include <cmath>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/state/TQUniClientTables.h"
#include "foundation/TQRelaxed.h"

namespace {

using G = TQUniClientGuiState;

constexpr float kPi = 3.141593f;

// 1 / period, 0 for a period that is not above 0 (no read-out of infinity).
float reciprocal(float period) { return period > 0.0f ? 1.0f / period : 0.0f; }

// An index cell as an integer when it lies in 0..n-1, else -1.
int indexIn(float v, int n) {
    // The test comes before the cast, since casting a float outside the integer's range is
    // undefined, and it is negated so that NaN fails too. With n = 16, 15.7 gives 15 while 16 and
    // -0.5 give -1.
    if (!(v >= 0.0f && v < static_cast<float>(n)))
        return -1;
    return static_cast<int>(v);
}

// A switch: 1 when the value is at least one half.
float switchOf(const TQParamRecord* r) { return r && r->value >= 0.5f ? 1.0f : 0.0f; }

// The audio thread's rings (read one relaxed load per cell).
void markers(const float* a, TQPolyCells<16>& view) {
    for (int i = 0; i < 16; ++i) {
        // Loaded once, so that position and width come from the same value even if the audio
        // thread writes in between. The position snaps down to a multiple of 4: 331.6 becomes 328.
        // A cell at 0 or below gets width 0 and is not seen.
        const float x = tqRelaxedLoad(a[i]);
        view.x[i] = 4.0f * std::trunc(std::trunc(x) * 0.25f);
        view.width[i] = x > 0.0f ? 18.0f : 0.0f;
    }
}

// Places the grain window on a strip of 332 columns that stands for the whole recording, then
// derives a fade, a phase and a colour for each column and writes the curve of the selected shape.
// With a recording of 1000, a start of 250 and a length of 500, the window starts at column 83, is
// 166 wide and ends at 249.
void grainWindow(const TQPageDisplayInputs& in, G& g) {
    const float R = in.recordingLength;
    // Unless both lengths are above 0 the window collapses to 0, and r and share become 1, which
    // keeps the divisions below away from 0.
    const bool known = R > 0.0f && in.grainLength > 0.0f;
    const float r = known ? R : 1.0f;
    g.windowStartColumn = known ? in.grainStart / r * 332.0f : 0.0f;
    g.windowLengthColumns = known ? in.grainLength / r * 332.0f : 0.0f;
    g.windowEndColumn = g.windowStartColumn + g.windowLengthColumns;
    g.windowFadeColumns = known ? in.grainFade / r * 332.0f : 0.0f;
    const float share = known ? in.grainLength / R : 1.0f;
    // The added 1 keeps the divisor above 0 when there is no fade. The change then takes a single
    // column: in the example above column 249 has fade 0 and column 250 has fade 1.
    const float fadeSpan = g.windowFadeColumns + 1.0f;
    for (int i = 0; i < G::kWindowColumns; ++i) {
        const float n = in.columnIndex ? in.columnIndex[i] : static_cast<float>(i);
        const float fade = clampf((n - g.windowEndColumn) / fadeSpan, 0.0f, 1.0f);
        g.windowFade[i] = fade;
        // The phase runs from 0 at the window's start to 1 at its end; the factor is 1 / 332. In
        // the example column 166 gives 83 / 332 / 0.5 = 0.5. It is not clamped, so columns before
        // the start get a negative phase.
        g.windowPhase[i] = known ? (n - g.windowStartColumn) * 0.00301204808f / share : 0.0f;
    }
    // Up to the window's end the fade is 0 and the base colour stays; past it the colour moves to
    // the column's target, channel by channel.
    for (int c = 0; c < 3; ++c) {
        const float c0 = g.windowColourBase[c];
        for (int i = 0; i < G::kWindowColumns; ++i)
            g.windowColours[c][i] = c0 + (g.windowColourTarget[i] - c0) * g.windowFade[i];
    }
    // A shape without a number in range or without an array ends here; the columns, phases and
    // colours above are already up to date by then.
    const int s = in.windowShape;
    if (s < 0 || s >= G::kWindowShapes || !in.windowShapeArrays[s])
        return;
    float* out = in.windowShapeArrays[s];
    // The smaller of the two sizes, as the loop reads windowPhase and writes an array whose length
    // the caller gives.
    const int n = std::min(in.windowShapeColumns, G::kWindowColumns);
    for (int i = 0; i < n; ++i)  // read by the audio thread's window view
        tqRelaxedStore(out[i], tqWindowShapeValue(s, g.windowPhase[i], g.windowConstants, g.twoPi));
}

void waveformColumns(const TQPageDisplayInputs& in, G& g) {
    const int n = std::clamp(in.waveformCount, 0, G::kWindowColumns);
    const float H = g.waveformHalfHeight;
    TQPolyCells<G::kWindowColumns>& v = g.waveformColumns;
    v.count = static_cast<float>(n);
    // The sampled values are the audio thread's, the positions it samples at are read by it.
    for (int i = 0; i < n; ++i) {
        // The clamp keeps a column inside the display. With a half height of 50, a value of 0.5
        // gives y = 25 and height 50, centred on the middle line at 50; the minimum height of 2
        // keeps a thin line where the value is 0.
        const float a = clampf(tqRelaxedLoad(in.waveform[i]), -1.0f, 1.0f);
        v.y[i] = H - H * a;
        v.height[i] = std::max(2.0f * H * a, 2.0f);
    }
    // The positions scale with the recording's length, so they are written again at each refresh
    // and follow a change of length.
    if (in.waveformPositions && in.waveformSource)
        for (int i = 0; i < n; ++i)
            tqRelaxedStore(in.waveformPositions[i], tqRelaxedLoad(in.waveformSource[i]) * in.recordingLength);
}

// Fills twelve line segments, where x and y hold one end and width and height hold the other end,
// not a size. MIDI reading with a drive above 0 puts all twelve on the line from the target to the
// orbit point. MIDI reading without a drive parks them as zero-length lines at their rest places.
// Otherwise segment i joins path point i to the next one.
void flightPath(const TQPageDisplayInputs& in, G& g) {
    const float L = in.flightPathLength;
    const bool midi = in.midiRead > 0;
    g.flightActive = in.flightDrive > 0.0f ? 1.0f : 0.0f;
    g.flightFlying = midi ? g.flightActive : 0.0f;
    float px[12], py[12];
    for (int i = 0; i < 12; ++i) {
        g.flightInPath[i] = g.flightOrder[i] < L ? 1.0f : 0.0f;
        g.flightGates[i] = midi ? 0.0f : g.flightInPath[i];
        // An entry outside the path keeps index 0, so the last segment runs back to point 0. With
        // a path length of 4 and flightOrder counting from 0, segment 3 ends at entry 4, which
        // reads flightX[0] and flightY[0].
        int p = 0;
        // The clamp keeps the index within the twelve flight points whatever pathOrder holds.
        if (g.flightInPath[i] != 0.0f)
            p = std::clamp(static_cast<int>(tqRelaxedLoad(in.pathOrder[i])), 0, 11);
        px[i] = tqRelaxedLoad(in.flightX[p]);
        py[i] = 1054.0f - tqRelaxedLoad(in.flightY[p]);
    }
    TQPolyCells<12>& v = g.flightPath;
    for (int i = 0; i < 12; ++i) {
        // The wrap lets a path of all twelve points close as well: segment 11 ends at entry 0.
        const int next = (i + 1) % 12;
        if (g.flightFlying > 0.0f) {
            v.x[i] = in.flightTargetX;
            v.y[i] = 1054.0f - in.flightTargetY;
            v.width[i] = in.orbitX + 49.0f;
            // Equals 1054 - (orbitY + 49), so the orbit point is shifted by 49 on both axes before
            // y is flipped.
            v.height[i] = 1005.0f - in.orbitY;
        } else if (g.flightGates[i] == 0.0f) {
            v.x[i] = v.width[i] = g.flightRestX[i];
            v.y[i] = v.height[i] = g.flightRestY[i];
        } else {
            v.x[i] = px[next];
            v.y[i] = py[next];
            v.width[i] = px[i];
            v.height[i] = py[i];
        }
    }
}

void moons(const TQPageDisplayInputs& in, G& g) {
    for (int i = 0; i < 12; ++i) {
        const float on = tqRelaxedLoad(in.moonOn[i]);
        // Multiplying by the switch sends the label of a moon that is off to 0, 0; the rings and
        // images below vanish by their size instead.
        g.moonLabels.x[i] = (tqRelaxedLoad(in.moonX[i]) + 50.0f) * on;
        g.moonLabels.y[i] = (1000.0f - tqRelaxedLoad(in.moonY[i])) * on;
        g.moonRings.height[i] = tqRelaxedLoad(in.moonActive[i]) > 0.0f ? on * 34.0f : 0.0f;
        const float s = g.moonRadiusFactors[i];
        // The inset centres the smaller circle in the large one: x comes down to 83 + 83 * s *
        // sin. With s = 0.5 and twoPi at 2 pi, phase 0 gives the point 83, 124.5 and phase 0.25
        // gives 124.5, 83, so the dot starts at the bottom and moves to the right.
        const float e = 83.0f - 83.0f * s;
        const float phase = tqRelaxedLoad(in.moonPhase[i]);
        g.moonPhaseDots.x[i] = (std::sin(g.twoPi * phase) + 1.0f) * 83.0f * s + e;
        g.moonPhaseDots.y[i] = 83.0f * s * (std::sin(g.twoPi * (phase + 0.25f)) + 1.0f) + e;
        g.moonImageX[i] = tqRelaxedLoad(in.moonX[i]);
        g.moonImageY[i] = 940.0f - tqRelaxedLoad(in.moonY[i]);
        g.moonImageWidth[i] = on * 50.0f;
        g.moonImageWidthWide[i] = on * 114.0f;
        g.moonButtonFrames[i] = on * 50.0f;
    }
}

// Cell values count destinations from 1, and 0 means none, which hides the icon by height. Each
// destination takes 68 pixels of the sprite, two rows of 34, and this view shows the second:
// destination 1 reads from 34, destination 2 from 102.
void destinationRow(const float* m, TQPolyCells<12>& view) {
    for (int i = 0; i < 12; ++i) {
        view.height[i] = tqRelaxedLoad(m[i]) > 0.0f ? 34.0f : 0.0f;
        view.spriteY[i] = 68.0f * std::max(tqRelaxedLoad(m[i]) - 1.0f, 0.0f) + 34.0f;
    }
}

void modulationSlots(const TQPageDisplayInputs& in, G& g) {
    const float* a1 = in.modAssign[0];
    const float* a2 = in.modAssign[1];
    const float* a3 = in.modAssign[2];
    for (int i = 0; i < 12; ++i) {
        const float source = in.slotSource[i];
        // A slot's ordinary controls give way once its destination cells are in use: the first
        // list hides the source icon, the second the level and the third the read-out.
        g.sourceIcons.width[i] = tqRelaxedLoad(a1[i]) <= 0.0f ? 50.0f : 0.0f;
        g.sourceIcons.spriteY[i] = 50.0f * source;
        // A full level sits at y = 0 and a level of 0 at 144, as screen y grows downward.
        g.slotLevels.y[i] = (1.0f - tqRelaxedLoad(in.slotLevel[i])) * 144.0f;
        g.slotLevels.height[i] = tqRelaxedLoad(a2[i]) <= 0.0f ? 34.0f : 0.0f;
        g.slotLevels.spriteY[i] = source == 0.0f ? 34.0f : 0.0f;
        g.emptySlots.height[i] = source == 0.0f ? 264.0f : 0.0f;
        g.sourceReadouts[i] = tqRelaxedLoad(a3[i]) <= 0.0f ? in.sourceReadout[i] : 0.0f;
    }
    destinationRow(a1, g.destinationIcons1);
    destinationRow(a2, g.destinationIcons2);
    destinationRow(a3, g.destinationIcons3);
    const float selected = in.selectedDestination;
    for (int r = 0; r < 3; ++r) {
        const float* m = in.modAssign[r];
        TQPolyCells<12>& view = g.highlightedIcons[r];
        for (int i = 0; i < 12; ++i) {
            // With no destination selected, all icons use the second row; otherwise only those
            // that match do. For destination 3 the sprite offset is 170 when it is selected and
            // 136 when destination 5 is.
            const float h = selected == 0.0f || selected == tqRelaxedLoad(m[i]) ? 34.0f : 0.0f;
            view.height[i] = tqRelaxedLoad(m[i]) > 0.0f ? 34.0f : 0.0f;
            view.spriteY[i] = 68.0f * std::max(tqRelaxedLoad(m[i]) - 1.0f, 0.0f) + h;
        }
    }
}

void sequencers(const TQPageDisplayInputs& in, G& g) {
    for (int i = 0; i < 16; ++i) {
        g.stepHeightsA[i] = tqRelaxedLoad(in.stepsA[i]) * 50.0f;
        // The extra 2 pixels keep the bar of a step at 0 visible.
        g.stepBarsB.height[i] = tqRelaxedLoad(in.stepsB[i]) * 126.0f + 2.0f;
        g.stepFadersB.spriteX[i] = std::trunc(tqRelaxedLoad(in.stepsB[i]) * 121.0f) * 88.0f;
        // Maps 0..1 to sixteen whole lengths. A value of 0.5 gives 7, so the fader frame starts at
        // 616 and the read-out, which counts from 1, shows 8.
        const float c = std::trunc(tqRelaxedLoad(in.stepsC[i]) * 15.0f);
        g.stepFadersC.spriteX[i] = c * 88.0f;
        g.stepReadoutsC[i] = c + 1.0f;
    }
    // Step colours and alphas: a step is beyond the end when end bar + 1 <= i.
    const int currentB = indexIn(std::trunc(in.stepIndexB), 16);
    // An index outside the sixteen steps becomes -1, which no loop index equals, so no step takes
    // the highlight colour.
    const int currentC = indexIn(std::trunc(in.stepIndexC), 16);
    for (int i = 0; i < 16; ++i) {
        const float step = static_cast<float>(i);
        // With an end bar of 7 step 7 is still within and step 8 is beyond. The end bar is not
        // truncated here, so 7.5 still counts step 8 as within.
        const bool beyondB = in.endBarB + 1.0f <= step;
        const bool beyondC = in.endBarC + 1.0f <= step;
        g.stepLevelsB[i] = beyondB ? g.stepLevelBeyondB : g.stepLevelWithin;
        g.stepLevelsC[i] = beyondC ? g.stepLevelBeyondC : g.stepLevelWithin;
        const float* colourB = i == currentB ? g.stepHighlightColour : g.stepColour;
        const float* colourC = i == currentC ? g.stepHighlightColour : g.stepColour;
        g.stepBarsB.red[i] = colourB[0] * g.stepLevelsB[i];
        g.stepBarsB.green[i] = colourB[1] * g.stepLevelsB[i];
        g.stepBarsB.blue[i] = colourB[2] * g.stepLevelsB[i];
        g.stepCellsC.red[i] = colourC[0] * g.stepLevelsC[i];
        g.stepCellsC.green[i] = colourC[1] * g.stepLevelsC[i];
        g.stepCellsC.blue[i] = colourC[2] * g.stepLevelsC[i];
        g.stepFadersB.alpha[i] = beyondB ? g.stepAlphaBeyondB : g.stepAlphaWithinB;
        g.stepFadersC.alpha[i] = 254.0f * (beyondC ? g.stepAlphaBeyondC : 1.0f);
    }
    // Step highlights; an index outside 0..15 lights none.
    std::fill(std::begin(g.stepFadersC.spriteY), std::end(g.stepFadersC.spriteY), 0.0f);
    if (currentC >= 0)
        g.stepFadersC.spriteY[currentC] = 18.0f;
    // All rows are reset before one is lit, or the step of the previous refresh would stay lit as
    // well.
    std::fill(std::begin(g.stepFadersB.spriteY), std::end(g.stepFadersB.spriteY), 0.0f);
    // Here the lit row lies one fader height down the sprite, read from the first fader; for the
    // other row the distance is fixed at 18.
    if (currentB >= 0)
        g.stepFadersB.spriteY[currentB] = g.stepFadersB.height[0];
}

void overview(const TQPageDisplayInputs& in, G& g) {
    // The clamp protects the fixed-size column arrays from a count that is negative or too large.
    const int n = std::clamp(in.overviewCount, 0, G::kOverviewColumns);
    TQPolyCells<G::kOverviewColumns>& v = g.overviewColumns;
    v.count = static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float c = clampf(tqRelaxedLoad(in.overview[i]), -1.0f, 1.0f);
        v.height[i] = 61.0f * c + 2.0f;
        // Together with the height this centres the column on 33: a value of 1 gives y = 1.5 and
        // height 63, a value of 0 gives y = 32 and height 2.
        v.y[i] = 32.0f - (61.0f * c - 30.5f * c);
        // Columns at or past the write position get the darker grey, so the part already swept
        // stands out.
        const float grey = in.overviewWritePos <= g.overviewColumnIndex[i] ? 88.0f : 156.0f;
        v.red[i] = v.green[i] = v.blue[i] = grey;
    }
}

}  // namespace

// Gives the height of window shape s at phase p, where 0 is the window's start and 1 its end. The
// table k holds slopes in 0 to 2 and break points in 3 and 4, so each slope must fit its break
// point for the curve to meet 1 without a jump. The curved shapes need no table, and a shape
// number outside 0 to 7 gives 0.
float tqWindowShapeValue(int s, float p, const float* k, float twoPi) {
    // A triangle that rises from 0 to 1 at p = 0.5 and falls back to 0; shapes 4 to 6 are its
    // first, second and fourth power. At p = 0.25 they give 0.5, 0.25 and 0.0625.
    const float t = 2.0f * p <= 1.0f ? 2.0f * p : 2.0f - 2.0f * p;
    switch (s) {
    case 0:
        if (p < k[3])
            return p * k[0];
        if (p == k[3])
            return 1.0f;
        return (1.0f - p) * k[1];
    // Rises until k[4], stays at 1 through k[3] and then falls with the slope it rose with. The
    // order of the tests needs k[4] to be no larger than k[3].
    case 1:
        if (p < k[4])
            return p * k[2];
        if (p <= k[3])
            return 1.0f;
        return (1.0f - p) * k[2];
    case 2:
        if (p < k[4])
            return p * k[2];
        if (p == k[4])
            return 1.0f;
        return (1.0f - p) * k[0];
    // A raised sine moved by a quarter turn, so that it starts at 0, reaches 1 at p = 0.5 and ends
    // at 0.
    case 3: return 0.5f * (1.0f + std::sin((p - 0.25f) * twoPi));
    case 4: return t;
    case 5: return t * t;
    case 6: return t * t * t * t;
    case 7: {
        // The distance from the middle, 0 at p = 0.5 and 1 at either end. Its square taken from 1
        // gives a parabola, rounder than the triangle: 0.75 at p = 0.25.
        const float u = 2.0f * p <= 1.0f ? 1.0f - 2.0f * p : 2.0f * p - 1.0f;
        return 1.0f - u * u;
    }
    default: return 0.0f;
    }
}

// Handles the single values that refresh() wants before it moves the slides; the arrays wait for
// tqRefreshPageReadouts. It reads only the gathered inputs and writes only the display state.
void tqRefreshPageScalars(const TQPageDisplayInputs& in, G& g) {
    const float page = in.page;
    g.velocityReadout = in.midiVelocity * 127.0f;
    g.invertedPage = 1.0f - page;
    // The page acts as a weight, so for page 0 or 1 at most one of the two bars has a width: with
    // the switch on, page 0 gives 123 and 0, page 1 gives 0 and 123.
    g.sliceBarWidthPage0 = (1.0f - page) * in.midiSliceSwitch * 123.0f;
    g.sliceBarWidthPage1 = in.midiSliceSwitch * 123.0f * page;
    g.rateReadout = reciprocal(in.lfoPeriod);
    g.randomClockFrame = in.randomClockLamp * 50.0f;
    g.flightSwitchFrame = in.flightState * 66.0f;
    // The lamp follows only the selected source. Any selector other than 1 or 2 leaves it dark.
    float lamp = 0.0f;
    if (in.triggerSource == 2)
        lamp = in.heldNote;
    else if (in.triggerSource == 1)
        lamp = in.envelopeTriggerState;
    g.triggerSourceLamp = 34.0f * lamp;
}

void tqRefreshPageReadouts(const TQPageDisplayInputs& in, G& g) {
    g.periodReadouts[0] = reciprocal(in.readoutPeriods[0]);
    g.periodReadouts[1] = reciprocal(in.readoutPeriods[1]);
    g.pageHeight = in.page != 0.0f ? 430.0f : 0.0f;
    grainWindow(in, g);
    waveformColumns(in, g);

    // Slice markers and grain voices.
    const float invR = in.recordingLength > 0.0f ? 1.0f / in.recordingLength : 0.0f;
    // The switch is 0 or 1, so switching it off flattens every marker at once, whatever the slice
    // count is.
    const float markerHeight = 102.0f * in.sliceSwitch;
    g.sliceMarkerHeight = markerHeight;
    for (int i = 0; i < 64; ++i) {
        // Markers fall on whole columns 6 pixels wide: a slice halfway through the recording gives
        // column 166 and x = 996. Without a recording invR is 0 and they all sit at 0.
        g.sliceMarkers.x[i] = 6.0f * std::trunc(tqRelaxedLoad(in.slicePosition[i]) * invR * 332.0f);
        g.sliceMarkers.height[i] = static_cast<float>(i) <= in.sliceCount ? markerHeight : 0.0f;
        // Puts the voice on a circle of radius 65 around 65, 65. Pan 0 gives the bottom point 65,
        // 130; a pan of 0.5 moves it right and up to about 123, 94, and -0.5 mirrors that to the
        // left.
        const float turn = 1.0f - 0.707f * tqRelaxedLoad(in.voicePan[i]);
        g.grainVoices.x[i] = (std::sin(turn * kPi) + 1.0f) * 65.0f;
        g.grainVoices.y[i] = 130.0f - (std::sin((turn + 0.5f) * kPi) + 1.0f) * 65.0f;
        g.grainVoices.alpha[i] = tqRelaxedLoad(in.voiceLevel[i]) * 255.0f;
    }

    // Flight handles.
    float flightSum = 0.0f;
    for (int i = 0; i < 12; ++i)
        flightSum += tqRelaxedLoad(in.flightX[i]);
    // The handles get a size only once some flight point has an x above 0; below, each handle must
    // also lie within the path length.
    const float dot = flightSum > 0.0f ? g.flightDotSize : 0.0f;
    for (int i = 0; i < 12; ++i) {
        g.flightHandles.x[i] = tqRelaxedLoad(in.flightX[i]) - 16.0f;
        g.flightHandles.y[i] = 1006.0f - tqRelaxedLoad(in.flightY[i]) + 6.0f;
        g.flightHandles.height[i] = g.flightOrder[i] < in.flightPathLength ? dot : 0.0f;
    }
    flightPath(in, g);
    moons(in, g);
    modulationSlots(in, g);

    // Clock frames and meters.
    for (int k = 0; k < 4; ++k)
        g.clockDividerFrames[k] = in.dividerLamps[k] * 50.0f;
    // The lowest bit of the whole lamp value picks one of two frames: 2 gives 0 and 3 gives 50.
    g.blinkFrame = static_cast<float>(static_cast<int32_t>(std::trunc(in.sequencerClockLamp)) & 1) * 50.0f;
    g.envelopeMeter.spriteX[0] = std::trunc(34.0f * in.envelope) * 10.0f;
    // The LFO swings around 0, so 1 is added before it is scaled: -1, 0 and 1 give frames 0, 17
    // and 34, the span the envelope covers from 0 to 1.
    g.lfoMeter.spriteX[0] = std::trunc(17.0f * (in.lfo + 1.0f)) * 10.0f;
    g.endBarBX = std::trunc(in.endBarB) * 88.0f;
    g.endBarCX = std::trunc(in.endBarC) * 88.0f;
    // The rest begins one step after the end bar and fills the row of sixteen. An end bar of 7
    // gives x = 704 and width 704, which ends at 1408 = 16 * 88; an end bar of 15 leaves width 0.
    g.endBarCRestX = (1.0f + in.endBarC) * 88.0f;
    g.endBarCRestWidth = (15.0f - in.endBarC) * 88.0f;
    g.clockFrame = 34.0f * in.sequencerClockLamp;

    // Trigger lamps; a selector outside its group lights none.
    std::fill(std::begin(g.envelopeLamps), std::end(g.envelopeLamps), 0.0f);
    // The range test also guards the write into the array, since the selector comes straight from
    // a parameter record.
    if (in.envelopeTrigger >= 0 && in.envelopeTrigger < 4)
        g.envelopeLamps[in.envelopeTrigger] = 34.0f * in.envelopeLamp;
    std::fill(std::begin(g.lfoLamps), std::end(g.lfoLamps), 0.0f);
    if (in.lfoTrigger >= 0 && in.lfoTrigger < 5)
        g.lfoLamps[in.lfoTrigger] = 34.0f * in.lfoLamp;

    sequencers(in, g);

    // Detector bands.
    for (int i = 0; i < 8; ++i) {
        // Heights run from 2 to 30, so a silent band still shows a line.
        g.detectorBands.height[i] = clampf(tqRelaxedLoad(in.bandLevel[i]), 0.0f, 1.0f) * 28.0f + 2.0f;
        g.detectorBands.alpha[i] = 128.0f;
    }
    const int band = indexIn(in.selectedBand, 8);
    if (band >= 0)
        g.detectorBands.alpha[band] = 254.0f;

    markers(in.triggerMarksA, g.triggerMarkersA);
    markers(in.triggerMarksB, g.triggerMarkersB);
    overview(in, g);
}

// Works out the animated picture from the absolute animation time and not from a step per call, so
// uneven refreshes do not change its speed. What does carry over between calls is the pattern
// snapshot, the random rows and the two copies that tell when to renew them. With the switch off,
// every cell keeps its last value.
void tqRefreshDecorations(const TQDecorationInputs& in, G& g) {
    if (in.animationSwitch != 1)
        return;
    const float t = in.animationTime;

    // Sprite-sheet frames.
    const int64_t whole = static_cast<int64_t>(std::trunc(t));
    // The remainder is taken on integers, since a float loses whole steps once the time grows
    // large. The next line keeps even frames only: times 1000 and 1001 both give frame 228.
    const float f = static_cast<float>(whole % 386);
    const float frame = 2.0f * std::trunc(f * 0.5f);
    g.spriteFrame = frame;
    for (float& c : g.spriteFrameNegated)
        c = -frame;
    g.unreadFrameOffset = 391.0f - frame;
    g.grainWrapX = 385.0f - frame;
    // One slower count drives two loops of different length. At time 100 it is 31, which gives row
    // 1 of 30 for the wheel and row 7 of 12 for the reel.
    const int64_t n = static_cast<int64_t>(std::trunc(0.31836995f * t));
    g.wheelFrontRow = static_cast<float>(n % 30) * 146.0f;
    g.reelRow = static_cast<float>(n % 12) * 130.0f;
    const int64_t m = static_cast<int64_t>(std::trunc(0.38108885f * t));
    g.wheelRearRow = static_cast<float>(m % 30) * 122.0f;
    const float scene = std::trunc(in.sceneCounter);
    g.sceneInteger = scene;
    g.sceneNumber = in.switchValue + scene;
    // The remainder keeps the sign of the counter, so the pattern copy below relies on a counter
    // of 0 or more.
    const int sceneIndex = static_cast<int>(static_cast<int64_t>(scene) % 6);
    g.sceneIndex = static_cast<float>(sceneIndex);

    // Scene morph.
    const float s = std::min(in.sceneTime * 0.000188679245f, 1.0f);
    const float q = 1.0f - s;
    const float qq = q * q;
    const float a = 500.0f - 560.0f * qq;
    const float b = 1.0f - 0.88f * qq;
    const float r = 1.0f - 1.3f * qq;
    const float c = 252.0f * (1.0f - r * r) - 98.0f;
    // d runs from 1 down to -1. Multiplying by its own size squares it but keeps the sign, and
    // since v is 1 - w the two weights always add up to 1.
    const float d = 2.0f * qq - 1.0f;
    const float w = std::fabs(d) * d;
    const float v = 1.0f - w;
    const float morph[7] = {a, b, r, c, d, w, v};
    std::copy(std::begin(morph), std::end(morph), g.morph);
    // At the start the weights are w = 1 and v = 0, so the dots lie in their scatter places at a
    // scale of 0.12. Near scene time 1552 w passes through 0 and they lie on the grid. At the end
    // w = -1 and v = 2 carry them past the grid, away from the scatter, at full scale.
    for (int i = 0; i < G::kDots; ++i) {
        g.curve1[i] = (tqRelaxedLoad(in.gridX[i]) * v + tqRelaxedLoad(in.scatterX[i]) * w) * b + a;
        g.curve2[i] = c - (tqRelaxedLoad(in.gridY[i]) * v + tqRelaxedLoad(in.scatterY[i]) * w) * b;
    }

    // Dot field: the scene's pattern, its snapshot at a new scene, the random rows.
    const int stride = static_cast<int>(g.patternStride);
    // Copies the scene's block out of six that lie one stride apart, so dotPatterns must reach at
    // least kDots values past the fifth stride.
    std::copy(in.dotPatterns + sceneIndex * stride, in.dotPatterns + sceneIndex * stride + G::kDots, g.patternWindow);
    // The drawing below uses the snapshot, not the window, and the snapshot is renewed once per
    // change of scene. A change to scene 0 is recorded but keeps the old snapshot.
    if (scene != g.sceneCopy) {
        g.sceneCopy = scene;
        if (scene > 0.0f)
            std::copy(std::begin(g.patternWindow), std::end(g.patternWindow), g.patternSnapshot);
    }
    // The whole part changes about every 6.28 units of time. Comparing it with the copy gives one
    // fresh set of random values per change, however often the refresh runs.
    const float reseed = std::trunc(0.15918498f * t);
    if (reseed != g.reseedCopy) {
        g.reseedCopy = reseed;
        if (reseed > 0.0f && in.randomState)
            for (float& x : g.dotRandom)
                x = TQUniClient::drawRandomFrom(*in.randomState);
    }
    TQPolyCells<G::kDots>& dots = g.dotField;
    for (int i = 0; i < G::kDots; ++i) {
        dots.width[i] = 4.0f * g.patternSnapshot[i];
        // Turns a random value into one of the 4-pixel sprite rows: 0.5 gives row 2 at offset 8,
        // and 1 gives row 4 at 16.
        dots.spriteY[i] = 4.0f * std::trunc(4.5f * std::fabs(g.dotRandom[i]));
        dots.x[i] = 2.0f * g.curve1[i];
        dots.y[i] = 2.0f * g.curve2[i] + 14.0f;
        // A dot left of the display gets height 0 instead of being drawn at a negative x.
        dots.height[i] = dots.x[i] >= 0.0f ? 4.0f : 0.0f;
    }

    // Drifting cloud.
    const float p = g.phaseScale;
    const float k2 = g.speedFactor;
    const float x1 = -0.0147480313f * t * k2;
    // Only the fraction of the running value goes into the sine, which keeps its argument small
    // however long the animation has run. For t * k2 = 1000 the value is -14.748, its fraction
    // -0.748 and the phase -1.248 * p.
    const float phase1 = (x1 - std::trunc(x1) - 0.5f) * p;
    g.cloudSize = (std::sin(phase1) + 1.0f) * 40.0f;
    const float x2 = 0.037f * t * k2;
    const float phase2 = (x2 - std::trunc(x2) - 0.5f) * p;
    const float s2 = std::sin(phase2);
    const float c2 = std::cos(phase2);
    TQPolyCells<G::kCloudPoints>& cloud = g.cloud;
    for (int i = 0; i < G::kCloudPoints; ++i) {
        // Each point mixes two stored coordinates by the cosine and sine of one shared phase and
        // is scaled by one shared size, so the whole cloud turns and swells together.
        const float u = (g.cloudQ[i] * c2 + g.cloudP[i] * s2) * g.cloudSize;
        const float vv = (g.cloudS[i] * c2 + g.cloudR[i] * s2) * g.cloudSize;
        g.cloudU[i] = u;
        g.cloudV[i] = vv;
        const float pos = g.cloudBase[i] + 1.5f * t;
        const float whole = std::trunc(pos);
        // Wraps the drift at 1952, the factor being 1 / 1952: 2000 becomes 48. The turning offset
        // u is added after the wrap, so a point near the edge can swing across it without jumping
        // to the other side.
        const float wrapped = whole - std::trunc(whole * 0.000512295053f) * 1952.0f;
        cloud.x[i] = wrapped + u;
        cloud.y[i] = 300.0f - (vv + g.cloudOffset[i]);
        // Points above the top edge are hidden; the others are as high as they are wide.
        cloud.height[i] = cloud.y[i] >= 0.0f ? cloud.width[i] : 0.0f;
        cloud.alpha[i] = 132.0f - std::fabs(0.5f * (u + vv));
    }
    g.slowTime = 0.001f * t;
    g.driftTime = -0.0157480314f * t;
}

// ---- Gathering from the engine ----

TQPageDisplayInputs tqPageDisplayInputs(TQUniClient& e) {
    TQUniClientState& st = e.state;
    // Single values are loaded here, once per call. Arrays are passed as pointers into the
    // engine's memory, so their cells are loaded later, where they are used, and the result must
    // not outlive the engine.
    TQPageDisplayInputs in;
    in.page = tqRelaxedLoad(e.harvesterMode);
    in.midiVelocity = tqRelaxedLoad(e.sysInfo.lastVelocity);
    in.midiSliceSwitch = switchOf(e.recordFor(kParamMidiSlice));
    in.lfoPeriod = tqRelaxedLoad(e.envLfo.period);
    in.readoutPeriods[0] = tqRelaxedLoad(e.grains.notePeriod);
    in.readoutPeriods[1] = tqRelaxedLoad(e.grains.lengthValue);
    in.randomClockLamp = tqRelaxedLoad(e.clocks.units[TQClockState::kRandomize].pulse);
    in.flightState = tqRelaxedLoad(st.flight.flightState.data[0]);
    // The step is read straight from the record, without the null test that switchOf makes, so
    // this parameter and the two trigger selectors below must have records.
    in.triggerSource = e.recordFor(kParamDWEnvTrgSource)->step;
    in.heldNote = tqRelaxedLoad(e.sysInfo.lastVelocity) > 0.0f ? 1.0f : 0.0f;
    in.envelopeTriggerState = tqRelaxedLoad(e.envLfo.gate);
    in.dividerLamps[0] = tqRelaxedLoad(e.clocks.units[TQClockState::kDivider1].pulse);
    in.dividerLamps[1] = tqRelaxedLoad(e.clocks.units[TQClockState::kDivider2].pulse);
    in.dividerLamps[2] = tqRelaxedLoad(e.clocks.units[TQClockState::kDivider3].pulse);
    in.dividerLamps[3] = tqRelaxedLoad(e.clocks.units[TQClockState::kTrigSeq].pulse);
    in.sequencerClockLamp = tqRelaxedLoad(e.clocks.units[TQClockState::kModSeq].pulse);
    in.envelope = tqRelaxedLoad(e.envLfo.envelope);
    in.lfo = tqRelaxedLoad(e.envLfo.lfo);
    in.endBarB = tqRelaxedLoad(st.sequencers.valueEndBar.data[0]);
    in.endBarC = tqRelaxedLoad(st.sequencers.lengthEndBar.data[0]);
    in.envelopeTrigger = e.recordFor(kParamEnvTrigger)->step;
    in.lfoTrigger = e.recordFor(kParamLfoTrigger)->step;
    in.envelopeLamp = tqRelaxedLoad(e.envLfo.envLamp.lamp);
    in.lfoLamp = tqRelaxedLoad(e.envLfo.lfoLamp.lamp);

    in.triggerMarksA = e.feed.transientMarkers;
    in.triggerMarksB = e.feed.restartMarkers;
    in.overview = e.feed.levelStrip;
    in.overviewCount = TQEditorFeed::kColumns;
    in.overviewWritePos = tqRelaxedLoad(e.feed.sweep);
    in.stepsA = st.sequencers.triggerPattern.data;
    in.stepsB = st.sequencers.valueRow.data;
    in.stepsC = st.sequencers.lengthRow.data;
    in.stepIndexB = tqRelaxedLoad(e.sequencer.valueStep);
    in.stepIndexC = tqRelaxedLoad(e.sequencer.lengthStep);
    in.moonX = st.orbit.x.data;
    in.moonY = st.orbit.y.data;
    in.moonOn = st.orbit.orbons.data;
    in.moonActive = e.orbiter.proximity;
    in.moonPhase = e.moons.progress;
    in.flightX = st.flight.x.data;
    in.flightY = st.flight.y.data;
    in.pathOrder = st.flight.steps;
    in.flightPathLength = tqRelaxedLoad(st.flight.path.data[0]);
    in.flightTargetX = tqRelaxedLoad(e.flightPath.glideTarget[0]);
    in.flightTargetY = tqRelaxedLoad(e.flightPath.glideTarget[1]);
    in.flightDrive = tqRelaxedLoad(e.notes.breakpointRequest);
    in.midiRead = static_cast<int32_t>(switchOf(e.recordFor(kParamMidiRead)));
    in.orbitX = tqRelaxedLoad(st.orbit.rx.data[0]);
    in.orbitY = tqRelaxedLoad(st.orbit.ry.data[0]);
    in.modAssign[0] = st.modMatrix.modassign1.data;
    in.modAssign[1] = st.modMatrix.modassign2.data;
    in.modAssign[2] = st.modMatrix.modassign3.data;
    in.selectedDestination = tqRelaxedLoad(st.modMatrix.assign.data[0]);
    // The active source: the random choice while the slot's source list draws, else the menu's.
    for (int s = 0; s < 12; ++s)
        in.slotSource[s] = tqRelaxedLoad(in.modAssign[2][s]) != 0.0f ? tqRelaxedLoad(e.matrix.randomSource[s])
                                                                     : static_cast<float>(st.modMatrix.sources[s].step);
    // The menus count their sources from 0, the read-out from 1.
    for (int s = 0; s < 12; ++s)
        in.sourceReadout[s] = st.modMatrix.sources[s].value + 1.0f;
    in.slotLevel = e.matrix.effectiveAmount;
    in.bandLevel = e.detector.envelope;
    in.selectedBand = tqRelaxedLoad(e.detector.bandShown);
    in.slicePosition = e.rec.slices;
    in.sliceCount = tqRelaxedLoad(e.rec.sliceCount);
    in.sliceSwitch = switchOf(e.recordFor(kParamSlicePosition));
    in.voiceLevel = e.grains.amplitudeShown;
    in.voicePan = e.grains.pan;

    in.recordingLength = tqRelaxedLoad(e.rate.bufferUsable);
    in.grainStart = tqRelaxedLoad(e.start.base);
    in.grainLength = tqRelaxedLoad(e.grains.lengthValue);
    // A fade of 0 makes the colour change at the window's end a step of one column in grainWindow.
    in.grainFade = 0.0f;
    in.windowShape = tqRelaxedLoad(e.grains.window);
    in.columnIndex = sPolyvoice345table;
    for (int s = 0; s < TQUniClientGuiState::kWindowShapes; ++s)
        in.windowShapeArrays[s] = e.feed.windowArrays[s];
    in.windowShapeColumns = TQEditorFeed::kEnvelopePoints;
    in.waveform = e.feed.envelopeValues;
    in.waveformCount = TQEditorFeed::kEnvelopePoints;
    in.waveformSource = e.rate.waveColumnPos;
    in.waveformPositions = e.feed.envelopePositions;
    return in;
}

TQDecorationInputs tqDecorationInputs(TQUniClient& e) {
    const TQParamRecord& sw = e.commandCells[kCmdPanelSwitch];
    TQDecorationInputs in;
    // The switch is read in two forms: the step decides whether the animation runs, and the
    // stepped value is added to the scene counter for the shown number.
    in.animationSwitch = sw.step;
    in.switchValue = sw.stepped;
    in.sceneCounter = tqRelaxedLoad(e.commands.timers[0]);
    in.sceneTime = tqRelaxedLoad(e.commands.timers[1]);
    in.animationTime = tqRelaxedLoad(e.commands.timers[2]);
    const TQGrainSchedulerBlock& gs = e.state.grainScheduler;
    in.gridX = gs.dotX;
    in.gridY = gs.dotY;
    in.scatterX = gs.dotShade;
    in.scatterY = gs.dotLevel;
    in.dotPatterns = gs.dotPatterns;
    // A pointer to the engine's own seed, not a copy, so the decorations draw their random values
    // from the engine's state.
    in.randomState = &e.sysInfo.randomSeed;
    return in;
}

// ---- The editor's refresh steps ----

void TQUniClientEditor::refreshPageDisplays() { tqRefreshPageScalars(tqPageDisplayInputs(*engine), engine->state.gui); }

void TQUniClientEditor::refreshDecorations() {
    TQUniClient& e = *engine;
    const TQDecorationInputs in = tqDecorationInputs(e);
    // tqRefreshDecorations makes the same test, but without this one the store below would still
    // publish the scene number of an earlier refresh.
    if (in.animationSwitch != 1)
        return;
    tqRefreshDecorations(in, e.state.gui);
    // The scene number that the panel switch's sum adds.
    tqRelaxedStore(e.commands.panelEditorValue, e.state.gui.sceneInteger);
}

void TQUniClientEditor::refreshPageReadouts() {
    // The inputs are gathered afresh and not kept from refreshPageDisplays, so the read-outs use
    // the engine's values as they are after the slides have moved.
    tqRefreshPageReadouts(tqPageDisplayInputs(*engine), engine->state.gui);
}
