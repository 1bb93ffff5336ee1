#pragma once
// The gallery's headless window: a host view holding a library frame, opened by an editor on a
// plug-in object whose system context has an undo manager. The frame idles on a GUI timer under
// a manual clock; the main queue is drained after every step. With a log, what the views'
// listener and the undo manager receive is written to it.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "Platform/runloop/Clock.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQUndoManager.h"
#include "gui/TQEditorBase.h"
#include "gui/TQGuiTimer.h"
#include "plugin/TQPluginBase.h"
#include "vstgui/CControlListener.h"

class TQFrame;
class TQUndoEntry;

namespace gallery {

// The plug-in object behind the editor: a system context with an undo manager.
class GalleryPlugin : public TQPluginBase {
public:
    GalleryPlugin();
    ~GalleryPlugin() override;
    void processReplacing(float**, float**, int) override {}
    TQSystemInfo* getSysInfo() override { return &info; }

    TQUndoManager undo;
    TQSystemInfo info;
};

// Opens a library frame of the editor's size on the parent view.
class GalleryEditor : public TQEditorBase {
public:
    GalleryEditor(AudioEffect* effect, int width, int height);
    bool open(void* parent, void* controller) override;
    void close() override;
};

class Stage : public VSTGUI::CControlListener, public TQTimerReceiver {
public:
    // A window of width x height view pixels whose frame idles every tickMs milliseconds. log
    // (may be null) gets the listener's and the undo manager's news.
    Stage(int width, int height, long tickMs, std::ostream* log);
    ~Stage() override;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    TQFrame* frame() const;
    TQSystemInfo& context() { return plugin.info; }
    TQUndoManager& undo() { return plugin.undo; }
    platform::view::HostView& host() { return hostView; }
    platform::view::EventInjector& injector() { return input; }
    // The listener scenes give their views: it writes "listener TAG VALUE" to the log.
    VSTGUI::CControlListener* listener() { return this; }

    // One paint of the window to nowhere, as a window shows itself when it opens: views whose
    // images are made on their first draw have them from then on.
    void display();
    // The composited window as a PNG (through a temporary file).
    bool writePng(const std::string& path, std::string& error);
    // Time passes: the clock moves a period at a time (the frame idles at each), and the rest.
    void wait(long ms);
    // One period of the timer.
    void tick();
    // After a step: the main queue is drained and the undo manager's news logged.
    void settle();

    void valueChanged(VSTGUI::CControl* control) override;
    // The timer's call: the frame idles.
    bool onTimer() override;

private:
    void reportUndo();

    int w, h;
    long tickMs;
    std::ostream* log;
    platform::runloop::ManualClock clock;
    platform::runloop::Clock* previousClock;
    platform::view::HostView hostView;
    platform::view::EventInjector input{hostView};
    GalleryPlugin plugin;
    GalleryEditor* editor;  // owned by the plug-in object
    std::unique_ptr<TQGuiTimer> timer;
    std::size_t undoCount = 0;
    const TQUndoEntry* lastUndo = nullptr;
};

}  // namespace gallery
