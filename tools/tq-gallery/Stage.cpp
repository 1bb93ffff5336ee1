/*
 * Runs a library frame without a real window, with time under the caller's control. The
 * constructor installs a manual clock, opens the editor's frame on the host view and starts the
 * idle timer. Time moves only through tick and wait, and settle then drains the main queue and
 * logs new undo entries. The compositor renders the host view's layer, either to a PNG or to a
 * surface that is thrown away.
 */
#include "tools/tq-gallery/Stage.h"

#include <cairo.h>

#include <cmath>

#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "gui/TQFrame.h"
#include "vstgui/CControl.h"

namespace gallery {

namespace pv = platform::view;

// ---- the plug-in object and its editor

GalleryPlugin::GalleryPlugin() : TQPluginBase(nullptr, 1, 0, false), info(1, nullptr, nullptr, &undo) {
    undo.setPluginBase(this);
}

GalleryPlugin::~GalleryPlugin() {
    if (editor) {
        if (editor->isOpen())
            editor->close();
        delete editor;
        editor = nullptr;
    }
}

GalleryEditor::GalleryEditor(AudioEffect* effect, int width, int height) : TQEditorBase(effect) {
    // The fields run top, left, bottom, right, so the height comes before the width.
    rect = {0, 0, static_cast<short>(height), static_cast<short>(width)};
}

bool GalleryEditor::open(void* parent, void* controller) {
    AEffGUIEditor::open(parent, controller);
    tqFrame = new TQFrame({0, 0, rect.right, rect.bottom}, parent, this, controller);
    frame = tqFrame;
    opened = true;
    return true;
}

void GalleryEditor::close() {
    if (tqFrame)
        tqFrame->forget();
    tqFrame = nullptr;
    frame = nullptr;
    opened = false;
    AEffGUIEditor::close();
}

// ---- the window

Stage::Stage(int width, int height, long tickMs, std::ostream* log)
    : w(width), h(height), tickMs(tickMs), log(log), previousClock(platform::runloop::setClock(&clock)),
      hostView(width, height), editor(new GalleryEditor(&plugin, width, height)) {
    // The compositor draws from this layer. The manual clock was already installed in the
    // initialiser list, so the timer started below runs on it.
    hostView.setWantsLayer(true);
    editor->open(&hostView, nullptr);
    platform::runloop::mainQueue().drain();
    timer = std::make_unique<TQGuiTimer>(this, int(tickMs));
    timer->start();
}

Stage::~Stage() {
    // The timer goes first so that it cannot call idle on a closed frame. The queue is drained
    // while the manual clock is still installed, and the previous clock is put back before the
    // member clock is destroyed.
    timer.reset();
    if (editor->isOpen())
        editor->close();
    platform::runloop::mainQueue().drain();
    platform::runloop::setClock(previousClock);
}

TQFrame* Stage::frame() const { return editor->tqFrame; }

bool Stage::onTimer() {
    if (TQFrame* f = frame())
        f->idle();
    return true;
}

void Stage::display() {
    const pv::Compositor compositor(pv::Compositor::cairoContexts());
    // Only the drawing itself matters here; the surface belongs to the caller and is released at
    // once.
    if (cairo_surface_t* surface = compositor.render(*hostView.layer(), w, h))
        cairo_surface_destroy(surface);
    settle();
}

bool Stage::writePng(const std::string& path, std::string& error) {
    return pv::Compositor(pv::Compositor::cairoContexts()).writePng(*hostView.layer(), w, h, path, &error);
}

void Stage::tick() {
    clock.advance(tickMs);
    settle();
}

// With a period of 30, a wait of 100 makes three ticks and then advances the remaining 10 ms. The
// loop relies on tickMs being at least 1, which the command line's range guarantees.
void Stage::wait(long ms) {
    for (; ms >= tickMs; ms -= tickMs)
        tick();
    if (ms > 0) {
        clock.advance(ms);
        settle();
    }
}

void Stage::settle() {
    platform::runloop::mainQueue().drain();
    reportUndo();
}

void Stage::valueChanged(VSTGUI::CControl* control) {
    if (log && control)
        *log << "listener " << control->getTag() << " " << control->getValue() << "\n";
}

void Stage::reportUndo() {
    const TQUndoManager& u = plugin.undo;
    const std::size_t count = u.getCount();
    const TQUndoEntry* last = count ? u.getEntry(count - 1) : nullptr;
    // The newest entry's address shows whether something was added, since the count alone stops
    // changing once the history is full.
    if (last != lastUndo && last && log) {
        // A full history drops its oldest entry for each new one.
        const std::size_t added = count > undoCount ? count - undoCount : 1;
        // Growth from 3 entries to 5 logs indices 3 and 4, oldest first.
        for (std::size_t i = count - added; i < count; ++i) {
            const TQUndoEntry* e = u.getEntry(i);
            *log << "undo "
                 << (e->isObject()  ? "object"
                     : e->isValue() ? "value " + std::to_string(e->id)
                                    : "snapshot")
                 << "\n";
        }
    }
    undoCount = count;
    lastUndo = last;
}

}  // namespace gallery
