#pragma once
// One-dimensional table of float cells: a step or curve modulation source that an audio thread
// reads by position while the GUI thread edits it. Base of the two-dimensional table.
//
// Hand-over between the threads: the flag word's busy bit is set while an operation replaces or
// rewrites the cells (setSize, read, mutate, randomize); getters then answer 0.0 and setters store
// nothing, except on the thread that runs the operation. Every access announces itself in an
// in-read count first, and an operation that replaces or rewrites the cells waits (GUI side,
// bounded) until no access of another thread is under way before it touches them. The audio side
// never waits: it is refused instead. An operation that cannot get the cells in time does nothing.
#include <atomic>
#include <cstdint>

#include "foundation/TQChunkableClass.h"

class TQChunk;
class TQCopyHelper;
class TQMorphChunk;
class TQSystemInfo;

// Copy mode of setSize, setBeats and setBars: 2 resamples the old cells, 1 keeps them and pads with
// the default, any other value starts from fresh cells filled by defaultize.
using TQTableCopyMode = int;
inline constexpr TQTableCopyMode kTQTableCopyFresh = 0;
inline constexpr TQTableCopyMode kTQTableCopyKeep = 1;
inline constexpr TQTableCopyMode kTQTableCopyResample = 2;

// Bits of the flag word that the table itself reads; the others are display options of the editor.
enum TQTableFlags : uint32_t {
    kTQTableBusy = 0x1,         // cells being replaced or rewritten
    kTQTableReaderLock = 0x2,   // set by a reader that walks the cells (the editor)
    kTQTableInterpolate = 0x8,  // linear interpolation between neighbouring cells
    kTQTableNoEqualNeighbours = 0x1000,
    kTQTableIntegerMode = 0x8000,
    kTQTableRegistered = 0x80000,  // cells are in the memory manager's reset list
    kTQTableConstructionFlags = 0x60188,
};

// Marker cell of the table chunk (follows the range); tables written without it are read too.
inline constexpr int32_t kTQTableChunkMarker = static_cast<int32_t>(0xFFCB4286u);  // -3456378
inline constexpr int32_t kTQTableChunkVersion = 1;

class TQTable : public TQChunkableClass {
public:
    TQTable(TQSystemInfo& context, unsigned long size);
    TQTable(const TQTable&) = delete;
    TQTable& operator=(const TQTable&) = delete;
    ~TQTable() override;

    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;
    void readMorphChunk(TQMorphChunk& morph) override;
    void writeMorphChunk(TQChunk& chunk, TQMorphChunk& morph) override;

    virtual void setSize(unsigned long n, TQTableCopyMode mode);
    virtual void setBeats(float beats, TQTableCopyMode mode);
    virtual void setBars(float bars, TQTableCopyMode mode);
    virtual void upShift(unsigned long from, unsigned long to);
    virtual void downShift(unsigned long from, unsigned long to);
    virtual void defaultize();
    virtual void setTouched() {}
    virtual float getValue(float pos);
    virtual float getValue(unsigned long i);
    virtual float getValue() const;
    virtual void setValue(unsigned long i, float v);
    virtual void setValue(float v);
    virtual void setValueFloat(float v);
    virtual void setValueInteger(float v);
    virtual float getValueRelative(float pos) const;
    virtual float getValueRelative(unsigned long i) const;
    virtual void setValueRelative(unsigned long i, float r);
    virtual void setValueRelative(float pos, float r);
    virtual void setIntegerMode(bool on);
    virtual unsigned long getYChange() { return 0; }
    virtual void copy();
    virtual void paste();

    // Releases the cells (and their reset-list entry); size 0. Leaves the clipboard alone.
    void dealloc();
    void setLoopS(float f);
    void setLoopE(float f);
    void normalize();
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void mutate();
    void randomize();
    void outofrangefix();
    void checkForRepeat();
    void middlefilter(unsigned long from, unsigned long to);

    // A reader that walks the cells itself (an editor, an effect): while it is true the cells and
    // the size stay valid (a table without cells has none to read); it is false, and must not
    // read, while another thread replaces or rewrites them. Never start an operation that replaces
    // the cells while holding one on the same table.
    class Reader {
    public:
        explicit Reader(const TQTable& table);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        explicit operator bool() const { return ok; }
        // Cell i (0..size, the mirror last) as it stands while a setter may write it.
        float at(unsigned long i) const { return table.cell(i); }

    private:
        const TQTable& table;
        bool ok;
    };

    TQSystemInfo& context;
    std::atomic<uint32_t> flags{0};
    std::atomic<float> readPos{0.0f};  // last position read by getValue(float) or getValue(unsigned long)
    float writePos = 0.0f;             // cell written by setValue(float), setValueFloat, setValueInteger
    int32_t loopStripHeight = 10;
    int32_t minLoopLength = 1;
    float* cells = nullptr;  // size + 1 cells, 16-byte aligned; the last mirrors cell 0
    unsigned long size = 0;
    float length = 0.0f;  // in beats
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;  // exactly -0.33 marks a ramp table
    float defaultProbability = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;

    // Accesses under way (announced before the busy test); see Reader.
    mutable std::atomic<int32_t> inRead{0};

protected:
    // Exclusive use of the cells for the calling thread, nestable on that thread: sets busy and waits
    // (bounded) until no other thread reads. False, with nothing changed, when that did not happen.
    bool beginExclusive();
    void endExclusive();
    bool ownedByThisThread() const;

    // Cell access that tolerates a concurrent single-cell setter on another thread.
    float cell(unsigned long i) const;
    void setCell(unsigned long i, float v);

private:
    enum class Access { Value, Direct };
    bool enter(Access access) const;
    void leave() const { inRead.fetch_sub(1, std::memory_order_release); }
    class Guard;

    float interpolateAt(float pos) const;
    void clampCells();

    std::atomic<const void*> exclusiveOwner{nullptr};
    int exclusiveDepth = 0;  // touched by the owning thread only
};

// The one-table clipboard of copy() and paste(); null when empty.
extern TQTable* copytable;

// The table family's clipboards of the copy protocol (plain and dimensional channel), made when the
// library is loaded and destroyed with their clones when it is unloaded.
TQCopyHelper* getStaticTableCopyHelper();
TQCopyHelper* getStaticTableDimensionalCopyHelper();
