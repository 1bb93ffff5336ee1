#include "Plugin/effects/TQUniClientReverbShimmer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TQ_SHIMMER_WIDE 1
#include <immintrin.h>
#else
#define TQ_SHIMMER_WIDE 0
#endif

#include "Plugin/state/TQEngineVectors.h"
#include "foundation/TQPrimeTables.h"

namespace {

constexpr float kTapLimit = 191998.0f;

// Four-point Hermite read at position x of a power-of-two ring.
inline float readHermite(const float* line, int32_t mask, float x) {
    const int32_t i = tqFloorInt(x);
    const float f = x - (float)i;
    const float s0 = line[i & mask], s1 = line[(i + 1) & mask], s2 = line[(i + 2) & mask], s3 = line[(i + 3) & mask];
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 0.5f * (s3 - s0) + 1.5f * (s1 - s2);
    return s1 + f * (c1 + f * (c2 + f * c3));
}

inline float wrapHalf(float v) { return v - std::trunc(v + (v <= 0.0f ? -0.5f : 0.5f)); }

#if defined(__SSE2__)
// The four lanes k = 0..3 of the network in one vector each. Every lane runs the scalar
// operations in the scalar order (no fused or reordered arithmetic), so the results are the same.
using V4 = __m128;

inline V4 splat(float v) { return _mm_set1_ps(v); }
inline V4 add(V4 a, V4 b) { return _mm_add_ps(a, b); }
inline V4 sub(V4 a, V4 b) { return _mm_sub_ps(a, b); }
inline V4 mul(V4 a, V4 b) { return _mm_mul_ps(a, b); }
// m ? a : b, lane by lane.
inline V4 select(V4 m, V4 a, V4 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }

// std::trunc: below 2^23 through the integers, keeping the sign of a zero result; larger values,
// infinities and NaNs are their own truncation.
inline V4 trunc4(V4 a) {
    const V4 signBit = splat(-0.0f);
    const V4 whole = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(a)), _mm_and_ps(a, signBit));
    const V4 small = _mm_cmplt_ps(_mm_andnot_ps(signBit, a), splat(8388608.0f));
    return select(small, whole, a);
}

inline V4 wrapHalf4(V4 v) {
    const V4 half = _mm_or_ps(splat(0.5f), _mm_and_ps(_mm_cmple_ps(v, _mm_setzero_ps()), splat(-0.0f)));
    return sub(v, trunc4(add(v, half)));
}

// std::clamp(v, lo, hi) for lo <= hi: minps(hi, v) is hi < v ? hi : v and maxps(lo, m) is
// lo > m ? lo : m, the same comparisons, so NaN and -0 pass as they do there.
inline V4 clamp4(V4 v, V4 lo, V4 hi) { return _mm_max_ps(lo, _mm_min_ps(hi, v)); }

// The four samples from whole position i of a ring: one load, or four where they wrap around it.
inline V4 hermiteRow(const float* line, int32_t mask, int32_t i) {
    const int32_t a = i & mask;
    if (a <= mask - 3)
        return _mm_loadu_ps(line + a);
    return _mm_setr_ps(line[a], line[(a + 1) & mask], line[(a + 2) & mask], line[(a + 3) & mask]);
}

// readHermite of lane k at x[k] of line k.
__attribute__((always_inline)) inline V4 readHermite4(float* const lines[4], int32_t mask, V4 x) {
    const __m128i t = _mm_cvttps_epi32(x);
    const __m128i i = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), x)));
    const V4 f = sub(x, _mm_cvtepi32_ps(i));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), i);
    V4 row[4] = {hermiteRow(lines[0], mask, at[0]), hermiteRow(lines[1], mask, at[1]),
                 hermiteRow(lines[2], mask, at[2]), hermiteRow(lines[3], mask, at[3])};
    _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
    const V4 s0 = row[0], s1 = row[1], s2 = row[2], s3 = row[3];
    const V4 c1 = mul(splat(0.5f), sub(s2, s0));
    const V4 c2 = sub(add(sub(s0, mul(splat(2.5f), s1)), mul(splat(2.0f), s2)), mul(splat(0.5f), s3));
    const V4 c3 = add(mul(splat(0.5f), sub(s3, s0)), mul(splat(1.5f), sub(s1, s2)));
    return add(s1, mul(f, add(c1, mul(f, add(c2, mul(f, c3))))));
}

// Four ramps advanced at once (value += step each, as TQSampleRamp::advance); returns their values.
static_assert(sizeof(TQSampleRamp) == 2 * sizeof(float), "a ramp is its value and its step");
inline V4 advanceRamps4(TQSampleRamp* r) {
    float* f = &r[0].value;
    const V4 values = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    V4 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4);
    a = select(values, add(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1))), a);
    b = select(values, add(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1))), b);
    _mm_storeu_ps(f, a);
    _mm_storeu_ps(f + 4, b);
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
}

template <int k>
inline float laneOf(V4 v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k)));
}

// A lane is true where m holds; all four lanes at once.
inline bool allOf(__m128i m) { return _mm_movemask_ps(_mm_castsi128_ps(m)) == 15; }

// The ring indices of tqLineReadFloor(line, n, p, d[k]) for the four lanes. False (and `at` not
// set) where a lane needs the general path: a position outside the int range or NaN, or an index
// more than one length away.
inline bool floorIndices4(int32_t n, int32_t p, V4 d, int32_t at[4]) {
    const V4 x = sub(splat((float)p), d);
    const __m128i inRange =
        _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(x, splat(-2147483520.0f)), _mm_cmplt_ps(x, splat(2147483520.0f))));
    const __m128i t = _mm_cvttps_epi32(x);
    const __m128i i = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), x)));
    const __m128i n4 = _mm_set1_epi32(n);
    const __m128i below = _mm_cmplt_epi32(i, _mm_setzero_si128());
    const __m128i near =
        _mm_and_si128(_mm_cmpgt_epi32(i, _mm_sub_epi32(_mm_setzero_si128(), _mm_add_epi32(n4, _mm_set1_epi32(1)))),
                      _mm_cmplt_epi32(i, n4));
    if (!allOf(_mm_and_si128(inRange, near)))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(i, _mm_and_si128(below, n4)));
    return true;
}

// tqLineTaps for the four lanes: newer indices `at`, older `older`, and the fractions. False where
// a lane needs the general path (a whole part beyond the int range or an index more than one
// length away).
inline bool lineTaps4(int32_t n, int32_t p, V4 d, int32_t at[4], int32_t older[4], V4& fraction) {
    d = select(_mm_cmpgt_ps(d, _mm_setzero_ps()), d, _mm_setzero_ps());
    const __m128i small = _mm_castps_si128(_mm_cmplt_ps(d, splat(2147483520.0f)));
    const __m128i whole = _mm_cvttps_epi32(d);
    const __m128i n4 = _mm_set1_epi32(n);
    const __m128i i = _mm_sub_epi32(_mm_set1_epi32(p), whole);
    const __m128i near =
        _mm_and_si128(_mm_cmpgt_epi32(i, _mm_sub_epi32(_mm_setzero_si128(), _mm_add_epi32(n4, _mm_set1_epi32(1)))),
                      _mm_cmplt_epi32(i, n4));
    if (!allOf(_mm_and_si128(small, near)))
        return false;
    const __m128i ring = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), n4));
    const __m128i first = _mm_cmpeq_epi32(ring, _mm_setzero_si128());
    const __m128i prev = _mm_add_epi32(_mm_sub_epi32(ring, _mm_set1_epi32(1)), _mm_and_si128(first, n4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), ring);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(older), prev);
    fraction = sub(d, _mm_cvtepi32_ps(whole));
    return true;
}

// Group A's lane k: writes its allpass and main lines, reads the allpass tap and returns the
// main line's read.
template <int k>
inline float groupALane(TQReverbShimmer& s, V4 lane, V4 outs) {
    constexpr int ja = 2 * k;
    s.allpassLines[ja][s.allpassPos] = laneOf<k>(lane);
    s.allpassPrev[ja] = tqLineReadFloor(s.allpassLines[ja], s.allpassLength, s.allpassPos, s.allpassDelay[ja].value);
    s.mainLines[k][s.mainPos] = laneOf<k>(outs);
    return tqLineReadFromOlder(s.mainLines[k], s.mainLength, s.mainPos, s.mainDelay[k].value);
}

// The same lanes with the read indices worked out beforehand; group A's main read is left as its
// newer and older samples.
template <int k>
inline void groupALaneAt(TQReverbShimmer& s, V4 lane, V4 outs, const int32_t* ap, const int32_t* at,
                         const int32_t* older, float& newerSample, float& olderSample) {
    constexpr int ja = 2 * k;
    s.allpassLines[ja][s.allpassPos] = laneOf<k>(lane);
    s.allpassPrev[ja] = s.allpassLines[ja][ap[k]];
    float* m = s.mainLines[k];
    m[s.mainPos] = laneOf<k>(outs);
    newerSample = m[at[k]];
    olderSample = m[older[k]];
}

template <int k>
inline void groupBLaneAt(TQReverbShimmer& s, V4 lane, const int32_t* ap) {
    constexpr int jb = 2 * k + 1;
    s.allpassLines[jb][s.allpassPos] = laneOf<k>(lane);
    s.allpassPrev[jb] = s.allpassLines[jb][ap[k]];
}

template <int k>
inline void groupBLane(TQReverbShimmer& s, V4 lane) {
    constexpr int jb = 2 * k + 1;
    s.allpassLines[jb][s.allpassPos] = laneOf<k>(lane);
    s.allpassPrev[jb] = tqLineReadFloor(s.allpassLines[jb], s.allpassLength, s.allpassPos, s.allpassDelay[jb].value);
}
#endif

}  // namespace

#if TQ_SHIMMER_WIDE
// The same network with two groups of four lanes per 256-bit vector where the work pairs up
// (both allpass groups, the two pitch taps, the decays). Compiled for AVX2 and chosen at run time;
// every lane runs the operations of the path above in the same order, so the results are the same.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace {
namespace wide {

using V8 = __m256;
using I8 = __m256i;

#define TQ_WIDE_INLINE __attribute__((always_inline)) inline

TQ_WIDE_INLINE V8 splat8(float v) { return _mm256_set1_ps(v); }
TQ_WIDE_INLINE V8 add8(V8 a, V8 b) { return _mm256_add_ps(a, b); }
TQ_WIDE_INLINE V8 sub8(V8 a, V8 b) { return _mm256_sub_ps(a, b); }
TQ_WIDE_INLINE V8 mul8(V8 a, V8 b) { return _mm256_mul_ps(a, b); }
TQ_WIDE_INLINE V8 both(V4 lo, V4 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }
TQ_WIDE_INLINE V4 low(V8 v) { return _mm256_castps256_ps128(v); }
TQ_WIDE_INLINE V4 high(V8 v) { return _mm256_extractf128_ps(v, 1); }
TQ_WIDE_INLINE V8 permute(V8 v, int a, int b, int c, int d, int e, int f, int g, int h) {
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(a, b, c, d, e, f, g, h));
}

// std::trunc, as trunc4.
TQ_WIDE_INLINE V4 truncW(V4 a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }

TQ_WIDE_INLINE V4 wrapHalfW(V4 v) {
    const V4 half = _mm_or_ps(splat(0.5f), _mm_and_ps(_mm_cmple_ps(v, _mm_setzero_ps()), splat(-0.0f)));
    return sub(v, truncW(add(v, half)));
}

// The values of four ramps, in both halves.
TQ_WIDE_INLINE V8 values(V8 ramps) { return permute(ramps, 0, 2, 4, 6, 0, 2, 4, 6); }

// Lanes just stored are read back from memory: taken out of the vector one by one they would
// cost a shuffle each, besides the load or store.
template <int N, typename T>
TQ_WIDE_INLINE void reload(T* at) {
    __asm__("" : "+m"(*reinterpret_cast<T(*)[N]>(at)));
}

TQ_WIDE_INLINE bool allOf(I8 m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)) == 255; }

// floorIndices4 for eight lanes.
TQ_WIDE_INLINE bool floorIndices8(int32_t n, int32_t p, V8 d, int32_t at[8]) {
    const V8 x = sub8(splat8((float)p), d);
    const I8 inRange = _mm256_castps_si256(_mm256_and_ps(_mm256_cmp_ps(x, splat8(-2147483520.0f), _CMP_GT_OQ),
                                                         _mm256_cmp_ps(x, splat8(2147483520.0f), _CMP_LT_OQ)));
    const I8 t = _mm256_cvttps_epi32(x);
    const I8 i = _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), x, _CMP_GT_OQ)));
    const I8 n8 = _mm256_set1_epi32(n);
    const I8 below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), i);
    const I8 near = _mm256_and_si256(_mm256_cmpgt_epi32(i, _mm256_set1_epi32(-n - 1)), _mm256_cmpgt_epi32(n8, i));
    if (!allOf(_mm256_and_si256(inRange, near)))
        return false;
    _mm256_storeu_si256(reinterpret_cast<I8*>(at), _mm256_add_epi32(i, _mm256_and_si256(below, n8)));
    reload<8>(at);
    return true;
}

// The whole positions floor(x) of a Hermite read, masked to the ring, and the fractions.
// True where one of them reaches past the end of the ring.
TQ_WIDE_INLINE bool hermiteIndices(int32_t mask, V8 x, int32_t at[8], V8& f) {
    const I8 t = _mm256_cvttps_epi32(x);
    const I8 i = _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), x, _CMP_GT_OQ)));
    f = sub8(x, _mm256_cvtepi32_ps(i));
    const I8 a = _mm256_and_si256(i, _mm256_set1_epi32(mask));
    _mm256_store_si256(reinterpret_cast<I8*>(at), a);
    reload<8>(at);
    return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(a, _mm256_set1_epi32(mask - 3)))) != 0;
}

// The Hermite polynomial of readHermite4 on the samples s0..s3 of eight reads.
TQ_WIDE_INLINE V8 hermite8(V8 s0, V8 s1, V8 s2, V8 s3, V8 f) {
    const V8 c1 = mul8(splat8(0.5f), sub8(s2, s0));
    const V8 c2 = sub8(add8(sub8(s0, mul8(splat8(2.5f), s1)), mul8(splat8(2.0f), s2)), mul8(splat8(0.5f), s3));
    const V8 c3 = add8(mul8(splat8(0.5f), sub8(s3, s0)), mul8(splat8(1.5f), sub8(s1, s2)));
    return add8(s1, mul8(f, add8(c1, mul8(f, add8(c2, mul8(f, c3))))));
}

// Rows r[k] = (line k at i, i + 1, i + 2, i + 3) turned into s[j] = sample j of each line, in each half.
TQ_WIDE_INLINE void transpose(V8 r[4]) {
    const V8 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpacklo_ps(r[2], r[3]);
    const V8 t2 = _mm256_unpackhi_ps(r[0], r[1]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    r[0] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    r[1] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    r[2] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
    r[3] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
}

// readHermite4 of lane k at x[k] (low half) and x[k + 4] (high half) of line k.
TQ_WIDE_INLINE V8 readHermite8(float* const lines[4], int32_t mask, V8 x) {
    alignas(32) int32_t at[8];
    V8 f;
    V8 r[4];
    if (__builtin_expect(!hermiteIndices(mask, x, at, f), 1)) {
        r[0] = both(_mm_loadu_ps(lines[0] + at[0]), _mm_loadu_ps(lines[0] + at[4]));
        r[1] = both(_mm_loadu_ps(lines[1] + at[1]), _mm_loadu_ps(lines[1] + at[5]));
        r[2] = both(_mm_loadu_ps(lines[2] + at[2]), _mm_loadu_ps(lines[2] + at[6]));
        r[3] = both(_mm_loadu_ps(lines[3] + at[3]), _mm_loadu_ps(lines[3] + at[7]));
    } else {
        for (int k = 0; k < 4; ++k)
            r[k] = both(hermiteRow(lines[k], mask, at[k]), hermiteRow(lines[k], mask, at[k + 4]));
    }
    transpose(r);
    return hermite8(r[0], r[1], r[2], r[3], f);
}

// readHermite4 with its index work in one vector.
// The plain tap moves a sample on each sample, far behind the writes: line `ahead` (one line a
// sample, in turn) is fetched kPlainAhead samples on.
constexpr int32_t kPlainAhead = 32;
TQ_WIDE_INLINE V4 readHermite4(float* const lines[4], int32_t mask, V4 x, int ahead) {
    alignas(32) int32_t at[8];
    V8 f;
    V8 r[4];
    const bool wraps = hermiteIndices(mask, both(x, x), at, f);
    _mm_prefetch(reinterpret_cast<const char*>(lines[ahead] + ((at[ahead] + kPlainAhead) & mask)), _MM_HINT_T0);
    if (__builtin_expect(!wraps, 1)) {
        r[0] = _mm256_castps128_ps256(_mm_loadu_ps(lines[0] + at[0]));
        r[1] = _mm256_castps128_ps256(_mm_loadu_ps(lines[1] + at[1]));
        r[2] = _mm256_castps128_ps256(_mm_loadu_ps(lines[2] + at[2]));
        r[3] = _mm256_castps128_ps256(_mm_loadu_ps(lines[3] + at[3]));
    } else {
        for (int k = 0; k < 4; ++k)
            r[k] = _mm256_castps128_ps256(hermiteRow(lines[k], mask, at[k]));
    }
    transpose(r);
    return low(hermite8(r[0], r[1], r[2], r[3], f));
}

// The taps read samples written long before, in rings larger than the caches, and move by
// 1 - rate * phaseStep * W samples a sample (backwards by 2 once the window has its target): fetch
// where they will read kTapLookAhead samples on. One tap of each line a sample, the first taps on
// even positions and the second on odd ones: a tap crosses a cache line every eight samples at most.
constexpr float kTapLookAhead = 16.0f;
TQ_WIDE_INLINE void prefetchTaps(float* const lines[4], int32_t pitchPos, int32_t mask, V8 x, V8 W, V8 rateStep) {
    const V8 ahead = add8(x, mul8(splat8(kTapLookAhead), sub8(splat8(1.0f), mul8(rateStep, W))));
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<I8*>(at),
                       _mm256_and_si256(_mm256_cvttps_epi32(ahead), _mm256_set1_epi32(mask)));
    reload<8>(at);
    const int32_t* tap = at + ((pitchPos & 1) << 2);
    _mm_prefetch(reinterpret_cast<const char*>(lines[0] + tap[0]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(lines[1] + tap[1]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(lines[2] + tap[2]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(lines[3] + tap[3]), _MM_HINT_T0);
}

// lineTaps4 where every older index lies just before its newer one (no newer index at the start
// of the ring): stores the older indices. False where a lane needs the general path.
TQ_WIDE_INLINE bool olderTaps(int32_t n, int32_t p, V4 d, int32_t older[4], V4& fraction) {
    d = select(_mm_cmpgt_ps(d, _mm_setzero_ps()), d, _mm_setzero_ps());
    const __m128i small = _mm_castps_si128(_mm_cmplt_ps(d, splat(2147483520.0f)));
    const __m128i whole = _mm_cvttps_epi32(d);
    const __m128i n4 = _mm_set1_epi32(n);
    const __m128i i = _mm_sub_epi32(_mm_set1_epi32(p), whole);
    const __m128i near = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-n - 1)), _mm_cmplt_epi32(i, n4));
    const __m128i ring = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), n4));
    const __m128i inside = _mm_cmpgt_epi32(ring, _mm_setzero_si128());
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(small, near), inside))) != 15)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(older), _mm_sub_epi32(ring, _mm_set1_epi32(1)));
    reload<4>(older);
    fraction = sub(d, _mm_cvtepi32_ps(whole));
    return true;
}

// `into` with lane k set to the float at p (lane 0: the float alone).
template <int k>
TQ_WIDE_INLINE V4 insertAt(V4 into, const float* p) {
    if constexpr (k == 0)
        return _mm_load_ss(p);
    else
        return _mm_insert_ps(into, _mm_load_ss(p), k << 4);
}

// Group A's lane k with the read indices worked out beforehand: writes its allpass and main lines,
// puts the allpass tap into lane k of prevA, and returns the main line's older and newer samples
// in lanes 0 and 1.
template <int k>
TQ_WIDE_INLINE V4 groupALanePair(TQReverbShimmer& s, int32_t apPos, int32_t mainPos, const float* lane,
                                 const float* outs, const int32_t* ap, const int32_t* older, V4& prevA) {
    float* a = s.allpassLines[2 * k];
    a[apPos] = lane[k];
    prevA = insertAt<k>(prevA, a + ap[k]);
    float* m = s.mainLines[k];
    m[mainPos] = outs[k];
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + older[k])));
}

// Group B's lane k (lane[4 + k], ap[4 + k]) likewise, into lane k of prevB.
template <int k>
TQ_WIDE_INLINE void groupBLaneAt(TQReverbShimmer& s, int32_t apPos, const float* lane, const int32_t* ap, V4& prevB) {
    float* a = s.allpassLines[2 * k + 1];
    a[apPos] = lane[4 + k];
    prevB = insertAt<k>(prevB, a + ap[4 + k]);
}

static_assert(offsetof(TQReverbShimmer, fbB) == offsetof(TQReverbShimmer, fbA) + 4 * sizeof(float),
              "fbA and fbB load as one vector");
static_assert(offsetof(TQReverbShimmer, yB) == offsetof(TQReverbShimmer, yA) + 4 * sizeof(float),
              "yA and yB load as one vector");

// Four ramps' (value, step) pairs advanced by a sample (value += step each).
TQ_WIDE_INLINE V8 advanced(V8 a) { return _mm256_blend_ps(a, add8(a, _mm256_movehdup_ps(a)), 0x55); }

// What one sample hands the next. InState reads each value from the algorithm where it is used
// and writes it back at once (one sample a call); InRegisters holds them over a block.
struct InState {
    TQReverbShimmer& s;
    TQ_WIDE_INLINE float dry() { return s.dryGain.value; }
    TQ_WIDE_INLINE float wet() { return s.wetGain.value; }
    TQ_WIDE_INLINE void advanceGains() {
        s.dryGain.advance();
        s.wetGain.advance();
    }
    // ramps: 0 main delays, 1 and 2 allpass delays, 3 windows, 4 fixed taps; each advanced by a
    // sample and returned as four (value, step) pairs.
    TQ_WIDE_INLINE V8 advanceRamps(int which) {
        float* f = &ramps(which)->value;
        const V8 b = advanced(_mm256_loadu_ps(f));
        _mm256_storeu_ps(f, b);
        return b;
    }
    TQ_WIDE_INLINE V8 fb() { return _mm256_loadu_ps(s.fbA); }
    TQ_WIDE_INLINE void setFb(V8 v) { _mm256_storeu_ps(s.fbA, v); }
    TQ_WIDE_INLINE V8 y() { return _mm256_loadu_ps(s.yA); }
    TQ_WIDE_INLINE void setY(V8 v) { _mm256_storeu_ps(s.yA, v); }
    TQ_WIDE_INLINE V8 prev() { return permute(_mm256_loadu_ps(s.allpassPrev), 0, 2, 4, 6, 1, 3, 5, 7); }
    TQ_WIDE_INLINE void setPrev(V8 v) { _mm256_storeu_ps(s.allpassPrev, permute(v, 0, 4, 1, 5, 2, 6, 3, 7)); }
    TQ_WIDE_INLINE V4 phase() { return _mm_loadu_ps(s.phase); }
    TQ_WIDE_INLINE void setPhase(V4 v) { _mm_storeu_ps(s.phase, v); }
    TQ_WIDE_INLINE V4 hp() { return _mm_loadu_ps(s.hp); }
    TQ_WIDE_INLINE void setHp(V4 v) { _mm_storeu_ps(s.hp, v); }
    TQ_WIDE_INLINE int32_t allpassPos() { return s.allpassPos; }
    TQ_WIDE_INLINE int32_t mainPos() { return s.mainPos; }
    TQ_WIDE_INLINE int32_t pitchPos() { return s.pitchPos; }
    TQ_WIDE_INLINE void setPositions(int32_t allpass, int32_t main, int32_t pitch) {
        s.allpassPos = allpass;
        s.mainPos = main;
        s.pitchPos = pitch;
    }
    TQ_WIDE_INLINE TQSampleRamp* ramps(int which) {
        switch (which) {
        case 0: return s.mainDelay;
        case 1: return s.allpassDelay;
        case 2: return s.allpassDelay + 4;
        case 3: return s.window;
        default: return s.fixedTap;
        }
    }
};

// Steady: every ramp and gain is where a further step leaves it (a zero step, or one too small to
// move the value), so they advance once and hold over the block.
template <bool Steady>
struct InRegisters {
    explicit InRegisters(TQReverbShimmer& from) : s(from), state{from} {
        fbV = state.fb();
        yV = state.y();
        prevV = state.prev();
        phaseV = state.phase();
        hpV = state.hp();
        for (int i = 0; i < 5; ++i)
            rampsV[i] = _mm256_loadu_ps(&state.ramps(i)->value);
        dryV = s.dryGain.value;
        wetV = s.wetGain.value;
        dryStep = s.dryGain.step;
        wetStep = s.wetGain.step;
        apPos = s.allpassPos;
        mPos = s.mainPos;
        pPos = s.pitchPos;
        if constexpr (Steady) {
            dryV += dryStep;
            wetV += wetStep;
            for (int i = 0; i < 5; ++i)
                _mm256_storeu_ps(&state.ramps(i)->value, advanced(rampsV[i]));
        }
    }
    // Whether every ramp and gain, advanced by a sample, keeps its bits on a second step.
    static bool steady(TQReverbShimmer& s) {
        const auto holds = [](float v, float step) {
            const float once = v + step;
            return std::bit_cast<uint32_t>(once + step) == std::bit_cast<uint32_t>(once);
        };
        if (!holds(s.dryGain.value, s.dryGain.step) || !holds(s.wetGain.value, s.wetGain.step))
            return false;
        InState state{s};
        for (int i = 0; i < 5; ++i) {
            const V8 once = advanced(_mm256_loadu_ps(&state.ramps(i)->value));
            const I8 same = _mm256_cmpeq_epi32(_mm256_castps_si256(advanced(once)), _mm256_castps_si256(once));
            if (_mm256_movemask_ps(_mm256_castsi256_ps(same)) != 0xff)
                return false;
        }
        return true;
    }
    TQ_WIDE_INLINE void keep() {
        state.setFb(fbV);
        state.setY(yV);
        state.setPrev(prevV);
        state.setPhase(phaseV);
        state.setHp(hpV);
        if constexpr (!Steady)
            for (int i = 0; i < 5; ++i)
                _mm256_storeu_ps(&state.ramps(i)->value, rampsV[i]);
        s.dryGain.value = dryV;
        s.wetGain.value = wetV;
        state.setPositions(apPos, mPos, pPos);
    }
    TQ_WIDE_INLINE float dry() { return dryV; }
    TQ_WIDE_INLINE float wet() { return wetV; }
    TQ_WIDE_INLINE void advanceGains() {
        if constexpr (!Steady) {
            dryV += dryStep;
            wetV += wetStep;
        }
    }
    TQ_WIDE_INLINE V8 advanceRamps(int which) {
        // A steady block reads its held ramps where they are kept, leaving the registers free.
        if constexpr (Steady)
            return _mm256_loadu_ps(&state.ramps(which)->value);
        else
            return rampsV[which] = advanced(rampsV[which]);
    }
    TQ_WIDE_INLINE V8 fb() { return fbV; }
    TQ_WIDE_INLINE void setFb(V8 v) { fbV = v; }
    TQ_WIDE_INLINE V8 y() { return yV; }
    TQ_WIDE_INLINE void setY(V8 v) { yV = v; }
    TQ_WIDE_INLINE V8 prev() { return prevV; }
    TQ_WIDE_INLINE void setPrev(V8 v) { prevV = v; }
    TQ_WIDE_INLINE V4 phase() { return phaseV; }
    TQ_WIDE_INLINE void setPhase(V4 v) { phaseV = v; }
    TQ_WIDE_INLINE V4 hp() { return hpV; }
    TQ_WIDE_INLINE void setHp(V4 v) { hpV = v; }
    TQ_WIDE_INLINE int32_t allpassPos() { return apPos; }
    TQ_WIDE_INLINE int32_t mainPos() { return mPos; }
    TQ_WIDE_INLINE int32_t pitchPos() { return pPos; }
    TQ_WIDE_INLINE void setPositions(int32_t allpass, int32_t main, int32_t pitch) {
        apPos = allpass;
        mPos = main;
        pPos = pitch;
    }

    TQReverbShimmer& s;
    InState state;
    V8 fbV, yV, prevV, rampsV[5];
    V4 phaseV, hpV;
    float dryV, wetV, dryStep, wetStep;
    int32_t apPos, mPos, pPos;
};

// One sample of the network.
template <typename State>
TQ_WIDE_INLINE void step(TQReverbShimmer& s, State& c, float inL, float inR, float& outL, float& outR) {
    c.advanceGains();
    const float in = (inL + inR) * -0.125f;
    const int32_t mask = s.pitchLength - 1;
    const float top = (float)(s.pitchLength - 1);

    const V4 mainD = low(values(c.advanceRamps(0)));
    const V8 ap0 = c.advanceRamps(1), ap1 = c.advanceRamps(2);
    const V8 W = values(c.advanceRamps(3));
    const V4 fixed4 = low(values(c.advanceRamps(4)));
    // The allpass delays of group A's lines (0, 2, 4, 6), then group B's (1, 3, 5, 7).
    const V8 apD = permute(_mm256_shuffle_ps(ap0, ap1, _MM_SHUFFLE(2, 0, 2, 0)), 0, 4, 2, 6, 1, 5, 3, 7);

    const int32_t apPos = c.allpassPos(), mainPos = c.mainPos();
    alignas(32) int32_t ap[8];
    alignas(16) int32_t mainOlder[4];
    V4 mainFraction;
    const bool fast = __builtin_expect(floorIndices8(s.allpassLength, apPos, apD, ap) &&
                                           olderTaps(s.mainLength, mainPos, mainD, mainOlder, mainFraction),
                                       1);

    // The allpasses of both groups.
    const V8 x = add8(c.fb(), splat8(in));
    const V8 gain =
        _mm256_setr_ps(0.666666f, 0.666666f, 0.666666f, 0.666666f, 0.666667f, 0.666667f, 0.666667f, 0.666667f);
    const V8 out = add8(mul8(gain, x), c.prev());
    const V8 lane = sub8(x, mul8(gain, out));
    alignas(32) float lanes[8], outs[8];
    _mm256_store_ps(lanes, lane);
    _mm256_store_ps(outs, out);
    reload<8>(lanes);
    reload<8>(outs);
    V4 r, prevA = _mm_setzero_ps(), prevB = _mm_setzero_ps();
    if (fast) {
        // (older, newer) of lanes 0, 1 and of lanes 2, 3, then all older and all newer samples.
        const V4 p0 = groupALanePair<0>(s, apPos, mainPos, lanes, outs, ap, mainOlder, prevA);
        const V4 p1 = groupALanePair<1>(s, apPos, mainPos, lanes, outs, ap, mainOlder, prevA);
        const V4 p2 = groupALanePair<2>(s, apPos, mainPos, lanes, outs, ap, mainOlder, prevA);
        const V4 p3 = groupALanePair<3>(s, apPos, mainPos, lanes, outs, ap, mainOlder, prevA);
        const V4 t01 = _mm_unpacklo_ps(p0, p1), t23 = _mm_unpacklo_ps(p2, p3);
        const V4 o4 = _mm_movelh_ps(t01, t23);
        const V4 n4 = _mm_movehl_ps(t23, t01);
        r = add(o4, mul(sub(n4, o4), sub(splat(1.0f), mainFraction)));
        groupBLaneAt<0>(s, apPos, lanes, ap, prevB);
        groupBLaneAt<1>(s, apPos, lanes, ap, prevB);
        groupBLaneAt<2>(s, apPos, lanes, ap, prevB);
        groupBLaneAt<3>(s, apPos, lanes, ap, prevB);
    } else {
        // A delay outside the usual ranges: every read through the scalar helpers, in the same order.
        alignas(32) float apDelay[8], prev[8];
        alignas(16) float mainDelay[4], reads[4];
        _mm256_store_ps(apDelay, apD);
        _mm_store_ps(mainDelay, mainD);
        for (int j = 0; j < 4; ++j) {
            float* a = s.allpassLines[2 * j];
            a[apPos] = lanes[j];
            prev[j] = tqLineReadFloor(a, s.allpassLength, apPos, apDelay[j]);
            float* m = s.mainLines[j];
            m[mainPos] = outs[j];
            reads[j] = tqLineReadFromOlder(m, s.mainLength, mainPos, mainDelay[j]);
        }
        for (int j = 0; j < 4; ++j) {
            float* a = s.allpassLines[2 * j + 1];
            a[apPos] = lanes[4 + j];
            prev[4 + j] = tqLineReadFloor(a, s.allpassLength, apPos, apDelay[4 + j]);
        }
        r = _mm_load_ps(reads);
        prevA = _mm_load_ps(prev);
        prevB = _mm_load_ps(prev + 4);
    }
    c.setPrev(both(prevA, prevB));

    // Group B's pitch taps.
    const V4 ph = wrapHalfW(add(c.phase(), _mm_loadu_ps(s.phaseStep)));
    c.setPhase(ph);
    const V4 phHalf = add(ph, splat(0.5f));
    const V4 ph2 = sub(phHalf, truncW(select(_mm_cmple_ps(phHalf, _mm_setzero_ps()), ph, add(ph, splat(1.0f)))));

    const int32_t pitchPos = c.pitchPos();
    const V4 plain =
        readHermite4(s.pitchLines, mask, add(splat(top), sub(splat((float)pitchPos), fixed4)), pitchPos & 3);
    s.pitchLines[0][pitchPos] = outs[4];
    s.pitchLines[1][pitchPos] = outs[5];
    s.pitchLines[2][pitchPos] = outs[6];
    s.pitchLines[3][pitchPos] = outs[7];
    // d1 (low half) and d2 (high half), clamped as clamp4.
    const V8 base8 = _mm256_broadcast_ps(reinterpret_cast<const V4*>(s.base));
    const V8 rate8 = splat8(s.rate);
    const V8 d = _mm256_max_ps(_mm256_setzero_ps(),
                               _mm256_min_ps(splat8(kTapLimit), mul8(rate8, add8(base8, mul8(both(ph, ph2), W)))));
    const int32_t next = (pitchPos + 1) & mask;
    const V8 tapX = add8(splat8(top), sub8(splat8((float)next), d));
    prefetchTaps(s.pitchLines, pitchPos, mask, tapX, W,
                 mul8(rate8, _mm256_broadcast_ps(reinterpret_cast<const V4*>(s.phaseStep))));
    const V8 taps = readHermite8(s.pitchLines, mask, tapX);
    const V4 tap1 = low(taps), tap2 = high(taps);
    const V4 rr = wrapHalfW(add(ph, splat(0.25f)));
    const V4 tri = select(_mm_cmpgt_ps(rr, splat(0.25f)), sub(splat(0.5f), rr),
                          select(_mm_cmplt_ps(rr, splat(-0.25f)), sub(splat(-0.5f), rr), rr));
    const V4 w1 = add(splat(0.5f), mul(splat(0.5f), clamp4(mul(splat(4.0f), tri), splat(-1.0f), splat(1.0f))));
    const V4 shifted = add(mul(w1, tap1), mul(sub(splat(1.0f), w1), tap2));
    const V4 z = add(mul(splat(c.wet()), shifted), mul(splat(c.dry()), plain));
    const V4 hp4 = c.hp();
    const V4 v = mul(sub(z, mul(splat(s.hpTm1), hp4)), splat(s.hpInv));
    const V4 h = sub(v, hp4);
    c.setHp(v);

    // yA (low half) and yB (high half).
    const V8 y = sub8(mul8(_mm256_loadu_ps(s.decayG[0]), both(r, h)), mul8(_mm256_loadu_ps(s.decayA[0]), c.y()));
    c.setY(y);

    c.setPositions(apPos + 1 >= s.allpassLength ? 0 : apPos + 1, mainPos + 1 >= s.mainLength ? 0 : mainPos + 1, next);

    // The output matrix. Each half's ((y0 + y1) + y2) + y3 in its lane 0, halved and spread.
    V8 sum = add8(y, _mm256_movehdup_ps(y));
    sum = add8(sum, _mm256_unpackhi_ps(y, y));
    sum = add8(sum, _mm256_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
    const V8 halfSum = mul8(splat8(0.5f), sum);
    const V8 half = _mm256_shuffle_ps(halfSum, halfSum, _MM_SHUFFLE(0, 0, 0, 0));
    // a (low half) and b (high half): lane k takes lane (k + 3) & 3 of its group.
    const V8 ab = sub8(_mm256_shuffle_ps(y, y, _MM_SHUFFLE(2, 1, 0, 3)), half);
    const V4 a = low(ab), b = high(ab);
    const V4 S = add(a, b), Dl = sub(a, b);
    c.setFb(mul8(splat8(0.707107f), both(Dl, S)));
    // outR = ((S0 + S1) + Dl2) + Dl3 in lane 0, outL = ((S2 + S3) + Dl0) + Dl1 in lane 1.
    const V4 pairs = _mm_hadd_ps(S, S);
    const V4 lr = add(add(pairs, _mm_shuffle_ps(Dl, Dl, _MM_SHUFFLE(0, 0, 0, 2))),
                      _mm_shuffle_ps(Dl, Dl, _MM_SHUFFLE(1, 1, 1, 3)));
    outR = _mm_cvtss_f32(lr);
    outL = laneOf<1>(lr);
}

__attribute__((noinline)) void process(TQReverbShimmer& s, float inL, float inR, float& outL, float& outR) {
    InState state{s};
    step(s, state, inL, inR, outL, outR);
}

template <bool Steady>
TQ_WIDE_INLINE void run(TQReverbShimmer& s, const float* inL, const float* inR, float* outL, float* outR, int n) {
    InRegisters<Steady> state(s);
    for (int i = 0; i < n; ++i)
        step(s, state, inL[i], inR[i], outL[i], outR[i]);
    state.keep();
}

__attribute__((noinline)) void processBlock(TQReverbShimmer& s, const float* inL, const float* inR, float* outL,
                                            float* outR, int n) {
    if (n <= 0)
        return;
    if (InRegisters<true>::steady(s))
        run<true>(s, inL, inR, outL, outR, n);
    else
        run<false>(s, inL, inR, outL, outR, n);
}

#undef TQ_WIDE_INLINE

}  // namespace wide
}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

bool wideAvailable() { return tqCpuHasAvx2(); }

std::atomic<bool> wideOn{wideAvailable()};

}  // namespace
#endif

bool tqShimmerWidePath(bool chosen) {
#if TQ_SHIMMER_WIDE
    const bool on = chosen && wideAvailable();
    wideOn.store(on, std::memory_order_relaxed);
    return on;
#else
    (void)chosen;
    return false;
#endif
}

float TQReverbShimmer::prime(float x) {
    const int i = (int)std::trunc(std::min(x, 44099.0f));
    if (i < 2)
        return 2.0f;
    return getPrime4590()[(int)getPrime44100()[i]];
}

void TQReverbShimmer::prepare(float r, const float highPass[2]) {
    rate = r;
    hpInv = highPass[0];
    hpTm1 = highPass[1];
}

void TQReverbShimmer::bindLines(float* const allpass[8], int32_t apLen, float* const mainA[4], int32_t mainLen,
                                float* const pitch[4], int32_t pitchLen) {
    for (int j = 0; j < 8; ++j)
        allpassLines[j] = allpass[j];
    for (int k = 0; k < 4; ++k) {
        mainLines[k] = mainA[k];
        pitchLines[k] = pitch[k];
    }
    allpassLength = apLen;
    mainLength = mainLen;
    pitchLength = pitchLen;
    if (allpassPos >= allpassLength)
        allpassPos = 0;
    if (mainPos >= mainLength)
        mainPos = 0;
    if (pitchPos >= pitchLength)
        pitchPos = 0;
}

void TQReverbShimmer::setSize(float s, const TQValueDelta* notes, float controlStepsPerMs) {
    L2 = std::pow(10.0f, (20.0f * s + 4.0f) / 20.0f);
    const float T2 = 0.002994012f * L2;
    const float nLo = 39.884094f * std::log10(0.12231219f / T2 + 1.2231218e-9f);
    const float nHi = 39.884094f * std::log10(0.12231219f / (1.4375f * T2) + 1.2231218e-9f);
    const float step = (nHi - nLo) / 7.0f;
    const float blocks = 16.0f * controlStepsPerMs;
    for (int j = 0; j < 8; ++j) {
        notesLine[j] = nLo + (float)j * step;
        const float f = tqNoteTableAt(notes, notesLine[j] + 36.0f);
        const float l = (1.0f / f) * (rate * 0.5f);
        const float alpha = 0.381966f * std::exp(-0.0802019f * (float)(7 - j));
        lengthTarget[j] = l <= 44099.0f ? prime(l) : rate;
        const float ap = l * alpha;
        allpassTarget[j] = ap <= 44099.0f ? prime(ap) : ap;
        mainGlide[j].setTarget(lengthTarget[j], blocks);
        allpassGlide[j].setTarget(allpassTarget[j], blocks);
    }
    D = 2.9940121f * L2 * 0.04f * K3;
}

void TQReverbShimmer::setTail(float t, const TQValueDelta* notes) {
    K3 = tqNoteTableAt(notes, 48.0f * t + 24.0f) / notes[36].value;
    D = 2.9940121f * L2 * 0.04f * K3;
}

void TQReverbShimmer::setColor(float k, float controlStepsPerMs) { mix.setTarget(k * k, 9.0f * controlStepsPerMs); }

void TQReverbShimmer::decay(int group) {
    for (int k = 0; k < 4; ++k) {
        const float L = mainGlide[2 * k + group].current;
        // The coefficients are a function of length, rate and decay time: kept while those are the
        // same bits.
        DecayInputs& from = decayFrom[group][k];
        const DecayInputs now{std::bit_cast<uint32_t>(L), std::bit_cast<uint32_t>(rate), std::bit_cast<uint32_t>(D),
                              true};
        if (from == now)
            continue;
        from = now;
        const float tau = L / rate;
        const float a = std::min(L * (-3.0f / rate) / D * (-0.1537158f * 2.3025851f), 1.0f);
        decayA[group][k] = a;
        decayG[group][k] = (1.0f - a) * std::pow(10.0f, -3.0f * tau / D);
    }
}

void TQReverbShimmer::control(float controlStepsPerMs) {
    for (int k = 0; k < 4; ++k) {
        mainGlide[2 * k].advance();
        allpassGlide[2 * k].advance();
        mainDelay[k].aim(mainGlide[2 * k].current - 1.0f);
        allpassDelay[2 * k].aim(allpassGlide[2 * k].current);
    }
    decay(0);
    const float ratio = 44100.0f / rate;
    for (int k = 0; k < 4; ++k) {
        const int j = 2 * k + 1;
        mainGlide[j].advance();
        allpassGlide[j].advance();
        allpassDelay[j].aim(allpassGlide[j].current);
        const float L = mainGlide[j].current;
        base[k] = 0.001f * (L - 1.0f) * ratio;
        // A length still gliding up from 0 passes 1 sample, where the cycle would be 0 long.
        phaseStep[k] = L != 1.0f ? 1.0f / (rate * 0.00066f * (L - 1.0f) * ratio) : 0.0f;
        windowGlide[k].setTarget(3.0f * 0.00066f * (L - 1.0f) * ratio, 22.0f * controlStepsPerMs);
        windowGlide[k].advance();
        window[k].aim(windowGlide[k].current);
        fixedTap[k].aim(std::min(kTapLimit, rate * base[k]));
    }
    mix.advance();
    dryGain.aim(1.0f - mix.current);
    wetGain.aim(mix.current);
    decay(1);
}

void TQReverbShimmer::process(float inL, float inR, float& outL, float& outR) {
    if (allpassLength <= 0 || mainLength <= 0 || pitchLength <= 0) {
        outL = outR = 0.0f;
        return;
    }
#if TQ_SHIMMER_WIDE
    if (wideOn.load(std::memory_order_relaxed)) {
        wide::process(*this, inL, inR, outL, outR);
        return;
    }
#endif
    dryGain.advance();
    wetGain.advance();
    const float in = (inL + inR) * -0.125f;
    const int32_t mask = pitchLength - 1;
    const float top = (float)(pitchLength - 1);

#if defined(__SSE2__)
    const V4 mainD = advanceRamps4(mainDelay);
    const V4 apLo = advanceRamps4(allpassDelay);
    const V4 apHi = advanceRamps4(allpassDelay + 4);
    const V4 W = advanceRamps4(window);
    const V4 fixed4 = advanceRamps4(fixedTap);

    // Read indices of all lanes at once; a lane outside the usual ranges takes the scalar reads.
    alignas(16) int32_t apA[4], apB[4], mainAt[4], mainOlder[4];
    V4 mainFraction;
    const bool fast =
        floorIndices4(allpassLength, allpassPos, _mm_shuffle_ps(apLo, apHi, _MM_SHUFFLE(2, 0, 2, 0)), apA) &&
        floorIndices4(allpassLength, allpassPos, _mm_shuffle_ps(apLo, apHi, _MM_SHUFFLE(3, 1, 3, 1)), apB) &&
        lineTaps4(mainLength, mainPos, mainD, mainAt, mainOlder, mainFraction);

    // Group A.
    const V4 in4 = splat(in);
    V4 x = add(_mm_loadu_ps(fbA), in4);
    const V4 outA =
        add(mul(splat(0.666666f), x), _mm_setr_ps(allpassPrev[0], allpassPrev[2], allpassPrev[4], allpassPrev[6]));
    const V4 laneA = sub(x, mul(splat(0.666666f), outA));
    // The reads come back in registers and are packed by shuffles: a vector load of four scalars
    // just stored would stall on the store buffer.
    V4 r;
    if (fast) {
        float n0, n1, n2, n3, o0, o1, o2, o3;
        groupALaneAt<0>(*this, laneA, outA, apA, mainAt, mainOlder, n0, o0);
        groupALaneAt<1>(*this, laneA, outA, apA, mainAt, mainOlder, n1, o1);
        groupALaneAt<2>(*this, laneA, outA, apA, mainAt, mainOlder, n2, o2);
        groupALaneAt<3>(*this, laneA, outA, apA, mainAt, mainOlder, n3, o3);
        const V4 o4 = _mm_setr_ps(o0, o1, o2, o3);
        const V4 n4 = _mm_setr_ps(n0, n1, n2, n3);
        r = add(o4, mul(sub(n4, o4), sub(splat(1.0f), mainFraction)));
    } else {
        r = _mm_setr_ps(groupALane<0>(*this, laneA, outA), groupALane<1>(*this, laneA, outA),
                        groupALane<2>(*this, laneA, outA), groupALane<3>(*this, laneA, outA));
    }
    const V4 yANew = sub(mul(_mm_loadu_ps(decayG[0]), r), mul(_mm_loadu_ps(decayA[0]), _mm_loadu_ps(yA)));
    _mm_storeu_ps(yA, yANew);

    // Group B.
    x = add(_mm_loadu_ps(fbB), in4);
    const V4 o =
        add(mul(splat(0.666667f), x), _mm_setr_ps(allpassPrev[1], allpassPrev[3], allpassPrev[5], allpassPrev[7]));
    const V4 laneB = sub(x, mul(splat(0.666667f), o));
    if (fast) {
        groupBLaneAt<0>(*this, laneB, apB);
        groupBLaneAt<1>(*this, laneB, apB);
        groupBLaneAt<2>(*this, laneB, apB);
        groupBLaneAt<3>(*this, laneB, apB);
    } else {
        groupBLane<0>(*this, laneB);
        groupBLane<1>(*this, laneB);
        groupBLane<2>(*this, laneB);
        groupBLane<3>(*this, laneB);
    }

    const V4 ph = wrapHalf4(add(_mm_loadu_ps(phase), _mm_loadu_ps(phaseStep)));
    _mm_storeu_ps(phase, ph);
    const V4 phHalf = add(ph, splat(0.5f));
    const V4 ph2 = sub(phHalf, trunc4(select(_mm_cmple_ps(phHalf, _mm_setzero_ps()), ph, add(ph, splat(1.0f)))));

    const V4 top4 = splat(top);
    const V4 plain = readHermite4(pitchLines, mask, add(top4, sub(splat((float)pitchPos), fixed4)));
    pitchLines[0][pitchPos] = laneOf<0>(o);
    pitchLines[1][pitchPos] = laneOf<1>(o);
    pitchLines[2][pitchPos] = laneOf<2>(o);
    pitchLines[3][pitchPos] = laneOf<3>(o);
    const V4 p4 = splat((float)((pitchPos + 1) & mask));
    const V4 base4 = _mm_loadu_ps(base);
    const V4 rate4 = splat(rate);
    const V4 zero = _mm_setzero_ps();
    const V4 limit = splat(kTapLimit);
    const V4 d1 = clamp4(mul(rate4, add(base4, mul(ph, W))), zero, limit);
    const V4 d2 = clamp4(mul(rate4, add(base4, mul(ph2, W))), zero, limit);
    const V4 tap1 = readHermite4(pitchLines, mask, add(top4, sub(p4, d1)));
    const V4 tap2 = readHermite4(pitchLines, mask, add(top4, sub(p4, d2)));
    const V4 rr = wrapHalf4(add(ph, splat(0.25f)));
    const V4 tri = select(_mm_cmpgt_ps(rr, splat(0.25f)), sub(splat(0.5f), rr),
                          select(_mm_cmplt_ps(rr, splat(-0.25f)), sub(splat(-0.5f), rr), rr));
    const V4 w1 = add(splat(0.5f), mul(splat(0.5f), clamp4(mul(splat(4.0f), tri), splat(-1.0f), splat(1.0f))));
    const V4 shifted = add(mul(w1, tap1), mul(sub(splat(1.0f), w1), tap2));
    const V4 z = add(mul(splat(wetGain.value), shifted), mul(splat(dryGain.value), plain));
    const V4 hp4 = _mm_loadu_ps(hp);
    const V4 v = mul(sub(z, mul(splat(hpTm1), hp4)), splat(hpInv));
    const V4 h = sub(v, hp4);
    _mm_storeu_ps(hp, v);
    const V4 yBNew = sub(mul(_mm_loadu_ps(decayG[1]), h), mul(_mm_loadu_ps(decayA[1]), _mm_loadu_ps(yB)));
    _mm_storeu_ps(yB, yBNew);

    pitchPos = (pitchPos + 1) & mask;
    if (++allpassPos >= allpassLength)
        allpassPos = 0;
    if (++mainPos >= mainLength)
        mainPos = 0;

    // The output matrix: lane k takes lane (k + 3) & 3 of each group.
    const float sumA = ((laneOf<0>(yANew) + laneOf<1>(yANew)) + laneOf<2>(yANew)) + laneOf<3>(yANew);
    const float sumB = ((laneOf<0>(yBNew) + laneOf<1>(yBNew)) + laneOf<2>(yBNew)) + laneOf<3>(yBNew);
    const V4 a = sub(_mm_shuffle_ps(yANew, yANew, _MM_SHUFFLE(2, 1, 0, 3)), splat(0.5f * sumA));
    const V4 b = sub(_mm_shuffle_ps(yBNew, yBNew, _MM_SHUFFLE(2, 1, 0, 3)), splat(0.5f * sumB));
    const V4 S = add(a, b);
    const V4 Dl = sub(a, b);
    _mm_storeu_ps(fbA, mul(splat(0.707107f), Dl));
    _mm_storeu_ps(fbB, mul(splat(0.707107f), S));
    outR = ((laneOf<0>(S) + laneOf<1>(S)) + laneOf<2>(Dl)) + laneOf<3>(Dl);
    outL = ((laneOf<2>(S) + laneOf<3>(S)) + laneOf<0>(Dl)) + laneOf<1>(Dl);
#else
    for (TQSampleRamp& r : mainDelay)
        r.advance();
    for (TQSampleRamp& r : allpassDelay)
        r.advance();
    for (TQSampleRamp& r : window)
        r.advance();
    for (TQSampleRamp& r : fixedTap)
        r.advance();
    for (int k = 0; k < 4; ++k) {
        // Group A.
        const int ja = 2 * k;
        float x = fbA[k] + in;
        float out = 0.666666f * x + allpassPrev[ja];
        allpassLines[ja][allpassPos] = x - 0.666666f * out;
        allpassPrev[ja] = tqLineReadFloor(allpassLines[ja], allpassLength, allpassPos, allpassDelay[ja].value);
        mainLines[k][mainPos] = out;
        const float r = tqLineReadFromOlder(mainLines[k], mainLength, mainPos, mainDelay[k].value);
        yA[k] = decayG[0][k] * r - decayA[0][k] * yA[k];

        // Group B.
        const int jb = ja + 1;
        x = fbB[k] + in;
        const float o = 0.666667f * x + allpassPrev[jb];
        allpassLines[jb][allpassPos] = x - 0.666667f * o;
        allpassPrev[jb] = tqLineReadFloor(allpassLines[jb], allpassLength, allpassPos, allpassDelay[jb].value);

        float& ph = phase[k];
        ph = wrapHalf(ph + phaseStep[k]);
        const float ph2 = ph + 0.5f - std::trunc(ph + 0.5f <= 0.0f ? ph : ph + 1.0f);

        float* line = pitchLines[k];
        const float plain = readHermite(line, mask, top + ((float)pitchPos - fixedTap[k].value));
        line[pitchPos] = o;
        const int32_t p = (pitchPos + 1) & mask;
        const float W = window[k].value;
        const float d1 = std::clamp(rate * (base[k] + ph * W), 0.0f, kTapLimit);
        const float d2 = std::clamp(rate * (base[k] + ph2 * W), 0.0f, kTapLimit);
        const float tap1 = readHermite(line, mask, top + ((float)p - d1));
        const float tap2 = readHermite(line, mask, top + ((float)p - d2));
        const float rr = wrapHalf(ph + 0.25f);
        const float tri = rr > 0.25f ? 0.5f - rr : (rr < -0.25f ? -0.5f - rr : rr);
        const float w1 = 0.5f + 0.5f * std::clamp(4.0f * tri, -1.0f, 1.0f);
        const float shifted = w1 * tap1 + (1.0f - w1) * tap2;
        const float z = wetGain.value * shifted + dryGain.value * plain;
        const float v = (z - hpTm1 * hp[k]) * hpInv;
        const float h = v - hp[k];
        hp[k] = v;
        yB[k] = decayG[1][k] * h - decayA[1][k] * yB[k];
    }
    pitchPos = (pitchPos + 1) & mask;
    if (++allpassPos >= allpassLength)
        allpassPos = 0;
    if (++mainPos >= mainLength)
        mainPos = 0;

    const float sumA = yA[0] + yA[1] + yA[2] + yA[3];
    const float sumB = yB[0] + yB[1] + yB[2] + yB[3];
    float S[4], Dl[4];
    for (int k = 0; k < 4; ++k) {
        const int from = (k + 3) & 3;
        const float a = yA[from] - 0.5f * sumA;
        const float b = yB[from] - 0.5f * sumB;
        S[k] = a + b;
        Dl[k] = a - b;
    }
    for (int k = 0; k < 4; ++k) {
        fbA[k] = 0.707107f * Dl[k];
        fbB[k] = 0.707107f * S[k];
    }
    outR = S[0] + S[1] + Dl[2] + Dl[3];
    outL = S[2] + S[3] + Dl[0] + Dl[1];
#endif
}

void TQReverbShimmer::processBlock(const float* inL, const float* inR, float* outL, float* outR, int n) {
    if (allpassLength <= 0 || mainLength <= 0 || pitchLength <= 0) {
        for (int i = 0; i < n; ++i)
            outL[i] = outR[i] = 0.0f;
        return;
    }
#if TQ_SHIMMER_WIDE
    if (wideOn.load(std::memory_order_relaxed)) {
        wide::processBlock(*this, inL, inR, outL, outR, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        process(inL[i], inR[i], outL[i], outR[i]);
}

void TQReverbShimmer::highPassConstants(float r, float highPass[2]) {
    const float t = tqTanSeries(10.0f * 3.14159f / r, 1.333333f);
    highPass[0] = 1.0f / (1.0f + t);
    highPass[1] = t - 1.0f;
}
