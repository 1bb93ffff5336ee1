#pragma once
// Four-lane helpers of the control-rate stages: comparing lanes bit for bit, and publishing lanes
// to cells the editor reads only when they changed.
#if defined(__SSE2__)
#include <emmintrin.h>

#include "Plugin/state/TQEngineVectors.h"

// Whether a and b hold the same bits in all four lanes (a NaN matches itself, -0 does not match 0).
inline bool tqSameBits4(__m128 a, __m128 b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xffff;
}

// Stores v into four shared cells (one relaxed store each) unless last, the writer's private copy
// of what the cells hold, already holds v; last then takes v. Only this writer stores to the cells.
inline void tqPublishChanged4(float* cells, float* last, __m128 v) {
    if (tqSameBits4(v, _mm_loadu_ps(last)))
        return;
    _mm_storeu_ps(last, v);
    tqRelaxedStore4(cells, v);
}
#endif
