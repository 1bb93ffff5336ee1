/*
 * Allocates, edits and serializes grids held as an array of separately allocated lines. The grid
 * does not carry its own size, so callers pass the counts each time, and they must match the
 * allocation. Reading a chunk takes two steps: readGrid checks it and fills a GridChunk, then
 * storeGrid copies the overlap into a grid, so a refused chunk never touches the caller's values.
 */
#include "models/TQStepLineGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/TQAligned.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"

namespace tqstepline {

namespace {

// Truncation toward zero into an int cell, saturating; 0 for a value that is not a number.
int32_t truncCell(float v) {
    // Only a NaN differs from itself; it is caught first because converting it to an integer is
    // undefined.
    if (!(v == v))
        return 0;
    // As a float this constant rounds up to 2147483648, so the test catches exactly the values too
    // large for the cell.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Keeps the low 32 bits; a count from 2147483648 to 4294967295 turns negative, which readGrid
// refuses.
int32_t countCell(unsigned long n) { return static_cast<int32_t>(static_cast<uint32_t>(n)); }

}  // namespace

float** allocGrid(unsigned long steps, unsigned long lines, float fill) {
    float** grid = new (std::nothrow) float*[lines];
    if (grid == nullptr)
        return nullptr;
    for (unsigned long i = 0; i < lines; ++i) {
        grid[i] = TQAlocAlignedTQFloat(steps);
        if (grid[i] == nullptr) {
            freeGrid(grid, i);
            return nullptr;
        }
        std::fill(grid[i], grid[i] + steps, fill);
    }
    return grid;
}

// lines must be the count the grid was allocated with. The pointer is taken by reference and set
// to null, so a second call does nothing.
void freeGrid(float**& values, unsigned long lines) {
    if (values == nullptr)
        return;
    for (unsigned long i = 0; i < lines; ++i)
        TQDeAlocAligned(values[i]);
    delete[] values;
    values = nullptr;
}

// Needs e of at least 1 and both from and e - 1 inside the line. From 0 to 4, the values 1 2 3 4
// become 2 3 4 1.
void rotateLeft(float* line, unsigned long from, unsigned long e) {
    const float kept = line[from];
    for (unsigned long i = from; i + 1 < e; ++i)
        line[i] = line[i + 1];
    line[e - 1] = kept;
}

void rotateRight(float* line, unsigned long from, unsigned long e) {
    if (from + 1 >= e)
        return;
    const float last = line[e - 1];
    // Runs from the high end down, since going upward would spread the first value over the range.
    // The values 1 2 3 4 become 4 1 2 3.
    for (unsigned long i = e - 1; i > from; --i)
        line[i] = line[i - 1];
    line[from] = last;
}

void mutateLine(float* line, unsigned long steps, float maxValue) {
    int32_t seed = TQLIB::randStart.load(std::memory_order_relaxed);
    for (unsigned long i = 0; i < steps; ++i) {
        const float v = line[i];
        // Zero steps stay zero and use up no draw.
        if (v == 0.0f)
            continue;
        seed = TQLIB::randStep(seed);
        // The seed spans the signed 32-bit range, so scaling gives -0.25 to 0.25 and the sum 0 to
        // 0.5. With maxValue 9 and seed 0, a 3 moves up by 0.25 * 8 to 5.
        float m = v + (static_cast<float>(seed) * 0x1p-33f + 0.25f) * (maxValue - 1.0f);
        // Wraps to 1 and not 0, because 0 would drop the step from later mutations: with maxValue
        // 9, an 8 raised by 2 becomes 1.
        if (m >= maxValue)
            m = 1.0f;
        if (!(m > 0.0f))
            m = maxValue - 1.0f;
        line[i] = m;
    }
    TQLIB::randStart.store(seed, std::memory_order_relaxed);
}

void pasteLine(float* dst, unsigned long steps, unsigned long from, unsigned long to, const float* src,
               unsigned long sourceSteps, unsigned long copyFrom, unsigned long copyTo) {
    unsigned long a = 0;
    unsigned long b = steps;
    if (from != to) {
        // An out-of-range destination is refused, whereas the source end further down is clipped.
        if (from >= steps || to > steps)
            return;
        a = from;
        b = to;
    }
    unsigned long s = copyFrom;
    unsigned long e = copyTo;
    if (s == e) {
        s = 0;
        e = steps;
    }
    // With a 16-step destination, an 8-step source and no copy range, e drops from 16 to 8 and the
    // source is pasted twice.
    e = std::min(e, sourceSteps);
    if (b <= a || e <= s)
        return;
    unsigned long j = s;
    for (unsigned long i = a; i < b; ++i) {
        // Copying source steps 0 and 1, holding A and B, into 2 to 7 writes A B A B A.
        dst[i] = src[j];
        if (++j >= e)
            j = s;
    }
}

void writeGrid(TQChunk& chunk, float** values, unsigned long steps, unsigned long lines, unsigned long currentLine,
               float maxValue, float fill) {
    // The order of these six cells must match readGrid. The values follow line by line, so 2 lines
    // of 16 steps take 38 cells.
    chunk.addInt(kTQStepLineChunkMagic);
    chunk.addInt(kTQStepLineChunkVersion);
    chunk.addInt(countCell(lines));
    chunk.addInt(countCell(steps));
    chunk.addInt(countCell(currentLine));
    chunk.addInt(truncCell(maxValue));
    if (lines == 0 || steps == 0)
        return;
    // Without a grid, fill stands in for each value, so the number of cells still agrees with the
    // counts written above.
    for (unsigned long i = 0; i < lines; ++i)
        for (unsigned long j = 0; j < steps; ++j)
            chunk.addFloat(values != nullptr ? values[i][j] : fill);
}

bool readGrid(TQChunk& chunk, bool skip, GridChunk& out) {
    if (chunk.remainingCells() < 6)
        return false;
    chunk.getInt();  // magic
    chunk.getInt();  // version
    out.lines = chunk.getInt();
    out.steps = chunk.getInt();
    chunk.getInt();  // current line: the model keeps its own
    out.maxValue = chunk.getInt();
    if (out.lines < 0 || out.steps < 0)
        return false;
    // Each count, and their product, fit the cells that follow.
    const uint64_t product =
        static_cast<uint64_t>(std::max(out.lines, 1)) * static_cast<uint64_t>(std::max(out.steps, 1));
    // A count of 0 enters the product as 1, so that 0 lines of 5000000 steps cannot pass with a
    // product of 0. Testing before the resize also bounds the storage by what the chunk holds.
    if (product > chunk.remainingCells())
        return false;
    const std::size_t count = static_cast<std::size_t>(out.lines) * static_cast<std::size_t>(out.steps);
    out.values.clear();
    if (skip) {
        for (std::size_t k = 0; k < count; ++k)
            chunk.getFloat();
        return true;
    }
    try {
        out.values.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The loop does not stop at a bad value, so the chunk is still read to the end of the grid
    // before it is refused.
    bool finite = true;
    for (float& v : out.values) {
        v = chunk.getFloat();
        finite = finite && std::isfinite(v);
    }
    return finite;
}

void storeGrid(const GridChunk& in, float** values, unsigned long steps, unsigned long lines) {
    if (values == nullptr || in.values.empty())
        return;
    const unsigned long chunkSteps = static_cast<unsigned long>(in.steps);
    const unsigned long l = std::min(lines, static_cast<unsigned long>(in.lines));
    const unsigned long s = std::min(steps, chunkSteps);
    for (unsigned long i = 0; i < l; ++i)
        for (unsigned long j = 0; j < s; ++j)
            values[i][j] = in.values[i * chunkSteps + j];
}

// Lets the line models draw without including the library header themselves.
float unitDraw() { return TQLIB::getRandStartValue(); }

}  // namespace tqstepline
