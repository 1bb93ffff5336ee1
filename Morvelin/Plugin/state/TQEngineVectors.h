#pragma once
// Helpers the engine's vector passes share: four-lane selects, masks and truncation (SSE2), and
// the processor check of the passes compiled for AVX2.
#include <cmath>

#include "foundation/TQRelaxed.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// a where the mask is set, else b: bit for bit.
inline __m128 tqSelect4(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The mask of the four entries that are not 0 (a NaN is not).
inline __m128 tqNonZero4(const float* p) { return _mm_cmpneq_ps(_mm_loadu_ps(p), _mm_setzero_ps()); }

// std::trunc of four values: through int32 where all four lie in (0, 2^23), else one by one.
inline __m128 tqTrunc4(__m128 v) {
    const __m128 inRange = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_cmplt_ps(v, _mm_set1_ps(8388608.0f)));
    if (_mm_movemask_ps(inRange) == 15)
        return _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (float& e : x)
        e = std::trunc(e);
    return _mm_load_ps(x);
}

// Four lanes stored into cells the editor reads: one relaxed store each.
inline void tqRelaxedStore4(float* p, __m128 v) {
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (int k = 0; k < 4; ++k)
        tqRelaxedStore(p[k], x[k]);
}
#endif

// Whether the processor runs the passes compiled for AVX2 (asked once).
inline bool tqCpuHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
