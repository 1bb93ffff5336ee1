/*
 * Stores and looks up clones by a linear search over one vector. Both copy entry points run
 * through store and differ only in which key field keyOf picks; the two find functions compare
 * those same fields. A pointer returned by a find goes stale once a copy with an equal key, or the
 * destructor, deletes that clone.
 */
#include "foundation/TQCopyHelper.h"

#include <new>
#include <stdexcept>

#include "foundation/TQInitInterface.h"

namespace {
unsigned long keyOf(const TQInitInterface* c, bool dimensional) { return dimensional ? c->dimensionalKey : c->copyKey; }
}  // namespace

TQCopyHelper::~TQCopyHelper() {
    for (TQInitInterface* c : clones)
        delete c;
    clones.clear();
}

void TQCopyHelper::doCopy(TQInitInterface* object, unsigned long a, unsigned long b) { store(object, a, b, false); }

void TQCopyHelper::doDimensionalCopy(TQInitInterface* object, unsigned long a, unsigned long b) {
    store(object, a, b, true);
}

void TQCopyHelper::store(TQInitInterface* object, unsigned long a, unsigned long b, bool dimensional) {
    if (object == nullptr)
        return;
    // Room for the new entry first, so that the append below cannot fail once the clone exists.
    try {
        clones.reserve(clones.size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    // Only the key of the chosen channel is compared, so a plain copy replaces by copyKey even if
    // the dimensional keys differ.
    const unsigned long key = keyOf(object, dimensional);
    for (auto it = clones.begin(); it != clones.end(); ++it) {
        if (*it != nullptr && keyOf(*it, dimensional) == key) {
            TQInitInterface* old = *it;
            clones.erase(it);
            delete old;
            break;
        }
    }
    // The old entry is already gone here, so a null clone leaves the key without an entry.
    TQInitInterface* clone = object->createClone();
    if (clone == nullptr)
        return;
    clone->copyFrom = a;
    clone->copyTo = b;
    clones.push_back(clone);
}

TQInitInterface* TQCopyHelper::findCopy(unsigned long key) const {
    for (TQInitInterface* c : clones)
        if (c != nullptr && c->copyKey == key)
            return c;
    return nullptr;
}

TQInitInterface* TQCopyHelper::findDimensional(unsigned long key) const {
    for (TQInitInterface* c : clones)
        if (c != nullptr && c->dimensionalKey == key)
            return c;
    return nullptr;
}
