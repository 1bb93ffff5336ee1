// The editor window: one refresh pass of the whole open window (the editor's refresh and the
// frame's idle, which polls every control and invalidates what changed) with the About panel's
// animation off and on, the same pass followed by painting the window as the display would, and
// opening the window: with the bitmap set already loaded by another open editor, and cold (the
// first open loads the 184 bitmaps).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/HostView.h"
#include "Plugin/editor/TQBitmapFactory.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQLIB.h"
#include "vstgui/CBitmap.h"

namespace {

VstIntPtr editorBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// A fresh settings home and the product's bundle, once per process.
void editorBenchSetUp() {
    static const bool done = [] {
        benchsupport::useBenchHome();
        static platform::graphics::Bundle bundle(MORVELIN_RESOURCES_DIR);
        VSTGUI::gBundleRef = &bundle;
        TQUniClient::seedOverride = 1;
        return true;
    }();
    (void)done;
}

// An engine with its window open in a host view, driven by a manual clock, with audio that
// records and plays grains (the transport-synchronised recorder of the demo preset).
struct OpenWindow {
    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previous = nullptr;
    std::unique_ptr<TQUniClient> engine;
    platform::view::HostView host{1, 1};
    std::vector<float> in[2], out[2];
    long frame = 0;

    static constexpr int kBlock = 441;  // three blocks per 30 ms

    OpenWindow() {
        editorBenchSetUp();
        previous = platform::runloop::setClock(&clock);
        engine.reset(new TQUniClient(editorBenchHost, 1, false));
        engine->setSampleRate(44100.0f);
        engine->setParameter(kParamRecTriggerMode, 0.0f);
        engine->setParameter(kParamBufferSize, 0.4f);
        for (auto* v : {&in[0], &in[1], &out[0], &out[1]})
            v->assign(kBlock, 0.0f);
        host.setWantsLayer(true);
        if (!engine->uniEditor->open(&host, nullptr))
            std::abort();
        ERect* size = nullptr;
        engine->uniEditor->getRect(&size);
        host.setFrame({0, 0, double(size->right - size->left), double(size->bottom - size->top)});
        for (int i = 0; i < 40; ++i)
            tick();
    }
    ~OpenWindow() {
        engine->uniEditor->close();
        platform::runloop::mainQueue().drain();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    // 30 ms of audio: a plucked tone.
    void audio() {
        for (int b = 0; b < 3; ++b) {
            for (int i = 0; i < kBlock; ++i, ++frame) {
                const double t = double(frame) / 44100.0;
                in[0][i] = in[1][i] =
                    float(0.4 * std::exp(-6.0 * std::fmod(t, 0.5)) * std::sin(2.0 * M_PI * 220.0 * t));
            }
            float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            engine->processReplacing(inputs, outputs, kBlock);
        }
    }
    void refresh() {
        clock.skip(30);
        engine->uniEditor->idle();
        platform::runloop::mainQueue().drain();
    }
    void tick() {
        audio();
        refresh();
    }
};

// Arg 0: About animation off, 1: on. Each iteration is one timer period: its audio runs outside
// the timing, the refresh inside.
void BM_EditorRefresh(benchmark::State& st) {
    OpenWindow w;
    w.engine->setParameter(kCmdPanelSwitch, st.range(0) ? 1.0f : 0.0f);
    for (int i = 0; i < 10; ++i)
        w.tick();
    for (auto _ : st) {
        st.PauseTiming();
        w.audio();
        st.ResumeTiming();
        w.refresh();
    }
    st.SetLabel(st.range(0) ? "About animation on" : "About animation off");
}
BENCHMARK(BM_EditorRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The refresh pass and then the window painted: the invalidated views redraw into their layers
// and the platform's compositor paints every layer into one image of the window's size (on the
// desktop the window server composes the layers instead).
void BM_EditorRefreshPainted(benchmark::State& st) {
    OpenWindow w;
    w.engine->setParameter(kCmdPanelSwitch, st.range(0) ? 1.0f : 0.0f);
    const platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    const int width = int(w.host.frame().width), height = int(w.host.frame().height);
    const auto paint = [&] { cairo_surface_destroy(compositor.render(*w.host.layer(), width, height)); };
    for (int i = 0; i < 10; ++i) {
        w.tick();
        paint();
    }
    for (auto _ : st) {
        st.PauseTiming();
        w.audio();
        st.ResumeTiming();
        w.refresh();
        paint();
    }
    st.SetLabel(st.range(0) ? "About animation on" : "About animation off");
}
BENCHMARK(BM_EditorRefreshPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening the closed window (the whole build); the bitmap set stays loaded by another reference,
// or (Arg 1) is loaded by this open, as for the first window of a process.
void BM_EditorOpen(benchmark::State& st) {
    OpenWindow w;
    TQUniClientEditor& ed = *w.engine->uniEditor;
    ed.close();
    const bool cold = st.range(0) != 0;
    if (!cold)
        TQBitmapFactory::addRef();
    for (auto _ : st) {
        ed.open(&w.host, nullptr);
        st.PauseTiming();
        ed.close();
        platform::runloop::mainQueue().drain();
        st.ResumeTiming();
    }
    if (!cold)
        TQBitmapFactory::remRef();
    ed.open(&w.host, nullptr);
    st.SetLabel(cold ? "cold: loads the bitmap set" : "bitmap set already loaded");
}
BENCHMARK(BM_EditorOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
