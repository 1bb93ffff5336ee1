/*
 * Draws paths, images and text on a cairo context that is either borrowed or created here over a
 * bitmap. Cairo has one source for filling and stroking, so both colours, the global alpha and the
 * interpolation quality wait in paint until something is drawn, while line width, dashes, clip and
 * transformation go to cairo at once. saveState and restoreState keep the two sets of state in
 * step. Text is measured and drawn through the same Pango layout helper. Clip, rectangle, segment
 * and text calls drop any path under construction, so they cannot stand between beginPath and
 * drawPath.
 */
#include "Platform/graphics/CairoContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/graphics/FontLibrary.h"
#include "Platform/graphics/Utf8.h"

namespace platform::graphics {

namespace {

// The caller frees the result with pango_font_description_free.
PangoFontDescription* describe(const FontChoice& font) {
    PangoFontDescription* desc = pango_font_description_new();
    // Pango counts in 1/1024 of a unit, so size 12 becomes 12288. An absolute size is not scaled
    // by the font map's resolution.
    pango_font_description_set_family(desc, font.name.c_str());
    // Sizes are in pixels of user space, as points are at 72 dots an inch.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, (font.traits & kTraitBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (font.traits & kTraitItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// A NaN size already fails the comparison with 0; isfinite is there for infinity.
bool usable(const FontChoice& font) { return !font.name.empty() && font.size > 0 && std::isfinite(font.size); }

// Adding 127 before the division rounds to nearest: 200 at alpha 128 is 25727 / 255 = 100. At
// alpha 255 the value comes back unchanged.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// Undoes premultiply up to rounding: 100 at alpha 128 is 25564 / 128 = 199, where 200 went in.
// With alpha 0 the colour is lost and black is returned. A colour greater than its alpha would
// exceed 255 and is capped.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
    if (a == 0)
        return 0;
    const unsigned v = (c * 255u + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

// Takes a reference of its own, so the caller keeps and releases its own. ownSurface stays unset,
// which makes copyBitmapImage() fail for such a context.
CairoContext::CairoContext(cairo_t* context) : cr(context) {
    if (cr)
        cairo_reference(cr);
}

// Takes over the caller's references to both context and surface without adding any; the
// destructor releases them.
CairoContext::CairoContext(cairo_t* context, cairo_surface_t* surface) : cr(context), ownSurface(surface) {}

CairoContext::~CairoContext() {
    if (!cr)
        return;
    while (depth > 0)
        restoreState();  // leave a borrowed context as it was given
    // The path is not part of what cairo_save and cairo_restore keep, so it is dropped separately.
    cairo_new_path(cr);
    cairo_destroy(cr);
    if (ownSurface)
        cairo_surface_destroy(ownSurface);
}

std::unique_ptr<CairoContext> CairoContext::createBitmap(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked, and the error surface is released like any other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<CairoContext>(new CairoContext(cairo_create(surface), surface));
}

// Cairo draws straight into memory and does not copy it: the buffer must hold width * 4 * height
// bytes and outlive the context. The width limit keeps width * 4 within an int.
std::unique_ptr<CairoContext> CairoContext::createOverMemory(unsigned char* memory, int width, int height) {
    if (!memory || width <= 0 || height <= 0 || width > 0x7fffffff / 4)
        return nullptr;
    // Rows are taken to be packed without padding, so a stride cairo would want different is
    // refused.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
        return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(memory, CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<CairoContext>(new CairoContext(cairo_create(surface), surface));
}

// saved, depth and cairo's own stack grow together here and shrink together in restoreState(). A
// change to one of them must be made to all three.
void CairoContext::saveState() {
    if (!cr)
        return;
    cairo_save(cr);
    saved.push_back(paint);
    ++depth;
}

void CairoContext::restoreState() {
    if (!cr || depth == 0)
        return;  // an unmatched restore is ignored
    cairo_restore(cr);
    paint = saved.back();
    saved.pop_back();
    --depth;
}

void CairoContext::setShouldAntialias(bool on) {
    // Kept in paint as well as in cairo, because text layouts take their antialiasing from paint.
    paint.antialias = on;
    if (cr)
        cairo_set_antialias(cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CairoContext::setFillColor(const Color& color) { paint.fill = color; }
void CairoContext::setStrokeColor(const Color& color) { paint.stroke = color; }

// Zero, negative, infinite and NaN widths all become 0, with which cairo strokes nothing.
void CairoContext::setLineWidth(double width) {
    if (cr)
        cairo_set_line_width(cr, width > 0 && std::isfinite(width) ? width : 0);
}

void CairoContext::setLineDash(double phase, const double* lengths, std::size_t count) {
    if (!cr)
        return;
    // A pattern cairo would refuse (a negative length, or nothing but zeros) would put the
    // context in error for good: such a pattern draws solid lines instead.
    bool usable = lengths && count > 0 && count < 1024;
    bool anyLength = false;
    for (std::size_t i = 0; usable && i < count; ++i) {
        // Written as a negated comparison so that NaN is refused too. {4, 0} passes this check,
        // while {0, 0} passes it but fails the test for a length above zero.
        if (!(lengths[i] >= 0) || !std::isfinite(lengths[i]))
            usable = false;
        anyLength = anyLength || lengths[i] > 0;
    }
    if (!usable || !anyLength || !std::isfinite(phase)) {
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(cr, lengths, static_cast<int>(count), phase);
}

// Takes effect when something is drawn, so it also applies to colours set earlier.
void CairoContext::setGlobalAlpha(double alpha) { paint.alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha; }
void CairoContext::setInterpolationQuality(int quality) { paint.interpolation = quality; }

// Clips only ever intersect: a wider area comes back only through restoreState(). A negative size
// gives an empty clip, where cairo would extend the rectangle to the other side of its origin.
void CairoContext::clipToRect(const Rect& r) {
    if (!cr)
        return;
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width < 0 ? 0 : r.width, r.height < 0 ? 0 : r.height);
    cairo_clip(cr);
}

void CairoContext::translate(double dx, double dy) {
    if (cr)
        cairo_translate(cr, dx, dy);
}

void CairoContext::scale(double sx, double sy) {
    // A zero scale would make the matrix singular and put the cairo context in error for good.
    if (cr && sx != 0 && sy != 0)
        cairo_scale(cr, sx, sy);
}

void CairoContext::rotate(double radians) {
    if (cr)
        cairo_rotate(cr, radians);
}

// Glyphs already stand upright in the downward-growing user space.
void CairoContext::setTextMatrix(const AffineTransform&) {}

void CairoContext::beginPath() {
    if (cr)
        cairo_new_path(cr);
}

void CairoContext::moveTo(double x, double y) {
    if (cr)
        cairo_move_to(cr, x, y);
}

void CairoContext::addLineTo(double x, double y) {
    if (cr)
        cairo_line_to(cr, x, y);
}

void CairoContext::addQuadCurveTo(double cx, double cy, double x, double y) {
    if (!cr)
        return;
    // Without a current point the curve starts at its control point.
    double x0 = cx, y0 = cy;
    if (cairo_has_current_point(cr))
        cairo_get_current_point(cr, &x0, &y0);
    else
        cairo_move_to(cr, cx, cy);
    // The same curve as a cubic: control points two thirds of the way towards the quadratic's.
    cairo_curve_to(cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                   y + 2.0 / 3.0 * (cy - y), x, y);
}

// Cairo shifts endAngle by full turns until it lies in the chosen direction, so 0 to -pi/2 with
// clockwise false sweeps three quarters of a circle. A line joins the current point, if there is
// one, to the start of the arc.
void CairoContext::addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise) {
    if (!cr)
        return;
    // Angles grow from +x towards +y; clockwise means decreasing angles.
    if (clockwise)
        cairo_arc_negative(cr, cx, cy, radius, startAngle, endAngle);
    else
        cairo_arc(cr, cx, cy, radius, startAngle, endAngle);
}

void CairoContext::closePath() {
    if (cr)
        cairo_close_path(cr);
}

// Needs a non-null cr, which the callers check. The alphas multiply: a colour at 0.5 under a
// global alpha of 0.5 is drawn at 0.25.
void CairoContext::useColor(const Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * paint.alpha);
}

void CairoContext::drawPath(PathDrawingMode mode) {
    if (!cr)
        return;
    // Each test excludes one mode, so a mode that is neither kStroke nor kFill does both. The fill
    // comes first so that the stroke's inner half stays visible, and the preserving calls keep the
    // path for the second step.
    if (mode != PathDrawingMode::kStroke) {
        useColor(paint.fill);
        cairo_fill_preserve(cr);
    }
    if (mode != PathDrawingMode::kFill) {
        useColor(paint.stroke);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void CairoContext::fillRect(const Rect& r) {
    if (!cr)
        return;
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    useColor(paint.fill);
    cairo_fill(cr);
}

void CairoContext::strokeRect(const Rect& r) {
    if (!cr)
        return;
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    useColor(paint.stroke);
    cairo_stroke(cr);
}

void CairoContext::strokeLineSegments(const Point* points, std::size_t count) {
    if (!cr || !points)
        return;
    cairo_new_path(cr);
    // Points are taken in pairs and an odd last one is ignored: five points give two segments.
    // Writing i + 1 < count avoids count - 1, which would wrap for a count of 0. All segments go
    // into one stroke, so a translucent colour is not laid down twice where they cross.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        cairo_move_to(cr, points[i].x, points[i].y);
        cairo_line_to(cr, points[i + 1].x, points[i + 1].y);
    }
    useColor(paint.stroke);
    cairo_stroke(cr);
}

namespace {

// A layout of the text in the font, with typographic metrics: no hinting moves glyphs or widths
// to whole pixels. cr (may be null) brings its transformation and target options.
PangoLayout* layoutFor(cairo_t* cr, bool antialias, const FontChoice& font, std::string_view utf8,
                       const TextStyle* style) {
    // The caller releases the layout with g_object_unref. The layout keeps its own reference to
    // the Pango context and copies the font description, so both are let go here.
    PangoContext* pc = pango_font_map_create_context(FontLibrary::fontMap());
    if (cr)
        pango_cairo_update_context(cr, pc);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Options set on the Pango context take precedence over those of the target surface, so the
    // unhinted metrics hold on whatever target cr draws to.
    pango_cairo_context_set_font_options(pc, options);
    pango_context_set_round_glyph_positions(pc, FALSE);
    cairo_font_options_destroy(options);
    PangoLayout* layout = pango_layout_new(pc);
    g_object_unref(pc);
    PangoFontDescription* desc = describe(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (style) {
        // Attributes cover the whole text unless given a range, and the list owns them once
        // inserted. Kerning is extra space in pixels: 0.5 becomes 512 Pango units.
        PangoAttrList* attrs = pango_attr_list_new();
        if (style->underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style->kerning != 0)
            pango_attr_list_insert(
                attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(style->kerning * PANGO_SCALE))));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // The length is passed because a string_view need not end in a NUL.
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

// Returns -1 when the font cannot be used or utf8CodePointCount() rejects the text, which keeps an
// error apart from the width 0. The width is the logical one, made of glyph advances, so slanted
// or overhanging ink may reach past it.
double layoutWidth(cairo_t* cr, bool antialias, const FontChoice& font, std::string_view utf8) {
    if (!usable(font) || utf8CodePointCount(utf8) < 0)
        return -1;
    PangoLayout* layout = layoutFor(cr, antialias, font, utf8, nullptr);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return double(logical.width) / PANGO_SCALE;
}

}  // namespace

// Also works without a cairo context, which fontMetrics() relies on.
PangoLayout* CairoContext::makeLayout(const FontChoice& font, std::string_view utf8, const TextStyle* style) const {
    return layoutFor(cr, paint.antialias, font, utf8, style);
}

// Measures without a target, so no transformation or surface option has a part in the result.
// textWidth() uses those of its context.
double CairoContext::measureTextWidth(const FontChoice& font, std::string_view utf8) {
    return layoutWidth(nullptr, false, font, utf8);
}

// out is left alone when the font is unusable or cannot be loaded. No drawing takes place, so a
// null cr is no obstacle.
bool CairoContext::fontMetrics(const FontChoice& font, FontMetrics& out) {
    if (!usable(font))
        return false;
    PangoContext* pc = pango_font_map_create_context(FontLibrary::fontMap());
    PangoFontDescription* desc = describe(font);
    PangoFont* loaded = pango_context_load_font(pc, desc);
    pango_font_description_free(desc);
    g_object_unref(pc);
    if (!loaded)
        return false;
    PangoFontMetrics* metrics = pango_font_get_metrics(loaded, nullptr);
    out.ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    out.descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    g_object_unref(loaded);
    // Cap height: how far the ink of a capital H reaches above the baseline.
    PangoLayout* layout = makeLayout(font, "H", nullptr);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    // Both values count down from the layout's top: a baseline at 12 and ink starting at 3 give a
    // cap height of 9.
    out.capHeight = double(pango_layout_get_baseline(layout) - ink.y) / PANGO_SCALE;
    g_object_unref(layout);
    return true;
}

// No TextStyle goes in, so the letter spacing that drawText() adds for style.kerning is not part
// of this width.
double CairoContext::textWidth(const FontChoice& font, std::string_view utf8) {
    return layoutWidth(cr, paint.antialias, font, utf8);
}

void CairoContext::drawText(const FontChoice& font, std::string_view utf8, const Point& baseline,
                            const TextStyle& style) {
    if (!cr || !usable(font) || utf8CodePointCount(utf8) < 0)
        return;
    PangoLayout* layout = makeLayout(font, utf8, &style);
    cairo_new_path(cr);
    // Pango places a layout by its top left corner, so the first line's baseline is subtracted:
    // for a baseline at 50 and a layout baseline of 12, the layout starts at 38.
    cairo_move_to(cr, baseline.x, baseline.y - double(pango_layout_get_baseline(layout)) / PANGO_SCALE);
    useColor(style.color);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);
    g_object_unref(layout);
}

void CairoContext::drawTextInRect(const FontChoice& font, std::string_view utf8, const Rect& rect,
                                  const TextStyle& style) {
    if (!cr || !usable(font) || utf8CodePointCount(utf8) < 0 || rect.width <= 0 || rect.height <= 0)
        return;
    PangoLayout* layout = makeLayout(font, utf8, &style);
    // The height limit works only together with a width and ellipsizing. Lines break between
    // words, or inside a word too long for the line, and text that does not fit ends in an
    // ellipsis. No clip is set, and Pango keeps at least one line, so a rectangle lower than a
    // line is drawn past.
    pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_height(layout, static_cast<int>(rect.height * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    cairo_new_path(cr);
    cairo_move_to(cr, rect.x, rect.y);
    useColor(style.color);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);
    g_object_unref(layout);
}

// Scales source, in image pixels, onto dest. The clip, transformation and source set here are
// undone by cairo_restore, which every return after the save must call.
void CairoContext::paintImage(const Image& image, const Rect& source, const Rect& dest) {
    if (!cr || !image.isValid() || source.width <= 0 || source.height <= 0 || dest.width <= 0 || dest.height <= 0)
        return;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr);
    // From here on user space is in image pixels with its origin at the source's top left corner.
    cairo_translate(cr, dest.x, dest.y);
    const double sx = dest.width / source.width, sy = dest.height / source.height;
    cairo_scale(cr, sx, sy);
    // Only the part of the image the clip lets show is converted (a strip's frame, not the whole
    // strip), with room around it for the filter's reach.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // Shrinking makes the filter read more image pixels for each one drawn, so the margin grows
    // with 1 / scale. For a frame 100 high at y = 300, fully visible and drawn at half size, reach
    // is 2 + 2 = 4 and rows 296 to 404 are converted.
    const int reach = 2 + int(std::ceil(std::max(1.0 / sx, 1.0 / sy)));
    const int left = std::max(0, int(std::floor(source.x + x0)) - reach);
    const int top = std::max(0, int(std::floor(source.y + y0)) - reach);
    const int right = std::min(image.width, int(std::ceil(source.x + x1)) + reach);
    const int bottom = std::min(image.height, int(std::ceil(source.y + y1)) + reach);
    // A source that lies well outside the image leaves nothing to convert.
    if (right <= left || bottom <= top) {
        cairo_restore(cr);
        return;
    }
    const int w = right - left, h = bottom - top;
    // Straight RGBA to cairo's premultiplied native-endian words.
    std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::uint32_t* out = words.data();
    for (int y = top; y < bottom; ++y) {
        // Image rows are packed, four bytes a pixel. The product is computed as size_t so that it
        // cannot overflow an int on large images.
        const std::uint8_t* p =
            image.pixels.data() + (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(left)) * 4;
        for (int x = 0; x < w; ++x, p += 4) {
            const std::uint8_t a = p[3];
            *out++ = (std::uint32_t(a) << 24) | (std::uint32_t(premultiply(p[0], a)) << 16) |
                     (std::uint32_t(premultiply(p[1], a)) << 8) | premultiply(p[2], a);
        }
    }
    // The surface uses words in place, so the vector must stay alive and unresized until the
    // surface is released.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words.data()),
                                                                   CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        cairo_restore(cr);
        return;
    }
    // The converted part starts at image pixel (left, top), so it is moved by its distance from
    // the source corner: 296 - 300 = -4 for the frame above.
    cairo_set_source_surface(cr, surface, left - source.x, top - source.y);
    cairo_pattern_set_filter(cairo_get_source(cr), paint.interpolation <= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, paint.alpha);
    // The restore comes before words goes out of scope, so the context no longer has the surface
    // as its source when the pixels are freed.
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void CairoContext::drawImage(const Image& image, const Rect& dest) {
    paintImage(image, {0, 0, double(image.width), double(image.height)}, dest);
}

void CairoContext::drawImage(const Image& image, const Rect& source, const Rect& dest) {
    paintImage(image, source, dest);
}

std::unique_ptr<Context> CairoContext::createBitmapContext(int width, int height) {
    return createBitmap(width, height);
}

// Works for contexts made by createBitmap() or createOverMemory(), which own their surface. out is
// replaced only once the whole copy is made.
bool CairoContext::copyBitmapImage(Image& out) const {
    if (!ownSurface)
        return false;
    // Cairo may hold drawing back, so it is flushed before the pixels are read directly.
    cairo_surface_flush(ownSurface);
    const int w = cairo_image_surface_get_width(ownSurface);
    const int h = cairo_image_surface_get_height(ownSurface);
    const int stride = cairo_image_surface_get_stride(ownSurface);
    const unsigned char* data = cairo_image_surface_get_data(ownSurface);
    if (!data || w <= 0 || h <= 0)
        return false;
    Image image;
    image.width = w;
    image.height = h;
    image.hasAlpha = true;
    image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint8_t* o = image.pixels.data();
    for (int y = 0; y < h; ++y) {
        // Rows are found by cairo's stride, counted in bytes, while the copy is packed without
        // padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            // Each word holds alpha in its top byte, then red, green and blue. They are written
            // out as separate bytes in RGBA order, so the result does not depend on the machine's
            // byte order.
            const std::uint8_t a = v >> 24;
            *o++ = unpremultiply((v >> 16) & 0xff, a);
            *o++ = unpremultiply((v >> 8) & 0xff, a);
            *o++ = unpremultiply(v & 0xff, a);
            *o++ = a;
        }
    }
    out = std::move(image);
    return true;
}

// Needed before the memory given to createOverMemory() is read directly, as pending drawing may
// not have reached it yet.
void CairoContext::synchronize() {
    if (cr)
        cairo_surface_flush(cairo_get_target(cr));
}

}  // namespace platform::graphics
