/*
 * Records input into ring buffers and replays a frozen stretch of it as a loop.
 * blockcontinuescall() fills the rings; prepare() copies one of them into the play or blend
 * buffers and starts a capture, which later blockcontinuescall() calls complete while
 * blockprocess() is already reading. That is why each block has to be recorded before it is
 * played. All three do their work only while `state` is 0, and index limits derive from barSize,
 * so a tempo or rate change that alters the bar replaces the buffers and empties the recording.
 */
#include "effects/TQLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects/TQLooperBase.h"
#include "foundation/TQMusicTables.h"
#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

const char* const kStepLabels[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                     "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};

constexpr float kFadeStep = 0.01f;

// Rounds to the nearest of the steps 0..14; 0.5 gives 7. The input must already be clamped,
// because the result indexes kStepLabels.
int stepOf(float value) { return (int)(value * 14.0f + 0.5f); }
// Yields 1..128, so entry 0 of the note table is not used; 0.5 gives 64.
int noteOf(float value) { return (int)(value * 127.0f + 1.0f); }

}  // namespace

TQLoop::TQLoop(int effectId, float* table, TQSystemInfo& info)
    : TQEffect(effectId, 3, info, nullptr), noteTable(table) {
    construct();
}

TQLoop::TQLoop(int effectId, TQSystemInfo& info) : TQEffect(effectId, 3, info, nullptr) {
    construct();
    onSRATEChange();
    onBPMChange();
    registerWithTempoManager();
}

// The order counts: alloc() needs barSize, and nullbuffer() needs the buffers. loopLength and
// capturing are set here because reset() leaves them alone.
void TQLoop::construct() {
    setName("Looper");
    defineParameter(0, "Size", 0.5f);
    defineParameter(1, "Direction", 0.5f);
    defineParameter(2, "XFade", 0.5f);
    barSize = tqloop::barLength(*sysInfo);
    fade = 0.0f;
    loopLength = 0;
    capturing = 0;
    alloc();
    nullbuffer();
    reset();
}

TQLoop::~TQLoop() { dealloc(); }

// All or nothing: if one of the eight blocks fails, the rest are released and `state` becomes 1.
// The new memory is uninitialised, so nullbuffer() has to follow.
bool TQLoop::alloc() {
    dealloc();
    if (barSize <= 0) {
        state = 3;
        return false;
    }
    const std::size_t n = (std::size_t)barSize;
    for (float** p : {&playLeft, &playRight, &reverseLeft, &reverseRight})
        *p = new (std::nothrow) float[2 * n];
    for (float** p : {&blendLeft, &blendRight, &forwardLeft, &forwardRight})
        *p = new (std::nothrow) float[n];
    if (!playLeft || !playRight || !reverseLeft || !reverseRight || !blendLeft || !blendRight || !forwardLeft ||
        !forwardRight) {
        dealloc();
        state = 1;
        return false;
    }
    allocatedBar = barSize;
    state = 0;
    return true;
}

void TQLoop::dealloc() {
    for (float** p :
         {&playLeft, &playRight, &reverseLeft, &reverseRight, &blendLeft, &blendRight, &forwardLeft, &forwardRight}) {
        delete[] *p;
        *p = nullptr;
    }
    allocatedBar = 0;
}

void TQLoop::nullbuffer() {
    if (allocatedBar <= 0)
        return;
    const std::size_t n = (std::size_t)allocatedBar;
    for (float* p : {playLeft, playRight, reverseLeft, reverseRight})
        std::memset(p, 0, 2 * n * sizeof(float));
    for (float* p : {blendLeft, blendRight, forwardLeft, forwardRight})
        std::memset(p, 0, n * sizeof(float));
}

// A state other than 0 keeps the audio methods out while the sizes change. If the bar length is
// unchanged, the recording survives and only `state` is worked out again.
void TQLoop::onBPMChange() {
    state = 2;
    const int n = tqloop::barLength(*sysInfo);
    if (n != barSize) {
        barSize = n;
        // Lengths and write positions from a longer bar would index past the new, smaller buffers,
        // so they are brought into range before the reallocation.
        if (loopLength >= n)
            loopLength = n > 0 ? n - 1 : 0;
        if (crossfadeLength >= (float)n)
            crossfadeLength = (float)(n > 0 ? n - 1 : 0);
        if (reverseWritePosition >= 2 * n)
            reverseWritePosition = 0;
        if (forwardWritePosition >= n)
            forwardWritePosition = 0;
        dealloc();
        alloc();
        nullbuffer();
    }
    state = barSize <= 0 ? 3 : (allocatedBar == barSize ? 0 : 1);
}

// The bar is counted in samples, so a new sample rate changes it just as a new tempo does.
void TQLoop::onSRATEChange() { onBPMChange(); }

void TQLoop::process(float*, float*) {}

void TQLoop::clock() {}

void TQLoop::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = tqloop::clampParameter(value);
    values[index] = value;
    switch (index) {
    case 0: setsize(value); break;
    case 1:
        directionValue = value;
        // A loop captured with direction -1 lies reversed in memory, so the sign flips with
        // captureDirection and the audible direction follows the parameter. At 0.25 the speed is
        // -0.5 on a forward capture and +0.5 on a reversed one; both sound backwards at half
        // speed. At 0.5 the position stands still.
        if (value > 0.5f)
            speed = (float)captureDirection * (2.0f * value - 1.0f);
        else
            speed = (float)-captureDirection * (1.0f - 2.0f * value);
        break;
    case 2: crossfadeLength = (float)(loopLength - 1) * value; break;
    default: break;
    }
}

void TQLoop::setAttribute(int attribute, int value) {
    if (attribute != 0)
        return;
    if (value == 2 && !noteTable)
        return;  // note mode needs a note table
    // Applies from the next setsize() on; the current loop keeps its length. Values other than 1
    // and 2 act as free mode.
    sizeMode = value;
}

// Each mode proposes a length below the bar size n, so playback and both crossfades stay inside
// the buffers. Without a bar of at least 2 samples the old length is kept.
void TQLoop::setsize(float value) {
    value = tqloop::clampParameter(value);
    const int n = barSize;
    if (n < 2)
        return;
    int candidate;
    if (sizeMode == 2 && noteTable) {
        // One period of the note: 48000 Hz / 440 Hz gives 109 samples. An infinite or overlong
        // result becomes n - 1, and one below a sample becomes 1.
        const double length = (double)sysInfo->sampleRate / (double)noteTable[noteOf(value)];
        candidate = length >= (double)(n - 1) ? n - 1 : (length >= 1.0 ? (int)length : 1);
    } else if (sizeMode == 1) {
        const int s = stepOf(value);
        // Even steps double from 1/32 of a beat: step 10 is 32 x 0.03125 = 1 beat, and step 14 is
        // 4 beats, a full bar, which is then cut to n - 1.
        const double beats = (double)(1 << (s / 2)) * ((s & 1) ? 0.046875 : 0.03125);
        const double length = beats * (double)sysInfo->samplesPerBeat;
        candidate = length >= (double)n ? n - 1 : (int)length;
    } else {
        // Squaring gives finer control over short loops. With n = 96000 and value 0.5, 95998 x
        // 0.25 truncates to 23999, so the loop is 24000 samples. The shortest is 128, or n - 1 in
        // a smaller bar.
        int length = (int)((float)(n - 2) * (value * value));
        if (length < 127)
            length = 127;
        candidate = length + 1 < n ? length + 1 : n - 1;
    }
    // Note mode takes any change, since neighbouring high notes differ by only a few samples: at
    // 48000 Hz, 440 Hz gives 109 and 466.16 Hz gives 102.
    if (sizeMode == 2 && noteTable) {
        loopLength = candidate;
    } else if (std::abs(candidate - loopLength) >= tqloop::kMinLengthChange) {
        loopLength = candidate;
        if (sizeMode == 1)
            fade = 1.0f;
    }
    // Written as a negation so that a NaN position also restarts at 0.
    if (!(playPosition < (float)loopLength))
        playPosition = 0.0f;
}

void TQLoop::blockcontinuescall(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (state != 0 || frames < 1)
        return;
    const int n = barSize;
    for (int k = 0; k < frames; ++k) {
        const float l = left[k];
        const float r = right[k];
        if (capturing) {
            const int p = capturePosition;
            // After a reverse trigger the new input fills the blend buffer from n - 1 down to 1.
            // The first frame after the trigger thus lies at the end, where blockprocess() looks
            // for the audio bordering the loop's start.
            if (captureDirection == -1) {
                if (p < 0 || p >= n) {
                    capturing = 0;
                } else {
                    blendLeft[p] = l;
                    blendRight[p] = r;
                    capturePosition = p - 1;
                    if (p <= 1)
                        capturing = 0;
                }
            } else if (p < 0 || p >= 2 * n - 2) {
                capturing = 0;
            } else {
                playLeft[p] = l;
                playRight[p] = r;
                capturePosition = p + 1;
                // 2n - 2 samples are enough: the backward crossfade reads at most position n - 2
                // plus length n - 1, which is 2n - 3.
                if (p + 1 >= 2 * n - 2)
                    capturing = 0;
            }
        }
        reverseLeft[reverseWritePosition] = l;
        reverseRight[reverseWritePosition] = r;
        // Moving downwards means that reading upwards from the position after the last write goes
        // from the newest sample to the oldest.
        reverseWritePosition = reverseWritePosition == 0 ? 2 * n - 1 : reverseWritePosition - 1;
        forwardLeft[forwardWritePosition] = l;
        forwardRight[forwardWritePosition] = r;
        forwardWritePosition = forwardWritePosition >= n - 1 ? 0 : forwardWritePosition + 1;
    }
}

// Freezes the loop at the trigger and answers 1, or 0 when the buffers are not usable. Length and
// crossfade stay as last set.
int TQLoop::prepare() {
    if (state != 0)
        return 0;
    const std::size_t n = (std::size_t)barSize;
    playPosition = 0.0f;
    capturing = 1;
    fade = 0.0f;
    if (directionValue <= 0.5f) {
        captureDirection = -1;
        capturePosition = barSize - 1;
        speed = 1.0f - 2.0f * directionValue;
        // Position j >= 1 then holds the sample j frames before the trigger, 0 the oldest one.
        const std::size_t w = (std::size_t)reverseWritePosition;
        // The ring is unrolled in two copies, from the write position to the end and then from the
        // start. With 2n = 4 and w = 1 the order is 1, 2, 3, 0.
        const std::size_t tail = 2 * n - w;
        std::memcpy(playLeft, reverseLeft + w, tail * sizeof(float));
        std::memcpy(playRight, reverseRight + w, tail * sizeof(float));
        std::memcpy(playLeft + tail, reverseLeft, w * sizeof(float));
        std::memcpy(playRight + tail, reverseRight, w * sizeof(float));
    } else {
        captureDirection = 1;
        // Nothing is copied into the play buffers here; blockcontinuescall() writes them from
        // position 0 as input arrives.
        capturePosition = 0;
        speed = 2.0f * directionValue - 1.0f;
        // The bar before the trigger, in time order.
        const std::size_t w = (std::size_t)forwardWritePosition;
        const std::size_t tail = n - w;
        std::memcpy(blendLeft, forwardLeft + w, tail * sizeof(float));
        std::memcpy(blendRight, forwardRight + w, tail * sizeof(float));
        std::memcpy(blendLeft + tail, forwardLeft, w * sizeof(float));
        std::memcpy(blendRight + tail, forwardRight, w * sizeof(float));
    }
    lastOutputLeft = playLeft[0];
    lastOutputRight = playRight[0];
    return 1;
}

void TQLoop::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (wetGain == 0.0f || frames < 1 || state != 0)
        return;
    const int n = barSize;
    const int length = loopLength;
    const float L = (float)length;
    const float xf = crossfadeLength;
    const float dry = dryGain;
    const float wet = wetGain;
    for (int k = 0; k < frames; ++k) {
        // The range test comes before the conversion, so a NaN or stray position reads index 0
        // instead of leaving the buffer.
        const int i = playPosition >= 0.0f && playPosition <= (float)n ? (int)playPosition : 0;
        float yl = 0.0f, yr = 0.0f;  // a loop without length is silent
        if (length > 0) {
            if (speed > 0.0f && xf > 0.0f && (float)i >= L - xf) {
                // The end of the loop blends into the audio that preceded its start.
                int d = length - i;
                // Keeps n - d at n - 1 or lower, the last blend entry, when the position has
                // reached the loop's end.
                if (d < 1)
                    d = 1;
                // With length 1000 and xf 100, i = 950 gives d = 50 and t = 0.5. At i = 999, t is
                // 0.99 and blend[n - 1] dominates, the sample next to play[0], so the wrap is
                // smooth.
                const float t = (xf - (float)d) / xf;
                yl = playLeft[i] * (1.0f - t) + blendLeft[n - d] * t;
                yr = playRight[i] * (1.0f - t) + blendRight[n - d] * t;
            } else if (speed < 0.0f && xf > 0.0f && playPosition < xf) {
                // Backwards, the start of the loop blends into the audio that follows its end.
                const float t = (xf - playPosition) / xf;
                yl = playLeft[i] * (1.0f - t) + playLeft[i + length] * t;
                yr = playRight[i] * (1.0f - t) + playRight[i + length] * t;
            } else {
                yl = playLeft[i];
                yr = playRight[i];
            }
        }
        if (fade > 0.0f) {
            // The two weights add up to 1: the first frame uses 0.01 of the loop and 0.99 of the
            // last output. As the last output is updated each frame, the jump is smoothed
            // recursively.
            const float g = 1.01f - fade;
            fade -= kFadeStep;
            yl = yl * g + fade * lastOutputLeft;
            yr = yr * g + fade * lastOutputRight;
        }
        lastOutputLeft = yl;
        lastOutputRight = yr;
        left[k] = yl * wet + left[k] * dry;
        right[k] = yr * wet + right[k] * dry;
        if (length > 0) {
            playPosition += speed;
            // One correction per frame is enough for a position inside the loop, since the speed
            // stays within -1..1 and the loop has at least one sample.
            if (playPosition >= L)
                playPosition -= L;
            if (playPosition < 0.0f)
                playPosition += L;
        }
    }
}

// Silences the recording but keeps loopLength, capturing and the stored values. Size mode,
// direction, speed and crossfade go back to their starts, so the owner has to send them again.
void TQLoop::reset() {
    nullbuffer();
    forwardWritePosition = 0;
    capturePosition = 0;
    reverseWritePosition = 0;
    sizeMode = 0;
    captureDirection = 1;
    lastOutputLeft = lastOutputRight = 0.0f;
    playPosition = 0.0f;
    speed = 0.0f;
    fade = 0.0f;
    crossfadeLength = 0.0f;
    directionValue = 0.0f;
}

void TQLoop::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = tqloop::clampParameter(value);
    switch (index) {
    case 0:
        if (sizeMode == 2 && noteTable) {
            const int note = noteOf(value);
            // Note 69 gives name index 9 and octave 69 / 12 - 2 = 3.
            std::snprintf(out, capacity, "%s%d", s_NoteNames[note % 12], note / 12 - 2);
        } else if (sizeMode == 1) {
            std::snprintf(out, capacity, "%s", kStepLabels[stepOf(value)]);
        } else {
            std::snprintf(out, capacity, "%3.2f", (double)(value * 100.0f));
        }
        break;
    case 1: std::snprintf(out, capacity, "%8.2f", (double)(value * 200.0f - 100.0f)); break;
    case 2: std::snprintf(out, capacity, "%3.2f", (double)(value * 100.0f)); break;
    default: break;
    }
}

bool TQLoop::getBipolarDisplay(unsigned index) { return index == 1; }
