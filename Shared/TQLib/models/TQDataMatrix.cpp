/*
 * Holds two step matrices and their editing, clipboard and chunk code. The poly matrix keeps a
 * float for every lane of every step, in one allocated column per step with the pages one after
 * another; cellAt is the checked way to a single cell, and the edits work on the current page. The
 * mono matrix keeps one selected row and one count per step in two flat vectors, reached through
 * indexOf. Both build replacement storage completely before they give up the old one, so a failed
 * allocation leaves the matrix as it was.
 */
#include "models/TQDataMatrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "foundation/TQAligned.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"

namespace {

// Truncation toward zero, saturating; NaN gives 0.
int toInt(float v) {
    // NaN is the one value unequal to itself; it must leave here because converting it to int is
    // undefined.
    if (!(v == v))
        return 0;
    // As a float this limit is 2147483648, so every value that does not fit an int is caught; the
    // next smaller float, 2147483520, converts normally.
    if (v >= 2147483647.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

// Truncation to an unsigned value; a negative value wraps as its signed truncation does.
unsigned long toUnsigned(float v) {
    if (!(v == v))
        return 0;
    if (v >= 18446744073709551616.0f)
        return ULONG_MAX;
    // Values from 2^63 up fit only the unsigned type, so they must not take the route through long
    // below.
    if (v >= 9223372036854775808.0f)
        return static_cast<unsigned long>(v);
    if (v <= -9223372036854775808.0f)
        return 1ul << 63;
    // Going through long makes -1.0 wrap to ULONG_MAX; converting a negative float straight to
    // unsigned is undefined.
    return static_cast<unsigned long>(static_cast<long>(v));
}

// sizeX x pages, or 0 with ok false when it overflows or passes the column limit.
unsigned long columnCount(unsigned long sizeX, unsigned long pages, bool& ok) {
    // Dividing the limit avoids a product that could overflow. With a limit of 100 and 3 pages, 33
    // steps would pass and 34 would not. Zero pages skip the division.
    ok = pages == 0 || sizeX <= kTQDataMatrixMaxColumns / pages;
    ok = ok && sizeX * pages <= kTQDataMatrixMaxColumns;
    return ok ? sizeX * pages : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Poly: storage

TQDataMatrixPolyFloat::TQDataMatrixPolyFloat(TQSystemInfo* ctx, unsigned long initLayer, bool doNotRegister)
    : TQInitInterface(initLayer, doNotRegister), TQDataMatrixBase(ctx) {
    registerWith(ctx);
}

TQDataMatrixPolyFloat::~TQDataMatrixPolyFloat() {
    freeColumns();
    unregister();
}

// Leaves sizeX, sizeY and pages alone. Clearing hasGrid is what makes holdsGrid false even for a
// matrix whose sizes are all zero.
void TQDataMatrixPolyFloat::freeColumns() {
    for (float* c : columns)
        TQDeAlocAligned(c);
    columns.clear();
    heldX = heldLanes = heldPages = 0;
    hasGrid = false;
}

// The sizes can be changed after init without touching the storage. This comparison then blocks
// cell access, which would otherwise index by sizes the columns do not have.
bool TQDataMatrixPolyFloat::holdsGrid() const {
    return hasGrid && heldX == sizeX && heldLanes == sizeY && heldPages == pages;
}

bool TQDataMatrixPolyFloat::init(unsigned long x, unsigned long y, unsigned long p, unsigned long count) {
    // An identical request keeps the existing values. A different valueCount alone is enough to
    // rebuild the grid and fill it with defaultValue.
    if (x == sizeX && y == sizeY && p == pages && count == valueCount && holdsGrid())
        return true;
    bool ok = false;
    const unsigned long n = columnCount(x, p, ok);
    if (!ok || (n != 0 && y > kTQDataMatrixMaxCells / n))
        return false;
    std::vector<float*> fresh;
    try {
        // Reserving first means push_back below cannot throw, which would lose the column just
        // allocated.
        fresh.reserve(n);
    } catch (const std::exception&) {
        return false;
    }
    for (unsigned long i = 0; i < n; ++i) {
        float* c = TQAlocAlignedTQFloat(y);
        if (c == nullptr) {
            for (float* f : fresh)
                TQDeAlocAligned(f);
            return false;
        }
        std::fill(c, c + y, defaultValue);
        fresh.push_back(c);
    }
    valueCount = count;
    // Everything that can fail is done by now. The held sizes are set after this call because it
    // resets them to zero.
    freeColumns();
    sizeX = x;
    sizeY = y;
    pages = p;
    columns.swap(fresh);
    heldX = x;
    heldLanes = y;
    heldPages = p;
    hasGrid = true;
    // Moves a page that no longer exists to the last one: page 5 of a matrix cut to 3 pages
    // becomes page 2.
    if (currentPage >= pages)
        currentPage = pages == 0 ? 0 : pages - 1;
    return true;
}

float* TQDataMatrixPolyFloat::cellAt(unsigned long p, unsigned long x, unsigned long y) {
    // The const overload makes all the checks; casting const away is allowed because this object
    // is not const here.
    return const_cast<float*>(static_cast<const TQDataMatrixPolyFloat*>(this)->cellAt(p, x, y));
}

const float* TQDataMatrixPolyFloat::cellAt(unsigned long p, unsigned long x, unsigned long y) const {
    if (!holdsGrid() || p >= pages || x >= sizeX || y >= sizeY)
        return nullptr;
    // With 16 steps a page, page 2 and step 3 select column 35, and y is the lane in it.
    return columns[p * sizeX + x] + y;
}

// ---------------------------------------------------------------------------------------------------
// Poly: cells

unsigned long TQDataMatrixPolyFloat::getValueAnimationState(unsigned long x, unsigned long y) const {
    const float* c = cellAt(currentPage, x, y);
    return c != nullptr ? toUnsigned(*c) : 0;
}

// The value is stored without a check against valueCount; a cell outside the grid is ignored.
void TQDataMatrixPolyFloat::setValue(unsigned long x, unsigned long y, int v) {
    if (float* c = cellAt(currentPage, x, y))
        *c = static_cast<float>(v);
}

int TQDataMatrixPolyFloat::incValue(unsigned long x, unsigned long y) {
    float* c = cellAt(currentPage, x, y);
    if (c == nullptr)
        return 0;
    float v = *c + 1.0f;
    // With valueCount 4 the cell runs 0, 1, 2, 3, 0.
    if (v >= static_cast<float>(valueCount))
        v = 0.0f;
    *c = v;
    return toInt(v);
}

int TQDataMatrixPolyFloat::deIncValue(unsigned long x, unsigned long y) {
    float* c = cellAt(currentPage, x, y);
    if (c == nullptr)
        return 0;
    float v = *c - 1.0f;
    // Going below 0 continues at the top: with valueCount 4, 0 becomes 3.
    if (v < 0.0f)
        v = static_cast<float>(valueCount - 1);
    *c = v;
    return toInt(v);
}

void TQDataMatrixPolyFloat::swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) {
    float* a = cellAt(currentPage, x1, y1);
    float* b = cellAt(currentPage, x2, y2);
    if (a != nullptr && b != nullptr)
        std::swap(*a, *b);
}

// ---------------------------------------------------------------------------------------------------
// Poly: whole-page operations

void TQDataMatrixPolyFloat::randomize() {
    if (!holdsGrid() || currentPage >= pages)
        return;
    const float top = static_cast<float>(valueCount - 1);
    for (unsigned long x = 0; x < sizeX; ++x) {
        for (unsigned long y = 0; y < sizeY; ++y) {
            float u = TQLIB::getRandStartValue();
            int v = 0;
            if (density == 0.0f) {
                // Rounds to the nearest whole number: with valueCount 4, top is 3 and u = 0.5
                // gives 2. The end values 0 and 3 each get half the span of u that 1 and 2 get.
                v = toInt(u * top + 0.5f);
            } else if (u > density) {
                // Drawn again because the first u is known to exceed density and would favour high
                // values. With density 0.5, a first draw of 0.3 leaves the cell at 0.
                u = TQLIB::getRandStartValue();
                v = toInt(u * top + 0.5f);
            }
            setValue(x, y, v);
        }
    }
}

void TQDataMatrixPolyFloat::defaultize() {
    if (!holdsGrid() || currentPage >= pages)
        return;
    // setValue takes an int, so a defaultValue of 2.7 is written as 2, while init fills the cells
    // with 2.7 itself. Other pages keep their values.
    const int v = toInt(defaultValue);
    for (unsigned long x = 0; x < sizeX; ++x)
        for (unsigned long y = 0; y < sizeY; ++y)
            setValue(x, y, v);
}

void TQDataMatrixPolyFloat::leftShift(unsigned long a, unsigned long b) {
    if (!holdsGrid() || currentPage >= pages || a >= sizeX || b > sizeX)
        return;
    // The end b is exclusive and 0 means all steps: columns A B C D shifted from 1 to 3 become A C
    // B D.
    const unsigned long last = (b == 0 ? sizeX : b) - 1;
    const float* first = columns[currentPage * sizeX + a];
    std::vector<float> kept;
    try {
        // Step a is saved before the loop overwrites it, and a failed allocation returns with
        // nothing changed.
        kept.assign(first, first + sizeY);
    } catch (const std::exception&) {
        return;
    }
    // Ascending order reads each column before it is overwritten. Values pass through toInt, so a
    // fraction is lost: 2.5 moves on as 2.
    for (unsigned long x = a; x < last; ++x)
        for (unsigned long y = 0; y < sizeY; ++y)
            setValue(x, y, toInt(*cellAt(currentPage, x + 1, y)));
    for (unsigned long y = 0; y < sizeY; ++y)
        setValue(last, y, toInt(kept[y]));
}

void TQDataMatrixPolyFloat::rightShift(unsigned long a, unsigned long b) {
    if (!holdsGrid() || currentPage >= pages || a >= sizeX || b > sizeX)
        return;
    const unsigned long end = b == 0 ? sizeX : b;
    // A range of one step, or one ending at or before a, has nothing to rotate.
    if (a + 1 >= end)
        return;
    const float* first = columns[currentPage * sizeX + a];
    std::vector<float> kept;
    try {
        kept.assign(first, first + sizeY);
    } catch (const std::exception&) {
        return;
    }
    // kept carries the displaced column one step further. For A B C D, step 1 gets A while kept
    // takes B, step 2 gets B, step 3 gets C, and D is left over for step a.
    for (unsigned long x = a + 1; x < end; ++x) {
        for (unsigned long y = 0; y < sizeY; ++y) {
            const float old = *cellAt(currentPage, x, y);
            setValue(x, y, toInt(kept[y]));
            kept[y] = old;
        }
    }
    for (unsigned long y = 0; y < sizeY; ++y)
        setValue(a, y, toInt(kept[y]));
}

// ---------------------------------------------------------------------------------------------------
// Poly: copy and paste

void TQDataMatrixPolyFloat::copy(unsigned long a, unsigned long b) { storeCopy(s_datamatrixCopyHelper, a, b); }

void TQDataMatrixPolyFloat::doDimensionalCopy(unsigned long a, unsigned long b) {
    storeDimensionalCopy(s_datamatrixDimensionalCopyHelper, a, b);
}

void TQDataMatrixPolyFloat::paste(unsigned long a, unsigned long b) {
    // An empty clipboard or a matrix of another class gives null here, and nothing is pasted.
    if (const auto* clone = dynamic_cast<const TQDataMatrixPolyFloat*>(findCopy(s_datamatrixCopyHelper)))
        pasteFrom(*clone, a, b, true);
}

void TQDataMatrixPolyFloat::doDimensionalPaste(unsigned long a, unsigned long b) {
    if (const auto* clone =
            dynamic_cast<const TQDataMatrixPolyFloat*>(findDimensionalCopy(s_datamatrixDimensionalCopyHelper)))
        pasteFrom(*clone, a, b, false);
}

// Destination steps a .. b - 1 (a = b: every step, or every step but the last for the plain
// channel) take the clone's steps from copyFrom, wrapping at copyTo back to copyFrom (equal copy
// arguments: from 0, wrapping at the destination's step count, less 2 for the plain channel).
// Only what both grids hold is written: source steps beyond the clone and lanes beyond either
// grid are passed over.
void TQDataMatrixPolyFloat::pasteFrom(const TQDataMatrixPolyFloat& clone, unsigned long a, unsigned long b,
                                      bool lastStepKept) {
    if (!holdsGrid() || currentPage >= pages || !clone.holdsGrid() || clone.currentPage >= clone.pages)
        return;
    unsigned long first = a;
    unsigned long end = std::min(b, sizeX);
    // With 16 steps, equal arguments write steps 0 to 14 for the plain channel and 0 to 15 for the
    // dimensional one.
    if (a == b) {
        first = 0;
        end = lastStepKept ? (sizeX >= 1 ? sizeX - 1 : 0) : sizeX;
    }
    if (first >= end)
        return;
    unsigned long start = clone.copyFrom;
    unsigned long wrap = clone.copyTo;
    if (clone.copyFrom == clone.copyTo) {
        start = 0;
        wrap = lastStepKept ? sizeX - 2 : sizeX;
    }
    const unsigned long lanes = std::min(sizeY, clone.sizeY);
    unsigned long src = start;
    for (unsigned long x = first; x < end; ++x) {
        // src advances even when the clone has no such step, so later steps stay aligned with the
        // source and the skipped ones keep their old values.
        if (src < clone.sizeX) {
            const float* from = clone.columns[clone.currentPage * clone.sizeX + src];
            float* to = columns[currentPage * sizeX + x];
            // Copies the floats as they are, with no truncation and no limit to this matrix's
            // valueCount.
            std::copy(from, from + lanes, to);
        }
        // A copied range from 2 to 5 gives the source steps 2, 3, 4, 2, 3 and so on.
        if (++src >= wrap)
            src = start;
    }
}

TQInitInterface* TQDataMatrixPolyFloat::createClone() {
    std::unique_ptr<TQDataMatrixPolyFloat> clone;
    try {
        // Created unregistered. The unique_ptr deletes it on the early return below; release at
        // the end hands it to the caller.
        clone = std::make_unique<TQDataMatrixPolyFloat>(context, initLayer, true);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (holdsGrid()) {
        if (!clone->init(sizeX, sizeY, pages, valueCount))
            return nullptr;
        for (unsigned long i = 0; i < columns.size(); ++i)
            std::copy(columns[i], columns[i] + sizeY, clone->columns[i]);
    } else {
        // Nothing to copy: the clone holds no grid either, and pastes from it do nothing.
        clone->sizeX = sizeX;
        clone->sizeY = sizeY;
        clone->pages = pages;
        clone->valueCount = valueCount;
    }
    // Set after init so that the page is already valid for the clone; pasteFrom reads the clone's
    // page from here.
    clone->currentPage = currentPage;
    prepareClone(*clone);
    return clone.release();
}

// ---------------------------------------------------------------------------------------------------
// Poly: chunk

int TQDataMatrixPolyFloat::read(TQChunk& chunk, bool) {
    if (chunk.remainingCells() < 6)
        return 0;
    chunk.getInt();  // tag
    chunk.getInt();  // version
    const int32_t x = chunk.getInt();
    const int32_t y = chunk.getInt();
    const int32_t p = chunk.getInt();
    const int32_t count = chunk.getInt();
    // Checked while still signed, since a negative count would turn into a huge unsigned one.
    if (x < 0 || y < 0 || p < 0 || count < 0)
        return 0;
    bool ok = false;
    const unsigned long n = columnCount(static_cast<unsigned long>(x), static_cast<unsigned long>(p), ok);
    const unsigned long cells = n * static_cast<unsigned long>(y);
    // The cell count is compared with what the chunk still holds before memory is requested, so a
    // short chunk cannot ask for a large buffer.
    if (!ok || cells > chunk.remainingCells())
        return 0;
    std::vector<float> values;
    try {
        values.resize(cells);
    } catch (const std::exception&) {
        return 0;
    }
    bool finite = true;
    // All values are read into a separate buffer first, so a chunk that is refused leaves the grid
    // untouched.
    for (float& v : values) {
        v = chunk.getFloat();
        finite = finite && std::isfinite(v);
    }
    if (!finite || chunk.readError())
        return 0;
    if (!init(static_cast<unsigned long>(x), static_cast<unsigned long>(y), static_cast<unsigned long>(p),
              static_cast<unsigned long>(count)))
        return 0;
    // The values lie column after column: with 4 lanes, column 2 takes values 8 to 11. This also
    // overwrites a grid that init kept because its shape matched.
    for (unsigned long i = 0; i < n; ++i)
        std::copy(values.begin() + static_cast<long>(i * sizeY), values.begin() + static_cast<long>((i + 1) * sizeY),
                  columns[i]);
    return 1;
}

void TQDataMatrixPolyFloat::write(TQChunk& chunk) {
    // Sizes changed by hand since init are written as the storage holds them.
    chunk.addInt(kTQDataMatrixPolyTag);
    chunk.addInt(kTQDataMatrixChunkVersion);
    chunk.addInt(static_cast<int>(heldX));
    chunk.addInt(static_cast<int>(heldLanes));
    chunk.addInt(static_cast<int>(heldPages));
    chunk.addInt(static_cast<int>(valueCount));
    // The same column order that read expects. Without a grid the held sizes are 0 and only the
    // six header cells are written.
    for (float* column : columns)
        for (unsigned long lane = 0; lane < heldLanes; ++lane)
            chunk.addFloat(column[lane]);
}

// ---------------------------------------------------------------------------------------------------
// Mono

TQDataMatrixMonoFloat::TQDataMatrixMonoFloat(TQSystemInfo* ctx, unsigned long initLayer, bool doNotRegister)
    : TQInitInterface(initLayer, doNotRegister), TQDataMatrixBase(ctx), selection(sizeX * pages, 0.0f),
      counts(sizeX * pages, 0.0f) {
    registerWith(ctx);
}

TQDataMatrixMonoFloat::~TQDataMatrixMonoFloat() {
    selection.clear();
    selection.shrink_to_fit();
    counts.clear();
    counts.shrink_to_fit();
    unregister();
}

long TQDataMatrixMonoFloat::indexOf(unsigned long x) const {
    const unsigned long held = std::min(selection.size(), counts.size());
    // The division tests that currentPage * sizeX + x stays below held without forming a product
    // that might overflow. With 16 steps, 32 entries and x = 3, 28 / 16 = 1 admits pages 0 and 1.
    // The earlier tests exclude sizeX 0 and keep held - 1 - x from going below zero.
    if (x >= sizeX || currentPage >= pages || x >= held || currentPage > (held - 1 - x) / sizeX)
        return -1;
    return static_cast<long>(currentPage * sizeX + x);
}

// Only the selected row is changed; the step's count stays, and the second argument is not used.
void TQDataMatrixMonoFloat::setValue(unsigned long x, unsigned long, int v) {
    const long i = indexOf(x);
    if (i >= 0)
        selection[static_cast<unsigned long>(i)] = static_cast<float>(v);
}

int TQDataMatrixMonoFloat::incValue(unsigned long x, unsigned long y) {
    const long i = indexOf(x);
    if (i < 0)
        return 0;
    float& selected = selection[static_cast<unsigned long>(i)];
    float& count = counts[static_cast<unsigned long>(i)];
    // Choosing another row only moves the selection and returns the count already there. The count
    // rises when the selected row is chosen again.
    if (selected != static_cast<float>(y)) {
        selected = static_cast<float>(y);
        return toInt(count);
    }
    count = count + 1.0f;
    // Wraps to 1, not 0: with maxCount 4 a fresh count runs 0, 1, 2, 3, 1.
    if (count >= static_cast<float>(maxCount))
        count = 1.0f;
    return toInt(count);
}

int TQDataMatrixMonoFloat::read(TQChunk& chunk, bool) {
    if (chunk.remainingCells() < 6)
        return 0;
    chunk.getInt();  // tag
    chunk.getInt();  // version
    const int32_t x = chunk.getInt();
    const int32_t y = chunk.getInt();
    const int32_t p = chunk.getInt();
    const int32_t most = chunk.getInt();
    if (x < 0 || y < 0 || p < 0 || chunk.readError())
        return 0;
    bool ok = false;
    const unsigned long n = columnCount(static_cast<unsigned long>(x), static_cast<unsigned long>(p), ok);
    if (!ok)
        return 0;
    // The chunk carries sizes only, so a successful read starts every step at selection 0 and
    // count 0.
    std::vector<float> freshSelection, freshCounts;
    try {
        freshSelection.assign(n, 0.0f);
        freshCounts.assign(n, 0.0f);
    } catch (const std::exception&) {
        return 0;
    }
    // The swaps come after both allocations, so a failure above leaves the old vectors and sizes
    // matching each other.
    selection.swap(freshSelection);
    counts.swap(freshCounts);
    sizeX = static_cast<unsigned long>(x);
    sizeY = static_cast<unsigned long>(y);
    pages = static_cast<unsigned long>(p);
    maxCount = most;
    // indexOf refuses a page beyond the last one, so without this step edits would be ignored
    // after reading a smaller matrix.
    if (currentPage >= pages)
        currentPage = pages == 0 ? 0 : pages - 1;
    return 1;
}

// Writes the six cells that read asks for, in the same order; selections and counts are not
// stored.
void TQDataMatrixMonoFloat::write(TQChunk& chunk) {
    chunk.addInt(kTQDataMatrixMonoTag);
    chunk.addInt(kTQDataMatrixChunkVersion);
    chunk.addInt(static_cast<int>(sizeX));
    chunk.addInt(static_cast<int>(sizeY));
    chunk.addInt(static_cast<int>(pages));
    chunk.addInt(static_cast<int>(maxCount));
}
