/*
 * Builds shaping curves by sampling a function at evenly spaced x and appending each value. append
 * stores every point with the step to its successor, so a reader can interpolate from one entry.
 * The generators add to whatever the curve already holds, and a failed allocation ends them early
 * with the points stored so far.
 */
#include "foundation/TQInterPolPointCurve.h"

#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// n points at x = 0, then x advanced by 1 / (n - 1) as a running sum in precision X.
template <typename X, typename F>
void generate(TQInterPolPointCurve* curve, int n, F value) {
    if (!curve || n < 1)
        return;
    // A single point would divide by zero, so n = 1 takes step 0 and samples x = 0 only.
    const X step = n > 1 ? X(1) / X(n - 1) : X(0);
    X x = 0;
    for (int i = 0; i < n; ++i) {
        if (!curve->append((float)value(x)))
            return;
        x += step;
    }
}

}  // namespace

TQInterPolPointCurve::~TQInterPolPointCurve() { delete[] points; }

bool TQInterPolPointCurve::append(float y) {
    // The first value is stored twice, the second time as an end entry with delta 0. From then on
    // n appended values occupy n + 1 entries and lastIndex is n - 1.
    if (count == 0) {
        points = new (std::nothrow) TQValueDelta[2];
        if (!points)
            return false;
        points[0] = {y, 0.0f};
        points[1] = {y, 0.0f};
        count = 2;
        lastIndex = 0.0f;
        return true;
    }
    auto* fresh = new (std::nothrow) TQValueDelta[count + 1];
    if (!fresh)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        fresh[i] = points[i];
    // The former last value gets its delta now that its successor is known. Appending 0, 0.25 and
    // 1 leaves {0, 0.25}, {0.25, 0.75}, {1, 0}, {1, 0} with lastIndex 2, so x = 0.75 reads 0.25 +
    // 0.5 · 0.75 = 0.625.
    fresh[count - 2].delta = y - fresh[count - 2].value;
    fresh[count - 1] = {y, 0.0f};
    fresh[count] = {y, 0.0f};
    delete[] points;
    points = fresh;
    ++count;
    lastIndex = (float)(count - 2);
    return true;
}

void initInterPolCurveLinear(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) { return x; });
}

void initInterPolCurveQuadratic(TQInterPolPointCurve* c, int n) {
    generate<float>(c, n, [](float x) { return x * x; });
}

void initInterPolCurveQuadraticInv(TQInterPolPointCurve* c, int n) {
    generate<float>(c, n, [](float x) { return 1.0f - (1.0f - x) * (1.0f - x); });
}

void initInterPolCurveSine(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) { return 0.5 + 0.5 * std::sin(kPi * x - 1.5707963705062866); });
}

void initInterPolCurveAntiSine(TQInterPolPointCurve* c, int n) {
    // Two sine quarters that meet flat at 0.5: x = 0.25 gives about 0.354 and x = 0.75 about
    // 0.646.
    generate<double>(c, n, [](double x) -> double {
        if (x < 0.5)
            return (double)(float)(0.5 * std::sin(kPi * x + 4.371139006309477e-8) - 0.5) + 0.5;
        return (double)(float)(0.5 * std::sin(kPi * x - 3.141592697301183) + 0.5) + 0.5;
    });
}

void initInterPolCurveLinear35Percent(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) -> double {
        if (x < 0.5)
            return (double)(float)std::sin(kPi * x) * 0.5;
        return (double)(float)std::sin(kPi * x - kHalfPi) * 0.5 + 0.5;
    });
}

void initInterPolCurveSineUpDown(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) { return std::sin(kPi * x); });
}

void initInterPolCurveSineUp(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) { return std::sin(x * kHalfPi); });
}

void initInterPolCurveSigmoid(TQInterPolPointCurve* c, int n) {
    // At x = 0 the power is about a million, so the curve starts near 0.000001 rather than at 0;
    // it passes 0.5 at x = 0.5.
    generate<double>(c, n,
                     [](double x) { return 1.0 / (std::pow(2.0, 19.931568569324174 - 39.86313713864835 * x) + 1.0); });
}

void initInterPolCurveAntiSigmoid(TQInterPolPointCurve* c, int n) {
    // Steep at both ends with a plateau around 0.5: x = 0 gives 0.5 - 0.5 = 0, x = 0.1 already
    // about 0.44, and x = 1 gives 1.
    generate<double>(c, n, [](double x) -> double {
        const double k = 39.86313713864835;
        if (x < 0.5)
            return 0.5 - (double)(float)(1.0 / (std::pow(2.0, k * x) + 1.0));
        return (double)(float)(1.0 / (std::pow(2.0, k - k * x) + 1.0)) + 0.5;
    });
}

void initInterPolCurveSigmoidSoft(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n,
                     [](double x) { return 1.0 / (std::pow(2.0, 6.643856189774724 - 13.287712379549449 * x) + 1.0); });
}

void initInterPolCurveSqrt(TQInterPolPointCurve* c, int n) {
    generate<double>(c, n, [](double x) -> float {
        const float xf = (float)x;
        return xf > 0.0f ? std::sqrt(xf) : 0.0f;
    });
}

// The int argument is ignored: 3 + 94 + 3 values always go in, which gives an empty curve
// lastIndex 99.
void initInterPolCurveSquareSmooth(TQInterPolPointCurve* c, int) {
    if (!c)
        return;
    const float head[] = {0.0f, 0.25f, 0.75f};
    for (float v : head)
        if (!c->append(v))
            return;
    for (int i = 0; i < 94; ++i)
        if (!c->append(1.0f))
            return;
    const float tail[] = {0.75f, 0.25f, 0.0f};
    for (float v : tail)
        if (!c->append(v))
            return;
}

void initInterPolCurveWeird(TQInterPolPointCurve* c) {
    if (!c)
        return;
    // Falls from 1 to -1 and crosses 0 at x = 0.5, so readers must accept negative values.
    const float pts[] = {1, 1, 1, 1, 0.5f, 0, -0.5f, -1, -1, -1, -1};
    for (float v : pts)
        if (!c->append(v))
            return;
}
