// Constant cells of the GUI state: counts, index columns, rest cells and the table of the
// window shapes' addresses.
#include "Plugin/TQUniClientGuiState.h"

TQUniClientGuiState::TQUniClientGuiState() {
    for (int i = 0; i < kOverviewColumns; ++i)
        overviewColumnIndex[i] = static_cast<float>(i);
    for (int i = 0; i < kWindowColumns; ++i)
        windowColumnIndex[i] = static_cast<float>(i);
    for (int s = 0; s < kWindowShapes; ++s)
        windowShapeTable[s] = windowShapes[s];
    for (int i = 0; i < 12; ++i) {
        flightRestX[i] = -1.0f;
        flightRestY[i] = -1.0f;
        flightOrder[i] = static_cast<float>(i) - 1.0f;
        moonRadiusFactors[i] = 0.995f - 0.055f * static_cast<float>(i + 1);
    }
    cloud.count = 127.0f;  // the last computed point is never drawn
    for (float& w : cloud.width)
        w = 4.0f;
}
