/*
 * Stacks one-dimensional tables as rows and reads them in two dimensions, blending neighbouring
 * rows by the fraction of the row position. The rows hang on a record behind an atomic pointer:
 * RowAccess registers as a reader of the base table and then takes the record, while a structural
 * change takes exclusive ownership, publishes a new record and keeps dropped rows until the next
 * change. Accesses without a row argument start from currentRow, which setPosY sets. Copying
 * builds a clone of the table, from which paste takes one row or a group; chunks are parsed
 * completely before the table is changed.
 */
#include "models/TQTableXY.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/TQChunk.h"
#include "foundation/TQCopyHelper.h"

namespace {

// First cell of a plain table chunk whose default is 0.4: such a chunk is read and dropped.
constexpr uint32_t kDroppedTableBits = 0x3ECCCCCDu;
// Versions up to this one store relative values; up to 1002 a float follows the version.
constexpr int32_t kLastRelativeVersion = 1001;
// Taken with its neighbours: version 1001 has relative values, the extra float and a name; 1002
// has absolute values and still the extra float; later versions have absolute values without it.
constexpr int32_t kLastVersionWithSpareFloat = 1002;
constexpr int32_t kFirstVersionWithName = 1001;
// Policies for a chunk whose cell count differs from the table's: adopt resizes the table to the
// chunk, overlap stores the cells both have. With other policies, absolute values are averaged or
// repeated to fit.
constexpr unsigned long kPolicyOverlap = 2;
constexpr unsigned long kPolicyAdopt = 0;

// A store into a row's cell that tolerates a setter of another thread; reads go through the
// row's Reader.
void storeCell(TQTable& row, unsigned long i, float v) {
    std::atomic_ref<float>(row.cells[i]).store(v, std::memory_order_relaxed);
}

// The mirror cell follows cell 0.
void storeMirror(TQTable& row) {
    storeCell(row, row.size, std::atomic_ref<float>(row.cells[0]).load(std::memory_order_relaxed));
}

// Counts of a chunk: each count, and their product, fit the cells that follow.
bool countsFit(int32_t a, int32_t b, std::size_t remaining) {
    // Zero counts as one in the product, so a chunk with 0 cells and a million rows is refused
    // unless a million cells follow; otherwise it would make setSizeY build all those rows. Two
    // 31-bit counts cannot overflow the 64-bit product.
    if (a < 0 || b < 0)
        return false;
    const uint64_t product = static_cast<uint64_t>(std::max(a, 1)) * static_cast<uint64_t>(std::max(b, 1));
    return product <= remaining;
}

}  // namespace

// Announces the reader on the table part and takes the row record; empty when another thread is
// changing the structure.
class TQTableXY::RowAccess {
public:
    // reader is declared before set and is therefore constructed first, so the record is loaded
    // only when structural changes already have to wait for this access. A refused reader yields
    // no record, and count then answers 0.
    explicit RowAccess(const TQTableXY& t)
        : reader(t), set(reader ? t.rowSet.load(std::memory_order_acquire) : nullptr) {}
    RowAccess(const RowAccess&) = delete;
    RowAccess& operator=(const RowAccess&) = delete;

    unsigned long count() const { return set != nullptr ? set->rows.size() : 0; }
    explicit operator bool() const { return count() != 0; }
    // The pointer is covered by this access; reading the row's cells also takes a guard or Reader
    // of the row, which has its own owner and count.
    TQTable* row(unsigned long y) const { return y < count() ? set->rows[y] : nullptr; }
    // Row y, or row 0 when y is not a row.
    TQTable* rowOrFirst(unsigned long y) const { return y < count() ? set->rows[y] : row(0); }

private:
    TQTable::Reader reader;
    const RowSet* set;
};

// ---------------------------------------------------------------------------------------------------
// Construction and structure

TQTableXY::TQTableXY(TQSystemInfo& ctx, unsigned long n, unsigned long layer, bool doNotRegister)
    : TQTable(ctx, n), TQInitInterface(layer, doNotRegister) {
    registerWith(&ctx);
    // A new table starts with one row, made at the size the base constructor reached.
    setSizeY(1);
    kind = kTQOwnerKindTableXY;
}

TQTableXY::~TQTableXY() {
    unregister();
    if (!beginExclusive())
        return;  // a reader of another thread still holds the rows: they are left allocated
    // Retired rows are no longer listed in the current record, so no row is deleted twice.
    freeRetired();
    RowSet* set = rowSet.exchange(nullptr, std::memory_order_acq_rel);
    if (set != nullptr) {
        for (TQTable* row : set->rows)
            delete row;
        delete set;
    }
    endExclusive();
}

void TQTableXY::freeRetired() {
    // Called with exclusive ownership before each structural change, to delete what the previous
    // change dropped.
    for (TQTable* row : retiredRows)
        delete row;
    retiredRows.clear();
    delete retiredSet;
    retiredSet = nullptr;
}

void TQTableXY::publish(RowSet* set, std::vector<TQTable*>&& dropped) {
    // This overwrites the retired members, so freeRetired has to run first or the earlier record
    // would be lost. A record holds just pointers; rows still in use are listed in the new one as
    // well.
    retiredSet = rowSet.exchange(set, std::memory_order_acq_rel);
    retiredRows = std::move(dropped);
}

TQTable* TQTableXY::makeRow() const {
    TQTable* row = new (std::nothrow) TQTable(context, size);
    if (row == nullptr)
        return nullptr;
    // A row whose cells could not be allocated comes back with size 0 and is caught here.
    if (row->size != size) {
        delete row;
        return nullptr;
    }
    row->min = min;
    row->max = max;
    row->defaultize();
    // The caller owns the table at this point, so its busy bit is set. Copied into the row it
    // would stay there, and the row's getters and setters would refuse to work. Storing the flags
    // after the fill also keeps the neighbour rule out of it.
    row->flags.store(flags.load() & ~uint32_t(kTQTableBusy));
    return row;
}

void TQTableXY::deleteTables() {
    if (!beginExclusive())
        return;
    freeRetired();
    std::vector<TQTable*> dropped;
    // The rows move to the retired list and are deleted by the next structural change or the
    // destructor.
    if (RowSet* old = rowSet.load(std::memory_order_relaxed))
        dropped.swap(old->rows);  // no reader holds the record now
    publish(nullptr, std::move(dropped));
    endExclusive();
}

void TQTableXY::setSizeY(unsigned long n) {
    // A quick test without ownership; the count is compared again below, when no other thread can
    // change it. A count of 0 is ignored, and deleteTables is the way to a table without rows.
    if (n == 0 || n == getSizeY())
        return;
    if (!beginExclusive())
        return;
    freeRetired();
    const RowSet* old = rowSet.load(std::memory_order_relaxed);
    const unsigned long count = old != nullptr ? old->rows.size() : 0;
    if (n == count) {
        endExclusive();
        return;
    }
    // From 4 rows to 2, rows 0 and 1 are kept and rows 2 and 3 dropped; from 2 to 5, both are kept
    // and three are made. Kept rows are the same objects, so their cells are not copied.
    const unsigned long kept = std::min(n, count);
    RowSet* set = nullptr;
    std::vector<TQTable*> dropped;
    try {
        set = new RowSet;
        // With the full capacity reserved, push_back below cannot throw and lose the row just
        // made.
        set->rows.reserve(n);
        if (old != nullptr)
            set->rows.assign(old->rows.begin(), old->rows.begin() + static_cast<std::ptrdiff_t>(kept));
        if (count > n)
            dropped.assign(old->rows.begin() + static_cast<std::ptrdiff_t>(n), old->rows.end());
        while (set->rows.size() < n) {
            TQTable* row = makeRow();
            if (row == nullptr)
                throw std::bad_alloc();
            set->rows.push_back(row);
        }
    } catch (const std::exception&) {
        // bad_alloc or a length error: the table stays as it was.
        if (set != nullptr) {
            // Only the rows made in this call are deleted. Those before kept still belong to the
            // old record, which remains the published one.
            for (std::size_t k = kept; k < set->rows.size(); ++k)
                delete set->rows[k];
            delete set;
        }
        endExclusive();
        return;
    }
    publish(set, std::move(dropped));
    // n - 1e-8 in single precision is n itself for any n >= 1; nothing reads the position as a row.
    if (!(rowPos.load(std::memory_order_relaxed) < static_cast<float>(n)))
        rowPos.store(static_cast<float>(n) - 1e-8f, std::memory_order_relaxed);
    // A current row that was removed is replaced by the last one left.
    if (currentRow.load(std::memory_order_relaxed) >= n)
        currentRow.store(n - 1, std::memory_order_relaxed);
    // The listener runs while this thread owns the table, so its own calls into the table pass;
    // other threads are refused until endExclusive.
    if (rowCountListener != nullptr && rowCountListener->function != nullptr)
        rowCountListener->function(rowCountListener->context);
    endExclusive();
}

void TQTableXY::setDimension(unsigned long x, unsigned long y, TQTableCopyMode mode) {
    // The cell count goes first, so that rows added by setSizeY are made at the new size straight
    // away.
    setSize(x, mode);
    setSizeY(y);
}

void TQTableXY::setSize(unsigned long n, TQTableCopyMode mode) {
    if (!beginExclusive())
        return;
    // The rows are visited even if the count stays the same. Those that already match return at
    // once, and one that missed an earlier resize gets another attempt.
    TQTable::setSize(n, mode);
    // The rows follow the table part's count, also when that could not take n.
    if (const RowSet* set = rowSet.load(std::memory_order_relaxed))
        for (TQTable* row : set->rows)
            row->setSize(size, mode);
    endExclusive();
}

void TQTableXY::setPosY(float y) {
    const unsigned long n = getSizeY();
    // Without rows n is 0 and the position is refused, so n - 1 below cannot wrap round. Position
    // 2.25 makes row 2 current and leaves the fraction 0.25 for blend.
    if (!(y >= 0.0f) || !(y < static_cast<float>(n)))
        return;
    rowPos.store(y, std::memory_order_relaxed);
    currentRow.store(std::min(static_cast<unsigned long>(y), n - 1), std::memory_order_relaxed);
}

void TQTableXY::setPosY(unsigned long y) {
    if (y >= getSizeY())
        return;
    rowPos.store(static_cast<float>(y), std::memory_order_relaxed);
    currentRow.store(y, std::memory_order_relaxed);
}

// Answers 0 for a table without rows and also while another thread changes the structure; a caller
// cannot tell the two apart.
unsigned long TQTableXY::getSizeY() const {
    RowAccess a(*this);
    return a.count();
}

// The access ends with this call. A removed row stays allocated until the structural change after
// the one that dropped it, or until the table is destroyed, and a pointer returned here is good
// for no longer.
TQTable* TQTableXY::getTable(unsigned long y) const {
    RowAccess a(*this);
    return a.row(y);
}

TQTable* TQTableXY::getCurrentTable() const { return getTable(currentRow.load(std::memory_order_relaxed)); }

float* TQTableXY::getYDataRaw() const {
    // This is the row's own buffer, not a copy; a later resize of the row replaces and frees it.
    TQTable* row = getCurrentTable();
    return row != nullptr ? row->cells : nullptr;
}

// out needs room for size floats. It is left untouched when the row cannot be read.
void TQTableXY::getYData(float* out) const {
    RowAccess a(*this);
    TQTable* row = a.row(currentRow.load(std::memory_order_relaxed));
    if (row == nullptr || out == nullptr)
        return;
    TQTable::Reader r(*row);
    if (!r || row->cells == nullptr)
        return;
    const unsigned long n = std::min(size, row->size);
    for (unsigned long i = 0; i < n; ++i)
        out[i] = r.at(i);
}

// v must hold as many values as the row has cells. They are stored as given, without the neighbour
// rule and without limiting them to the range.
void TQTableXY::setPushValues(const float* v) {
    RowAccess a(*this);
    TQTable* row = a.row(currentRow.load(std::memory_order_relaxed));
    if (row == nullptr || v == nullptr)
        return;
    TQTable::Reader r(*row);
    if (!r || row->cells == nullptr)
        return;
    for (unsigned long i = 0; i < row->size; ++i)
        storeCell(*row, i, v[i]);
    storeMirror(*row);
}

void TQTableXY::setPresetName(const char* text) { name = text != nullptr ? text : ""; }

void TQTableXY::setTouched() {
    // The star is added once: a name "Lead" becomes "Lead*" at the first change and stays so at
    // the next.
    if (name.empty() || name.back() != '*')
        name += '*';
}

void TQTableXY::setIntegerMode(bool on) {
    // The base call sets the table's own flag, which makeRow copies, so rows added later start in
    // the same mode. The loop then rounds the cells of the present rows.
    TQTable::setIntegerMode(on);
    RowAccess a(*this);
    for (unsigned long y = 0; y < a.count(); ++y)
        a.row(y)->setIntegerMode(on);
}

// ---------------------------------------------------------------------------------------------------
// Values

template <class Read>
float TQTableXY::blend(Read read) const {
    RowAccess a(*this);
    if (!a)
        return 0.0f;
    const unsigned long n = a.count();
    // currentRow is read separately from the record, so it is limited to the rows this record has.
    const unsigned long r = std::min(currentRow.load(std::memory_order_relaxed), n - 1);
    const float va = read(*a.row(r));
    if (r + 1 >= n)
        return va;  // the last row blends with itself
    // Just the fraction of the row position is used. At position 2.25, with row 2 giving 0.4 and
    // row 3 giving 0.8, the result is 0.4 + 0.4 * 0.25 = 0.5.
    const float pos = rowPos.load(std::memory_order_relaxed);
    const float f = pos - std::trunc(pos);
    const float vb = read(*a.row(r + 1));
    return va + (vb - va) * f;
}

template <class Read>
float TQTableXY::blendAt(float y, Read read) const {
    RowAccess a(*this);
    if (!a)
        return 0.0f;
    const unsigned long n = a.count();
    // Below the first row (and NaN) reads row 0, beyond the last reads the last, both unblended.
    unsigned long r = 0;
    float f = 0.0f;
    // With 4 rows, y = 1.5 blends rows 1 and 2 equally, 3.5 reads row 3 alone, and so does 4 or
    // more. The range is tested before the cast, which is undefined for a float outside the
    // integer's range.
    if (y >= static_cast<float>(n)) {
        r = n - 1;
    } else if (y >= 0.0f) {
        r = std::min(static_cast<unsigned long>(y), n - 1);
        f = y - std::trunc(y);
    }
    const float va = read(*a.row(r));
    if (r + 1 >= n)
        return va;
    const float vb = read(*a.row(r + 1));
    return va + (vb - va) * f;
}

// x is recorded in the table so that getValue() can repeat it after the row position has moved.
// With interpolation set in the rows the result is bilinear: along the cells of each row first,
// then between the rows.
float TQTableXY::getValue(float x) {
    readPos.store(x, std::memory_order_relaxed);
    return blend([x](TQTable& row) { return row.getValue(x); });
}

float TQTableXY::getValue(unsigned long x) {
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    return blend([x](TQTable& row) { return row.getValue(x); });
}

float TQTableXY::getValue() const {
    // The rows are given the table's recorded x, since their own read positions change with any
    // direct read of a row.
    const float x = readPos.load(std::memory_order_relaxed);
    return blend([x](TQTable& row) { return row.getValue(x); });
}

float TQTableXY::getValueRelative(float x) const {
    return blend([x](TQTable& row) { return row.getValueRelative(x); });
}

float TQTableXY::getValueRelative(unsigned long x) const {
    return blend([x](TQTable& row) { return row.getValueRelative(x); });
}

float TQTableXY::getValue(float x, float y) {
    readPos.store(x, std::memory_order_relaxed);
    return blendAt(y, [x](TQTable& row) { return row.getValue(x); });
}

float TQTableXY::getValue(unsigned long x, float y) {
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    return blendAt(y, [x](TQTable& row) { return row.getValue(x); });
}

// A y that is not a row answers 0 here, whereas the version with two indexes falls back to row 0.
float TQTableXY::getValue(float x, unsigned long y) {
    readPos.store(x, std::memory_order_relaxed);
    RowAccess a(*this);
    TQTable* row = a.row(y);
    return row != nullptr ? row->getValue(x) : 0.0f;
}

float TQTableXY::getValue(unsigned long x, unsigned long y) {
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    RowAccess a(*this);
    TQTable* row = a.rowOrFirst(y);
    if (row == nullptr)
        return 0.0f;
    // Read directly: no busy test, but never beyond the cells.
    TQTable::Reader r(*row);
    if (!r || row->cells == nullptr || x >= row->size)
        return 0.0f;
    return r.at(x);
}

float TQTableXY::getValueRelative(float x, unsigned long y) const {
    // The cut follows the table's flag, before the row applies its own. It turns -0.5 into -0,
    // which the row accepts as cell 0.
    if ((flags.load(std::memory_order_relaxed) & kTQTableInterpolate) == 0)
        x = std::trunc(x);
    RowAccess a(*this);
    TQTable* row = a.rowOrFirst(y);
    return row != nullptr ? row->getValueRelative(x) : 0.0f;
}

float TQTableXY::getValueRelative(unsigned long x, unsigned long y) const {
    RowAccess a(*this);
    TQTable* row = a.rowOrFirst(y);
    return row != nullptr ? row->getValueRelative(x) : 0.0f;
}

// The row's own setter does the work, so its flags decide on the neighbour rule, and an index
// beyond its cells stores nothing.
void TQTableXY::setValue(unsigned long x, float v) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->setValue(x, v);
}

void TQTableXY::setValue(float v) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed))) {
        // The write position is the table's own: the row writes where the table was told to.
        row->writePos = writePos;
        row->setValue(v);
    }
}

void TQTableXY::setValueRelative(unsigned long x, float r) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->setValueRelative(x, r);
}

void TQTableXY::setValueRelative(float x, float r) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->setValueRelative(x, r);
}

// A y that is not a row stores nothing; read relies on this when a chunk with absolute values has
// more rows than the table.
void TQTableXY::setValue(unsigned long x, unsigned long y, float v) {
    RowAccess a(*this);
    if (TQTable* row = a.row(y))
        row->setValue(x, v);
}

// A y beyond the last row goes to row 0 here, in step with the relative getter.
void TQTableXY::setValueRelative(unsigned long x, unsigned long y, float r) {
    RowAccess a(*this);
    if (TQTable* row = a.rowOrFirst(y))
        row->setValueRelative(x, r);
}

// Shifts the current row alone; the row clips the range to its size and refreshes its mirror.
void TQTableXY::upShift(unsigned long from, unsigned long to) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->upShift(from, to);
}

void TQTableXY::downShift(unsigned long from, unsigned long to) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->downShift(from, to);
}

// ---------------------------------------------------------------------------------------------------
// Copy protocol

void TQTableXY::doFullInit() { defaultize(); }

// The fill stores through the virtual setValue, which leads to the current row; the other rows
// keep their cells.
void TQTableXY::doDimensionalInit() { defaultize(); }

// The base pass holds the table exclusively and stores through the overridden setters, so the
// random values land in the current row.
void TQTableXY::doDimensionalRandomize() { randomize(); }

// Reads the blend and writes the current row (through the virtual getters and setters).
void TQTableXY::doDimensionalMutate() { mutate(); }

void TQTableXY::doDimensionalLeftShift(unsigned long from, unsigned long to) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->leftShift(from, to);
}

void TQTableXY::doDimensionalRightShift(unsigned long from, unsigned long to) {
    RowAccess a(*this);
    if (TQTable* row = a.row(currentRow.load(std::memory_order_relaxed)))
        row->rightShift(from, to);
}

TQInitInterface* TQTableXY::createClone() {
    // A clone outlives its context in the copy helper: it keeps the constructor's flags, so neither
    // it nor its rows ever enter the context's memory manager.
    TQTableXY* clone = new (std::nothrow) TQTableXY(context, size, initLayer, true);
    if (clone == nullptr)
        return nullptr;
    // While this access lives the source cannot change its rows. The clone is a table of its own,
    // so its structural calls below do not wait for it.
    RowAccess a(*this);
    const unsigned long n = a.count();
    if (n == 0)
        clone->deleteTables();
    else
        clone->setSizeY(n);
    // setSizeY and the cell allocation give no result, so success is checked by comparing the
    // counts.
    if (clone->size != size || clone->getSizeY() != n) {
        delete clone;
        return nullptr;
    }
    for (unsigned long y = 0; y < n; ++y) {
        TQTable* from = a.row(y);
        TQTable* to = clone->getTable(y);
        TQTable::Reader r(*from);
        // A row that another thread is replacing is left out, and the clone's row keeps its
        // default cells.
        if (!r || from->cells == nullptr)
            continue;
        const unsigned long cells = std::min(from->size, to->size);
        // The cells are stored past the setters, so that the neighbour rule cannot alter the copy.
        for (unsigned long i = 0; i < cells; ++i)
            storeCell(*to, i, r.at(i));
        if (cells != 0)
            storeMirror(*to);
    }
    // The clone's current row tells the group paste where to start reading. With a rowGroup of 4,
    // row 6 goes back to row 4.
    unsigned long row = currentRow.load(std::memory_order_relaxed);
    if (rowGroup >= 2)
        row -= row % rowGroup;
    clone->setPosY(row);
    prepareClone(*clone);
    return clone;
}

void TQTableXY::doDimensionalCopy(unsigned long from, unsigned long to) {
    // pasteCopyRow reads this row when the table has no key for the dimensional clipboard.
    copyRow = currentRow.load(std::memory_order_relaxed);
    storeDimensionalCopy(*getStaticTableDimensionalCopyHelper(), from, to);
}

void TQTableXY::copy(unsigned long from, unsigned long to) {
    const unsigned long row = currentRow.load(std::memory_order_relaxed);
    copyRow = row;
    // Without a key there is no clone; the row number just stored is all that paste needs.
    if (copyKey == kTQNoCopyKey)
        return;
    TQCopyHelper& helper = *getStaticTableCopyHelper();
    storeCopy(helper, from, to);
    // createClone leaves the clone at the first row of the group, but a plain paste reads a single
    // row. With a rowGroup of 4 and row 6 copied, this moves the clone from row 4 to row 6.
    if (auto* clone = dynamic_cast<TQTableXY*>(findCopy(helper)))
        clone->setPosY(row);
}

// Works within this table and takes the source row as it stands now, not as it was when copied. It
// covers the full width, whatever range the caller of paste gave.
void TQTableXY::pasteCopyRow() {
    RowAccess a(*this);
    TQTable* from = a.row(copyRow);  // a row that setSizeY removed pastes nothing
    TQTable* to = a.row(currentRow.load(std::memory_order_relaxed));
    if (from == nullptr || to == nullptr || from == to)
        return;
    TQTable::Reader rf(*from);
    TQTable::Reader rt(*to);
    if (!rf || !rt || from->cells == nullptr || to->cells == nullptr)
        return;
    // The smallest of the three counts keeps the loop inside both rows.
    const unsigned long n = std::min({size, from->size, to->size});
    for (unsigned long i = 0; i < n; ++i)
        storeCell(*to, i, rf.at(i));
    if (n != 0)
        storeMirror(*to);
}

void TQTableXY::pasteRows(const TQTableXY& clone, unsigned long from, unsigned long to, unsigned long destRow,
                          unsigned long sourceRow, unsigned long count) {
    const unsigned long cells = size;
    unsigned long s0 = clone.copyFrom;
    unsigned long s1 = clone.copyTo;
    // Equal ends stand for the whole width, in the clone's stored range and in the target range
    // below alike.
    if (s0 == s1) {
        s0 = 0;
        s1 = cells;
    }
    unsigned long d0 = 0;
    unsigned long d1 = cells;
    if (from != to) {
        d0 = from;
        d1 = std::min(to, cells);
    }
    if (s1 <= s0 || d1 <= d0)
        return;
    RowAccess a(*this);
    RowAccess c(clone);
    for (unsigned long k = 0; k < count; ++k) {
        TQTable* dst = a.row(destRow + k);
        TQTable* src = c.row(sourceRow + k);
        if (dst == nullptr || src == nullptr)
            continue;  // rows beyond the last of either table
        TQTable::Reader rs(*src);
        TQTable::Reader rd(*dst);
        if (!rs || !rd || src->cells == nullptr || dst->cells == nullptr)
            continue;
        const unsigned long end = std::min(d1, dst->size);
        // For a whole-width paste from a clone of 8 cells into a table of 16, s1 arrives as 16 and
        // becomes 8 here, so the loop below writes the clone's row twice.
        const unsigned long sourceEnd = std::min(s1, src->size);  // never beyond the clone's cells
        if (sourceEnd <= s0)
            continue;
        // A shorter source repeats and a longer one is cut: source range 4..8 pasted over cells 0
        // to 5 reads 4, 5, 6, 7, 4, 5.
        unsigned long j = s0;
        for (unsigned long d = d0; d < end; ++d) {
            storeCell(*dst, d, rs.at(j));
            if (++j >= sourceEnd)
                j = s0;
        }
        // The mirror depends on cell 0 alone, so a range that starts later leaves it as it is.
        if (d0 == 0 && end != 0)
            storeMirror(*dst);
    }
}

void TQTableXY::paste(unsigned long from, unsigned long to) {
    if (copyKey == kTQNoCopyKey) {
        pasteCopyRow();
        return;
    }
    // findCopy may give nothing or an object of another type; the cast yields null in both cases
    // and nothing is pasted.
    auto* clone = dynamic_cast<TQTableXY*>(findCopy(*getStaticTableCopyHelper()));
    if (clone == nullptr)
        return;
    pasteRows(*clone, from, to, currentRow.load(std::memory_order_relaxed),
              clone->currentRow.load(std::memory_order_relaxed), 1);
}

void TQTableXY::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalKey == kTQNoCopyKey) {
        pasteCopyRow();
        return;
    }
    auto* clone = dynamic_cast<TQTableXY*>(findDimensionalCopy(*getStaticTableDimensionalCopyHelper()));
    if (clone == nullptr || rowGroup == 0)
        return;
    // With a rowGroup of 4 and current row 6 the target rows are 4 to 7, matching the group start
    // that createClone gave the clone. The test for 2 or more also keeps the remainder from
    // dividing by zero.
    unsigned long row = currentRow.load(std::memory_order_relaxed);
    if (rowGroup >= 2)
        row -= row % rowGroup;
    pasteRows(*clone, from, to, row, clone->currentRow.load(std::memory_order_relaxed), rowGroup);
}

// ---------------------------------------------------------------------------------------------------
// Chunk

void TQTableXY::write(TQChunk& chunk) {
    RowAccess a(*this);
    const unsigned long n = size;
    // Both counts are taken once, so the header and the loops below agree.
    const unsigned long m = a.count();
    chunk.addInt(kTQTableXYChunkMagic);
    chunk.addInt(kTQTableXYChunkVersion);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(static_cast<int>(static_cast<uint32_t>(n)));
    chunk.addInt(static_cast<int>(static_cast<uint32_t>(m)));
    for (unsigned long y = 0; y < m; ++y) {
        TQTable* row = a.row(y);
        TQTable::Reader r(*row);
        // A row that cannot be read still contributes n values, all the default, because the
        // counts already written promise n * m of them.
        const bool ok = r && row->cells != nullptr;
        for (unsigned long x = 0; x < n; ++x)
            chunk.addFloat(ok && x < row->size ? r.at(x) : defaultValue);
    }
    chunk.addString(name.c_str());
}

namespace {

// A plain table chunk read and dropped: default, max, min, then the marker with version and count
// or the count alone, then the values.
int dropPlainTable(TQChunk& chunk) {
    // Three floats and the marker or count are the least such a chunk holds. After a complete read
    // the result is 1, so the caller goes on behind the dropped values with the table unchanged.
    if (chunk.remainingCells() < 4)
        return 0;
    chunk.getFloat();
    chunk.getFloat();
    chunk.getFloat();
    int32_t count = chunk.getInt();
    if (count == kTQTableChunkMarker) {
        if (chunk.remainingCells() < 2)
            return 0;
        chunk.getInt();
        count = chunk.getInt();
    }
    if (count < 0 || static_cast<std::size_t>(count) > chunk.remainingCells())
        return 0;
    for (int32_t i = 0; i < count; ++i)
        chunk.getFloat();
    return 1;
}

}  // namespace

int TQTableXY::read(TQChunk& chunk, bool skip) {
    // Everything is taken from the chunk before the table changes: a chunk that is short, holds
    // counts beyond its cells or a value that is not finite is refused and the table stays as it was.
    if (chunk.remainingCells() < 1)
        return 0;
    const int32_t first = chunk.getInt();
    if (first != kTQTableXYChunkMagic) {
        // The cell belongs to the plain table chunk, whose readers expect to start at its first
        // value. The base version then resizes all rows and fills the current one through the
        // virtual calls.
        chunk.stepBack();
        if (static_cast<uint32_t>(first) == kDroppedTableBits)
            return dropPlainTable(chunk);
        return TQTable::read(chunk, skip);
    }
    if (chunk.remainingCells() < 1)
        return 0;
    const int32_t version = chunk.getInt();
    // Up to version 1002 the header has the extra float, max, min and two counts, five cells;
    // later ones have four.
    const std::size_t head = version <= kLastVersionWithSpareFloat ? 5 : 4;
    if (chunk.remainingCells() < head)
        return 0;
    if (version <= kLastVersionWithSpareFloat)
        chunk.getFloat();
    const float hi = chunk.getFloat();
    const float lo = chunk.getFloat();
    const int32_t n = chunk.getInt();
    const int32_t m = chunk.getInt();
    if (!countsFit(n, m, chunk.remainingCells()))
        return 0;
    const std::size_t valueCount = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    const bool hasName = version >= kFirstVersionWithName;

    if (skip) {
        for (std::size_t i = 0; i < valueCount; ++i)
            chunk.getFloat();
        // The name is consumed as well, so that the chunk stands behind this table afterwards.
        std::string dropped;
        if (hasName && chunk.remainingCells() > 0 && !chunk.getString(dropped))
            return 0;
        return 1;
    }

    std::vector<float> values;
    try {
        // countsFit has already bounded the number of values by the cells left in the chunk.
        values.resize(valueCount);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    bool finite = std::isfinite(hi) && std::isfinite(lo);
    for (float& v : values) {
        v = chunk.getFloat();
        finite = finite && std::isfinite(v);
    }
    // Older chunks have no name; a newer one that ends before its name keeps the table's.
    std::string newName = hasName ? name : std::string("Default");
    if (hasName && chunk.remainingCells() > 0 && !chunk.getString(newName))
        return 0;
    if (!finite)
        return 0;

    if (!beginExclusive())
        return 0;
    // Other threads are refused from here to endExclusive, so getters of the table answer 0
    // instead of a mix of old and new rows.
    max = hi;
    min = lo;
    if (sizePolicy == kPolicyAdopt) {
        // The cell count goes first, as in setDimension. setSizeY ignores a row count of 0, so the
        // present rows then stay.
        setSize(static_cast<unsigned long>(n), kTQTableCopyFresh);
        setSizeY(static_cast<unsigned long>(m));
    }
    const unsigned long cn = static_cast<unsigned long>(n);
    const unsigned long cm = static_cast<unsigned long>(m);
    // The values lie row after row: with 16 cells to a row, row 2, cell 3 is value 2 * 16 + 3 =
    // 35.
    auto value = [&](unsigned long y, unsigned long x) { return values[y * cn + x]; };
    if (version <= kLastRelativeVersion) {
        for (unsigned long y = 0; y < cm; ++y)
            for (unsigned long x = 0; x < cn; ++x)
                setValueRelative(x, y, value(y, x));
    } else {
        // Read after the policy was applied, so an adopted count normally takes the direct path
        // below.
        const unsigned long s = size;
        for (unsigned long y = 0; y < cm; ++y) {
            if (s == cn) {
                for (unsigned long x = 0; x < cn; ++x)
                    setValue(x, y, value(y, x));
            } else if (sizePolicy == kPolicyOverlap) {
                for (unsigned long x = 0; x < std::min(s, cn); ++x)
                    setValue(x, y, value(y, x));
            } else if (s == 0 || cn == 0) {
                // Nothing to average into or to repeat: the values are dropped.
            } else if (cn > s) {
                // Each cell gets the mean of r values: 32 values for 16 cells are averaged in
                // pairs. The division cuts off, so with 20 values for 16 cells r is 1, the first
                // 16 are taken as they are and the last 4 are dropped.
                const unsigned long r = cn / s;
                for (unsigned long k = 0; k < s && (k + 1) * r <= cn; ++k) {
                    float sum = 0.0f;
                    for (unsigned long t = 0; t < r; ++t)
                        sum += value(y, k * r + t);
                    setValue(k, y, sum / static_cast<float>(r));
                }
            } else {
                // Each value fills r cells in a row: 8 values for 16 cells are written twice each.
                // With 20 cells r is still 2, so cells 16 to 19 keep what they held.
                const unsigned long r = s / cn;
                for (unsigned long j = 0; j < cn; ++j)
                    for (unsigned long t = 0; t < r; ++t)
                        setValue(j * r + t, y, value(y, j));
            }
        }
    }
    // The name changes last, so every refusal above leaves the old one in place.
    name = newName;
    endExclusive();
    return 1;
}
