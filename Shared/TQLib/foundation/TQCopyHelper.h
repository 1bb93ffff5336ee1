#pragma once
// Clipboard of the copy and paste protocol: clones of models, at most one per key, owned by the
// helper. Each model family has one helper per channel (plain and dimensional); copying stores a
// clone of the model with the two copy arguments, pasting looks the clone up by the model's key.
// GUI thread only.
#include <vector>

class TQInitInterface;

class TQCopyHelper {
public:
    TQCopyHelper() = default;
    TQCopyHelper(const TQCopyHelper&) = delete;
    TQCopyHelper& operator=(const TQCopyHelper&) = delete;
    virtual ~TQCopyHelper();  // deletes the clones it holds, front to back

    // Plain channel, keyed by copyKey: destroys the clone with the object's key, then appends a
    // fresh clone of the object carrying a and b as its copy arguments. Nothing is stored when the
    // object gives no clone. Callers skip the call when their key is none.
    void doCopy(TQInitInterface* object, unsigned long a, unsigned long b);
    // The same keyed by dimensionalKey.
    void doDimensionalCopy(TQInitInterface* object, unsigned long a, unsigned long b);

    // First clone whose copyKey (or dimensionalKey) is key; null when there is none.
    TQInitInterface* findCopy(unsigned long key) const;
    TQInitInterface* findDimensional(unsigned long key) const;

    std::vector<TQInitInterface*> clones;

private:
    void store(TQInitInterface* object, unsigned long a, unsigned long b, bool dimensional);
};
