#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/TQCopyHelper.h"
#include "foundation/TQInitInterface.h"
#include "foundation/TQSystemInfo.h"

namespace {

std::vector<int> g_destroyed;  // ids of destroyed modules, in order

// A small model of the protocol: a row of numbers, registered like every model.
class Row : public TQInitInterface {
public:
    Row(TQSystemInfo* context, int id, std::vector<int> cells, unsigned long layer = 0, bool doNotRegister = false)
        : TQInitInterface(layer, doNotRegister), id(id), cells(std::move(cells)) {
        registerWith(context);
    }
    ~Row() override {
        cells.clear();
        unregister();
        g_destroyed.push_back(id);
    }

    TQInitInterface* createClone() override {
        if (noClone)
            return nullptr;
        // A careless model may build its clone registered: the clone step takes it out again.
        auto* clone = new Row(registeredContext(), id + 100, cells, 0, !cloneRegistered);
        prepareClone(*clone);
        return clone;
    }

    void copy(TQCopyHelper& helper, unsigned long a, unsigned long b) { storeCopy(helper, a, b); }
    void dimensionalCopy(TQCopyHelper& helper, unsigned long a, unsigned long b) { storeDimensionalCopy(helper, a, b); }
    // Writes the clone's cells [copyFrom, copyTo) from cell a on; nothing without a clone.
    bool paste(const TQCopyHelper& helper, unsigned long a) {
        auto* clone = static_cast<Row*>(findCopy(helper));
        if (clone == nullptr)
            return false;
        for (unsigned long k = clone->copyFrom; k < clone->copyTo && a < cells.size(); ++k, ++a)
            cells[a] = clone->cells[k];
        return true;
    }

    int id;
    std::vector<int> cells;
    bool noClone = false;
    bool cloneRegistered = false;
};

class CopyProtocol : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }
    TQSystemInfo context{4, nullptr, nullptr, nullptr};
};

}  // namespace

TEST_F(CopyProtocol, ModelsRegisterInOrderAndLeaveTheListOnDestruction) {
    auto* a = new Row(&context, 1, {});
    Row b(&context, 2, {}, 7);
    auto* c = new Row(&context, 3, {});
    Row quiet(&context, 4, {}, 0, true);
    Row contextless(nullptr, 5, {});
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{a, &b, c}));
    EXPECT_EQ(b.initLayer, 7u);
    EXPECT_EQ(b.copyKey, kTQNoCopyKey);
    EXPECT_EQ(b.dimensionalKey, kTQNoCopyKey);
    EXPECT_FALSE(b.notRegistered);
    EXPECT_TRUE(quiet.notRegistered);

    // A foreign entry and a duplicate: only the first occurrence of the module goes.
    // The duplicate stays behind as an address only (it is never read after the delete).
    context.initModules.push_back(a);
    const auto duplicate = reinterpret_cast<std::uintptr_t>(a);
    delete a;
    ASSERT_EQ(context.initModules.size(), 3u);
    EXPECT_EQ(context.initModules[0], &b);
    EXPECT_EQ(context.initModules[1], c);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(context.initModules[2]), duplicate);
    context.initModules.pop_back();
    delete c;
    EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&b}));
}

TEST_F(CopyProtocol, StoreReplacesTheCloneWithTheSameKeyAndKeepsTheOthers) {
    TQCopyHelper helper;
    Row a(&context, 1, {1, 2, 3, 4});
    Row b(&context, 2, {5, 6, 7, 8});
    a.copyKey = 10;
    b.copyKey = 20;

    a.copy(helper, 0, 2);
    b.copy(helper, 1, 3);
    ASSERT_EQ(helper.clones.size(), 2u);
    a.cells = {9, 9, 9, 9};
    a.copy(helper, 2, 4);  // replaces the first clone, which is destroyed
    EXPECT_EQ(g_destroyed, std::vector<int>{101});
    ASSERT_EQ(helper.clones.size(), 2u);
    auto* first = static_cast<Row*>(helper.clones[0]);
    auto* newest = static_cast<Row*>(helper.clones[1]);
    EXPECT_EQ(first->cells, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(newest->cells, (std::vector<int>{9, 9, 9, 9}));
    EXPECT_EQ(newest->copyFrom, 2u);
    EXPECT_EQ(newest->copyTo, 4u);

    // Each model's paste finds its own clone; pasting twice gives the same result and keeps it.
    Row target(&context, 3, {0, 0, 0, 0});
    target.copyKey = 20;
    ASSERT_TRUE(target.paste(helper, 0));
    EXPECT_EQ(target.cells, (std::vector<int>{6, 7, 0, 0}));
    ASSERT_TRUE(target.paste(helper, 0));
    EXPECT_EQ(target.cells, (std::vector<int>{6, 7, 0, 0}));
    EXPECT_EQ(helper.clones.size(), 2u);
    target.copyKey = 30;
    EXPECT_FALSE(target.paste(helper, 0));
}

TEST_F(CopyProtocol, KeyNoneAndEmptyListsLeaveEverythingAlone) {
    TQCopyHelper helper;
    Row a(&context, 1, {1, 2});
    a.copy(helper, 0, 1);
    a.dimensionalCopy(helper, 0, 1);
    EXPECT_TRUE(helper.clones.empty());

    Row target(&context, 2, {3, 4});
    target.copyKey = 5;
    EXPECT_FALSE(target.paste(helper, 0));
    EXPECT_EQ(target.cells, (std::vector<int>{3, 4}));
}

TEST_F(CopyProtocol, ClonesAreNeverRegisteredAndCarryLayerAndKeys) {
    {
        TQCopyHelper helper;
        Row a(&context, 1, {1}, 3);
        a.copyKey = 4;
        a.dimensionalKey = 6;
        a.dimensionalCopy(helper, 1, 2);
        ASSERT_EQ(helper.clones.size(), 1u);
        TQInitInterface* clone = helper.clones[0];
        EXPECT_TRUE(clone->notRegistered);
        EXPECT_EQ(clone->initLayer, 3u);
        EXPECT_EQ(clone->copyKey, 4u);
        EXPECT_EQ(clone->dimensionalKey, 6u);
        EXPECT_EQ(helper.findDimensional(6), clone);
        EXPECT_EQ(helper.findCopy(4), clone);
        EXPECT_EQ(helper.findDimensional(4), nullptr);
        EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&a}));

        // Replacing it leaves the module list as it is, also for a clone built registered.
        a.cloneRegistered = true;
        a.dimensionalCopy(helper, 0, 0);
        ASSERT_EQ(helper.clones.size(), 1u);
        EXPECT_TRUE(helper.clones[0]->notRegistered);
        EXPECT_EQ(g_destroyed, std::vector<int>{101});
        EXPECT_EQ(context.initModules, (std::vector<TQInitInterface*>{&a}));
    }
    // The model left the list; the helper then destroyed its clone.
    EXPECT_EQ(g_destroyed, (std::vector<int>{101, 1, 101}));
    EXPECT_TRUE(context.initModules.empty());
}

TEST_F(CopyProtocol, ChannelsAreIndependentAndCopyWithoutACloneStoresNothing) {
    TQCopyHelper plain;
    TQCopyHelper dimensional;
    Row a(&context, 1, {1, 2});
    a.copyKey = 1;
    a.dimensionalKey = 1;
    a.copy(plain, 0, 1);
    a.dimensionalCopy(dimensional, 0, 2);
    ASSERT_EQ(plain.clones.size(), 1u);
    ASSERT_EQ(dimensional.clones.size(), 1u);
    EXPECT_EQ(dimensional.clones[0]->copyTo, 2u);

    // A model that gives no clone: the old clone of its key is gone and nothing is written to.
    a.noClone = true;
    a.copy(plain, 5, 6);
    EXPECT_TRUE(plain.clones.empty());
    EXPECT_EQ(dimensional.clones.size(), 1u);
    plain.doCopy(nullptr, 0, 0);
    EXPECT_TRUE(plain.clones.empty());
}

TEST_F(CopyProtocol, HelperDestroysItsClonesFrontToBackSkippingNull) {
    {
        TQCopyHelper helper;
        helper.clones.push_back(new Row(nullptr, 7, {}, 0, true));
        helper.clones.push_back(nullptr);
        helper.clones.push_back(new Row(nullptr, 8, {}, 0, true));
        Row a(&context, 9, {});
        a.copyKey = 3;
        a.copy(helper, 0, 0);  // walks past the null entry
        EXPECT_EQ(helper.clones.size(), 4u);
        EXPECT_EQ(g_destroyed, std::vector<int>{});
        g_destroyed.clear();
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{9, 7, 8, 109}));
}
