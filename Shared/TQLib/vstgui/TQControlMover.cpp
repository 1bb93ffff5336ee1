#include "vstgui/TQControlMover.h"

// Until the view framework supplies controls, a mover can hold none: moving and showing touch
// only the stored values.

void TQControlMover::checkUpdate(float newX, float newY, float newVisibility) {
    if (newX != x || newY != y) {
        x = newX;
        y = newY;
    }
    if (!(newVisibility >= 0.0f))
        return;
    visibility = newVisibility;
}

void TQControlMover::checkUpdateVisiblityOnly(float newVisibility) { visibility = newVisibility; }
