#pragma once
// Shared pieces of the library frame, control, container and mover tests: a plug-in with a system
// context and an undo manager, an editor that builds a library frame when it opens, controls
// that write what happens to them into a log, and a manual clock.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQControl.h"
#include "gui/TQEditorBase.h"
#include "gui/TQFrame.h"
#include "gui/TQViewContainer.h"
#include "plugin/TQPluginBase.h"

namespace guitest {

namespace pr = platform::runloop;
using Log = std::vector<std::string>;

// Records every notification as "tag=value".
struct TagValueRecorder : VSTGUI::CControlListener {
    void valueChanged(VSTGUI::CControl* c) override {
        calls.push_back(std::to_string(c->getTag()) + "=" + std::to_string(int(c->getValue())));
    }
    Log take() {
        Log out;
        out.swap(calls);
        return out;
    }
    Log calls;
};
using VSTGUI::CPoint;
using VSTGUI::CRect;

inline std::string xy(const CPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
inline std::string text(const CRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// The bitmap blits of a recording backend's log, one "x y w h from sx sy" each: the area drawn
// (the last clip before the image) and where in the bitmap it came from.
inline std::vector<std::string> blits(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    double cx = 0, cy = 0, cw = 0, ch = 0;
    for (const std::string& line : calls) {
        if (line.rfind("clipToRect ", 0) == 0)
            std::sscanf(line.c_str() + 11, "%lf %lf %lf %lf", &cx, &cy, &cw, &ch);
        double w, h, x, y;
        if (line.rfind("drawImage ", 0) == 0 &&
            std::sscanf(line.c_str() + 10, "%lf %lf %lf %lf", &w, &h, &x, &y) == 4) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "%g %g %g %g from %g %g", cx, cy, cw, ch, cx - x, cy - y);
            out.push_back(buffer);
        }
    }
    return out;
}

// A manual clock (whose wall clock runs a year apart from it) and sleeper for a test's duration.
struct ManualTime {
    pr::ManualClock clock{10000, 1700000000000};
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

// A plug-in with a system context whose undo manager records value steps for the ids it knows.
class TestPlugin : public TQPluginBase {
public:
    TestPlugin() : TQPluginBase(nullptr, 1, 4, false), info(1, nullptr, nullptr, &undo) { undo.setPluginBase(this); }
    ~TestPlugin() override {
        if (editor) {
            if (editor->isOpen())
                editor->close();
            delete editor;
            editor = nullptr;
        }
    }
    void processReplacing(float**, float**, int) override {}
    TQSystemInfo* getSysInfo() override { return withInfo ? &info : nullptr; }
    // A whole state of one cell, so that whole-state undo steps are kept.
    void save(TQChunk& chunk, int, TQPresetDescription*) override {
        struct State : TQChunkableClass {
            int read(TQChunk& c, bool) override { return c.getInt() == 1 ? 1 : 0; }
            void write(TQChunk& c) override { c.addInt(1); }
        } state;
        saveClass(&state, chunk);
    }

    TQUndoManager undo;
    TQSystemInfo info;
    bool withInfo = true;
};

// Builds a library frame of 400 x 300 in its open; logs the frame's calls before routing.
class TestEditor : public TQEditorBase {
public:
    explicit TestEditor(AudioEffect* effect) : TQEditorBase(effect) { rect = {0, 0, 300, 400}; }
    bool open(void* parent, void* controller) override {
        AEffGUIEditor::open(parent, controller);
        tqFrame = new TQFrame({0, 0, 400, 300}, parent, this, controller);
        frame = tqFrame;
        return true;
    }
    void close() override {
        if (tqFrame)
            tqFrame->forget();
        tqFrame = nullptr;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    void preMouseDown(CPoint& where, const long&, unsigned touch) override {
        log.push_back("pre down " + xy(where) + " #" + std::to_string(touch));
    }
    void preMouseMove(CPoint& where, const long&, unsigned) override { log.push_back("pre move " + xy(where)); }
    Log log;
};

// A control that writes every call into a log, answering as the base does unless told otherwise.
class Probe : public TQControl {
public:
    Probe(const char* name, const CRect& r, TQFrame* frame, Log& log, long tag = 0)
        : TQControl(r, nullptr, tag, frame), name(name), log(log) {}
    ~Probe() override { log.push_back(name + " gone"); }

    VSTGUI::MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override {
        log.push_back(name + " down " + xy(where) + " #" + std::to_string(touch));
        return downAnswer ? *downAnswer : TQControl::onMouseDown(where, buttons, touch);
    }
    VSTGUI::MouseResult onMouseUp(CPoint& where, const long&, unsigned touch) override {
        log.push_back(name + " up " + xy(where) + " #" + std::to_string(touch));
        return upAnswer;
    }
    VSTGUI::MouseResult onMouseMoved(CPoint& where, const long&, unsigned touch) override {
        log.push_back(name + " moved " + xy(where) + " #" + std::to_string(touch));
        return VSTGUI::kMouseHandled;
    }
    void onMouseCancelled(unsigned touch) override { log.push_back(name + " cancelled #" + std::to_string(touch)); }
    VSTGUI::MouseResult onMouseEntered(CPoint& where, const long& buttons) override {
        log.push_back(name + " entered");
        return TQControl::onMouseEntered(where, buttons);
    }
    VSTGUI::MouseResult onMouseExited(CPoint& where, const long& buttons) override {
        log.push_back(name + " exited");
        return TQControl::onMouseExited(where, buttons);
    }
    bool onWheel(const CPoint& where, const float& distance, const long&) override {
        log.push_back(name + " wheel " + xy(where) + " " + std::to_string(int(distance)));
        return wheelAnswer;
    }
    long onKeyDown(VstKeyCode&) override {
        log.push_back(name + " key down");
        return keyAnswer;
    }
    long onKeyUp(VstKeyCode&) override {
        log.push_back(name + " key up");
        return keyAnswer;
    }
    void onDragEnter(VSTGUI::CDragContainer*, const CPoint&) override { log.push_back(name + " drag enter"); }
    void onDragLeave(VSTGUI::CDragContainer*, const CPoint&) override { log.push_back(name + " drag leave"); }
    void onDragMove(VSTGUI::CDragContainer*, const CPoint&) override { log.push_back(name + " drag move"); }
    bool onDrop(VSTGUI::CDragContainer*, const CPoint&) override {
        log.push_back(name + " drop");
        return true;
    }
    void update(VSTGUI::CDrawContext* context) override {
        log.push_back(name + " update");
        TQControl::update(context);
    }
    void draw(VSTGUI::CDrawContext*) override {
        if (isVisible())
            log.push_back(name + " draw");
    }
    void drawRect(VSTGUI::CDrawContext*, const CRect& r) override {
        if (isVisible())
            log.push_back(name + " drawRect " + text(r));
    }
    // While logging, the invalidation stops here (so a container's log shows only its own).
    void invalidRect(CRect r) override {
        if (logInvalidation)
            log.push_back(name + " invalid " + text(r));
        else
            TQControl::invalidRect(r);
    }
    void looseFocus() override {
        log.push_back(name + " looseFocus");
        TQControl::looseFocus();
    }
    bool hasOpenMenu() const override { return openMenu; }

    std::string name;
    Log& log;
    std::optional<VSTGUI::MouseResult> downAnswer;
    VSTGUI::MouseResult upAnswer = VSTGUI::kMouseHandled;
    bool wheelAnswer = true;
    long keyAnswer = -1;
    bool logInvalidation = false;
    bool openMenu = false;
};

// A container that logs its own closing and invalidation and can refuse to close on a release.
class Panel : public TQViewContainer {
public:
    Panel(const char* name, CRect r, TQFrame* frame, Log& log)
        : TQViewContainer(r, nullptr, 0, frame), name(name), log(log) {}
    ~Panel() override { log.push_back(name + " gone"); }
    void looseFocus() override {
        log.push_back(name + " looseFocus");
        TQViewContainer::looseFocus();
    }
    bool looseFocusWanted(CPoint& where) override {
        log.push_back(name + " looseFocusWanted " + xy(where));
        return agrees ? TQViewContainer::looseFocusWanted(where) : false;
    }
    void invalidRect(CRect r) override {
        if (logInvalidation)
            log.push_back(name + " invalid " + text(r));
        else
            TQViewContainer::invalidRect(r);
    }
    void update(VSTGUI::CDrawContext* context) override {
        log.push_back(name + " update");
        TQViewContainer::update(context);
    }

    std::string name;
    Log& log;
    bool agrees = true;
    bool logInvalidation = false;
};

// A headless library frame of 400 x 300 on a test editor and plug-in, with a manual clock.
struct Scene {
    ManualTime time;
    TestPlugin plugin;
    TestEditor* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 400, 300}, nullptr, editor);
    Log log;

    ~Scene() {
        if (frame)
            frame->forget();
    }
    // A probe added to the frame.
    Probe* add(const char* name, const CRect& r, long tag = 0) {
        auto* p = new Probe(name, r, frame, log, tag);
        frame->addView(p);
        return p;
    }
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    VSTGUI::MouseResult down(CPoint p, unsigned touch = 0, long buttons = VSTGUI::kMouseLeft) {
        return frame->onMouseDown(p, buttons, touch);
    }
    VSTGUI::MouseResult up(CPoint p, unsigned touch = 0, long buttons = VSTGUI::kMouseLeft) {
        return frame->onMouseUp(p, buttons, touch);
    }
    VSTGUI::MouseResult moved(CPoint p, unsigned touch = 0, long buttons = VSTGUI::kMouseLeft) {
        return frame->onMouseMoved(p, buttons, touch);
    }
};

}  // namespace guitest
