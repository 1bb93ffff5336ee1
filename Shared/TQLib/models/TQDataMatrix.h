#pragma once
// Data matrices: grids of small integer values kept as floats, sizeX steps across, sizeY lanes
// per step and `pages` independent pages of that grid, of which currentPage is edited. The cell
// editor knows only TQDataMatrixBase; two models implement it:
//   TQDataMatrixPolyFloat  every cell of every page has its own value (0 .. valueCount - 1);
//                          randomise, shifts, plain and dimensional copy and paste, chunk.
//   TQDataMatrixMonoFloat  one selected lane and one repeat count per step; its chunk carries
//                          the dimensions only.
// GUI thread only; no locking.
//
// The sizes are public fields that the owner may read; the storage follows them only through
// init (Poly) or a chunk read. Operations on cells that the storage does not hold (a step, lane
// or page outside the grid, or sizes changed by hand since) do nothing and answer 0.
#include <cstdint>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"

class TQChunk;
class TQSystemInfo;

inline constexpr int32_t kTQDataMatrixPolyTag = 81991533;  // 0x04E3176D
inline constexpr int32_t kTQDataMatrixMonoTag = 81991464;  // 0x04E31728
inline constexpr int32_t kTQDataMatrixChunkVersion = 1;
// Most columns (steps x pages) a matrix holds; a chunk that asks for more is refused.
inline constexpr unsigned long kTQDataMatrixMaxColumns = 1ul << 20;
// Most cells (columns x lanes) init allocates.
inline constexpr unsigned long kTQDataMatrixMaxCells = 1ul << 28;

class TQDataMatrixBase {
public:
    explicit TQDataMatrixBase(TQSystemInfo* context) : context(context) {}
    TQDataMatrixBase(const TQDataMatrixBase&) = delete;
    TQDataMatrixBase& operator=(const TQDataMatrixBase&) = delete;
    virtual ~TQDataMatrixBase() = default;

    // x = step, y = lane, on the current page.
    virtual unsigned long getValueAnimationState(unsigned long x, unsigned long y) const = 0;
    virtual void setValue(unsigned long x, unsigned long y, int v) = 0;
    virtual int incValue(unsigned long x, unsigned long y) = 0;
    virtual int deIncValue(unsigned long x, unsigned long y) = 0;
    virtual void swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) = 0;
    // Alpha (0 .. 255) of drawMode 2.
    virtual unsigned long getAlphaDrawValue() const { return 128; }

    unsigned long editMode = 2;  // mouse behaviour of the editor, 0 .. 3
    unsigned long drawMode = 0;  // 0 plain, 1 transparent, 2 alpha-blended
    unsigned long sizeX = 16;    // steps
    unsigned long sizeY = 1;     // lanes per step
    unsigned long pages = 1;
    unsigned long currentPage = 0;
    float density = 0.0f;       // randomise: probability that a cell becomes 0
    float defaultValue = 0.0f;  // value of new cells and of defaultize
    TQSystemInfo* context;
};

class TQDataMatrixPolyFloat : public TQChunkableClass, public TQInitInterface, public TQDataMatrixBase {
public:
    // Registers with the context unless doNotRegister is set. No storage until init or a read.
    explicit TQDataMatrixPolyFloat(TQSystemInfo* context, unsigned long initLayer = 0, bool doNotRegister = false);
    ~TQDataMatrixPolyFloat() override;

    // Sizes the grid: sizeX x pages columns of sizeY cells holding defaultValue. Nothing happens
    // when the four values are the current ones and the storage exists. False, with the model as
    // it was, when the grid cannot be allocated or is beyond kTQDataMatrixMaxColumns columns or
    // kTQDataMatrixMaxCells cells. currentPage is kept below the new page count.
    bool init(unsigned long sizeX, unsigned long sizeY, unsigned long pages, unsigned long valueCount);

    unsigned long getValueAnimationState(unsigned long x, unsigned long y) const override;
    void setValue(unsigned long x, unsigned long y, int v) override;
    // The cell grows by 1 and wraps to 0 at valueCount; returns the new value.
    int incValue(unsigned long x, unsigned long y) override;
    // The cell drops by 1 and wraps to valueCount - 1 below 0; returns the new value.
    int deIncValue(unsigned long x, unsigned long y) override;
    void swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) override;

    // Every cell of the current page gets a random value, 0 with probability density.
    void randomize();
    // Every cell of the current page gets defaultValue truncated.
    void defaultize();
    // Steps a .. (b = 0 ? sizeX : b) - 1 rotate left (right) by one on the current page. A start
    // not below sizeX or an end beyond it does nothing.
    void leftShift(unsigned long a, unsigned long b);
    void rightShift(unsigned long a, unsigned long b);
    // Copy and paste over the family's clipboards. A paste copies what both grids hold: steps,
    // lanes and the clone's current page as far as the clone has them; the rest is left.
    void copy(unsigned long a, unsigned long b);
    void paste(unsigned long a, unsigned long b);

    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long a, unsigned long b) override;
    void doDimensionalPaste(unsigned long a, unsigned long b) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long a, unsigned long b) override { leftShift(a, b); }
    void doDimensionalRightShift(unsigned long a, unsigned long b) override { rightShift(a, b); }
    TQInitInterface* createClone() override;

    // A record that is short, has a negative size, more cells than the chunk holds or a value
    // that is not finite is refused (0) and the model stays as it was. The skip flag is not used.
    int read(TQChunk& chunk, bool skip) override;
    // Writes the grid the storage holds (sizes 0 before the first init).
    void write(TQChunk& chunk) override;

    // Cell (x, y) of page p, or null when the storage does not hold it.
    float* cellAt(unsigned long p, unsigned long x, unsigned long y);
    const float* cellAt(unsigned long p, unsigned long x, unsigned long y) const;

    // Column index = page x sizeX + step; each a 16-byte-aligned block of sizeY floats.
    std::vector<float*> columns;
    unsigned long valueCount = 2;

private:
    void freeColumns();
    // True when the storage matches the public sizes.
    bool holdsGrid() const;
    void pasteFrom(const TQDataMatrixPolyFloat& clone, unsigned long a, unsigned long b, bool lastStepKept);

    // The grid the storage holds (set by init).
    bool hasGrid = false;
    unsigned long heldX = 0;
    unsigned long heldLanes = 0;
    unsigned long heldPages = 0;
};

class TQDataMatrixMonoFloat : public TQChunkableClass, public TQInitInterface, public TQDataMatrixBase {
public:
    // Registers with the context unless doNotRegister is set. The selection and count arrays of
    // the default sizes start at zero.
    explicit TQDataMatrixMonoFloat(TQSystemInfo* context, unsigned long initLayer = 0, bool doNotRegister = false);
    ~TQDataMatrixMonoFloat() override;

    unsigned long getValueAnimationState(unsigned long, unsigned long) const override { return 0; }
    // The selected lane of step x becomes v (y is not used).
    void setValue(unsigned long x, unsigned long y, int v) override;
    // A click on lane y of step x: selects the lane when another one was selected (the count is
    // returned unchanged), otherwise counts up, wrapping to 1 at maxCount.
    int incValue(unsigned long x, unsigned long y) override;
    int deIncValue(unsigned long, unsigned long) override { return 0; }
    void swapValues(unsigned long, unsigned long, unsigned long, unsigned long) override {}

    // A record that is short, has a negative size or more than kTQDataMatrixMaxColumns steps is
    // refused (0) and the model stays as it was. Both arrays start at zero after a read.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    int64_t maxCount = 0;          // the repeat count wraps when it reaches this
    std::vector<float> selection;  // selected lane per step, sizeX x pages (page-major)
    std::vector<float> counts;     // repeat count per step, sizeX x pages

private:
    // Index of step x of the current page, or -1 when the arrays do not hold it.
    long indexOf(unsigned long x) const;
};
