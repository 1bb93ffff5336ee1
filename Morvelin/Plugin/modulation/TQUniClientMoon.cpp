// Moon motion: recording drag loops of the moons, playing them back at "Moon Speed", deleting.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/modulation/TQModulationCells.h"
#include "Plugin/state/TQEngineVectors.h"

namespace {

// The SSE paths of this file take the moons four at a time, so the count has to stay a multiple of
// four.
constexpr int kMoons = TQMoonState::kMoons;
// Moon i records from step i * 128, so moon 11 starts at 1408 and the last recorded step is 1535,
// inside the 2048-step recordings.
constexpr int kPerMoon = TQMoonState::kStepsPerMoon;

// Loop length that keeps every read of moon i inside the recordings: 0 for a stored length that
// is not above 0, else at most the recording left from the moon's first step.
#if defined(__SSE2__)
static_assert(kMoons % 4 == 0);

// The loop lengths of moons i..i+3.
inline __m128 loopLengths(const float* stored, int i) {
    // The cap is 2048 for moon 0 and 640 for moon 11. It guards the end of the arrays, not the
    // moon's own 128 steps: a stored length above 128 would play on into the steps that follow.
    const __m128 cap = _mm_setr_ps(
        (float)(TQMoonState::kRecording - i * kPerMoon), (float)(TQMoonState::kRecording - (i + 1) * kPerMoon),
        (float)(TQMoonState::kRecording - (i + 2) * kPerMoon), (float)(TQMoonState::kRecording - (i + 3) * kPerMoon));
    const __m128 s = _mm_loadu_ps(stored + i);
    // std::min(s, cap) is _mm_min_ps(cap, s).
    return _mm_and_ps(_mm_cmpgt_ps(s, _mm_setzero_ps()), _mm_min_ps(cap, s));
}
#else
inline float loopLength(float stored, int moon) {
    const float cap = (float)(TQMoonState::kRecording - moon * kPerMoon);
    // Written as a negated comparison so that a NaN length also gives 0, as the masked SSE form
    // does.
    if (!(stored > 0.0f))
        return 0.0f;
    return std::min(stored, cap);
}
#endif

}  // namespace

void TQUniClient::setMoonParameter(int index, float v) {
    switch (index) {
    case kParamMoonSpeed: {
        TQParamRecord& r = state.harvester.moonSpeed;
        r.value = v;
        r.stepped = 4.0f * v;
        moons.speedTimesFour = 4.0f * v;
        moons.speedInverse = 4.0f - 4.0f * v;
        // The inverse picks the period, so a higher speed gives fewer sixteenths per recorded
        // step: v = 1 gives k = 0 and 0.5, v = 0.5 gives k = 2 and 2, v = 0 gives k = 4 and 8.
        const float k = std::trunc(moons.speedInverse);
        static constexpr float kSixteenths[5] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
        // Guards the table index. A NaN or out-of-range k sets step -1 and division 0, which makes
        // the glide time 0, so moonMotion jumps to its targets.
        const bool valid = k >= 0.0f && k <= 4.0f;
        r.step = valid ? (int32_t)k : -1;
        rate.moonSpeedDivision = valid ? kSixteenths[(int)k] : 0.0f;
        applyMoonSpeed();
        break;
    }
    case kParamRecon: tqSetSwitch(state.harvester.recon, v); break;
    case kParamDelete: {
        TQParamRecord& r = state.harvester.deleteCell;
        tqSetSwitch(r, v);
        if (uniEditor)
            uniEditor->update();
        // With the switch off n is 0 and both fills do nothing, so releasing the button erases
        // nothing.
        const int n = TQMoonState::kRecording * (r.step > 0 ? 1 : 0);
        std::fill(moons.recordX, moons.recordX + n, 0.0f);
        std::fill(moons.recordY, moons.recordY + n, 0.0f);
        // Zero lengths end the loops: moonMotion then holds the phases at 0 and orbiterProximity
        // stops adding the offsets, even while a glide is still running out.
        if (r.step > 0)
            std::fill(state.orbit.maxx.data, state.orbit.maxx.data + kMoons, 0.0f);
        break;
    }
    default: break;
    }
}

// Period, control blocks per period, phase increment and glide time of the moon speed.
void TQUniClient::applyMoonSpeed() {
    // One period is the time of one recorded step, not of a whole loop. With division 2, 6000
    // samples per sixteenth and a control length of 100, orbitLength is 12000, orbitSteps 120 and
    // the phase gains 1/120 per control block. The results go stale when one of their inputs
    // changes, so this has to run again then.
    TQRateDerived& d = rate;
    d.orbitLength = d.moonSpeedDivision * d.samplesPerSixteenth;
    d.orbitSteps = d.orbitLength * (1.0f / sysInfo.controlLength);
    d.orbitStepsInv = 1.0f / d.orbitSteps;
    d.orbitLengthMs = d.orbitLength * d.msPerSample;
}

// Runs once per control block after orbiterFieldControl, whose firstHit, anyHit and recordFlags it
// relies on. It writes the drag into the hit moon's recording, moves each moon's phase, and glides
// the offsets towards the recorded steps.
void TQUniClient::moonMotion() {
    TQMoonState& mo = moons;
    const TQOrbiterState& o = orbiter;
    float* lengths = state.orbit.maxx.data;
    const int k = o.firstHit;
    const float recording = state.harvester.recon.stepped > 0.0f ? 1.0f : 0.0f;
    // firstHit is 0 also when no moon was hit, so without anyHit a press on the empty field would
    // record into moon 0.
    const float rec = o.mouseButton * o.anyHit * recording;

    mo.steps += rate.sixteenthStepInv;
    // The counter is cleared after the increment, so the first block of a recording writes step 0.
    if (rec != mo.recMem) {
        mo.recMem = rec;
        if (rec > 0.0f)
            mo.steps = 0.0f;
    }
    // flightTop is 127, which keeps the write inside the moon's 128 steps. A longer drag keeps
    // overwriting the last step.
    const float a = std::min(mo.steps, rate.flightTop);

#if defined(__SSE2__)
    // The phase counts recorded steps. At the loop's end it falls to 0 without carrying the excess
    // over; a length of 0 or a NaN phase gives 0 as well.
    for (int i = 0; i < kMoons; i += 4) {
        const __m128 p = _mm_add_ps(_mm_loadu_ps(mo.phase + i), _mm_set1_ps(rate.orbitStepsInv));
        _mm_storeu_ps(mo.phase + i, _mm_and_ps(_mm_cmplt_ps(p, loopLengths(lengths, i)), p));
    }
#else
    for (int i = 0; i < kMoons; ++i) {
        mo.phase[i] += rate.orbitStepsInv;
        if (!(mo.phase[i] < loopLength(lengths[i], i)))
            mo.phase[i] = 0.0f;
    }
#endif
    // A moon whose recording flag changed (a NaN always counts) restarts its loop.
    uint32_t restarts = (1u << kMoons) - 1;
#if defined(__SSE2__)
    restarts = 0;
    for (int i = 0; i < kMoons; i += 4)
        restarts |=
            (uint32_t)_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(o.recordFlags + i), _mm_loadu_ps(mo.flagMem + i)))
            << i;
#endif
    for (; restarts; restarts &= restarts - 1) {
        const int i = __builtin_ctz(restarts);
        // Both edges count, so the loop starts from its first step when a recording begins and
        // again when it ends.
        if (o.recordFlags[i] != mo.flagMem[i]) {
            mo.flagMem[i] = o.recordFlags[i];
            mo.phase[i] = 0.0f;
        }
    }
#if defined(__SSE2__)
    for (int i = 0; i < kMoons; i += 4) {
        // std::max(1, length) is _mm_max_ps(length, 1).
        const __m128 played =
            _mm_div_ps(_mm_loadu_ps(mo.phase + i), _mm_max_ps(loopLengths(lengths, i), _mm_set1_ps(1.0f)));
        // A moon being recorded shows how much of its 128 steps is used, the others their place in
        // the loop. The divisor is at least 1, so an empty loop shows 0.
        const __m128 flagged = _mm_cmpgt_ps(_mm_loadu_ps(o.recordFlags + i), _mm_setzero_ps());
        const __m128 recorded = _mm_set1_ps(a * (1.0f / 128.0f));
        tqPublishChanged4(mo.progress + i, mo.progressShown + i,
                          _mm_or_ps(_mm_and_ps(flagged, recorded), _mm_andnot_ps(flagged, played)));
    }
#else
    for (int i = 0; i < kMoons; ++i)
        tqRelaxedStore(mo.progress[i], o.recordFlags[i] > 0.0f
                                           ? a * (1.0f / 128.0f)
                                           : mo.phase[i] / std::max(1.0f, loopLength(lengths[i], i)));
#endif

    if (rec > 0.0f) {
        // For moon 3 at a = 10.6 this is 384 + 10 = 394. Blocks that fall in the same step
        // overwrite it, so the last one stays. The stored values are offsets from the press, not
        // positions.
        const int s = k * kPerMoon + (int)a;
        mo.recordX[s] = o.dx;
        mo.recordY[s] = o.dy;
    }

    const float glideTime = rate.orbitLengthMs;
    const float* recordings[2] = {mo.recordX, mo.recordY};
    int at[kMoons];
    for (int i = 0; i < kMoons; ++i)
        at[i] = std::min(i * kPerMoon + (int)mo.phase[i], TQMoonState::kRecording - 1);
    for (int axis = 0; axis < 2; ++axis) {
        for (int i = 0; i < kMoons; ++i)
            mo.target[axis][i] = recordings[axis][at[i]];
        // Only the moons whose target moved or whose glide runs (a NaN always counts) take a step.
        uint32_t busy = (1u << kMoons) - 1;
#if defined(__SSE2__)
        busy = 0;
        for (int i = 0; i < kMoons; i += 4) {
            const __m128 last = _mm_loadu_ps(mo.lastTarget[axis] + i);
            const __m128 moved = _mm_cmpneq_ps(_mm_loadu_ps(mo.target[axis] + i), last);
            const __m128 gliding = _mm_cmpneq_ps(_mm_loadu_ps(mo.current[axis] + i), last);
            busy |= (uint32_t)_mm_movemask_ps(_mm_or_ps(moved, gliding)) << i;
        }
#endif
        for (; busy; busy &= busy - 1) {
            const int i = __builtin_ctz(busy);
            const float target = mo.target[axis][i];
            float& current = mo.current[axis][i];
            // A new target starts a glide from wherever the moon is now, even in the middle of the
            // last one, and takes the first step in this same block.
            if (target != mo.lastTarget[axis][i]) {
                mo.lastTarget[axis][i] = target;
                // A glide time of 0 would make the division below divide by zero.
                if (glideTime == 0.0f) {
                    current = target;
                } else {
                    // The glide lasts one recorded step's period, in control blocks. From 0 to 10
                    // in 5 blocks the step is -2, and subtracting it five times arrives at 10.
                    mo.remaining[axis][i] = glideTime * sysInfo.controlStepsPerMs;
                    mo.step[axis][i] = (current - target) / mo.remaining[axis][i];
                }
            }
            if (current != mo.lastTarget[axis][i]) {
                current -= mo.step[axis][i];
                mo.remaining[axis][i] -= 1.0f;
                // Landing on the exact target removes the rounding left by the steps; otherwise
                // the moon would count as gliding for ever.
                if (mo.remaining[axis][i] <= 0.0f) {
                    current = mo.lastTarget[axis][i];
                    mo.step[axis][i] = 0.0f;
                }
            }
        }
    }
    for (int i = 0; i < kMoons; ++i) {
        mo.offsetX[i] = mo.current[0][i];
        mo.offsetY[i] = mo.current[1][i];
    }

    // The length stored is the step count of the block before, so it trails the step being
    // written: a count of 16 loops over steps 0 to 15.
    const float old = mo.prevStepCount;
    mo.prevStepCount = std::trunc(a);
    if (rec > 0.0f)
        lengths[k] = old;
}
