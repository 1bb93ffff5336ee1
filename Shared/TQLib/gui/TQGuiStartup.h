#pragma once
// Globals the GUI library builds when it is loaded and releases at unload: two shaping curves of
// 100 points over 0..1, a sine (0.5 + 0.5 sin(pi t - pi/2)) and a sigmoid.
#include "foundation/TQInterPolPointCurve.h"

extern TQInterPolPointCurve curve;
extern TQInterPolPointCurve curveSigmoid;
