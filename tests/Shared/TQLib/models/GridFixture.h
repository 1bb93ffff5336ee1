#pragma once
// A context and chunk helpers shared by the data-matrix and glide-table tests. The family
// clipboards are static: every test starts and ends with them empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQCopyHelper.h"
#include "foundation/TQInitInterface.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQSystemInfo.h"
#include "support/FloatBits.h"

namespace gridtest {

inline void clearHelper(TQCopyHelper& helper) {
    for (TQInitInterface* c : helper.clones)
        delete c;
    helper.clones.clear();
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
    static void clearAll() {
        clearHelper(s_datamatrixCopyHelper);
        clearHelper(s_datamatrixDimensionalCopyHelper);
        clearHelper(s_glidetabletableCopyHelper);
        clearHelper(s_glidetableDimensionalCopyHelper);
    }

    TQSystemInfo context{4, nullptr, nullptr, nullptr};
};

using tqtest::intBitsOf;

// The model's cells alone (counting pass, then writing pass), as 32-bit words.
inline std::vector<int32_t> cellsWritten(TQChunkableClass& model) {
    TQChunk c;
    c.setCountOnly(true);
    c.setCursor(0);
    model.write(c);
    c.allocate(c.getCursor());
    c.setCursor(0);
    model.write(c);
    std::vector<int32_t> out(c.getCursor());
    std::memcpy(out.data(), c.getCells(), out.size() * 4);
    return out;
}

// A chunk that holds the given words, its cursor at the first.
inline void loadCells(TQChunk& c, const std::vector<int32_t>& cells) {
    c.setData(cells.data(), cells.size() * 4);
    c.setCursor(0);
}

}  // namespace gridtest
