// The modulation matrix: slot settings, random assignment by the three random-assign clocks,
// slot outputs, the harvester mix, the destination values, the editor's ring frames and the lamps
// of the selected random-assign clock.
#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/modulation/TQModulationCells.h"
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

// out[j] = list[j] != 0 ? ifSet[j] : otherwise[j] for every slot (out is the caller's own).
inline void chooseSlots(float* out, const float* list, const float* ifSet, const float* otherwise) {
#if defined(__SSE2__)
    for (int j = 0; j < kSlots; j += 4)
        _mm_storeu_ps(out + j, tqSelect4(tqNonZero4(list + j), _mm_loadu_ps(ifSet + j), _mm_loadu_ps(otherwise + j)));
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
    float effective[kSlots];
    chooseSlots(effective, matrixList(1), m.randomAmount, m.amounts);
#if defined(__SSE2__)
    const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f);
    for (int j = 0; j < kSlots; j += 4) {
        const __m128 amount = _mm_loadu_ps(effective + j);
        tqPublishChanged4(m.effectiveAmount + j, m.effectiveShown + j, amount);
        const __m128 twice = _mm_mul_ps(two, amount);
        _mm_storeu_ps(m.twiceAmount + j, twice);
        _mm_storeu_ps(m.bipolarAmount + j, _mm_sub_ps(twice, one));
    }
#else
    for (int j = 0; j < kSlots; ++j) {
        tqRelaxedStore(m.effectiveAmount[j], effective[j]);
        m.twiceAmount[j] = 2.0f * effective[j];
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
        // An undo or redo step's whole-state load (on this thread, between backupSnapIso and
        // restoreSnapIso) brings the randomiser's memory of the amount it last sent back with
        // the amount. Kept, the memory would hold a press the step took back,
        // and the next press would leave every slot that drew that press's amount again at the
        // amount the step restored.
        if (isolationLiftedHere())
            commands.lastAmount[index - kParamModAmount1] = v;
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
                tqRelaxedStore(entries[k], 0.0f);  // the modulation page reads the lists
            m.clearMirror[list][k] = m.clearFlags[list][k];
        }
    }
}

void TQUniClient::matrixControl() {
    TQMatrixState& m = matrix;
    const float* onList = matrixList(0);
    const float* amountList = matrixList(1);
    const float* sourceList = matrixList(2);

    // The inverse cells and the slots' trigger cells of a list follow its entries: only the groups
    // of four slots whose entries changed since they were last seen are made again.
    auto refreshList = [&m](int list, const float* entries) {
        auto remake = [&m, list](int j, const float* e) {
            for (int k = 0; k < 4; ++k) {
                const float inv = 1.0f - e[k];
                tqRelaxedStore(m.inverse[list][j + k], inv);
                tqRelaxedStore(m.inverseCopy[list][j + k], inv);
                const float* trigger = m.triggers[tableIndex(e[k], TQMatrixState::kTriggerRows - 1)][j + k];
                m.slotTriggers[list][j + k] = trigger;
                const uint32_t bit = 1u << (j + k);
                m.liveTriggers[list] =
                    trigger != &m.noTrigger ? m.liveTriggers[list] | bit : m.liveTriggers[list] & ~bit;
                m.seenEntries[list][j + k] = e[k];
            }
        };
        for (int j = 0; j < kSlots; j += 4) {
            float e[4];
            std::copy(entries + j, entries + j + 4, e);
#if defined(__SSE2__)
            const bool same = tqSameBits4(_mm_loadu_ps(e), _mm_loadu_ps(m.seenEntries[list] + j));
#else
            const bool same = std::equal(e, e + 4, m.seenEntries[list] + j, [](float a, float b) {
                return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
            });
#endif
            if (!same || !m.entriesSeen[list])
                remake(j, e);
        }
        m.entriesSeen[list] = true;
    };
    // Draws for one list: a draw at every change of the slot's trigger, slot by slot; the caller's
    // choice is taken from the slot's last number while the trigger is positive. Slots without a
    // trigger read the cell that never changes.
    auto draw = [this, &m](int list, auto choose) {
        float t[kSlots];
        std::fill(t, t + kSlots, m.noTrigger);
        for (uint32_t live = m.liveTriggers[list]; live; live &= live - 1) {
            const int j = __builtin_ctz(live);
            t[j] = *m.slotTriggers[list][j];
        }
        uint32_t changed = 0, positive = 0;
#if defined(__SSE2__)
        for (int j = 0; j < kSlots; j += 4) {
            const __m128 v = _mm_loadu_ps(t + j);
            changed |= (uint32_t)_mm_movemask_ps(_mm_cmpneq_ps(v, _mm_loadu_ps(m.lastTrigger[list] + j))) << j;
            positive |= (uint32_t)_mm_movemask_ps(_mm_cmpgt_ps(v, _mm_setzero_ps())) << j;
        }
#else
        for (int j = 0; j < kSlots; ++j) {
            changed |= (t[j] != m.lastTrigger[list][j] ? 1u : 0u) << j;
            positive |= (t[j] > 0.0f ? 1u : 0u) << j;
        }
#endif
        for (uint32_t busy = changed | positive; busy; busy &= busy - 1) {
            const int j = __builtin_ctz(busy);
            if (changed >> j & 1u) {
                m.lastTrigger[list][j] = t[j];
                m.lastRandom[list][j] = drawRandom();
            }
            if (positive >> j & 1u)
                choose(j, m.lastRandom[list][j]);
        }
    };

    // 1, 2. Sources, chosen before this block's draws.
    refreshList(2, sourceList);
    float chosen[kSlots];
    chooseSlots(chosen, sourceList, m.randomSource, m.selections);
    draw(2, [&m](int j, float r) { tqRelaxedStore(m.randomSource[j], std::trunc(std::fabs(r) * 6.0f + 0.74f)); });

    // 3, 4. On/off, chosen before this block's draws.
    refreshList(0, onList);
    float on[kSlots];
    chooseSlots(on, onList, m.randomOn, m.switches);
    draw(0, [&m](int j, float r) { m.randomOn[j] = r > 0.0f ? 1.0f : 0.0f; });

    // 5, 6. Amounts, using this block's draws.
    refreshList(1, amountList);
    draw(1, [&m](int j, float r) { m.randomAmount[j] = std::fabs(r); });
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
        // The rings are the private copies of the cells the editor reads.
        tqPublishChanged4(m.ringUpperCopy + i, m.ringUpper + i, upper);
        tqPublishChanged4(m.ringLowerCopy + i, m.ringLower + i, lower);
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
        tqRelaxedStore(m.ringUpperCopy[i], m.ringUpper[i]);
        tqRelaxedStore(m.ringLowerCopy[i], m.ringLower[i]);
        // The grain stages still read their own copy.
        grains.destinations[i] = D;
    }
#endif
    m.modTime = m.destinations[7];
}

void TQUniClient::matrixLamps() {
    TQMatrixState& m = matrix;
    float& selected = state.modMatrix.assign.data[0];
    // The editor's lamps read these cells.
    for (float& lamp : m.lamps)
        tqRelaxedStore(lamp, 0.0f);
    tqRelaxedStore(m.lamps[tableIndex(selected, 3)], 1.0f);
    if (selected == 0.0f)
        tqRelaxedStore(selected, 1.0f);
}
