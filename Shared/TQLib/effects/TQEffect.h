#pragma once
// Base of the library's effects: a stereo processor with a table of normalised float parameters
// (names, defaults, value texts), an equal-power dry/wet amount and optional tempo sync through a
// TQPowerSyncList. The tempo-change manager tells every registered effect of tempo, sample-rate
// and block-size changes through the three hooks.
//
// A driver keeps this order: construct on the engine's context; prepare(); then for every control
// interval of the context: parameter, attribute and dry/wet changes, clock() when needsClock(),
// and one block call over that interval, in place on a left and a right buffer.
//
// A subclass constructor names the effect and its parameters, writes defaults and start values,
// sets up its members, registers its clearable buffers (registerResetMemory) and, last, itself
// with the tempo manager (registerWithTempoManager). Its destructor takes its buffers out of the
// memory manager's list; the base takes the effect out of the tempo manager's list.
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/TQBPMChangeManager.h"

class TQChunk;
class TQMemoryManager;
class TQSystemInfo;
class TQPowerSyncList;
struct TQSyncList;

// Which list of an effect's TQPowerSyncList its synced parameters use.
enum TQSyncFilter : int {
    kSyncFilterFull = 0,
    kSyncFilterStraight = 1,
    kSyncFilterWithTriplets = 2,
    kSyncFilterWithDotted = 3,
};

class TQEffect : public TQBPMChangeClient {
public:
    static constexpr int kNameSize = 36;       // display name, terminator included
    static constexpr int kParamNameSize = 32;  // parameter name, terminator included

    TQEffect(int id, int paramCount, TQSystemInfo& sysInfo, TQPowerSyncList* syncList);
    TQEffect(const TQEffect&) = delete;
    TQEffect& operator=(const TQEffect&) = delete;
    ~TQEffect() override;

    virtual TQEffect* getFX(int index);
    // Copies at most 35 characters.
    virtual void setName(const char* text);
    void onBPMChange() override;
    void onSRATEChange() override;
    void onBlockSizeChange() override;
    virtual void process(float* left, float* right);
    virtual void blockprocess(float* left, float* right, int frames);
    virtual void blockprocessWet(float* left, float* right, int frames);
    // An index at or past the parameter count stores nothing.
    virtual void setParameter(unsigned index, float value);
    virtual void setAttribute(int id, int value);
    virtual int getAttribute(int id) const;
    virtual void getAttributeOptions(int id, std::vector<std::string>& out);
    virtual float getSilenceValue(int) const;
    virtual bool hasAttribute(int id) const;
    virtual void setEffectAttribute(int value);
    virtual int getEffectAttribute() const;
    virtual bool hasEffectAttribute() const;
    // Texts go into caller buffers of `capacity` bytes (terminator included), cut to fit; a
    // capacity of 0 writes nothing. An index at or past the parameter count gives "unused".
    virtual void getParameterName(unsigned index, char* out, std::size_t capacity);
    // "fail" for an index at or past the parameter count.
    virtual const char* getParameterName(unsigned index);
    virtual void reset();
    virtual void clock();
    virtual int prepare();
    virtual int prepareWithTotalRunTime(double runTime, bool flag);
    virtual void unprepare();
    virtual bool needsClock() const;
    virtual void setNote(unsigned note, unsigned velocity);
    virtual void setGate(unsigned gate);
    // Equal-power gains; an amount outside 0..1 counts as the nearer end, one that is not a
    // number as 0.
    virtual void setdrywet(float amount);
    // 0.0 for an index outside the table.
    virtual float getDefaultValue(int index) const;
    virtual int read(TQChunk& chunk, bool flag);
    virtual void write(TQChunk& chunk);
    virtual void setMemReset(TQMemoryManager* manager);
    // "%f" of the value; an index at or past the parameter count writes nothing.
    virtual void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity);
    virtual void getParameterValueStringWithMode(unsigned index, char mode, float value, char* out,
                                                 std::size_t capacity);
    virtual bool getBipolarDisplay(unsigned index);
    // Stores the mode and sends every stored value again.
    virtual void setSyncMode(TQSyncFilter mode);
    virtual void fillParamMenu(unsigned index, std::vector<std::string>& out) const;
    virtual float getNumSteps(unsigned index, int mode) const;

    // The value text of the stored value of the index.
    void getParameterValueString(unsigned index, char* out, std::size_t capacity);
    // Sends every stored value again, in index order (defaults are not restored).
    void resetParameter();
    // Sends every stored value and runs one clock with the context's ramp factor at 0, so that
    // ramps land on their targets at once; the context is left as it was.
    void bruteForceReset();

    // The tempo-sync rule of synced parameters: a value v in 0..1 picks entry
    // (int)((count - 1) * v + 0.5) of the list that syncMode selects (values outside 0..1 or not a
    // number pick the nearer end). A mode outside 0..3, or a list the TQPowerSyncList lacks, falls
    // back to the full list. Without a sync list: null, index -1, "" and 0.
    const TQSyncList* getActiveSyncList() const;
    int getSyncIndex(float value) const;
    const char* getSyncLabel(float value) const;
    double getSyncSamples(float value) const;  // samples per beat (double) x the entry's beats
    float getSyncNumSteps() const;             // the list's float count
    void fillSyncMenu(std::vector<std::string>& out) const;

    float* values = nullptr;
    float dryGain = 0.70710677f;
    float wetGain = 0.70710677f;
    float dryWet = 0.5f;
    int state = 0;
    char name[kNameSize];
    char** paramNames = nullptr;
    float* defaults = nullptr;
    int id;
    int paramCount;
    TQSystemInfo* sysInfo;
    TQMemoryManager* memoryManager;
    TQSyncFilter syncMode = kSyncFilterFull;
    TQPowerSyncList* syncList;

protected:
    // Writes a parameter's name (cut to 31 characters) and default; nothing for an index outside
    // the table.
    void defineParameter(unsigned index, const char* paramName, float defaultValue);
    // With memoryManager set: appends the buffer to its list / erases its first entry.
    void registerResetMemory(void* buffer, unsigned long bytes);
    void unregisterResetMemory(void* buffer);
    // The last step of a subclass constructor; the base destructor undoes it.
    void registerWithTempoManager();

private:
    TQBPMChangeManager* registeredWith = nullptr;
};
