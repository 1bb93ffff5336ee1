#pragma once
// A context and helpers shared by the float-table tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQTable.h"

namespace tabletest {

class TableTest : public ::testing::Test {
protected:
    TQMemoryManager memory;
    TQSystemInfo context{4, &memory, nullptr, nullptr};
};

// Cells 0..size - 1 as given; the mirror follows cell 0.
inline void setCells(TQTable& t, std::initializer_list<float> values) {
    ASSERT_EQ(values.size(), t.size);
    unsigned long i = 0;
    for (float v : values)
        t.cells[i++] = v;
    t.cells[t.size] = t.cells[0];
}

// Cells 0..size, the mirror last.
inline std::vector<float> cellsOf(const TQTable& t) {
    if (t.cells == nullptr)
        return {};
    return std::vector<float>(t.cells, t.cells + t.size + 1);
}

}  // namespace tabletest
