// The editor data feed: sweep and marker rings, restart lamp, envelope and window-view curves,
// wet meters, and the pixel view with its gliding points.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "Platform/view/HostView.h"
#include "TQEngineRender.h"
#include "TQPixelPng.h"
#include "Plugin/editor/TQUniClientEditorRefreshPages.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "foundation/TQRelaxed.h"
#include "support/TestEnv.h"

namespace {

// Float32 values computed independently for 44.1 kHz and 120 BPM: the sweep step per control
// block (4 beats over 169 columns), the sweep after 100 blocks, the block at which it wraps.
constexpr float kSweepStep = 0.06131519377231598f;
constexpr float kSweepAfter100 = 6.1315178871154785f;
constexpr int kWrapBlock = 2757;

}  // namespace

TEST(UniClientEditorFeed, SweepMarkersAndLampAtControlRate) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    // Through the engine: the sweep moves once per control block, the level follows the input.
    const auto in = rendertest::sine(3200, 441.0f, 44100.0f, 0.5f);
    std::vector<float> oL, oR;
    r.render(in, in, oL, oR, 256);
    ASSERT_EQ(r.controlSamples.size(), 100u);
    EXPECT_EQ(e.rate.shortCycleStepsInv, kSweepStep);
    EXPECT_EQ(e.feed.sweep, kSweepAfter100);
    EXPECT_GT(e.feed.level, 0.5f);
    EXPECT_LT(e.feed.level, 1.01f);
    EXPECT_EQ(e.feed.levelStrip[6], e.feed.level);

    // The ring of 16 transient markers: the 17th lands in the slot of the first.
    e.feed.sweep = 20.0f;
    e.feed.transientIndex = 0;
    e.rec.transientPulse = 1.0f;
    float at[18] = {};
    for (int k = 1; k <= 17; ++k) {
        e.recorderDisplay();
        at[k] = e.feed.sweep * 4.0f;
    }
    EXPECT_EQ(e.feed.transientIndex, 1);
    EXPECT_EQ(e.feed.transientMarkers[1], at[17]);
    EXPECT_EQ(e.feed.transientMarkers[0], at[16]);
    EXPECT_EQ(e.feed.transientMarkers[2], at[2]);
    e.rec.transientPulse = 0.0f;

    // A restart marker, then the sweep wraps at its computed block and both rings clear.
    e.rec.restartPulse = 1.0f;
    e.recorderDisplay();
    e.rec.restartPulse = 0.0f;
    EXPECT_EQ(e.feed.restartMarkers[1], e.feed.sweep * 4.0f);
    e.feed.sweep = 0.0f;
    int wrapped = 0;
    for (int k = 1; k <= 3000 && !wrapped; ++k) {
        e.recorderDisplay();
        if (e.feed.sweep == 0.0f)
            wrapped = k;
    }
    EXPECT_EQ(wrapped, kWrapBlock);
    EXPECT_NEAR(wrapped * 32.0 / 44100.0, 2.0, 0.01);
    e.editorControl();
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(e.feed.transientMarkers[k], 0.0f);
        EXPECT_EQ(e.feed.restartMarkers[k], 0.0f);
    }

    // The restart lamp: on for 138 control blocks (100 ms) after one pulse.
    e.rec.restartPulse = 1.0f;
    e.editorControl();
    e.rec.restartPulse = 0.0f;
    int on = 1;
    while (on < 1000 && (e.editorControl(), e.feed.restartLamp == 1.0f))
        ++on;
    EXPECT_EQ(on, 138);
    EXPECT_EQ(e.feed.restartLamp, 0.0f);
}

TEST(UniClientEditorFeed, EnvelopeWindowCurvesAndMeters) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    TQEditorFeed& f = e.feed;
    // The inputs the editor's refresh keeps (it writes them too, when the view opens).
    auto inputs = [&] {
        for (auto* cells : {&f.lowerBound, &f.upperBound})
            std::fill(std::begin(*cells), std::end(*cells), 0.0f);
        for (auto* column : {&f.envelopePositions, &f.columnX, &f.columnY, &f.columnS, &f.columnQ})
            std::fill(std::begin(*column), std::end(*column), 0.0f);
        for (auto& row : f.columnF)
            std::fill(std::begin(row), std::end(row), 0.0f);
        for (auto& array : f.windowArrays)
            std::fill(std::begin(array), std::end(array), 0.0f);
        // Envelope positions outside the recording (or not numbers) read its first or last value.
        e.state.recorder.envelope[0] = 0.125f;
        e.state.recorder.envelope[7] = 0.5f;
        e.state.recorder.envelope[kTQRecordLength - 1] = 0.75f;
        f.envelopePositions[0] = 7.9f;
        f.envelopePositions[1] = -40.0f;
        f.envelopePositions[2] = 1e12f;
        f.envelopePositions[3] = std::numeric_limits<float>::quiet_NaN();
        f.envelopePositions[4] = std::numeric_limits<float>::infinity();

        // Window view with the display array at zero: the lower bound, unless a limit column selects
        // the substitute column or the phase column lies in (0, 1].
        f.lowerBound[0] = 10.0f, f.upperBound[0] = 50.0f;
        f.lowerBound[2] = -3.0f, f.upperBound[2] = 3.0f;
        f.columnS[1] = 77.0f, f.columnS[2] = 78.0f;
        f.columnX[1] = 1.5f;
        f.columnY[2] = -1.0f;
        f.columnQ[3] = 1.0f, f.columnQ[4] = 1.5f, f.columnQ[5] = 0.0f;
        f.columnF[0][3] = 5.0f, f.columnF[2][3] = 6.0f;
        // The display array chosen by the window menu (3 at start) places a column between the bounds.
        f.windowArrays[3][0] = 0.5f;
        f.windowArrays[3][5] = 2.0f;
    };
    inputs();
    // Nothing is prepared while the view is closed; the first control block after it opens does.
    e.editorControl();
    EXPECT_EQ(f.envelopeValues[0], 0.0f);
    EXPECT_EQ(f.curves[0][0], 0.0f);
    platform::view::HostView parent(1001, 681);
    e.dispatcher(effEditOpen, 0, 0, &parent, 0.0f);
    ASSERT_TRUE(f.viewOpen.load());
    inputs();
    e.editorControl();
    EXPECT_EQ(f.envelopeValues[0], 0.5f);
    EXPECT_EQ(f.envelopeValues[1], 0.125f);
    EXPECT_EQ(f.envelopeValues[2], 0.75f);
    EXPECT_EQ(f.envelopeValues[3], 0.125f);
    EXPECT_EQ(f.envelopeValues[4], 0.75f);
    const float expect0[6] = {30.0f, 77.0f, 78.0f, 5.0f, 10.0f, 50.0f};
    const float expect2[6] = {0.0f, 77.0f, 78.0f, 6.0f, -3.0f, 3.0f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(f.curves[0][k], expect0[k]) << k;
        EXPECT_EQ(f.curves[2][k], expect2[k]) << k;
    }
    EXPECT_EQ(f.curves[1][332], 0.0f);
    e.setParameter(kCmdWindowDisplay, 1.0f);  // a display array that stays zero
    e.editorControl();
    EXPECT_EQ(f.curves[0][0], 10.0f);
    EXPECT_EQ(f.curves[0][5], 10.0f);
    // Closed again: the curves keep their last frame.
    e.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(f.viewOpen.load());
    f.lowerBound[0] = 20.0f;
    e.editorControl();
    EXPECT_EQ(f.curves[0][0], 10.0f);

    // Meters: 0.8 shows 0.8 and falls to 0 in 676 ms; 2.0 shows 1.0.
    e.proc.wetL = 0.8f;
    e.proc.wetR = 2.0f;
    e.editorAudio();
    EXPECT_EQ(f.meterDisplay[0], 0.8f);
    EXPECT_EQ(f.meterDisplay[1], 1.0f);
    e.proc.wetL = e.proc.wetR = -0.5f;  // negative samples do not raise a meter
    int samples = 0;
    while (f.meterPeak[0] > 0.0f && samples < 100000) {
        e.editorAudio();
        ++samples;
    }
    EXPECT_EQ(samples, 29822);  // computed independently in float32
    EXPECT_NEAR(samples / 44.1, 676.0, 0.5);
    EXPECT_EQ(f.meterDisplay[0], 0.0f);
}

// A point within a rounding of its target lands on it and stops; one point still on its way keeps
// the view moving.
TEST(UniClientEditorFeed, PointsLandOnTheirTargetsAndAMovingOneKeepsTheViewMoving) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    TQEditorFeed& f = e.feed;
    for (int p = 0; p < 12; ++p) {
        f.targetX[p] = f.drawnX[p] = 10.0f * (float)p;
        f.targetY[p] = f.drawnY[p] = 20.0f;
    }
    f.drawnY[5] = 20.0f - 1e-6f;  // (20 - drawn) / 32 is below 1e-7
    e.editorControl();
    EXPECT_EQ(f.drawnY[5], 20.0f);
    EXPECT_EQ(f.stepY[5], 0.0f);
    EXPECT_FALSE(f.pointsMoving);

    f.drawnX[11] = 10.0f;  // 100 pixels short of its target
    e.editorControl();
    EXPECT_EQ(f.stepX[11], 100.0f / 32.0f);
    EXPECT_EQ(f.drawnX[11], 10.0f);
    EXPECT_TRUE(f.pointsMoving);
}

TEST(UniClientEditorFeed, PixelViewGlidesAndPlotsIntoEngineMemory) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    TQEditorFeed& f = e.feed;
    for (int p = 0; p < 12; ++p) {
        f.targetX[p] = 10.0f + 12.0f * (float)p;
        f.targetY[p] = 150.0f - 11.0f * (float)p;
    }
    f.targetX[11] = 1e9f;  // outside the view: kept at its edge
    f.targetY[11] = std::numeric_limits<float>::quiet_NaN();

    // Before the view was drawn once, the points glide but nothing is plotted.
    r.run(64);
    EXPECT_EQ(f.drawnX[0], 10.0f);
    EXPECT_EQ(f.drawnY[5], 95.0f);
    EXPECT_EQ(f.drawnX[11], 165.0f);
    EXPECT_EQ(f.drawnY[11], 0.0f);
    for (uint32_t px : f.pixels)
        ASSERT_EQ(px, 0u);

    e.attachPixelView();
    EXPECT_EQ(e.state.display.xyPixels.pixels, f.pixels);
    EXPECT_EQ(e.state.display.xyPixels.width, TQEditorFeed::kPixelStride);
    r.run(32);
    const auto pixel = [&](int x, int y) {
        const auto* b = reinterpret_cast<const uint8_t*>(f.pixels) + ((size_t)y * 168 + (size_t)x) * 4;
        return std::vector<int>{b[0], b[1], b[2], b[3]};
    };
    EXPECT_EQ(pixel(10, 150), (std::vector<int>{218, 118, 84, 255}));
    EXPECT_EQ(pixel(34, 128), (std::vector<int>{204, 174, 80, 255}));
    EXPECT_EQ(pixel(94, 73), (std::vector<int>{94, 154, 192, 255}));
    EXPECT_EQ(pixel(106, 62), (std::vector<int>{118, 94, 209, 255}));
    EXPECT_EQ(pixel(130, 40), (std::vector<int>{182, 100, 187, 255}));
    EXPECT_EQ(pixel(165, 0), (std::vector<int>{182, 100, 187, 255}));
    EXPECT_EQ(pixel(11, 150), (std::vector<int>{0, 0, 0, 0}));

    // The view dumped to PNG and read back by an independent decoder.
    const std::string png = (tqtest::makeTempDir("png") / "pixels.png").string();
    ASSERT_TRUE(pixeltest::writePng(png, f.pixels, 166, 166, 168));
    const std::string script =
        "import struct,zlib,sys\n"
        "d=open(sys.argv[1],'rb').read();p=8;idat=b''\n"
        "while p<len(d):\n"
        " n,t=struct.unpack('>I4s',d[p:p+8]);b=d[p+8:p+8+n];p+=12+n\n"
        " if t==b'IHDR':w,h=struct.unpack('>II',b[:8])\n"
        " if t==b'IDAT':idat+=b\n"
        "r=zlib.decompress(idat);s=1+4*w\n"
        "for x,y in ((10,150),(94,73),(165,0)):print(w,h,*r[y*s+1+4*x:y*s+5+4*x])\n";
    const std::string scriptPath = (tqtest::makeTempDir("py") / "png.py").string();
    tqtest::writeFile(scriptPath, script);
    FILE* pipe = popen(("python3 '" + scriptPath + "' '" + png + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "166 166 218 118 84 255\n166 166 94 154 192 255\n166 166 182 100 187 255\n");
}

TEST(UniClientEditorFeed, MidiLearnMenuValueIsAnIndexRecord) {
    rendertest::Render r;
    r.engine->setParameter(kCmdLearnMenu, 2.75f);
    const TQParamRecord* rec = r.engine->recordFor(kCmdLearnMenu);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->value, 2.75f);
    EXPECT_EQ(rec->stepped, 2.75f);
    EXPECT_EQ(rec->step, 2);
}

// Points at rest stay put; a target that moves afterwards starts the glide again and the point
// covers the distance in one control block (64 pixels at 2 per sample).
TEST(UniClientEditorFeed, RestingPointsGlideAgainWhenATargetMoves) {
    rendertest::Render r;
    TQEditorFeed& f = r.engine->feed;
    for (int p = 0; p < 12; ++p)
        f.targetX[p] = f.targetY[p] = 10.0f;
    r.run(64);
    r.run(64);
    for (int p = 0; p < 12; ++p) {
        ASSERT_EQ(f.drawnX[p], 10.0f) << p;
        ASSERT_EQ(f.drawnY[p], 10.0f) << p;
    }
    f.targetX[4] = 74.0f;
    f.targetY[9] = 0.0f;
    r.run(16);
    EXPECT_EQ(f.drawnX[4], 42.0f);
    EXPECT_EQ(f.drawnY[9], 5.0f);
    EXPECT_EQ(f.drawnX[9], 10.0f);
    r.run(16);
    EXPECT_EQ(f.drawnX[4], 74.0f);
    EXPECT_EQ(f.drawnY[9], 0.0f);
    r.run(32);
    EXPECT_EQ(f.drawnX[4], 74.0f);
}

// The refresh's readers of the feed run beside running blocks with the view open: the rings, the
// strip and the sweep, the sampled envelope and its positions, and the window-view arrays cross
// between the two threads without a lock (ThreadSanitizer judges the accesses).
TEST(UniClientEditorFeedThreads, TheRefreshReadsAndWritesTheFeedBesideRunningBlocks) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    e.feed.viewOpen = true;
    // The refresh's gather, taken before blocks run; every array that is not the feed's is
    // pointed at zeros, so only the feed crosses between the threads.
    TQPageDisplayInputs in = tqPageDisplayInputs(e);
    static const float zeros[400] = {};
    in.stepsA = in.stepsB = in.stepsC = zeros;
    in.moonX = in.moonY = in.moonOn = in.moonActive = in.moonPhase = zeros;
    in.flightX = in.flightY = in.pathOrder = zeros;
    in.modAssign[0] = in.modAssign[1] = in.modAssign[2] = zeros;
    in.slotLevel = in.bandLevel = in.slicePosition = in.voiceLevel = in.voicePan = zeros;
    in.recordingLength = 1000.0f;
    in.grainLength = 100.0f;
    in.windowShape = e.knobs.windowDisplay;  // the array the audio thread's window view reads
    auto gui = std::make_unique<TQUniClientGuiState>();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> burst(2048, 0.0f), oL, oR;
        for (size_t k = 0; k < burst.size(); k += 512)
            burst[k] = 0.9f;
        while (!stop.load()) {
            r.controlSamples.clear();
            r.render(burst, burst, oL, oR, 256);
            blocks.fetch_add(1);
        }
    });
    for (int pass = 0; pass < 300 || blocks.load() < 200; ++pass) {
        in.overviewWritePos = tqRelaxedLoad(e.feed.sweep);
        tqRefreshPageReadouts(in, *gui);
    }
    stop = true;
    audio.join();
    EXPECT_GE(blocks.load(), 200);
    EXPECT_EQ(gui->overviewColumns.count, (float)TQEditorFeed::kColumns);
}

#if defined(__SSE2__)
// The sample loop's wet meters over a run, both channels at once: each channel falls by its
// decrement to no lower than 0 and jumps to a higher wet sample, taking that sample times the step
// as its decrement. Runs of wet pairs with rises, equal values, falls past 0, negative samples, a
// NaN and a signed zero; the model below is the meter one sample at a time.
TEST(UniClientEditorFeed, WetMetersOverARunFallAndRiseLikeOneSampleAtATime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float step = 0.01f;
    const float runs[][6][2] = {
        {{0.5f, 0.2f}, {0.4f, 0.3f}, {0.49f, 0.3f}, {0.495f, 0.1f}, {0.9f, 0.0f}, {0.0f, 0.0f}},
        {{-0.5f, nan}, {0.0f, -0.0f}, {0.001f, 0.25f}, {0.001f, 0.2475f}, {nan, 0.3f}, {0.2f, 0.3f}},
    };
    float peak[2] = {0.3f, 0.02f}, decrement[2] = {0.2f, 0.001f};
    float expectPeak[2] = {peak[0], peak[1]}, expectDecrement[2] = {decrement[0], decrement[1]};
    for (const auto& run : runs) {
        for (int n = 1; n <= 6; n += 5) {
            tqstages::metersRun(peak, decrement, run, n, step);
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < 2; ++c) {
                    float p = expectPeak[c] - expectDecrement[c];
                    p = p < 0.0f ? 0.0f : p;
                    if (run[j][c] > p) {
                        p = run[j][c];
                        expectDecrement[c] = run[j][c] * step;
                    }
                    expectPeak[c] = p;
                }
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(std::signbit(peak[c]), std::signbit(expectPeak[c])) << n << " " << c;
                EXPECT_TRUE(peak[c] == expectPeak[c] || (std::isnan(peak[c]) && std::isnan(expectPeak[c])))
                    << n << " " << c << ": " << peak[c] << " vs " << expectPeak[c];
                EXPECT_EQ(decrement[c], expectDecrement[c]) << n << " " << c;
            }
        }
    }
}
#endif
