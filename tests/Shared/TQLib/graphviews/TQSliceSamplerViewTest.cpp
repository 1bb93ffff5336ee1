// The slice sampler's views: which drags the detail view takes, marker clicks and drags that keep
// the markers sorted, audition clicks, the overview's handles, range drag and wheel zoom around
// the pointer, the highlighted marker, the stored path of a missing file, drops that fail and
// leave everything as it was, the renderer's three column styles, and a marker drag beside an
// audio thread that triggers slices (run under ThreadSanitizer by scripts/test-tsan).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "graphviews/TQAudioDraw.h"
#include "graphviews/TQSliceSamplerView.h"
#include "samples/TQSliceSampler.h"
#include "support/SampleViewFixture.h"
#include "support/TestEnv.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using sampleviews::Recorder;

namespace {

// Layer 0 loaded from a file of the given frames; the views are 424 pixels wide, so their
// waveform spans x = 12 ... 412 (400 pixels).
class SliceViews : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        previousSleeper = platform::runloop::setSleeper(&sleeper);
        sampler = std::make_unique<TQSliceSampler>(info, 0, true);
    }
    void TearDown() override {
        sampler.reset();
        platform::runloop::setSleeper(previousSleeper);
    }
    void load(std::size_t frames) {
        // A fresh name each time: the pool answers a known path from its decoded copy.
        const std::string path =
            (tqtest::makeTempDir("sliceviews") / ("loop" + std::to_string(++files) + ".wav")).string();
        std::vector<float> wave(frames);
        for (std::size_t i = 0; i < frames; ++i)
            wave[i] = 0.5f * std::sin(0.05f * float(i));
        ASSERT_TRUE(sampleviews::writeWav(path, wave));
        ASSERT_TRUE(sampler->loadFile(path.c_str(), false, 0, false));
        ASSERT_EQ(sampler->length[0], frames);
    }
    void setMarkers(const std::vector<uint64_t>& at) {
        for (std::size_t i = 0; i < at.size(); ++i)
            sampler->markers[0][i] = at[i];
        sampler->markerCount[0] = at.size();
    }
    std::vector<uint64_t> markers() const {
        return {sampler->markers[0], sampler->markers[0] + sampler->markerCount[0]};
    }
    std::vector<uint64_t> range() const { return {sampler->start[0], sampler->end[0]}; }

    platform::runloop::ManualSleeper sleeper;
    platform::runloop::Sleeper* previousSleeper = nullptr;
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    std::unique_ptr<TQSliceSampler> sampler;
    int files = 0;
};

// The x of a frame in a 424-pixel view over frames 0 ... 40000 (100 frames a pixel).
CCoord xOf(int64_t frame) { return CCoord(12 + frame / 100); }

}  // namespace

TEST(TQAudioSliceView, TakesSoundFilesAndExchangeTextsOnly) {
    struct Case {
        const char* item;
        long type;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        {"/music/song.aiff", 0, true},  {"/music/LOOP.Wav", 0, true},  {"/x/a.mp3", 0, true},
        {"/x/b.AIF", 0, true},          {"/notes/notes.txt", 0, false}, {"/music/README", 0, false},
        {"/music.wav/README", 0, false}, {"<vst-xml><filename>a.wav</filename></vst-xml>", 2, true},
        {"plain text.wav", 2, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(TQAudioSliceView::acceptsItem(c.item, c.type), c.taken) << c.item;
        sampleviews::Drag drag({c.item}, c.type);
        TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, nullptr);
        view.onDragEnter(&drag, {10, 10});
        EXPECT_EQ(drag.accept, c.taken) << c.item;
    }
}

TEST_F(SliceViews, ALowerStripClickTakesTheNearerMarkerAndADragKeepsThemSorted) {
    load(40000);
    sampler->setRange(0, 40000);
    setMarkers({0, 4000, 8000, 12000, 16000, 20000, 24000});
    TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, sampler.get());
    const long left = kMouseLeft;

    CPoint click{xOf(15000), 85};  // between markers 3 and 4, nearer 4
    EXPECT_EQ(view.onMouseDown(click, left, 0), kMouseHandled);
    EXPECT_EQ(view.selected, 4);
    EXPECT_EQ(markers(), (std::vector<uint64_t>{0, 4000, 8000, 12000, 15000, 20000, 24000}));

    CPoint to{xOf(6000), 85};  // left past markers 3 and 2
    EXPECT_EQ(view.onMouseMoved(to, left, 0), kMouseHandled);
    EXPECT_EQ(markers(), (std::vector<uint64_t>{0, 4000, 6000, 8000, 12000, 20000, 24000}));
    EXPECT_EQ(view.selected, 2);
    EXPECT_EQ(view.getValue(), 2.0f);

    CPoint back{xOf(21000), 85};  // and right past four of them
    view.onMouseMoved(back, left, 0);
    EXPECT_EQ(markers(), (std::vector<uint64_t>{0, 4000, 8000, 12000, 20000, 21000, 24000}));
    EXPECT_EQ(view.selected, 5);

    view.onMouseUp(back, 0, 0);
    CPoint idle{xOf(1000), 85};
    view.onMouseMoved(idle, 0, 0);  // no drag any more
    EXPECT_EQ(markers(), (std::vector<uint64_t>{0, 4000, 8000, 12000, 20000, 21000, 24000}));

    CPoint before{xOf(500), 85};  // between markers 0 and 1, nearer 0
    view.onMouseDown(before, left, 0);
    EXPECT_EQ(markers()[0], 500u);
}

TEST_F(SliceViews, AClickHigherUpAsksForItsSliceWithoutTracking) {
    load(40000);
    sampler->setRange(0, 40000);
    setMarkers({0, 4000, 8000, 12000, 16000, 20000, 24000});
    TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, sampler.get());
    CPoint inFive{xOf(22000), 20};
    EXPECT_EQ(view.onMouseDown(inFive, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(sampler->auditionRequest.load(), 5.0f);
    EXPECT_EQ(view.selected, -1);
    EXPECT_EQ(markers()[5], 20000u);  // nothing moved

    CPoint pastLast{xOf(30000), 20};
    view.onMouseDown(pastLast, kMouseLeft, 0);
    EXPECT_EQ(sampler->auditionRequest.load(), 7.0f);  // the marker count

    CPoint outside{xOf(22000), 120};
    EXPECT_EQ(view.onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
}

// Clicks that land exactly on a marker's frame, halfway between two markers, and on the first
// row of the lower strip. The view is 280 pixels wide: its 256 waveform pixels map the range
// 0 ... 25600 to exactly 100 frames a pixel, so pixel 12 + k is frame 100 k.
TEST_F(SliceViews, ClicksOnAMarkersFrameOrHalfwayBetweenTwoTakeTheRightSlice) {
    load(25600);
    struct Case {
        int pixel;  // frame 100 x pixel
        CCoord y;
        float audition;  // the slice asked for, -1 none
        int selected;    // the marker moved to the frame, -1 none
    };
    // clang-format off
    const Case cases[] = {
        { 20, 72,  0, -1},  // on the first marker: its slice
        { 19, 72,  4, -1},  // before it: the marker count
        { 40, 72,  1, -1},  // on a marker: the slice it starts
        { 39, 72,  0, -1},
        {119, 72,  2, -1},
        {120, 72,  4, -1},  // on the last marker: the marker count
        { 60, 72,  1, -1},  // the row above the lower strip
        { 60, 73, -1,  1},  // the strip's first row; halfway between markers 1 and 2: the first
        { 61, 73, -1,  2},  // nearer the second
        { 40, 73, -1,  1},
        { 10, 92, -1,  0},  // before the first marker: the first
        {200, 92, -1,  3},  // after the last: the last
    };
    // clang-format on
    const std::vector<uint64_t> start{2000, 4000, 8000, 12000};
    for (const Case& c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.pixel) + ", y " + std::to_string(int(c.y)));
        sampler->setRange(0, 25600);
        setMarkers(start);
        sampler->auditionRequest.store(-1.0f);
        TQAudioSliceView view({0, 0, 280, 93}, nullptr, 1, nullptr, sampler.get());
        CPoint at{CCoord(12 + c.pixel), c.y};
        EXPECT_EQ(view.onMouseDown(at, kMouseLeft, 0), c.selected < 0 ? kMouseHandledNoTracking : kMouseHandled);
        EXPECT_EQ(sampler->auditionRequest.load(), c.audition);
        EXPECT_EQ(view.selected, c.selected);
        std::vector<uint64_t> want = start;
        if (c.selected >= 0)
            want[std::size_t(c.selected)] = uint64_t(100 * c.pixel);
        EXPECT_EQ(markers(), want);
    }
}

// The detail view draws the markers from the range's start to its end, both included, at
// x0 + (marker - start) x 255 / 8000 pixels (truncated) for the range 4000 ... 12000.
TEST_F(SliceViews, MarkersOnTheRangesEndsAreDrawn) {
    load(25600);
    sampler->setRange(4000, 12000);
    setMarkers({2000, 4000, 8000, 12000, 14000});
    TQAudioSliceView view({0, 0, 280, 93}, nullptr, 1, nullptr, sampler.get());
    COffscreenContext sheet(nullptr, 357, 279, kWhiteCColor);
    CBitmap* bitmap = new CBitmap(sheet.getCGImage());
    view.markerBitmap = bitmap;
    Recorder r;
    view.draw(&r.context);
    // The sheet is drawn at the marker's x - 10, moved left by the marker's column (21 m).
    std::vector<double> lefts;
    for (const std::string& line : r.lines("drawImage 357 279 ")) {
        double x = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "drawImage 357 279 %lf", &x), 1) << line;
        lefts.push_back(x);
    }
    EXPECT_EQ(lefts, (std::vector<double>{12 - 10 - 21, 139 - 10 - 42, 267 - 10 - 63}));
    bitmap->forget();
}

// The overview's regions: the first third of the range grabs the start handle, the middle third
// (its ends included) the whole range and the last third the end handle; a handle moves only
// while it leaves more than 2000 frames. 100 frames a pixel.
TEST_F(SliceViews, TheOverviewsThirdsAndItsSmallestRangeMeetExactly) {
    load(40000);
    struct Case {
        uint64_t start, end;
        int64_t down, move;  // frames under the press and the drag
        int mode;
        uint64_t wantStart, wantEnd;
    };
    // clang-format off
    const Case cases[] = {
        {10000, 40000, 19900, 19900, TQAudioZoomView::kStartHandle, 19900, 40000},
        {10000, 40000, 20000, 20000, TQAudioZoomView::kWholeRange,  10000, 40000},
        {10000, 40000, 30000, 30000, TQAudioZoomView::kWholeRange,  10000, 40000},
        {10000, 40000, 30100, 30100, TQAudioZoomView::kEndHandle,   10000, 30100},
        {10000, 30000, 29000, 12000, TQAudioZoomView::kEndHandle,   10000, 29000},  // 2000 left: no
        {10000, 30000, 29000, 12100, TQAudioZoomView::kEndHandle,   10000, 12100},
        {10000, 30000, 11000, 28000, TQAudioZoomView::kStartHandle, 11000, 30000},
        {10000, 30000, 11000, 27900, TQAudioZoomView::kStartHandle, 27900, 30000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.down) + " " + std::to_string(c.move));
        sampler->setRange(c.start, c.end);
        TQAudioZoomView view({0, 0, 424, 31}, nullptr, 0, nullptr, sampler.get());
        CPoint down{xOf(c.down), 15}, to{xOf(c.move), 15};
        EXPECT_EQ(view.onMouseDown(down, kMouseLeft, 0), kMouseHandled);
        EXPECT_EQ(view.dragMode, c.mode);
        view.onMouseMoved(to, kMouseLeft, 0);
        EXPECT_EQ(range(), (std::vector<uint64_t>{c.wantStart, c.wantEnd}));
    }
}

TEST_F(SliceViews, TheOverviewHandlesKeepTwoThousandFramesAndTheMiddleMovesTheRange) {
    load(40000);
    TQAudioZoomView view({0, 0, 424, 31}, nullptr, 0, nullptr, sampler.get());

    sampler->setRange(10000, 30000);
    CPoint nearStart{xOf(12000), 15};
    EXPECT_EQ(view.onMouseDown(nearStart, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(view.dragMode, TQAudioZoomView::kStartHandle);
    EXPECT_EQ(range(), (std::vector<uint64_t>{12000, 30000}));
    CPoint past{xOf(29000), 15};
    view.onMouseMoved(past, kMouseLeft, 0);
    EXPECT_EQ(range(), (std::vector<uint64_t>{12000, 30000}));  // would leave less than 2000
    CPoint close{xOf(27900), 15};
    view.onMouseMoved(close, kMouseLeft, 0);
    EXPECT_EQ(range(), (std::vector<uint64_t>{27900, 30000}));
    view.onMouseUp(close, 0, 0);

    sampler->setRange(10000, 30000);
    CPoint nearEnd{xOf(29000), 15};
    view.onMouseDown(nearEnd, kMouseLeft, 0);
    EXPECT_EQ(view.dragMode, TQAudioZoomView::kEndHandle);
    CPoint beforeStart{xOf(11000), 15};
    view.onMouseMoved(beforeStart, kMouseLeft, 0);
    EXPECT_EQ(range(), (std::vector<uint64_t>{10000, 29000}));
    view.onMouseUp(beforeStart, 0, 0);

    sampler->setRange(10000, 30000);
    CPoint middle{xOf(20000), 15};
    view.onMouseDown(middle, kMouseLeft, 0);
    EXPECT_EQ(view.dragMode, TQAudioZoomView::kWholeRange);
    EXPECT_EQ(range(), (std::vector<uint64_t>{10000, 30000}));
    CPoint right{xOf(25000), 15};
    view.onMouseMoved(right, kMouseLeft, 0);
    EXPECT_EQ(range(), (std::vector<uint64_t>{15000, 35000}));
    CPoint far{xOf(39000), 15};
    view.onMouseMoved(far, kMouseLeft, 0);
    EXPECT_EQ(range(), (std::vector<uint64_t>{29000, 40000}));  // the end stops at the length
}

TEST_F(SliceViews, AWheelNotchZoomsTheRangeAroundThePointerWithinTheFile) {
    struct Case {
        std::size_t frames;
        uint64_t start, end;
        float distance;
        uint64_t wantStart, wantEnd;
    };
    // The pointer at x = 200 lies over frame 188 x frames / 400 (18800 of 40000); a notch moves
    // each end by frames x 4 / 400 (400 of 40000), the pointer's frame keeping its place: in
    // 10000 ... 20000 it lies at 0.88 of the range, so 9200 frames go 8096 before it.
    // clang-format off
    const Case cases[] = {
        {40000,     0, 40000,  1.0f,   376, 39576},  // 18800 x 39200 / 40000 = 18424 before it
        {40000,     0, 40000, -1.0f,     0, 40000},  // the whole file stays whole
        {40000, 10000, 20000,  1.0f, 10704, 19904},
        {40000, 10000, 20000, -1.0f,  9296, 20096},  // 8800 x 10800 / 10000 = 9504 before it
        {40000, 30000, 40000,  1.0f, 30000, 39200},  // the pointer before the range: its start stays
        {40000,  1000,  5000, -1.0f,   200,  5000},  // the pointer after it: its end stays
        {40000,     0, 10000, -1.0f,     0, 10800},  // widened past the file's start: moved back in
        {40000, 30000, 40000, -1.0f, 29200, 40000},  // widened past the file's end: moved back in
        {40000, 18000, 40000, -1.0f, 17200, 40000},  // the same with the pointer inside (829 before it)
        {40000, 10000, 12000,  1.0f, 10000, 12000},  // no narrower than 2000 frames
        {40000, 38500, 40000,  1.0f, 38500, 40000},  // already narrower: kept
        {40000, 39500, 40000,  3.0f, 39500, 40000},
        { 1500,     0,  1500,  1.0f,     0,  1500},  // shorter than 2000 frames: the whole file
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.start) + " " + std::to_string(c.distance));
        sampler = std::make_unique<TQSliceSampler>(info, 0, true);
        if (c.frames > 4000)
            load(c.frames);
        else
            sampler->length[0] = c.frames;  // a file too short to decode leaves its length alone
        sampler->setRange(c.start, c.end);
        TQAudioZoomView view({0, 0, 424, 31}, nullptr, 0, nullptr, sampler.get());
        EXPECT_TRUE(view.onWheel({200, 15}, c.distance, 0));
        EXPECT_EQ(range(), (std::vector<uint64_t>{c.wantStart, c.wantEnd}));
    }
    // No width to map: nothing changes.
    sampler->setRange(0, 1000);
    TQAudioZoomView narrow({0, 0, 24, 31}, nullptr, 0, nullptr, sampler.get());
    EXPECT_FALSE(narrow.onWheel({10, 15}, 1.0f, 0));
    CPoint inside{10, 15};
    EXPECT_EQ(narrow.onMouseDown(inside, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(range(), (std::vector<uint64_t>{0, 1000}));
}

TEST_F(SliceViews, TheHighlightedMarkerIsTheOneNearestTheHighlightValue) {
    load(40000);
    sampler->setRange(0, 40000);
    setMarkers({4000, 12000, 20000, 28000});
    TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, sampler.get());
    COffscreenContext sheet(nullptr, 357, 279, kWhiteCColor);
    CBitmap* bitmap = new CBitmap(sheet.getCGImage());
    view.markerBitmap = bitmap;
    struct Case {
        float highlighted;
        int marker;  // drawn from the highlighted row, -1 none
    };
    const Case cases[] = {{-1.0f, -1}, {0.4f, 0}, {1.5f, 2}, {2.49f, 2}, {2.6f, 3}, {3.4f, 3}, {7.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlighted);
        sampler->highlightedMarker = c.highlighted;
        Recorder r;
        view.draw(&r.context);
        // The sheet is drawn moved up by its row: "drawImage 357 279 x -row 357 279".
        std::vector<int> rows;
        for (const std::string& line : r.lines("drawImage 357 279 ")) {
            double x = 0, y = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "drawImage 357 279 %lf %lf", &x, &y), 2) << line;
            rows.push_back(int(-y));
        }
        ASSERT_EQ(rows.size(), 4u);
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(rows[std::size_t(m)], m == c.marker ? 186 : 0) << "marker " << m;
    }
    bitmap->forget();
}

TEST_F(SliceViews, AMissingFileShowsItsStoredPathAndEmptyShowsNothing) {
    TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, sampler.get());
    for (const char* stored : {"/gone/breaks/amen.wav", "empty", "a.wa"}) {
        sampler->storedPath[0] = stored;
        Recorder r;
        view.draw(&r.context);
        const std::vector<std::string> texts = r.lines("drawText");
        if (std::string(stored) == "/gone/breaks/amen.wav") {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find("\"/gone/breaks/amen.wav\""), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty()) << stored;
        }
    }
}

TEST_F(SliceViews, DropsLoadTheFileAndAnExchangeTextItsRange) {
    load(40000);
    const std::string other = (tqtest::makeTempDir("sliceviews") / "other.wav").string();
    ASSERT_TRUE(sampleviews::writeWav(other, std::vector<float>(30000, 0.25f)));

    TQSliceSamplerView container({0, 0, 424, 125}, nullptr, 1, nullptr, sampler.get());
    sampleviews::Drag file({other}, 0);
    EXPECT_TRUE(container.onDrop(&file, {10, 10}));
    EXPECT_EQ(sampler->length[0], 30000u);
    EXPECT_EQ(sampler->displayName[0], "other");

    // A text that is no file: its filename tag is loaded and its start and end become the range
    // when they lie within the file.
    const std::string text = "<vst-xml><filename>" + other + "</filename><start>5000</start><end>25000</end></vst-xml>";
    sampler->setRange(0, 30000);
    sampleviews::Drag exchange({text}, 2);
    EXPECT_TRUE(container.sliceView->onDrop(&exchange, {10, 10}));
    EXPECT_EQ(range(), (std::vector<uint64_t>{5000, 25000}));

    const std::string outside = "<vst-xml><filename>" + other + "</filename><start>0</start><end>90000</end></vst-xml>";
    sampleviews::Drag far({outside}, 2);
    container.sliceView->onDrop(&far, {10, 10});
    EXPECT_EQ(range(), (std::vector<uint64_t>{0, 30000}));  // the whole file from the load

    sampleviews::Drag none({}, 0);
    EXPECT_FALSE(container.onDrop(&none, {10, 10}));
}

TEST_F(SliceViews, AFailedDropLeavesTheLayerAndTheViewsAsTheyWere) {
    load(40000);
    sampler->setRange(5000, 30000);
    setMarkers({5000, 12000, 20000});
    const std::string folder = tqtest::makeTempDir("sliceviews").string();
    const std::string noise = folder + "/noise.wav", tiny = folder + "/tiny.wav";
    FILE* f = std::fopen(noise.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is no audio file at all, only some text in a file named like one", f);
    std::fclose(f);
    ASSERT_TRUE(sampleviews::writeWav(tiny, std::vector<float>(1000, 0.25f)));  // too short to slice

    platform::dialogs::Responder responder;
    platform::dialogs::setBackend(&responder);
    TQSliceSamplerView container({0, 0, 424, 125}, nullptr, 1, nullptr, sampler.get());
    const std::vector<std::string> items{noise, tiny, folder + "/missing.wav", ""};
    for (const std::string& item : items) {
        // Dropped on the container, the overview and the detail view, and chosen in the dialog.
        for (int target = 0; target < 4; ++target) {
            SCOPED_TRACE("\"" + item + "\" on view " + std::to_string(target));
            sampleviews::Drag drag({item}, 0);
            if (target == 0)
                EXPECT_TRUE(container.onDrop(&drag, {10, 10}));
            else if (target == 1)
                EXPECT_TRUE(container.zoomView->onDrop(&drag, {10, 10}));
            else if (target == 2)
                EXPECT_TRUE(container.sliceView->onDrop(&drag, {10, 10}));
            else if (!item.empty()) {
                responder.queuePath(item);
                container.doFileLoadDialog();
            }
            EXPECT_TRUE(sampler->loaded[0]);
            EXPECT_EQ(sampler->length[0], 40000u);
            EXPECT_EQ(sampler->displayName[0], "loop1");
            EXPECT_EQ(range(), (std::vector<uint64_t>{5000, 30000}));
            EXPECT_EQ(markers(), (std::vector<uint64_t>{5000, 12000, 20000}));
            // The detail view still shows the layer's waveform and markers.
            container.sliceView->update(nullptr);
            Recorder r;
            container.sliceView->draw(&r.context);
            EXPECT_FALSE(r.lines("drawImage").empty());
            EXPECT_TRUE(r.lines("drawText").empty());
        }
    }
    EXPECT_EQ(responder.requests().size(), 3u);
    platform::dialogs::setBackend(nullptr);
    // The audio is still there to play.
    sampler->trigger(1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1);
    sampler->process();
    float loudest = 0.0f;
    for (int i = 0; i < sampler->blockSize(); ++i)
        loudest = std::max(loudest, std::fabs(sampler->outputLeft[i]));
    EXPECT_GT(loudest, 0.0f);
}

TEST_F(SliceViews, AFailedDropKeepsTheLayerAndTheUndoStepsWhateverTheRecordsInUse) {
    const std::string folder = tqtest::makeTempDir("sliceviews").string();
    const std::string noise = folder + "/noise.wav", tiny = folder + "/tiny.wav";
    tqtest::writeFile(noise, "this is no audio file at all, only some text in a file named like one");
    ASSERT_TRUE(sampleviews::writeWav(tiny, std::vector<float>(1000, 0.25f)));  // too short to slice
    auto fileOf = [&](int layer) {
        const std::string path = folder + "/layer" + std::to_string(layer) + ".wav";
        if (!std::filesystem::exists(path)) {
            std::vector<float> wave(20000 + std::size_t(layer) * 100);
            for (std::size_t i = 0; i < wave.size(); ++i)
                wave[i] = 0.5f * std::sin(0.05f * float(i));
            EXPECT_TRUE(sampleviews::writeWav(path, wave));
        }
        return path;
    };

    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "every record in use" : "records free");
        TQUndoManager undo;
        info.undoManager = &undo;
        sampler = std::make_unique<TQSliceSampler>(info, 0, true);
        for (int l = 0; l < 16; ++l)
            if (full || l == 3) {
                ASSERT_TRUE(sampler->loadFile(fileOf(l).c_str(), true, l, false));
            }
        sampler->setYLayer(3);
        sampler->setRange(2000, 18000);
        sampler->markers[3][0] = 2000;
        sampler->markers[3][1] = 9000;
        sampler->markerCount[3] = 2;
        sampler->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1);
        const uint64_t record = sampler->dataIndex[3];
        ASSERT_LT(record, 16u);
        const float* audio = sampler->audio[record].left;
        // The sampler's stored record: markers, ranges and paths of every layer.
        auto stored = [&] {
            TQChunk c;
            sampler->write(c);
            std::vector<uint32_t> out(c.getCursor());
            c.allocate(c.getCursor());
            c.setCursor(0);
            sampler->write(c);
            std::memcpy(out.data(), c.getCells(), out.size() * 4);
            return out;
        };
        const std::vector<uint32_t> before = stored();
        ASSERT_EQ(undo.getCount(), 0u);

        platform::dialogs::Responder responder;
        platform::dialogs::setBackend(&responder);
        TQSliceSamplerView container({0, 0, 424, 125}, nullptr, 1, nullptr, sampler.get());
        for (const std::string& item : {noise, tiny, folder + "/missing.wav"})
            for (int target = 0; target < 4; ++target) {
                SCOPED_TRACE("\"" + item + "\" on view " + std::to_string(target));
                sampleviews::Drag drag({item}, 0);
                if (target == 0)
                    container.onDrop(&drag, {10, 10});
                else if (target == 1)
                    container.zoomView->onDrop(&drag, {10, 10});
                else if (target == 2)
                    container.sliceView->onDrop(&drag, {10, 10});
                else {
                    responder.queuePath(item);
                    container.doFileLoadDialog();
                }
                EXPECT_TRUE(sampler->loaded[3]);
                EXPECT_EQ(sampler->dataIndex[3], record);
                EXPECT_EQ(sampler->audio[record].left, audio);
                EXPECT_EQ(sampler->audio[record].referenceCount, 1);
                EXPECT_EQ(sampler->length[3], 20300u);
                EXPECT_EQ(sampler->displayName[3], "layer3");
                EXPECT_EQ(sampler->path[3], fileOf(3));
                EXPECT_EQ(sampler->start[3], 2000u);
                EXPECT_EQ(sampler->end[3], 18000u);
                EXPECT_EQ(sampler->markerCount[3], 2u);
                EXPECT_EQ(sampler->activeReaderCount, 1u);  // the voice plays on
                EXPECT_EQ(undo.getCount(), 0u);
            }
        platform::dialogs::setBackend(nullptr);
        EXPECT_EQ(stored(), before);  // every other layer too

        // A drop that loads takes one step, which brings the layer's file back.
        const std::string other = folder + "/other.wav";
        ASSERT_TRUE(sampleviews::writeWav(other, std::vector<float>(30000, 0.25f)));
        sampleviews::Drag drop({other}, 0);
        container.onDrop(&drop, {10, 10});
        EXPECT_EQ(sampler->length[3], 30000u);
        EXPECT_EQ(undo.getCount(), 1u);
        ASSERT_TRUE(undo.doUndo());
        EXPECT_EQ(sampler->path[3], fileOf(3));
        EXPECT_EQ(sampler->length[3], 20300u);
        info.undoManager = nullptr;
    }
}

TEST(TQAudioDraw, ColumnsArePolylinesStrokesFromTheCentreOrMirroredByTheirSamples) {
    struct Case {
        unsigned long count;  // over 400 columns of 100 rows
        int style;            // 0 polyline, 1 back to the centre, 2 mirrored
    };
    const Case cases[] = {{10000, 0}, {12800, 0}, {44100, 1}, {51200, 1}, {80000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // 0.5 throughout, and -0.5 over 20 samples in the middle of column 200: a tie of
        // magnitudes there, which the minimum wins.
        std::vector<float> data(c.count, 0.5f);
        const auto spike = std::size_t(200.5 * double(c.count) / 400.0);
        for (std::size_t i = spike - 10; i < spike + 10; ++i)
            data[i] = -0.5f;
        TQAudioDraw renderer({0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255});
        Recorder r;
        renderer.drawWave(&r.context, 400, 100, data.data(), c.count);
        const std::vector<sampleviews::Point> ends = r.ends();
        ASSERT_EQ(ends.size(), 400u * (c.style == 0 ? 1 : 2));
        const std::vector<double> peaks = sampleviews::columnPeaks(ends, 400, c.style);
        // h - trunc(h x (v / 2 + 1/2)); the last column's range reaches the count: no samples.
        for (std::size_t x = 0; x < 400; ++x)
            EXPECT_EQ(peaks[x], x == 200 ? 75.0 : (x == 399 ? 50.0 : 25.0)) << "column " << x;
    }
}

TEST(TQAudioDraw, ThePeakIsTheLargerMagnitudeAndTheMinimumOnATie) {
    EXPECT_EQ(TQAudioDraw::columnPeak(0.5f, -0.75f), -0.75f);
    EXPECT_EQ(TQAudioDraw::columnPeak(0.5f, -0.5f), -0.5f);
    EXPECT_EQ(TQAudioDraw::columnPeak(0.6f, -0.5f), 0.6f);
    EXPECT_EQ(TQAudioDraw::columnPeak(0.0f, 0.0f), 0.0f);
}

TEST(SliceSamplerViewThreads, MarkerDragsAndDrawsBesideAnAudioThreadTriggeringSlices) {
    TQLIB::setApplicationName("Morvelin");
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQSliceSampler sampler(info, 0, true);
    const std::string path = (tqtest::makeTempDir("sliceviewthreads") / "loop.wav").string();
    std::vector<float> wave(40000);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.5f * std::sin(0.05f * float(i));
    ASSERT_TRUE(sampleviews::writeWav(path, wave));
    ASSERT_TRUE(sampler.loadFile(path.c_str(), false, 0, false));
    sampler.setRange(0, 40000);
    for (int m = 0; m < 8; ++m)
        sampler.markers[0][m] = uint64_t(m) * 5000;
    sampler.markerCount[0] = 8;

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        for (unsigned long k = 0; !stop.load(); ++k) {
            if (k % 9 == 0)
                sampler.trigger(TQSliceSampler::kWholeRange, 0, 0, 0, 1, 1, false, -1);
            else
                sampler.trigger(k % 8, 0.0f, 0.1f, 0.3f, 0.5f, 0.5f, k % 3 == 0, -1);
            sampler.process();
            for (int i = 0; i < sampler.blockSize(); ++i)
                if (!std::isfinite(sampler.outputLeft[i]))
                    finite.store(false);
        }
    });
    TQAudioSliceView view({0, 0, 424, 93}, nullptr, 1, nullptr, &sampler);
    TQAudioZoomView zoom({0, 0, 424, 31}, nullptr, 0, nullptr, &sampler);
    Recorder r;
    for (int round = 0; round < 200; ++round) {
        CPoint down{xOf((round % 8) * 5000 + 2600), 85};
        view.onMouseDown(down, kMouseLeft, 0);
        CPoint to{xOf((round * 7919) % 40000), 85};
        view.onMouseMoved(to, kMouseLeft, 0);
        view.onMouseUp(to, 0, 0);
        CPoint wheelAt{200, 15};
        zoom.onWheel(wheelAt, round % 2 ? 1.0f : -1.0f, 0);
        view.update(&r.context);
        view.draw(&r.context);
        r.recording.clear();
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    for (uint64_t m = 1; m < sampler.markerCount[0]; ++m)
        EXPECT_LE(sampler.markers[0][m - 1], sampler.markers[0][m]);
}
