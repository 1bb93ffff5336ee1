#pragma once
// The grid and chunk code that the button line and the list line share.
#include <cstdint>
#include <vector>

class TQChunk;

// Chunk layout of both step lines.
inline constexpr int32_t kTQStepLineChunkMagic = 91851533;
inline constexpr int32_t kTQStepLineChunkVersion = 1;

namespace tqstepline {

// lines arrays of steps aligned floats, every value fill; null when an allocation failed (nothing is
// left allocated then). A grid of no lines is an empty array, not null.
float** allocGrid(unsigned long steps, unsigned long lines, float fill);
void freeGrid(float**& values, unsigned long lines);

// The line's range [from, e) rotated one step left, the kept value written to e - 1; when
// e - 1 <= from only the value at from is written to e - 1.
void rotateLeft(float* line, unsigned long from, unsigned long e);
// The value at e - 1 moves to from and from .. e - 2 one place right; nothing when from + 1 >= e.
void rotateRight(float* line, unsigned long from, unsigned long e);
// Every non-zero value moved up by a random amount of less than half the value range (one draw
// of the library's shared seed each).
void mutateLine(float* line, unsigned long steps, float maxValue);

// Destination [from, to) of dst (the whole line when from equals to), within dst's steps, takes the
// source range [copyFrom, copyTo) of src (the destination's step count when the two are equal),
// within src's steps, repeated as often as it fits.
void pasteLine(float* dst, unsigned long steps, unsigned long from, unsigned long to, const float* src,
               unsigned long sourceSteps, unsigned long copyFrom, unsigned long copyTo);

// The chunk cells of a grid.
void writeGrid(TQChunk& chunk, float** values, unsigned long steps, unsigned long lines, unsigned long currentLine,
               float maxValue, float fill);

struct GridChunk {
    int32_t lines = 0;
    int32_t steps = 0;
    int32_t maxValue = 0;
    std::vector<float> values;  // lines x steps, line 0 first; empty when skipped
};
// Reads the chunk cells of a grid into out (with skip, consumes them only). False, with the grid
// left unread, for a chunk that is short, holds a negative count, counts beyond its cells or a
// value that is not finite.
bool readGrid(TQChunk& chunk, bool skip, GridChunk& out);
// Stores the values of in that fall inside a grid of steps x lines.
void storeGrid(const GridChunk& in, float** values, unsigned long steps, unsigned long lines);

// One unit draw of the library's shared seed.
float unitDraw();

}  // namespace tqstepline
