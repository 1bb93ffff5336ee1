/*
 * Keeps a list of owned effects and a borrowed pointer, current, to one of them. Setup takes two
 * steps: addFX fills the list, then setCurrentFX points current at an entry, and from there
 * playback, parameter and text calls go through that pointer after a null check. The destructor,
 * needsClock, setMemReset and getFXNames walk the whole list instead. Without a selection, text
 * calls leave an empty string and queries fall back to the base or to a neutral value.
 */
#include "effects/TQEffectContainer.h"

TQEffectContainer::TQEffectContainer(int effectId, int count, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQEffect(effectId, count, info, sync) {
    setName("Effect Container");
}

TQEffectContainer::~TQEffectContainer() {
    // The selection is one of these entries, so it is freed here with the rest and must not be
    // deleted separately. A pointer may therefore stand in the list only once, and one obtained
    // from getFX must not be used after this.
    for (TQEffect* e : effects)
        delete e;
    effects.clear();
    current = nullptr;
}

TQEffect* TQEffectContainer::getFX(int index) {
    if (index == -1)
        return current;
    if (index >= 0 && (std::size_t)index < effects.size())
        return effects[(std::size_t)index];
    return nullptr;
}

void TQEffectContainer::blockprocessWet(float* left, float* right, int frames) {
    if (current)
        current->blockprocessWet(left, right, frames);
}

void TQEffectContainer::setParameter(unsigned index, float value) {
    if (current)
        current->setParameter(index, value);
}

void TQEffectContainer::setAttribute(int attribute, int value) {
    if (current)
        current->setAttribute(attribute, value);
}

int TQEffectContainer::getAttribute(int attribute) const { return current ? current->getAttribute(attribute) : 0; }

void TQEffectContainer::getAttributeOptions(int attribute, std::vector<std::string>& out) {
    if (current)
        current->getAttributeOptions(attribute, out);
}

// Without a selection the buffer still gets its terminator, so the caller can read it as a string.
// A null buffer or a capacity of 0 is not written to.
void TQEffectContainer::getParameterName(unsigned index, char* out, std::size_t capacity) {
    if (current)
        current->getParameterName(index, out, capacity);
    else if (out && capacity > 0)
        out[0] = '\0';
}

const char* TQEffectContainer::getParameterName(unsigned index) {
    return current ? current->getParameterName(index) : "";
}

void TQEffectContainer::reset() {
    if (current)
        current->reset();
}

void TQEffectContainer::clock() {
    if (current)
        current->clock();
}

int TQEffectContainer::prepare() { return current ? current->prepare() : TQEffect::prepare(); }

// Without a selection the run time and the flag are dropped, and the base's plain prepare supplies
// the result.
int TQEffectContainer::prepareWithTotalRunTime(double runTime, bool flag) {
    return current ? current->prepareWithTotalRunTime(runTime, flag) : TQEffect::prepare();
}

void TQEffectContainer::unprepare() {
    if (current)
        current->unprepare();
}

// Asking the whole list keeps the answer independent of setCurrentFX, although clock() itself
// reaches the selection alone.
bool TQEffectContainer::needsClock() const {
    for (const TQEffect* e : effects)
        if (e->needsClock())
            return true;
    return false;
}

void TQEffectContainer::setNote(unsigned note, unsigned velocity) {
    if (current)
        current->setNote(note, velocity);
}

void TQEffectContainer::setGate(unsigned gate) {
    if (current)
        current->setGate(gate);
}

void TQEffectContainer::setdrywet(float amount) {
    if (current)
        current->setdrywet(amount);
}

float TQEffectContainer::getDefaultValue(int index) const {
    return current ? current->getDefaultValue(index) : TQEffect::getDefaultValue(index);
}

// Effects that are not selected get the manager too, so a later switch finds it set. An effect
// added after this call does not receive it from here.
void TQEffectContainer::setMemReset(TQMemoryManager* manager) {
    for (TQEffect* e : effects)
        e->setMemReset(manager);
}

void TQEffectContainer::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (current)
        current->getParameterValueString(index, value, out, capacity);
    else if (out && capacity > 0)
        out[0] = '\0';
}

void TQEffectContainer::getParameterValueStringWithMode(unsigned index, char mode, float value, char* out,
                                                        std::size_t capacity) {
    if (current)
        current->getParameterValueStringWithMode(index, mode, value, out, capacity);
    else if (out && capacity > 0)
        out[0] = '\0';
}

bool TQEffectContainer::getBipolarDisplay(unsigned index) {
    return current ? current->getBipolarDisplay(index) : false;
}

void TQEffectContainer::setSyncMode(TQSyncFilter mode) {
    syncMode = mode;
    if (current)
        current->resetParameter();
}

float TQEffectContainer::getDryWet() const { return current ? current->dryWet : dryWet; }

void TQEffectContainer::getParameterValueString(unsigned index, char* out, std::size_t capacity) {
    if (current)
        current->getParameterValueString(index, out, capacity);
    else if (out && capacity > 0)
        out[0] = '\0';
}

// Even the first effect is not selected by being added: setCurrentFX(0) has to follow before
// anything is forwarded to it.
void TQEffectContainer::addFX(TQEffect* effect) {
    if (effect)
        effects.push_back(effect);
}

// Only the pointer moves. The newly selected effect is not reset, prepared or given the previous
// one's parameters, so it continues from whatever state it was left in.
void TQEffectContainer::setCurrentFX(int index) {
    if (index >= 0 && (std::size_t)index < effects.size())
        current = effects[(std::size_t)index];
}

// Names are added behind what the vector already holds, so a position in it matches a setCurrentFX
// index only if it came in empty.
void TQEffectContainer::getFXNames(std::vector<std::string>& names) const {
    for (const TQEffect* e : effects)
        names.emplace_back(e->name);
}
