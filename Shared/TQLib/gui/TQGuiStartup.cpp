#include "gui/TQGuiStartup.h"

// Definition order is construction order: the curves exist before they are filled.
TQInterPolPointCurve curve;
TQInterPolPointCurve curveSigmoid;

namespace {
struct CurveFiller {
    CurveFiller() {
        initInterPolCurveSine(&curve, 100);
        initInterPolCurveSigmoid(&curveSigmoid, 100);
    }
} s_curveFiller;
}  // namespace
