#pragma once
// A line of step buttons: a grid of `lines` lines of `steps` whole numbers from 0 to maxValue, of
// which the current line is edited. The owner marks one step as its position. Takes no lock: an
// owner that reads the values on another thread must not run init or a chunk read meanwhile.
#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"

class TQChunk;
class TQCopyHelper;
class TQSystemInfo;

class TQBtnLine : public TQChunkableClass, public TQInitInterface {
public:
    TQBtnLine(TQSystemInfo* context, unsigned long steps, unsigned long lines, unsigned long initLayer,
              bool notRegistered);
    TQBtnLine(const TQBtnLine&) = delete;
    TQBtnLine& operator=(const TQBtnLine&) = delete;
    ~TQBtnLine() override;

    // Chunk: magic, version, lines, steps, current line, maxValue truncated, then the values line by
    // line. A read adopts the chunk's size and maximum unless keepSize is set; a chunk that is short,
    // holds counts beyond its cells or values that are not numbers is refused (0), the line unchanged.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // Re-initialisation resets the current line only.
    void doFullInit() override { defaultize(); }
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned long from, unsigned long to) override { rightShift(from, to); }
    TQInitInterface* createClone() override;

    // A new grid of every value fillValue; nothing when the size is unchanged and the grid exists.
    // False, with the old grid kept, when the storage could not be allocated.
    bool init(unsigned long steps, unsigned long lines);
    // Frees the grid; steps and lines keep their values.
    void deInit();

    // On the current line; steps not below `steps` and ranges beyond it do nothing.
    void incValue(unsigned long step);
    void deIncValue(unsigned long step);
    void mutate();
    void randomize();
    void defaultize();
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void copy(unsigned long from, unsigned long to);
    void paste(unsigned long from, unsigned long to);

    TQSystemInfo* context;
    unsigned long steps = 0;
    unsigned long lines = 0;
    float maxValue = 1.0f;
    unsigned long currentLine = 0;
    unsigned long position = 0;  // step the editor highlights; none when not below steps
    float density = 0.0f;        // randomize: chance of an empty step
    float fillValue = 0.0f;
    bool alternate = false;    // defaultize writes 1 - fillValue, fillValue, ...
    bool keepSize = false;     // a chunk read never changes steps, lines or maxValue
    float** values = nullptr;  // lines arrays of steps aligned floats

private:
    float* line() const;
    void pasteFrom(TQInitInterface* found, unsigned long from, unsigned long to);
};

// The button lines' clipboards (plain and dimensional channel), made when the library is loaded.
TQCopyHelper* getStaticBtnLineCopyHelper();
TQCopyHelper* getStaticBtnLineDimensionalCopyHelper();
