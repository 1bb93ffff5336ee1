// The engine's parameter objects and state blocks as construction and registration leave them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Plugin/params/TQParameterLists.h"
#include "Plugin/state/TQUniClientState.h"
#include "Plugin/state/TQUniClientTables.h"
#include "foundation/TQChunk.h"
#include "foundation/TQFilterTables.h"
#include "foundation/TQPrimeTables.h"
#include "support/FloatBits.h"

namespace {

// Widening a float to double is exact, so comparing with a long double literal pins the stored
// float itself: 1.333333f must read back as 1.3333330154418945.
double widened(float f) { return static_cast<double>(f); }

using tqtest::bitsOf;

// Every call builds a separate state, so what one test writes into its arrays cannot reach another
// test.
std::unique_ptr<TQUniClientState> fresh() { return std::make_unique<TQUniClientState>(); }

}  // namespace

TEST(UniClientState, ConstructionCreatesTheObjectsInDeclarationOrder) {
    auto s = fresh();
    const auto vals = tqValueParams();
    const auto arrs = tqArrayParams();
    // A set drops repeated pointers, so its size of 200 at the end proves that no two positions
    // return the same object.
    std::set<const TQParameterObject*> distinct;
    for (int i = 0; i < kTQParamObjectCount; ++i) {
        const TQParameterObject* o = s->objectAt(i);
        ASSERT_NE(o, nullptr) << i;
        distinct.insert(o);
        EXPECT_EQ(o->type, 1);
        EXPECT_EQ(o->value, nullptr);
        // Construction leaves the owner null even for array parameters; registerParameters
        // attaches it later, as the registration test checks.
        EXPECT_EQ(o->owner, nullptr);
        EXPECT_EQ(o->flags, 1u);
        EXPECT_EQ(o->randomRange, 0.0f);
        EXPECT_EQ(o->label, "");
        // Value parameters come first and array parameters follow, so past kTQValueParamCount the
        // array list is indexed from zero again: position 168 is arrs[0].
        if (i < kTQValueParamCount) {
            EXPECT_EQ(o->index, vals[i].index) << i;
            EXPECT_EQ(o->snapId, vals[i].snapId) << i;
            EXPECT_EQ(o->name, vals[i].name) << i;
        } else {
            // All array objects carry index 0, so the index cannot tell them apart; the snapId and
            // the name are compared instead.
            EXPECT_EQ(o->index, 0) << i;
            EXPECT_EQ(o->snapId, arrs[i - kTQValueParamCount].snapId) << i;
            EXPECT_EQ(o->name, arrs[i - kTQValueParamCount].name) << i;
        }
    }
    EXPECT_EQ(distinct.size(), 200u);
    // Valid positions are 0 to 199; one step outside at either end must give null, not a
    // neighbouring object.
    EXPECT_EQ(s->objectAt(200), nullptr);
    EXPECT_EQ(s->objectAt(-1), nullptr);
    // "Enhance" and "Filters" lie in the first block, after the row of 166.
    EXPECT_EQ(s->objectAt(166), &s->enhanceFilter.enhance);
    EXPECT_EQ(s->objectAt(167)->name, "Filters");
}

TEST(UniClientState, ArrayGroupsAreArrayObjectOwner) {
    auto s = fresh();
    std::map<int, int> sizes;
    for (int j = 0; j < kTQArrayParamCount; ++j) {
        // Objects are numbered across both lists but owners only across the arrays, hence the
        // offset here and the plain j below.
        TQParameterObject* object = s->objectAt(kTQValueParamCount + j);
        auto* owner = s->ownerAt(j);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->kind, 11);
        // The owner's data is the group's array, which lies just before the object.
        const auto* ownerBytes = reinterpret_cast<const char*>(owner);
        // The two have different types, so their addresses are compared as byte pointers.
        const auto* objectBytes = reinterpret_cast<const char*>(object);
        EXPECT_LT(objectBytes, ownerBytes) << j;
        ++sizes[tqArrayParams()[j].count];
    }
    EXPECT_EQ(s->sequencers.lengthRow.owner.data, s->sequencers.lengthRow.data);
    EXPECT_EQ(s->flight.speed.owner.data, s->flight.speed.data);
    // One past the row's 16 floats is exactly the object's address: no padding or extra member may
    // slip in between.
    EXPECT_EQ(static_cast<const void*>(s->sequencers.lengthRow.data + 16),
              static_cast<const void*>(&s->sequencers.lengthRow.object));
    // Array length mapped to number of groups: 19 + 6 + 7 = 32 groups, which with the 168 value
    // parameters makes the 200 objects.
    EXPECT_EQ(sizes, (std::map<int, int>{{1, 19}, {12, 6}, {16, 7}}));
}

TEST(UniClientState, ValueCellsCoverEveryValueParameterOnce) {
    auto s = fresh();
    std::set<const TQParamRecord*> cells;
    for (const auto& p : tqValueParams()) {
        // The lookup key is the parameter's own index, not its position in the list.
        const TQParamRecord* c = s->cell(p.index);
        ASSERT_NE(c, nullptr) << p.index;
        cells.insert(c);
    }
    EXPECT_EQ(cells.size(), 168u);
    // Identifiers without a value cell, several commands among them, give null just as
    // out-of-range ones do, so a caller has to check the result.
    for (int id :
         {95, 228, kCmdDryWetIsolate, kCmdMatrixListClear, kCmdScaleMenu, kCmdWaveformMouse, kCmdPanelClose, -1, 1000})
        EXPECT_EQ(s->cell(id), nullptr) << id;
    EXPECT_EQ(s->cell(0), &s->output.dryWet);
    EXPECT_EQ(s->cell(67), &s->bufferModes.bufferSize);
}

TEST(UniClientState, MoversAndFloatArrays) {
    auto s = fresh();
    int movers = 0, modeOne = 0;
    s->forEachMover([&](TQControlMover& m) {
        ++movers;
        // The comparison adds 1 or 0, so this counts the movers whose mode is 1.
        modeOne += m.mode == 1;
        EXPECT_EQ(m.visibility, 1.0f);
        EXPECT_EQ(m.x, 0.0f);
        EXPECT_EQ(m.y, 0.0f);
        EXPECT_EQ(m.offsetX, 0.0f);
        EXPECT_EQ(m.offsetY, 0.0f);
        EXPECT_TRUE(m.controls.empty());
    });
    EXPECT_EQ(movers, 85);
    EXPECT_EQ(modeOne, 9);
    EXPECT_EQ(s->flight.movers[0].mode, 1);
    EXPECT_EQ(s->flight.movers[1].mode, 0);

    int arrays = 0;
    s->forEachFloatArray([&](TQArray<float>& a) {
        ++arrays;
        EXPECT_EQ(a.data, nullptr);
        EXPECT_EQ(a.size, 0u);
        EXPECT_EQ(a.memoryManager, nullptr);
    });
    EXPECT_EQ(arrays, 66);

    EXPECT_EQ(s->display.xyPixels.width, 168);
    EXPECT_EQ(s->display.xyPixels.height, 166);
    // The size is set before any pixels exist, so a non-zero width does not mean there is a buffer
    // to draw into.
    EXPECT_EQ(s->display.xyPixels.pixels, nullptr);
    EXPECT_EQ(s->display.xyColour.alpha, 0);
}

TEST(UniClientState, ConstantsAsWrittenAndTablesBoundNotCopied) {
    auto s = fresh();
    const float beats[6] = {0.25f, 0.5f, 1.0f, 1.333333f, 2.0f, 4.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->bufferModes.bufferBeats[i], beats[i]);
    EXPECT_EQ(widened(s->bufferModes.bufferBeats[3]), 1.3333330154418945);
    // The constant is deliberately checked as different from the nearest float to 4/3; replacing
    // it with the quotient would change the stored bits.
    EXPECT_NE(bitsOf(s->bufferModes.bufferBeats[3]), bitsOf(4.0f / 3.0f));
    // This is 1.5708 as a float, slightly above pi/2 (about 1.570796), so a library constant would
    // not match.
    EXPECT_EQ(widened(s->reverb.quarterTurn), 1.5707999467849731);
    EXPECT_EQ(s->bufferModes.lastBufferIndex, 5.0f);
    EXPECT_EQ(s->recorder.before, 96.0f);
    EXPECT_EQ(s->recorder.after, 16.0f);
    EXPECT_EQ(s->modMatrix.mixScale, 127.0f);
    EXPECT_EQ(s->flight.randomMargin, 50.0f);
    EXPECT_EQ(s->harvester.unreadCell, 98.0f);
    EXPECT_EQ(s->grainScheduler.dotCount, 630.0f);
    EXPECT_EQ(s->delay.lengths[3], 34.0f);
    EXPECT_EQ(s->delay.feedback[1], 0.727f);
    EXPECT_EQ(s->display.positions[8], 169.0f);
    EXPECT_EQ(s->envLfo.constants[9], 0.05f);

    // These compare addresses, not contents: a copy of a table with equal values would fail.
    EXPECT_EQ(s->transient.bandFrequencies, sPolyvoice1058table);
    EXPECT_EQ(s->grainScheduler.dotPatterns, sdotmatrix17924table);
    EXPECT_EQ(s->display.sweepIndex2, sPolyvoice345table);
    EXPECT_EQ(s->modMatrix.amountTables[1], sPolyvoice5454table);
    // Slots 4 to 7 and slot 9 use the second filter table, the other thirteen the first.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(s->filter.curves[i], (i >= 4 && i < 8) || i == 9 ? get121Filter2() : get121Filter1()) << i;
    EXPECT_EQ(s->reverb.primes7[0], getPrime44100());
    EXPECT_EQ(s->reverb.primes8[3], getPrime4590());

    auto other = fresh();  // a second engine shares the tables
    EXPECT_EQ(other->orbit.layout, s->orbit.layout);
}

TEST(UniClientState, RegistrationAttachesCellsOwnersAndDefaults) {
    auto s = fresh();
    // Dirties one element in each recorder array, including the first and the last, so the zeros
    // below can only come from registration clearing them.
    s->recorder.left[0] = s->recorder.right[kTQRecordLength - 1] = s->recorder.envelope[77] = 3.0f;
    TQParameterLists lists;
    s->registerParameters(lists);
    EXPECT_EQ(s->recorder.left[0], 0.0f);
    EXPECT_EQ(s->recorder.right[kTQRecordLength - 1], 0.0f);
    EXPECT_EQ(s->recorder.envelope[77], 0.0f);

    EXPECT_EQ(lists.all.size(), 200u);
    EXPECT_EQ(lists.snapshots.size(), 158u);
    // The host number and the declaration position differ: host parameter 0 is the object at
    // position 5.
    EXPECT_EQ(lists.hostParameter(0), s->objectAt(5));  // "Dry Wet" is sixth in order
    EXPECT_EQ(lists.hostParameter(0)->isolate, &s->output.dryWetIsolate);
    EXPECT_EQ(s->output.dryWet.value, 1.0f);
    EXPECT_EQ(s->grainParams.destinations[2].value, 0.4349f);  // "Grain Size"
    EXPECT_EQ(s->bufferModes.harvRetrigger.value, 2.0f);
    EXPECT_EQ(lists.getValueBySnapID(92), 0.3899f);  // "DW Env Delay"

    // The owners that were null after construction now point to each array group's own owner.
    for (int j = 0; j < kTQArrayParamCount; ++j)
        EXPECT_EQ(s->objectAt(kTQValueParamCount + j)->owner, s->ownerAt(j)) << j;
    EXPECT_EQ(s->orbit.x.data[3], 1110.0f);
    EXPECT_EQ(s->orbit.y.data[15], 481.7311f);
    EXPECT_EQ(s->orbit.rx.data[0], 300.0f);
    EXPECT_EQ(s->sequencers.valueRow.data[15], 1.0f);
    EXPECT_EQ(s->sequencers.lengthEndBar.data[0], 15.0f);
    EXPECT_EQ(s->flight.speed.data[11], 0.5f);

    int switches = 0;
    for (const TQParameterObject* p : lists.all)
        switches += p->isSwitch();
    EXPECT_EQ(switches, 80);
    // Stops the test on a wrong size, since reading layers[0] of an empty list would be undefined.
    ASSERT_EQ(lists.layers.size(), 1u);
    EXPECT_EQ(lists.layers[0].folder, "Presets");

    // "closeview" starts hidden; a preset record shows or hides the panel's mover.
    EXPECT_EQ(s->sequencers.panelMover.visibility, 0.0f);
    s->sequencers.panelX = 24.0f;
    // Showing comes first because the panel is already hidden: reading 1 and then 0 makes each
    // pass change the visibility.
    for (float v : {1.0f, 0.0f}) {
        // The record is three 4-byte cells, 12 bytes in all, with the value stored last as raw
        // float bits.
        std::vector<uint32_t> cells = {11223344u, 1u, bitsOf(v)};
        TQChunk chunk;
        chunk.setData(cells.data(), cells.size() * 4);
        chunk.setCursor(0);
        // Reading the record also updates the mover: visibility takes the value read and x takes
        // panelX, even when the panel is being hidden.
        EXPECT_EQ(s->sequencers.closeview.owner.read(chunk, false), 1);
        EXPECT_EQ(s->sequencers.panelMover.visibility, v);
        EXPECT_EQ(s->sequencers.panelMover.x, 24.0f);
    }
}
