// The wide (AVX2) voice pass: the baseline pass of TQUniClientGrainVoices.h for eight voices at a
// time in 256-bit vectors, each lane doing the baseline's operations in the baseline's order, so the
// samples are the same. Included by TQUniClientGrainVoices.h inside the wide namespace only.
// (No include guard, on purpose.)

#define TQ_WIDE_INLINE __attribute__((always_inline)) inline

// a where the mask is set, else b.
TQ_WIDE_INLINE __m256 select8(__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps(b, a, mask); }

// A rise (gain * x) up to 1 from riseEnd, then a fall ((1 - x) * gain) after fallStart.
TQ_WIDE_INLINE __m256 trapezoid8(__m256 x, float riseGain, float fallGain, float riseEnd, float fallStart) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 rise = _mm256_mul_ps(_mm256_set1_ps(riseGain), x);
    const __m256 fall = _mm256_mul_ps(_mm256_sub_ps(one, x), _mm256_set1_ps(fallGain));
    const __m256 a = select8(_mm256_cmp_ps(x, _mm256_set1_ps(riseEnd), _CMP_GE_OQ), one, rise);
    return select8(_mm256_cmp_ps(x, _mm256_set1_ps(fallStart), _CMP_LE_OQ), a, fall);
}

// windowValue<Shape> in eight lanes: the same operations, the choices as selects. The ordered
// comparisons are false for a value that is not a number, as the scalar ones are.
template <int Shape>
TQ_WIDE_INLINE __m256 windowValue8(__m256 x) {
    const __m256 one = _mm256_set1_ps(1.0f);
    if constexpr (Shape == 0) {
        return trapezoid8(x, 1.1111112f, 9.999998f, 0.9f, 0.9f);
    } else if constexpr (Shape == 1) {
        return trapezoid8(x, 10.0f, 10.0f, 0.1f, 0.9f);
    } else if constexpr (Shape == 2) {
        return trapezoid8(x, 10.0f, 1.1111112f, 0.1f, 0.1f);
    } else if constexpr (Shape == 3) {
        const __m256 big = _mm256_set1_ps(12582912.0f);
        const __m256 r = _mm256_sub_ps(_mm256_add_ps(x, big), big);
        const __m256 u = _mm256_sub_ps(x, r);
        const __m256 s = _mm256_mul_ps(u, u);
        __m256 p = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.077655912f), s), _mm256_set1_ps(0.59829041f));
        p = _mm256_add_ps(_mm256_mul_ps(p, s), _mm256_set1_ps(2.5500774f));
        p = _mm256_sub_ps(_mm256_mul_ps(p, s), _mm256_set1_ps(5.1677101f));
        p = _mm256_add_ps(_mm256_mul_ps(p, s), _mm256_set1_ps(3.1415926f));
        const __m256 h = _mm256_mul_ps(u, p);
        const __m256 w = _mm256_mul_ps(h, h);
        return select8(_mm256_cmp_ps(w, one, _CMP_GT_OQ), one, w);
    } else {
        const __m256 t = _mm256_mul_ps(_mm256_set1_ps(2.0f), x);
        const __m256 upper = _mm256_cmp_ps(t, one, _CMP_LE_OQ);
        if constexpr (Shape == 7) {
            const __m256 a = _mm256_sub_ps(one, t), b = _mm256_sub_ps(t, one);
            const __m256 up = _mm256_sub_ps(one, _mm256_mul_ps(a, a));
            const __m256 down = _mm256_sub_ps(one, _mm256_mul_ps(b, b));
            return select8(upper, up, down);
        } else {
            const __m256 down = _mm256_sub_ps(_mm256_set1_ps(2.0f), t);
            const __m256 tri = select8(upper, t, down);
            if constexpr (Shape == 4)
                return tri;
            else if constexpr (Shape == 5)
                return _mm256_mul_ps(tri, tri);
            else
                return _mm256_mul_ps(_mm256_mul_ps(tri, tri), _mm256_mul_ps(tri, tri));
        }
    }
}

// line[at] in the lanes that are on, +0 in the others (which read nothing).
TQ_WIDE_INLINE __m256 gatherOn(const float* line, __m256i at, __m256 on) {
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), line, at, on, 4);
}

// The Hermite curve through sm, s0, s1, s2 at the fractions f, +0 in the lanes that are off.
TQ_WIDE_INLINE __m256 hermite8(__m256 sm, __m256 s0, __m256 s1, __m256 s2, __m256 f, __m256 on) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 cc = _mm256_mul_ps(half, _mm256_sub_ps(s1, sm));
    const __m256 vv = _mm256_sub_ps(s0, s1);
    const __m256 w = _mm256_add_ps(cc, vv);
    const __m256 a = _mm256_add_ps(_mm256_add_ps(w, vv), _mm256_mul_ps(half, _mm256_sub_ps(s2, s0)));
    const __m256 r = _mm256_sub_ps(_mm256_mul_ps(a, f), _mm256_add_ps(w, a));
    return _mm256_and_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(r, f), cc), f), s0), on);
}

// The straight line from s0 to s1 at the fractions f, +0 in the lanes that are off.
TQ_WIDE_INLINE __m256 linear8(__m256 s0, __m256 s1, __m256 f, __m256 on) {
    return _mm256_and_ps(_mm256_add_ps(s0, _mm256_mul_ps(_mm256_sub_ps(s1, s0), f)), on);
}

// One channel's interpolated reads at whole positions i (neighbours i1, and im, i2 for Hermite).
template <int Interp>
TQ_WIDE_INLINE __m256 interpolatedOn(const float* line, __m256i i, __m256i i1, __m256i im, __m256i i2, __m256 f,
                                     __m256 on) {
    const __m256 s0 = gatherOn(line, i, on);
    if constexpr (Interp == 0)
        return s0;
    const __m256 s1 = gatherOn(line, i1, on);
    if constexpr (Interp == 1)
        return linear8(s0, s1, f, on);
    return hermite8(gatherOn(line, im, on), s0, s1, gatherOn(line, i2, on), f, on);
}

// The same reads where every lane's neighbours lie side by side in the line (no neighbour clamped
// or wrapped): each lane's two (linear) or four (Hermite, from at - 1) samples in one load, turned
// into one vector per neighbour. at: the lanes' whole positions, each with its neighbours inside
// the line.
template <int Interp>
TQ_WIDE_INLINE __m256 neighboursOn(const float* line, const int32_t* at, __m256 f, __m256 on) {
    if constexpr (Interp == 1) {
#define TQ_PAIR(k) _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + at[k])))
        // Rows (s0, s1) of lanes k and k + 1 side by side; lanes 4 to 7 in the upper half.
        const __m256 r0 = _mm256_set_m128(_mm_movelh_ps(TQ_PAIR(4), TQ_PAIR(5)), _mm_movelh_ps(TQ_PAIR(0), TQ_PAIR(1)));
        const __m256 r1 = _mm256_set_m128(_mm_movelh_ps(TQ_PAIR(6), TQ_PAIR(7)), _mm_movelh_ps(TQ_PAIR(2), TQ_PAIR(3)));
#undef TQ_PAIR
        return linear8(_mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0)),
                       _mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1)), f, on);
    } else {
        // Rows (sm, s0, s1, s2) of lanes k and k + 4, then a 4 x 4 transpose in each half.
        const __m256 r0 = _mm256_loadu2_m128(line + at[4] - 1, line + at[0] - 1);
        const __m256 r1 = _mm256_loadu2_m128(line + at[5] - 1, line + at[1] - 1);
        const __m256 r2 = _mm256_loadu2_m128(line + at[6] - 1, line + at[2] - 1);
        const __m256 r3 = _mm256_loadu2_m128(line + at[7] - 1, line + at[3] - 1);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        return hermite8(_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                        _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                        _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                        _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)), f, on);
    }
}

// The sums of the eight lanes of l and of r, each added in lane order from +0, as sumLanes does:
// the pairs (l[k], r[k]) side by side, so that one addition serves both sums.
TQ_WIDE_INLINE void sumLanes8(TQGrainState& g, __m256 l, __m256 r) {
    const __m256 lo = _mm256_unpacklo_ps(l, r);  // l0 r0 l1 r1 | l4 r4 l5 r5
    const __m256 hi = _mm256_unpackhi_ps(l, r);  // l2 r2 l3 r3 | l6 r6 l7 r7
    const __m128 p01 = _mm256_castps256_ps128(lo), p23 = _mm256_castps256_ps128(hi);
    const __m128 p45 = _mm256_extractf128_ps(lo, 1), p67 = _mm256_extractf128_ps(hi, 1);
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), p01);
    sum = _mm_add_ps(sum, _mm_movehl_ps(p01, p01));
    sum = _mm_add_ps(sum, p23);
    sum = _mm_add_ps(sum, _mm_movehl_ps(p23, p23));
    sum = _mm_add_ps(sum, p45);
    sum = _mm_add_ps(sum, _mm_movehl_ps(p45, p45));
    sum = _mm_add_ps(sum, p67);
    sum = _mm_add_ps(sum, _mm_movehl_ps(p67, p67));
    g.sumL = _mm_cvtss_f32(sum);
    g.sumR = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, 1));
}

// One sample of all voices, as the baseline's voiceSample: the same groups in the same order, and
// each group's counters, read positions, phases, reads, window, mask, amplitudes and lane sums
// formed in one vector of eight voices.
template <int Shape, int Interp, bool RecordingMask>
TQ_VOICE_LOOP TQ_WIDE_INLINE void voiceSample(TQGrainState& g, const float* left, const float* right, int last,
                                              float writeIndex, const float* mask) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);

    // Every counter moves on, in one straight run of eight vectors.
    const uint32_t resting = g.restingGroups;
#pragma GCC unroll 8
    for (int v = 0; v < kVoices; v += 8)
        _mm256_store_ps(g.counter + v, _mm256_add_ps(_mm256_load_ps(g.counter + v), _mm256_load_ps(g.rate + v)));

    const int next = g.nextVoice;
    const float ramp = 1.0f < g.retriggerRamp ? 1.0f : g.retriggerRamp;
    const __m256i top = _mm256_set1_epi32(kTQRecordLength - 1);
    const __m256 topF = _mm256_set1_ps((float)(kTQRecordLength - 1));
    __m256 laneL = zero, laneR = zero;

    // A group that rests this sample (but was not known to) has amplitude +0; one that may sound
    // adds to the lanes, in the order of the groups.
    for (uint32_t groups = ~resting & 0xffu; groups != 0; groups &= groups - 1) {
        const int base = 8 * __builtin_ctz(groups);
        const __m256 c = _mm256_load_ps(g.counter + base);
        const __m256 len = _mm256_load_ps(g.voiceLength + base);
        // min(c, len) is c < len ? c : len, a NaN included.
        const __m256 forward = _mm256_min_ps(c, len);
        const __m256 backward = _mm256_sub_ps(len, forward);
        const __m256 offset =
            select8(_mm256_cmp_ps(_mm256_load_ps(g.reverse + base), zero, _CMP_NEQ_UQ), backward, forward);
        const __m256 p = _mm256_add_ps(_mm256_load_ps(g.start + base), offset);
        _mm256_store_ps(g.readPosition + base, p);
        float* amplitude = g.amplitude + base;

        const __m256 phase = _mm256_div_ps(offset, len);
        const __m256 still =
            _mm256_or_ps(_mm256_cmp_ps(phase, zero, _CMP_EQ_OQ), _mm256_cmp_ps(phase, one, _CMP_EQ_OQ));
        if (_mm256_movemask_ps(still) == 0xff) {
            // No voice sounds. The group stays so while no counter is below its length, no rate below
            // 0 and every length is neither 0 nor infinite: each voice is then at its grain's end (a
            // counter that is not a number included), its offset 0 or its length, its phase 0 or 1.
            const __m256 regular = _mm256_and_ps(_mm256_cmp_ps(len, zero, _CMP_NEQ_UQ),
                                                 _mm256_cmp_ps(_mm256_sub_ps(len, len), zero, _CMP_EQ_OQ));
            const __m256 wakes = _mm256_or_ps(_mm256_cmp_ps(c, len, _CMP_LT_OQ),
                                              _mm256_cmp_ps(_mm256_load_ps(g.rate + base), zero, _CMP_LT_OQ));
            if (_mm256_movemask_ps(regular) == 0xff && _mm256_movemask_ps(wakes) == 0)
                g.restingGroups |= 1u << (base / 8);
            _mm256_store_ps(amplitude, zero);
            continue;
        }
        const __m256 on = _mm256_xor_ps(still, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));

        // Read index and fraction; a position that is not a number reads the first sample.
        const __m256 above = _mm256_cmp_ps(p, zero, _CMP_GT_OQ);
        const __m256i whole = _mm256_castps_si256(select8(_mm256_cmp_ps(p, topF, _CMP_GE_OQ), _mm256_castsi256_ps(top),
                                                          _mm256_castsi256_ps(_mm256_cvttps_epi32(p))));
        const __m256i i = _mm256_and_si256(whole, _mm256_castps_si256(above));
        const __m256 f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));

        // Recording reads and interpolation, for the sounding voices; +0 for the others.
        __m256 srcL, srcR;
        if constexpr (Interp == 0) {
            srcL = interpolatedOn<0>(left, i, i, i, i, f, on);
            srcR = interpolatedOn<0>(right, i, i, i, i, f, on);
        } else {
            // Where no sounding voice reads across an end of the recording (from 1 for Hermite, up
            // to last - 1 or last - 2), the neighbours are read side by side; the voices that are off
            // read the line's first samples, which their +0 hides.
            const __m256i lastV = _mm256_set1_epi32(last);
            const __m256i from = _mm256_set1_epi32(Interp == 2 ? 1 : 0);
            const __m256i beyond =
                _mm256_or_si256(_mm256_cmpgt_epi32(from, i), _mm256_cmpgt_epi32(i, _mm256_set1_epi32(last - Interp)));
            if (_mm256_movemask_ps(_mm256_and_ps(on, _mm256_castsi256_ps(beyond))) == 0) {
                alignas(32) int32_t at[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                                   _mm256_blendv_epi8(from, i, _mm256_castps_si256(on)));
                srcL = neighboursOn<Interp>(left, at, f, on);
                srcR = neighboursOn<Interp>(right, at, f, on);
            } else {
                const __m256i i1 = _mm256_min_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), lastV);
                const __m256i below = _mm256_sub_epi32(i, _mm256_set1_epi32(1));
                const __m256i im = _mm256_blendv_epi8(below, lastV, _mm256_cmpgt_epi32(_mm256_setzero_si256(), below));
                const __m256i i2 = _mm256_min_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(2)), lastV);
                srcL = interpolatedOn<Interp>(left, i, i1, im, i2, f, on);
                srcR = interpolatedOn<Interp>(right, i, i1, im, i2, f, on);
            }
        }

        // Window and the mask.
        const __m256 win = windowValue8<Shape>(phase);
        __m256 m;
        if constexpr (RecordingMask) {
            const __m256 fade = _mm256_load_ps(g.fade + base);
            const __m256 d = _mm256_sub_ps(p, _mm256_add_ps(_mm256_set1_ps(writeIndex), fade));
            const __m256 far = _mm256_mul_ps(_mm256_set1_ps(-2.0f), fade);
            const __m256 clear = _mm256_or_ps(_mm256_cmp_ps(d, zero, _CMP_GT_OQ), _mm256_cmp_ps(d, far, _CMP_LT_OQ));
            if (_mm256_movemask_ps(clear) == 0xff) {
                // Every read position ahead of the write index or a fade behind it: the mask is 1.
                m = one;
            } else {
                const __m256 distance = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d);
                // The fade of a voice of 512 samples or more is 256: dividing by 256 and multiplying
                // by 1/256 give the same float (both scale by a power of two, rounded once).
                const bool longFades =
                    _mm256_movemask_ps(_mm256_cmp_ps(fade, _mm256_set1_ps(256.0f), _CMP_EQ_OQ)) == 0xff;
                const __m256 t =
                    longFades ? _mm256_mul_ps(distance, _mm256_set1_ps(1.0f / 256.0f)) : _mm256_div_ps(distance, fade);
                const __m256 tri =
                    select8(_mm256_cmp_ps(t, one, _CMP_LE_OQ), t, _mm256_sub_ps(_mm256_set1_ps(2.0f), t));
                const __m256 open = _mm256_sub_ps(one, tri);
                m = select8(clear, one, open);
            }
            _mm256_store_ps(g.recordingMask + base, m);
        } else {
            m = _mm256_load_ps(mask + base);
        }

        // Amplitude: retrigger gain x window x mask; the retrigger gain is 1 but for the next voice,
        // which only one group holds.
        __m256 amp = _mm256_mul_ps(win, m);
        if ((unsigned)(next - base) < 8u) {
            const __m256 isNext = _mm256_castsi256_ps(
                _mm256_cmpeq_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(next - base)));
            const __m256 retrigger = _mm256_set1_ps(1.0f - ramp);
            amp = select8(isNext, _mm256_mul_ps(_mm256_mul_ps(retrigger, win), m), amp);
        }
        _mm256_store_ps(amplitude, amp);

        const __m256 gl = _mm256_mul_ps(amp, srcL);
        const __m256 gr = _mm256_mul_ps(amp, srcR);
        laneL = _mm256_add_ps(laneL, _mm256_mul_ps(gl, _mm256_load_ps(g.panL0 + base)));
        laneL = _mm256_add_ps(laneL, _mm256_mul_ps(gl, _mm256_load_ps(g.panL1 + base)));
        laneR = _mm256_add_ps(laneR, _mm256_mul_ps(gr, _mm256_load_ps(g.panR0 + base)));
        laneR = _mm256_add_ps(laneR, _mm256_mul_ps(gr, _mm256_load_ps(g.panR1 + base)));
    }
    sumLanes8(g, laneL, laneR);
}

#undef TQ_WIDE_INLINE
