#pragma once
// A plug-in object with a scripted host and an editor that builds a small frame in its open, as
// a product's layout does, for the editor base, frame and native view tests.
#include <functional>
#include <string>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "Platform/view/HostView.h"
#include "Platform/view/ScrollView.h"
#include "plugin/audioeffectx.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"

namespace editortest {

namespace pv = platform::view;
namespace pr = platform::runloop;
using Log = std::vector<std::string>;

// The host behind the test effect's callback: it may do "sizeWindow" and take the size by
// resizing its parent view, and it logs what it is asked.
struct ScriptedHost {
    bool canSizeWindow = true;
    bool acceptSize = true;
    pv::View* parent = nullptr;
    Log log;
    std::function<void()> onIdle;
};

inline ScriptedHost*& currentHost() {
    static ScriptedHost* host = nullptr;
    return host;
}

inline VstIntPtr hostCallback(AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float) {
    ScriptedHost* host = currentHost();
    if (!host)
        return 0;
    switch (opcode) {
    case audioMasterIdle:
        host->log.push_back("idle");
        if (host->onIdle)
            host->onIdle();
        return 0;
    case audioMasterCanDo:
        return host->canSizeWindow && ptr && std::string(static_cast<const char*>(ptr)) == "sizeWindow";
    case audioMasterSizeWindow:
        host->log.push_back("sizeWindow " + std::to_string(index) + " " + std::to_string(value));
        if (!host->acceptSize)
            return 0;
        if (host->parent) {
            const pv::Rect f = host->parent->frame();
            host->parent->setFrame({f.x, f.y, double(index), double(value)});
        }
        return 1;
    default: return 0;
    }
}

class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(ScriptedHost& host) : AudioEffectX(&hostCallback, 1, 1), host(host) { currentHost() = &host; }
    ~TestEffect() override {
        // The editor goes with its effect, while the host still answers.
        if (editor) {
            if (editor->isOpen())
                editor->close();
            delete editor;
            editor = nullptr;
        }
        currentHost() = nullptr;
    }
    void processReplacing(float**, float**, int) override {}
    bool beginEdit(int index) override {
        host.log.push_back("beginEdit " + std::to_string(index));
        return true;
    }
    bool endEdit(int index) override {
        host.log.push_back("endEdit " + std::to_string(index));
        return true;
    }
    ScriptedHost& host;
};

// Counts the idle passes the editor gives it.
struct CountingFrame : VSTGUI::CFrame {
    using CFrame::CFrame;
    int idles = 0;
    void idle() override {
        ++idles;
        CFrame::idle();
    }
};

// Builds a frame of the design size in the host's view in open, with one child view.
class TestEditor : public AEffGUIEditor {
public:
    TestEditor(AudioEffect* effect, int designWidth = 2002, int designHeight = 1362) : AEffGUIEditor(effect) {
        resizeHelper.enabled = VSTGUI::CFrame::isZoomSupported();
        resizeHelper.setOriginalWidthHeight(designWidth, designHeight);
        rect = {0, 0, short(resizeHelper.getScaledHeight()), short(resizeHelper.getScaledWidth())};
    }
    bool open(void* parent, void* controller) override {
        AEffGUIEditor::open(parent, controller);
        const int w = resizeHelper.getOriginalWidth(), h = resizeHelper.getOriginalHeight();
        frame = new CountingFrame({0, 0, w, h}, parent, this, controller);
        child = new VSTGUI::CView({10, 10, 110, 60});
        frame->addView(child);
        frame->initLayerZPositions();
        return true;
    }
    void close() override {
        if (frame)
            frame->forget();
        frame = nullptr;
        child = nullptr;
        AEffGUIEditor::close();
    }
    CountingFrame* countingFrame() const { return static_cast<CountingFrame*>(frame); }
    const ERect& editorRect() const { return rect; }
    bool idleStuffRunning() const { return inIdleStuff; }

    VSTGUI::CView* child = nullptr;
};

// The native view's place: in a scroll view (magnified) or straight in the parent view.
inline pv::ScrollView* scrollAround(void* nativeView) {
    return nativeView ? static_cast<pv::View*>(nativeView)->enclosingScrollView() : nullptr;
}

// A manual clock and sleeper for the test's duration.
struct ManualTime {
    pr::ManualClock clock{10000};
    pr::ManualSleeper sleeper{&clock};
    ManualTime() {
        pr::setClock(&clock);
        pr::setSleeper(&sleeper);
    }
    ~ManualTime() {
        pr::setClock(nullptr);
        pr::setSleeper(nullptr);
    }
};

}  // namespace editortest
