/*
 * Computes nine waveform rows and their difference rows, then hands out read-only pointers into
 * them. The getters go through tables(), whose first call builds everything. Rows 0 and 2 to 5 are
 * interpolated through anchor points by captured(), the others come from formulas. Entry k plus a
 * fraction times step entry k interpolates linearly between neighbours, so a table must be used
 * with the step row of the same number.
 */
#include "foundation/TQWaveTables.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Indexed by eTableEnumeration, so the order must stay saw, sine, square, tri. The sine's value
// lies close to 2/pi, the mean magnitude of a sine.
constexpr float waveintegrals[4] = {0.45050138f, 0.63661778f, 0.83637053f, 0.46326768f};

constexpr char kTableNames[4][16] = {"saw", "sine", "square", "tri"};

// A value as the tables write it: six decimals ("%.6f", read back as a float).
float sixDecimalsAsText(double v) {
    // Rounds twice, first to the nearest six-digit decimal and then to the float nearest that
    // decimal.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return std::strtof(text, nullptr);
}

// The same, worked out in double where that is certain: v x 10^6 (error below 1e-7 for |v| < 1000)
// is not near a tie, so it rounds as the text does; n / 10^6 (the double nearest the decimal) is
// not near the midpoint of two floats, so it rounds to the float nearest the decimal. Other values
// take the text route.
float sixDecimals(double v) {
    const double scaled = v * 1e6;
    // Written as a negated "less than" so that NaN takes the text route too.
    if (!(std::fabs(scaled) < 1e9))
        return sixDecimalsAsText(v);
    const double n = std::nearbyint(scaled);
    // 0.1234565 scales to about 123456.5, a tie that the text route has to decide.
    if (std::fabs(std::fabs(scaled - n) - 0.5) < 1e-6)
        return sixDecimalsAsText(v);
    const double d = n / 1e6;
    // A double has 52 fraction bits and a float 23, so the low 29 bits are lost in the cast. Their
    // midpoint is 2^28; that value and its two neighbours go to the text route.
    const uint64_t low = std::bit_cast<uint64_t>(d) & 0x1FFFFFFFu;  // below a float's last place
    if (low + 1u >= (1u << 28) && low <= (1u << 28) + 1u)
        return sixDecimalsAsText(v);
    return (float)d;
}

// A sample index and its value. A list needs at least two anchors with strictly rising k from 0 to
// 1023, because captured() divides by the distances and searches forward only.
struct Anchor {
    int k;
    double v;
};

// One cycle of 16-bit samples through the given points: piecewise linear, or shape-preserving
// cubic (rounded at the extremes) when `smooth`.
void captured(float* row, const std::vector<Anchor>& a, bool smooth) {
    const size_t n = a.size();
    std::vector<double> slope(n, 0.0);
    if (smooth) {
        std::vector<double> h(n - 1), d(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            h[i] = a[i + 1].k - a[i].k;
            d[i] = (a[i + 1].v - a[i].v) / h[i];
        }
        slope[0] = d[0];
        slope[n - 1] = d[n - 2];
        for (size_t i = 1; i + 1 < n; ++i) {
            // At a peak, a trough or a flat stretch the curve gets slope 0 so that it cannot
            // overshoot the anchor. This also keeps zero slopes out of the divisions below.
            if (d[i - 1] * d[i] <= 0.0) {
                slope[i] = 0.0;
            } else {
                // A weighted harmonic mean, which stays near the smaller slope: with equal
                // distances, slopes 1 and 3 give 1.5.
                const double w1 = 2 * h[i] + h[i - 1], w2 = h[i] + 2 * h[i - 1];
                slope[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
            }
        }
    }
    size_t seg = 0;
    for (int k = 0; k < 1024; ++k) {
        // An anchor's own index still belongs to the segment on its left. In row 2, k = 511 gives
        // 0.615448 and k = 512 already -0.998138, so the jump falls between two samples.
        while (seg + 2 < n && k > a[seg + 1].k)
            ++seg;
        const Anchor& p = a[seg];
        const Anchor& q = a[seg + 1];
        const double h = q.k - p.k;
        const double t = (k - p.k) / h;
        double v;
        if (smooth) {
            const double t2 = t * t, t3 = t2 * t;
            // Cubic Hermite form. The slopes are per sample while t runs from 0 to 1, hence the
            // factor h.
            v = (2 * t3 - 3 * t2 + 1) * p.v + (t3 - 2 * t2 + t) * h * slope[seg] + (-2 * t3 + 3 * t2) * q.v +
                (t3 - t2) * h * slope[seg + 1];
        } else {
            v = p.v + (q.v - p.v) * t;
        }
        double s = std::nearbyint(v * 32768.0);
        // 1.0 would become 32768, which 16 bits cannot hold; it is limited to 32767 and stored as
        // 0.999969.
        s = s > 32767.0 ? 32767.0 : (s < -32768.0 ? -32768.0 : s);
        row[k] = sixDecimals(s / 32768.0);
    }
}

struct WaveTables {
    float audiotable[kTQWaveRows][kTQWaveLength];
    float audiotablestep[kTQWaveRows][kTQWaveLength];

    WaveTables() {
        std::vector<Anchor> saw = {{0, 0.981445}};
        for (int k = 1; k <= 8; ++k)
            saw.push_back({k, 0.999969});
        saw.insert(saw.end(), {{256, 0.43338}, {512, -0.055786}, {1022, -0.80069}, {1023, -0.48764}});
        captured(audiotable[0], saw, true);
        captured(audiotable[2], {{0, 0.997955}, {511, 0.615448}, {512, -0.998138}, {1023, -0.693634}}, false);
        captured(audiotable[3], {{0, 0.003143}, {278, 0.919312}, {511, 0.001434}, {791, -0.919373}, {1023, -0.00238}},
                 true);
        captured(audiotable[4],
                 {{0, 0.127258},
                  {1, 0.362457},
                  {2, 0.534882},
                  {19, 0.99765},
                  {511, 0.138},
                  {512, -0.067902},
                  {513, -0.306213},
                  {531, -0.99762},
                  {1023, -0.181244}},
                 false);
        captured(audiotable[5],
                 {{0, 0.205627},
                  {1, 0.520721},
                  {2, 0.775238},
                  {5, 0.996643},
                  {953, -0.762512},
                  {1022, -0.535828},
                  {1023, -0.282715}},
                 true);
        for (int k = 0; k < 1024; ++k) {
            audiotable[1][k] = sixDecimals(std::sin(2.0 * 3.141592653589793 * k / 1024.0));
            audiotable[6][k] = sixDecimals(1.0 - 2.0 * k / 1024.0);
            audiotable[7][k] = k < 512 ? 1.0f : -1.0f;
            // Rises to 1 at k = 256, falls to -1 at 768 and climbs back towards 0.
            double tri;
            if (k <= 256)
                tri = 4.0 * k / 1024.0;
            else if (k <= 768)
                tri = 2.0 - 4.0 * k / 1024.0;
            else
                tri = 4.0 * k / 1024.0 - 4.0;
            audiotable[8][k] = sixDecimals(tri);
        }
        for (int r = 0; r < kTQWaveRows; ++r) {
            float* row = audiotable[r];
            float* step = audiotablestep[r];
            // Must be set before the differences: step[1023] reads it to lead back to the start of
            // the cycle. In row 7 that step is 1 - (-1) = 2.
            row[1024] = row[0];
            for (int k = 0; k < 1024; ++k)
                step[k] = sixDecimals((double)(row[k + 1] - row[k]));
            step[1024] = r <= 5 ? sixDecimals((double)(row[1] - row[0])) : 0.0f;
        }
    }
};

const WaveTables& tables() {
    // A function-local static is built once even when several threads call at the same time; the
    // others wait for the first.
    static const WaveTables t;
    return t;
}

// No range check here: r must be 0 to 8, as getTable and getTableStep make sure.
const float* row(int r) { return tables().audiotable[r]; }
const float* stepRow(int r) { return tables().audiotablestep[r]; }

}  // namespace

const float* getSawTable() { return row(0); }
const float* getSineTable() { return row(1); }
const float* getSquareTable() { return row(2); }
const float* getTriTable() { return row(3); }
const float* getSquareAliasTable() { return row(4); }
const float* getSawAliasTable() { return row(5); }
const float* getSawTableRM() { return row(6); }
// Shares row 1 with getSineTable, just as getSquareTableRM and getPureSquare share row 7.
const float* getSineTableRM() { return row(1); }
const float* getSquareTableRM() { return row(7); }
const float* getTriTableRM() { return row(8); }
const float* getPureSquare() { return row(7); }

const float* getSawStep() { return stepRow(0); }
const float* getSineStep() { return stepRow(1); }
const float* getSquareStep() { return stepRow(2); }
const float* getTriStep() { return stepRow(3); }
const float* getSquareAliasStep() { return stepRow(4); }
const float* getSawAliasStep() { return stepRow(5); }
const float* getSawStepRM() { return stepRow(6); }
const float* getSineStepRM() { return stepRow(1); }
const float* getSquareStepRM() { return stepRow(7); }
const float* getTriStepRM() { return stepRow(8); }
const float* getPureSquareStep() { return stepRow(7); }

// A negative index converted to unsigned becomes huge and so gives null as well.
const float* getTable(unsigned i) { return i < kTQWaveRows ? row((int)i) : nullptr; }
const float* getTableStep(unsigned i) { return i < kTQWaveRows ? stepRow((int)i) : nullptr; }

// Only rows 0 to 3 have names, though getTable accepts up to 8.
const char* getTableName(unsigned i) { return i < 4 ? kTableNames[i] : "empty"; }

float getWaveIntegral(eTableEnumeration e) {
    const unsigned i = (unsigned)e;
    return i < 4 ? waveintegrals[i] : 0.0f;
}
