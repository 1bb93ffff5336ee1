/*
 * Draws the shared shapes of the artwork, such as panels, wells, knobs, buttons, captions and
 * glyphs, onto a cairo context supplied by the caller. Big shapes are built from small ones:
 * sectionFrame starts with panel, which uses softShadow, roundedRect and setVerticalGradient, and
 * knob draws its track with ringArc. Everything is painted back to front, so the order of the
 * fills matters. Several functions leave their source colour, line width or line cap set on the
 * context, and callers should not count on the earlier values. The text functions share one lock;
 * the shapes take none.
 */
#include "Resources/TQArtPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>

#include <pango/pangocairo.h>

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/FontLibrary.h"

namespace tqart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One lock for caption, captionWidth and captionCapHeight, created on first use. It is not
// recursive, so none of the three may call another while holding it.
std::mutex& textLock() {
    static std::mutex m;
    return m;
}

// Values outside 0 to 1 go to the nearer end. A NaN fails both comparisons and comes back
// unchanged.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Knob angle (clockwise from twelve o'clock, degrees) as a cairo angle (radians from +x, y down).
double cairoAngle(double degrees) { return (degrees - 90.0) * kPi / 180.0; }

}  // namespace

// Linear blend per channel: t = 0 gives a and t = 1 gives b, so 0.2 and 0.6 at t = 0.5 give 0.4.
// Neither t nor the result is limited, and a t outside 0 to 1 goes beyond the two colours.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb lighten(Rgb c, double t) { return mix(c, Rgb{1, 1, 1}, t); }
Rgb darken(Rgb c, double t) { return mix(c, Rgb{0, 0, 0}, t); }

// The first match wins, so longer names have to be tested before the shorter ones they contain:
// "FX-Level" before "FX" and "Grains All" before "Grains". In the wrong order the special colours
// would never be reached. The comparison is case sensitive.
Rgb areaAccent(std::string_view name) {
    auto has = [name](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (has("FX-Level") || has("Dry-Wet"))
        return kOutput;
    if (has("Grains All"))
        return kDensity;
    if (has("Grains"))
        return kGrains;
    if (has("Filter"))
        return kFilter;
    if (has("FX"))
        return kEffects;
    if (has("Mod"))
        return kModulation;
    // Size words are tested after the areas, so a small knob whose name also holds "Filter" keeps
    // the filter colour.
    if (has("Small@2x"))
        return kMotion;
    if (has("Mini"))
        return kSilver;
    return kOutput;
}

void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Adds a closed outline to the current path without painting it or clearing what is already there,
// so several shapes can share one fill, stroke or clip. The radius is limited to half the shorter
// side: 8 in a box of 40 by 10 becomes 5, which gives a pill.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    // Without a new subpath, the first arc would be joined by a line to wherever the path last
    // stood.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Only sets the source; the caller still has to fill. The gradient is tied to the coordinates y to
// y + h, so these should match the shape it is meant for. The path is not touched, and a shape may
// be outlined before this call.
void setVerticalGradient(cairo_t* cr, double y, double h, Rgb top, Rgb bottom, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double strength) {
    // At least one step, so that the divisions below never divide by zero.
    const int steps = std::max(1, int(spread));
    // Paints from the largest outline to the smallest. The translucent layers pile up towards the
    // shape, which makes the shadow dense near it and thin further out.
    for (int i = steps; i >= 1; --i) {
        const double t = double(i) / steps;
        const double grow = spread * t;
        // Moved down by 0.35 of the spread, so light seems to come from above: a spread of 10
        // moves it by 3.5.
        roundedRect(cr, x - grow, y - grow + spread * 0.35, w + 2 * grow, h + 2 * grow, r + grow);
        // The outermost layer has t = 1 and alpha 0, so the shadow has no visible border. Dividing
        // by the number of steps keeps the total darkness similar for different spreads. With
        // strength 0.55 and 10 steps, the innermost layer gets 0.55 * 0.81 / 10 * 3, about 0.13.
        setColour(cr, kInk, strength * (1 - t) * (1 - t) / steps * 3.0);
        cairo_fill(cr);
    }
}

// The shadow extends outside the given rectangle, so the caller has to leave room for it. It goes
// first because the face must cover its middle.
void panel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face) {
    softShadow(cr, x, y, w, h, r, 10, 0.55);
    roundedRect(cr, x, y, w, h, r);
    setVerticalGradient(cr, y, h, lighten(face, 0.045), darken(face, 0.10));
    cairo_fill(cr);
    // Bevel: a light line along the top, a dark one along the bottom.
    cairo_save(cr);
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, std::max(0.0, r - 0.5));
    cairo_pattern_t* edge = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.13);
    // The highlight fades over the top 24 units, but over no more than half the panel: a height of
    // 200 puts this stop at 0.12, while a height of 30 would give 0.8 and is held at 0.5. The
    // inner maximum avoids dividing by a height of zero.
    cairo_pattern_add_color_stop_rgba(edge, std::min(0.5, 24.0 / std::max(h, 1.0)), 1, 1, 1, 0.03);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.45);
    cairo_set_source(cr, edge);
    cairo_pattern_destroy(edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The reverse of panel: the face is darker at the top and the light falls on the lower edge, so
// the area looks sunk.
void well(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face) {
    roundedRect(cr, x, y, w, h, r);
    setVerticalGradient(cr, y, h, darken(face, 0.25), face);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, r);
    cairo_clip(cr);
    // Inner shadow under the top edge.
    for (int i = 0; i < 6; ++i) {
        // Each outline is 2 units larger on every side and slips down by one unit per pass. Its
        // sides and bottom stay outside the clip, so only the top edges show, and they darken
        // roughly the first 4 units.
        roundedRect(cr, x - 2, y - 2 + i, w + 4, h + 4, r + 2);
        setColour(cr, kInk, 0.10);
        cairo_set_line_width(cr, 2.0);
        cairo_stroke(cr);
    }
    // The clip has to end here. The lip is a line lying just outside the well and would be cut
    // away completely.
    cairo_restore(cr);
    // Lower lip catching the light.
    cairo_save(cr);
    roundedRect(cr, x - 0.5, y - 0.5, w + 1, h + 1, r + 0.5);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(lip, 0, 0, 0, 0, 0.55);
    cairo_pattern_add_color_stop_rgba(lip, 1, 1, 1, 1, 0.10);
    cairo_set_source(cr, lip);
    cairo_pattern_destroy(lip);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The panel has to come first, since its opaque face would cover the tint and the accent line.
void sectionFrame(cairo_t* cr, double x, double y, double w, double h, Rgb accent) {
    panel(cr, x, y, w, h, 10, kPanel);
    // A title bar under the section's caption, tinted by its accent.
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, 10);
    // The clip repeats the panel's radius of 10, so the square-cornered band does not spill over
    // the rounded corners.
    cairo_clip(cr);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, y, 0, y + 46);
    cairo_pattern_add_color_stop_rgba(band, 0, accent.r, accent.g, accent.b, 0.16);
    cairo_pattern_add_color_stop_rgba(band, 1, accent.r, accent.g, accent.b, 0.0);
    cairo_set_source(cr, band);
    cairo_pattern_destroy(band);
    cairo_rectangle(cr, x, y, w, 46);
    cairo_fill(cr);
    cairo_restore(cr);
    // An accent line along the top edge, fading towards the ends.
    cairo_pattern_t* line = cairo_pattern_create_linear(x, 0, x + w, 0);
    cairo_pattern_add_color_stop_rgba(line, 0, accent.r, accent.g, accent.b, 0.0);
    cairo_pattern_add_color_stop_rgba(line, 0.5, accent.r, accent.g, accent.b, 0.85);
    cairo_pattern_add_color_stop_rgba(line, 1, accent.r, accent.g, accent.b, 0.0);
    cairo_set_source(cr, line);
    cairo_pattern_destroy(line);
    // Starts 12 units in from each side, which keeps the straight line clear of the corner curves.
    cairo_rectangle(cr, x + 12, y + 1, w - 24, 2);
    cairo_fill(cr);
}

// Fills a whole disc, not just a ring: the gradient starts at the inner radius, and everything
// inside it takes the first stop at full strength. The glow therefore has to be drawn before the
// thing it surrounds.
void glow(cairo_t* cr, double cx, double cy, double radius, double spread, Rgb c, double strength) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, std::max(0.0, radius), cx, cy, radius + spread);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, strength);
    // Falls quickly to about a third of the strength and then slowly to nothing, which avoids a
    // hard outer edge.
    cairo_pattern_add_color_stop_rgba(p, 0.4, c.r, c.g, c.b, strength * 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_arc(cr, cx, cy, radius + spread, 0, 2 * kPi);
    cairo_fill(cr);
}

// Maps a value to degrees clockwise from twelve o'clock: 0 gives -135, 0.5 gives 0 and 1 gives
// 135. Values outside the range stop at the ends of the track.
double knobAngle(double value) { return -135.0 + 270.0 * clamp01(value); }

void ringArc(cairo_t* cr, double cx, double cy, double radius, double from, double to, double width, Rgb c,
             double alpha, bool roundCaps) {
    // An empty or reversed range draws nothing. cairo_arc would raise an end angle below the start
    // by full turns and draw almost a whole circle instead.
    if (to <= from)
        return;
    cairo_save(cr);
    // Drops any path the caller has begun. cairo_save does not keep the path, so finish other
    // outlines before calling.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, cairoAngle(from), cairoAngle(to));
    cairo_set_line_width(cr, width);
    // Round caps reach half the line width beyond both angles. Use flat ends where segments must
    // keep their gaps or an edge has to be exact.
    cairo_set_line_cap(cr, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    setColour(cr, c, alpha);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Three sets of proportions for sizes from 100, from 70 and below. The values multiplied by s grow
// with the size, while the plain numbers stay fixed within a set, so small knobs get thinner
// lines. Size 82 takes the middle set, with a track radius of 82 * 0.415, about 34.
KnobStyle knobStyleFor(int size) {
    const double s = size;
    if (size >= 100)
        return {s * 0.4035, 6.0, s * 0.333, s * 0.19, s * 0.315, 4.0};  // 114: track 46, body 38
    if (size >= 70)
        return {s * 0.415, 5.0, s * 0.33, s * 0.12, s * 0.295, 3.4};  // 82: track 34, body 27
    return {s * 0.42, 3.6, s * 0.32, s * 0.10, s * 0.26, 2.6};        // 50: track 21, body 16
}

// Paints in layers: track, value arc, shadow, body, rim, face and pointer. The accent appears in
// the arc and the pointer's tip, so the same body serves every area. The line width and the round
// cap set on the way remain on the context.
void knob(cairo_t* cr, double cx, double cy, const KnobStyle& st, double value, Rgb accent) {
    const double angle = knobAngle(value);
    // Track: a dark groove from -135 to +135 degrees with a faint light lower edge.
    ringArc(cr, cx, cy, st.trackRadius, -135, 135, st.trackWidth + 1.5, kInk, 0.9);
    // The inner groove is 2.5 narrower than the dark one below it, leaving a border of 1.25 on
    // both sides.
    ringArc(cr, cx, cy, st.trackRadius, -135, 135, st.trackWidth - 1.0, rgb(26, 27, 31), 1.0);
    // Value arc with a soft glow.
    if (value > 0) {
        // Any value above 0 shows at least half a degree of arc. A value of 0.001 would give only
        // 0.27 degrees and is raised to 0.5; exactly 0 leaves the track empty.
        const double from = -135, to = std::max(angle, from + 0.5);
        ringArc(cr, cx, cy, st.trackRadius, from, to, st.trackWidth + 3.0, accent, 0.18);
        ringArc(cr, cx, cy, st.trackRadius, from, to, st.trackWidth - 1.0, accent, 1.0);
        // A thin highlight slightly inside the middle of the arc: with track radius 46 and width 6
        // it lies at radius 44.9 and is 1.7 wide.
        ringArc(cr, cx, cy, st.trackRadius - st.trackWidth * 0.18, from, to, st.trackWidth * 0.28,
                lighten(accent, 0.45), 0.55);
    }
    const double R = st.bodyRadius;
    // Drop shadow under the body.
    for (int i = 6; i >= 1; --i) {
        // Six translucent discs, from 5.4 units beyond the body down to 0.9. They overlap near the
        // edge and add up to about 0.35 there, then fade outwards.
        cairo_arc(cr, cx, cy + 1.6, R + i * 0.9, 0, 2 * kPi);
        setColour(cr, kInk, 0.07);
        cairo_fill(cr);
    }
    // Body: lit from the top left.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - 0.35 * R, cy - 0.45 * R, 0.05 * R, cx, cy, 1.15 * R);
    // The light starts from a small circle up and to the left. The outer circle is 1.15 R, a
    // little beyond the body, so the darkest stop is not quite reached at the edge.
    cairo_pattern_add_color_stop_rgb(body, 0, 0.37, 0.38, 0.41);
    cairo_pattern_add_color_stop_rgb(body, 0.55, 0.215, 0.222, 0.245);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.12, 0.125, 0.14);
    cairo_set_source(cr, body);
    cairo_pattern_destroy(body);
    cairo_arc(cr, cx, cy, R, 0, 2 * kPi);
    cairo_fill(cr);
    // Rim: light at the top, dark at the bottom.
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, cy - R, 0, cy + R);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(rim, 0.5, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, rim);
    cairo_pattern_destroy(rim);
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, cx, cy, R - 0.6, 0, 2 * kPi);
    cairo_stroke(cr);
    // A slightly concave face.
    const double face = R * 0.80;
    cairo_pattern_t* dish = cairo_pattern_create_linear(0, cy - face, 0, cy + face);
    // The shading is opposite to the body's, dark above and light below, which is what makes the
    // face look hollow.
    cairo_pattern_add_color_stop_rgba(dish, 0, 0, 0, 0, 0.16);
    cairo_pattern_add_color_stop_rgba(dish, 1, 1, 1, 1, 0.05);
    cairo_set_source(cr, dish);
    cairo_pattern_destroy(dish);
    cairo_arc(cr, cx, cy, face, 0, 2 * kPi);
    cairo_fill(cr);
    // Pointer: a light bar with a dark shadow and an accent tip.
    const double a = cairoAngle(angle), dx = std::cos(a), dy = std::sin(a);
    // dx and dy form a unit vector along the pointer, with y growing downwards. Value 0 gives -135
    // degrees, which becomes (-0.71, 0.71): down and to the left.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, st.pointerWidth + 1.6);
    setColour(cr, kInk, 0.55);
    // The shadow is always 0.8 lower on the picture, whatever the pointer's angle, since the light
    // does not turn with the knob.
    cairo_move_to(cr, cx + dx * st.pointerFrom, cy + dy * st.pointerFrom + 0.8);
    cairo_line_to(cr, cx + dx * st.pointerTo, cy + dy * st.pointerTo + 0.8);
    cairo_stroke(cr);
    cairo_set_line_width(cr, st.pointerWidth);
    setColour(cr, rgb(238, 238, 240));
    cairo_move_to(cr, cx + dx * st.pointerFrom, cy + dy * st.pointerFrom);
    cairo_line_to(cr, cx + dx * st.pointerTo, cy + dy * st.pointerTo);
    cairo_stroke(cr);
    cairo_arc(cr, cx + dx * st.pointerTo, cy + dy * st.pointerTo, st.pointerWidth * 0.45, 0, 2 * kPi);
    setColour(cr, lighten(accent, 0.3));
    cairo_fill(cr);
}

// Draws a rectangular button in one of three states. The border of 2 pixels is the same in every
// state, so the face keeps its place when the state changes: a width of 24 leaves a face of 20.
void buttonFace(cairo_t* cr, double x, double y, double w, double h, double r, Face face, Rgb accent) {
    // Stay inside the frame: the glow and shadow take the outer two pixels.
    const double ix = x + 2, iy = y + 2, iw = w - 4, ih = h - 4;
    if (face == Face::On) {
        // Three translucent outlines grow by 1.8, 1.2 and 0.6 pixels, the largest first. They stay
        // within the 2 pixel border, and the accent is strongest next to the face.
        for (int i = 3; i >= 1; --i) {
            roundedRect(cr, ix - i * 0.6, iy - i * 0.6, iw + i * 1.2, ih + i * 1.2, r + i * 0.6);
            setColour(cr, accent, 0.12);
            cairo_fill(cr);
        }
    } else {
        // The shadow shows 1.5 pixels below the face and half a pixel at the sides, while its top
        // edge is hidden.
        roundedRect(cr, ix - 0.5, iy + 0.5, iw + 1, ih + 1, r + 0.5);
        setColour(cr, kInk, 0.7);
        cairo_fill(cr);
    }
    // The outline is made before the switch. Its branches only change the source, so the path is
    // still there for the fill that follows.
    roundedRect(cr, ix, iy, iw, ih, r);
    switch (face) {
    // Off is lighter at the top and looks raised. Pressed turns this round and looks sunk. On
    // takes the raised colours and mixes in the accent, more strongly at the top.
    case Face::Off: setVerticalGradient(cr, iy, ih, rgb(56, 58, 64), rgb(38, 39, 44)); break;
    case Face::On:
        setVerticalGradient(cr, iy, ih, mix(rgb(56, 58, 64), accent, 0.55), mix(rgb(34, 35, 40), accent, 0.32));
        break;
    case Face::Pressed: setVerticalGradient(cr, iy, ih, rgb(24, 25, 28), rgb(36, 37, 42)); break;
    }
    cairo_fill(cr);
    // Outline and bevel.
    cairo_save(cr);
    roundedRect(cr, ix + 0.5, iy + 0.5, iw - 1, ih - 1, std::max(0.0, r - 0.5));
    cairo_set_line_width(cr, 1);
    if (face == Face::Off) {
        cairo_pattern_t* edge = cairo_pattern_create_linear(0, iy, 0, iy + ih);
        cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.20);
        cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.5);
        cairo_set_source(cr, edge);
        cairo_pattern_destroy(edge);
    } else if (face == Face::On) {
        setColour(cr, lighten(accent, 0.35), 0.9);
    } else {
        setColour(cr, mix(kLine, accent, 0.5), 0.9);
    }
    cairo_stroke(cr);
    // The clip is set between the save and the restore, so it ends with this function. It keeps
    // the straight strip of 3 pixels inside the rounded corners.
    if (face == Face::Pressed) {
        // Inner shadow under the top edge of the sunk face.
        roundedRect(cr, ix, iy, iw, ih, r);
        cairo_clip(cr);
        cairo_rectangle(cr, ix, iy, iw, 3);
        setColour(cr, kInk, 0.45);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Round counterpart of buttonFace, but the radius given is that of the dark disc; the glow of the
// On state reaches 1.5 beyond it. Callers have to allow for that.
void roundButtonFace(cairo_t* cr, double cx, double cy, double radius, Face face, Rgb accent) {
    if (face == Face::On)
        glow(cr, cx, cy, radius - 2, 3.5, accent, 0.55);
    // Only the Off state has its dark disc moved down by a pixel, so a lit or pressed button
    // appears to sit level with the surface.
    cairo_arc(cr, cx, cy + (face == Face::Off ? 1.0 : 0.0), radius, 0, 2 * kPi);
    setColour(cr, kInk, 0.75);
    cairo_fill(cr);
    // The face is one pixel smaller than the dark disc, which remains visible as a thin rim.
    const double r = radius - 1;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - 0.3 * r, cy - 0.4 * r, 0.1 * r, cx, cy, 1.1 * r);
    Rgb hi = rgb(70, 72, 80), lo = rgb(30, 31, 35);
    // Start from the Off colours and change them by state. Pressed brings the two close together,
    // so the face looks almost flat.
    if (face == Face::On) {
        hi = mix(hi, accent, 0.7);
        lo = mix(lo, accent, 0.35);
    } else if (face == Face::Pressed) {
        hi = rgb(34, 35, 39);
        lo = rgb(26, 27, 30);
    }
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    if (face == Face::On)
        setColour(cr, lighten(accent, 0.4), 0.9);
    else
        setColour(cr, Rgb{1, 1, 1}, face == Face::Off ? 0.12 : 0.05);
    cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * kPi);
    cairo_stroke(cr);
}

// The symbol gets brighter with the state: grey when off, a clear accent when pressed and nearly
// white when on. Off is handled by the default.
Rgb glyphColour(Face face, Rgb accent) {
    switch (face) {
    case Face::On: return lighten(accent, 0.75);
    case Face::Pressed: return lighten(accent, 0.35);
    default: return rgb(150, 151, 156);
    }
}

// Draws one text centred on cx with its baseline at the given height. The squeeze narrows it
// horizontally only and does not alter its height.
void caption(cairo_t* cr, std::string_view text, double cx, double baseline, double size, Rgb c, bool bold,
             double squeeze) {
    // Held until the function returns, because the context made from the shared font map is used
    // right up to the drawing.
    std::lock_guard<std::mutex> lock(textLock());
    // Laid out for the unsqueezed transformation, then drawn squeezed: a layout made for a
    // squeezed one keeps its width.
    PangoContext* pc = pango_font_map_create_context(platform::graphics::FontLibrary::fontMap());
    pango_cairo_update_context(cr, pc);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would round letter widths to whole pixels. With it off, together with the unrounded
    // positions set below, spacing stays in proportion at small sizes and when squeezed.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pc, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pc, FALSE);
    PangoLayout* layout = pango_layout_new(pc);
    // The layout keeps its own reference to the context, so ours can go now.
    g_object_unref(pc);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, bold ? "TealFont-Bold" : "TealFont-Medium");
    // An absolute size is in drawing units instead of points, so it does not depend on the
    // screen's resolution. Pango counts in 1024ths: size 12 is passed as 12288.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // The length is passed along because a string_view need not end in a zero byte.
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE;
    const double ascent = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_save(cr);
    cairo_translate(cr, cx, baseline);
    cairo_scale(cr, squeeze, 1.0);
    // The origin is now at the middle of the baseline, so the layout's top left corner lies half
    // its width to the left and one ascent up. The squeeze applies to this offset too and the text
    // stays centred: a width of 80 at 0.9 covers cx - 36 to cx + 36.
    cairo_move_to(cr, -w / 2, -ascent);
    setColour(cr, c);
    pango_cairo_show_layout(cr, layout);
    // Clears the point left by the move. cairo_restore would not do it, and the next shape could
    // start with a stray line from here.
    cairo_new_path(cr);
    cairo_restore(cr);
    g_object_unref(layout);
}

// Measures without drawing, using the same two font families as caption. The result is the width
// before squeezing, so multiply it by the squeeze to compare it with drawn text.
double captionWidth(std::string_view text, double size, bool bold) {
    std::lock_guard<std::mutex> lock(textLock());
    platform::graphics::CairoContext context(nullptr);
    return context.textWidth({bold ? "TealFont-Bold" : "TealFont-Medium", size}, text);
}

double captionCapHeight(double size, bool bold) {
    std::lock_guard<std::mutex> lock(textLock());
    platform::graphics::CairoContext context(nullptr);
    platform::graphics::FontMetrics metrics;
    if (!context.fontMetrics({bold ? "TealFont-Bold" : "TealFont-Medium", size}, metrics))
        return 0.7 * size;
    return metrics.capHeight;
}

// The table's order is the numbering of the destinations, so moving an entry changes the symbol of
// that number. Numbers outside 0 to 11 are held at the ends: -1 gives Density and 15 gives Delay.
Glyph destinationGlyph(int destination) {
    // clang-format off
    static constexpr Glyph kGlyphs[12] = {Glyph::Density,  Glyph::Mode,    Glyph::GrainSize,   Glyph::Speed,
                                          Glyph::Position, Glyph::Jitter,  Glyph::Pitch,       Glyph::ModTime,
                                          Glyph::FilterCurve, Glyph::Assign, Glyph::Reverb,    Glyph::Delay};
    // clang-format on
    return kGlyphs[std::clamp(destination, 0, 11)];
}

namespace {

// Glyphs are drawn on a 24 x 24 grid centred on the origin, strokes 2 units wide.
void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void dot(cairo_t* cr, double x, double y, double r) {
    // Starts a new subpath, so dots can follow one another in a path without lines between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

void arrowHead(cairo_t* cr, double x, double y, double angle, double len) {
    // The two barbs lie 144 degrees either side of the direction in which the arrow points. At
    // angle 0 and length 5 they end about 4 units behind the tip and 2.9 above and below it.
    const double a1 = angle + kPi * 0.8, a2 = angle - kPi * 0.8;
    cairo_move_to(cr, x + len * std::cos(a1), y + len * std::sin(a1));
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + len * std::cos(a2), y + len * std::sin(a2));
}

void wave(cairo_t* cr, double x0, double x1, double amp, double cycles, double phase, double y = 0) {
    const int n = 48;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double x = x0 + (x1 - x0) * t;
        // Subtracts because y grows downwards, so a wave with phase 0 first rises. The phase is
        // counted in cycles, not radians: 0.25 starts on a crest.
        const double yy = y - amp * std::sin(2 * kPi * (cycles * t + phase));
        if (i == 0)
            cairo_move_to(cr, x, yy);
        else
            cairo_line_to(cr, x, yy);
    }
}

}  // namespace

// Each case builds a path, and the end of the function fills or strokes whatever is left of it. A
// case that needs both paints its first part itself and leaves the rest. Since the scaling covers
// the line width too, a glyph of size 12 has strokes 1 unit wide.
void glyph(cairo_t* cr, Glyph g, double cx, double cy, double size, Rgb c, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size / 24.0, size / 24.0);
    cairo_new_path(cr);
    setColour(cr, c, alpha);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Set by a case whose remaining path is to be filled; otherwise it is stroked.
    bool fill = false;
    switch (g) {
    case Glyph::Close:
        line(cr, -6, -6, 6, 6);
        line(cr, 6, -6, -6, 6);
        break;
    case Glyph::ArrowLeft:
        cairo_move_to(cr, 4, -7);
        cairo_line_to(cr, -5, 0);
        cairo_line_to(cr, 4, 7);
        cairo_close_path(cr);
        fill = true;
        break;
    case Glyph::ArrowRight:
        cairo_move_to(cr, -4, -7);
        cairo_line_to(cr, 5, 0);
        cairo_line_to(cr, -4, 7);
        cairo_close_path(cr);
        fill = true;
        break;
    case Glyph::Trash:
        line(cr, -7, -5, 7, -5);
        line(cr, -2.5, -7.5, 2.5, -7.5);
        cairo_move_to(cr, -5, -5);
        cairo_line_to(cr, -4, 8);
        cairo_line_to(cr, 4, 8);
        cairo_line_to(cr, 5, -5);
        line(cr, -1.5, -1.5, -1.2, 5);
        line(cr, 1.5, -1.5, 1.2, 5);
        break;
    case Glyph::Dice:
    case Glyph::DiceMinus:
        roundedRect(cr, -8, -8, 16, 16, 3.5);
        // Stroke the box now, because the dots are filled and one path cannot be painted both ways
        // at the end.
        cairo_stroke(cr);
        if (g == Glyph::Dice) {
            dot(cr, -3.8, -3.8, 1.7);
            dot(cr, 0, 0, 1.7);
            dot(cr, 3.8, 3.8, 1.7);
        } else {
            dot(cr, -3.8, -3.8, 1.7);
            dot(cr, 3.8, 3.8, 1.7);
            // Fill the two dots first; the minus and plus signs that follow are left for the final
            // stroke.
            cairo_fill(cr);
            line(cr, -3.5, 3.8, 0.5, 3.8);
            line(cr, 2, -3.8, 6, -3.8);
            line(cr, 4, -5.8, 4, -1.8);
            break;
        }
        fill = true;
        break;
    case Glyph::Reset:
        // Runs from -63 to 261 degrees, which leaves a gap of 36 for the arrow.
        cairo_arc(cr, 0, 0, 7, -kPi * 0.35, kPi * 1.45);
        arrowHead(cr, 7 * std::cos(-kPi * 0.35), 7 * std::sin(-kPi * 0.35), kPi * 0.15 - kPi / 2 + kPi, 4.5);
        break;
    case Glyph::RecordDot:
        dot(cr, 0, 0, 7);
        fill = true;
        break;
    case Glyph::Undo:
    case Glyph::Redo: {
        // Redo is the mirror image: s turns every x around, and the arrow's angle has to be
        // swapped separately.
        const double s = g == Glyph::Undo ? 1 : -1;
        cairo_move_to(cr, s * -6, -3);
        cairo_line_to(cr, s * 3, -3);
        cairo_curve_to(cr, s * 9, -3, s * 9, 7, s * 3, 7);
        cairo_line_to(cr, s * -2, 7);
        arrowHead(cr, s * -6, -3, g == Glyph::Undo ? kPi : 0, 4.5);
        break;
    }
    case Glyph::Gear: {
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            // Sixteen flats alternate between radius 9 for a tooth and 6.8 for a gap. Each covers
            // 11.25 degrees either side of its middle, so they meet without spaces.
            const double a = kPi * i / teeth, r = (i % 2 == 0) ? 9 : 6.8;
            const double a0 = a - kPi / teeth / 2, a1 = a + kPi / teeth / 2;
            if (i == 0)
                cairo_move_to(cr, r * std::cos(a0), r * std::sin(a0));
            cairo_line_to(cr, r * std::cos(a0), r * std::sin(a0));
            cairo_line_to(cr, r * std::cos(a1), r * std::sin(a1));
        }
        cairo_close_path(cr);
        dot(cr, 0, 0, 3);
        // With this rule the inner dot becomes a hole instead of being filled over. The restore at
        // the end puts the old rule back.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fill = true;
        break;
    }
    case Glyph::Pin:
        cairo_move_to(cr, -4, -8);
        cairo_line_to(cr, 4, -8);
        cairo_line_to(cr, 3, -1);
        cairo_line_to(cr, 6, 2);
        cairo_line_to(cr, -6, 2);
        cairo_line_to(cr, -3, -1);
        cairo_close_path(cr);
        // The head is filled here, and the needle is left for the final stroke.
        cairo_fill(cr);
        line(cr, 0, 2, 0, 9);
        break;
    case Glyph::Circle:
        dot(cr, 0, 0, 5);
        fill = true;
        break;
    case Glyph::RampUp:
        cairo_move_to(cr, -8, 7);
        cairo_line_to(cr, 8, -7);
        cairo_line_to(cr, 8, 7);
        break;
    case Glyph::UpDown:
        cairo_move_to(cr, -9, 7);
        cairo_line_to(cr, 0, -7);
        cairo_line_to(cr, 9, 7);
        break;
    case Glyph::Sine: wave(cr, -9, 9, 6.5, 1, 0); break;
    case Glyph::Invert:
        line(cr, -4, -8, -4, 8);
        // With y growing downwards, minus a quarter turn points up and plus a quarter turn points
        // down.
        arrowHead(cr, -4, -8, -kPi / 2, 4);
        line(cr, 4, 8, 4, -8);
        arrowHead(cr, 4, 8, kPi / 2, 4);
        break;
    case Glyph::ShiftLeft:
    case Glyph::ShiftRight: {
        const double s = g == Glyph::ShiftLeft ? -1 : 1;
        line(cr, s * -7, 0, s * 6, 0);
        arrowHead(cr, s * 6, 0, g == Glyph::ShiftLeft ? kPi : 0, 5);
        line(cr, s * 9, -7, s * 9, 7);
        break;
    }
    case Glyph::Clock:
        dot(cr, 0, 0, 8);
        cairo_stroke(cr);
        line(cr, 0, 0, 0, -5);
        line(cr, 0, 0, 3.5, 2);
        break;
    case Glyph::Infinity:
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, 3, -6, 9, -6, 9, 0);
        cairo_curve_to(cr, 9, 6, 3, 6, 0, 0);
        cairo_curve_to(cr, -3, -6, -9, -6, -9, 0);
        cairo_curve_to(cr, -9, 6, -3, 6, 0, 0);
        break;
    case Glyph::Midi:
        // A five-pin socket.
        dot(cr, 0, 0, 9);
        cairo_stroke(cr);
        for (int i = 0; i < 5; ++i) {
            // The pins go from 180 to 360 degrees in steps of 45, which is the upper half here;
            // the third is at the very top. The key of the socket lies opposite, at the bottom.
            const double a = kPi * (1.0 + 0.25 * i);
            dot(cr, 5.2 * std::cos(a), 5.2 * std::sin(a) + 1, 1.35);
        }
        cairo_fill(cr);
        cairo_rectangle(cr, -2, 6.2, 4, 2.2);
        fill = true;
        break;
    case Glyph::RecTrigger:
        dot(cr, -2, 0, 5);
        cairo_fill(cr);
        line(cr, 5, -7, 5, 7);
        arrowHead(cr, 5, -7, -kPi / 2, 3.5);
        break;
    case Glyph::Transient:
        cairo_move_to(cr, -9, 5);
        cairo_line_to(cr, -3, 5);
        cairo_line_to(cr, -1, -8);
        cairo_line_to(cr, 2, 3);
        cairo_curve_to(cr, 4, 5, 6, 5, 9, 5);
        break;
    case Glyph::TriggerSteps:
        for (int i = 0; i < 4; ++i) {
            const double h = (i % 2 == 0) ? 12 : 6;
            cairo_rectangle(cr, -9 + i * 5, 7 - h, 3, h);
        }
        fill = true;
        break;
    case Glyph::Orbit:
        // A planet with a tilted orbit and a moon on it.
        cairo_save(cr);
        cairo_rotate(cr, -0.45);
        cairo_scale(cr, 1, 0.52);
        cairo_arc(cr, 0, 0, 10.5, 0, 2 * kPi);
        // Restored before the stroke, so the squeeze shapes the orbit but not the pen. Otherwise
        // the line would be thinner in some places than in others.
        cairo_restore(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        dot(cr, 0, 0, 3.2);
        cairo_fill(cr);
        dot(cr, 9.4, -4.6, 2.2);
        fill = true;
        break;
    case Glyph::Sliders:
        for (int i = 0; i < 3; ++i) {
            // The knobs sit at three different heights: low, high and in the middle.
            const double x = -6 + 6 * i, k = (i == 1) ? -3 : (i == 0 ? 3 : 0);
            line(cr, x, -8, x, 8);
            cairo_stroke(cr);
            cairo_rectangle(cr, x - 2.5, k - 1.8, 5, 3.6);
            cairo_fill(cr);
        }
        break;
    case Glyph::FlightPath: {
        static constexpr double kX[4] = {-8, -3, 3, 8}, kY[4] = {6, -4, 3, -6};
        for (int i = 0; i < 4; ++i)
            if (i == 0)
                cairo_move_to(cr, kX[i], kY[i]);
            else
                cairo_line_to(cr, kX[i], kY[i]);
        cairo_stroke(cr);
        for (int i = 0; i < 4; ++i)
            dot(cr, kX[i], kY[i], 2.2);
        fill = true;
        break;
    }
    case Glyph::Book:
        cairo_move_to(cr, 0, -5);
        cairo_curve_to(cr, -3, -7, -6, -7, -9, -6);
        cairo_line_to(cr, -9, 7);
        cairo_curve_to(cr, -6, 6, -3, 6, 0, 8);
        cairo_curve_to(cr, 3, 6, 6, 6, 9, 7);
        cairo_line_to(cr, 9, -6);
        cairo_curve_to(cr, 6, -7, 3, -7, 0, -5);
        cairo_line_to(cr, 0, 8);
        break;
    case Glyph::Plane:
        cairo_move_to(cr, -9, 1);
        cairo_line_to(cr, 9, -7);
        cairo_line_to(cr, 2, 8);
        cairo_line_to(cr, 0, 2);
        cairo_close_path(cr);
        break;
    case Glyph::Power:
        // Runs from -54 to 234 degrees and leaves a gap of 72 centred at the top, where the bar
        // passes through.
        cairo_arc(cr, 0, 1, 7.5, -kPi * 0.30, kPi * 1.30);
        cairo_stroke(cr);
        line(cr, 0, -9, 0, 0);
        break;
    case Glyph::Envelope:
        cairo_move_to(cr, -9, 7);
        cairo_line_to(cr, -5, -7);
        cairo_line_to(cr, 1, -7);
        cairo_curve_to(cr, 4, 2, 6, 6, 9, 7);
        break;
    case Glyph::Lfo: wave(cr, -9, 9, 5.5, 1.5, 0); break;
    case Glyph::Steps:
        cairo_move_to(cr, -9, 6);
        cairo_line_to(cr, -5, 6);
        cairo_line_to(cr, -5, -2);
        cairo_line_to(cr, -1, -2);
        cairo_line_to(cr, -1, 2);
        cairo_line_to(cr, 3, 2);
        cairo_line_to(cr, 3, -7);
        cairo_line_to(cr, 9, -7);
        break;
    case Glyph::Key:
        roundedRect(cr, -8, -8, 16, 16, 2);
        cairo_stroke(cr);
        line(cr, -2.7, 8, -2.7, 0);
        line(cr, 2.7, 8, 2.7, 0);
        cairo_stroke(cr);
        cairo_rectangle(cr, -4.5, -8, 3.5, 8);
        cairo_rectangle(cr, 1, -8, 3.5, 8);
        fill = true;
        break;
    case Glyph::Note:
        cairo_save(cr);
        cairo_translate(cr, -2.5, 5);
        cairo_rotate(cr, -0.45);
        cairo_scale(cr, 1.0, 0.72);
        cairo_arc(cr, 0, 0, 4.2, 0, 2 * kPi);
        // The head is a circle flattened and turned by the transformation; the stem must be drawn
        // after it is undone.
        cairo_restore(cr);
        cairo_fill(cr);
        line(cr, 1.3, 4, 1.3, -8);
        // Continues from the upper end of the stem, where the line just stopped, so the flag is
        // attached to it.
        cairo_curve_to(cr, 3, -5, 7, -5, 6, -1);
        break;
    case Glyph::ChevronUp:
        cairo_move_to(cr, -7, 4);
        cairo_line_to(cr, 0, -3);
        cairo_line_to(cr, 7, 4);
        break;
    case Glyph::ChevronDown:
        cairo_move_to(cr, -7, -3);
        cairo_line_to(cr, 0, 4);
        cairo_line_to(cr, 7, -3);
        break;
    case Glyph::Send:
        line(cr, -9, -4, 9, -4);
        cairo_move_to(cr, -4, -4);
        cairo_curve_to(cr, -2, 6, 2, 6, 4, 6);
        line(cr, 4, 6, 9, 6);
        dot(cr, -4, -4, 1.8);
        break;
    case Glyph::Insert:
        line(cr, -9, 0, -5, 0);
        roundedRect(cr, -5, -5, 10, 10, 2);
        line(cr, 5, 0, 9, 0);
        break;
    case Glyph::Slice:
        for (int i = -1; i <= 1; ++i)
            line(cr, i * 6, -8, i * 6, 8);
        cairo_stroke(cr);
        wave(cr, -9, 9, 3.5, 2, 0.1);
        // The cut lines are already painted at width 2. cairo reads the width when it strokes, so
        // this one applies to the wave alone.
        cairo_set_line_width(cr, 1.4);
        break;
    case Glyph::Density:
        for (auto [x, y, r] : {std::tuple{-5.5, -4.0, 2.6},
                               {3.0, -6.0, 2.0},
                               {6.5, 1.5, 2.6},
                               {-1.0, 1.0, 3.0},
                               {-6.5, 5.5, 1.8},
                               {2.5, 7.0, 2.0}})
            dot(cr, x, y, r);
        fill = true;
        break;
    case Glyph::Mode:
        for (int i = 0; i < 5; ++i) {
            const double x = -8 + i * 4;
            // Gives an uneven row of bars from a small formula: the remainders 0, 3, 2, 1, 0 make
            // heights of 4, 13, 10, 7 and 4.
            const double h = 4 + 3 * ((i * 7) % 4);
            line(cr, x, 6, x, 6 - h);
        }
        cairo_set_line_width(cr, 2.4);
        break;
    case Glyph::GrainSize:
        cairo_move_to(cr, -7, 3);
        cairo_curve_to(cr, -3, -9, 3, -9, 7, 3);
        cairo_stroke(cr);
        line(cr, -9, 7, 9, 7);
        arrowHead(cr, -9, 7, kPi, 3.5);
        arrowHead(cr, 9, 7, 0, 3.5);
        break;
    case Glyph::Speed:
        for (int i = 0; i < 2; ++i) {
            cairo_move_to(cr, -7 + i * 7, -7);
            cairo_line_to(cr, 0 + i * 7, 0);
            cairo_line_to(cr, -7 + i * 7, 7);
        }
        cairo_set_line_width(cr, 2.4);
        break;
    case Glyph::Position:
        // The last argument moves the wave 4 units down, to leave space for the marker above.
        wave(cr, -9, 9, 3, 2.5, 0, 4);
        cairo_stroke(cr);
        line(cr, 1, -6, 1, 9);
        cairo_stroke(cr);
        cairo_move_to(cr, -3, -9);
        cairo_line_to(cr, 5, -9);
        cairo_line_to(cr, 1, -5);
        cairo_close_path(cr);
        fill = true;
        break;
    case Glyph::Jitter:
        cairo_move_to(cr, -9, 1);
        cairo_line_to(cr, -6, -5);
        cairo_line_to(cr, -3, 6);
        cairo_line_to(cr, 0, -7);
        cairo_line_to(cr, 3, 4);
        cairo_line_to(cr, 6, -3);
        cairo_line_to(cr, 9, 2);
        break;
    case Glyph::Pitch:
        line(cr, -4, 8, -4, -7);
        arrowHead(cr, -4, -8, -kPi / 2, 4);
        line(cr, 4, -8, 4, 7);
        arrowHead(cr, 4, 8, kPi / 2, 4);
        break;
    case Glyph::ModTime:
        dot(cr, 0, 1.5, 7.5);
        cairo_stroke(cr);
        line(cr, 0, 1.5, 0, -3);
        line(cr, 0, 1.5, 3.5, 3.5);
        line(cr, -2.5, -8.5, 2.5, -8.5);
        break;
    case Glyph::FilterCurve:
        cairo_move_to(cr, -9, -3);
        cairo_line_to(cr, -1, -3);
        cairo_curve_to(cr, 3, -3, 3, -7, 4, -6);
        cairo_curve_to(cr, 5, -5, 6, 4, 9, 7);
        break;
    case Glyph::Assign:
        line(cr, -9, 0, 9, 0);
        arrowHead(cr, -9, 0, kPi, 4);
        arrowHead(cr, 9, 0, 0, 4);
        cairo_stroke(cr);
        dot(cr, 0, 0, 2.6);
        fill = true;
        break;
    case Glyph::Reverb:
        dot(cr, -6, 0, 2);
        cairo_fill(cr);
        for (int i = 1; i <= 3; ++i) {
            cairo_new_sub_path(cr);
            // Radii 7, 10.5 and 14 around a source at x = -6, so the widest arc ends at x = 8,
            // still within the grid.
            cairo_arc(cr, -6, 0, 3.5 + i * 3.5, -kPi * 0.33, kPi * 0.33);
        }
        break;
    case Glyph::Delay:
        for (int i = 0; i < 4; ++i) {
            // Each echo is 3.5 shorter than the one before: 14, 10.5, 7 and 3.5.
            const double h = 14 - i * 3.5;
            line(cr, -8 + i * 5.3, 7, -8 + i * 5.3, 7 - h);
        }
        cairo_set_line_width(cr, 2.6);
        break;
    }
    if (fill)
        cairo_fill(cr);
    else
        cairo_stroke(cr);
    cairo_restore(cr);
}

// Covers a rectangle with fine noise by repeating one small random tile. The same seed gives the
// same specks, so pictures come out alike on each run.
void grainTexture(cairo_t* cr, double x, double y, double w, double h, double strength, unsigned seed) {
    constexpr int kTile = 64;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTile, kTile);
    // cairo must finish its own work on the surface before the pixels are written directly, and be
    // told afterwards that they have changed.
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (int row = 0; row < kTile; ++row) {
        // The stride is in bytes and may exceed the row's own width, so it is added to the byte
        // pointer before the cast.
        auto* words = reinterpret_cast<std::uint32_t*>(data + row * stride);
        for (int col = 0; col < kTile; ++col) {
            // Relies on unsigned arithmetic wrapping at 32 bits. The top byte is used, as the low
            // bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            const std::uint32_t v = (state >> 24) & 0xff;
            // Light or dark specks: white or black at a small alpha (premultiplied).
            const std::uint32_t a = (v & 0x7f) / 8;
            // The low seven bits give an alpha from 0 to 15 and the top bit picks white or black.
            // Premultiplied colour may not exceed its alpha, so white is stored as the alpha
            // itself: v = 200 gives 9 and the pixel 0x09090909, while v = 72 gives 0x09000000.
            const std::uint32_t c = (v & 0x80) ? a : 0;
            words[col] = (a << 24) | (c << 16) | (c << 8) | c;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    // The tile repeats from the origin of the drawing, not from x and y, so neighbouring areas
    // with the same seed continue each other's pattern.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, p);
    // Scales the specks' alpha, which is at most 15 / 255, so even at strength 1 the texture stays
    // faint.
    cairo_paint_with_alpha(cr, strength);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    cairo_surface_destroy(tile);
}

}  // namespace tqart
