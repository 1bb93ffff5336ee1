#pragma once
// Helpers of the control-rate stages: the summary of a row of hits, and four-lane helpers that
// compare lanes bit for bit and publish lanes to cells the editor reads only when they changed.
#include <cstdint>

// The sum of a row of hits (in order), its first positive entry (-1 for none) and its first
// largest entry.
struct TQHitSummary {
    float sum = 0.0f;
    int32_t first = -1;
    int32_t largest = 0;
};

inline TQHitSummary tqSummariseHits(const float* hits, int n) {
    TQHitSummary h;
    for (int i = 0; i < n; ++i) {
        h.sum += hits[i];
        if (h.first < 0 && hits[i] > 0.0f)
            h.first = i;
        if (hits[i] > hits[h.largest])
            h.largest = i;
    }
    return h;
}

// A row's summary kept until the row changes (forget() after each change).
struct TQHitSummaryCache {
    TQHitSummary summary;
    bool known = false;

    void forget() { known = false; }
    const TQHitSummary& of(const float* hits, int n) {
        if (!known) {
            summary = tqSummariseHits(hits, n);
            known = true;
        }
        return summary;
    }
};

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
