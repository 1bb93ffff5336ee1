/*
 * Stores pointer, focus and tracked-view state for one view tree, and mirrors buttons and
 * modifiers into process-wide atomics. The tracked views are plain pointers, so forgetSubtree has
 * to run while a leaving view still exists.
 */
#include "Platform/view/HostView.h"

#include <atomic>

namespace platform::view {

namespace {
std::atomic<unsigned> g_pressedButtons{0};
std::atomic<unsigned long> g_modifierFlags{0};
}  // namespace

unsigned currentPressedMouseButtons() { return g_pressedButtons.load(); }
unsigned long currentEventModifierFlags() { return g_modifierFlags.load(); }

HostView::HostView(double width, double height) : View({0, 0, width, height}) {}

bool HostView::windowFrame(Rect& out) const {
    if (!window)
        return false;
    out = *window;
    return true;
}

void HostView::setPointerState(const Point& location, unsigned pressed, unsigned long flags) {
    pointer = location;
    buttons = pressed;
    modifiers = flags;
    // Shared by all hosts: the last one to set its state decides what the process-wide getters
    // return.
    g_pressedButtons.store(pressed);
    g_modifierFlags.store(flags);
}

bool HostView::makeFirstResponder(View* view) {
    if (view && (!view->acceptsFirstResponder() || view->hostView() != this))
        return false;
    View* previous = focus;
    // Set before the old view is notified, so its handler already sees the new focus. Choosing the
    // same view again sends no notice.
    focus = view;
    if (previous && previous != view)
        previous->resignedFirstResponder();
    return true;
}

void HostView::forgetSubtree(View* view) {
    if (!view)
        return;
    for (View* child : view->subviews())
        forgetSubtree(child);
    if (focus == view) {
        focus = nullptr;
        view->resignedFirstResponder();
    }
    // Includes focus again, in case the resign handler above gave it back to the leaving view.
    for (View** slot : {&focus, &pressedView, &hoveredView, &dragDestination})
        if (*slot == view)
            *slot = nullptr;
    // The drag records stay as history; just their link to the leaving view is cut.
    for (FileDrag& drag : drags)
        if (drag.source == view)
            drag.source = nullptr;
}

}  // namespace platform::view
