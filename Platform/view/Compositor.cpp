/*
 * Paints a layer tree by recursion into a cairo image surface, which can be handed to the caller
 * or written as a PNG. Each level works inside its own cairo save and restore, so a layer's
 * offset, clip and scale reach its sublayers but not its siblings. Contents images are converted
 * to cairo's pixel format on every paint, and just for the part inside the current clip.
 */
#include "Platform/view/Compositor.h"

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::view {

namespace {

// A part of an image (w x h pixels from x0, y0), straight RGBA to cairo's premultiplied
// native-endian ARGB32.
cairo_surface_t* surfaceFromImage(const graphics::Image& image, int x0, int y0, int w, int h) {
    if (!image.isValid())
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // cairo reports failure through an error surface, not a null pointer, so the status is tested
    // and the error object is still released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // cairo chooses the row length in bytes, so rows are addressed by stride and not by w * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* src =
            image.pixels.data() + (static_cast<std::size_t>(y0 + y) * image.width + static_cast<std::size_t>(x0)) * 4;
        for (int x = 0; x < w; ++x) {
            const unsigned a = src[x * 4 + 3];
            // Adds 127 before dividing to round to the nearest value: c = 200 with a = 128 gives
            // 25727 / 255 = 100. With a = 255 the colour is unchanged, with a = 0 it becomes 0.
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(src[x * 4]) << 16) | (pre(src[x * 4 + 1]) << 8) | pre(src[x * 4 + 2]);
        }
    }
    // Tells cairo that the pixels were changed behind its back; it must follow the writes and come
    // before the surface is used as a source.
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

Compositor::ContextFactory Compositor::cairoContexts() {
    return
        [](cairo_t* cr) -> std::unique_ptr<graphics::Context> { return std::make_unique<graphics::CairoContext>(cr); };
}

void Compositor::paint(cairo_t* cr, Layer& layer) const {
    if (layer.isHidden() || layer.opacity() <= 0)
        return;
    const graphics::Rect& f = layer.frame();
    cairo_save(cr);
    // A translucent layer is painted whole into a group first, then onto the picture at its alpha.
    const bool translucent = layer.opacity() < 1;
    // The group opens before the translation and clip, so popping it drops both and the result is
    // painted in the superlayer's coordinates. Painting the parts one by one with alpha would let
    // overlapping sublayers show through each other.
    if (translucent)
        cairo_push_group(cr);
    cairo_translate(cr, f.x, f.y);
    if (layer.masksToBounds()) {
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
    }
    if (const auto& bg = layer.backgroundColor()) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, bg->red, bg->green, bg->blue, bg->alpha);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    if (const auto& image = layer.contents(); image && image->isValid()) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
        // From here one unit is one image pixel, so the clip extents below come out in image
        // pixels. An image 400 wide in a frame 100 wide gets a horizontal scale of 0.25.
        cairo_scale(cr, f.width / image->width, f.height / image->height);
        // Only the part of the image that can show is converted (a strip's layer shows one frame
        // of many), with a pixel to spare around it for the sampling.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        // With a clip from 200 to 300 in an image 1000 wide, left is 199 and right is 301, so 102
        // columns are converted. The limits keep the spare pixel inside the image.
        const int left = std::max(0, int(std::floor(x0)) - 1), top = std::max(0, int(std::floor(y0)) - 1);
        const int right = std::min(image->width, int(std::ceil(x1)) + 1);
        const int bottom = std::min(image->height, int(std::ceil(y1)) + 1);
        if (right > left && bottom > top)
            if (cairo_surface_t* source = surfaceFromImage(*image, left, top, right - left, bottom - top)) {
                // The offset puts the converted part back at its own place in the whole image.
                cairo_set_source_surface(cr, source, left, top);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                cairo_paint(cr);
                // The context holds its own reference while the surface is its source, so this
                // gives up just the local one.
                cairo_surface_destroy(source);
            }
        cairo_restore(cr);
    }
    if (layer.hasDrawCallback() && factory) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, f.width, f.height);
        cairo_clip(cr);
        if (auto context = factory(cr)) {
            layer.display(*context);
            context->synchronize();
        }
        cairo_restore(cr);
    }
    // Comes after the layer's own painting, so it affects sublayers alone. At a scale of 2, a
    // child at x = 10 lands 20 units from this layer's origin, while a mask clip set earlier keeps
    // its unscaled size.
    if (layer.sublayerScale() != 1)
        cairo_scale(cr, layer.sublayerScale(), layer.sublayerScale());
    for (const auto& child : layer.sublayersInPaintOrder())
        paint(cr, *child);
    if (translucent) {
        // Ends the group begun above; the pop also restores the state saved by the push, which
        // leaves the outer save for the last restore.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, layer.opacity());
    }
    cairo_restore(cr);
}

cairo_surface_t* Compositor::render(Layer& root, int width, int height) const {
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    paint(cr, root);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

bool Compositor::writePng(Layer& root, int width, int height, const std::string& path, std::string* error) const {
    auto fail = [error](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    // A null surface covers both a size that is not positive and a failed allocation, so both give
    // the same message.
    cairo_surface_t* surface = render(root, width, height);
    if (!surface)
        return fail("cannot render a snapshot of " + std::to_string(width) + " x " + std::to_string(height));
    std::string why;
    const bool written = graphics::writePngFile(surface, path, &why);
    cairo_surface_destroy(surface);
    if (!written)
        return fail(why);
    return true;
}

}  // namespace platform::view
