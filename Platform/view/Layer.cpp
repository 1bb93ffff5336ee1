/*
 * Maintains the layer tree, in which a superlayer owns its sublayers through shared pointers and
 * they point back with a plain pointer.
 */
#include "Platform/view/Layer.h"

#include <algorithm>

namespace platform::view {

Layer::~Layer() {
    // Sublayers held elsewhere outlive this layer and must not keep a dangling parent.
    for (auto& child : children)
        child->parent = nullptr;
}

void Layer::display(graphics::Context& context) {
    // Cleared before drawing, so a setNeedsDisplay made by the callback survives.
    dirty = false;
    ++displays;
    if (drawer)
        drawer(*this, context);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    if (!layer || layer.get() == this)
        return;
    for (Layer* up = parent; up; up = up->parent)
        if (up == layer.get())
            return;  // would make a cycle
    // An own reference: removal may drop the last other one, or erase the very list element that
    // the parameter refers to.
    std::shared_ptr<Layer> keep = layer;
    keep->removeFromSuperlayer();
    keep->parent = this;
    children.push_back(std::move(keep));
}

void Layer::removeFromSuperlayer() {
    if (!parent)
        return;
    Layer* from = parent;
    // Members are finished with before the erase, which may end this object.
    parent = nullptr;
    auto it = std::find_if(from->children.begin(), from->children.end(),
                           [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
    if (it != from->children.end())
        from->children.erase(it);  // may destroy this layer last
}

std::vector<std::shared_ptr<Layer>> Layer::sublayersInPaintOrder() const {
    std::vector<std::shared_ptr<Layer>> order = children;
    // Sorts a copy, leaving the list order alone: z values 0, 1, 0 paint first, third, second.
    std::stable_sort(order.begin(), order.end(),
                     [](const std::shared_ptr<Layer>& a, const std::shared_ptr<Layer>& b) { return a->z < b->z; });
    return order;
}

}  // namespace platform::view
