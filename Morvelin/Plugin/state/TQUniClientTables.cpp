/*
 * Holds fixed lookup tables that other code reads by index. Short ones are written out; longer
 * ones are computed by lambdas passed to build, kept in the unnamed namespace and reached through
 * the pointers at the end. The header's extern declarations must come first, since a
 * namespace-scope const otherwise has internal linkage.
 */
#include "Plugin/state/TQUniClientTables.h"

#include <array>

const float sPolyvoice1058table[8] = {100, 200, 400, 600, 800, 1000, 2000, 4000};
const float sPolyvoice7309table[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Entry k is (k + 1) mod 16, so 15 wraps to 0; the next table steps back instead, so 0 wraps to
// 15.
const float sPolyvoice6721table[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
const float sPolyvoice6744table[16] = {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
const float sPolyvoice4522table[16] = {0,    128,  256,  384,  512,  640,  768,  896,
                                       1024, 1152, 1280, 1408, 1536, 1664, 1792, 1920};
const float sPolyvoice4211table[12] = {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550};
const float sPolyvoice4867table[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const float sPolyvoice2193table[12] = {0.5f, 0.7f, 0, 0.75f, 0, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
// Steps are 96 within a group and 176 into a new one, as from 96 to 272. kSlotOffset in the
// background painter repeats these numbers.
const float sPolyvoice5715table[12] = {0, 96, 272, 368, 464, 560, 656, 832, 1008, 1104, 1280, 1376};
const float sPolyvoice5636table[12] = {0, 96, 272, 368, 464, 560, 656, 832, 1008, 1104, 1280, 1376};
// Group number, 1 to 5. The next two tables hold 34 and 66 times this number less one: entry 7 has
// 3, giving 68 and 132.
const float sPolyvoice5655table[12] = {1, 1, 2, 2, 2, 2, 2, 3, 4, 4, 5, 5};
const float sPolyvoice4681table[12] = {0, 0, 34, 34, 34, 34, 34, 68, 102, 102, 136, 136};
const float sPolyvoice5454table[12] = {0, 0, 66, 66, 66, 66, 66, 132, 198, 198, 264, 264};
// Read together as 12 colour triples, entry k of each table.
const float sPolyvoice4891table[12] = {84, 84, 80, 80, 80, 80, 80, 192, 209, 209, 187, 187};
const float sPolyvoice_c4898table[12] = {118, 118, 174, 174, 174, 174, 174, 154, 94, 94, 100, 100};
const float sPolyvoice_c4905table[12] = {218, 218, 204, 204, 204, 204, 204, 94, 118, 118, 182, 182};
const float sPolyvoice13217table[4] = {36.7719f, 45.0368f, 55.1593f, 67.5569f};
const float sPolyvoice13469table[4] = {36.7719f, 45.0368f, 67.5569f, 124.115f};
const float sPolyvoice13882table[4] = {1, 2, 3, 4};

namespace {

// f is called for every index below N, so a padded table's lambda must itself return 0 past its
// data.
template <int N, typename F>
constexpr std::array<float, N> build(F f) {
    std::array<float, N> t{};
    for (int i = 0; i < N; ++i)
        t[i] = f(i);
    return t;
}

constexpr auto k345 = build<kTQTable345Size>([](int i) { return i < 333 ? float(i) : 0.0f; });
constexpr auto k18657 = build<kTQDotTableSize>([](int i) { return i < kTQDotCount ? float(i) : 0.0f; });
constexpr auto k15929 =
    build<kTQDotTableSize>([](int i) { return i < kTQDotCount ? float(-288 + 6 * (i % kTQDotColumns)) : 0.0f; });
constexpr auto k17264 =
    build<kTQDotTableSize>([](int i) { return i < kTQDotCount ? float(-21 + 6 * (i / kTQDotColumns)) : 0.0f; });
// Display shading per dot: a fixed scatter over the grid.
constexpr auto k16600 = build<kTQDotTableSize>(
    [](int i) { return i < kTQDotCount ? 255.7f * float((i * 37) % kTQDotCount) / float(kTQDotCount - 1) : 0.0f; });
// 53, like 37 above, shares no factor with 630, so the products mod 630 hit each residue once and
// no two dots share a level. Dot 1 gets 63.96 * 53 / 629, about 5.39.
constexpr auto k17904 = build<kTQDotTableSize>(
    [](int i) { return i < kTQDotCount ? 63.96f * float((i * 53) % kTQDotCount) / float(kTQDotCount - 1) : 0.0f; });
// Six dot patterns: all on, checkerboard, even rows, even columns, border, diagonal stripes.
constexpr auto kDotMatrix = build<kTQDotMatrixSize>([](int i) {
    // Patterns lie end to end: index 700 is pattern 1, dot 70, so row 0, column 70, which is on.
    const int pattern = i / kTQDotCount;
    const int dot = i % kTQDotCount;
    const int col = dot % kTQDotColumns;
    const int row = dot / kTQDotColumns;
    bool on = true;
    switch (pattern) {
    case 1: on = (row + col) % 2 == 0; break;
    case 2: on = row % 2 == 0; break;
    case 3: on = col % 2 == 0; break;
    // Row 6 is the last of 7 rows and does not follow the grid constants.
    case 4: on = row == 0 || row == 6 || col == 0 || col == kTQDotColumns - 1; break;
    case 5: on = (col + row) % 7 == 0; break;
    default: break;
    }
    return on ? 1.0f : 0.0f;
});
// A closed loop of 16 points, repeated to 128 pairs.
constexpr float kLoop[32] = {96, 24,  76, 6,   52, 0,   28, 6,   10, 24,  2,   48, 0,   72, 2,   96,
                             10, 120, 28, 138, 52, 144, 76, 138, 96, 120, 104, 96, 106, 72, 104, 48};
// Eight rounds of 32 floats fill the table, with x at even indices.
constexpr auto kDataList = build<kTQDataListSize>([](int i) { return kLoop[i % 32]; });

}  // namespace

// These pointers are constant-initialised, so static constructors elsewhere can already read
// through them.
const float* const sPolyvoice345table = k345.data();
const float* const sPolyvoice18657table = k18657.data();
const float* const sPolyvoice15929table = k15929.data();
const float* const sPolyvoice17264table = k17264.data();
const float* const sPolyvoice16600table = k16600.data();
const float* const sPolyvoice17904table = k17904.data();
const float* const sdotmatrix17924table = kDotMatrix.data();
const float* const sDataList18665table = kDataList.data();
