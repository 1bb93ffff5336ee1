/*
 * Supplies the shared parts of an effect: parameter tables, dry/wet gains, tempo registration and
 * the lookup of synced times. Most virtual methods are neutral defaults, and the helpers call the
 * virtual setParameter(), clock() and prepare(), so a subclass's versions take part without
 * further wiring. The sync queries all go through getActiveSyncList(), so index, label and length
 * agree for one value and mode. The effect owns its tables but only points to the system info,
 * memory manager and sync lists, which have to outlive their use here.
 */
#include "effects/TQEffect.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/TQMemoryManager.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {

// Cuts the text to capacity - 1 characters and always terminates it; a null text becomes an empty
// one.
void copyText(char* out, std::size_t capacity, const char* text) {
    if (!out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", text ? text : "");
}

}  // namespace

TQEffect::TQEffect(int effectId, int count, TQSystemInfo& info, TQPowerSyncList* sync)
    : id(effectId), paramCount(count > 0 ? count : 0), sysInfo(&info), memoryManager(info.memoryManager),
      syncList(sync) {
    copyText(name, sizeof name, "TQEffect unspecified");
    // Without parameters the tables stay null; the index checks against paramCount then keep every
    // access away from them.
    if (paramCount == 0)
        return;
    values = new float[paramCount]();
    defaults = new float[paramCount];
    paramNames = new char*[paramCount]();
    for (int i = 0; i < paramCount; ++i) {
        defaults[i] = 0.5f;
        paramNames[i] = new char[kParamNameSize];
        copyText(paramNames[i], kParamNameSize, "no name set");
    }
}

TQEffect::~TQEffect() {
    // Must happen before the object is gone, or the manager would keep a client pointer to a
    // destroyed effect.
    if (registeredWith)
        registeredWith->removeClient(this);
    if (paramNames)
        for (int i = 0; i < paramCount; ++i)
            delete[] paramNames[i];
    delete[] paramNames;
    delete[] defaults;
    delete[] values;
}

void TQEffect::defineParameter(unsigned index, const char* paramName, float defaultValue) {
    if (index >= (unsigned)paramCount)
        return;
    copyText(paramNames[index], kParamNameSize, paramName);
    // Changes the default only; the current value stays until setParameter() is called.
    defaults[index] = defaultValue;
}

void TQEffect::registerResetMemory(void* buffer, unsigned long bytes) {
    if (memoryManager)
        memoryManager->addResetMemory(buffer, bytes);
}

void TQEffect::unregisterResetMemory(void* buffer) {
    if (memoryManager)
        memoryManager->eraseFirst(buffer);
}

void TQEffect::registerWithTempoManager() {
    // A second call does nothing, so the single removal in the destructor matches a single
    // registration.
    if (!sysInfo->tempoChangeManager || registeredWith)
        return;
    registeredWith = sysInfo->tempoChangeManager;
    registeredWith->addClient(this);
}

TQEffect* TQEffect::getFX(int) { return this; }

void TQEffect::setName(const char* text) {
    if (text)
        copyText(name, sizeof name, text);
}

void TQEffect::onBPMChange() {}
void TQEffect::onSRATEChange() {}
void TQEffect::onBlockSizeChange() {}
void TQEffect::process(float*, float*) {}
void TQEffect::blockprocess(float*, float*, int) {}
void TQEffect::blockprocessWet(float*, float*, int) {}

void TQEffect::setParameter(unsigned index, float value) {
    if (index < (unsigned)paramCount)
        values[index] = value;
}

void TQEffect::setAttribute(int, int) {}
int TQEffect::getAttribute(int) const { return 0; }
void TQEffect::getAttributeOptions(int, std::vector<std::string>&) {}
float TQEffect::getSilenceValue(int) const { return -1.0f; }
bool TQEffect::hasAttribute(int) const { return false; }
void TQEffect::setEffectAttribute(int) {}
int TQEffect::getEffectAttribute() const { return 0; }
bool TQEffect::hasEffectAttribute() const { return false; }

void TQEffect::getParameterName(unsigned index, char* out, std::size_t capacity) {
    copyText(out, capacity, index < (unsigned)paramCount ? paramNames[index] : "unused");
}

const char* TQEffect::getParameterName(unsigned index) {
    return index < (unsigned)paramCount ? paramNames[index] : "fail";
}

void TQEffect::reset() {}
void TQEffect::clock() {}
int TQEffect::prepare() { return 1; }
int TQEffect::prepareWithTotalRunTime(double, bool) { return prepare(); }
void TQEffect::unprepare() {}
bool TQEffect::needsClock() const { return false; }
void TQEffect::setNote(unsigned, unsigned) {}
void TQEffect::setGate(unsigned) {}

void TQEffect::setdrywet(float amount) {
    if (!(amount >= 0.0f))
        amount = 0.0f;
    else if (amount > 1.0f)
        amount = 1.0f;
    dryWet = amount;
    // Square roots make the squares of both gains add up to 1: an amount of 0.25 gives wet 0.5 and
    // dry about 0.866. Subnormal amounts count as 0.
    wetGain = std::fabs(amount) < FLT_MIN ? 0.0f : std::sqrt(amount);
    const float dry = 1.0f - amount;
    dryGain = std::fabs(dry) < FLT_MIN ? 0.0f : std::sqrt(dry);
}

float TQEffect::getDefaultValue(int index) const { return index >= 0 && index < paramCount ? defaults[index] : 0.0f; }

int TQEffect::read(TQChunk&, bool) { return 1; }
void TQEffect::write(TQChunk&) {}
void TQEffect::setMemReset(TQMemoryManager* manager) { memoryManager = manager; }

void TQEffect::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%f", value);
}

void TQEffect::getParameterValueStringWithMode(unsigned index, char, float value, char* out, std::size_t capacity) {
    getParameterValueString(index, value, out, capacity);
}

bool TQEffect::getBipolarDisplay(unsigned) { return false; }

void TQEffect::setSyncMode(TQSyncFilter mode) {
    syncMode = mode;
    // The same stored value can pick another entry in the new list, so subclasses have to derive
    // their times again.
    resetParameter();
}

void TQEffect::fillParamMenu(unsigned, std::vector<std::string>&) const {}
float TQEffect::getNumSteps(unsigned, int) const { return 0.0f; }

void TQEffect::getParameterValueString(unsigned index, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount)
        return;
    // Calls the virtual overload, so a subclass's text format also applies to stored values.
    getParameterValueString(index, values[index], out, capacity);
}

void TQEffect::resetParameter() {
    for (int i = 0; i < paramCount; ++i)
        setParameter((unsigned)i, values[i]);
}

// Changes the context in place for the duration of the call, so nothing else may use that context
// meanwhile.
void TQEffect::bruteForceReset() {
    TQSystemInfo& info = *sysInfo;
    // A negative rate makes tick counts negative: a glide of 32 ms at 1.5 ticks per ms gets -48
    // instead of 48, and a glide that ends once no ticks remain finishes in the one clock below.
    info.controlStepsPerMs = -info.controlStepsPerMs;
    resetParameter();
    const float inv = info.controlLengthInv;
    // With the factor at 0, per-sample steps come out as 0, which TQDoubleDelay::clock() answers
    // by copying the targets. Both fields are restored only after clock() has read them.
    info.controlLengthInv = 0.0f;
    clock();
    info.controlStepsPerMs = -info.controlStepsPerMs;
    info.controlLengthInv = inv;
}

const TQSyncList* TQEffect::getActiveSyncList() const {
    if (!syncList)
        return nullptr;
    const TQSyncList* chosen = nullptr;
    switch (syncMode) {
    case kSyncFilterStraight: chosen = syncList->straight; break;
    case kSyncFilterWithTriplets: chosen = syncList->withTriplets; break;
    case kSyncFilterWithDotted: chosen = syncList->withDotted; break;
    default: break;
    }
    // The chosen list can be null for an unknown mode or an absent list; the full list may itself
    // be null, which the callers check.
    return chosen ? chosen : syncList->full;
}

int TQEffect::getSyncIndex(float value) const {
    const TQSyncList* list = getActiveSyncList();
    if (!list || list->count == 0)
        return -1;
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    // Adding 0.5 before the cut rounds to the nearest entry: 16 entries and a value of 0.5 give
    // (int)(7.5 + 0.5) = 8. The limit below also holds the index inside the table if countF and
    // count disagree.
    const int index = (int)((list->countF - 1.0f) * value + 0.5f);
    const int last = (int)list->count - 1;
    return index < 0 ? 0 : (index > last ? last : index);
}

const char* TQEffect::getSyncLabel(float value) const {
    const int index = getSyncIndex(value);
    // An index of 0 or more implies a list, so the second lookup needs no null check.
    return index < 0 ? "" : getActiveSyncList()->entries[index].label;
}

double TQEffect::getSyncSamples(float value) const {
    const int index = getSyncIndex(value);
    // With 22050 samples per beat, an entry of value 0.5 lasts 11025 samples.
    return index < 0 ? 0.0 : sysInfo->samplesPerBeatExact * getActiveSyncList()->entries[index].value;
}

float TQEffect::getSyncNumSteps() const {
    const TQSyncList* list = getActiveSyncList();
    return list ? list->countF : 0.0f;
}

void TQEffect::fillSyncMenu(std::vector<std::string>& out) const {
    const TQSyncList* list = getActiveSyncList();
    if (!list)
        return;
    // Appends without clearing out; entries keep list order, so on an empty vector positions match
    // getSyncIndex().
    for (unsigned i = 0; i < list->count; ++i)
        out.emplace_back(list->entries[i].label);
}
