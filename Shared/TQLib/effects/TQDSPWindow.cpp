/*
 * Builds eight window shapes into shared static tables and lets each window object point at one of
 * them. The constructor makes sure the tables are filled before it sets the range, so a
 * constructed object can be read at once. Changing the shape only moves the table pointer, and
 * changing the size only alters the mapping from positions to points; neither touches the tables.
 */
#include "effects/TQDSPWindow.h"

#include <cfloat>
#include <cmath>
#include <mutex>

float TQDSPWindow::triwindow[kTableSize];
float TQDSPWindow::hannwindow[kTableSize];
float TQDSPWindow::sinewindow[kTableSize];
float TQDSPWindow::tri5percent[kTableSize];
float TQDSPWindow::tukeywindow[kTableSize];
float TQDSPWindow::blackmanharriswindow[kTableSize];
float TQDSPWindow::kaiserwindow[kTableSize];
float TQDSPWindow::const1window[kTableSize];
std::atomic<uint8_t> TQDSPWindow::PleaseInitalizeWindows{0};

namespace {

constexpr double kPi = 3.14159265358979323846;

// 1 + h^2 + sum over k >= 2 of (h^k / k!)^2, in float, up to the first squared term of at most
// 1e-6. The term is carried as one running quotient: a separate power and factorial would
// overflow a float long before the series settles for the Kaiser argument (h = 8 pi).
float besselSeries(float h) {
    // The argument is half that of the Bessel function: h = 1 adds up to about 2.2796, which is
    // I0(2). The finiteness test ends the loop when a huge h overflows the sum.
    const float h2 = h * h;
    float sum = 1.0f + h2;
    if (!(h2 > 1e-6f))
        return sum;
    float term = h;
    for (int k = 2;; ++k) {
        term = term * h / (float)k;
        const float t2 = term * term;
        sum += t2;
        if (!(t2 > 1e-6f) || !std::isfinite(sum))
            return sum;
    }
}

// The square root, 0 below the smallest normal float (negative rounding noise included).
double rootOrZero(double v) { return v < (double)FLT_MIN ? 0.0 : std::sqrt(v); }

void fillTables() {
    using W = TQDSPWindow;
    // The mirrored triangle peaks at 127/128 on points 127 and 128, never at 1. The second shape
    // rises over 24 points and holds 1 from point 24 to 231.
    for (int i = 0; i < 128; ++i) {
        const float tri = (float)i / 128.0f;
        W::triwindow[i] = W::triwindow[255 - i] = tri;
        const float tri5 = std::fmin((float)i / 24.0f, 1.0f);
        W::tri5percent[i] = W::tri5percent[255 - i] = tri5;
    }
    for (int i = 0; i < W::kPoints; ++i)
        W::const1window[i] = 1.0f;
    for (int i = 0; i < W::kPoints; ++i)
        W::hannwindow[i] = (float)(0.5 - 0.5 * std::cos(2.0 * kPi * i / 255.0));
    for (int i = 0; i < W::kPoints; ++i)
        W::sinewindow[i] = (float)std::sin(kPi * i / 255.0);
    // The sine of a rounded pi is not exactly zero, so the end point is set by hand.
    W::sinewindow[255] = 0.0f;
    // This reads every second Hann point for its edges, so the Hann table must be filled first.
    // Points 64 to 191 are 1.
    for (int i = 0; i < 128; ++i) {
        const float v = i < 64 ? W::hannwindow[2 * i] : 1.0f;
        W::tukeywindow[i] = W::tukeywindow[255 - i] = v;
    }
    for (int i = 0; i < W::kPoints; ++i) {
        const double a = 2.0 * kPi * i / 255.0;
        W::blackmanharriswindow[i] = (float)(0.3635819 - 0.4891775 * std::cos(a) + 0.1365995 * std::cos(2.0 * a) -
                                             0.0106411 * std::cos(3.0 * a));
    }
    // Kaiser, beta = 16 pi: I0(beta sqrt(1 - t^2)) / I0(beta), t from -1 to 1.
    const float halfBeta = (float)(8.0 * kPi);
    const float norm = besselSeries(halfBeta);
    for (int i = 0; i < W::kPoints; ++i) {
        // The factor is 2/255 rounded, so t can pass 1 slightly at the last point; rootOrZero then
        // gives 0 instead of NaN.
        const float t = (float)i * 0.007843138f - 1.0f;
        const double inside = 1.0 - (double)t * (double)t;
        const float h = halfBeta * (float)rootOrZero(inside);
        W::kaiserwindow[i] = besselSeries(h) / norm;
    }
    // Must follow all the fills: valueAt() at the range's end has i = 255 and also reads point
    // 256.
    for (float* table : {W::triwindow, W::tri5percent, W::const1window, W::hannwindow, W::sinewindow, W::tukeywindow,
                         W::blackmanharriswindow, W::kaiserwindow})
        table[W::kPoints] = table[W::kPoints - 1];
    W::PleaseInitalizeWindows.store(1);
}

}  // namespace

float I0(float x) { return besselSeries(x * 0.5f); }

// Threads that arrive during the first fill wait in call_once until it is complete.
void TQDSPWindow::initTables() {
    static std::once_flag once;
    std::call_once(once, fillTables);
}

TQDSPWindow::TQDSPWindow(unsigned size) : table(triwindow) {
    initTables();
    setSize(size);
}

void TQDSPWindow::setSize(unsigned size) {
    const int n = (int)size;
    if (n >= 0) {
        rangeStart = 0;
        rangeEnd = n;
    } else {
        rangeStart = n;
        rangeEnd = 0;
    }
    // The subtraction is done in 64 bits because negating the lowest int would overflow. A size of
    // 512 gives 1/512, so position 256 reads table point 127.5.
    invLength = (double)(1.0f / (float)((long long)rangeEnd - (long long)rangeStart));
}

void TQDSPWindow::setWindowType(TQDSPWindowTypes type) {
    switch (type) {
    case kTriWindow: table = triwindow; break;
    case kHannWindow: table = hannwindow; break;
    case kSineWindow: table = sinewindow; break;
    case kTri5PercentWindow: table = tri5percent; break;
    case kTukeyWindow: table = tukeywindow; break;
    case kBlackmanHarrisWindow: table = blackmanharriswindow; break;
    case kKaiserWindow: table = kaiserwindow; break;
    case kConst1Window: table = const1window; break;
    default: break;
    }
}
