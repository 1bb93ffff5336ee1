// Grain pitch: the rate of every voice, recomputed each control block.
#include "Plugin/grains/TQUniClientGrainPitch.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/state/TQUniClient.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr int kVoices = TQGrainPitchState::kVoices;
// Semitones to the natural logarithm of the rate, a little below ln 2 / 12.
constexpr float kSemitoneLog = 0.057759386f;

// Added to a step's place in the octave, these leave only 0, 2, 4, 5, 7, 9 and 11; the minor table
// leaves 0, 2, 3, 5, 7, 9 and 10.
constexpr float kMajorCorrection[12] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
constexpr float kMinorCorrection[12] = {0.0f, -1.0f, 0.0f, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};

}  // namespace

// Turns p = 0..1 into semitones, mostly over -24..24. Selector 0 is a cubic over -12..12 that is
// fine near the centre: p = 0.75 gives 1.5. Selector 3 at p = 0.53 has k = 25 and m = 1, so the
// correction of -1 lands on 0. Selector 5 moves in octaves.
float tqUniformPitch(int32_t selector, float p, float midiTranspose) {
    const float k = std::trunc(48.0f * p);
    // The second modulus keeps the index in 0..11 when k is negative.
    const int m = (tqTruncInt(k) % 12 + 12) % 12;
    switch (selector) {
    case 0: {
        const float t = 2.0f * p - 1.0f;
        return 12.0f * (t * t * t);
    }
    case 1: return 48.0f * p - 24.0f;
    case 2: return k - 24.0f;
    case 3: return k + kMajorCorrection[m] - 24.0f;
    case 4: return k + kMinorCorrection[m] - 24.0f;
    case 5: return 12.0f * std::trunc(4.0f * p + 0.6f) - 24.0f;
    default: return k + midiTranspose - 24.0f;
    }
}

void TQUniClient::grainPitch() {
    TQGrainPitchState& s = pitch;
    TQNoteState& n = notes;
    const float p = grains.destinations[6];
    const float D5 = grains.destinations[5];
    const bool pmm = state.bufferModes.pmm.step != 0;

    // 1.
    s.pitch48 = 48.0f * p;
    s.pitchStep = std::trunc(s.pitch48);
    const float k = s.pitchStep;

    // 2. Held count: only the first block of a rise counts.
    if (n.heldWeightSum > s.lastHeldWeightSum) {
        // The latch reopens only after a block without a rise. Sums of 0, 1, 3, 3, 4 latch 1, skip
        // the first 3, reopen on the second and latch 4. Falling sums leave the count as it was.
        if (s.riseLatch == 0.0f) {
            s.riseLatch = 1.0f;
            n.latchedHeldCount = n.heldWeightSum;
            n.voiceNoteCount = pmm ? n.heldWeightSum : n.latchedHeldCount;
            n.voiceNoteDivisor = std::max(n.voiceNoteCount, 1.0f);
        }
    } else {
        s.riseLatch = 0.0f;
    }
    s.lastHeldWeightSum = n.heldWeightSum;

    // 3. Frozen held-slot order.
    const float rising = n.heldVelocitySum > s.lastHeldVelocitySum ? 1.0f : 0.0f;
    // Copied at the start of a rise only, so releasing keys does not reshuffle the notes in use.
    if (rising > 0.0f && s.velocityRising == 0.0f)
        std::copy(std::begin(n.heldSlotOrder), std::end(n.heldSlotOrder), std::begin(s.frozenOrder));
    s.velocityRising = rising;
    s.lastHeldVelocitySum = n.heldVelocitySum;

    // 4. The current voice's note.
    const int v = std::clamp((int)grains.accumulator, 0, kVoices - 1);
    // Limited to 64 before the conversion and to at least 1 after it, as the modulus below cannot
    // take zero.
    const int divisor = std::max((int)std::min(n.voiceNoteDivisor, 64.0f), 1);
    const int r = v % divisor;
    const float slot = pmm ? n.heldSlotOrder[r] : s.frozenOrder[r];
    // Only the current voice takes a new note; the others keep theirs. Voice 5 with a divisor of 3
    // reads entry 2 of the order.
    s.voiceNotes[v] = n.slotNotesOrDefault[std::clamp((int)slot, 0, kVoices - 1)];

    // 5. Arp offsets.
    const bool upperKey = n.noteGate > 0.0f;
    const float U = tqUniformPitch(s.selector, p, n.heldChoice);
    // Squared for finer control at the low end: 0.5 lets through a quarter of the random detune.
    const float detune = D5 * D5;
#if defined(__SSE2__)
    // 5 to 11 in one pass, four voices at a time: the offsets, the semitones, the jitter detune and
    // the exponents; only the lanes whose exponent changed (a NaN always does) take std::exp.
    const __m128 sixty = _mm_set1_ps(60.0f), gate = _mm_castsi128_ps(_mm_set1_epi32(upperKey ? -1 : 0));
    const __m128 kv = _mm_set1_ps(k), low = _mm_set1_ps(24.0f), uniform = _mm_set1_ps(U);
    const __m128 d = _mm_set1_ps(detune), toLog = _mm_set1_ps(kSemitoneLog);
    // There is no loop for leftovers, so kVoices has to be a multiple of four.
    for (int i = 0; i < kVoices; i += 4) {
        const __m128 a = _mm_sub_ps(_mm_loadu_ps(s.voiceNotes + i), sixty);
        // The mask is all ones or all zeros, so without an upper key the offset becomes 0.
        const __m128 gated = _mm_and_ps(a, gate);
        _mm_storeu_ps(s.arpOffsets + i, a);
        _mm_storeu_ps(s.gatedArpOffsets + i, gated);
        const __m128 semis = s.arp ? _mm_sub_ps(_mm_add_ps(pmm ? gated : a, kv), low) : uniform;
        _mm_storeu_ps(s.semitones + i, semis);
        const __m128 st = _mm_add_ps(semis, _mm_mul_ps(_mm_loadu_ps(voicePitchRandom + i), d));
        const __m128 x = _mm_mul_ps(toLog, st);
        // All four lanes are computed until a first pass has filled rateExponent.
        unsigned changed = 15;
        if (s.ratesKnown)
            changed = (unsigned)_mm_movemask_ps(_mm_cmpneq_ps(x, _mm_loadu_ps(s.rateExponent + i)));
        if (!changed)
            continue;
        alignas(16) float xs[4];
        _mm_store_ps(xs, x);
        // Visits the set bits from the lowest up: 1010 in binary handles lane 1, then lane 3.
        for (; changed; changed &= changed - 1) {
            const int lane = __builtin_ctz(changed);
            s.rateExponent[i + lane] = xs[lane];
            grains.rate[i + lane] = std::exp(xs[lane]);
        }
    }
    const float* offsets = pmm ? s.gatedArpOffsets : s.arpOffsets;
    // Shows the current voice's pitch without its random detune.
    tqRelaxedStore(s.displayPitch, s.arp ? offsets[v] + k - 24.0f : U);
#else
    for (int i = 0; i < kVoices; ++i) {
        s.arpOffsets[i] = s.voiceNotes[i] - 60.0f;
        s.gatedArpOffsets[i] = upperKey ? s.arpOffsets[i] : 0.0f;
    }
    const float* offsets = pmm ? s.gatedArpOffsets : s.arpOffsets;

    // 6 to 9.
    if (s.arp) {
        // The scalar path has to keep the same formulas as the vector path above, so that both
        // builds give the same pitch.
        for (int i = 0; i < kVoices; ++i)
            s.semitones[i] = offsets[i] + k - 24.0f;
        tqRelaxedStore(s.displayPitch, offsets[v] + k - 24.0f);
    } else {
        for (float& st : s.semitones)
            st = U;
        tqRelaxedStore(s.displayPitch, U);
    }

    // 10, 11. Jitter detune and the rates.
    for (int i = 0; i < kVoices; ++i) {
        const float st = s.semitones[i] + voicePitchRandom[i] * detune;
        const float x = kSemitoneLog * st;
        // Skips the exponential for an unchanged exponent; a NaN never compares equal and is
        // computed again.
        if (s.ratesKnown && x == s.rateExponent[i])
            continue;
        s.rateExponent[i] = x;
        grains.rate[i] = std::exp(x);
    }
#endif
    // Set only after the whole pass, when each voice has a stored exponent to compare with.
    s.ratesKnown = true;
}
