/*
 * Plays a stretch of audio as one voice, reading with linear interpolation and adding the result
 * to the output blocks under an attack, hold and release envelope. start or startPlain turns
 * lengths and rates into a step per output sample, ramp increments and a countdown, and raises the
 * active flag last. process then advances position, countdown and envelope sample by sample, and
 * whichever ends first stops the voice. softQuit only redirects the envelope, so the fade itself
 * still happens in process.
 */
#include "samples/TQSliceSampleReader.h"

#include <cmath>

#include "foundation/TQRelaxed.h"
#include "foundation/TQSystemInfo.h"

namespace {

// Output samples per source frame ratio: the file's rate over the context's rate.
double rateRatioOf(const TQSystemInfo& info, float rateFactor) {
    // A missing, non-finite or non-positive rate counts as 1. With a file factor of 1 and a
    // context ratio of 2 the result is 0.5 source frames per output sample.
    const double own = info.rateRatio > 0.0f ? (double)info.rateRatio : 1.0;
    const double file = rateFactor > 0.0f && std::isfinite(rateFactor) ? (double)rateFactor : 1.0;
    return file / own;
}

// The negated comparison also turns NaN into 0.
float unit(float v) {
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

float TQSliceSampleReader::pitchFactor(const TQSystemInfo& info, float pitch) {
    if (!std::isfinite(pitch))
        pitch = 0.0f;
    // Shifts the pitch to a table index: 0 lands on entry 128, and 0.5 lies halfway from there to
    // entry 129. The limits keep the index within 0 to 256.
    float x = pitch + 128.0f;
    if (x < 0.0f)
        x = 0.0f;
    if (x > 256.0f)
        x = 256.0f;
    const int i = (int)x;
    const float f = x - (float)i;
    return info.semitoneFactors[i].value + info.semitoneFactors[i].delta * f;
}

void TQSliceSampleReader::start(float pitch, float attack, float release, float gainValue, float hold, bool reverse,
                                float* l, float* r, unsigned long n, TQSystemInfo& info, float rateFactor) {
    active.store(false);
    attack = unit(attack);
    release = unit(release);
    hold = unit(hold);
    const double ratio = rateRatioOf(info, rateFactor);
    left = l;
    right = r;
    step = (float)((double)pitchFactor(info, pitch) * ratio);
    // The duration in output samples ignores the pitch. An octave up therefore reaches the end of
    // the stretch after half of it, while an octave down stops on the countdown halfway through
    // the stretch.
    const int64_t d = (int64_t)((double)n / ratio);
    remaining = (uint64_t)d;
    length = n;
    if (reverse) {
        step = -step;
        tqRelaxedStore(position, (double)n - 1.0);
    } else {
        tqRelaxedStore(position, 0.0);
    }
    gain = std::isfinite(gainValue) ? gainValue : 0.0f;

    // With d = 1080 and attack, hold and release of 0.5, 0.5 and 1, the attack takes 540 samples,
    // the hold 250 and the release 289. At least 40 samples go to the attack when d is 80 or more.
    const float ta = (float)(d - 80) * attack + 40.0f;
    attackIncrement = 1.0f / ta;
    int64_t h = (int64_t)((double)((d - (int64_t)ta) - 40) * (double)hold);
    if (h < 0)
        h = 0;
    // process decrements before it tests for 0, so the count starts at one or more even without a
    // hold.
    holdCounter = (uint64_t)h + 1;
    int64_t tr = (int64_t)(((double)d - (double)ta - (double)h - 1.0) * (double)release);
    if (tr <= 0)
        tr = 40;
    releaseStep = -1.0f / (float)tr;
    level = 0.0f;
    state = kAttack;
    active.store(true);
}

void TQSliceSampleReader::startPlain(float* l, float* r, unsigned long n, TQSystemInfo& info, float rateFactor) {
    active.store(false);
    const double ratio = rateRatioOf(info, rateFactor);
    left = l;
    right = r;
    step = (float)ratio;
    length = n;
    const int64_t d = (int64_t)((double)n / ratio);
    remaining = (uint64_t)d;
    tqRelaxedStore(position, 0.0);
    attackIncrement = 0.025f;
    releaseStep = -0.025f;
    gain = 1.0f;
    level = 0.0f;
    state = kAttack;
    // Leaves 80 samples for the two 40-sample ramps: 1000 output samples give a hold count of 921.
    holdCounter = d > 80 ? (uint64_t)(d - 80) + 1 : 1;
    active.store(true);
}

// The step is a fortieth of the current level, so a voice at 0.5 falls by 0.0125 per sample. At
// level 0 the next envelope step ends the voice.
void TQSliceSampleReader::softQuit() {
    state = kRelease;
    releaseStep = level * -0.025f;
}

bool TQSliceSampleReader::process(float* outLeft, float* outRight, int n) {
    if (n < 1)
        return true;
    if (!active.load())
        return false;
    const int64_t len = (int64_t)length;
    const double fadeFrom = (double)(len - 40);
    float g = level * gain;
    bool ended = false;
    double at = tqRelaxedLoad(position);
    for (int k = 0; k < n && !ended; ++k) {
        const int64_t i = (int64_t)at;
        const float f = (float)(at - (double)i);
        // The last frame interpolates towards frame 0, which keeps the read inside the stretch.
        const int64_t j = i + 1 >= len ? 0 : i + 1;
        const float l = left[i] + (left[j] - left[i]) * f;
        const float r = right[i] + (right[j] - right[i]) * f;

        float a = g;
        // Fades over the last 40 source frames, from 1 at len - 40 to 0.025 at len - 1, to avoid a
        // click at the edge. A reversed voice starts there, so for it this is a fade-in.
        if (at > fadeFrom)
            a = a * (1.0f - 0.025f * (float)(i - (len - 40)));
        // The same ramp for voices that end on the countdown, whatever the read position or
        // envelope is.
        if (remaining <= 40)
            a = a * (0.025f * (float)remaining);
        outLeft[k] += l * a;
        outRight[k] += r * a;

        at += (double)step;
        tqRelaxedStore(position, at);
        // Catches running past the end forwards, below 0 in reverse, and a NaN position.
        if (!(at >= 0.0 && at < (double)len))
            ended = true;
        if (remaining > 0)
            --remaining;
        if (remaining == 0)
            ended = true;
        if (ended)
            break;

        switch (state) {
        case kAttack:
            level += attackIncrement;
            if (level >= 1.0f) {
                level = 1.0f;
                state = kHold;
            }
            break;
        case kHold:
            if (holdCounter > 0)
                --holdCounter;
            if (holdCounter == 0)
                state = kRelease;
            break;
        case kRelease:
            level += releaseStep;
            if (level <= 0.0f) {
                level = 0.0f;
                state = kDone;
                ended = true;
            }
            break;
        default: break;
        }
        g = level * gain;
    }
    if (ended) {
        active.store(false);
        return false;
    }
    return true;
}
