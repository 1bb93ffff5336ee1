/*
 * Records each channel into two tables in turn and plays the idle one from its end to its start. A
 * rate change sizes the tables and then applies the segment length, which is limited by that size.
 * For each sample, blockprocess advances the segment counter and toggle, derives the read and
 * write positions and the level dip from them, and hands these to runChannel for left and right.
 * Both channels share the counter, toggle, smoothers and gain, so these must be updated before
 * either channel runs.
 */
#include "effects/TQReverseDelay.h"

#include <cfloat>
#include <cmath>

#include "effects/TQEffectMath.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

constexpr float kGuard = 1e-16f;
constexpr uint32_t kTableFlags = 0x60088u;  // interpolated reading among them

// Negative and denormal arguments give 0, so sqrt does not see a value below zero.
float root(float x) { return x < FLT_MIN ? 0.0f : std::sqrt(x); }

// Equal-power router of v by sigma: 1 sends all of v to output 1, 0 all to output 0.
inline void route(float v, float sigma, float& out0, float& out1) {
    out0 = out1 = 0.0f;
    // Has to be tested first: the fraction taken below is 0 for sigma 1, which would send
    // everything to output 0.
    if (sigma == 1.0f) {
        out1 = v;
        return;
    }
    if (sigma == 0.0f) {  // the roots of 1 and 0, without computing them
        out0 = v;
        out1 = 0.0f * v;
        return;
    }
    // A sigma of 0.25 gives factors of about 0.866 and 0.5, whose squares add up to 1.
    const float f = sigma - (float)(int)sigma;
    out0 = root(1.0f - f) * v;
    out1 = root(f) * v;
}

// Interpolating selector over three sources: m = 0 gives source 0, m = 1 source 1. The controls
// here are smoother outputs in 0..1, so truncation through int is exact.
inline float pick(float s0, float s1, float s2, int k) { return k <= 0 ? s0 : (k == 1 ? s1 : s2); }
// For m = 0.25 the two picks are s0 and s1 and the result is s0 + 0.25 (s1 - s0). The callers pass
// the same signal as s1 and s2, so a control slightly above 1 still yields that signal.
inline float select(float s0, float s1, float s2, float m) {
    const float a = pick(s0, s1, s2, (int)(m + 0.0000001f));
    const float b = pick(s0, s1, s2, (int)(m + 0.999999f));
    return a + (b - a) * (m - (float)(int)m);
}

}  // namespace

float TQReverseDelay::Smoother::step(float x) {
    out = a * y1 + b * (x + x1);
    y1 = out + kGuard;
    x1 = x + kGuard;
    return out;
}

TQReverseDelay::TQReverseDelay(int effectId, TQSystemInfo& info)
    : TQEffect(effectId, 1, info, nullptr), channelLeft(info, 192000), channelRight(info, 192000) {
    // Comes before the rate setup because it sets lastValue to 1, from which onSRATEChange derives
    // the four-beat segment.
    reset();
    onSRATEChange();
    registerWithTempoManager();
}

void TQReverseDelay::setParameter(unsigned index, float value) {
    if (index == 0) {
        values[0] = value;
        lastValue = value;
        applyLength(value);
    } else if (index > 4) {
        TQMSGBOX("unknown parameter called in %s", name);
    }
}

void TQReverseDelay::applyLength(float value) {
    beats = clamp01(value) * 4.0f;
    float len = beats * sysInfo->samplesPerBeat;
    // Every cell written and read lies inside the tables.
    const unsigned long cells = channelLeft.table1.size;
    // Playback starts at position len itself, so the longest segment is one less than the cell
    // count.
    const float longest = cells > 0 ? (float)(cells - 1) : 0.0f;
    if (len > longest)
        len = longest;
    segmentLength = len;
    // The counter moves in whole samples and needs a whole limit, while segmentLength keeps its
    // fraction for interpolated reading. At 22050 samples per beat, a value of 0.5 gives 2 beats,
    // L = 44100 and a dip from 44068. Below 32 samples rampStart is negative, the counter does not
    // meet it and there is no dip.
    segmentWhole = std::trunc(len);
    rampStart = segmentWhole - (float)kRampLength;
}

void TQReverseDelay::onBPMChange() { setParameter(0, values[0]); }

void TQReverseDelay::onSRATEChange() {
    const float rate = sysInfo->sampleRate;
    float fc = 24.0f;
    const float upper = rate / 2.156f;
    const float lower = rate / 24576.0f;
    if (fc > upper)
        fc = upper;
    if (fc < lower)
        fc = lower;
    cutoff = fc;
    const float x = 3.1415927f * fc / rate;
    const float x3 = x * x * x;
    const float x5 = x3 * x * x;
    const float t = x + x3 * (1.0f / 3.0f) + (4.0f / 3.0f) * x5;
    for (Smoother* s : {&mix, &segment}) {
        // a + 2b is 1, so a control held at 1 settles at 1. At 44100 Hz t is about 0.00171, which
        // gives a of about 0.9966 and b of about 0.0017.
        s->a = (1.0f - t) / (1.0f + t);
        s->b = t / (1.0f + t);
    }
    const unsigned long cells = (unsigned long)(rate * kTableSeconds);
    for (Channel* ch : {&channelLeft, &channelRight})
        for (TQTable* table : {&ch->table1, &ch->table2})
            table->setSize(cells, kTQTableCopyFresh);
    // Must follow the resize, because the length is limited by the new table size.
    applyLength(lastValue);
}

void TQReverseDelay::reset() {
    lastValue = 1.0f;
    mix.clear();
    segment.clear();
    counter = toggle = 0.0f;
    counter0 = counter1 = position0 = position1 = 0.0f;
    rampCounter = 0;
    rampLatched = 0.0f;
    // A triangle that rises from 0 to 16 and falls back to 1, so the gain is lowest, at 0.5, in
    // the middle of the dip.
    for (int k = 0; k < kRampLength; ++k)
        rampShape[k] = (float)(k <= kRampLength / 2 ? k : kRampLength - k);
    gain = 1.0f;
    inputLeft = inputRight = 0.0f;
    for (Channel* ch : {&channelLeft, &channelRight}) {
        ch->in0 = ch->in1 = ch->read1 = ch->read2 = 0.0f;
        ch->crossfade = ch->ramped = ch->out = 0.0f;
        for (TQTable* table : {&ch->table1, &ch->table2}) {
            table->min = -1.0f;
            table->max = 1.0f;
            // The busy bit belongs to an operation of the table that may be under way.
            table->flags.store(kTableFlags | (table->flags.load() & kTQTableBusy));
            table->defaultize();
        }
    }
}

int TQReverseDelay::prepare() { return 1; }

TQReverseDelay::SegmentTable::Hold::~Hold() {
    // Stored once per block instead of per read, and before the Reader member is released.
    if (held && lastRead >= 0.0f)
        table.readPos.store(lastRead, std::memory_order_relaxed);
}

void TQReverseDelay::runChannel(Channel& ch, SegmentTable::Hold& table1, SegmentTable::Hold& table2, float input) {
    route(input, toggle, ch.in0, ch.in1);
    // Table 1 plays segment 1's recording backwards during segment 0 and records during segment 1;
    // table 2 the other way round.
    ch.read1 = table1.read(position0);
    // The table being played is written too: its routed counter and input are both 0, so its cell
    // 0 becomes 0. With segments of at least one sample, playback stops at position 1 or above and
    // does not reach that cell.
    table1.write((unsigned long)counter1, ch.in1);
    ch.read2 = table2.read(position1);
    table2.write((unsigned long)counter0, ch.in0);
    ch.crossfade = select(ch.read1, ch.read2, ch.read2, segment.out);
    ch.ramped = gain * ch.crossfade;
    ch.out = select(input, ch.ramped, ch.ramped, mix.out);
}

void TQReverseDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (wetGain == 0.0f || frames < 1)
        return;
    const float dry = dryGain;
    const float wet = wetGain;
    SegmentTable::Hold table1(channelLeft.table1), table2(channelLeft.table2);
    SegmentTable::Hold table3(channelRight.table1), table4(channelRight.table2);
    for (int s = 0; s < frames; ++s) {
        inputLeft = left[s];
        inputRight = right[s];
        mix.step(1.0f);
        counter += 1.0f;
        // The >= also catches a segment shortened in mid-run: the counter wraps on the next
        // sample.
        if (counter >= segmentWhole)
            counter = 0.0f;
        if (counter == 0.0f) {
            toggle += 1.0f;
            if (toggle >= 2.0f)
                toggle = 0.0f;
        }
        segment.step(toggle);
        route(counter, toggle, counter0, counter1);
        position0 = segmentLength - counter0;
        position1 = segmentLength - counter1;

        // The dip before each boundary: 1 - shape / 32 over the ramp's 32 samples.
        const float trigger = counter == rampStart ? 1.0f : 0.0f;
        // With L = 1000 the dip starts at c = 968, reaches half level at c = 983 and is back at 1
        // at c = 999, just before the boundary.
        if (rampCounter == 0) {
            if (trigger != rampLatched)
                rampCounter = 1;
        } else if (++rampCounter >= kRampLength) {
            rampLatched = trigger;
            rampCounter = 0;
        }
        gain = 1.0f - rampShape[rampCounter % kRampLength] * (1.0f / (float)kRampLength);

        runChannel(channelLeft, table1, table2, inputLeft);
        runChannel(channelRight, table3, table4, inputRight);
        left[s] = dry * inputLeft + wet * channelLeft.out;
        right[s] = dry * inputRight + wet * channelRight.out;
    }
}
