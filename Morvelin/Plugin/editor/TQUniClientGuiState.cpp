// Constant cells of the GUI state: counts, index columns, rest cells, the poly views' fixed
// positions, sizes, sprite cells and colours (sizes from the sprite sheets' layouts), and the
// drifting cloud's base positions and offsets.
#include "Plugin/editor/TQUniClientGuiState.h"

#include <initializer_list>

#include "Plugin/editor/TQModSlotColumns.h"
#include "Resources/TQSpriteSheets.h"

namespace {

// Objects side by side: x = i x pitch.
template <int N>
void row(TQPolyCells<N>& v, float pitch, float width, float height) {
    for (int i = 0; i < N; ++i) {
        v.x[i] = static_cast<float>(i) * pitch;
        v.width[i] = width;
        v.height[i] = height;
    }
}

template <int N>
void colour(TQPolyCells<N>& v, float r, float g, float b) {
    for (int i = 0; i < N; ++i) {
        v.red[i] = r;
        v.green[i] = g;
        v.blue[i] = b;
    }
}

// One object per modulation slot, each on its slot's column.
template <int N>
void slotRow(TQPolyCells<N>& v, float width, float height) {
    row(v, 0.0f, width, height);
    for (int i = 0; i < N && i < 12; ++i)
        v.x[i] = tqModSlotOffset(i);
}

// Sprite column of each modulation slot: its colour group.
template <int N>
void slotColumns(TQPolyCells<N>& v, const TQSpriteSheet& sheet) {
    for (int i = 0; i < N && i < 12; ++i)
        v.spriteX[i] = sheet.columnOffset(kTQColourGroupOf[i]);
}

}  // namespace

TQUniClientGuiState::TQUniClientGuiState() {
    for (int i = 0; i < kOverviewColumns; ++i)
        overviewColumnIndex[i] = static_cast<float>(i);
    for (int i = 0; i < 12; ++i) {
        flightRestX[i] = -1.0f;
        flightRestY[i] = -1.0f;
        flightOrder[i] = static_cast<float>(i) - 1.0f;
        moonRadiusFactors[i] = 0.995f - 0.055f * static_cast<float>(i + 1);
    }

    // Recorder.
    row(waveformColumns, 6.0f, 5.0f, 2.0f);
    colour(waveformColumns, 120.0f, 120.0f, 124.0f);
    row(sliceMarkers, 0.0f, 2.0f, 0.0f);
    colour(sliceMarkers, 250.0f, 210.0f, 90.0f);
    row(overviewColumns, 4.0f, 3.0f, 2.0f);
    for (TQPolyCells<16>* v : {&triggerMarkersA, &triggerMarkersB})
        row(*v, 0.0f, 0.0f, static_cast<float>(kTQSheetTriggerMark.cellHeight));
    for (int i = 0; i < 16; ++i)
        triggerMarkersB.spriteX[i] = kTQSheetTriggerMark.columnOffset(1);
    row(grainVoices, 0.0f, static_cast<float>(kTQSheetPanDot.cellWidth), static_cast<float>(kTQSheetPanDot.cellHeight));

    // Orbit and flight.
    row(flightHandles, 0.0f, static_cast<float>(kTQSheetBreakpoint.cellWidth), 0.0f);
    for (int i = 0; i < 12; ++i)
        flightHandles.spriteX[i] = kTQSheetBreakpoint.columnOffset(i);
    colour(flightPath, 120.0f, 200.0f, 255.0f);
    row(moonRings, 0.0f, static_cast<float>(kTQSheetMoon.cellWidth), 0.0f);
    slotColumns(moonRings, kTQSheetMoon);
    row(moonPhaseDots, 0.0f, 8.0f, 8.0f);
    colour(moonLabels, 90.0f, 90.0f, 96.0f);
    const float groupColours[kTQColourGroups][3] = {
        {232, 96, 76}, {240, 180, 60}, {120, 200, 110}, {80, 170, 230}, {190, 120, 220}};
    for (int i = 0; i < 12; ++i) {
        const float* c = groupColours[kTQColourGroupOf[i]];
        moonPhaseDots.red[i] = c[0];
        moonPhaseDots.green[i] = c[1];
        moonPhaseDots.blue[i] = c[2];
    }

    // Modulation slots.
    slotRow(sourceIcons, 0.0f, static_cast<float>(kTQSheetModEnable.cellHeight));
    slotColumns(sourceIcons, kTQSheetModEnable);
    for (TQPolyCells<12>* v : {&destinationIcons1, &destinationIcons2, &destinationIcons3, &highlightedIcons[0],
                               &highlightedIcons[1], &highlightedIcons[2]})
        slotRow(*v, static_cast<float>(kTQSheetModRnd.cellWidth), 0.0f);
    slotRow(slotLevels, static_cast<float>(kTQSheetFaderAll.cellWidth), 0.0f);
    slotColumns(slotLevels, kTQSheetFaderAll);
    slotRow(emptySlots, static_cast<float>(kTQSheetSlotDisabled.cellWidth), 0.0f);
    for (float& a : emptySlots.alpha)
        a = 160.0f;

    // Sequencers, meters, detector.
    row(stepBarsB, 16.0f, 14.0f, 2.0f);
    row(stepCellsC, 16.0f, 14.0f, 14.0f);
    row(stepFadersB, static_cast<float>(kTQSheetStepFader.cellWidth), static_cast<float>(kTQSheetStepFader.cellWidth),
        static_cast<float>(kTQSheetStepFader.cellHeight));
    row(stepFadersC, static_cast<float>(kTQSheetStepLength.cellWidth), static_cast<float>(kTQSheetStepLength.cellWidth),
        static_cast<float>(kTQSheetStepLength.cellHeight));
    const float stepColourInit[3] = {136.0f, 136.0f, 138.0f};
    const float highlightInit[3] = {240.0f, 180.0f, 60.0f};
    for (int c = 0; c < 3; ++c) {
        stepColour[c] = stepColourInit[c];
        stepHighlightColour[c] = highlightInit[c];
    }
    row(envelopeMeter, 0.0f, static_cast<float>(kTQSheetEnvMeter.cellWidth),
        static_cast<float>(kTQSheetEnvMeter.cellHeight));
    row(lfoMeter, 0.0f, static_cast<float>(kTQSheetLfoMeter.cellWidth),
        static_cast<float>(kTQSheetLfoMeter.cellHeight));
    row(detectorBands, 40.0f, static_cast<float>(kTQSheetBandMeter.cellWidth), 2.0f);

    // Grain window colours: a dark base that fades to a light column colour after the window.
    const float base[3] = {60.0f, 60.0f, 64.0f};
    for (int c = 0; c < 3; ++c)
        windowColourBase[c] = base[c];
    for (float& c : windowColourTarget)
        c = 200.0f;

    // Decorations.
    row(dotField, 0.0f, 4.0f, 0.0f);
    cloud.count = 127.0f;  // the last computed point is never drawn
    for (int i = 0; i < kCloudPoints; ++i) {
        cloud.width[i] = 4.0f;
        cloudBase[i] = 15.25f * static_cast<float>(i);                       // spread over the 1952 wrap
        cloudOffset[i] = 40.0f + 1.5f * static_cast<float>((i * 89) % 128);  // 40 .. 230.5
    }
}
