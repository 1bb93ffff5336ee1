// Float files holding values no waveform can show (far beyond full scale, infinite, NaN, spikes at
// the edge of the float range) drawn through every path that turns samples into pixels: the slice
// sampler's overview and detail view after a drop, the waveform renderer on the raw samples, and
// the sample view over a 16-bit sample, a grain sampler's float source and an outside buffer.
// Each picture equals the one of the same file with those values limited to full scale, or silent
// where they are no numbers (the 16-bit sample holds its own limits, infinities at full scale).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/runloop/Sleeper.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"
#include "graphviews/TQAudioDraw.h"
#include "graphviews/TQAudioView.h"
#include "graphviews/TQSliceSamplerView.h"
#include "samples/TQSampleData.h"
#include "samples/TQSamplerPlusData.h"
#include "samples/TQSliceSampler.h"
#include "support/SampleViewFixture.h"
#include "support/TestEnv.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

using Pixels = std::vector<uint32_t>;

Pixels pixelsOf(const COffscreenContext* image) {
    if (!image || !image->getPixels())
        return {};
    const auto* p = static_cast<const uint32_t*>(image->getPixels());
    return Pixels(p, p + image->getWidth() * image->getHeight());
}

// The mono float WAV files of the cases, written by Python: a 120000-frame sine whose every fifth
// block of 1499 frames (no whole number of columns), the first among them, holds one value, and
// sines with spikes every 997 frames from the first, alternately up and down.
void writeFiles(const std::string& folder) {
    const std::string script = R"(
import math, struct, sys
folder = sys.argv[1]
def wav(name, xs):
    body = struct.pack('<%df' % len(xs), *xs)
    head = b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVE'
    head += b'fmt ' + struct.pack('<IHHIIHH', 16, 3, 1, 44100, 176400, 4, 32)
    open(folder + '/' + name + '.wav', 'wb').write(head + b'data' + struct.pack('<I', len(body)) + body)
sine = [0.5 * math.sin(0.003 * i) for i in range(120000)]
for name, v in [('p1e30', 1e30), ('m1e30', -1e30), ('pinf', math.inf), ('minf', -math.inf), ('nan', math.nan),
                ('p1', 1.0), ('m1', -1.0), ('zero', 0.0)]:
    wav(name, [v if (i // 1499) % 5 == 0 else s for i, s in enumerate(sine)])
for name, v in [('spikes', 3e38), ('spikes1', 1.0)]:
    wav(name, [(v if i % 1994 == 0 else -v) if i % 997 == 0 else s for i, s in enumerate(sine)])
wav('sine', sine)
)";
    const tqtest::CommandResult r =
        tqtest::runCommand("python3 -c " + tqtest::shellQuote(script) + " " + tqtest::shellQuote(folder) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        previousSleeper = platform::runloop::setSleeper(&sleeper);
    }
    void TearDown() override { platform::runloop::setSleeper(previousSleeper); }

    // The slice sampler's images after the file is dropped on it: the overview (300 frames a
    // column, mirrored strokes) and the detail view over frames 0 ... 40000 (100 a column, strokes
    // back to the centre).
    Pixels slicer(const std::string& file) {
        TQSliceSampler sampler(info, 0, true);
        TQSliceSamplerView container({0, 0, 424, 125}, nullptr, 1, nullptr, &sampler);
        sampleviews::Drag drag({file}, 0);
        container.onDrop(&drag, {10, 10});
        EXPECT_TRUE(sampler.loaded[0]) << file;
        container.zoomView->preDraw();
        sampler.setRange(0, 40000);
        container.sliceView->preDrawDo();
        Pixels out = pixelsOf(container.zoomView->renderer.offscreen);
        const Pixels detail = pixelsOf(container.sliceView->renderer.offscreen);
        EXPECT_FALSE(out.empty() || detail.empty()) << file;
        out.insert(out.end(), detail.begin(), detail.end());
        return out;
    }

    // The renderer on the file's raw samples: all of them (mirrored) and the first 8000 (a polyline).
    static Pixels renderer(const std::vector<float>& samples) {
        Pixels out;
        for (const unsigned long count : {(unsigned long)samples.size(), 8000ul}) {
            TQAudioDraw draw({0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255});
            draw.preDraw({0, 0, 400, 100}, samples.data(), count, nullptr, nullptr, -1, -1, nullptr);
            const Pixels image = pixelsOf(draw.offscreen);
            out.insert(out.end(), image.begin(), image.end());
        }
        return out;
    }

    // A 441 x 100 sample view, whole (272 frames a column, mirrored) and zoomed in both ways (27 a
    // column, a polyline with the centre line, half the rows shown from 0.3 of the way).
    static Pixels sampleView(const std::function<void(TQAudioView&)>& attach) {
        Pixels out;
        for (const bool zoomed : {false, true}) {
            auto* view = new TQAudioView({0, 0, 441, 100}, nullptr, 1, nullptr, true);
            attach(*view);
            view->zoomX = zoomed ? 0.9f : 0.0f;
            view->zoomY = zoomed ? 0.5f : 0.0f;
            view->positionY = zoomed ? 0.3f : 0.5f;
            COffscreenContext image(nullptr, 441, 100, kBlackCColor);
            view->draw(&image);
            const Pixels drawn = pixelsOf(&image);
            out.insert(out.end(), drawn.begin(), drawn.end());
            view->forget();
        }
        return out;
    }

    platform::runloop::ManualSleeper sleeper;
    platform::runloop::Sleeper* previousSleeper = nullptr;
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
};

}  // namespace

TEST_F(Drawing, ValuesBeyondFullScaleDrawLimitedAndValuesThatAreNoNumbersAsSilence) {
    const std::string folder = tqtest::makeTempDir("hostile").string();
    writeFiles(folder);
    auto path = [&](const std::string& name) { return folder + "/" + name + ".wav"; };
    // The samples behind the files' 44-byte headers, as they were written.
    auto samples = [&](const std::string& name) {
        const std::string bytes = tqtest::readFile(path(name));
        std::vector<float> out(120000);
        EXPECT_EQ(bytes.size(), 44 + out.size() * 4) << name;
        if (bytes.size() == 44 + out.size() * 4)
            std::memcpy(out.data(), bytes.data() + 44, out.size() * 4);
        return out;
    };

    struct Path {
        const char* what;
        bool fixed16;  // holds 16-bit samples: infinities were limited when it loaded
        std::function<Pixels(const std::string&)> draw;
    };
    const std::vector<Path> paths = {
        {"slice sampler views", false, [&](const std::string& name) { return slicer(path(name)); }},
        {"waveform renderer", false, [&](const std::string& name) { return renderer(samples(name)); }},
        {"sample view, 16-bit sample", true,
         [&](const std::string& name) {
             TQSampleData sample;
             EXPECT_TRUE(sample.load(path(name).c_str()));
             return sampleView([&](TQAudioView& v) { v.setData(&sample); });
         }},
        {"sample view, float source", false,
         [&](const std::string& name) {
             TQSamplerPlusData source;
             source.analysisMode = 4;  // no pitch analysis: only the drawing is looked at
             EXPECT_TRUE(source.loadFile(path(name).c_str(), false, nullptr));
             return sampleView([&](TQAudioView& v) { v.setData(&source); });
         }},
        {"sample view, outside buffer", false,
         [&](const std::string& name) {
             std::vector<float> buffer = samples(name);
             return sampleView([&](TQAudioView& v) { v.setData(buffer.data(), int(buffer.size()), nullptr, nullptr); });
         }},
    };
    struct Case {
        const char* file;
        const char* same;    // drawn as this file
        const char* same16;  // by a 16-bit sample
    };
    // clang-format off
    const Case cases[] = {
        {"p1e30",  "p1",      "p1"},
        {"m1e30",  "m1",      "m1"},
        {"spikes", "spikes1", "spikes1"},
        {"pinf",   "zero",    "p1"},
        {"minf",   "zero",    "m1"},
        {"nan",    "zero",    "zero"},
    };
    // clang-format on
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        const Pixels sine = p.draw("sine");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const Pixels drawn = p.draw(c.file);
            const Pixels want = p.draw(p.fixed16 ? c.same16 : c.same);
            ASSERT_EQ(drawn.size(), want.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i)
                differing += drawn[i] != want[i];
            EXPECT_EQ(differing, 0u) << "pixels differ";
            EXPECT_NE(drawn, sine) << "the values are not drawn at all";
        }
    }
}
