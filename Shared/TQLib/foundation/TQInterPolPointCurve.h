#pragma once
// Shaping curve over 0..1 stored as {value, delta} points; value(x) = points[i].value +
// (p - i) · points[i].delta with p = x · lastIndex and i its integer part.
#include <cstdint>

#include "foundation/TQSystemInfo.h"

class TQInterPolPointCurve {
public:
    TQInterPolPointCurve() = default;
    TQInterPolPointCurve(const TQInterPolPointCurve&) = delete;
    TQInterPolPointCurve& operator=(const TQInterPolPointCurve&) = delete;
    ~TQInterPolPointCurve();

    // Appends one point (what every generator does per point). False when memory runs out; the
    // curve then stays as it was.
    bool append(float y);

    TQValueDelta* points = nullptr;
    uint32_t count = 0;
    float lastIndex = 0.5f;
};

void initInterPolCurveLinear(TQInterPolPointCurve* curve, int n);
void initInterPolCurveQuadratic(TQInterPolPointCurve* curve, int n);
void initInterPolCurveQuadraticInv(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSine(TQInterPolPointCurve* curve, int n);
void initInterPolCurveAntiSine(TQInterPolPointCurve* curve, int n);
void initInterPolCurveLinear35Percent(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSineUpDown(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSineUp(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSigmoid(TQInterPolPointCurve* curve, int n);
void initInterPolCurveAntiSigmoid(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSigmoidSoft(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSqrt(TQInterPolPointCurve* curve, int n);
void initInterPolCurveSquareSmooth(TQInterPolPointCurve* curve, int n);
void initInterPolCurveWeird(TQInterPolPointCurve* curve);
