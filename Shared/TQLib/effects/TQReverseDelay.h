#pragma once
// Plays its input backwards in segments of a tempo-relative length (parameter 0: 0..4 beats).
// While one table of each channel records the current segment, the other plays the previous
// segment from its end to its start; the roles swap at every segment boundary, with a 24 Hz
// smoothed crossfade after it and a 32-sample dip of the level (down to one half) before it.
// Sample c of a segment that begins at sample b is the input of sample b - c.
//
// The signal path is a chain of small units evaluated in a fixed order per sample: a segment
// counter and toggle, one-pole 24 Hz smoothers, equal-power routers, four tables (TQTable) and
// interpolating selectors. Each block takes hold of the tables' cells once (a table in the middle
// of a resize is read as 0 and left unwritten for the whole block) and then reads and writes the
// cells directly, with the bounds of the guarded accessors. The mix control M
// glides from the input to the reversed signal over the first few milliseconds after a reset;
// the dry/wet amount is the base's equal-power pair. A wetGain of 0 leaves a block untouched and
// advances nothing.
//
// The segment is held below the table length (about 4.35 s), so slow tempos shorten four beats.
// After construction the segment is four beats; a tempo change applies the stored value again.
#include <atomic>

#include "effects/TQEffect.h"
#include "models/TQTable.h"

class TQReverseDelay : public TQEffect {
public:
    static constexpr float kTableSeconds = 4.3537416f;  // table cells per sample of rate
    static constexpr int kRampLength = 32;

    TQReverseDelay(int id, TQSystemInfo& info);

    // Applies the stored value of parameter 0 again.
    void onBPMChange() override;
    // Smoothers designed for the rate, tables resized (cleared), the last segment value applied.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    // 0: segment length; 1 to 4 ignored; above 4 a message.
    void setParameter(unsigned index, float value) override;
    void reset() override;
    int prepare() override;

    // One-pole low-pass: y = a y1 + b (x + x1).
    struct Smoother {
        float a = 0.0f;
        float b = 0.0f;
        float y1 = 0.0f;
        float x1 = 0.0f;
        float out = 0.0f;
        float step(float x);
        void clear() { y1 = x1 = out = 0.0f; }
    };

    // A recording table whose cells a block reads and writes itself: getValue(float) with
    // interpolation and setValue(unsigned long, float), without the per-call access check.
    class SegmentTable : public TQTable {
    public:
        using TQTable::TQTable;
        // While held: the cells are not being replaced and stay so until the hold ends.
        // The cells (and their count) cannot be replaced while held. Cells are read and written
        // as single relaxed atomics, as the table's own accessors do.
        class Hold {
        public:
            explicit Hold(SegmentTable& t)
                : table(t), reader(t), held(reader && (t.flags.load() & kTQTableBusy) == 0),
                  cells(held ? t.cells : nullptr), size(held ? t.size : 0), sizeF((float)size) {}
            ~Hold();
            Hold(const Hold&) = delete;
            Hold& operator=(const Hold&) = delete;
            // The interpolated cell at pos; 0 outside the table or when not held.
            float read(float pos) {
                if (!(pos >= 0.0f) || !(pos < sizeF))
                    return 0.0f;
                const unsigned long i = (unsigned long)(long)pos;  // below the size: below 2^31
                if (i >= size)
                    return 0.0f;
                lastRead = pos;
                const float a = load(i);
                return a + (pos - (float)i) * (load(i + 1) - a);
            }
            void write(unsigned long i, float v) {
                if (i >= size)
                    return;
                store(i, v);
                if (i == 0)
                    store(size, v);
            }

        private:
            float load(unsigned long i) const {
                return std::atomic_ref<float>(cells[i]).load(std::memory_order_relaxed);
            }
            void store(unsigned long i, float v) {
                std::atomic_ref<float>(cells[i]).store(v, std::memory_order_relaxed);
            }

            SegmentTable& table;
            Reader reader;
            bool held;
            float* cells;
            unsigned long size;  // 0 when not held: nothing is read or written
            float sizeF;
            float lastRead = -1.0f;  // the position the table remembers, once read
        };
    };

    // The tables and units of one channel.
    struct Channel {
        Channel(TQSystemInfo& info, unsigned long cells) : table1(info, cells), table2(info, cells) {}
        float in0 = 0.0f;  // input routed to segment 0 (recorded by table 2)
        float in1 = 0.0f;  // input routed to segment 1 (recorded by table 1)
        float read1 = 0.0f;
        float read2 = 0.0f;
        SegmentTable table1;
        SegmentTable table2;
        float crossfade = 0.0f;  // X
        float ramped = 0.0f;     // G x X
        float out = 0.0f;        // Y
    };

    float inputLeft = 0.0f;
    float inputRight = 0.0f;
    float lastValue = 1.0f;  // the segment value a rate change applies
    float cutoff = 24.0f;    // smoother frequency in use
    Smoother mix;            // M
    float beats = 0.0f;
    float segmentLength = 0.0f;  // len: samples, with a fraction; the tables are read back from it
    float segmentWhole = 0.0f;   // L: the counter wraps here
    float counter = 0.0f;        // c
    float toggle = 0.0f;         // s
    Smoother segment;            // S
    float counter0 = 0.0f;       // c routed by s
    float counter1 = 0.0f;
    float position0 = 0.0f;  // len - c0
    float position1 = 0.0f;  // len - c1
    float rampStart = 0.0f;  // R = L - 32
    int rampCounter = 0;     // k
    float rampLatched = 0.0f;
    float rampShape[kRampLength];
    float gain = 1.0f;     // G
    Channel channelLeft;   // tables 1 and 2
    Channel channelRight;  // tables 3 and 4

private:
    void applyLength(float value);
    void runChannel(Channel& ch, SegmentTable::Hold& table1, SegmentTable::Hold& table2, float input);
};
