/*
 * Tests the doubly linked list functions and their timed variants, which keep a position and an
 * optional link to another item. makeList builds a list whose ids follow the order of creation,
 * and the helpers turn a list back into ids or positions, so a result shows both where items went
 * and which ones they are. Functions that can change the head return the new first item, and the
 * tests carry on with that value. Live items are counted in gAlive, which exposes leaks.
 */
#include "foundation/TQLinkedItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int gAlive = 0;

// A timed item with an id, counting live instances so that deletions show.
class Item : public TQTimedItem {
public:
    Item(double pos, int i) : TQTimedItem(pos), id(i) { ++gAlive; }
    // Copies count as live items too, so a list copied by the library and not deleted shows in
    // gAlive.
    Item(const Item& o) : TQTimedItem(o), id(o.id) { ++gAlive; }
    ~Item() override { --gAlive; }
    // Cloning as Item keeps the id, and the casts to Item in the helpers are valid on copied lists
    // only because of this.
    Item* clone() override { return new Item(*this); }
    int id;
};

// Builds a well-formed list with ids 0, 1, 2, ...
TQTimedItem* makeList(const std::vector<double>& positions) {
    // Items are appended in the order given, without sorting, so callers pass ascending positions
    // when a test needs them. No positions give a null list.
    TQTimedItem* first = nullptr;
    TQLinkedItem* last = nullptr;
    int id = 0;
    for (double p : positions) {
        Item* it = new Item(p, id++);
        if (!first)
            first = it;
        else
            insertAfter(last, it);
        last = it;
    }
    return first;
}

std::vector<double> positionsOf(TQLinkedItem* first) {
    std::vector<double> out;
    for (auto* i = first; i; i = i->next)
        out.push_back(static_cast<TQTimedItem*>(i)->position);
    return out;
}

std::vector<int> idsOf(TQLinkedItem* first) {
    std::vector<int> out;
    for (auto* i = first; i; i = i->next)
        out.push_back(static_cast<Item*>(i)->id);
    return out;
}

// Every prev pointer mirrors the next pointers, and the first has no prev.
void expectWellFormed(TQLinkedItem* first) {
    // A failed ASSERT leaves this helper only, not the calling test.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->prev, nullptr);
    for (auto* i = first; i->next; i = i->next)
        EXPECT_EQ(i->next->prev, i);
}

// n must be below the number of items, because the result is used without a null check.
int idAt(TQLinkedItem* first, unsigned n) { return static_cast<Item*>(getItemByCount(first, n))->id; }

}  // namespace

TEST(TQLinkedItem, LinkingCountingAndIndexing) {
    TQTimedItem* first = makeList({0, 1, 2});
    TQLinkedItem* mid = getItemByCount(first, 1);
    EXPECT_EQ(getItemByCount(first, 0), first);
    EXPECT_EQ(getItemByCount(first, getNumItems(first)), nullptr);
    EXPECT_EQ(getFirst(mid), first);
    EXPECT_EQ(idAt(first, 2), static_cast<Item*>(getLast(mid))->id);
    EXPECT_EQ(getItemIndex(first, mid), 1u);
    Item stranger(9, 9);
    // An item that is not in the list gives the number of items, one past the last valid index.
    EXPECT_EQ(getItemIndex(first, &stranger), 3u);

    // insertBefore the first item returns the new first; insertAfter joins both neighbours.
    TQLinkedItem* head = insertBefore(first, new Item(0, 10));
    insertAfter(mid, new Item(0, 11));
    expectWellFormed(head);
    EXPECT_EQ(idsOf(head), (std::vector<int>{10, 0, 1, 11, 2}));

    // removeItem keeps the removed item's own links; deleteItem frees it.
    TQLinkedItem* removed = getItemByCount(head, 0);
    head = removeItem(removed);
    // The removed item still points into the list but no longer belongs to it, so the caller has
    // to delete it.
    EXPECT_EQ(removed->next, first);
    delete removed;
    expectWellFormed(head);
    // With id 10 gone the list is 0, 1, 11, 2, so index 2 is the item with id 11.
    head = deleteItem(getItemByCount(head, 2));
    EXPECT_EQ(idsOf(head), (std::vector<int>{0, 1, 2}));

    // deleteList from the middle deletes the tail and leaves a well-formed head.
    deleteList(getItemByCount(head, 1));
    EXPECT_EQ(idsOf(head), (std::vector<int>{0}));
    EXPECT_EQ(gAlive, 2);  // the head and the stack item
    // Deleting the only item leaves no list, so the new first is null.
    EXPECT_EQ(deleteItem(head), nullptr);

    // Null lists.
    EXPECT_EQ(getNumItems(nullptr), 0u);
    EXPECT_EQ(getFirst(nullptr), nullptr);
    EXPECT_EQ(getItemByCount(nullptr, 0), nullptr);
    deleteList(nullptr);
    insertAfter(nullptr, nullptr);
}

TEST(TQTimedItem, SortedInsertion) {
    TQTimedItem* first = makeList({1.0, 2.0, 3.0});
    // On equal positions the new item goes behind the existing one: id 10 lands after id 1, both
    // at 2.0.
    first = insertTimedItem(first, new Item(2.0, 10));
    first = insertTimedItem(first, new Item(9.0, 11));
    EXPECT_EQ(idsOf(first), (std::vector<int>{0, 1, 10, 2, 11}));
    Item* early = new Item(0.5, 12);
    // An item earlier than all others becomes the head, so the return value must replace the old
    // first pointer.
    EXPECT_EQ(insertTimedItem(first, early), early);
    expectWellFormed(early);
    EXPECT_EQ(positionsOf(early), (std::vector<double>{0.5, 1, 2, 2, 3, 9}));
    deleteList(early);

    Item* only = new Item(4.0, 0);
    EXPECT_EQ(insertTimedItem(nullptr, only), only);
    deleteList(only);
    EXPECT_EQ(gAlive, 0);
}

TEST(TQTimedItem, SearchByPosition) {
    TQTimedItem* first = makeList({0.5, 2.0, 2.0, 3.5});
    struct Case {
        double from, to;
        // The start is inclusive and the end exclusive: from 1.0 to 2.0 finds nothing between,
        // although the search without an end finds id 1 at 2.0. Of the two items at 2.0 the first
        // one is returned.
        int after, at, between;
    };  // ids, -1 for none
    const Case cases[] = {
        {0.5, 1.0, 0, 0, 0}, {1.0, 2.0, 1, -1, -1}, {2.0, 2.5, 1, 1, 1}, {3.0, 9.0, 3, -1, 3}, {4.0, 9.0, -1, -1, -1},
    };
    auto id = [](TQTimedItem* i) { return i ? static_cast<Item*>(i)->id : -1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(id(getItemAfterPos(first, c.from)), c.after);
        EXPECT_EQ(id(getItemAtPos(first, c.from)), c.at);
        EXPECT_EQ(id(getItemAfterPosBeforePos(first, c.from, c.to)), c.between);
    }
    deleteList(first);
}

TEST(TQTimedItem, RangeCopyShiftAndWalk) {
    TQTimedItem* first = makeList({0.5, 1.0, 1.5, 2.0, 3.0});
    // The result is a list of clones that the caller must delete. The item at 2.0 is left out
    // because the end is exclusive.
    TQTimedItem* range = getItemsBetweenPos(first, 1.0, 2.0);
    expectWellFormed(range);
    EXPECT_EQ(idsOf(range), (std::vector<int>{1, 2}));
    EXPECT_NE(range, getItemByCount(first, 1));
    EXPECT_EQ(getItemsBetweenPos(first, 2.5, 3.0), nullptr);
    deleteList(range);

    double sum = 0;
    walkthrough(first, [](TQTimedItem* i, void* u) { *static_cast<double*>(u) += i->position; }, &sum);
    EXPECT_EQ(sum, 8.0);
    deleteList(first);

    first = makeList({1, 7});
    // With false, positions stop at zero: 1 - 5 becomes 0, while 7 - 5 is 2. With true the first
    // one goes to -4, as checked below.
    shiftPosition(first, -5.0, false);
    EXPECT_EQ(positionsOf(first), (std::vector<double>{0, 2}));
    deleteList(first);
    first = makeList({1, 7});
    shiftPosition(first, -5.0, true);
    EXPECT_EQ(positionsOf(first), (std::vector<double>{-4, 2}));
    deleteList(first);
    EXPECT_EQ(gAlive, 0);
}

TEST(TQTimedItem, CopyListRemapsLinks) {
    TQTimedItem* first = makeList({0, 1, 2});
    Item outside(5, 99);
    auto* a = getItemByCount(first, 0);
    auto* b = static_cast<TQTimedItem*>(getItemByCount(first, 1));
    auto* c = static_cast<TQTimedItem*>(getItemByCount(first, 2));
    // One link stays inside the list and one leads out of it. In the copy the inner link must
    // point to the copied item, and the outer one must become null instead of pointing at a
    // foreign item.
    b->link = static_cast<TQTimedItem*>(a);
    c->link = &outside;
    TQTimedItem* copy = copyList(first);
    expectWellFormed(copy);
    EXPECT_EQ(idsOf(copy), (std::vector<int>{0, 1, 2}));
    auto* cb = static_cast<TQTimedItem*>(getItemByCount(copy, 1));
    auto* cc = static_cast<TQTimedItem*>(getItemByCount(copy, 2));
    EXPECT_EQ(cb->link, copy);
    EXPECT_EQ(cc->link, nullptr);
    EXPECT_EQ(copy->link, nullptr);
    deleteList(copy);
    deleteList(first);
}

TEST(TQTimedItem, Rotations) {
    struct Case {
        const char* what;
        bool left;
        std::vector<double> positions;
        // When set, the second item links back to the first; without such a link the shifts leave
        // the list as it is.
        bool linked;
        double amount;
        std::vector<double> expectPositions;
        std::vector<int> expectIds;
    };
    // Left with amount 2 on {0, 1, 3, 4}: the front pair moves behind the others and now ends at
    // 2, giving 1 and 2, while the rest go down by one to 2 and 3. Right with amount 4 is the
    // reverse: the last pair moves to the front at 0 and 1, and the others go up by one. Without a
    // rotation the items move together by at most one, except that two items at zero jump so that
    // the second ends at the amount, 1.5 + 2.5 = 4.
    const Case cases[] = {
        {"left, unlinked list unchanged", true, {0, 1, 3}, false, 2, {0, 1, 3}, {0, 1, 2}},
        {"left, two items at zero", true, {0, 1.5}, true, 4, {2.5, 4}, {0, 1}},
        {"left, rotate pair to the end", true, {0, 1, 3, 4}, true, 2, {2, 3, 1, 2}, {2, 3, 0, 1}},
        {"left, shift by the first position", true, {0.5, 2}, true, 4, {0, 1.5}, {0, 1}},
        {"left, shift by at most one", true, {3, 5, 6}, true, 4, {2, 4, 5}, {0, 1, 2}},
        {"right, unlinked list unchanged", false, {0, 1}, false, 1, {0, 1}, {0, 1}},
        {"right, two items ending at amount", false, {1, 4}, true, 4, {0, 3}, {0, 1}},
        {"right, rotate pair to the front", false, {0, 1, 3, 4}, true, 4, {0, 1, 1, 2}, {2, 3, 0, 1}},
        {"right, shift by at most one", false, {0, 1}, true, 3, {1, 2}, {0, 1}},
        {"right, negative shift limited", false, {0, 1}, true, 0.5, {0, 0.5}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQTimedItem* first = makeList(c.positions);
        if (c.linked)
            static_cast<TQTimedItem*>(first->next)->link = first;
        // A rotation changes the head, so first may now sit in the middle of the list; only res
        // may be walked and deleted.
        TQTimedItem* res = c.left ? doLeftShift(first, c.amount) : doRightShift(first, c.amount);
        expectWellFormed(res);
        EXPECT_EQ(getLast(res)->next, nullptr);
        EXPECT_EQ(positionsOf(res), c.expectPositions);
        EXPECT_EQ(idsOf(res), c.expectIds);
        deleteList(res);
    }
    // Rotations relink the existing items, so deleting each result must bring the count back to
    // zero.
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(doLeftShift(nullptr, 1), nullptr);
    EXPECT_EQ(doRightShift(nullptr, 1), nullptr);
}
