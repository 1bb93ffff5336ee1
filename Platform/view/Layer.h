#pragma once
// A compositing layer: a frame in its superlayer, a z position, contents (an image or what its
// draw callback paints) and sublayers. Layers are shared: a superlayer holds its sublayers.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/graphics/Context.h"
#include "Platform/graphics/Graphics.h"

namespace platform::view {

class Layer : public std::enable_shared_from_this<Layer> {
public:
    using DrawCallback = std::function<void(Layer&, graphics::Context&)>;

    static std::shared_ptr<Layer> create() { return std::shared_ptr<Layer>(new Layer()); }
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const graphics::Rect& frame() const { return frameRect; }
    void setFrame(const graphics::Rect& rect) { frameRect = rect; }
    double zPosition() const { return z; }
    void setZPosition(double value) { z = value; }
    bool isHidden() const { return hidden; }
    void setHidden(bool value) { hidden = value; }
    // 0 (invisible) to 1 (opaque): the layer and its sublayers are painted with this alpha.
    double opacity() const { return alpha; }
    void setOpacity(double value) { alpha = !(value > 0) ? 0 : value > 1 ? 1 : value; }
    bool masksToBounds() const { return masks; }
    void setMasksToBounds(bool value) { masks = value; }
    double contentsScale() const { return scaleFactor; }
    void setContentsScale(double value) { scaleFactor = value; }
    // Scale of the sublayers' coordinate space (a scroll view's magnification); 1 by default.
    double sublayerScale() const { return subScale; }
    void setSublayerScale(double value) { subScale = value; }
    bool isGeometryFlipped() const { return flipped; }
    void setGeometryFlipped(bool value) { flipped = value; }
    const std::optional<graphics::Color>& backgroundColor() const { return background; }
    void setBackgroundColor(std::optional<graphics::Color> color) { background = color; }

    // The image shown, scaled to the layer's bounds; null for none.
    const std::shared_ptr<const graphics::Image>& contents() const { return image; }
    void setContents(std::shared_ptr<const graphics::Image> value) { image = std::move(value); }

    // The object the layer shows, for its owner's use (not owned).
    void* delegate() const { return owner; }
    void setDelegate(void* object) { owner = object; }

    // The delegate drawing: called by display() with a context whose origin is the layer's.
    void setDrawCallback(DrawCallback callback) { drawer = std::move(callback); }
    bool hasDrawCallback() const { return static_cast<bool>(drawer); }
    void setNeedsDisplay() { dirty = true; }
    bool needsDisplay() const { return dirty; }
    // Runs the draw callback (when set) and clears needsDisplay.
    void display(graphics::Context& context);
    int displayCount() const { return displays; }

    // Tree. Adding a layer that has a superlayer moves it; it goes on top of its new siblings.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void removeFromSuperlayer();
    Layer* superlayer() const { return parent; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return children; }
    // Sublayers in painting order: ascending z position, equal ones in list order.
    std::vector<std::shared_ptr<Layer>> sublayersInPaintOrder() const;

protected:
    // For layer classes of their own, which make their objects through a create() of theirs.
    Layer() = default;

private:
    graphics::Rect frameRect;
    double z = 0;
    bool hidden = false;
    bool masks = false;
    bool flipped = false;
    bool dirty = false;
    int displays = 0;
    double scaleFactor = 1;
    double alpha = 1;
    double subScale = 1;
    std::optional<graphics::Color> background;
    std::shared_ptr<const graphics::Image> image;
    DrawCallback drawer;
    void* owner = nullptr;
    Layer* parent = nullptr;
    std::vector<std::shared_ptr<Layer>> children;
};

}  // namespace platform::view
