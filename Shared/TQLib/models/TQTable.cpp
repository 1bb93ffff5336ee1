/*
 * Holds one row of float cells that an audio thread reads by position while another thread edits
 * or replaces them. A guarded access raises inRead and is refused while another thread owns the
 * cells; beginExclusive takes ownership, waits a bounded time for inRead to reach zero, and the
 * buffer is swapped only after that. The buffer has size + 1 cells, the last repeating cell 0 so
 * that interpolation wraps round. Filling, loading and the random passes store through virtual
 * setters, so a derived table can redirect their writes.
 */
#include "models/TQTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "foundation/TQAligned.h"
#include "foundation/TQChunk.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQMorphChunk.h"
#include "foundation/TQSystemInfo.h"

TQTable* copytable = nullptr;

namespace {

// The table family's clipboards; they live in this file so that every program that links the table
// also builds them when it is loaded.
TQCopyHelper s_tableCopyHelper;
TQCopyHelper s_tableDimensionalCopyHelper;

// Distance by which a value is moved away from an equal left neighbour.
constexpr float kNeighbourStep = 0.0001f;
// With max above 1, a default of this value makes defaultize write a ramp, and randomize tests for
// it too. The comparison is exact, so a default that went through arithmetic may no longer match.
constexpr float kRampDefault = -0.33f;
// A context stepCount of exactly this value lets the ramp count on without restarting.
constexpr float kNoRampWrap = 100.0f;
// Largest cell count: the chunk stores the count in a signed 32-bit cell.
constexpr unsigned long kMaxCells = 0x7FFFFFFEul;

// Waiting for another thread's operation or for readers to leave: a few yields, then 1 ms sleeps,
// about one second in all.
constexpr int kYieldTries = 64;
constexpr int kMaxTries = kYieldTries + 1000;

void pause(int tries) {
    if (tries < kYieldTries)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// An address that differs between threads and never changes for one.
const void* threadTag() {
    // Each thread has its own copy of tag, so the address works as an identity that fits an atomic
    // pointer. It is never null, which leaves null free to mean that nobody owns the table.
    static thread_local char tag;
    return &tag;
}

// Limits r to 0..1; NaN becomes 0.
float limit01(float r) {
    // Written as a negated comparison because NaN fails every comparison and so ends up in this
    // branch.
    if (!(r > 0.0f))
        return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

// Above max becomes max, anything else the larger of itself and min.
float limitRange(float v, float lo, float hi) {
    // NaN fails both tests and comes back unchanged.
    if (v > hi)
        return hi;
    return v < lo ? lo : v;
}

// Maps v to its share of the range: 5 in 0..20 gives 0.25. An empty range answers 0 instead of
// dividing by zero.
float relativeOf(float v, float lo, float hi) {
    const float span = std::fabs(hi - lo);
    if (span == 0.0f)
        return 0.0f;
    return limit01((v - lo) / span);
}

// One step of the library's shared seed, returned as the new seed.
int32_t stepSeed() {
    const int32_t s = TQLIB::randStep(TQLIB::randStart.load(std::memory_order_relaxed));
    TQLIB::randStart.store(s, std::memory_order_relaxed);
    return s;
}

}  // namespace

TQCopyHelper* getStaticTableCopyHelper() { return &s_tableCopyHelper; }
TQCopyHelper* getStaticTableDimensionalCopyHelper() { return &s_tableDimensionalCopyHelper; }

// ---------------------------------------------------------------------------------------------------
// Access control

class TQTable::Guard {
public:
    // enter raises the count before it decides, so the destructor lowers it even when ok is false.
    // A guard has to be tested before the cells are touched.
    Guard(const TQTable& t, Access access) : table(t), ok(t.enter(access)) {}
    ~Guard() { table.leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    explicit operator bool() const { return ok; }

private:
    const TQTable& table;
    bool ok;
};

// Direct access ignores a busy bit set by the table's user; another thread's exclusive operation
// still refuses it.
TQTable::Reader::Reader(const TQTable& t) : table(t), ok(t.enter(Access::Direct)) {}

TQTable::Reader::~Reader() { table.leave(); }

bool TQTable::enter(Access access) const {
    // The count goes up before the owner is looked at, and beginExclusive sets the owner before it
    // looks at the count. With sequential consistency at least one side sees the other, so a
    // reader is either refused or waited for. Swapping the steps would let a reader in while the
    // buffer is being freed.
    inRead.fetch_add(1, std::memory_order_seq_cst);
    const void* owner = exclusiveOwner.load(std::memory_order_seq_cst);
    // The owning thread passes its own guards, which lets setSize, read and mutate use the
    // ordinary getters and setters while other threads are refused.
    if (owner != nullptr)
        return owner == threadTag();
    // Busy without an operation of this table under way: set by the table's user.
    return access == Access::Direct || (flags.load(std::memory_order_seq_cst) & kTQTableBusy) == 0;
}

// Relaxed order is enough, because a thread's tag is stored by that thread alone.
bool TQTable::ownedByThisThread() const { return exclusiveOwner.load(std::memory_order_relaxed) == threadTag(); }

// A thread that does not own the table yet must not hold a Reader or Guard on it here: its own
// count would keep inRead above zero, and the call would give up after about a second.
bool TQTable::beginExclusive() {
    const void* me = threadTag();
    // A nested call just counts the depth; setSize relies on this when it calls dealloc. Each
    // successful begin needs one endExclusive.
    if (exclusiveOwner.load(std::memory_order_relaxed) == me) {
        ++exclusiveDepth;
        return true;
    }
    for (int tries = 0;; ++tries) {
        const void* expected = nullptr;
        if (exclusiveOwner.compare_exchange_strong(expected, me, std::memory_order_seq_cst))
            break;
        if (tries >= kMaxTries)
            return false;
        pause(tries);
    }
    flags.fetch_or(kTQTableBusy, std::memory_order_seq_cst);
    // Accesses that began before the owner was set may still hold the cells.
    for (int tries = 0; inRead.load(std::memory_order_seq_cst) != 0; ++tries) {
        if (tries >= kMaxTries) {
            flags.fetch_and(~uint32_t(kTQTableBusy), std::memory_order_seq_cst);
            exclusiveOwner.store(nullptr, std::memory_order_release);
            return false;
        }
        pause(tries);
    }
    exclusiveDepth = 1;
    return true;
}

void TQTable::endExclusive() {
    if (--exclusiveDepth > 0)
        return;
    // Busy is cleared before the owner. The other way round, another thread could take ownership
    // and set busy in between, and this line would wipe its bit.
    flags.fetch_and(~uint32_t(kTQTableBusy), std::memory_order_seq_cst);
    exclusiveOwner.store(nullptr, std::memory_order_release);
}

// A relaxed atomic load yields a whole float, old or new, while another thread stores the same
// cell. It sets no order between different cells.
float TQTable::cell(unsigned long i) const { return std::atomic_ref<float>(cells[i]).load(std::memory_order_relaxed); }

void TQTable::setCell(unsigned long i, float v) {
    std::atomic_ref<float>(cells[i]).store(v, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------
// Construction, size

TQTable::TQTable(TQSystemInfo& ctx, unsigned long n) : context(ctx), loopEnd(static_cast<float>(n)) {
    kind = kTQOwnerKindTable;
    // A count of 0 equals the initial size and returns at once, leaving cells null.
    TQTable::setSize(n, kTQTableCopyFresh);
    // Set after the fill, so the first cells are written without these options. kTQTableRegistered
    // is not among them, so a new table's cells are not in the reset list.
    flags.fetch_or(kTQTableConstructionFlags);
}

TQTable::~TQTable() {
    if (beginExclusive()) {
        dealloc();
        endExclusive();
    }
    // Otherwise a reader of another thread still holds the cells: they are left allocated.
    if (copytable == this)
        copytable = nullptr;
}

void TQTable::dealloc() {
    if (!beginExclusive())
        return;
    if (cells != nullptr) {
        // The entry leaves the reset list before the memory is released, so the manager is not
        // left with a pointer to freed cells.
        if ((flags.load() & kTQTableRegistered) != 0 && context.memoryManager != nullptr)
            context.memoryManager->eraseFirst(cells);
        TQDeAlocAligned(cells);
        cells = nullptr;
    }
    size = 0;
    endExclusive();
}

void TQTable::setSize(unsigned long n, TQTableCopyMode mode) {
    // An equal count returns before the mode is looked at, so even a fresh-mode call keeps the
    // present values.
    if (n == size)
        return;
    if (!beginExclusive())
        return;
    if (n == 0) {
        dealloc();
        endExclusive();
        return;
    }
    // The extra cell is the mirror. A count above the limit is treated like a failed allocation:
    // the table ends up empty with size 0, and callers notice by comparing size.
    float* fresh = n <= kMaxCells ? TQAlocAlignedTQFloat(n + 1) : nullptr;
    if (fresh == nullptr) {
        dealloc();
        endExclusive();
        return;
    }
    const unsigned long oldSize = size;
    float* const old = cells;
    // Resampling takes the cell at or below each position, without blending. From 4 to 8 cells the
    // step is 0.5 and the sources are 0, 0, 1, 1, 2, 2, 3, 3 and finally 4, the old mirror.
    if (mode == kTQTableCopyResample && old != nullptr) {
        const float step = static_cast<float>(oldSize) / static_cast<float>(n);
        const float last = static_cast<float>(oldSize);
        float p = 0.0f;
        for (unsigned long k = 0; k <= n; ++k) {
            fresh[k] = old[static_cast<unsigned long>(p)];
            p += step;
            // Added-up rounding can carry p past the old mirror; the limit keeps the index inside
            // the old buffer.
            if (p > last)
                p = last;
        }
    } else {
        // Also the start of fresh cells, which defaultize then fills through the setters.
        std::fill(fresh, fresh + n + 1, defaultValue);
        if (mode == kTQTableCopyKeep && old != nullptr)
            std::copy(old, old + std::min(oldSize, n), fresh);
    }
    cells = fresh;
    // The new buffer is listed before the old one is struck off and freed. The length is passed in
    // bytes, four for each float.
    if ((flags.load() & kTQTableRegistered) != 0 && context.memoryManager != nullptr) {
        try {
            context.memoryManager->addResetMemory(fresh, (n + 1) * 4);
        } catch (const std::bad_alloc&) {
            // The buffer stays out of the reset list; the table itself is complete.
        }
        if (old != nullptr)
            context.memoryManager->eraseFirst(old);
    }
    TQDeAlocAligned(old);
    if (mode != kTQTableCopyKeep && mode != kTQTableCopyResample) {
        // size has to be in place first, because defaultize fills through setValue, which refuses
        // an index at or beyond it.
        size = n;
        defaultize();
    }
    size = n;
    // Inverse of setBeats: with 24000 samples per beat and a control length of 64, 375 cells last
    // 375 * 64 / 24000 = 1 beat.
    length =
        context.samplesPerBeat != 0.0f ? static_cast<float>(n) * context.controlLength / context.samplesPerBeat : 0.0f;
    clampCells();
    endExclusive();
}

void TQTable::clampCells() {
    // The mirror is limited too. A NaN cell passes through unchanged; outofrangefix is the pass
    // that replaces those.
    for (unsigned long i = 0; i <= size; ++i)
        setCell(i, limitRange(cell(i), min, max));
}

void TQTable::setBeats(float beats, TQTableCopyMode mode) {
    if (context.controlLength == 0.0f)
        return;
    // With 24000 samples per beat and a control length of 64, 2 beats give 750 cells; a fraction
    // is cut off.
    const float cellsF = context.samplesPerBeat * beats / context.controlLength;
    // The negated test also refuses NaN. The upper bound is 2^32, so the cast below fits a 32-bit
    // unsigned long.
    if (!(cellsF >= 0.0f) || cellsF >= 4294967296.0f)
        return;
    // When the size changes to another usable count, setSize recomputes this from the whole number
    // of cells.
    length = beats;
    setSize(static_cast<unsigned long>(cellsF), mode);
}

void TQTable::setBars(float bars, TQTableCopyMode mode) { setBeats(bars * 4.0f, mode); }

void TQTable::setLoopS(float f) {
    // Both ends of 0..size are allowed; a position outside, or NaN, leaves the loop point as it
    // was.
    if (f >= 0.0f && f <= static_cast<float>(size))
        loopStart = f;
}

void TQTable::setLoopE(float f) {
    if (f >= 0.0f && f <= static_cast<float>(size))
        loopEnd = f;
}

// ---------------------------------------------------------------------------------------------------
// Values

float TQTable::interpolateAt(float pos) const {
    // The caller has checked 0 <= pos < size, so i + 1 is at most the mirror. Position 2.25
    // between cells of 4 and 8 gives 4 + 0.25 * 4 = 5; in a table of 16, position 15.5 blends cell
    // 15 with cell 0 through the mirror.
    const unsigned long i = static_cast<unsigned long>(pos);
    const float a = cell(i);
    return a + (pos - static_cast<float>(i)) * (cell(i + 1) - a);
}

float TQTable::getValue(float pos) {
    if ((flags.load(std::memory_order_relaxed) & kTQTableInterpolate) == 0) {
        // Positions in (-1, 0) truncate to cell 0; lower ones and NaN are no cell.
        if (!(pos > -1.0f) || !(pos < static_cast<float>(size) + 1.0f))
            return 0.0f;
        return getValue(static_cast<unsigned long>(pos));
    }
    Guard g(*this, Access::Value);
    if (!g || !(pos >= 0.0f) || !(pos < static_cast<float>(size)) || static_cast<unsigned long>(pos) >= size)
        return 0.0f;
    readPos.store(pos, std::memory_order_relaxed);
    return interpolateAt(pos);
}

float TQTable::getValue(unsigned long i) {
    Guard g(*this, Access::Value);
    if (!g || i >= size)
        return 0.0f;
    readPos.store(static_cast<float>(i), std::memory_order_relaxed);
    return cell(i);
}

// Reads again at the last recorded position and blends without asking for the interpolation flag.
// With the flag off the float getter records whole positions, where the blend is the cell itself.
float TQTable::getValue() const {
    Guard g(*this, Access::Value);
    const float pos = readPos.load(std::memory_order_relaxed);
    if (!g || !(pos >= 0.0f) || !(pos < static_cast<float>(size)) || static_cast<unsigned long>(pos) >= size)
        return 0.0f;
    return interpolateAt(pos);
}

void TQTable::setValue(unsigned long i, float v) {
    Guard g(*this, Access::Value);
    if (!g || i >= size)
        return;
    // Cell 0 is compared with the last cell, the others with the one before. With max 1, a
    // repeated 0.5 becomes 0.5001 and a repeated 1.0 becomes 0.9999. The value is not limited to
    // min..max here.
    if ((flags.load(std::memory_order_relaxed) & kTQTableNoEqualNeighbours) != 0) {
        const float left = cell(i == 0 ? size - 1 : i - 1);
        if (v == left)
            v = max - kNeighbourStep >= v ? v + kNeighbourStep : v - kNeighbourStep;
    }
    setCell(i, v);
    // Without this, interpolation across the end would blend towards the previous value of cell 0.
    if (i == 0)
        setCell(size, v);
}

// Stores at writePos and does not apply the neighbour rule. A position between -1 and 0 means cell
// 0; one at or past size, or NaN, stores nothing.
void TQTable::setValue(float v) {
    Guard g(*this, Access::Value);
    const float p = writePos;
    if (!g || !(p > -1.0f) || !(p < static_cast<float>(size)))
        return;
    const unsigned long i = p > 0.0f ? static_cast<unsigned long>(p) : 0;
    if (i >= size)
        return;
    setCell(i, v);
    if (i == 0)
        setCell(size, v);
}

void TQTable::setValueFloat(float v) { setValue(v); }

// For values from 0 up this rounds to the nearest whole number, halves upwards: 2.5 is stored as
// 3.
void TQTable::setValueInteger(float v) { setValueFloat(std::trunc(v + 0.5f)); }

float TQTable::getValueRelative(float pos) const {
    Guard g(*this, Access::Value);
    if (!g || !(pos >= 0.0f) || !(pos < static_cast<float>(size)))
        return 0.0f;
    // Cutting the position to its cell makes the fraction f below zero, so the cell is returned
    // without blending.
    if ((flags.load(std::memory_order_relaxed) & kTQTableInterpolate) == 0)
        pos = std::trunc(pos);
    const unsigned long i = static_cast<unsigned long>(pos);
    if (i >= size)
        return 0.0f;
    const float span = std::fabs(max - min);
    if (span == 0.0f)
        return 0.0f;
    const float a = cell(i);
    const float f = pos - static_cast<float>(i);
    // Blends first and scales afterwards: cells 2 and 4 at fraction 0.5 in a range of 0..10 give
    // 3, answered as 0.3.
    return limit01(((cell(i + 1) - a) * f + (a - min)) / span);
}

float TQTable::getValueRelative(unsigned long i) const {
    Guard g(*this, Access::Value);
    if (!g || i >= size)
        return 0.0f;
    return relativeOf(cell(i), min, max);
}

void TQTable::setValueRelative(unsigned long i, float r) {
    Guard g(*this, Access::Value);
    if (!g || i >= size)
        return;
    r = limit01(r);
    const float span = std::fabs(max - min);
    float v = span * r + min;
    const uint32_t f = flags.load(std::memory_order_relaxed);
    // Integer mode gives each whole number an equal share of r. In 0..3 the factor is 4, so 0.5
    // gives 2, while 1.0 gives 4 and is brought back to 3. The neighbour rule does not apply in
    // this mode.
    if ((f & kTQTableIntegerMode) != 0) {
        v = min + std::trunc((span + 1.0f) * r);
        if (v > max)
            v = max;
        if (v < min)
            v = min;
    } else if ((f & kTQTableNoEqualNeighbours) != 0) {
        if (cell(i == 0 ? size - 1 : i - 1) == v)
            v = v + kNeighbourStep;
    }
    setCell(i, v);
    if (i == 0)
        setCell(size, v);
}

void TQTable::setValueRelative(float pos, float r) {
    // Truncation toward zero: (-1, 0) is cell 0, anything at or below -1 a negative index.
    if (!(pos > -1.0f) || !(pos < static_cast<float>(size)))
        return;
    // The qualified name keeps the call in this class instead of going to an override.
    TQTable::setValueRelative(pos > 0.0f ? static_cast<unsigned long>(pos) : 0ul, r);
}

void TQTable::setIntegerMode(bool on) {
    if (!on) {
        flags.fetch_and(~uint32_t(kTQTableIntegerMode));
        return;
    }
    {
        // Present cells are rounded and limited once here; the flag set below acts on later
        // relative writes. Switching the mode off leaves the rounded cells as they are.
        Guard g(*this, Access::Value);
        if (g && cells != nullptr) {
            for (unsigned long i = 0; i < size; ++i)
                setCell(i, limitRange(std::trunc(cell(i) + 0.5f), min, max));
            setCell(size, cell(0));
        }
    }
    flags.fetch_or(kTQTableIntegerMode);
}

void TQTable::defaultize() {
    if (cells == nullptr)
        return;
    const unsigned long n = size;
    // A ramp table counts 0, 1, 2 and so on; with a stepCount of 16 the value after 15 is 0 again.
    if (defaultValue == kRampDefault && max > 1.0f) {
        const float limit = context.stepCount;
        float k = 0.0f;
        // The last pass, i == n, is refused by setValue; the mirror was already written together
        // with cell 0.
        for (unsigned long i = 0; i <= n; ++i) {
            setValue(i, k);
            if (limit != kNoRampWrap && !(k + 1.0f < limit))
                k = 0.0f;
            else
                k = k + 1.0f;
        }
        return;
    }
    for (unsigned long i = 0; i <= n; ++i)
        setValue(i, defaultValue);
}

// ---------------------------------------------------------------------------------------------------
// Clipboard

void TQTable::copy() { copytable = this; }

// copytable points at the live table, so paste takes the values it holds now, not those at the
// time of copy. Tables of different size are left alone.
void TQTable::paste() {
    TQTable* source = copytable;
    if (source == nullptr || source == this || size == 0 || source->size != size)
        return;
    for (unsigned long i = 0; i < size; ++i)
        setValue(i, source->getValue(i));
}

// ---------------------------------------------------------------------------------------------------
// Range passes

void TQTable::upShift(unsigned long from, unsigned long to) {
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    to = std::min(to, size);
    if (to <= from)
        return;
    // A 0..1 table moves by 0.05, any other range by whole units.
    const float step = (min == 0.0f && max == 1.0f) ? 0.05f : 1.0f;
    for (unsigned long i = from; i < to; ++i) {
        const float v = cell(i) + step;
        setCell(i, v >= max ? max : v);
    }
    if (from == 0)
        setCell(size, cell(0));
}

void TQTable::downShift(unsigned long from, unsigned long to) {
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    to = std::min(to, size);
    if (to <= from)
        return;
    const float step = (min == 0.0f && max == 1.0f) ? 0.05f : 1.0f;
    for (unsigned long i = from; i < to; ++i) {
        const float v = cell(i) - step;
        setCell(i, v < min ? min : v);
    }
    if (from == 0)
        setCell(size, cell(0));
}

void TQTable::leftShift(unsigned long from, unsigned long to) {
    if (cells == nullptr)
        return;
    const unsigned long end = to != 0 ? to : size;
    // Saved before the walk overwrites it: a b c d becomes b c d a. The stores go through
    // setValue, so the neighbour rule can alter values on the way.
    const float first = getValue(from);
    // Stores beyond the last cell are refused, so the walk stops there.
    const unsigned long stop = std::min(end - 1, size);
    for (unsigned long i = from; i < stop; ++i)
        setValue(i, getValue(i + 1));
    setValue(end - 1, first);
}

void TQTable::rightShift(unsigned long from, unsigned long to) {
    if (cells == nullptr)
        return;
    const unsigned long end = to != 0 ? to : size;
    const float last = getValue(end - 1);
    // Runs downwards so that each cell is read before it is overwritten: a b c d becomes d a b c.
    for (unsigned long i = std::min(end - 1, size); i > from; --i)
        setValue(i, getValue(i - 1));
    setValue(from, last);
}

void TQTable::middlefilter(unsigned long from, unsigned long to) {
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    // Cell 0 is left out because it has no cell before it, so the mirror stays right. The pass
    // works in place and sees the left neighbour already filtered: 0, 1, 0, 0 becomes 0, 0.8,
    // 0.08, 0.008.
    const unsigned long lo = std::max(from, 1ul);
    const unsigned long hi = std::min(to, size);
    for (unsigned long i = lo; i < hi; ++i)
        setCell(i, 0.1f * (cell(i - 1) + cell(i + 1)) + 0.8f * cell(i));
}

void TQTable::mutate() {
    if (cells == nullptr || !beginExclusive())
        return;
    const unsigned long n = size;
    for (unsigned long i = 0; i < n; ++i) {
        // The signed 32-bit seed times 2^-31 lies in -1..1, so a cell moves by at most a tenth of
        // the range: a seed of 2^30 adds 0.05. setValueRelative limits the sum.
        const float variation = static_cast<float>(stepSeed()) * 0x1p-31f * 0.1f;
        setValueRelative(i, getValueRelative(i) + variation);
    }
    endExclusive();
}

void TQTable::randomize() {
    if (cells == nullptr || !beginExclusive())
        return;
    const float lo = context.randomizeLow;
    const float hi = context.randomizeHigh;
    // With low above high the range wraps round the top. For 0.8 and 0.2 the span is 0.4; a draw
    // of 0.75 gives 1.1, which becomes 0.1 below.
    const float span = hi < lo ? 1.0f - std::fabs(lo - hi) : std::fabs(lo - hi);
    const float limit = context.stepCount;
    const unsigned long n = size;
    for (unsigned long i = 0; i < n; ++i) {
        float r = TQLIB::getRandStartValue() * span + lo;
        if (r > 1.0f)
            r = r - 1.0f;
        // Keeps a ramp table within its steps: with stepCount 16, min 0 and max 31, r is scaled by
        // 15 / 31, so that r = 1 gives 15.
        if (limit != kNoRampWrap && defaultValue == kRampDefault && limit - 1.0f < max)
            r = r * (limit - 1.0f) / max;
        if (defaultProbability > 0.0f && TQLIB::getRandStartValue() < defaultProbability) {
            setValue(i, defaultValue);
            continue;
        }
        setValueRelative(i, r);
    }
    endExclusive();
}

void TQTable::outofrangefix() {
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    for (unsigned long i = 0; i <= size; ++i) {
        const float v = cell(i);
        // The negated test counts NaN as out of range. Where normalize moves a value to the nearer
        // limit, this pass replaces it with the default.
        if (v > max || !(v >= min))
            setCell(i, defaultValue);
    }
}

void TQTable::normalize() {
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    clampCells();
}

void TQTable::checkForRepeat() {
    if ((flags.load() & kTQTableNoEqualNeighbours) == 0)
        return;
    Guard g(*this, Access::Direct);
    if (!g || cells == nullptr)
        return;
    // p holds the value after any adjustment, so 0.5, 0.5, 0.5 becomes 0.5, 0.5001, 0.5.
    float p = cell(0);
    for (unsigned long i = 1; i <= size; ++i) {
        float v = cell(i);
        if (v == p) {
            v = v > max - kNeighbourStep ? v - kNeighbourStep : v + kNeighbourStep;
            setCell(i, v);
        }
        p = v;
    }
}

// ---------------------------------------------------------------------------------------------------
// Chunk

void TQTable::write(TQChunk& chunk) {
    Guard g(*this, Access::Direct);
    // When the cells cannot be read, a count of 0 is written and the chunk stays well formed. The
    // mirror is not stored.
    const unsigned long n = g && cells != nullptr ? size : 0;
    chunk.addFloat(defaultValue);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(kTQTableChunkMarker);
    chunk.addInt(kTQTableChunkVersion);
    chunk.addInt(static_cast<int>(static_cast<uint32_t>(n)));
    for (unsigned long i = 0; i < n; ++i)
        chunk.addFloat(cell(i));
}

int TQTable::read(TQChunk& chunk, bool skip) {
    // The whole table is taken from the chunk before anything changes: a chunk that is short, holds
    // an impossible count or a value that is not finite is refused and the table stays as it was.
    if (chunk.remainingCells() < 4)
        return 0;
    const float def = chunk.getFloat();
    const float hi = chunk.getFloat();
    const float lo = chunk.getFloat();
    const int32_t first = chunk.getInt();
    bool relative = true;
    int32_t count = first;
    if (first == kTQTableChunkMarker) {
        if (chunk.remainingCells() < 2)
            return 0;
        // Version 1, as write stores it, holds absolute values. Versions of 0 or below hold
        // relative ones, and so do chunks without the marker, where the cell just read is the
        // count itself.
        relative = chunk.getInt() <= 0;
        count = chunk.getInt();
    }
    // A value takes one cell, so the cells left bound the count and with it the allocation below.
    if (count < 0 || static_cast<std::size_t>(count) > chunk.remainingCells())
        return 0;
    if (skip) {
        for (int32_t i = 0; i < count; ++i)
            chunk.getFloat();
        return 1;
    }
    std::vector<float> values;
    try {
        values.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    bool finite = std::isfinite(def) && std::isfinite(hi) && std::isfinite(lo);
    for (float& v : values) {
        v = chunk.getFloat();
        finite = finite && std::isfinite(v);
    }
    if (!finite || chunk.readError())
        return 0;

    if (!beginExclusive())
        return 0;
    // Default and range go in before setSize, because defaultize and clampCells use them, and
    // before the relative setter, which scales by them.
    defaultValue = def;
    max = hi;
    min = lo;
    setSize(static_cast<unsigned long>(count), kTQTableCopyFresh);
    // setSize returns nothing, so a failed allocation shows up just as a different size.
    if (size != static_cast<unsigned long>(count)) {
        endExclusive();
        return 0;
    }
    for (unsigned long i = 0; i < values.size(); ++i) {
        if (relative)
            setValueRelative(i, values[i]);
        else
            setValue(i, values[i]);
    }
    endExclusive();
    return 1;
}

void TQTable::readMorphChunk(TQMorphChunk& morph) {
    // Entries beyond the last cell are refused by setValueRelative.
    for (std::size_t k = 0; k < morph.size(); ++k)
        setValueRelative(static_cast<unsigned long>(k), morph[k]);
}

void TQTable::writeMorphChunk(TQChunk& chunk, TQMorphChunk& morph) {
    chunk.getFloat();  // default
    const float hi = chunk.getFloat();
    const float lo = chunk.getFloat();
    bool absolute = false;
    // Without the marker this cell was the count, and the values that follow are already relative.
    if (chunk.getInt() == kTQTableChunkMarker) {
        absolute = chunk.getInt() >= 1;
        chunk.getInt();  // count
    }
    // The morph list holds relative values, as readMorphChunk stores them.
    for (unsigned long k = 0; k < size; ++k) {
        const float v = chunk.getFloat();
        morph.addValue(absolute ? relativeOf(v, lo, hi) : v);
    }
}
