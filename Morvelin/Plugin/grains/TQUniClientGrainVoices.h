// The 64 grain voices' per-sample pass: windows, recording reads, mask, amplitudes and sums.
// Included twice by TQUniClientGrains.cpp, inside its own namespace each time: once as it is (the
// baseline pass) and once compiled for AVX2 with TQ_VOICE_PASS_WIDE 1 (the wide pass, chosen at
// run time, whose per-sample pass is TQUniClientGrainVoicesWide.h). Needs TQ_VOICE_LOOP, kVoices and the headers of TQUniClientGrains.cpp.
// (No include guard, on purpose.)

// Both sides of every choice are computed first, so that the choices become selects.
template <int Shape>
TQ_VOICE_LOOP __attribute__((always_inline)) inline float windowValue(float x) {
    if constexpr (Shape == 0) {
        const float rise = 1.1111112f * x;
        const float fall = (1.0f - x) * 9.999998f;
        const float a = x >= 0.9f ? 1.0f : rise;
        return x <= 0.9f ? a : fall;
    } else if constexpr (Shape == 1) {
        const float rise = 10.0f * x;
        const float fall = (1.0f - x) * 10.0f;
        const float a = x >= 0.1f ? 1.0f : rise;
        return x <= 0.9f ? a : fall;
    } else if constexpr (Shape == 2) {
        const float rise = 10.0f * x;
        const float fall = (1.0f - x) * 1.1111112f;
        const float a = x >= 0.1f ? 1.0f : rise;
        return x <= 0.1f ? a : fall;
    } else if constexpr (Shape == 3) {
        // 0.5 - 0.5 cos(2 pi x) = sin^2(pi u) with u = x - round(x) in [-0.5, 0.5]; sin(pi u) as
        // u P(u^2), P fitted in Chebyshev nodes. Within 5.4e-7 of the exact window on all floats
        // of [0, 1] (the adding and subtracting of 1.5 x 2^23 rounds x to a whole number; the
        // window repeats with period 1). Exactly +0 at whole x, at most 1.
        const float r = (x + 12582912.0f) - 12582912.0f;
        const float u = x - r;
        const float s = u * u;
        const float p = (((0.077655912f * s - 0.59829041f) * s + 2.5500774f) * s - 5.1677101f) * s + 3.1415926f;
        const float h = u * p;
        const float w = h * h;
        return w > 1.0f ? 1.0f : w;
    } else {
        const float t = 2.0f * x;
        if constexpr (Shape == 7) {
            const float up = 1.0f - (1.0f - t) * (1.0f - t);
            const float down = 1.0f - (t - 1.0f) * (t - 1.0f);
            return t <= 1.0f ? up : down;
        } else {
            const float down = 2.0f - t;
            const float tri = t <= 1.0f ? t : down;
            if constexpr (Shape == 4)
                return tri;
            else if constexpr (Shape == 5)
                return tri * tri;
            else
                return (tri * tri) * (tri * tri);
        }
    }
}

// Whether any of the 8 values is not 0 (a value that is not a number counts).
__attribute__((always_inline)) inline bool anyNonZero(const float* x) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 both = _mm_and_ps(_mm_cmpeq_ps(_mm_load_ps(x), zero), _mm_cmpeq_ps(_mm_load_ps(x + 4), zero));
    return _mm_movemask_ps(both) != 15;
#else
    for (int v = 0; v < 8; ++v)
        if (x[v] != 0.0f)
            return true;
    return false;
#endif
}

// Bit k set for each of the 8 voices whose phase is neither 0 nor 1 (a phase that is not a number
// counts as sounding).
__attribute__((always_inline)) inline unsigned soundingVoices(const float* phase) {
    unsigned bits = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    for (int v = 0; v < 8; v += 4) {
        const __m128 p = _mm_load_ps(phase + v);
        const __m128 resting = _mm_or_ps(_mm_cmpeq_ps(p, zero), _mm_cmpeq_ps(p, one));
        bits |= (unsigned)(~_mm_movemask_ps(resting) & 15) << v;
    }
#else
    for (int v = 0; v < 8; ++v)
        bits |= (unsigned)(phase[v] != 0.0f && phase[v] != 1.0f) << v;
#endif
    return bits;
}

// The voices' sums: the eight lanes added in lane order.
__attribute__((always_inline)) inline void sumLanes(TQGrainState& g, const float* laneL, const float* laneR) {
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 8; ++k) {
        sumL += laneL[k];
        sumR += laneR[k];
    }
    g.sumL = sumL;
    g.sumR = sumR;
}

#if TQ_VOICE_PASS_WIDE
#include "Plugin/grains/TQUniClientGrainVoicesWide.h"
#else
// One sample of all voices for one window shape, interpolation mode and mask kind. The sums are
// formed in eight lanes (voices v, v + 8, ...), then the lanes in order.
//
// Every window is exactly +0 at phases 0 and 1, where a voice rests before its first grain and
// after its grain's end: such a voice adds +0 to its lane, which leaves the lane as it is (a lane
// that starts at +0 never becomes -0), and its amplitude is +0. So only the counters and read
// positions are kept for all voices; the rest runs for groups of eight voices (one vector of the
// wide path, two of the baseline) that hold a sounding voice, in the order of the voices, and
// within such a group the recording reads are skipped for the resting ones. The
// recording mask is kept only for the voices of those groups.
template <int Shape, int Interp, bool RecordingMask>
TQ_VOICE_LOOP __attribute__((always_inline)) inline void voiceSample(TQGrainState& g, const float* left,
                                                                     const float* right, int last, float writeIndex,
                                                                     const float* mask) {
    constexpr int kTop = kTQRecordLength - 1;
    alignas(32) float offsetOf[kVoices];
    alignas(32) float maybe[kVoices];

    // Counter (advanced before the read), offset, read position. A voice whose offset is 0 or its
    // length, where that is neither 0 nor infinite, has phase 0 or 1 for certain; the others may
    // sound. A voice at or past its length (or with a counter that is not a number) whose rate
    // cannot take it back stays there: once a whole group is so, only its counters move, and its
    // read positions and amplitudes stay as they are, until the voices change.
    const uint32_t resting = g.restingGroups;
    for (int v = 0; v < kVoices; ++v)
        g.counter[v] = g.counter[v] + g.rate[v];
    uint32_t maySound = 0;  // groups with a voice that may sound
    for (uint32_t groups = ~resting & 0xffu; groups != 0; groups &= groups - 1) {
        const int base = 8 * __builtin_ctz(groups);
        alignas(32) float wakes[8];
        for (int v = base; v < base + 8; ++v) {
            const float c = g.counter[v];
            const float len = g.voiceLength[v];
            const float forward = c < len ? c : len;
            const float backward = len - forward;
            const float offset = g.reverse[v] != 0.0f ? backward : forward;
            g.readPosition[v] = g.start[v] + offset;
            offsetOf[v] = offset;
            const bool regular = (len != 0.0f) & (len - len == 0.0f);
            const bool ends = (offset == 0.0f) | (offset == len);
            maybe[v] = (ends & regular) ? 0.0f : 1.0f;
            const bool stays = ends & regular & !(c < len) & !(g.rate[v] < 0.0f);
            wakes[v - base] = stays ? 0.0f : 1.0f;
        }
        if (anyNonZero(maybe + base))
            maySound |= 1u << (base / 8);
        else if (!anyNonZero(wakes))
            g.restingGroups |= 1u << (base / 8);
    }

    const int next = g.nextVoice;
    const float ramp = 1.0f < g.retriggerRamp ? 1.0f : g.retriggerRamp;
    alignas(32) float laneL[8] = {};
    alignas(32) float laneR[8] = {};
    // Groups that rest this sample (but were not known to) have amplitude +0.
    for (uint32_t groups = ~resting & ~maySound & 0xffu; groups != 0; groups &= groups - 1) {
        float* amplitude = g.amplitude + 8 * __builtin_ctz(groups);
        for (int k = 0; k < 8; ++k)
            amplitude[k] = 0.0f;
    }
    for (uint32_t groups = maySound; groups != 0; groups &= groups - 1) {
        const int base = 8 * __builtin_ctz(groups);
        float* amplitude = g.amplitude + base;
        alignas(32) float phase[8];
        for (int k = 0; k < 8; ++k)
            phase[k] = offsetOf[base + k] / g.voiceLength[base + k];
        const unsigned sounding = soundingVoices(phase);
        if (sounding == 0) {
            for (int k = 0; k < 8; ++k)
                amplitude[k] = 0.0f;
            continue;
        }

        // Read index and fraction; a position that is not a number reads the first sample.
        alignas(32) int32_t index[8];
        alignas(32) float frac[8];
        alignas(32) float srcL[8];
        alignas(32) float srcR[8];
        alignas(32) float win[8];
        for (int k = 0; k < 8; ++k) {
            const float p = g.readPosition[base + k];
            const int32_t i = !(p > 0.0f) ? 0 : (p >= (float)kTop ? kTop : (int32_t)p);
            index[k] = i;
            frac[k] = p - (float)i;
        }

        // Recording reads and interpolation, for the sounding voices; +0 for the others.
        for (int k = 0; k < 8; ++k) {
            srcL[k] = 0.0f;
            srcR[k] = 0.0f;
        }
        for (unsigned bits = sounding; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            const int i = index[k];
            if constexpr (Interp == 0) {
                srcL[k] = left[i];
                srcR[k] = right[i];
            } else {
                const float f = frac[k];
                const int i1 = i + 1 <= last ? i + 1 : last;
                const float l0 = left[i], r0 = right[i];
                const float l1 = left[i1], r1 = right[i1];
                if constexpr (Interp == 1) {
                    srcL[k] = l0 + (l1 - l0) * f;
                    srcR[k] = r0 + (r1 - r0) * f;
                } else {
                    const int im = i - 1 >= 0 ? i - 1 : last;
                    const int i2 = i + 2 <= last ? i + 2 : last;
                    auto hermite = [f](float sm, float s0, float s1, float s2) {
                        const float cc = 0.5f * (s1 - sm);
                        const float vv = s0 - s1;
                        const float w = cc + vv;
                        const float a = w + vv + 0.5f * (s2 - s0);
                        return ((a * f - (w + a)) * f + cc) * f + s0;
                    };
                    srcL[k] = hermite(left[im], l0, l1, left[i2]);
                    srcR[k] = hermite(right[im], r0, r1, right[i2]);
                }
            }
        }

        // Window and the mask.
        for (int k = 0; k < 8; ++k)
            win[k] = windowValue<Shape>(phase[k]);
        const float* m = mask + base;
        if constexpr (RecordingMask) {
            float* rm = g.recordingMask + base;
            for (int k = 0; k < 8; ++k) {
                const float fade = g.fade[base + k];
                const float d = g.readPosition[base + k] - (writeIndex + fade);
                const float t = __builtin_fabsf(d) / fade;
                const float down = 2.0f - t;
                const float tri = t <= 1.0f ? t : down;
                const float open = 1.0f - tri;
                const float far = -2.0f * fade;
                float r = d > 0.0f ? 1.0f : open;
                r = d < far ? 1.0f : r;
                rm[k] = r;
            }
            m = rm;
        }

        // Amplitude: retrigger gain x window x mask; the retrigger gain is 1 but for the next voice.
        // (A select in each lane: a single store over the vector just stored would stall the reads.)
        const int nextLane = next - base;
        for (int k = 0; k < 8; ++k)
            amplitude[k] = k == nextLane ? ((1.0f - ramp) * win[k]) * m[k] : win[k] * m[k];

        for (int k = 0; k < 8; ++k) {
            const float gl = amplitude[k] * srcL[k];
            const float gr = amplitude[k] * srcR[k];
            laneL[k] += gl * g.panL0[base + k];
            laneL[k] += gl * g.panL1[base + k];
            laneR[k] += gr * g.panR0[base + k];
            laneR[k] += gr * g.panR1[base + k];
        }
    }
    sumLanes(g, laneL, laneR);
}

#endif

// The pass for one window shape, interpolation mode and mask kind.
template <int Shape, int Interp, bool RecordingMask>
TQ_VOICE_LOOP void pass(TQGrainState& g, const float* left, const float* right, int last, float writeIndex,
                        const float* mask) {
    voiceSample<Shape, Interp, RecordingMask>(g, left, right, last, writeIndex, mask);
}
