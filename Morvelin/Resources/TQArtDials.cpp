// Knob strips, modulation rings and their masks, level rings and bars, and the About panel's
// turning wheels, reels and grain bands.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "Resources/TQArtPainter.h"
#include "Resources/TQArtParts.h"

using namespace tqart;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Modulation rings lie outside the knob's own track, where the masks can cover them.
constexpr double kModRingRadius = 54.0;
constexpr double kModRingWidth = 3.2;
// Must stay wider than the widest pass of the ring. tqPaintModulationRing draws a halo of 3.2 +
// 2.4 = 5.6, spanning radius 51.2 to 56.8, and the mask of 6.0 spans 51 to 57, so no coloured edge
// shows beside it. Change the ring width and this one together.
constexpr double kModMaskWidth = 6.0;

// Turns a row of the strip into a value from 0 to 1, with the first row giving 0 and the last
// exactly 1: in a strip of 101 rows, row 50 gives 50 / 100 = 0.5. A strip of one row yields 0,
// which also avoids dividing by zero.
double frameValue(const TQBitmapFile& file, const TQArtCell& cell) {
    const int frames = file.rows;
    return frames > 1 ? double(cell.row) / (frames - 1) : 0.0;
}

}  // namespace

// The cell's width alone sets the size, so the knob is centred properly only in a square cell. The
// style is picked by that size and the accent by the file's name, so renaming a picture can change
// its colour.
void tqPaintKnob(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const double size = cell.width;
    knob(cr, size / 2, size / 2, knobStyleFor(int(size)), frameValue(file, cell), areaAccent(file.name));
}

void tqPaintModulationRing(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    // At value 0 the cell is left untouched, which keeps the first frame of the strip empty.
    const double value = frameValue(file, cell);
    if (value <= 0)
        return;
    const double c = cell.width / 2;
    const Rgb accent = areaAccent(file.name);
    const double to = knobAngle(value);
    // A wide, faint pass makes the halo and has to come first, because the narrow bright pass is
    // laid over its middle.
    ringArc(cr, c, c, kModRingRadius, -135, to, kModRingWidth + 2.4, accent, 0.22);
    ringArc(cr, c, c, kModRingRadius, -135, to, kModRingWidth, lighten(accent, 0.30));
}

void tqPaintModulationMask(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    // Row r covers the ring up to r / 128, in the flat colour behind the grain knobs of the
    // Modulation page (column 0) or of the Orbiter page (column 1).
    if (cell.row <= 0)
        return;
    const double c = cell.width / 2;
    const Rgb backdrop = cell.column == 0 ? kGrainPanel : kGrainPanelOrbiter;
    // The mask starts 6 degrees before the ring's own start at -135. At radius 54 that is about
    // 5.7 pixels, enough to hide a round cap of the halo, which would stick out by 2.8. The final
    // false asks for a flat end, so the mask stops exactly at its angle: row 64 gives 0.5 and ends
    // at twelve o'clock. The divisor is fixed at 128 and does not follow file.rows, unlike
    // frameValue.
    ringArc(cr, c, c, kModRingRadius, -141, knobAngle(cell.row / 128.0), kModMaskWidth, backdrop, 1.0, false);
}

void tqPaintLevelRing(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const double c = cell.width / 2;
    const std::string_view name = file.name;
    // These defaults serve names with neither "Inner" nor "Outer". The inner ring spans radius
    // 59.5 to 63.5 and the outer one 65.5 to 69.5, so the pair can be laid over each other with a
    // gap of 2 pixels.
    double radius = 63, width = 6;
    Rgb accent = kOutput;
    if (name.find("Inner") != std::string_view::npos) {
        radius = 61.5;
        width = 4;
    } else if (name.find("Outer") != std::string_view::npos) {
        radius = 67.5;
        width = 4;
        accent = lighten(kOutput, 0.18);
    }
    // A segmented ring: 45 segments of 6 degrees, lit up to the frame's level.
    const double level = frameValue(file, cell);
    const double lit = knobAngle(level);
    constexpr int kSegments = 45;
    for (int i = 0; i < kSegments; ++i) {
        // Each segment gives up 0.8 degrees at both ends, leaving 4.4 lit degrees and gaps of 1.6.
        // The first one runs from -134.2 to -129.8. Its dark form is drawn whatever the level, as
        // the ground for the lit part.
        const double from = -135 + 6.0 * i + 0.8, to = -135 + 6.0 * (i + 1) - 0.8;
        ringArc(cr, c, c, radius, from, to, width, rgb(24, 25, 29), 1.0, false);
        if (level <= 0 || from >= lit)
            continue;
        // The last lit segment is cut off at the level instead of being lit whole. At level 0.5
        // the limit is 0 degrees: segment 22 runs from -2.2 to 2.2 and is lit up to 0, while
        // segment 23 starts at 3.8 and stays dark.
        const double end = std::min(to, lit);
        // The shade depends on the segment's place in the ring, not on the level, so a segment
        // keeps its colour from frame to frame while others light up after it.
        const double t = double(i) / (kSegments - 1);
        const Rgb segment = mix(darken(accent, 0.15), lighten(accent, 0.35), t);
        ringArc(cr, c, c, radius, from, end, width + 3, segment, 0.16, false);
        ringArc(cr, c, c, radius, from, end, width, segment, 1.0, false);
    }
}

void tqPaintLevelBar(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    const Rgb accent = areaAccent(file.name);
    roundedRect(cr, 0, 0, w, h, h / 2);
    setColour(cr, kWell);
    cairo_fill(cr);
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2 - 0.5);
    setColour(cr, Rgb{1, 1, 1}, 0.05);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double fill = w * frameValue(file, cell);
    if (fill <= 0)
        return;
    // The gradient runs over the full width of the bar, not over the filled part. A given x
    // therefore has the same colour in every frame, and a rising level uncovers brighter colours.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    const Rgb dim = darken(accent, 0.35), bright = lighten(accent, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 0, dim.r, dim.g, dim.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bright.r, bright.g, bright.b);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so the pattern can be released here,
    // before the fill that uses it.
    cairo_pattern_destroy(p);
    // The fill is at least as wide as it is high. roundedRect limits the radius to half the
    // shorter side, so a fill 3 wide in a bar 8 high would shrink to a sliver; it is drawn 8 wide
    // instead, and the bright tip alone shows the true level.
    roundedRect(cr, 0, 0, std::max(fill, h), h, h / 2);
    cairo_fill(cr);
    // A bright tip at the level.
    cairo_rectangle(cr, std::max(0.0, fill - 2), 0, 2, h);
    setColour(cr, lighten(accent, 0.7));
    cairo_fill(cr);
}

namespace {

// A grain: a windowed burst of a wave, as filled envelope and inner wave lines.
void grainShape(cairo_t* cr, double cx, double cy, double width, double height, Rgb c, double cycles) {
    // The outline takes 40 steps along the upper edge and 40 back along the lower one. The
    // envelope is a raised cosine: 0 at both ends, 0.5 at a quarter of the width and 1 in the
    // middle, so the grain tapers to a point on each side.
    const int n = 40;
    cairo_new_path(cr);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double env = 0.5 - 0.5 * std::cos(2 * kPi * t);
        const double x = cx - width / 2 + width * t;
        if (i == 0)
            cairo_move_to(cr, x, cy - height * env);
        else
            cairo_line_to(cr, x, cy - height * env);
    }
    // Runs backwards so that the two edges form one closed outline. Going forwards again would
    // cross the shape with a diagonal.
    for (int i = n; i >= 0; --i) {
        const double t = double(i) / n;
        const double env = 0.5 - 0.5 * std::cos(2 * kPi * t);
        cairo_line_to(cr, cx - width / 2 + width * t, cy + height * env);
    }
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - height, 0, cy + height);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.05);
    cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.05);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    cairo_new_path(cr);
    // The wave needs finer steps than the envelope. With 160 steps, the 5 cycles that grainBand
    // asks for at most still get 32 points each.
    for (int i = 0; i <= 4 * n; ++i) {
        const double t = double(i) / (4 * n);
        const double env = 0.5 - 0.5 * std::cos(2 * kPi * t);
        const double x = cx - width / 2 + width * t;
        // The factor 0.92 keeps the crests of the wave just inside the filled envelope.
        const double y = cy - height * 0.92 * env * std::sin(2 * kPi * cycles * t);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    setColour(cr, lighten(c, 0.35), 0.95);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// The grain band repeats every 384 pixels: 16 grains, 24 pixels apart; the last 8 columns of
// the picture repeat its first ones, so the scrolling pair of images joins without a seam.
void grainBand(cairo_t* cr, double h, bool cut) {
    constexpr double kPeriod = 384;
    constexpr int kCount = 16;
    // Heights as fractions of the room available. The table has to keep kCount entries, since its
    // index also wraps by kCount for the widths below.
    static constexpr double kHeights[kCount] = {0.55, 0.8,  0.4, 0.95, 0.6,  0.3, 0.85, 0.5,
                                                0.7,  0.35, 0.9, 0.45, 0.75, 0.6, 0.25, 0.65};
    const double cy = h / 2;
    // The lane: a faint line through the middle.
    cairo_rectangle(cr, 0, cy - 0.5, 392, 1);
    setColour(cr, kGrains, 0.25);
    cairo_fill(cr);
    // The neighbouring periods are drawn too, so a grain that crosses an edge of the picture has
    // its missing half supplied by its copy from the next period.
    for (int rep = -1; rep <= 1; ++rep) {
        for (int i = 0; i < kCount; ++i) {
            const double x = rep * kPeriod + (i + 0.5) * kPeriod / kCount;
            // The widest grain is 34 + 18 * 0.95 = 51.1 pixels, reaching 25.6 from its centre, so
            // a margin of 60 beyond the 392 pixels of the picture drops nothing visible.
            if (x < -60 || x > 452)
                continue;
            const double height = (h / 2 - 8) * kHeights[i];
            // The width reads the same table five places further on, so tall grains are not always
            // the wide ones. Widths run from 38.5 to 51.1, and at a distance of 24 the neighbours
            // overlap.
            const double width = 34 + 18 * kHeights[(i + 5) % kCount];
            Rgb c = kGrains;
            if (cut)
                c = kGroupColour[(i % 3 == 0) ? 0 : (i % 3 == 1 ? 3 : 4)];
            grainShape(cr, x, cy, width, height, c, 2 + i % 4);
        }
        if (cut) {
            // Cut marks: every 48 pixels a thin bright slit.
            for (int k = 0; k < 8; ++k) {
                // Eight marks at 48 pixels fill one period of 384. The first is centred on 24,
                // halfway between the grains at 12 and 36, and the later ones lie between grains
                // in the same way.
                const double x = rep * kPeriod + k * 48 + 23.5;
                if (x < 0 || x > 392)
                    continue;
                cairo_rectangle(cr, x, 10, 1, h - 20);
                setColour(cr, kBright, 0.35);
                cairo_fill(cr);
            }
        }
    }
}

// The angle reaches the tread marks and the spokes alone. Shadow and gradients ignore it, so the
// light stays in place while the wheel turns. Each part is painted over the one before, from the
// tyre inwards to the hub.
void spokedWheel(cairo_t* cr, double cx, double cy, double radius, double angle, Rgb accent) {
    // Tyre.
    cairo_arc(cr, cx, cy + 1.5, radius, 0, 2 * kPi);
    setColour(cr, kInk, 0.6);
    cairo_fill(cr);
    cairo_pattern_t* tyre =
        cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.4, radius * 0.2, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(tyre, 0, 0.20, 0.20, 0.22);
    cairo_pattern_add_color_stop_rgb(tyre, 1, 0.07, 0.07, 0.08);
    cairo_set_source(cr, tyre);
    cairo_pattern_destroy(tyre);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_fill(cr);
    // Tread marks turn with the wheel.
    for (int i = 0; i < 36; ++i) {
        // The marks are 10 degrees apart. They are gathered in one path and stroked together after
        // the loop.
        const double a = angle + i * kPi / 18;
        cairo_move_to(cr, cx + (radius - 1.5) * std::cos(a), cy + (radius - 1.5) * std::sin(a));
        cairo_line_to(cr, cx + (radius - 6) * std::cos(a), cy + (radius - 6) * std::sin(a));
    }
    setColour(cr, rgb(60, 61, 66), 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Rim.
    const double rim = radius * 0.74;
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, cy - rim, 0, cy + rim);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.62, 0.63, 0.66);
    cairo_pattern_add_color_stop_rgb(metal, 0.5, 0.36, 0.37, 0.40);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.22, 0.22, 0.25);
    cairo_set_source(cr, metal);
    cairo_pattern_destroy(metal);
    cairo_arc(cr, cx, cy, rim, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, rim * 0.86, 0, 2 * kPi);
    setColour(cr, rgb(20, 21, 24));
    cairo_fill(cr);
    // Six spokes.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 6; ++i) {
        const double a = angle + i * kPi / 3;
        // Spokes start at 0.2 of the rim, inside the hub's 0.26. The hub is painted afterwards and
        // hides their inner ends.
        cairo_move_to(cr, cx + rim * 0.2 * std::cos(a), cy + rim * 0.2 * std::sin(a));
        cairo_line_to(cr, cx + rim * 0.86 * std::cos(a), cy + rim * 0.86 * std::sin(a));
    }
    setColour(cr, rgb(150, 152, 158));
    // The spokes get thinner with the wheel but not below 3 pixels, a limit that applies to radii
    // under about 43.
    cairo_set_line_width(cr, std::max(3.0, radius * 0.07));
    cairo_stroke(cr);
    // Hub with an accent cap.
    cairo_arc(cr, cx, cy, rim * 0.26, 0, 2 * kPi);
    setColour(cr, rgb(70, 72, 78));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, rim * 0.14, 0, 2 * kPi);
    setColour(cr, accent);
    cairo_fill(cr);
}

// Here tape is the radius of the wound pack, not a length. It should lie between the hub and the
// flange's edge, as the pack is painted over the flange.
void reel(cairo_t* cr, double cx, double cy, double radius, double tape, double angle) {
    cairo_arc(cr, cx, cy + 1.5, radius, 0, 2 * kPi);
    setColour(cr, kInk, 0.55);
    cairo_fill(cr);
    // Flange.
    cairo_pattern_t* flange =
        cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.35, radius * 0.1, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(flange, 0, 0.50, 0.51, 0.55);
    cairo_pattern_add_color_stop_rgb(flange, 1, 0.20, 0.21, 0.24);
    cairo_set_source(cr, flange);
    cairo_pattern_destroy(flange);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_fill(cr);
    // Tape pack.
    cairo_arc(cr, cx, cy, tape, 0, 2 * kPi);
    setColour(cr, rgb(58, 42, 34));
    cairo_fill(cr);
    // Winding lines every 3 pixels from 0.3 of the radius outwards. For radius 54 and a pack of 46
    // they run from 16.2 to 43.2, ten in all; a pack of 34 gets six.
    for (double r = radius * 0.3; r < tape; r += 3) {
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        setColour(cr, rgb(90, 66, 50), 0.35);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    // Three windows through the flange turn with the reel.
    for (int i = 0; i < 3; ++i) {
        const double a = angle + i * 2 * kPi / 3;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, radius * 0.86, a - 0.55, a + 0.55);
        // The inner arc runs backwards so that each window closes as a piece of a ring. A window
        // spans 1.1 radians, about 63 degrees, which leaves 57 degrees of flange before the next.
        cairo_arc_negative(cr, cx, cy, radius * 0.36, a + 0.55, a - 0.55);
        cairo_close_path(cr);
    }
    setColour(cr, rgb(14, 14, 17), 0.85);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, radius * 0.22, 0, 2 * kPi);
    setColour(cr, rgb(190, 192, 198));
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        // The hub's three marks are shifted by 60 degrees, which puts them midway between the
        // windows.
        const double a = angle + kPi / 3 + i * 2 * kPi / 3;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + radius * 0.21 * std::cos(a), cy + radius * 0.21 * std::sin(a));
    }
    setColour(cr, rgb(40, 41, 45));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, radius * 0.07, 0, 2 * kPi);
    setColour(cr, kGrains);
    cairo_fill(cr);
}

}  // namespace

// Chooses the picture by its exact file name. A name that matches neither the grain bands nor the
// reels ends up at the wheels. The grain bands do not depend on the row.
void tqPaintAnimation(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    if (name == "Grain@2x.png" || name == "Grain Cut@2x.png") {
        grainBand(cr, cell.height, name == "Grain Cut@2x.png");
        return;
    }
    if (name == "Reel@2x.png") {
        // Twelve frames turn the three-windowed reels through one third of a turn.
        const double angle = cell.row * (2 * kPi / 3) / 12;
        const double r = 54, cy = cell.height / 2;
        // Tape running from the left reel under a guide to the right one.
        cairo_move_to(cr, 58 - 44, cy + 30);
        // The tape is stroked before the reels are painted, so the flanges cover both of its ends.
        // The left end, 44 across and 30 down from its reel's centre, is 53.3 away and just inside
        // the radius of 54.
        cairo_line_to(cr, 113, cell.height - 6);
        cairo_line_to(cr, 168 + 34, cy + 28);
        setColour(cr, rgb(90, 66, 50));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // Both reels share one angle, 10 degrees per row. After 12 rows that makes 120 degrees,
        // where the three windows coincide with those of row 0 and the strip can loop.
        reel(cr, 58, cy, r, 46, angle);
        reel(cr, 168, cy, r, 34, angle * 1.0);
        cairo_arc(cr, 113, cell.height - 8, 5, 0, 2 * kPi);
        setColour(cr, rgb(160, 162, 168));
        cairo_fill(cr);
        return;
    }
    // Wheels: thirty frames turn the six spokes through a full turn.
    const double angle = cell.row * 2 * kPi / 30;
    const double c = cell.width / 2;
    // Three pixels are kept free around the wheel, which leaves room for its shadow, 1.5 pixels
    // lower. Each row turns the wheel by 12 degrees.
    spokedWheel(cr, c, c, c - 3, angle, name.find("Front") != std::string_view::npos ? kOutput : kMotion);
}
