/*
 * Stateless wave functions; apart from the sine they expect the phase to be within one turn
 * already.
 */
#include "effects/TQShapes.h"

#include <cmath>

namespace {

constexpr float kTwoOverPi = 0.63661975f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kThreeHalfPi = 4.71238898f;
constexpr float kTwoPi = 6.28318531f;

}  // namespace

float tqbsine(float x) { return std::sin(x); }

float tqbtri(float x) {
    if (x < kHalfPi)
        return kTwoOverPi * x;
    if ((double)x < 3.141592653589793)
        return 2.0f - kTwoOverPi * x;
    if (x < kThreeHalfPi)
        return 2.0f - kTwoOverPi * x;
    return kTwoOverPi * x - 4.0f;
}

float tqbcubic(float x) {
    const float t = tqbtri(x);
    return t * t * t;
}

float tqbcubic2(float x) {
    // The quarter-turn shift puts the peak of t at x = pi / 2. At x = 0, t is 0.5 and the result 2
    // * 0.125 - 1 = -0.75.
    float y = x + kHalfPi;
    if (y > kTwoPi)
        y = x - kThreeHalfPi;
    const float t = y < kPi ? y / kPi : 2.0f - y / kPi;
    return 2.0f * t * t * t - 1.0f;
}
