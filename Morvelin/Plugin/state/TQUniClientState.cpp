/*
 * Builds the parameter state in two steps and owns the recording memory. The constructor gives the
 * parameter objects their identity and binds the constant tables; registerParameters then connects
 * the objects to their cells and owners, writes the defaults and fills the parameter lists. Both
 * steps walk the parameter tables by position, so the table rows, the object order and the macro
 * list of array groups must stay in the same order. The closeview callback ties a change of that
 * array to the position and visibility of its panel.
 */
#include "Plugin/state/TQUniClientState.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "Plugin/params/TQParamHandling.h"
#include "Plugin/state/TQUniClientTables.h"
#include "foundation/TQFilterTables.h"
#include "foundation/TQPrimeTables.h"

namespace {

// A view of one array parameter group, whatever its N.
struct ArrayGroupRef {
    float* data = nullptr;
    int count = 0;
    TQParameterObject* object = nullptr;
    TQChunkableClass* owner = nullptr;
};

// Drops N from the type so that groups of different sizes can be handled in one loop. The pointers
// lead into the state itself and own nothing.
template <int N>
ArrayGroupRef refOf(TQArrayParam<N>& g) {
    return {g.data, N, &g.object, &g.owner};
}

}  // namespace

// The array groups in registration order.
// clang-format off
#define TQ_ARRAY_GROUPS(X)                                                                             \
    X(recorder.page) X(recorder.recB) X(sequencers.trigrand) X(sequencers.sclock) X(sequencers.seqClk) \
    X(sequencers.lengthEndBar) X(sequencers.lengthRow) X(sequencers.lengthDragOffset)                  \
    X(sequencers.valueEndBar) X(sequencers.valueRow) X(sequencers.valueDragOffset) X(sequencers.flip)  \
    X(sequencers.closeview) X(sequencers.triggerPattern) X(orbit.orbons) X(orbit.x) X(orbit.maxx)      \
    X(orbit.y) X(orbit.rx) X(orbit.ry) X(flight.x) X(flight.y) X(flight.path) X(flight.flightState)    \
    X(flight.select) X(flight.speed) X(modMatrix.modassign3) X(modMatrix.modassign2)                   \
    X(modMatrix.modassign1) X(modMatrix.assign) X(modMatrix.modPageState) X(display.unreadMemory)
// clang-format on

static ArrayGroupRef arrayGroup(TQUniClientState& s, int i) {
    // Each expanded case compares k with i and then raises it, so 0 selects recorder.page and 1
    // recorder.recB. An index beyond the list ends in a reference full of null pointers, which
    // callers must rule out before using it.
    int k = 0;
#define TQ_CASE(member) \
    if (k++ == i)       \
        return refOf(s.member);
    TQ_ARRAY_GROUPS(TQ_CASE)
#undef TQ_CASE
    return {};
}

TQRecorderBlock::TQRecorderBlock() {
    // One allocation serves left, right and envelope, so they succeed or fail together.
    float* block = TQAlocAlignedFloatZeroed(3ul * kTQRecordLength);
    if (!block)
        throw std::bad_alloc();
    take(block);
}

// Only left is freed, because it is the start of the block that the other two point into.
TQRecorderBlock::~TQRecorderBlock() { TQDeAlocAligned(left); }

// Right starts 1,920,000 floats after left, and envelope 3,840,000 after it.
void TQRecorderBlock::take(float* block) {
    left = block;
    right = block + kTQRecordLength;
    envelope = block + 2 * kTQRecordLength;
}

// Moves all three pointers when it succeeds, so an address copied earlier must be read again
// afterwards. The new block is obtained before the old one is freed, which leaves something to
// fall back on.
void TQRecorderBlock::clearRecording() {
    float* block = TQAlocAlignedFloatZeroed(3ul * kTQRecordLength);
    if (!block) {
        std::fill(left, left + 3ul * kTQRecordLength, 0.0f);
        return;
    }
    TQDeAlocAligned(left);
    take(block);
}

TQUniClientState::TQUniClientState() {
    // Parameter objects in declaration order: snapshot id, index and name only.
    const auto values = tqValueParams();
    // Objects are reached by position rather than by index, so row i of the table must describe
    // the object that objectAt(i) returns.
    for (int i = 0; i < kTQValueParamCount; ++i) {
        const TQValueParamRow& row = values[i];
        *objectAt(i) = TQParameterObject(row.snapId, row.index, 1, nullptr, nullptr, row.name, nullptr, 1, 0.0f);
    }
    const auto arrays = tqArrayParams();
    for (int j = 0; j < kTQArrayParamCount; ++j) {
        const TQArrayParamRow& row = arrays[j];
        *arrayGroup(*this, j).object =
            TQParameterObject(row.snapId, 0, 1, nullptr, nullptr, row.name, nullptr, 1, 0.0f);
    }

    // Table bindings.
    transient.bandFrequencies = sPolyvoice1058table;
    sequencers.steps = sPolyvoice7309table;
    orbit.layout = sPolyvoice2193table;
    flight.steps = sPolyvoice7309table;
    flight.speedSteps = sPolyvoice4211table;
    harvester.positions = sPolyvoice4522table;
    harvester.offsets = sPolyvoice4681table;
    clockDividers.offsets = sPolyvoice5715table;
    modMatrix.sourceTables[0] = sPolyvoice5636table;
    modMatrix.sourceTables[1] = sPolyvoice5655table;
    modMatrix.switchTables[0] = sPolyvoice5636table;
    modMatrix.switchTables[1] = sPolyvoice5636table;
    modMatrix.amountTables[0] = sPolyvoice5636table;
    modMatrix.amountTables[1] = sPolyvoice5454table;
    modMatrix.amountTables[2] = sPolyvoice5636table;
    modMatrix.panelTable = sPolyvoice5636table;
    grainScheduler.dotX = sPolyvoice15929table;
    grainScheduler.dotShade = sPolyvoice16600table;
    grainScheduler.dotY = sPolyvoice17264table;
    grainScheduler.dotLevel = sPolyvoice17904table;
    grainScheduler.dotPatterns = sdotmatrix17924table;
    grainScheduler.dotIndex = sPolyvoice18657table;
    grainScheduler.dataList = sDataList18665table;
    grainScheduler.dotIndex2 = sPolyvoice18657table;

    const float* f1 = get121Filter1();
    const float* f2 = get121Filter2();
    // Slots 0 to 3 get the first table and slots 4 to 7 the second.
    for (int i = 0; i < 4; ++i) {
        filter.curves[i] = f1;
        filter.curves[4 + i] = f2;
    }
    filter.curves[8] = f1;  // the frequency curve pairs
    filter.curves[9] = f2;  // the damping curve pairs
    for (int i = 10; i < 18; ++i)
        filter.curves[i] = f1;

    reverb.table13217 = sPolyvoice13217table;
    reverb.table13469 = sPolyvoice13469table;
    reverb.table13882 = sPolyvoice13882table;
    const float* p44100 = getPrime44100();
    const float* p4590 = getPrime4590();
    // The two tables alternate: even slots hold the first and odd slots the second, alike in both
    // arrays.
    for (int i = 0; i < 4; i += 2) {
        reverb.primes7[i] = reverb.primes8[i] = p44100;
        reverb.primes7[i + 1] = reverb.primes8[i + 1] = p4590;
    }
    delay.indexTable = sPolyvoice345table;

    display.sweepIndex = sPolyvoice345table;
    display.pointTables[0] = sPolyvoice4867table;
    display.pointTables[1] = sPolyvoice4891table;
    display.pointTables[2] = sPolyvoice_c4898table;
    display.pointTables[3] = sPolyvoice_c4905table;
    for (auto& t : display.slotOffsets)
        t = sPolyvoice5636table;
    display.nextStep = sPolyvoice6721table;
    display.prevStep = sPolyvoice6744table;
    display.steps = sPolyvoice7309table;
    display.sweepIndex2 = sPolyvoice345table;

    // Movers whose hiding also marks the frame dirty.
    flight.movers[0].mode = 1;
    for (int i : {0, 2, 3, 4, 6})
        modMatrix.pageMovers[i].mode = 1;
    for (int i = 0; i < 3; ++i)
        display.movers[i].mode = 1;
}

// Positions 0 to 165 lie in the row array, 166 and 167 are the two objects of the enhance and
// filter block, and the array groups follow. The range check comes first, so the last return
// cannot receive an index beyond the groups.
TQParameterObject* TQUniClientState::objectAt(int order) {
    if (order < 0 || order >= kTQParamObjectCount)
        return nullptr;
    if (order < kRowCount)
        return &row[order];
    if (order == kRowCount)
        return &enhanceFilter.enhance;
    if (order == kRowCount + 1)
        return &enhanceFilter.filters;
    return arrayGroup(*this, order - kTQValueParamCount).object;
}

TQChunkableClass* TQUniClientState::ownerAt(int arrayOrder) {
    if (arrayOrder < 0 || arrayOrder >= kTQArrayParamCount)
        return nullptr;
    return arrayGroup(*this, arrayOrder).owner;
}

// Returns null both for an index without a handling row and for a row that has no record accessor.
TQParamRecord* TQUniClientState::cell(int index) {
    const TQParamHandling* row = tqParamHandling(index);
    return row && row->record ? row->record(*this) : nullptr;
}

void TQUniClientState::registerParameters(TQParameterLists& lists) {
    const auto values = tqValueParams();
    for (int i = 0; i < kTQValueParamCount; ++i) {
        const TQValueParamRow& row = values[i];
        TQParameterObject* object = objectAt(i);
        // The result is used unchecked, so every row of the value table needs a handling row with
        // a record accessor.
        TQParamRecord* record = cell(row.index);
        // The object points at the record's own cell from here on, so the default written next is
        // also what the object sees. Only value is set; the stepped and previous fields are left
        // alone.
        object->value = record->value.cell();
        record->value = row.defaultValue;
        tqApplyParamRow(*object, row);
        if (row.notes & kTQParamIsolate)
            object->isolate = &output.dryWetIsolate;
        lists.addValue(object, row);
    }
    const auto arrays = tqArrayParams();
    for (int j = 0; j < kTQArrayParamCount; ++j) {
        const TQArrayParamRow& row = arrays[j];
        ArrayGroupRef g = arrayGroup(*this, j);
        g.object->owner = g.owner;
        // Defaults are asked for element by element, so the entries of one array can start with
        // different values.
        for (int k = 0; k < g.count; ++k)
            g.data[k] = row.defaultAt(k);
        lists.addArray(g.object);
    }
    // Closes the lists only after all values and arrays have been added; the preset layer comes
    // after that.
    lists.finish();
    lists.addLayer(TQSnapLayerInfo::presetLayer());

    recorder.clearRecording();

    // The record stores this state's address and the owner keeps a pointer to the record, so the
    // state must not move once registered.
    closeviewCallback = {memoryAfterLoad30, this};
    sequencers.closeview.owner.changed = &closeviewCallback;
    // Overrides the default written in the loop above, so the panel starts closed whatever the
    // table says. The write goes straight to the array, which is why the mover is updated by hand
    // on the next line.
    sequencers.closeview.data[0] = 0.0f;
    sequencers.panelMover.checkUpdate(sequencers.panelX, sequencers.panelY, 0.0f);
}

void memoryAfterLoad30(void* state) {
    auto* s = static_cast<TQUniClientState*>(state);
    if (!s)
        return;
    // Reads the position and the value at the time of the call, so the panel follows the latest
    // drag and not the place it had at registration.
    s->sequencers.panelMover.checkUpdate(s->sequencers.panelX, s->sequencers.panelY, s->sequencers.closeview.data[0]);
}
