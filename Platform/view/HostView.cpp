#include "Platform/view/HostView.h"

namespace platform::view {

HostView::HostView(double width, double height) : View({0, 0, width, height}) {}

bool HostView::windowFrame(Rect& out) const {
    if (!window) return false;
    out = *window;
    return true;
}

void HostView::setPointerState(const Point& location, unsigned pressed, unsigned long flags) {
    pointer = location;
    buttons = pressed;
    modifiers = flags;
}

bool HostView::makeFirstResponder(View* view) {
    if (view && (!view->acceptsFirstResponder() || view->hostView() != this)) return false;
    focus = view;
    return true;
}

void HostView::forgetSubtree(View* view) {
    if (!view) return;
    for (View* child : view->subviews()) forgetSubtree(child);
    for (View** slot : {&focus, &pressedView, &hoveredView, &dragDestination})
        if (*slot == view) *slot = nullptr;
}

}  // namespace platform::view
