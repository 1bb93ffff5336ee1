/*
 * Handles doubly linked lists that have no list object: callers hold the first item, and functions
 * that can change the head return the new one, which the caller must store. The timed functions
 * expect positions to rise from the head, an order insertTimedItem maintains. An item's link
 * refers to another item; copyList redirects it to the copies, and both rotations require it
 * between the first two items.
 */
#include "foundation/TQLinkedItem.h"

#include <algorithm>

namespace {
// Unchecked cast: a list passed to the timed functions must consist of TQTimedItem objects
// throughout.
TQTimedItem* nextTimed(TQLinkedItem* item) { return static_cast<TQTimedItem*>(item->next); }
}  // namespace

TQLinkedItem* TQLinkedItem::clone() { return new TQLinkedItem(*this); }

TQTimedItem* TQTimedItem::clone() { return new TQTimedItem(*this); }

void insertAfter(TQLinkedItem* item, TQLinkedItem* newItem) {
    if (!item || !newItem)
        return;
    // The new item's own links are overwritten, so it must not still sit in a list. They are set
    // first, while item->next still names the old successor.
    newItem->next = item->next;
    newItem->prev = item;
    if (item->next)
        item->next->prev = newItem;
    item->next = newItem;
}

TQLinkedItem* insertBefore(TQLinkedItem* item, TQLinkedItem* newItem) {
    // With either argument null nothing is inserted, and the head of item's own list comes back.
    if (!item || !newItem)
        return getFirst(item);
    newItem->next = item;
    newItem->prev = item->prev;
    if (item->prev)
        item->prev->next = newItem;
    item->prev = newItem;
    return getFirst(newItem);
}

TQLinkedItem* getFirst(TQLinkedItem* item) {
    if (!item)
        return nullptr;
    while (item->prev)
        item = item->prev;
    return item;
}

TQLinkedItem* getLast(TQLinkedItem* item) {
    if (!item)
        return nullptr;
    while (item->next)
        item = item->next;
    return item;
}

void deleteList(TQLinkedItem* item) {
    if (!item)
        return;
    if (item->prev)
        item->prev->next = nullptr;  // no dangling link in the part that stays
    while (item) {
        TQLinkedItem* n = item->next;
        delete item;
        item = n;
    }
}

TQLinkedItem* removeItem(TQLinkedItem* item) {
    if (!item)
        return nullptr;
    TQLinkedItem* p = item->prev;
    TQLinkedItem* n = item->next;
    if (p)
        p->next = n;
    if (n)
        n->prev = p;
    // Without a predecessor the successor is the new head, or null when the list is now empty. The
    // removed item keeps its old next and prev, so walking from it would still enter the list.
    return p ? getFirst(p) : n;
}

TQLinkedItem* deleteItem(TQLinkedItem* item) {
    TQLinkedItem* first = removeItem(item);
    delete item;
    return first;
}

unsigned getNumItems(TQLinkedItem* first) {
    unsigned n = 0;
    for (; first; first = first->next)
        ++n;
    return n;
}

// An item that is not found yields the list's length, an index for which getItemByCount returns
// null; copyList builds on this pair.
unsigned getItemIndex(TQLinkedItem* first, TQLinkedItem* item) {
    unsigned n = 0;
    for (; first && first != item; first = first->next)
        ++n;
    return n;
}

TQLinkedItem* getItemByCount(TQLinkedItem* first, unsigned n) {
    while (first && n > 0) {
        first = first->next;
        --n;
    }
    return first;
}

TQTimedItem* insertTimedItem(TQTimedItem* first, TQTimedItem* newItem) {
    if (!newItem)
        return first;
    if (!first)
        return newItem;
    TQTimedItem* item = first;
    while (true) {
        // Strictly greater, so an item goes behind those with the same position: 2 inserted into
        // 1, 2, 3 lands just before 3.
        if (item->position > newItem->position) {
            insertBefore(item, newItem);
            return item == first ? newItem : first;
        }
        if (!item->next)
            break;
        item = nextTimed(item);
    }
    insertAfter(item, newItem);
    return first;
}

TQTimedItem* getItemAfterPos(TQTimedItem* first, double pos) {
    // A position equal to pos counts as a match. The first match in list order is the earliest one
    // only while the list is sorted.
    for (TQTimedItem* i = first; i; i = nextTimed(i))
        if (i->position >= pos)
            return i;
    return nullptr;
}

TQTimedItem* getItemAtPos(TQTimedItem* first, double pos) {
    for (TQTimedItem* i = first; i; i = nextTimed(i))
        if (i->position == pos)
            return i;
    return nullptr;
}

TQTimedItem* getItemAfterPosBeforePos(TQTimedItem* first, double from, double to) {
    TQTimedItem* i = getItemAfterPos(first, from);
    // The range is half open: from 1 to 2 accepts 1.0 and 1.5 but not 2.0. Only the first
    // candidate is tested against the end.
    return (i && i->position < to) ? i : nullptr;
}

TQTimedItem* getItemsBetweenPos(TQTimedItem* first, double from, double to) {
    TQTimedItem* src = getItemAfterPosBeforePos(first, from, to);
    if (!src)
        return nullptr;
    TQTimedItem* head = src->clone();
    TQLinkedItem* tail = head;
    for (TQTimedItem* i = nextTimed(src); i; i = nextTimed(i)) {
        if (i->position < to) {
            TQTimedItem* c = i->clone();
            // insertAfter passes tail->next on to the new item, so this relies on clones starting
            // without neighbours. Links are not redirected here as they are in copyList.
            insertAfter(tail, c);
            tail = c;
        }
    }
    return head;
}

void shiftPosition(TQTimedItem* first, double delta, bool allowNegative) {
    for (TQTimedItem* i = first; i; i = nextTimed(i)) {
        i->position += delta;
        // Clamping can bring several items together at 0: positions 1, 2, 5 shifted by -3 become
        // 0, 0, 2.
        if (!allowNegative && i->position < 0.0)
            i->position = 0.0;
    }
}

namespace {
// Both rotations act only on a list whose second item links back to its first.
bool isLinkedPair(TQTimedItem* first) {
    if (!first || first->prev || !first->next)
        return false;
    return nextTimed(first)->link == first;
}
}  // namespace

TQTimedItem* doLeftShift(TQTimedItem* first, double amount) {
    if (!isLinkedPair(first))
        return first;
    TQTimedItem* second = nextTimed(first);
    const double p0 = first->position;
    // A lone pair keeps its list order and only changes positions: 0 and 3 with amount 4 become 1
    // and 4.
    if (!second->next && p0 <= 0.0) {
        first->position = p0 + amount - second->position;
        second->position = amount;
        return first;
    }
    // The first two items wrap round to the end as a pair: 0, 1, 2, 3 with amount 4 becomes 1, 2,
    // 3, 4, where the old pair now holds 3 and 4. The third item is the new head, so the caller's
    // old pointer no longer is.
    if (second->next && p0 == 0.0) {
        const double d = second->position;
        first->position = -d;
        for (TQTimedItem* i = second; i; i = nextTimed(i))
            i->position -= d;
        first->position += amount - second->position;
        second->position = amount;
        TQTimedItem* third = nextTimed(second);
        TQLinkedItem* last = getLast(third);
        last->next = first;
        first->prev = last;
        third->prev = nullptr;
        second->next = nullptr;
        return third;
    }
    // Nothing wraps yet: all items move left by at most 1, and by less when the first would pass
    // 0. Positions 0.5 and 2 become 0 and 1.5.
    const double m = std::min(1.0, p0);
    for (TQTimedItem* i = first; i; i = nextTimed(i))
        i->position = std::max(0.0, i->position - m);
    return first;
}

TQTimedItem* doRightShift(TQTimedItem* first, double amount) {
    if (!isLinkedPair(first))
        return first;
    TQTimedItem* last = static_cast<TQTimedItem*>(getLast(first));
    const unsigned n = getNumItems(first);
    const double pl = last->position;
    const double r = std::min(amount - pl, 1.0);
    // Undoes the pair case of doLeftShift: 1 and 4 with amount 4 become 0 and 3.
    if (pl == amount && n == 2) {
        last->position = pl - first->position;
        first->position = 0.0;
        return first;
    }
    // The last two items wrap to the front: 1, 2, 3, 4 with amount 4 becomes 0, 1, 2, 3. The shift
    // q is 1 here, and the two wrapped items then get their final positions directly.
    if (pl == amount && n >= 3) {
        TQTimedItem* beforeLast = static_cast<TQTimedItem*>(last->prev);
        const double q = amount - beforeLast->position;
        for (TQTimedItem* i = first; i; i = nextTimed(i))
            i->position += q;
        last->position = q;
        beforeLast->position = 0.0;
        // With at least three items this predecessor exists; it must be read before
        // beforeLast->prev is cleared.
        TQLinkedItem* newLast = beforeLast->prev;
        newLast->next = nullptr;
        beforeLast->prev = nullptr;
        last->next = first;
        first->prev = last;
        return beforeLast;
    }
    // The step is at most 1 and stops the last item at amount: a last position of 3.5 with amount
    // 4 moves everything by 0.5.
    for (TQTimedItem* i = first; i; i = nextTimed(i))
        i->position = std::max(0.0, i->position + r);
    return first;
}

void walkthrough(TQTimedItem* first, void (*visit)(TQTimedItem*, void*), void* user) {
    if (!visit)
        return;
    for (TQTimedItem* i = first; i;) {
        // The successor is read after the callback, so visit must not delete the item it is given;
        // an item it inserts directly behind is visited too.
        visit(i, user);
        i = nextTimed(i);
    }
}

TQTimedItem* copyList(TQTimedItem* first) {
    if (!first)
        return nullptr;
    TQTimedItem* head = first->clone();
    TQLinkedItem* tail = head;
    for (TQTimedItem* i = nextTimed(first); i; i = nextTimed(i)) {
        TQTimedItem* c = i->clone();
        tail->next = c;
        c->prev = tail;
        tail = c;
    }
    // A second pass is needed because a link may point forward to an item that had no copy during
    // the first.
    TQTimedItem* c = head;
    for (TQTimedItem* i = first; i; i = nextTimed(i), c = nextTimed(c)) {
        if (!i->link)
            continue;
        // The target's index, or the list's length when it is not in the list.
        const unsigned idx = getItemIndex(first, i->link);
        // A target outside the list becomes null, so the copy does not point at foreign items; a
        // link to the item at index 2 becomes one to the copy at index 2.
        c->link = static_cast<TQTimedItem*>(getItemByCount(head, idx));
    }
    return head;
}

void quantizeItem(TQTimedItem*, TQSyncTypes) {}
void quantize(TQTimedItem*, TQSyncTypes) {}
void checkAndDump(TQTimedItem*) {}
