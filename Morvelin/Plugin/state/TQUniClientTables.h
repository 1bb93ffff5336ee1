#pragma once
// Constant tables of the audio engine, shared read-only by every engine instance; the state
// blocks keep pointers to them.

extern const float sPolyvoice1058table[8];
extern const float sPolyvoice7309table[16];
extern const float sPolyvoice6721table[16];
extern const float sPolyvoice6744table[16];
extern const float sPolyvoice4522table[16];
extern const float sPolyvoice4211table[12];
extern const float sPolyvoice4867table[12];
extern const float sPolyvoice2193table[12];
extern const float sPolyvoice5715table[12];
extern const float sPolyvoice5636table[12];
extern const float sPolyvoice5655table[12];
extern const float sPolyvoice4681table[12];
extern const float sPolyvoice5454table[12];
extern const float sPolyvoice4891table[12];
extern const float sPolyvoice_c4898table[12];
extern const float sPolyvoice_c4905table[12];
extern const float sPolyvoice13217table[4];
extern const float sPolyvoice13469table[4];
extern const float sPolyvoice13882table[4];

constexpr int kTQDotCount = 630;  // a 90 x 7 dot grid
constexpr int kTQDotColumns = 90;
constexpr int kTQDotPatterns = 6;

// Generated tables (filled once, before first use, by static initialisation).
extern const float* const sPolyvoice345table;    // 336: 0 to 332, then three zeros
extern const float* const sPolyvoice18657table;  // 632: 0 to 629, then two zeros
extern const float* const sPolyvoice15929table;  // 632: dot x, -288 + 6 (i mod 90)
extern const float* const sPolyvoice17264table;  // 632: dot y, -21 + 6 floor(i / 90)
extern const float* const sPolyvoice16600table;  // 632: a fixed value per dot in 0 .. 255.7
extern const float* const sPolyvoice17904table;  // 632: a fixed value per dot in 0 .. 63.96
extern const float* const sdotmatrix17924table;  // 3780: six patterns of 630 dots, 0 or 1
extern const float* const sDataList18665table;   // 256: 128 coordinate pairs of a closed loop

constexpr int kTQTable345Size = 336;
constexpr int kTQDotTableSize = 632;
constexpr int kTQDotMatrixSize = kTQDotPatterns * kTQDotCount;
constexpr int kTQDataListSize = 256;
