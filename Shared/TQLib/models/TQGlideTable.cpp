/*
 * Keeps a grid of step values with glide flags, edits it in place and moves it through clipboards
 * and chunks. init allocates the storage and records its sizes, and a read that is not skipped
 * goes through init too. The editing methods, getYData and pasteFrom first check through
 * holdsTable that steps and rows still equal the recorded sizes, so they leave a table without
 * storage alone. createClone makes an unregistered table with storage of its own, and pasteFrom
 * takes steps from such a table into the current row.
 */
#include "models/TQGlideTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"

namespace {

// Truncation toward zero, saturating; NaN gives 0.
int toInt(float v) {
    // NaN fails both range tests below, so it needs a test of its own before the cast.
    if (!(v == v))
        return 0;
    // As a float this literal rounds to 2147483648, the first value an int cannot hold. Casting a
    // float outside the int range is undefined, hence both limits.
    if (v >= 2147483647.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

TQGlideTable::TQGlideTable(TQSystemInfo* ctx, unsigned long initLayer, bool doNotRegister)
    : TQInitInterface(initLayer, doNotRegister), context(ctx) {
    registerWith(ctx);
}

TQGlideTable::~TQGlideTable() {
    deInit();
    unregister();
}

// ---------------------------------------------------------------------------------------------------
// Storage

bool TQGlideTable::holdsTable() const { return hasRows && heldSteps == steps && heldRows == rows; }

bool TQGlideTable::init(unsigned long n, unsigned long r) {
    // Dividing the limit by r avoids the overflow that n * r could have. With 16 rows up to
    // 4194304 steps pass. Zero rows skip the division.
    if (r > kTQGlideTableMaxRows || (r != 0 && n > kTQGlideTableMaxCells / r))
        return false;
    // The new grid is built aside and swapped in below, so a failed allocation leaves the old
    // storage and sizes untouched.
    std::vector<std::vector<float>> freshValues;
    std::vector<std::vector<unsigned long>> freshGlides;
    try {
        freshValues.assign(r, std::vector<float>(n, 0.0f));
        freshGlides.assign(r, std::vector<unsigned long>(n, 0));
    } catch (const std::exception&) {
        return false;
    }
    deInit();
    steps = n;
    rows = r;
    values.swap(freshValues);
    glides.swap(freshGlides);
    heldSteps = n;
    heldRows = r;
    hasRows = true;
    // Pulls both row selections into the new grid: going to 4 rows turns an activeRow of 6 into 3.
    // With no rows both become 0.
    const unsigned long top = r == 0 ? 0 : r - 1;
    currentRow = std::min(currentRow, top);
    activeRow = std::min(activeRow, top);
    return true;
}

void TQGlideTable::deInit() {
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<std::vector<float>>().swap(values);
    std::vector<std::vector<unsigned long>>().swap(glides);
    // From here on holdsTable is false, so the element accessors return null although steps and
    // rows keep their numbers.
    hasRows = false;
    heldSteps = heldRows = 0;
}

float* TQGlideTable::valueAt(unsigned long row, unsigned long step) {
    // Goes through the const overload so that the bounds test stands in one place. The cast
    // restores only the write access this non-const call already had.
    return const_cast<float*>(static_cast<const TQGlideTable*>(this)->valueAt(row, step));
}

const float* TQGlideTable::valueAt(unsigned long row, unsigned long step) const {
    // holdsTable comes first: only when it is true do rows and steps describe the vectors, and
    // only then do the two comparisons guard the index.
    if (!holdsTable() || row >= rows || step >= steps)
        return nullptr;
    return &values[row][step];
}

unsigned long* TQGlideTable::glideAt(unsigned long row, unsigned long step) {
    return const_cast<unsigned long*>(static_cast<const TQGlideTable*>(this)->glideAt(row, step));
}

const unsigned long* TQGlideTable::glideAt(unsigned long row, unsigned long step) const {
    if (!holdsTable() || row >= rows || step >= steps)
        return nullptr;
    return &glides[row][step];
}

// ---------------------------------------------------------------------------------------------------
// Steps

void TQGlideTable::incValue(unsigned long step) {
    if (float* v = valueAt(currentRow, step))
        *v = *v == maxValue ? 0.0f : *v + 1.0f;
}

void TQGlideTable::deIncValue(unsigned long step) {
    if (float* v = valueAt(currentRow, step))
        *v = *v <= 0.0f ? maxValue : *v - 1.0f;
}

void TQGlideTable::incBtnValue(unsigned long step) {
    if (unsigned long* g = glideAt(currentRow, step))
        *g = *g == 1 ? 0 : 1;
}

// The caller provides room for `steps` floats. When the active row is not held, out is left as it
// was.
void TQGlideTable::getYData(float* out) const {
    if (out == nullptr || !holdsTable() || activeRow >= rows)
        return;
    std::copy(values[activeRow].begin(), values[activeRow].end(), out);
}

// ---------------------------------------------------------------------------------------------------
// Whole-row operations

void TQGlideTable::mutate() {
    if (!holdsTable() || currentRow >= rows)
        return;
    for (float& value : values[currentRow]) {
        // Steps at 0 stay at 0, so a mutation keeps the pattern of empty steps.
        if (value == 0.0f)
            continue;
        const float r = static_cast<float>(TQLIB::stepRandStart()) * 0x1p-33f + 0.25f;
        // The offset scales with maxValue - 1, and a result outside the open range from 0 to
        // maxValue restarts at the opposite end. With maxValue 8 and r 0.25 the offset is 1.75: 6
        // becomes 7.75, while 7 reaches 8.75 and becomes 1.
        float v = value + r * (maxValue - 1.0f);
        if (v >= maxValue)
            v = 1.0f;
        if (v <= 0.0f)
            v = maxValue - 1.0f;
        value = v;
    }
}

void TQGlideTable::randomize() {
    if (!holdsTable() || currentRow >= rows || activeRow >= rows)
        return;
    std::vector<float>& row = values[currentRow];
    std::vector<unsigned long>& flags = glides[activeRow];
    for (unsigned long i = 0; i < steps; ++i) {
        float u = TQLIB::getRandStartValue();
        float v = 0.0f;
        if (density == 0.0f) {
            // Adding 0.5 before truncating rounds to the nearest whole value: u 0.6 with maxValue
            // 4 gives 2.9 and so 2.
            v = std::trunc(u * maxValue + 0.5f);
        } else if (u > density) {
            // A second draw, because the first one is already known to lie above density; reusing
            // it would leave out the low values. A first draw at or below density leaves the step
            // at 0.
            u = TQLIB::getRandStartValue();
            v = std::trunc(u * maxValue + 0.5f);
        }
        row[i] = v;
        // The flag has its own draw, so whether a step glides does not depend on its value.
        flags[i] = TQLIB::getRandStartValue() > density ? 1 : 0;
    }
}

void TQGlideTable::defaultize() {
    if (!holdsTable() || currentRow >= rows || activeRow >= rows)
        return;
    std::fill(values[currentRow].begin(), values[currentRow].end(), 0.0f);
    std::fill(glides[activeRow].begin(), glides[activeRow].end(), 0ul);
}

void TQGlideTable::leftShift(unsigned long a, unsigned long b) {
    if (!holdsTable() || currentRow >= rows || activeRow >= rows || a >= steps || b > steps)
        return;
    std::vector<float>& row = values[currentRow];
    std::vector<unsigned long>& flags = glides[activeRow];
    const unsigned long end = b == 0 ? steps : b;
    // Saved before the loop overwrites it, then put at the end of the range: 1 2 3 4 becomes 2 3 4
    // 1.
    const float kept = row[a];
    for (unsigned long i = a; i + 1 < end; ++i) {
        row[i] = row[i + 1];
        flags[i] = 0;
    }
    row[end - 1] = kept;
}

void TQGlideTable::rightShift(unsigned long a, unsigned long b) {
    if (!holdsTable() || currentRow >= rows || activeRow >= rows || a >= steps || b > steps)
        return;
    const unsigned long end = b == 0 ? steps : b;
    // A range of one step or none has nothing to rotate.
    if (a + 1 >= end)
        return;
    std::vector<float>& row = values[currentRow];
    std::vector<unsigned long>& flags = glides[activeRow];
    float keptValue = row[a];
    unsigned long keptFlag = flags[a];
    // Each swap drops the carried step and picks up the one it replaces. From 1 2 3 4 the loop
    // leaves 1 1 2 3 and carries 4, which then goes to the start: 4 1 2 3. Flags travel the same
    // way, but in activeRow.
    for (unsigned long i = a + 1; i < end; ++i) {
        std::swap(row[i], keptValue);
        std::swap(flags[i], keptFlag);
    }
    row[a] = keptValue;
    flags[a] = keptFlag;
}

// ---------------------------------------------------------------------------------------------------
// Copy and paste

void TQGlideTable::copy(unsigned long a, unsigned long b) { storeCopy(s_glidetabletableCopyHelper, a, b); }

void TQGlideTable::doDimensionalCopy(unsigned long a, unsigned long b) {
    // Uses a different holder from copy, so the two kinds of copy do not replace each other.
    storeDimensionalCopy(s_glidetableDimensionalCopyHelper, a, b);
}

void TQGlideTable::paste(unsigned long a, unsigned long b) {
    // The cast gives null for an empty clipboard as well as for an object of another class, and
    // the paste then does nothing.
    if (const auto* clone = dynamic_cast<const TQGlideTable*>(findCopy(s_glidetabletableCopyHelper)))
        pasteFrom(*clone, a, b);
}

void TQGlideTable::doDimensionalPaste(unsigned long a, unsigned long b) {
    if (const auto* clone = dynamic_cast<const TQGlideTable*>(findDimensionalCopy(s_glidetableDimensionalCopyHelper)))
        pasteFrom(*clone, a, b);
}

// Destination steps a .. b - 1 (a = b: every step but the last) take the clone's steps from
// copyFrom, wrapping at copyTo back to copyFrom (equal copy arguments: from 0, wrapping at the
// destination's step count less 2). Source steps beyond the clone are passed over.
void TQGlideTable::pasteFrom(const TQGlideTable& clone, unsigned long a, unsigned long b) {
    if (!holdsTable() || currentRow >= rows || !clone.holdsTable() || clone.currentRow >= clone.rows)
        return;
    unsigned long first = a;
    // An end beyond the table is cut to its step count; a start at or beyond that end leaves
    // nothing to paste.
    unsigned long end = std::min(b, steps);
    if (a == b) {
        first = 0;
        end = steps >= 1 ? steps - 1 : 0;
    }
    if (first >= end)
        return;
    unsigned long start = clone.copyFrom;
    unsigned long wrap = clone.copyTo;
    if (clone.copyFrom == clone.copyTo) {
        start = 0;
        wrap = steps - 2;
    }
    const std::vector<float>& fromValues = clone.values[clone.currentRow];
    const std::vector<unsigned long>& fromGlides = clone.glides[clone.currentRow];
    unsigned long src = start;
    for (unsigned long i = first; i < end; ++i) {
        // src moves on even when the clone lacks the step, so later steps keep their place in the
        // pattern and the destination step keeps its old content.
        if (src < clone.steps) {
            glides[currentRow][i] = fromGlides[src];
            values[currentRow][i] = fromValues[src];
        }
        // With a copy range of 2 to 5, eight destination steps take source steps 2, 3, 4, 2, 3, 4,
        // 2, 3.
        if (++src >= wrap)
            src = start;
    }
}

TQInitInterface* TQGlideTable::createClone() {
    std::unique_ptr<TQGlideTable> clone;
    try {
        // Built with doNotRegister set. The unique_ptr frees the clone when init fails below.
        clone = std::make_unique<TQGlideTable>(context, initLayer, true);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (holdsTable()) {
        // init has to run before the vectors are assigned: it records the sizes that holdsTable
        // compares.
        if (!clone->init(steps, rows))
            return nullptr;
        clone->values = values;
        clone->glides = glides;
    } else {
        // Nothing to copy: the clone holds no rows either, and pastes from it do nothing.
        clone->steps = steps;
        clone->rows = rows;
    }
    // pasteFrom reads the clone at the clone's own currentRow, so the selection has to travel with
    // the data.
    clone->currentRow = currentRow;
    prepareClone(*clone);
    return clone.release();
}

// ---------------------------------------------------------------------------------------------------
// Chunk

int TQGlideTable::read(TQChunk& chunk, bool skip) {
    // The header takes six cells. A refusal after this point does not move the chunk back.
    if (chunk.remainingCells() < 6)
        return 0;
    chunk.getInt();  // tag
    chunk.getInt();  // version
    const int32_t r = chunk.getInt();
    const int32_t n = chunk.getInt();
    chunk.getInt();  // currentRow
    const int32_t top = chunk.getInt();
    if (r < 0 || n < 0)
        return 0;
    const unsigned long pairs = static_cast<unsigned long>(r) * static_cast<unsigned long>(n);
    // Each pair takes two cells: 2 rows of 3 steps need 12 more. Testing this before the buffers
    // are sized keeps a false size from causing a huge allocation.
    if (pairs > chunk.remainingCells() / 2)
        return 0;
    if (skip) {
        // Reads the pairs without storing them, which leaves the chunk at the end of this record.
        for (unsigned long k = 0; k < 2 * pairs; ++k)
            chunk.getInt();
        return chunk.readError() ? 0 : 1;
    }
    std::vector<float> readValues;
    std::vector<int32_t> readGlides;
    try {
        readValues.resize(pairs);
        readGlides.resize(pairs);
    } catch (const std::exception&) {
        return 0;
    }
    // Everything is read into buffers first. The table is not touched until all values are finite
    // and the chunk reports no error.
    bool finite = true;
    for (unsigned long k = 0; k < pairs; ++k) {
        readValues[k] = chunk.getFloat();
        readGlides[k] = chunk.getInt();
        finite = finite && std::isfinite(readValues[k]);
    }
    if (!finite || chunk.readError())
        return 0;
    if (!init(static_cast<unsigned long>(n), static_cast<unsigned long>(r)))
        return 0;
    maxValue = static_cast<float>(top);
    for (unsigned long row = 0; row < rows; ++row) {
        for (unsigned long i = 0; i < steps; ++i) {
            // Pairs are stored row after row: with 3 steps, step 2 of row 1 is entry 5.
            values[row][i] = readValues[row * steps + i];
            // Widening through long keeps the sign, so a stored -1 is written as -1 again.
            glides[row][i] = static_cast<unsigned long>(static_cast<long>(readGlides[row * steps + i]));
        }
    }
    return 1;
}

void TQGlideTable::write(TQChunk& chunk) {
    // Sizes changed by hand since init are written as the storage holds them.
    const bool held = holdsTable();
    const unsigned long r = held ? rows : heldRows;
    const unsigned long n = held ? steps : heldSteps;
    // The order of these six cells and of the pairs after them has to match read. A table without
    // storage writes the header alone, with both sizes 0.
    chunk.addInt(kTQGlideTableTag);
    chunk.addInt(kTQGlideTableChunkVersion);
    chunk.addInt(static_cast<int>(r));
    chunk.addInt(static_cast<int>(n));
    chunk.addInt(static_cast<int>(currentRow));
    // The fraction is lost here: a maxValue of 7.9 is stored as 7.
    chunk.addInt(toInt(maxValue));
    for (unsigned long row = 0; row < r; ++row) {
        for (unsigned long i = 0; i < n; ++i) {
            chunk.addFloat(values[row][i]);
            chunk.addInt(static_cast<int>(glides[row][i]));
        }
    }
}
