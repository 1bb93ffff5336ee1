#pragma once
// Grain and crossfade windows. Eight shapes live in process-wide tables of 256 points and a guard
// point (point 256 repeats point 255), filled once by the first window object. A window selects a
// shape and a range of positions; its owner reads it at any position inside the range with
// linear interpolation between table points.
#include <atomic>
#include <cstdint>

enum TQDSPWindowTypes : int {
    kTriWindow = 0,
    kHannWindow = 1,
    kSineWindow = 2,
    kTri5PercentWindow = 3,
    kTukeyWindow = 4,
    kBlackmanHarrisWindow = 5,
    kKaiserWindow = 6,
    kConst1Window = 7,
};

// The modified Bessel function of the first kind, order zero, by its power series in single
// precision.
float I0(float x);

class TQDSPWindow {
public:
    static constexpr int kPoints = 256;
    static constexpr int kTableSize = kPoints + 1;

    // Fills the tables on first use; the size as setSize takes it.
    explicit TQDSPWindow(unsigned size);

    // The size is taken as a signed count: n >= 0 gives the range 0..n, a negative n the range
    // n..0. A size of 0 leaves invLength infinite; such a window must not be read.
    void setSize(unsigned size);
    // Types 0 to 7 select a shape; any other value keeps the selection.
    void setWindowType(TQDSPWindowTypes type);

    // The window at a position inside the range; the range's end reads point 255 exactly.
    // Positions outside the range read the nearer end point.
    float valueAt(double position) const {
        double x = (position - (double)rangeStart) * invLength * 255.0;
        if (!(x > 0.0))
            x = 0.0;
        else if (x > 255.0)
            x = 255.0;
        const int i = (int)x;
        return table[i] + (table[i + 1] - table[i]) * (float)(x - (double)i);
    }

    // Fills the eight tables once per process (safe to call from several threads at once).
    static void initTables();

    static float triwindow[kTableSize];
    static float hannwindow[kTableSize];
    static float sinewindow[kTableSize];
    static float tri5percent[kTableSize];
    static float tukeywindow[kTableSize];
    static float blackmanharriswindow[kTableSize];
    static float kaiserwindow[kTableSize];
    static float const1window[kTableSize];
    // 0 until the tables are filled.
    static std::atomic<uint8_t> PleaseInitalizeWindows;

    const float* table;
    int rangeStart = 0;
    int rangeEnd = 0;
    double invLength = 0.0;
};
