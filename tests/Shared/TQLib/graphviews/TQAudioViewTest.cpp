// The sample view: its columns (back to the centre, mirrored, or a polyline with a centre line)
// and their peaks, the rows of a zoomed wave kept within the graph whatever the values, the
// background filling the empty view or the graph to its edges, a click that opens the chooser and
// tells only after a load, loop ends moved to rising zero crossings, the column cache following the
// width, and no drawing while a program loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "graphviews/TQAudioView.h"
#include "samples/TQSampleData.h"
#include "support/SampleViewFixture.h"
#include "support/TestEnv.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using sampleviews::Recorder;

namespace {

// Counts what it is told.
struct Listener : CControlListener {
    void valueChanged(CControl*) override { ++told; }
    int told = 0;
};

// A 16-bit sample of frames at 0.5, with -0.75 over the middle half of column 100 and -0.5 over
// the middle half of column 220 of a 441-column graph, and -1 on the first frame of column 300
// alone (column 299 must not reach it).
void loadSample(TQSampleData& sample, int frames) {
    std::vector<short> pcm(std::size_t(frames), 16384);
    const double perColumn = double(frames) / 441.0;
    for (std::size_t k = std::size_t(perColumn / 4); k < std::size_t(perColumn * 3 / 4); ++k) {
        pcm[std::size_t(100 * perColumn) + k] = -24576;
        pcm[std::size_t(220 * perColumn) + k] = -16384;
    }
    pcm[std::size_t(300 * perColumn)] = -32768;
    ASSERT_TRUE(sample.load(pcm.data(), nullptr, frames, 44100.0f));
}

// A view whose graph is 441 x 100 at the origin (no scroll controls).
TQAudioView* makeView(TQFrame* frame = nullptr) { return new TQAudioView({0, 0, 441, 100}, nullptr, 1, frame, true); }

}  // namespace

TEST(TQAudioView, ColumnsFollowTheFramesPerColumn) {
    struct Case {
        int frames;  // over 441 columns: step 10, 100 or 200
        int style;   // 0 polyline and centre line, 1 back to the centre, 2 mirrored
    };
    const Case cases[] = {{4410, 0}, {44100, 1}, {88200, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TQSampleData sample;
        loadSample(sample, c.frames);
        TQAudioView* view = makeView();
        view->setData(&sample);
        Recorder r;
        view->draw(&r.context);
        const std::vector<sampleviews::Point> ends = r.ends();
        const std::size_t perColumn = c.style == 0 ? 1 : 2;
        // The waveform, the centre line with a polyline, and the marker of position 0 (column 1,
        // the last within a step of it).
        ASSERT_EQ(ends.size(), 441 * perColumn + (c.style == 0 ? 1 : 0) + 1);
        const std::vector<double> peaks = sampleviews::columnPeaks(ends, 441, c.style);
        // bottom - trunc(100 x (v / 2 + 1/2)): 0.5 gives 25, -0.75 gives 88, -0.5 (a tie) 75, -1 100.
        for (std::size_t i = 0; i < 441; ++i)
            EXPECT_EQ(peaks[i], i == 100 ? 88.0 : (i == 220 ? 75.0 : (i == 300 ? 100.0 : 25.0))) << "column " << i;
        if (c.style == 0) {
            EXPECT_EQ(ends[441].x, 441.0);
            EXPECT_EQ(ends[441].y, 50.0);
        }
        EXPECT_EQ(ends.back().x, 1.0);
        EXPECT_EQ(ends.back().y, 99.0);
        view->forget();
    }
}

TEST(TQAudioView, RowsOfAZoomedWaveStayWithinTheGraphWhateverTheValues) {
    // Vertical zoom 0.5 (2.5 times) shown from 0.3: h = 250 (v / 2 + 1/2) - 105, limited to 0 ... 100,
    // row 100 - trunc(h). Values beyond full scale count as full scale, infinities and NaN as 0.
    struct Case {
        float value;
        double row;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const Case cases[] = {
        {nan,    80.0}, {1.0f,   0.0},  {0.9f,   0.0},   {0.5f,  18.0},
        {0.0f,   80.0}, {-0.1f,  93.0}, {-0.2f,  100.0}, {-1.0f, 100.0},
        {1e30f,  0.0},  {-1e30f, 100.0}, {3e38f, 0.0},   {inf,   80.0},
        {-inf,   80.0},
    };
    // clang-format on
    constexpr std::size_t kColumns = 441, kCases = std::size(cases);
    // Ten frames a column, each column one value of the table in turn.
    std::vector<float> buffer(kColumns * 10);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = cases[(i / 10) % kCases].value;
    TQAudioView* view = makeView();
    view->setData(buffer.data(), int(buffer.size()), nullptr, nullptr);
    view->zoomY = 0.5f;
    view->positionY = 0.3f;
    Recorder r;
    view->draw(&r.context);
    // The polyline from the first value's row, the centre line, the position marker.
    ASSERT_FALSE(r.lines("moveTo").empty());
    EXPECT_EQ(r.lines("moveTo").front(), "moveTo 0 80");
    const std::vector<sampleviews::Point> ends = r.ends();
    ASSERT_EQ(ends.size(), kColumns + 2);
    for (std::size_t i = 0; i < kColumns; ++i) {
        EXPECT_EQ(ends[i].x, double(i));
        EXPECT_EQ(ends[i].y, cases[i % kCases].row) << "column " << i << ", value " << cases[i % kCases].value;
    }
    EXPECT_EQ(ends[kColumns].y, 80.0);
    view->forget();
}

TEST(TQAudioView, WithoutDataItDrawsTheEmptyBackground) {
    TQSampleData sample;
    loadSample(sample, 44100);
    TQAudioView* view = makeView();
    view->color = {10, 20, 30, 255};
    view->setData(&sample);
    view->setNullData();
    Recorder r;
    view->draw(&r.context);
    EXPECT_TRUE(r.ends().empty());
    EXPECT_FALSE(r.lines("setFillColor").empty());
    EXPECT_EQ(view->length, 0u);

    // On pixels: the whole view, its last row and column too, and nothing around it.
    COffscreenContext image(nullptr, 445, 104, kBlackCColor);
    CRect placed{2, 2, 443, 102};
    view->setViewSize(placed);
    view->draw(&image);
    const auto* pixels = static_cast<const uint32_t*>(image.getPixels());
    int wrong = 0;
    for (int y = 0; y < 104; ++y)
        for (int x = 0; x < 445; ++x) {
            const bool inside = x >= 2 && x < 443 && y >= 2 && y < 102;
            const uint32_t want = inside ? 0xff0a141eu : 0xff000000u;
            if (pixels[y * 445 + x] != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << pixels[y * 445 + x];
        }
    EXPECT_EQ(wrong, 0);
    view->forget();
}

TEST(TQAudioView, TheGraphBackgroundReachesTheGraphsEdgesAndNoFurther) {
    // With scroll controls a 464 x 140 view has the graph 3 ... 443 across and 8 ... 127 down.
    TQSampleData sample;
    std::vector<short> silence(44100, 0);
    ASSERT_TRUE(sample.load(silence.data(), nullptr, int(silence.size()), 44100.0f));
    auto* view = new TQAudioView({0, 0, 464, 140}, nullptr, 1, nullptr, false);
    view->color = {10, 20, 30, 255};
    view->setData(&sample);
    COffscreenContext image(nullptr, 464, 140, kBlackCColor);
    view->draw(&image);
    const auto* pixels = static_cast<const uint32_t*>(image.getPixels());
    auto at = [pixels](int x, int y) { return pixels[y * 464 + x]; };
    const uint32_t ground = 0xff0a141eu, black = 0xff000000u;
    for (int x = 10; x < 440; ++x) {  // clear of the marker in column 0
        ASSERT_EQ(at(x, 7), black) << "above the graph, x " << x;
        ASSERT_EQ(at(x, 8), ground) << "the graph's top row, x " << x;
        ASSERT_EQ(at(x, 127), ground) << "the graph's bottom row, x " << x;
        ASSERT_EQ(at(x, 128), black) << "below the graph, x " << x;
    }
    for (int y : {20, 100}) {  // clear of the centre line
        EXPECT_EQ(at(2, y), black) << y;
        EXPECT_EQ(at(443, y), ground) << y;
        EXPECT_EQ(at(444, y), black) << y;
    }
    view->forget();
}

TEST(TQAudioView, AClickOpensTheChooserAndTellsOnlyAfterALoad) {
    platform::dialogs::Responder responder;
    platform::dialogs::setBackend(&responder);
    TQSampleData sample;
    loadSample(sample, 44100);
    sample.loopStart = 0;
    sample.loopEnd = 40000;
    Listener listener;
    auto* view = new TQAudioView({0, 0, 441, 100}, &listener, 1, nullptr, true);
    view->setData(&sample);

    responder.queueCancel();
    CPoint at{100, 50};
    EXPECT_EQ(view->onMouseDown(at, kMouseLeft | kKeyCommand, 0), kMouseHandledNoTracking);
    EXPECT_EQ(responder.requests().size(), 1u);  // loop editing off: no loop move
    EXPECT_EQ(listener.told, 0);
    EXPECT_EQ(sample.frames, 44100);
    EXPECT_EQ(sample.loopStart, 0);

    const std::string path = (tqtest::makeTempDir("audioview") / "other.wav").string();
    ASSERT_TRUE(sampleviews::writeWav(path, std::vector<float>(3000, 0.25f)));
    responder.queuePath(path);
    EXPECT_EQ(view->onMouseDown(at, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(sample.frames, 3000);
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(view->getValue(), 3000.0f);
    EXPECT_EQ(view->length, 3000u);

    // A drop loads the dropped path.
    ASSERT_TRUE(sampleviews::writeWav(path + ".2.wav", std::vector<float>(2000, 0.25f)));
    sampleviews::Drag drag({path + ".2.wav"}, 0);
    EXPECT_TRUE(view->onDrop(&drag, at));
    EXPECT_EQ(sample.frames, 2000);
    EXPECT_EQ(listener.told, 2);
    EXPECT_EQ(responder.requests().size(), 2u);
    view->forget();
    platform::dialogs::setBackend(nullptr);
}

TEST(TQAudioView, LoopEditingMovesTheLoopEndsToRisingZeroCrossings) {
    // -0.25 for frames 0 ... 49 of every 100 and +0.25 after: rising crossings at 50, 150, 250...
    std::vector<short> pcm(44100);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = i % 100 < 50 ? -8192 : 8192;
    TQSampleData sample;
    ASSERT_TRUE(sample.load(pcm.data(), nullptr, int(pcm.size()), 44100.0f));
    sample.loopStart = 0;
    sample.loopEnd = 40000;
    Listener loops;
    TQAudioView* view = makeView();
    view->setData(&sample);
    view->loopEditing = true;
    view->loopListener = &loops;

    CPoint atStart{10, 50};  // frame 1000
    EXPECT_EQ(view->onMouseDown(atStart, kMouseLeft | kKeyCommand, 0), kMouseHandled);
    EXPECT_EQ(sample.loopStart, 1050);
    CPoint atEnd{300, 50};  // frame 30000
    EXPECT_EQ(view->onMouseDown(atEnd, kMouseLeft | kKeyOption, 0), kMouseHandled);
    EXPECT_EQ(sample.loopEnd, 30050);
    EXPECT_EQ(loops.told, 2);

    // The loop is drawn: its edge columns get full-height lines in the loop colour.
    Recorder r;
    view->draw(&r.context);
    std::vector<double> edges;
    for (const sampleviews::Point& p : r.ends())
        if (p.y == 100.0)
            edges.push_back(p.x);
    EXPECT_EQ(edges, (std::vector<double>{11.0, 300.0}));  // frames 1100 and 30000
    EXPECT_EQ(r.lines("setStrokeColor").size() > 2, true);
    view->forget();
}

TEST(TQAudioView, TheColumnCacheFollowsTheGraphWidth) {
    TQSampleData sample;
    loadSample(sample, 44100);
    TQAudioView* view = makeView();
    view->setData(&sample);
    CRect wide{0, 0, 882, 100};
    view->setViewSize(wide);
    EXPECT_EQ(view->columns.size(), 882u);
    Recorder r;
    view->draw(&r.context);
    EXPECT_EQ(r.ends().size(), 882u * 2 + 1);  // step 50: every column back to the centre
    CRect none{0, 0, 0, 100};
    view->setViewSize(none);
    Recorder nothing;
    view->draw(&nothing.context);
    EXPECT_TRUE(nothing.ends().empty());
    view->forget();
}

TEST(TQAudioView, NothingIsDrawnWhileAProgramLoads) {
    guitest::ManualTime time;
    guitest::TestPlugin plugin;
    auto* editor = new guitest::TestEditor(&plugin);  // owned by the plug-in
    auto* frame = new TQFrame({0, 0, 441, 100}, nullptr, editor);
    TQSampleData sample;
    loadSample(sample, 44100);
    TQAudioView* view = makeView(frame);
    view->setData(&sample);

    plugin.workerState.store(1);
    Recorder busy;
    view->draw(&busy.context);
    EXPECT_TRUE(busy.ends().empty());
    EXPECT_EQ(plugin.drawingFlag.load(), 0);

    plugin.workerState.store(0);
    Recorder idle;
    view->draw(&idle.context);
    EXPECT_FALSE(idle.ends().empty());
    EXPECT_EQ(plugin.drawingFlag.load(), 0);
    view->forget();
    frame->forget();
}
