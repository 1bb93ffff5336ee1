// What the editor tests share: the product's bitmaps and the controls of an open window by tag.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/prefs/Prefs.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "TQUniClientTestHost.h"
#include "vstgui/CBitmap.h"

namespace editortest {

// Open and save panels answered from a script while it lives.
struct Dialogs {
    Dialogs() { platform::dialogs::setBackend(&responder); }
    ~Dialogs() { platform::dialogs::setBackend(nullptr); }
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;
    platform::dialogs::Responder responder;
};

// Points the bitmap loader at the built bundle's resources (once per process).
inline void useProductBundle() {
    static platform::graphics::Bundle bundle(MORVELIN_RESOURCES_DIR);
    VSTGUI::gBundleRef = &bundle;
}

// The first control of class T with this tag in the open window, or null.
template <class T>
T* findControl(const TQUniClientEditor* ed, long tag) {
    for (TQControl* c : ed->tqFrame->controls)
        if (c->getTag() == tag)
            if (auto* t = dynamic_cast<T*>(c))
                return t;
    return nullptr;
}

// An engine with its editor open in a host view of the window's size; closed again at the end.
struct OpenEditor {
    platform::view::HostView host{2002, 1362};
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;

    OpenEditor() {
        useProductBundle();
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        EXPECT_TRUE(ed->open(&host, nullptr));
    }
    ~OpenEditor() {
        if (ed->isOpen())
            ed->close();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;
};

// The composited window: ARGB pixels, row by row.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Pixels that differ from other's inside the rectangle (window pixels, clipped).
    long differing(const WindowPixels& other, const VSTGUI::CRect& r) const {
        long n = 0;
        for (int y = std::max(0, int(r.top)); y < std::min(height, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(width, int(r.right)); ++x)
                n += at(x, y) != other.at(x, y);
        return n;
    }
};

// An engine whose editor opens in a layer-backed host view at a UI scale (1 is 100 %, the window
// at half its design size): the window system's clicks go in, the composited window comes out.
struct WindowScene {
    explicit WindowScene(double zoom = 1.0) {
        useProductBundle();
        previousZoom = platform::prefs::getInteger(kDomain, kZoomKey);
        platform::view::mainScreenSize(screenWidth, screenHeight);
        platform::prefs::setInteger(kDomain, kZoomKey, std::lround(zoom * 50.0));
        platform::view::setMainScreenSize(3840, 2160);
        engine = enginetest::makeEngine();
        ed = engine->uniEditor;
        host.setWantsLayer(true);
    }
    ~WindowScene() {
        if (ed->isOpen())
            ed->close();
        platform::runloop::mainQueue().drain();
        engine.reset();
        if (previousZoom)
            platform::prefs::setInteger(kDomain, kZoomKey, *previousZoom);
        else
            platform::prefs::removeKey(kDomain, kZoomKey);
        platform::view::setMainScreenSize(screenWidth, screenHeight);
    }
    WindowScene(const WindowScene&) = delete;
    WindowScene& operator=(const WindowScene&) = delete;

    // A block of silence through the engine, as a host plays before and while its window is open
    // (the audio path computes what some movers show).
    void silence(int frames = 256) {
        std::vector<float> in(std::size_t(frames), 0.0f), out[2] = { in, in };
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        engine->processReplacing(inputs, outputs, frames);
    }
    bool open() {
        silence();
        if (!ed->open(&host, nullptr))
            return false;
        ERect* size = nullptr;
        if (!ed->getRect(&size))
            return false;
        host.setFrame({0, 0, double(size->right - size->left), double(size->bottom - size->top)});
        platform::runloop::mainQueue().drain();
        return true;
    }
    // Window pixels per design pixel.
    double scale() const { return host.frame().width / double(TQUniClientEditor::kDesignWidth); }
    platform::view::Point at(double x, double y) const { return {x * scale(), y * scale()}; }
    // A design rectangle in window pixels, widened to whole pixels.
    VSTGUI::CRect inWindow(const VSTGUI::CRect& r) const {
        auto down = [&](VSTGUI::CCoord v) { return VSTGUI::CCoord(std::floor(double(v) * scale())); };
        auto up = [&](VSTGUI::CCoord v) { return VSTGUI::CCoord(std::ceil(double(v) * scale())); };
        return {down(r.left), down(r.top), up(r.right), up(r.bottom)};
    }
    // A press and a release at a design point (button 1 is the right one).
    void click(double x, double y, int button = 0) {
        injector.mouseDown(at(x, y), button);
        platform::runloop::mainQueue().drain();
        injector.mouseUp(at(x, y), button);
        platform::runloop::mainQueue().drain();
    }
    void move(double x, double y) {
        injector.mouseMove(at(x, y));
        platform::runloop::mainQueue().drain();
    }
    WindowPixels render() const {
        namespace pv = platform::view;
        WindowPixels out;
        out.width = int(std::lround(host.frame().width));
        out.height = int(std::lround(host.frame().height));
        cairo_surface_t* s = pv::Compositor(pv::Compositor::cairoContexts())
                                 .render(*const_cast<pv::HostView&>(host).layer(), out.width, out.height);
        if (!s)
            return out;
        cairo_surface_flush(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        out.argb.resize(std::size_t(out.width) * std::size_t(out.height));
        for (int y = 0; y < out.height; ++y)
            std::memcpy(&out.argb[std::size_t(y) * std::size_t(out.width)], data + std::size_t(y) * std::size_t(stride),
                        std::size_t(out.width) * 4);
        cairo_surface_destroy(s);
        return out;
    }

    static constexpr const char* kDomain = "com.tealquarry.Morvelin";
    static constexpr const char* kZoomKey = "resizefactor0";
    platform::view::HostView host{1, 1};
    platform::view::EventInjector injector{host};
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* ed = nullptr;
    std::optional<long long> previousZoom;
    int screenWidth = 1920, screenHeight = 1080;
};

// An engine that records the outermost setParameter and setParameterAutomated calls while
// recording is on.
class RecordingEngine : public TQUniClient {
public:
    RecordingEngine() : TQUniClient(enginetest::callback, 1, false) {}
    struct Call {
        char kind;  // 'A' automated, 'P' setParameter
        int id;
        float value;
    };
    void setParameter(int index, float value) override {
        if (recording && depth == 0)
            calls.push_back({'P', index, value});
        ++depth;
        TQUniClient::setParameter(index, value);
        --depth;
    }
    void setParameterAutomated(int index, float value) override {
        if (recording && depth == 0)
            calls.push_back({'A', index, value});
        ++depth;
        TQUniClient::setParameterAutomated(index, value);
        --depth;
    }
    std::vector<Call> callsTo(int id) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.id == id)
                out.push_back(c);
        return out;
    }
    std::vector<Call> calls;
    bool recording = true;
    int depth = 0;
};

}  // namespace editortest
