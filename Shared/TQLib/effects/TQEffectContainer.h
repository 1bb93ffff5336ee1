#pragma once
// An effect that owns a list of effects and stands for the selected one: a driver treats the
// container as a single effect and the container forwards almost every operation to the
// selection. It is driven with blockprocessWet; blockprocess and process are not forwarded. The
// listed effects hear of rate, tempo and block-size changes from the tempo manager themselves.
//
// Until setCurrentFX selects an effect, the forwarded operations do nothing and answer as the
// base does (texts come back empty).
#include <cstddef>
#include <string>
#include <vector>

#include "effects/TQEffect.h"

class TQEffectContainer : public TQEffect {
public:
    TQEffectContainer(int id, int paramCount, TQSystemInfo& info, TQPowerSyncList* syncList);
    // Deletes every effect of the list.
    ~TQEffectContainer() override;

    // -1: the selection; an index inside the list: that effect; otherwise null.
    TQEffect* getFX(int index) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    // Goes to the selection only; the container's own values stay as they are.
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    int getAttribute(int id) const override;
    void getAttributeOptions(int id, std::vector<std::string>& out) override;
    void getParameterName(unsigned index, char* out, std::size_t capacity) override;
    const char* getParameterName(unsigned index) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    int prepareWithTotalRunTime(double runTime, bool flag) override;
    void unprepare() override;
    // True when any listed effect needs a clock, selected or not.
    bool needsClock() const override;
    void setNote(unsigned note, unsigned velocity) override;
    void setGate(unsigned gate) override;
    void setdrywet(float amount) override;
    float getDefaultValue(int index) const override;
    // Passed to every listed effect; the container keeps its own manager.
    void setMemReset(TQMemoryManager* manager) override;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    void getParameterValueStringWithMode(unsigned index, char mode, float value, char* out,
                                         std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    // Stores the mode for the container and sends the selection its own stored values again
    // (the container's values are never set, so sending them would zero the selection's).
    void setSyncMode(TQSyncFilter mode) override;

    // The selection's dry/wet amount (the container's own without one).
    virtual float getDryWet() const;
    // The selection's text of its stored value of the index.
    virtual void getParameterValueString(unsigned index, char* out, std::size_t capacity);

    // Appends the effect and takes ownership; the selection stays. Null is ignored.
    void addFX(TQEffect* effect);
    // Selects the effect at the index; an index outside the list keeps the selection.
    void setCurrentFX(int index);
    // Appends every listed effect's display name, in list order.
    void getFXNames(std::vector<std::string>& names) const;

    std::vector<TQEffect*> effects;
    TQEffect* current = nullptr;
};
