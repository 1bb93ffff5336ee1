// The table editor: its geometry from the table's display bits and its cell and value mappings.
#include <gtest/gtest.h>

#include "foundation/TQSystemInfo.h"
#include "models/TQTable.h"
#include "models/views/TQTableView.h"

using namespace VSTGUI;

namespace {

struct Fixture {
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    TQTable table{info, 8};
};

}  // namespace

TEST(TQTableView, OptimalWidthFitsThreePixelsACell) {
    Fixture f;
    TQTableView view({0, 0, 100, 50}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    EXPECT_EQ(view.getOptimalWidth(), 239);
    f.table.dealloc();  // no cells: the view's own width
    EXPECT_EQ(view.getOptimalWidth(), 100);
}

TEST(TQTableView, HeaderAndLoopStripsTakeTheirRowsFromTheGraph) {
    Fixture f;
    f.table.flags = kTQTableViewHeader | kTQTableViewLoopStrip;
    f.table.loopStripHeight = 6;
    TQTableView view({10, 20, 210, 120}, nullptr, 0, nullptr, false);
    view.showHeaderBox = true;
    view.setTable(&f.table);
    EXPECT_EQ(view.header, (CRect{10, 20, 210, 28}));
    EXPECT_EQ(view.graph, (CRect{10, 28, 210, 114}));
    EXPECT_EQ(view.loopStrip, (CRect{10, 114, 210, 120}));
    EXPECT_EQ(view.headerBox, (CRect{212, 20, 222, 28}));
    EXPECT_EQ(view.drawer.rect, view.graph);
}
