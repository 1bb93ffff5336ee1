#pragma once
// Intrusive doubly linked list of polymorphic items, and its time-ordered form. A list is known
// by its first item; functions that may change the first item return the new one. Every function
// accepts null where a list is expected.
#include "foundation/TQSync.h"

class TQLinkedItem {
public:
    TQLinkedItem() = default;
    virtual ~TQLinkedItem() = default;
    // A new item of the same kind with the same content; its prev and next are null.
    virtual TQLinkedItem* clone();

    TQLinkedItem* prev = nullptr;
    TQLinkedItem* next = nullptr;

protected:
    TQLinkedItem(const TQLinkedItem&) : prev(nullptr), next(nullptr) {}
    TQLinkedItem& operator=(const TQLinkedItem&) = delete;
};

class TQTimedItem : public TQLinkedItem {
public:
    TQTimedItem() = default;
    explicit TQTimedItem(double pos) : position(pos) {}
    // Keeps position and link; lists of clones remap their links themselves.
    TQTimedItem* clone() override;

    double position = 0.0;        // in beats
    TQTimedItem* link = nullptr;  // another item of the same list, or null

protected:
    TQTimedItem(const TQTimedItem& o) : TQLinkedItem(o), position(o.position), link(o.link) {}
};

void insertAfter(TQLinkedItem* item, TQLinkedItem* newItem);
TQLinkedItem* insertBefore(TQLinkedItem* item, TQLinkedItem* newItem);
TQLinkedItem* getFirst(TQLinkedItem* item);
TQLinkedItem* getLast(TQLinkedItem* item);
// Deletes item and every item after it; the item before it becomes the last.
void deleteList(TQLinkedItem* item);
TQLinkedItem* deleteItem(TQLinkedItem* item);
TQLinkedItem* removeItem(TQLinkedItem* item);
unsigned getNumItems(TQLinkedItem* first);
unsigned getItemIndex(TQLinkedItem* first, TQLinkedItem* item);
TQLinkedItem* getItemByCount(TQLinkedItem* first, unsigned n);

TQTimedItem* insertTimedItem(TQTimedItem* first, TQTimedItem* newItem);
TQTimedItem* getItemAfterPos(TQTimedItem* first, double pos);
TQTimedItem* getItemAtPos(TQTimedItem* first, double pos);
TQTimedItem* getItemAfterPosBeforePos(TQTimedItem* first, double from, double to);
TQTimedItem* getItemsBetweenPos(TQTimedItem* first, double from, double to);
void shiftPosition(TQTimedItem* first, double delta, bool allowNegative);
TQTimedItem* doLeftShift(TQTimedItem* first, double amount);
TQTimedItem* doRightShift(TQTimedItem* first, double amount);
void walkthrough(TQTimedItem* first, void (*visit)(TQTimedItem*, void*), void* user);
TQTimedItem* copyList(TQTimedItem* first);
void quantizeItem(TQTimedItem* item, TQSyncTypes type);
void quantize(TQTimedItem* first, TQSyncTypes type);
void checkAndDump(TQTimedItem* first);
