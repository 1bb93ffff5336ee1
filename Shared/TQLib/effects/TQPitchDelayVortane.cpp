/*
 * A stereo delay with tempo-synced or free times, whose two moving read heads also shift the pitch
 * and whose input can be filtered first. Setters only store values; prepare applies them at once
 * for a start, and clock turns later changes into ramps that run advances per sample. A new delay
 * time is reached by fading the wet signal out, jumping and fading in again. blockprocess cuts a
 * block into pieces that fit the scratch buffers, and run filters, reads, limits, feeds back and
 * mixes each piece.
 */
#include "effects/TQPitchDelayVortane.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

constexpr const char* kTimeModes[3] = {"Sync", "SyncTP", "Free"};
// The order carries meaning, as other code tests the index: 1 to 12 combine a filter with the
// pitch shift, 7 to 12 turn the cutoff round, 13 and up leave the pitch alone, and even numbers
// above 0 are the Q variants.
constexpr const char* kFilterNames[TQPitchDelayVortane::kFilterTypes] = {
    "Pitch",   "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP",   "+HP Q",  "-LP ", "-LP Q", "-Comb ",
    "-Comb Q", "-HP",  "-HP Q", "LP",     "LP Q",    "Comb ", "Comb Q", "HP",   "HP Q"};

const TQSyncList* listOf(unsigned mode) {
    return mode == 0 ? getSyncListSmallHalfTo128Straight() : getSyncListHalfTo128StraightWithTP();
}

int listEntry(const TQSyncList& list, float u) {
    // Rounds to the nearest entry: with 9 entries, 0.3 gives 2.4 and so entry 2. Both callers make
    // sure that the list is not empty.
    int k = (int)((float)(list.count - 1) * clamp01(u) + 0.5f);
    return k < 0 ? 0 : (k >= (int)list.count ? (int)list.count - 1 : k);
}

// A position wrapped into 0..length (the reads below wrap it once; a guard keeps any value inside).
double wrapInto(double p, double length) {
    if (p < 0.0)
        p += length;
    else if (p >= length)
        p -= length;
    // Also catches a position that is not a number or lies more than one length outside. readLine
    // casts to an unsigned index, which is undefined for a negative value.
    if (!(p >= 0.0 && p < length))
        p = 0.0;
    return p;
}

// Expects a position that wrapInto has brought into 0..n. After the last sample the interpolation
// goes on at index 0, as the line is circular.
float readLine(const float* line, uint32_t n, double position) {
    const uint32_t i = (uint32_t)position;
    const uint32_t next = i + 1 >= n ? 0u : i + 1;
    const float frac = (float)(position - (double)i);
    return line[i] + (line[next] - line[i]) * frac;
}

}  // namespace

void TQPitchDelayVortane::Smoother::settle(double inv) {
    // A per-sample step that reaches the target after one control interval. Tiny steps are dropped
    // and the target is set exactly, so a finished ramp stands still.
    step = (target - current) * inv;
    if (step > -1e-8 && step < 1e-8) {
        step = 0.0;
        current = target;
    }
}

// Gives the head movement per sample, on a cubic curve that is flat around the centre. 0 gives
// -0.5, 0.5 gives 0, 0.75 gives 0.125 and 1 gives 1; as the write index moves by 1 as well, the
// line plays at 0.5, 1, 1.125 and 2 times its speed.
float TQPitchDelayVortane::pitchModulation(float x) {
    x = clamp01(x);
    if (x > 0.5f) {
        const float t = 2.0f * x - 1.0f;
        return t * t * t;
    }
    const float t = x - 0.5f;
    return 4.0f * t * t * t;
}

unsigned TQPitchDelayVortane::getSamplesForSyncMode(unsigned mode, const TQSystemInfo& info, float u) {
    u = clamp01(u);
    if (mode <= 1) {
        const TQSyncList* list = listOf(mode);
        if (!list || list->count == 0)
            return 0;
        const double s = info.samplesPerBeatExact * list->entries[listEntry(*list, u)].value;
        // The range is tested before the cast because converting an out-of-range double to
        // unsigned is undefined.
        return s > 0.0 && s < 4294967295.0 ? (unsigned)s : 0u;
    }
    if (mode == 2)
        return (unsigned)((1.0f - u) * info.samplesPerBeat + 64.0f);
    // A negative mode arrives here as a large unsigned number and counts as no delay.
    return 0;
}

const char* TQPitchDelayVortane::getTextForSyncMode(unsigned mode, float u) {
    if (mode <= 1) {
        const TQSyncList* list = listOf(mode);
        return list && list->count ? list->entries[listEntry(*list, u)].label : ".";
    }
    if (mode != 2)
        return ".";
    const unsigned samples = getSamplesForSyncMode(2, *sysInfo, u);
    // Cut to whole milliseconds before formatting: 64 samples at 44100 Hz are 1.45 ms and read
    // "1.00 ms". The text lives in freeText, so the returned pointer holds it only until the next
    // call in free mode.
    const int ms = (int)((double)samples * 1000.0 / (double)sysInfo->sampleRate);
    if (ms >= 1000)
        std::snprintf(freeText, sizeof freeText, "%2.2f s", (double)ms / 1000.0);
    else if (ms >= 100)
        std::snprintf(freeText, sizeof freeText, "%2.0f ms", (double)ms);
    else
        std::snprintf(freeText, sizeof freeText, "%2.2f ms", (double)ms);
    return freeText;
}

TQPitchDelayVortane::TQPitchDelayVortane(long effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect((int)effectId, 4, info, list), window(kHeadRange), filter(info) {
    window.setWindowType(kTriWindow);
    setName("PitchDelay");
    const char* const names[4] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
    const float start[4] = {0.75f, 0.75f, 0.5f, 0.75f};
    for (unsigned i = 0; i < 4; ++i) {
        defineParameter(i, names[i], 0.5f);
        setParameter(i, start[i]);
    }
    onSRATEChange();
    registerWithTempoManager();
    // The scratch size is fixed here, and blockprocess splits longer blocks to match it.
    scratchLength = (int)sysInfo->controlLength;
    if (scratchLength < 1)
        scratchLength = 1;
    scratchLeft = TQAlocAlignedFloat((unsigned long)scratchLength);
    scratchRight = TQAlocAlignedFloat((unsigned long)scratchLength);
    // Needed again: the check inside onSRATEChange ran before the scratch buffers were allocated.
    updateState();
}

TQPitchDelayVortane::~TQPitchDelayVortane() {
    TQDeAlocAligned(scratchLeft);
    TQDeAlocAligned(scratchRight);
}

void TQPitchDelayVortane::limiterCoefficients() {
    // The envelope falls to 1 % in 5 ms at the current rate.
    const double c = std::pow(0.01, 1.0 / (0.005 * (double)sysInfo->sampleRate + 0.001));
    attackLeft = releaseLeft = attackRight = releaseRight = c;
}

void TQPitchDelayVortane::updateState() {
    // lineLength is tested first because it is unsigned: 0 - 1 would wrap to the largest value.
    const bool ok = scratchLeft && scratchRight && lineLength > (uint32_t)0 && lineLeft.data && lineRight.data &&
                    lineLeft.size > lineLength - 1 && lineRight.size > lineLength - 1;
    state = ok ? 0 : 1;
}

void TQPitchDelayVortane::onBPMChange() {
    // The line holds four beats, 88200 samples at 22050 per beat. One more sample is allocated,
    // while the indices wrap at n.
    int n = (int)(sysInfo->samplesPerBeat * 4.0f);
    if (n < 2)
        n = 2;
    lineLength = (uint32_t)n;
    lineLeft.resize((unsigned long)n + 1);
    lineRight.resize((unsigned long)n + 1);
    // A shorter line may no longer contain the old write position.
    if (writeIndex >= n)
        writeIndex = 0;
    updateState();
}

void TQPitchDelayVortane::onSRATEChange() {
    onBPMChange();
    limiterCoefficients();
    filter.onSRATEChange();
}

// Stores the value only. The delay times and the feedback reach the audio through clock, while run
// reads the pitch value directly for each piece.
void TQPitchDelayVortane::setParameter(unsigned index, float value) {
    if (index < (unsigned)paramCount)
        values[index] = clamp01(value);
}

void TQPitchDelayVortane::setAttribute(int attribute, int value) {
    switch (attribute) {
    case 0: timeModeLeft = value; break;
    case 1: timeModeRight = value; break;
    case 3: {
        // Too large a type falls back to 0. A negative one is stored as it is, gets the mode of
        // type 0 and is not filtered in run.
        filterType = value >= kFilterTypes ? 0 : value;
        const int t = filterType < 0 ? 0 : filterType;
        const int group = t % 6;  // within each run of six after type 0: LP, LP Q, Comb, Comb Q, HP, HP Q
        if (t == 0)
            filterMode = 2;
        else
            filterMode = (group == 1 || group == 2) ? 2 : (group == 3 || group == 4) ? 3 : 0;
        break;
    }
    default: break;
    }
}

int TQPitchDelayVortane::getAttribute(int attribute) const {
    switch (attribute) {
    case 0: return timeModeLeft;
    case 1: return timeModeRight;
    case 3: return filterType;
    default: return 0;
    }
}

// The position of a name in the list is the value that setAttribute expects.
void TQPitchDelayVortane::getAttributeOptions(int attribute, std::vector<std::string>& out) {
    if (attribute == 0 || attribute == 1)
        out.insert(out.end(), std::begin(kTimeModes), std::end(kTimeModes));
    else if (attribute == 3)
        out.insert(out.end(), std::begin(kFilterNames), std::end(kFilterNames));
}

float TQPitchDelayVortane::distanceFor(int mode, float value) const {
    // The 1024 makes up for the head position: a head at 1024 reads exactly the chosen number of
    // samples behind the write index. The value is turned round, so in free mode a larger one
    // means a longer delay.
    return (float)getSamplesForSyncMode((unsigned)mode, *sysInfo, 1.0f - value) + 1024.0f;
}

float TQPitchDelayVortane::filterCutoff() const {
    const float x = values[3];
    // For types 7 to 12 the cutoff falls as the pitch rises: 0.75 becomes 0.25.
    return filterType >= 7 && filterType <= 12 ? 1.0f - x : x;
}

float TQPitchDelayVortane::filterResonance() const { return filterType % 2 == 0 ? 0.99f : 0.74f; }

// Starts from silence without fades: every ramp begins at its target and the distances apply at
// once. reset and unprepare do nothing, so clearing the lines and placing the heads for a new
// start happen here.
int TQPitchDelayVortane::prepare() {
    writeIndex = 0;
    distanceLeft = distanceFor(timeModeLeft, values[0]);
    distanceRight = distanceFor(timeModeRight, values[1]);
    for (Smoother* s : {&wetLeft, &wetRight}) {
        s->target = s->current = 1.0;
        s->step = 0.0;
    }
    feedback.target = feedback.current = values[2];
    feedback.step = 0.0;
    pitch.target = pitch.current = values[3];
    pitch.step = 0.0;
    for (TQArray<float>* line : {&lineLeft, &lineRight})
        if (line->data)
            std::memset(line->data, 0, (std::size_t)line->size * sizeof(float));
    envelopeLeft = envelopeRight = 0.0;
    headA = 1024.0;
    headB = 0.0;
    window.setSize(kHeadRange);
    if (filterType > 0)
        filter.prepare(filterMode, filterCutoff(), filterResonance());
    return 1;
}

void TQPitchDelayVortane::unprepare() {}

void TQPitchDelayVortane::reset() {}

bool TQPitchDelayVortane::needsClock() const { return true; }

void TQPitchDelayVortane::setdrywet(float amount) {
    amount = clamp01(amount);
    dryWet = amount;
    mixer.setAmount(amount);
}

void TQPitchDelayVortane::clock() {
    const double inv = (double)sysInfo->controlLengthInv;
    struct Channel {
        int mode;
        float value;
        float& distance;
        Smoother& wet;
    };
    Channel channels[2] = {{timeModeLeft, values[0], distanceLeft, wetLeft},
                           {timeModeRight, values[1], distanceRight, wetRight}};
    for (Channel& c : channels) {
        const float d = distanceFor(c.mode, c.value);
        // An exact comparison works because distanceFor gives the same result for the same inputs.
        // On a change the first tick starts a fade to 0; once the wet gain is down, a later tick
        // takes the new distance and starts the fade back to 1. Moving the read position at full
        // level would click.
        if (d != c.distance) {
            c.wet.target = 0.0;
            if (c.wet.current <= 0.001) {
                c.distance = d;
                c.wet.target = 1.0;
            }
        }
    }
    feedback.target = values[2];
    pitch.target = values[3];
    for (Smoother* s : {&wetLeft, &wetRight, &feedback, &pitch})
        s->settle(inv);
}

void TQPitchDelayVortane::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    // The steps set by clock simply carry on from piece to piece. With a scratch length of 64, 100
    // frames run as 64 and 36.
    for (int at = 0; at < frames; at += scratchLength) {
        const int piece = frames - at < scratchLength ? frames - at : scratchLength;
        run(left + at, right + at, piece);
    }
}

void TQPitchDelayVortane::run(float* left, float* right, int count) {
    // The filter and the delay work on copies, because doMix at the end still needs the
    // unprocessed input as the dry signal.
    std::memcpy(scratchLeft, left, (std::size_t)count * sizeof(float));
    std::memcpy(scratchRight, right, (std::size_t)count * sizeof(float));
    if (filterType >= 1 && filterType < kFilterTypes)
        filter.blockprocessWet(scratchLeft, scratchRight, count, filterMode, filterCutoff(), filterResonance());
    // From type 13 on the heads stand still, which leaves a plain filtered delay.
    const float pm = filterType <= 12 ? pitchModulation(values[3]) : 0.0f;
    const float cut = 1.5f * pm - 1.275f;
    const uint32_t n = lineLength;
    const double length = (double)n;
    const double range = (double)kHeadRange;
    float* lineL = lineLeft.data;
    float* lineR = lineRight.data;
    const double c = attackLeft;
    int w = writeIndex;
    for (int k = 0; k < count; ++k) {
        const double base = (double)w;
        // A position grows by 1 + pm per sample, as both the write index and the head move. With D
        // samples of delay time a head lags by D + 1024 - head, and its window sets how loud it is
        // at that point of the sweep.
        const double aL = wrapInto(headA + base - (double)distanceLeft, length);
        const double bL = wrapInto(headB + base - (double)distanceLeft, length);
        const double aR = wrapInto(headA + base - (double)distanceRight, length);
        const double bR = wrapInto(headB + base - (double)distanceRight, length);
        const float windowA = window.valueAt(headA);
        const float windowB = window.valueAt(headB);
        float sL = readLine(lineL, n, aL) * windowA + readLine(lineL, n, bL) * windowB;
        float sR = readLine(lineR, n, aR) * windowA + readLine(lineR, n, bR) * windowB;
        const double eL = std::fabs((double)sL);
        // Follows the level gradually and divides only while it is above 1: a steady level of 2
        // brings the envelope to 2 and the output to 1. This acts before the feedback is taken, so
        // it also holds back a growing loop.
        envelopeLeft = eL + (envelopeLeft - eL) * c;
        if (envelopeLeft > 1.0)
            sL = (float)((double)sL / envelopeLeft);
        const double eR = std::fabs((double)sR);
        envelopeRight = eR + (envelopeRight - eR) * c;
        if (envelopeRight > 1.0)
            sR = (float)((double)sR / envelopeRight);
        wetLeft.current += wetLeft.step;
        wetRight.current += wetRight.step;
        feedback.current += feedback.step;
        // The wet gain is applied before the feedback write, so a fade for a new delay time also
        // mutes what goes back into the lines.
        sL = (float)((double)sL * wetLeft.current);
        sR = (float)((double)sR * wetRight.current);
        float f = (float)feedback.current;
        // Takes some feedback away near the top of the pitch range. The cut starts at 0 for pm =
        // 0.85 and reaches 0.225 for pm = 1, so there is no jump at the threshold.
        if (pm > 0.85f)
            f -= cut;
        // What enters the lines recirculates: it carries 1e-10 against subnormal states.
        lineL[w] = (scratchLeft[k] + tqeffect::kAntiDenormal) + f * sL;
        lineR[w] = (scratchRight[k] + tqeffect::kAntiDenormal) + f * sR;
        scratchLeft[k] = sL;
        scratchRight[k] = sR;
        if (++w >= (int)n)
            w = 0;
        headA += pm;
        headB += pm;
        // pm lies between -0.5 and 1, so one correction is enough. Adding or subtracting the whole
        // range keeps the fraction and with it the spacing of the two heads.
        for (double* head : {&headA, &headB}) {
            if (*head >= range)
                *head -= range;
            else if (*head < 0.0)
                *head += range;
        }
    }
    writeIndex = w;
    mixer.doMix(left, right, scratchLeft, scratchRight, (unsigned)count);
}

void TQPitchDelayVortane::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (!out || capacity == 0 || index >= 4)
        return;
    value = clamp01(value);
    switch (index) {
    // Turned round in the same way as in distanceFor, so the text shows the delay time that is
    // really used.
    case 0: std::snprintf(out, capacity, "%s", getTextForSyncMode((unsigned)timeModeLeft, 1.0f - value)); break;
    case 1: std::snprintf(out, capacity, "%s", getTextForSyncMode((unsigned)timeModeRight, 1.0f - value)); break;
    case 2: std::snprintf(out, capacity, "%3.2f", value * 100.0f); break;
    // Shows the pitch control as -100 to 100 with 0 at the centre, where pitchModulation gives no
    // shift.
    default: std::snprintf(out, capacity, "%3.2f", value * 200.0f - 100.0f); break;
    }
}
