// The table editor: its geometry from the table's display bits, the filled graph with its glide
// ramps, the bars, labels and bitmap cells on recorded draw calls, the reader lock around a draw,
// the refresh and a resize after the first draw.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "foundation/TQSystemInfo.h"
#include "gui/TQRawBlit.h"
#include "models/TQTable.h"
#include "models/views/TQTableView.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

struct Fixture {
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    TQTable table{info, 8};
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};

    explicit Fixture(unsigned long cells = 8) { table.setSize(cells, kTQTableCopyFresh); }
    // The recorded calls of one draw that start with prefix.
    std::vector<std::string> drawn(TQTableView& view, const std::string& prefix) {
        recording.clear();
        view.draw(&context);
        std::vector<std::string> out;
        for (const std::string& line : recording.calls())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
};

// The texts of drawText lines (drawText "font" size style "text" x y r g b a ...).
std::vector<std::string> texts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const auto a = line.find('"', line.find('"', line.find('"') + 1) + 1), b = line.find('"', a + 1);
        out.push_back(line.substr(a + 1, b - a - 1));
    }
    return out;
}

}  // namespace

TEST(TQTableView, OptimalWidthFitsThreePixelsACell) {
    Fixture f;
    TQTableView view({0, 0, 100, 50}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    EXPECT_EQ(view.getOptimalWidth(), 239);
    f.table.dealloc();  // no cells: the view's own width
    EXPECT_EQ(view.getOptimalWidth(), 100);
    EXPECT_EQ(view.cellAt(50), 0.0f);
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
    // The cell and value mappings over that graph: plain cells with 0x100, zoomed otherwise.
    f.table.flags = f.table.flags | kTQTableViewCellLines;
    EXPECT_FLOAT_EQ(view.cellAt(110), 4.0f);
    EXPECT_EQ(view.cellAt(5), 0.0f);
    EXPECT_EQ(view.cellAt(300), 7.0f);
    f.table.flags = kTQTableViewHeader | kTQTableViewLoopStrip;
    view.zoomX = 0.5f;  // 4 cells visible, scrolled to the end
    view.scrollX = 1.0f;
    EXPECT_FLOAT_EQ(view.cellAt(110), 6.0f);
    EXPECT_FLOAT_EQ(view.valueAt(71), 0.5f);
    EXPECT_EQ(view.valueAt(200), 0.0f);
    EXPECT_EQ(view.valueAt(0), 1.0f);
}

// Glide 0.5 at 4 columns a cell: each cell's first 2 columns ramp from the previous value.
TEST(TQTableView, TheFilledGraphRampsIntoEachCellByTheGlide) {
    Fixture f(4);
    const float values[4] = {0.2f, 0.6f, 1.0f, 0.4f};
    for (unsigned long i = 0; i < 4; ++i)
        f.table.setValueRelative(i, values[i]);
    f.table.flags = kTQTableViewFilledGraph;
    TQTableView view({0, 0, 16, 30}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    float glide = 0.5f;
    view.glideSource = &glide;
    view.updateGraphBuffer();
    const float expected[16] = {0.0f, 0.1f, 0.2f, 0.2f, 0.2f, 0.4f, 0.6f, 0.6f,
                                0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 0.7f, 0.4f, 0.4f};
    for (int c = 0; c < 16; ++c)
        EXPECT_NEAR(view.drawer.buffer[c], expected[c], 1e-6f) << c;
    EXPECT_EQ(view.lastGlide, 0.5f);
    glide = 0.0f;
    view.updateGraphBuffer();
    EXPECT_EQ(view.drawer.buffer[4], 0.6f) << "without glide whole cells";

    // More cells than columns: every column takes the last cell; no cells: nothing.
    Fixture many(40);
    many.table.setValueRelative(39ul, 0.75f);
    many.table.flags = kTQTableViewFilledGraph;
    view.setTable(&many.table);
    view.updateGraphBuffer();
    for (int c = 0; c < 16; ++c)
        ASSERT_EQ(view.drawer.buffer[c], 0.75f) << c;
    many.table.dealloc();
    view.drawer.buffer[3] = 0.125f;
    view.updateGraphBuffer();
    EXPECT_EQ(view.drawer.buffer[3], 0.125f);
}

// 16 cells in 400 pixels with the beat grid: bars 23 pixels wide with 2-pixel gaps.
TEST(TQTableView, BarsWithTheBeatGridLeaveTwoPixelGaps) {
    Fixture f(16);
    for (unsigned long i = 0; i < 16; ++i)
        f.table.setValueRelative(i, 1.0f);
    f.table.flags = kTQTableViewBeatGrid | kTQTableViewNoBackground;
    f.table.length = 0.0f;  // no grid lines in the log
    TQTableView view({0, 0, 400, 101}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    const auto bars = f.drawn(view, "fillRect");
    ASSERT_EQ(bars.size(), 16u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        double x, y, w, h;
        ASSERT_EQ(std::sscanf(bars[i].c_str(), "fillRect %lf %lf %lf %lf", &x, &y, &w, &h), 4) << bars[i];
        EXPECT_EQ(x, 1.0 + 25.0 * double(i)) << i;  // 23 wide, then 2 free
        EXPECT_EQ(w, 23.0) << i;
        EXPECT_EQ(h, 99.0) << "full height (100) less the rectangle rule's 1";
    }
}

// At 25 pixels per beat bars and beats are labelled 1, 2, 3, 4, 2, 2, ...; at 40, 1, 1.2, 1.3,
// 1.4, 2, 2.2, ...; the beats' grey is drawn opaque.
TEST(TQTableView, LabelsNameBarsAndBeatsByTheirWidth) {
    struct Case {
        float beats;
        std::vector<std::string> first;
    };
    for (const Case& c : {Case{16.0f, {"1", "2", "3", "4", "2", "2", "3", "4", "3"}},
                          Case{10.0f, {"1", "1.2", "1.3", "1.4", "2", "2.2", "2.3", "2.4", "3"}},
                          Case{32.0f, {"1", "2", "3", "4", "5", "6", "7", "8"}}}) {
        SCOPED_TRACE(c.beats);
        Fixture f(16);
        f.table.flags = kTQTableViewHeader | kTQTableViewNoBackground;
        f.table.length = c.beats;
        TQTableView view({0, 0, 400, 60}, nullptr, 0, nullptr, false);
        view.font = gNormalFont;
        view.fontSize = 8;
        view.setTable(&f.table);
        const auto lines = f.drawn(view, "drawText");
        const auto labels = texts(lines);
        ASSERT_GE(labels.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + long(c.first.size())), c.first);
        // Bars in black, the other beats in the grey (25, 25, 25) drawn opaque.
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            const bool bar = c.first[i].find('.') == std::string::npos && (i % 4 == 0 || c.beats > 20.0f);
            EXPECT_NE(lines[i].find(bar ? " 0 0 0 1 0 0" : " 0.0980392247 0.0980392247 0.0980392247 1 0 0"),
                      std::string::npos)
                << lines[i];
        }
    }
}

TEST(TQTableView, ABusyTableIsNotDrawnAndTheReaderIsLetGo) {
    struct Rewriting : TQTable {
        using TQTable::beginExclusive;
        using TQTable::endExclusive;
        using TQTable::TQTable;
    };
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    Rewriting table(info, 8);
    Fixture f;
    TQTableView view({0, 0, 80, 40}, nullptr, 0, nullptr, false);
    view.setTable(&table);
    table.flags = table.flags | kTQTableBusy;  // set by the table's user
    view.setDirty(true);
    f.recording.clear();
    view.draw(&f.context);
    EXPECT_TRUE(f.recording.calls().empty());
    EXPECT_EQ(table.inRead.load(), 0);
    EXPECT_TRUE(view.isDirty()) << "drawn later";
    table.flags = table.flags & ~uint32_t(kTQTableBusy);

    // Another thread rewriting the cells.
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(m);
        table.beginExclusive();
        stage = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return stage == 2; });
        table.endExclusive();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stage == 1; });
        f.recording.clear();
        view.draw(&f.context);
        EXPECT_TRUE(f.recording.calls().empty());
        EXPECT_EQ(table.inRead.load(), 0);
        stage = 2;
        cv.notify_all();
    }
    writer.join();
    view.draw(&f.context);
    EXPECT_FALSE(f.recording.calls().empty());
    EXPECT_FALSE(view.isDirty());
    EXPECT_EQ(table.inRead.load(), 0);
}

// Bitmap cells: the frame index stays inside the strip, and the value map must hold one height
// for every value from min to max before the polyline is drawn.
TEST(TQTableView, BitmapCellsKeepTheirFramesInsideTheStrip) {
    Fixture f(4);
    f.table.max = 16.0f;
    f.table.setIntegerMode(true);
    f.table.flags = f.table.flags | kTQTableViewConnectors;
    for (unsigned long i = 0; i < 4; ++i)
        f.table.setValue(i, float(i == 2 ? 16 : i));
    CFrame frame({0, 0, 40, 20}, nullptr, nullptr);
    auto* bitmap = new CBitmap(frame, 10, 16 * 20);  // 16 frames of 10 x 20
    TQTableView view({0, 0, 40, 20}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    view.stepBitmap = bitmap;
    const auto blits = f.drawn(view, "drawImage");
    ASSERT_EQ(blits.size(), 4u);
    // drawImage W H X Y W H: cell 2 at x 20 shows its strip from y 300 (frame 15 of 16, not 16).
    EXPECT_EQ(blits[2], "drawImage 10 320 20 -300 10 320");
    EXPECT_EQ(blits[1], "drawImage 10 320 10 -20 10 320") << "value 1: frame 1";
    TQArray<float> map;
    map.alloc(16);  // one short of 0..16
    view.valueMap = &map;
    EXPECT_TRUE(f.drawn(view, "strokeLineSegments").empty());
    map.resize(17);
    EXPECT_FALSE(f.drawn(view, "strokeLineSegments").empty());
    bitmap->forget();
}

// A resize after the first draw renders at the new size (the sanitizer watches the bounds).
TEST(TQTableView, AResizeAfterTheFirstDrawRendersAtTheNewSize) {
    Fixture f(8);
    for (unsigned long i = 0; i < 8; ++i)
        f.table.setValueRelative(i, 0.1f * float(i));
    f.table.flags = kTQTableViewFilledGraph;
    TQTableView view({0, 0, 64, 20}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    view.setColors({255, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 255, 255});
    COffscreenContext screen(nullptr, 300, 200);
    view.draw(&screen);
    ASSERT_NE(view.drawer.rawBlit->pixels, nullptr);
    CRect bigger{0, 0, 250, 150};
    view.setViewSize(bigger);
    EXPECT_EQ(view.drawer.rawBlit->pixels, nullptr);
    view.draw(&screen);  // memory of the new size, rendered, drawn
    ASSERT_NE(view.drawer.rawBlit->pixels, nullptr);
    EXPECT_EQ(view.drawer.rawBlit->pixelCount, 252u * 150u);
    // The last column draws the last cell (0.7) on row 148 - 0.7 x 146 = 45.8, filled below.
    const uint32_t* px = view.drawer.rawBlit->pixels;
    EXPECT_EQ(px[45 * 252 + 249], 0xffff0000u);
    EXPECT_EQ(px[149 * 252 + 249], 0xff0000ffu);
    EXPECT_EQ(px[40 * 252 + 249], 0xff000000u);
}

TEST(TQTableView, TheRefreshFollowsReadPositionGlideRowAndWatchedValues) {
    Fixture f(4);
    f.table.flags = kTQTableViewFollowRead | kTQTableViewWatchValues | kTQTableViewLayoutSwitch;
    TQTableView view({0, 0, 40, 20}, nullptr, 0, nullptr, true);
    view.setTable(&f.table);
    EXPECT_EQ(view.values.size, 4u);
    view.update(nullptr);
    EXPECT_FALSE(view.layoutState) << "a state equal to bit 0x20 flips";
    view.update(nullptr);
    EXPECT_FALSE(view.layoutState);
    EXPECT_EQ(f.table.readPos.load(), 0.0f) << "the refresh reads the cells without moving the read position";
    view.setDirty(false);
    view.update(nullptr);
    EXPECT_FALSE(view.isDirty());
    f.table.readPos = 2.0f;
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    EXPECT_EQ(view.lastReadPos, 2.0f);
    view.setDirty(false);
    f.table.setValue(1ul, 0.5f);
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    EXPECT_EQ(view.values.data[1], 0.5f);
    view.setDirty(false);
    float glide = 0.25f;
    view.glideSource = &glide;
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
}

// In filled-graph mode a partial redraw makes the image on its first call, renders the graph
// into it and copies the part; other modes draw whole.
TEST(TQTableView, APartialRedrawOfTheFilledGraphRendersItFirst) {
    Fixture f(4);
    for (unsigned long i = 0; i < 4; ++i)
        f.table.setValueRelative(i, 1.0f);
    f.table.flags = kTQTableViewFilledGraph;
    TQTableView view({10, 10, 50, 30}, nullptr, 0, nullptr, false);
    view.setTable(&f.table);
    view.setColors({255, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 255, 255});
    COffscreenContext screen(nullptr, 60, 40);
    view.drawRect(&screen, {20, 10, 30, 30});
    EXPECT_FALSE(view.needsFirstRender);
    ASSERT_NE(view.drawer.rawBlit->pixels, nullptr);
    EXPECT_EQ(view.drawer.buffer[39], 1.0f);
    EXPECT_EQ(view.drawer.rawBlit->pixels[2 * 44 + 20], 0xffff0000u) << "value 1 on row 2";
    f.table.flags = 0;
    f.recording.clear();
    view.drawRect(&f.context, {20, 10, 30, 30});
    EXPECT_FALSE(f.recording.calls().empty()) << "bars, drawn whole";
    f.recording.clear();
    view.drawRect(&f.context, {100, 100, 120, 120});
    EXPECT_TRUE(f.recording.calls().empty()) << "outside the view";
}
