#pragma once
// A line of list choices: a grid of `lines` lines of `steps` indexes into a list of maxValue entries
// (whole numbers from 0 to maxValue - 1), of which the current line is edited and the output line
// handed to the owner as a float array. Takes no lock: an owner that calls getYData on another
// thread must not run init or a chunk read meanwhile.
#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"

class TQChunk;
class TQCopyHelper;
class TQSystemInfo;

class TQListLine : public TQChunkableClass, public TQInitInterface {
public:
    TQListLine(TQSystemInfo* context, unsigned long steps, unsigned long lines, unsigned long initLayer,
               bool notRegistered);
    TQListLine(const TQListLine&) = delete;
    TQListLine& operator=(const TQListLine&) = delete;
    ~TQListLine() override;

    // Chunk: the button line's layout. A read adopts the chunk's size unless keepSize is set and
    // never its maximum; a chunk that is short, holds counts beyond its cells or values that are not
    // numbers is refused (0), the line unchanged.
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
    // Every step of [from, to) one entry up the list (value - 1) or down (value + 1), wrapping.
    void upShift(unsigned long from, unsigned long to);
    void downShift(unsigned long from, unsigned long to);
    void mutate();
    // density 0: any entry; -1: never the first or the last; else an empty step (fillValue) with
    // that probability.
    void randomize();
    void defaultize();
    // A whole-line left shift (to 0) leaves the last step in place; the right shift does not.
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void copy(unsigned long from, unsigned long to);
    void paste(unsigned long from, unsigned long to);
    // Copies the steps values of the output line into out.
    void getYData(float* out) const;

    TQSystemInfo* context;
    unsigned long steps = 0;
    unsigned long lines = 0;
    float maxValue = 1.0f;       // number of list entries
    unsigned long position = 0;  // step the editor highlights; none when not below steps
    unsigned long currentLine = 0;
    unsigned long outputLine = 0;  // the line getYData copies out
    float density = 0.0f;
    float fillValue = 0.0f;
    bool keepSize = false;     // a chunk read never changes steps or lines
    float** values = nullptr;  // lines arrays of steps aligned floats

private:
    float* line() const;
    void pasteFrom(TQInitInterface* found, unsigned long from, unsigned long to);
    float stepUp(float v) const;
    float stepDown(float v) const;
};

// The list lines' clipboards (plain and dimensional channel), made when the library is loaded.
TQCopyHelper* getStaticListLineCopyHelper();
TQCopyHelper* getStaticListLineDimensionalCopyHelper();
