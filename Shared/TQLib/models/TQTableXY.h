#pragma once
// Stack of float tables: rows of equal cell count with a current row and a fractional row
// position. Reads blend the current row with the next one by the position's fraction, so that a
// modulation source can morph from row to row; edits go to the current row. The table part (this
// object as a TQTable) holds the shared range, flags, length and cell count.
//
// Threads: the row array and the row count are published together as one record. A reader on
// another thread announces itself on the table part (as TQTable::Reader does) before it takes the
// record; structural changes (setSizeY, deleteTables, setSize, read) wait for such readers and
// refuse new ones meanwhile. Rows and records that a change removes are freed only at the next
// structural change or in the destructor, so a row pointer handed out (getCurrentTable) stays
// valid for a while after its row was dropped.
#include <atomic>
#include <string>
#include <vector>

#include "foundation/TQInitInterface.h"
#include "models/TQTable.h"

// Chunk layout of the two-dimensional table.
inline constexpr int32_t kTQTableXYChunkMagic = 666555777;
inline constexpr int32_t kTQTableXYChunkVersion = 1003;

// Called after the row count changed (installed by the owner).
struct TQTableXYListener {
    void (*function)(void* context) = nullptr;
    void* context = nullptr;
};

class TQTableXY : public TQTable, public TQInitInterface {
public:
    TQTableXY(TQSystemInfo& context, unsigned long size, unsigned long initLayer, bool notRegistered);
    ~TQTableXY() override;

    // Chunk
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;
    void setPresetName(const char* text) override;
    const char* getPresetNamePtr() override { return name.c_str(); }

    // Structure
    // Resizes the table part, then every row to the table part's new cell count. setBeats and
    // setBars reach every row through it.
    void setSize(unsigned long n, TQTableCopyMode mode) override;
    void deleteTables();
    void setSizeY(unsigned long n);
    void setDimension(unsigned long x, unsigned long y, TQTableCopyMode mode);
    void setPosY(float y);
    void setPosY(unsigned long y);
    unsigned long getSizeY() const;
    // Row y, null when y is not a row. The pointer stays valid until the structural change after
    // the one that removes the row.
    TQTable* getTable(unsigned long y) const;
    TQTable* getCurrentTable() const;
    float* getYDataRaw() const;
    // Copies the current row's cells 0..size - 1 to out.
    void getYData(float* out) const;
    // Copies the current row's cell count of floats from v into the current row.
    void setPushValues(const float* v);
    unsigned long getYChange() override { return currentRow.load(std::memory_order_relaxed); }

    // Range passes and value access on the current row, blended reads
    void upShift(unsigned long from, unsigned long to) override;
    void downShift(unsigned long from, unsigned long to) override;
    void setTouched() override;
    float getValue(float x) override;
    float getValue(unsigned long x) override;
    float getValue() const override;
    void setValue(unsigned long x, float v) override;
    void setValue(float v) override;
    float getValueRelative(float x) const override;
    float getValueRelative(unsigned long x) const override;
    void setValueRelative(unsigned long x, float r) override;
    void setValueRelative(float x, float r) override;
    void setIntegerMode(bool on) override;

    // Copy protocol
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override;
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override;
    void doDimensionalRightShift(unsigned long from, unsigned long to) override;
    void doDimensionalMutate() override;
    TQInitInterface* createClone() override;

    // Reads with a row coordinate
    virtual float getValue(float x, float y);
    virtual float getValue(unsigned long x, unsigned long y);
    virtual float getValue(unsigned long x, float y);
    virtual float getValue(float x, unsigned long y);
    virtual float getValueRelative(float x, unsigned long y) const;
    virtual float getValueRelative(unsigned long x, unsigned long y) const;
    virtual void setValue(unsigned long x, unsigned long y, float v);
    virtual void copy(unsigned long from, unsigned long to);
    virtual void paste(unsigned long from, unsigned long to);
    void setValueRelative(unsigned long x, unsigned long y, float r);

    using TQTable::copy;
    using TQTable::paste;

    TQTableXYListener* rowCountListener = nullptr;
    unsigned long copyRow = 0;        // row remembered by copy and doDimensionalCopy
    std::atomic<float> rowPos{0.0f};  // fractional row position
    std::atomic<unsigned long> currentRow{0};
    std::string name = "Default";
    unsigned long rowGroup = 1;    // rows that the dimensional paste and the clone treat as a block
    unsigned long sizePolicy = 0;  // read: 0 adopt the chunk's size, 2 copy the overlap, else fit

private:
    struct RowSet {
        std::vector<TQTable*> rows;
    };
    class RowAccess;

    // Frees what the previous structural change removed.
    void freeRetired();
    // Publishes set, keeping the old record and the rows listed in dropped for the next change.
    void publish(RowSet* set, std::vector<TQTable*>&& dropped);
    TQTable* makeRow() const;
    // Blend of the current row and the next by the row position's fraction.
    template <class Read>
    float blend(Read read) const;
    template <class Read>
    float blendAt(float y, Read read) const;
    void pasteRows(const TQTableXY& clone, unsigned long from, unsigned long to, unsigned long destRow,
                   unsigned long sourceRow, unsigned long count);
    void pasteCopyRow();

    std::atomic<RowSet*> rowSet{nullptr};
    RowSet* retiredSet = nullptr;
    std::vector<TQTable*> retiredRows;
};
