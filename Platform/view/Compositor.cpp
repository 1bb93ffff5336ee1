#include "Platform/view/Compositor.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/CairoContext.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::view {

namespace {

// Straight RGBA to cairo's premultiplied native-endian ARGB32.
cairo_surface_t* surfaceFromImage(const graphics::Image& image) {
    if (!image.isValid())
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            const unsigned a = src[x * 4 + 3];
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(src[x * 4]) << 16) | (pre(src[x * 4 + 1]) << 8) | pre(src[x * 4 + 2]);
        }
    }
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
    if (const auto& image = layer.contents()) {
        if (cairo_surface_t* source = surfaceFromImage(*image)) {
            cairo_save(cr);
            cairo_rectangle(cr, 0, 0, f.width, f.height);
            cairo_clip(cr);
            cairo_scale(cr, f.width / image->width, f.height / image->height);
            cairo_set_source_surface(cr, source, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(source);
        }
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
    if (layer.sublayerScale() != 1)
        cairo_scale(cr, layer.sublayerScale(), layer.sublayerScale());
    for (const auto& child : layer.sublayersInPaintOrder())
        paint(cr, *child);
    if (translucent) {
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
    cairo_surface_t* surface = render(root, width, height);
    if (!surface)
        return fail("cannot render a snapshot of " + std::to_string(width) + " x " + std::to_string(height));
    files::AtomicFile file;
    std::string why;
    if (!file.open(path, &why)) {
        cairo_surface_destroy(surface);
        return fail(why);
    }
    cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            return static_cast<files::AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                 : CAIRO_STATUS_WRITE_ERROR;
        },
        &file);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return fail("cannot write " + path + ": " + cairo_status_to_string(status));
    if (!file.commit(&why))
        return fail(why);
    return true;
}

}  // namespace platform::view
