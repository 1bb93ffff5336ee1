// The modulation matrix: slot settings, random assignment by the three random-assign clocks,
// slot outputs, the harvester mix, the destination values, the editor's ring frames and the lamps
// of the selected random-assign clock.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/state/TQEngineVectors.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr int kSlots = TQMatrixState::kSlots;

// The integer part of a table index, held inside 0..hi (presets can carry any float): 0 below 1
// and for NaN, hi from hi on.
inline int tableIndex(float v, int hi) {
    if (!(v >= 1.0f))
        return 0;
    return v >= (float)hi ? hi : (int)v;
}

// std::trunc, through an int for a positive value below 2^23 (where that is exact).
inline float truncated(float v) { return v > 0.0f && v < 8388608.0f ? (float)(int32_t)v : std::trunc(v); }

#if defined(__SSE2__)
static_assert(kSlots % 4 == 0);

#endif

// out[j] = list[j] != 0 ? ifSet[j] : otherwise[j] for every slot.
inline void chooseSlots(float* out, const float* list, const float* ifSet, const float* otherwise) {
#if defined(__SSE2__)
    for (int j = 0; j < kSlots; j += 4)
        tqRelaxedStore4(out + j, tqSelect4(tqNonZero4(list + j), _mm_loadu_ps(ifSet + j), _mm_loadu_ps(otherwise + j)));
#else
    for (int j = 0; j < kSlots; ++j)
        out[j] = list[j] != 0.0f ? ifSet[j] : otherwise[j];
#endif
}

}  // namespace

float* TQUniClient::matrixList(int list) {
    switch (list) {
    case 0: return state.modMatrix.modassign1.data;
    case 1: return state.modMatrix.modassign2.data;
    default: return state.modMatrix.modassign3.data;
    }
}

void TQUniClient::bindMatrixTables() {
    TQMatrixState& m = matrix;
    for (int j = 0; j < kSlots; ++j) {
        m.sources[0][j] = &m.unipolar[j];
        m.sources[1][j] = &m.randomValues[j];
        m.sources[2][j] = &m.envelopeOutput;
        m.sources[3][j] = &m.lfoOutput;
        m.sources[4][j] = &m.modSequencerOutput;
        m.sources[5][j] = &m.harvester[j];
        m.sources[6][j] = &notes.noteOffsetScaled;
        m.sources[7][j] = &notes.noteOffsetScaled;
        m.triggers[0][j] = &m.noTrigger;
        m.triggers[1][j] = &m.clockPulses[0];
        m.triggers[2][j] = &m.clockPulses[1];
        m.triggers[3][j] = &m.clockPulses[2];
        m.triggers[4][j] = &m.clockPulses[2];
    }
}

void TQUniClient::refreshEffectiveAmounts() {
    TQMatrixState& m = matrix;
    chooseSlots(m.effectiveAmount, matrixList(1), m.randomAmount, m.amounts);
#if defined(__SSE2__)
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    for (int j = 0; j < kSlots; j += 4) {
        const __m128 twice = _mm_mul_ps(two, _mm_loadu_ps(m.effectiveAmount + j));
        _mm_storeu_ps(m.twiceAmount + j, twice);
        _mm_storeu_ps(m.bipolarAmount + j, _mm_sub_ps(twice, one));
    }
#else
    for (int j = 0; j < kSlots; ++j) {
        m.twiceAmount[j] = 2.0f * m.effectiveAmount[j];
        m.bipolarAmount[j] = m.twiceAmount[j] - 1.0f;
    }
#endif
}

void TQUniClient::setMatrixParameter(int index, float v) {
    TQMatrixState& m = matrix;
    TQModMatrixBlock& b = state.modMatrix;
    TQParamRecord& r = *recordFor(index);
    if (index == kParamModMix) {
        r.value = v;
    } else if (index == kParamModWarp) {
        tqSetSwitch(r, v);
        const float s = r.stepped;
        m.warp = r.step;
        tqRelaxedStore(m.warpOffset, -96.0f * s);
        b.warpMovers[0].checkUpdateVisiblityOnly(s);
        b.warpMovers[1].checkUpdateVisiblityOnly(1.0f - s);
    } else if (index >= kParamModOnOff1 && index <= kParamModOnOff12) {
        tqSetSwitch(r, v);
        for (int j = 0; j < kSlots; ++j)
            m.switches[j] = b.switches[j].stepped;
    } else if (index >= kParamModAmount1 && index <= kParamModAmount12) {
        r.value = v;
        for (int j = 0; j < kSlots; ++j)
            m.amounts[j] = b.amounts[j].value;
        refreshEffectiveAmounts();
    } else if (index >= kParamModSource1 && index <= kParamModSource12) {
        r.value = v;
        r.stepped = v;
        r.step = tableIndex(v, TQMatrixState::kSources - 1);
        for (int j = 0; j < kSlots; ++j)
            m.selections[j] = b.sources[j].stepped;
    } else {
        // Clear commands of the three lists.
        const int list = index >= kCmdClearList3 ? 2 : index >= kCmdClearList2 ? 1 : 0;
        r.value = v;
        float* entries = matrixList(list);
        for (int k = 0; k < kSlots; ++k) {
            if (m.clearFlags[list][k] > 0.0f)
                entries[k] = 0.0f;
            m.clearMirror[list][k] = m.clearFlags[list][k];
        }
    }
}

void TQUniClient::matrixControl() {
    TQMatrixState& m = matrix;
    const float* onList = matrixList(0);
    const float* amountList = matrixList(1);
    const float* sourceList = matrixList(2);

    auto refreshInverse = [&m](int list, const float* entries) {
#if defined(__SSE2__)
        const __m128 one = _mm_set1_ps(1.0f);
        for (int j = 0; j < kSlots; j += 4) {
            const __m128 inv = _mm_sub_ps(one, _mm_loadu_ps(entries + j));
            tqRelaxedStore4(m.inverse[list] + j, inv);
            tqRelaxedStore4(m.inverseCopy[list] + j, inv);
        }
#else
        for (int j = 0; j < kSlots; ++j) {
            m.inverse[list][j] = 1.0f - entries[j];
            m.inverseCopy[list][j] = m.inverse[list][j];
        }
#endif
    };
    // Draws for one list: a draw at every change of the slot's trigger; the caller's choice is
    // taken from the slot's last number while the trigger is positive.
    auto draw = [this, &m](int list, const float* entries, auto choose) {
        for (int j = 0; j < kSlots; ++j) {
            const float t = *m.triggers[tableIndex(entries[j], TQMatrixState::kTriggerRows - 1)][j];
            if (t != m.lastTrigger[list][j]) {
                m.lastTrigger[list][j] = t;
                m.lastRandom[list][j] = drawRandom();
            }
            if (t > 0.0f)
                choose(j, m.lastRandom[list][j]);
        }
    };

    // 1, 2. Sources, chosen before this block's draws.
    refreshInverse(2, sourceList);
    float chosen[kSlots];
    chooseSlots(chosen, sourceList, m.randomSource, m.selections);
    draw(2, sourceList,
         [&m](int j, float r) { tqRelaxedStore(m.randomSource[j], std::trunc(std::fabs(r) * 6.0f + 0.74f)); });

    // 3, 4. On/off, chosen before this block's draws.
    refreshInverse(0, onList);
    float on[kSlots];
    chooseSlots(on, onList, m.randomOn, m.switches);
    draw(0, onList, [&m](int j, float r) { m.randomOn[j] = r > 0.0f ? 1.0f : 0.0f; });

    // 5, 6. Amounts, using this block's draws.
    draw(1, amountList, [&m](int j, float r) { m.randomAmount[j] = std::fabs(r); });
    refreshInverse(1, amountList);
    refreshEffectiveAmounts();

    // 7.
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (int j = 0; j < kSlots; j += 4)
        _mm_storeu_ps(m.unipolar + j, _mm_and_ps(magnitude, _mm_loadu_ps(m.randomValues + j)));
#else
    for (int j = 0; j < kSlots; ++j)
        m.unipolar[j] = std::fabs(m.randomValues[j]);
#endif

    // 8, 9. Slot outputs and the two mixes with the harvester values.
    const bool harvesterOnly = harvesterMode != 0.0f;
    const float mix = state.modMatrix.modMix.value;
#if defined(__SSE2__)
    float S[kSlots];
    for (int j = 0; j < kSlots; ++j)
        S[j] = *m.sources[tableIndex(chosen[j], TQMatrixState::kSources - 1)][j];
    const __m128 onlyH = _mm_castsi128_ps(_mm_set1_epi32(harvesterOnly ? -1 : 0));
    const __m128 mixed = _mm_set1_ps(mix);
    for (int j = 0; j < kSlots; j += 4) {
        const __m128 V =
            _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(S + j), _mm_loadu_ps(m.bipolarAmount + j)), _mm_loadu_ps(on + j));
        const __m128 H = _mm_loadu_ps(m.harvester + j);
        _mm_storeu_ps(m.slotOutput + j, V);
        _mm_storeu_ps(m.direct + j, tqSelect4(onlyH, H, V));
        _mm_storeu_ps(m.crossfaded + j, _mm_add_ps(V, _mm_mul_ps(_mm_sub_ps(H, V), mixed)));
    }
#else
    for (int j = 0; j < kSlots; ++j) {
        const float S = *m.sources[tableIndex(chosen[j], TQMatrixState::kSources - 1)][j];
        const float V = S * m.bipolarAmount[j] * on[j];
        const float H = m.harvester[j];
        m.slotOutput[j] = V;
        m.direct[j] = harvesterOnly ? H : V;
        m.crossfaded[j] = V + (H - V) * mix;
    }
#endif

    // 10, 11. Destinations and the editor's ring frames.
    const float* M = m.warp != 0 ? m.crossfaded : m.direct;
#if defined(__SSE2__)
    float bases[kSlots];
    for (int i = 0; i < kSlots; ++i)
        bases[i] = state.grainParams.destinations[i].value;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 steps = _mm_set1_ps(128.0f), frame = _mm_set1_ps(114.0f);
    for (int i = 0; i < kSlots; i += 4) {
        // std::max(x, 0) is _mm_max_ps(0, x), std::min(x, 1) is _mm_min_ps(1, x), std::max(D, base)
        // is _mm_max_ps(base, D).
        const __m128 base = _mm_loadu_ps(bases + i);
        const __m128 mod = _mm_loadu_ps(M + i);
        const __m128 D = _mm_min_ps(one, _mm_max_ps(zero, _mm_add_ps(base, mod)));
        const __m128 upper = _mm_mul_ps(tqTrunc4(_mm_mul_ps(_mm_max_ps(base, D), steps)), frame);
        const __m128 lower =
            _mm_mul_ps(tqTrunc4(_mm_mul_ps(tqSelect4(_mm_cmpgt_ps(mod, zero), base, D), steps)), frame);
        _mm_storeu_ps(m.destinations + i, D);
        _mm_storeu_ps(m.ringUpper + i, upper);
        _mm_storeu_ps(m.ringLower + i, lower);
        tqRelaxedStore4(m.ringUpperCopy + i, upper);
        tqRelaxedStore4(m.ringLowerCopy + i, lower);
        // The grain stages still read their own copy.
        _mm_storeu_ps(grains.destinations + i, D);
    }
#else
    for (int i = 0; i < kSlots; ++i) {
        const float base = state.grainParams.destinations[i].value;
        const float D = std::min(std::max(base + M[i], 0.0f), 1.0f);
        m.destinations[i] = D;
        m.ringUpper[i] = truncated(std::max(D, base) * 128.0f) * 114.0f;
        m.ringLower[i] = truncated((M[i] > 0.0f ? base : D) * 128.0f) * 114.0f;
        m.ringUpperCopy[i] = m.ringUpper[i];
        m.ringLowerCopy[i] = m.ringLower[i];
        // The grain stages still read their own copy.
        grains.destinations[i] = D;
    }
#endif
    m.modTime = m.destinations[7];
}

void TQUniClient::matrixLamps() {
    TQMatrixState& m = matrix;
    float& selected = state.modMatrix.assign.data[0];
    for (float& lamp : m.lamps)
        lamp = 0.0f;
    m.lamps[tableIndex(selected, 3)] = 1.0f;
    if (selected == 0.0f)
        selected = 1.0f;
}
