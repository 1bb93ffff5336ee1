/*
 * Steps a speed at random; from -0.01 the step, at most about 0.01, cannot pass the 0.001 floor.
 */
#include "graphviews/TQRunModulator.h"

#include <cstdint>

#include "foundation/TQLIB.h"

void TQRunModulator2::trigger() {
    const int32_t r = TQLIB::stepRandStart();
    value = value + 0.005f + float(r) * 2.3283064e-12f;
    if (value < 0.001f)
        value = 0.001f;
    if (value > 0.01f)
        value = 0.01f;
    if (TQLIB::getRandStartValue() > 0.6f)
        value = -value;
}
