#pragma once
// What the library's loop effects share (the looper, segment looper, scratch looper, repeater and
// the reversers): a loop length picked from the effect's tempo-sync list, the Size menu, percent
// texts, a dry/wet amount that glides and is applied with equal-power gains ramped across each
// block, the Gate trigger, the always-recording history ring, the decay law and the set-up of
// their float arrays.
//
// TQLooperBase is the TQEffect that the family derives from. Its dry/wet works differently from
// the base effect's: setdrywet() stores the target amount in `wetGain` (which is then not a gain),
// clock() forms the per-sample step towards it, and a block applies it through TQLoopDryWetRamp.
// The sync list is never null: without one the effect uses a default list of the library.
//
// Parameter values outside 0..1 count as the nearer end, values that are not numbers as 0
// (clampParameter), before the effect stores them.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQSystemInfo;
class TQMemoryManager;

namespace tqloop {

// A Size change smaller than this (in samples, against the length in use) is ignored.
constexpr int kMinLengthChange = 33;

// The loop effects' bar: samples per beat (float) x 4, truncated; 0 when that is not a usable
// length (not a number, below 2 samples, or beyond what the effects allocate).
int barLength(const TQSystemInfo& info);

// v limited to 0..1; a value that is not a number gives 0.
float clampParameter(float v);

// "%1.2f %%", "%2.1f %%" or "%3.0f %%" of 100 v, by the size of 100 v (below 10, below 100, else).
void percentText(float v, char* out, std::size_t capacity);
// "-100 %" below 0.0001, "100 %" above 0.99999, else "%2.1f %%" of 200 v - 100.
void bipolarPercentText(float v, char* out, std::size_t capacity);

// The decay law of a parameter value v: factor x = 0.97 v + 0.03; the decay gain falls from 1 to
// 0 in x * 1.5 s, by a step per sample of -0.00066666666 / (x * samples per ms). A factor of 0.99
// or more (or a rate that gives no step) is no decay: step 0.
float decayFactor(float v);
float decayStep(float factor, const TQSystemInfo& info);

// Gives an array the memory manager of the context and sets its flags, before its first
// allocation. Registered arrays are zeroed on a memory reset.
void setupArray(TQArray<float>& array, TQMemoryManager* manager, bool registered = true, bool aligned = true);

// Allocates every array (n floats); false when one fails (those allocated stay allocated).
bool allocArrays(std::initializer_list<TQArray<float>*> arrays, unsigned long n);
// Zeroes every array over its whole capacity.
void zeroArrays(std::initializer_list<TQArray<float>*> arrays);

// Equal-power gains that move linearly across one block, from those of the current amount to
// those of the amount a block of n frames later: frame i uses gain(a0) + (i + 1) / (n + 1) x
// (gain(a1) - gain(a0)), with wet = sqrt(a), dry = sqrt(1 - a). When the amount does not move the
// gains stay constant.
class TQLoopDryWetRamp {
public:
    // a0 = `current`, a1 = a0 + n x step limited to 0..1; `current` becomes a1.
    TQLoopDryWetRamp(float& current, float step, int frames);
    // The gains of the next frame (call once per frame, before using wet and dry).
    void next() {
        wet += wetStep;
        dry += dryStep;
    }
    float wet, dry;

private:
    float wetStep, dryStep;
};

// A history ring: two arrays of `length()` samples in use and a write position. It always holds
// the last length() frames written. The arrays can hold more than the length in use (capacity);
// resizing keeps the contents that fit.
class TQLoopHistoryRing {
public:
    void setup(TQMemoryManager* manager, bool registered = true, bool aligned = true);
    // `capacity` floats per channel, `length` of them in use; position 0. False when the
    // allocation fails.
    bool alloc(unsigned long capacity, unsigned long length);
    // A new length in use (the capacity grows when needed, keeping the contents); a write position
    // beyond it goes back to 0. False when growing fails (the ring is unchanged).
    bool resize(unsigned long length);
    // Copies the frames in order from the write position on, wrapping at the end.
    void write(const float* left, const float* right, int frames);
    // The last length() frames, oldest first, into two arrays of length() floats.
    void readOldestFirst(float* left, float* right) const;
    void zero();  // whole capacity
    unsigned long length() const { return used; }
    bool ready() const {
        return used > 0 && channel[0].data && channel[1].data && channel[0].capacity >= used &&
               channel[1].capacity >= used;
    }

    TQArray<float> channel[2];
    unsigned long writePosition = 0;

private:
    unsigned long used = 0;
};

}  // namespace tqloop

class TQLooperBase : public TQEffect {
public:
    // `syncList` null: `fallback` (the default effect sync list when that is null too).
    // `snapBound`: clock() snaps a step between -1e-7 and this bound onto the target.
    TQLooperBase(int id, int paramCount, TQSystemInfo& info, TQPowerSyncList* syncList, float snapBound,
                 TQPowerSyncList* fallback = nullptr);

    // The target amount, kept in wetGain.
    void setdrywet(float amount) override;
    // Step of the current amount per sample towards the target (see snapBound).
    void clock() override;
    bool needsClock() const override { return true; }
    // Size (index 0): the selected list's float count; 0 for the other indices.
    float getNumSteps(unsigned index, int mode) const override;
    // Size: the labels from the last entry to the first, so that item m is the entry that the
    // value m / (count - 1) selects.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;

    // The trigger.
    virtual int internalprepare();

    // Synced loop length of a Size value: entry (int)((count - 1) x (1 - v) + 0.5) of the selected
    // list (v = 1 the first entry, v = 0 the last); its length is (int)(samples per beat x beats).
    int loopSyncIndex(float value) const;
    const char* loopSyncLabel(float value) const;  // copied whole into texts
    int loopSyncLength(float value) const;

    float currentAmount = 0.0f;  // the dry/wet amount in effect now
    float amountStep = 0.0f;     // its change per sample, set by clock()

protected:
    // The Gate rule: a value equal to the last gate value does nothing; otherwise a value other
    // than 0 triggers (internalprepare) and 0 calls unprepare(); the value becomes the last one.
    // The caller stores the value.
    void applyGate(float value);
    // Size text: the label of the selected entry.
    void sizeText(float value, char* out, std::size_t capacity) const;

    float lastGate = 0.0f;
    float snapBound;
};
