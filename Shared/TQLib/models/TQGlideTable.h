#pragma once
// Step sequence with glides: `rows` rows of `steps` steps, each step a float value and a glide
// flag (1 = the curve slides from this step's value to the next one; any other value = jump).
// GUI thread only; no locking.
//
// Rows used (values / glide flags):
//   incValue, deIncValue, mutate                     currentRow / -
//   incBtnValue                                      -          / currentRow
//   randomize, defaultize, leftShift, rightShift     currentRow / activeRow
//   paste, doDimensionalPaste (both sides)           currentRow / currentRow
//   getYData                                         activeRow  / -
// Operations on a step or row that the storage does not hold (or after the sizes were changed by
// hand without init) do nothing.
#include <cstdint>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"

class TQChunk;
class TQSystemInfo;

inline constexpr int32_t kTQGlideTableTag = 918221533;  // 0x36BAF2DD
inline constexpr int32_t kTQGlideTableChunkVersion = 1;
// Most rows a table holds, and most cells (rows x steps) init allocates; a chunk that asks for
// more is refused.
inline constexpr unsigned long kTQGlideTableMaxRows = 1ul << 20;
inline constexpr unsigned long kTQGlideTableMaxCells = 1ul << 26;

class TQGlideTable : public TQChunkableClass, public TQInitInterface {
public:
    // Registers with the context unless doNotRegister is set. No storage until init or a read.
    explicit TQGlideTable(TQSystemInfo* context, unsigned long initLayer = 0, bool doNotRegister = false);
    ~TQGlideTable() override;

    // Replaces the storage with `rows` rows of `steps` zero values and flags. False, with the table
    // as it was, when that cannot be allocated or is beyond the limits above. currentRow and
    // activeRow are kept below the new row count.
    bool init(unsigned long steps, unsigned long rows);
    // Frees the storage; the sizes stay.
    void deInit();

    // The value becomes 0 when it equals maxValue, else grows by 1.
    void incValue(unsigned long step);
    // The value becomes maxValue when it is 0 or less, else drops by 1.
    void deIncValue(unsigned long step);
    // The glide flag becomes 0 when it is 1, else 1.
    void incBtnValue(unsigned long step);
    // Copies the `steps` values of activeRow to out.
    void getYData(float* out) const;

    void mutate();
    void randomize();
    void defaultize();
    // Steps a .. (b = 0 ? steps : b) - 1 rotate left (right) by one. A start not below steps or an
    // end beyond it does nothing.
    void leftShift(unsigned long a, unsigned long b);
    void rightShift(unsigned long a, unsigned long b);
    // Copy and paste over the family's clipboards. Both pastes copy what both tables hold: steps as
    // far as the clone has them; the rest is left.
    void copy(unsigned long a, unsigned long b);
    void paste(unsigned long a, unsigned long b);

    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long a, unsigned long b) override;
    void doDimensionalPaste(unsigned long a, unsigned long b) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long a, unsigned long b) override { leftShift(a, b); }
    void doDimensionalRightShift(unsigned long a, unsigned long b) override { rightShift(a, b); }
    TQInitInterface* createClone() override;

    // A record that is short, has a negative size, more pairs than the chunk holds or a value that
    // is not finite is refused (0) and the table stays as it was. With skip set the record's own
    // rows x steps pairs are passed over. currentRow is written but not read back.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // Value and glide flag of a step, or null when the storage does not hold it.
    float* valueAt(unsigned long row, unsigned long step);
    const float* valueAt(unsigned long row, unsigned long step) const;
    unsigned long* glideAt(unsigned long row, unsigned long step);
    const unsigned long* glideAt(unsigned long row, unsigned long step) const;

    TQSystemInfo* context;
    std::vector<std::vector<float>> values;          // per row, `steps` values
    std::vector<std::vector<unsigned long>> glides;  // per row, `steps` flags
    unsigned long steps = 0;
    unsigned long rows = 0;
    float maxValue = 1.0f;
    unsigned long currentRow = 0;
    unsigned long redrawStamp = 0;  // the editor redraws whenever it changes
    unsigned long activeRow = 0;
    float density = 0.0f;  // randomise: probability of a 0 value, threshold of the glide draw

private:
    bool holdsTable() const;
    void pasteFrom(const TQGlideTable& clone, unsigned long a, unsigned long b);

    // The storage's own sizes (set by init).
    bool hasRows = false;
    unsigned long heldSteps = 0;
    unsigned long heldRows = 0;
};
