#pragma once
// A second-order state-variable filter in double precision with a selectable output, embedded by
// the delays, the reverbs and the crushers for their tone shaping. The owner sets freq (and damp
// where it wants another damping) and runs one step per sample.
class TQMemoryManager;
class TQSystemInfo;

class TQBsmallfilter {
public:
    // Clears the states and freq, points output at the chosen state (&TQBsmallfilter::low, ::high
    // or ::band) and, when the context has a memory manager, registers low, high and band with it
    // as three 8-byte entries, in that order.
    TQBsmallfilter(TQSystemInfo& info, double damp, double TQBsmallfilter::* outputState);
    // Erases the three entries from the memory manager's list, low first.
    ~TQBsmallfilter();
    TQBsmallfilter(const TQBsmallfilter&) = delete;
    TQBsmallfilter& operator=(const TQBsmallfilter&) = delete;

    // One sample in; the value that output points at comes out.
    double step(double input) {
        high = input - (damp * band + low);
        band = high * freq + band;
        low = band * freq + low;
        return *output;
    }
    void clear() { low = high = band = 0.0; }

    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
    double freq = 0.0;
    double damp;
    double* output;
    TQMemoryManager* memoryManager;
};
