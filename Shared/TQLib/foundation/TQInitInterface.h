#pragma once
// Secondary base of the re-initialisable, copyable modules (tables, step lines, data matrices,
// glide tables, zone handlers, the slice sampler). It carries the module's init layer and its two
// clipboard keys, and registers the module in its context's module list.
//
// A model's constructor builds this base with its init layer and do-not-register flag, then calls
// registerWith(context) once it is complete. The registration is undone by unregister(), which the
// model's destructor calls after freeing its own data (and which this base's destructor calls for
// a model that did not).
#include <climits>

class TQCopyHelper;
class TQSystemInfo;

// "None" for a clipboard key: the model takes no part in that channel.
inline constexpr unsigned long kTQNoCopyKey = ULONG_MAX;

class TQInitInterface {
public:
    explicit TQInitInterface(unsigned long layer = 0, bool doNotRegister = false);
    TQInitInterface(const TQInitInterface&) = delete;
    TQInitInterface& operator=(const TQInitInterface&) = delete;
    virtual ~TQInitInterface();

    virtual void doFullInit() {}
    virtual void doDimensionalInit() {}
    virtual void doDimensionalCopy(unsigned long, unsigned long) {}
    virtual void doDimensionalPaste(unsigned long, unsigned long) {}
    virtual void doDimensionalRandomize() {}
    virtual void doDimensionalLeftShift(unsigned long, unsigned long) {}
    virtual void doDimensionalRightShift(unsigned long, unsigned long) {}
    virtual void doDimensionalMutate() {}
    virtual void setInitLayer(unsigned long layer) { initLayer = layer; }
    // A new, unregistered copy of the whole model (see prepareClone), or null when the model has
    // no clones.
    virtual TQInitInterface* createClone() { return nullptr; }

    unsigned long initLayer;
    unsigned long copyKey = kTQNoCopyKey;         // key of the plain channel
    unsigned long dimensionalKey = kTQNoCopyKey;  // key of the dimensional channel
    unsigned long copyFrom = 0;                   // copy arguments, meaningful on clones only
    unsigned long copyTo = 0;
    bool notRegistered;  // true for clones and models built not to register

    // The context this module is registered with (null when it is in no module list).
    TQSystemInfo* registeredContext() const { return registeredIn; }

protected:
    // Appends the module to the context's module list, unless it was built not to register, has
    // no context or is registered already.
    void registerWith(TQSystemInfo* context);
    // Removes the first occurrence of this module from the list it was registered with.
    void unregister();
    // Gives a fresh clone this module's init layer (through setInitLayer) and keys and marks it
    // as never registered.
    void prepareClone(TQInitInterface& clone) const;

    // The models' copy entry points: store a clone of this module in the family's helper of the
    // channel, unless this module's key of that channel is none.
    void storeCopy(TQCopyHelper& helper, unsigned long a, unsigned long b);
    void storeDimensionalCopy(TQCopyHelper& helper, unsigned long a, unsigned long b);
    // The clone a paste reads: the helper's first clone with this module's key; null for none.
    TQInitInterface* findCopy(const TQCopyHelper& helper) const;
    TQInitInterface* findDimensionalCopy(const TQCopyHelper& helper) const;

private:
    TQSystemInfo* registeredIn = nullptr;
};

static_assert(sizeof(unsigned long) == 8, "init layers and copy keys are 64-bit");
