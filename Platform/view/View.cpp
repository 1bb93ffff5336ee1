#include "Platform/view/View.h"

#include <algorithm>

#include "Platform/view/HostView.h"
#include "Platform/view/ScrollView.h"

namespace platform::view {

View::View(const Rect& frame) : frameRect(frame) {}

View::~View() {
    if (HostView* host = hostView(); host && host != this)
        host->forgetSubtree(this);
    removeFromSuperview();
    for (View* child : children)
        child->parent = nullptr;
    if (backingLayer)
        backingLayer->removeFromSuperlayer();
}

void View::setFrame(const Rect& frame) {
    frameRect = frame;
    if (backingLayer)
        backingLayer->setFrame(frame);
}

void View::addSubview(View* view) {
    if (!view || view == this)
        return;
    for (View* up = this; up; up = up->parent)
        if (up == view)
            return;  // would make a cycle
    view->removeFromSuperview();
    view->parent = this;
    children.push_back(view);
    if (view->backingLayer) {
        // A layer-backed subview's layer follows the view into the nearest layer above it.
        for (View* up = this; up; up = up->parent) {
            if (up->backingLayer) {
                up->backingLayer->addSublayer(view->backingLayer);
                break;
            }
        }
    }
}

void View::removeFromSuperview() {
    if (!parent)
        return;
    if (HostView* host = hostView())
        host->forgetSubtree(this);
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent = nullptr;
    if (backingLayer)
        backingLayer->removeFromSuperlayer();
}

HostView* View::hostView() {
    View* top = this;
    while (top->parent)
        top = top->parent;
    return dynamic_cast<HostView*>(top);
}

ScrollView* View::enclosingScrollView() const {
    auto* scroll = dynamic_cast<ScrollView*>(parent);
    return scroll && scroll->documentView() == this ? scroll : nullptr;
}

Point View::pointToSubview(const View& subview, const Point& local) const {
    return {local.x - subview.frameRect.x, local.y - subview.frameRect.y};
}

Point View::convertPointFromWindow(const Point& windowPoint) const {
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->parent)
        chain.push_back(v);
    // The top view's frame is its place in the window.
    const View* top = chain.back();
    Point p{windowPoint.x - top->frameRect.x, windowPoint.y - top->frameRect.y};
    for (std::size_t i = chain.size() - 1; i > 0; --i)
        p = chain[i]->pointToSubview(*chain[i - 1], p);
    return p;
}

View* View::hitTest(const Point& pointInSuperview) {
    Point local{pointInSuperview.x - frameRect.x, pointInSuperview.y - frameRect.y};
    if (parent)
        local = parent->pointToSubview(*this, pointInSuperview);
    if (local.x < 0 || local.y < 0 || local.x >= frameRect.width || local.y >= frameRect.height)
        return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (View* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

void View::setWantsLayer(bool wants) {
    if (wants == static_cast<bool>(backingLayer))
        return;
    if (!wants) {
        backingLayer->removeFromSuperlayer();
        backingLayer.reset();
        return;
    }
    backingLayer = Layer::create();
    backingLayer->setFrame(frameRect);
    for (View* up = parent; up; up = up->parent) {
        if (up->backingLayer) {
            up->backingLayer->addSublayer(backingLayer);
            break;
        }
    }
}

bool View::dragFile(const std::string& path, const Rect& from, bool slideBack, const Event& event) {
    HostView* host = hostView();
    if (!host)
        return false;
    host->recordFileDrag({path, from, slideBack, event.type, this});
    return true;
}

void View::scrollRect(const Rect& rect, const Point& delta) { scrollLog.push_back({rect, delta}); }

#define TQ_FORWARD(method)                \
    void View::method(const Event& e) {   \
        if (View* next = nextResponder()) \
            next->method(e);              \
    }
TQ_FORWARD(mouseDown)
TQ_FORWARD(rightMouseDown)
TQ_FORWARD(otherMouseDown)
TQ_FORWARD(mouseUp)
TQ_FORWARD(rightMouseUp)
TQ_FORWARD(otherMouseUp)
TQ_FORWARD(mouseMoved)
TQ_FORWARD(mouseDragged)
TQ_FORWARD(rightMouseDragged)
TQ_FORWARD(otherMouseDragged)
TQ_FORWARD(mouseEntered)
TQ_FORWARD(mouseExited)
TQ_FORWARD(scrollWheel)
TQ_FORWARD(keyDown)
TQ_FORWARD(keyUp)
#undef TQ_FORWARD

}  // namespace platform::view
