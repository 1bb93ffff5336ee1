#pragma once
// Paints a layer tree onto one cairo image surface: each visible layer at its frame and opacity,
// its background colour, its contents image scaled to its bounds, then what its draw callback
// paints, then its sublayers in z order, scaled by its sublayer scale; a layer that masks to
// bounds clips its sublayers.
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "Platform/graphics/Context.h"
#include "Platform/view/Layer.h"

namespace platform::view {

class Compositor {
public:
    // Makes a drawing context over a cairo context; without one, draw callbacks are not run.
    using ContextFactory = std::function<std::unique_ptr<graphics::Context>(cairo_t*)>;

    explicit Compositor(ContextFactory factory = {}) : factory(std::move(factory)) {}

    // The factory that draws layers with the cairo backend of the graphics layer.
    static ContextFactory cairoContexts();

    // A new ARGB32 surface of width x height with the painted tree, or null for a size that is
    // not positive. The caller destroys it.
    cairo_surface_t* render(Layer& root, int width, int height) const;
    // Renders and writes a PNG file through a temporary file in the same folder, so a failure
    // leaves any previous file in place.
    bool writePng(Layer& root, int width, int height, const std::string& path, std::string* error = nullptr) const;

private:
    void paint(cairo_t* cr, Layer& layer) const;
    ContextFactory factory;
};

}  // namespace platform::view
