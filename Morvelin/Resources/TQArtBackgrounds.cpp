// Page and panel backgrounds, the menu frame pieces and the opaque covers. Positions are those
// of the editor's layout (frame coordinates unless said otherwise), so that sections frame the
// controls that lie on them.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "Resources/TQArtPainter.h"
#include "Resources/TQArtParts.h"

using namespace tqart;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWidth = 2002;

// Left edge of modulation slot i relative to the slot views (engine table of slot offsets).
constexpr double kSlotOffset[12] = {0, 96, 272, 368, 464, 560, 656, 832, 1008, 1104, 1280, 1376};
constexpr double kSlotLeft = 264;  // frame x of the slot views
constexpr double kSlotWidth = 98;

// The grain panel, in frame coordinates: the same on both pages.
constexpr double kGrainX = 236, kGrainY = 308, kGrainW = 1530, kGrainH = 310;

void fillBase(cairo_t* cr, double x, double y, double w, double h) {
    setVerticalGradient(cr, y, h, rgb(27, 28, 32), rgb(19, 20, 23));
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void hatch(cairo_t* cr, double x, double y, double w, double h, Rgb c, double alpha, double step) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (double t = x - h; t < x + w; t += step) {
        cairo_move_to(cr, t, y + h);
        cairo_line_to(cr, t + h, y);
    }
    setColour(cr, c, alpha);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A framed section whose inside stays one flat colour (for the grain knobs and their masks).
void flatSection(cairo_t* cr, double x, double y, double w, double h, Rgb face) {
    softShadow(cr, x, y, w, h, 12, 4, 0.6);
    roundedRect(cr, x, y, w, h, 12);
    setColour(cr, face);
    cairo_fill(cr);
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 11.5);
    cairo_pattern_t* edge = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.14);
    cairo_pattern_add_color_stop_rgba(edge, 0.1, 1, 1, 1, 0.04);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, edge);
    cairo_pattern_destroy(edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The grain knob panel: five groups, each marked by an accent bar along the top edge and
// separated by faint lines; flat inside.
void grainPanel(cairo_t* cr, double ox, double oy, Rgb face) {
    const double x = kGrainX + ox, y = kGrainY + oy;
    flatSection(cr, x, y, kGrainW, kGrainH, face);
    struct Group {
        double from, to;
        Rgb accent;
    };
    const Group groups[5] = {{250, 484, kDensity},
                             {506, 1044, kGrains},
                             {1060, 1232, kModulation},
                             {1248, 1514, kFilter},
                             {1522, 1756, kEffects}};
    for (int i = 0; i < 5; ++i) {
        const double gx = groups[i].from + ox, gw = groups[i].to - groups[i].from;
        cairo_pattern_t* line = cairo_pattern_create_linear(gx, 0, gx + gw, 0);
        const Rgb a = groups[i].accent;
        cairo_pattern_add_color_stop_rgba(line, 0, a.r, a.g, a.b, 0.0);
        cairo_pattern_add_color_stop_rgba(line, 0.15, a.r, a.g, a.b, 0.9);
        cairo_pattern_add_color_stop_rgba(line, 0.85, a.r, a.g, a.b, 0.9);
        cairo_pattern_add_color_stop_rgba(line, 1, a.r, a.g, a.b, 0.0);
        cairo_set_source(cr, line);
        cairo_pattern_destroy(line);
        cairo_rectangle(cr, gx, y + 1, gw, 3);
        cairo_fill(cr);
        if (i > 0) {
            const double sx = (groups[i - 1].to + groups[i].from) / 2 + ox;
            cairo_rectangle(cr, sx, y + 24, 1, kGrainH - 48);
            setColour(cr, Rgb{1, 1, 1}, 0.05);
            cairo_fill(cr);
            cairo_rectangle(cr, sx + 1, y + 24, 1, kGrainH - 48);
            setColour(cr, kInk, 0.35);
            cairo_fill(cr);
        }
    }
    // Wells of the three closed menus (pitch scale, time target, filter source), clear of the
    // knobs' modulation rings.
    for (auto [l, r] : {std::pair{916.0, 1026.0}, std::pair{1082.0, 1208.0}, std::pair{1264.0, 1372.0}})
        well(cr, l + ox, 556 + oy, r - l, 42, 8, darken(face, 0.3));
}

// The window's header: top bar with the logo mark and the preset well, then the detector,
// the recorder display, the window and buffer section and the recorder section, then the
// overview of the recording. The same band heads both pages.
void header(cairo_t* cr) {
    fillBase(cr, 0, 0, kWidth, 304);
    setVerticalGradient(cr, 0, 80, rgb(40, 41, 46), rgb(28, 29, 33));
    cairo_rectangle(cr, 0, 0, kWidth, 80);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 79, kWidth, 1);
    setColour(cr, kInk);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 80, kWidth, 1);
    setColour(cr, Rgb{1, 1, 1}, 0.05);
    cairo_fill(cr);
    grainTexture(cr, 0, 0, kWidth, 80, 0.35, 7);

    // Logo mark: an orbit with five moons in the areas' colours, and a trail of grains.
    cairo_save(cr);
    cairo_translate(cr, 62, 39);
    cairo_save(cr);
    cairo_rotate(cr, -0.32);
    cairo_scale(cr, 1, 0.42);
    cairo_arc(cr, 0, 0, 34, 0, 2 * kPi);
    cairo_restore(cr);
    setColour(cr, kMotion, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    glow(cr, 0, 0, 8, 10, kMotion, 0.45);
    cairo_arc(cr, 0, 0, 9, 0, 2 * kPi);
    setColour(cr, lighten(kMotion, 0.35));
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        const double a = -0.32 + i * 2 * kPi / 5 + 0.5;
        const double px = 34 * std::cos(a), py = 14.3 * std::sin(a);
        const double rx = px * std::cos(-0.32) - py * std::sin(-0.32), ry = px * std::sin(-0.32) + py * std::cos(-0.32);
        cairo_arc(cr, rx, ry, 4, 0, 2 * kPi);
        setColour(cr, kGroupColour[i]);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    for (int i = 0; i < 22; ++i) {
        const double x = 118 + i * 11.5, h = 8 + 22 * std::fabs(std::sin(i * 0.63)) * (1 - i / 30.0);
        roundedRect(cr, x, 39 - h / 2, 5, h, 2.5);
        setColour(cr, mix(kGrains, kDensity, i / 22.0), 0.85 - i * 0.025);
        cairo_fill(cr);
    }

    // Preset well and the group of header buttons.
    well(cr, 776, 14, 450, 50, 10);
    well(cr, 1800, 10, 194, 62, 12, rgb(20, 21, 24));

    // Detector.
    sectionFrame(cr, 14, 86, 638, 104, kRecorder);
    well(cr, 30, 112, 330, 58, 6);
    for (int k = 1; k < 8; ++k) {
        cairo_rectangle(cr, 36 + 39 * k, 116, 1, 50);
        setColour(cr, kLine, 0.5);
        cairo_fill(cr);
    }
    // Recorder display.
    well(cr, 658, 92, 686, 90, 8);
    for (int k = 1; k < 8; ++k) {
        cairo_rectangle(cr, 662 + k * 84.75, 96, 1, 82);
        setColour(cr, kLine, 0.28);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 662, 146, 678, 1);
    setColour(cr, kRecorder, 0.18);
    cairo_fill(cr);
    // Window shape and buffer size.
    sectionFrame(cr, 1392, 86, 342, 104, kGrains);
    // Recorder.
    sectionFrame(cr, 1740, 86, 256, 104, kRecord);
    well(cr, 1820, 120, 72, 48, 8);

    // Overview of the recording across the whole width.
    well(cr, 6, 194, kWidth - 12, 108, 8, rgb(14, 15, 18));
    for (int k = 1; k < 12; ++k) {
        cairo_rectangle(cr, k * kWidth / 12, 198, 1, 100);
        setColour(cr, kLine, 0.22);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 10, 247, kWidth - 20, 1);
    setColour(cr, kRecorder, 0.22);
    cairo_fill(cr);
}

// The output column on the right: dry/wet, FX level and pan. oy shifts frame y to the picture.
void outputColumn(cairo_t* cr, double oy) {
    sectionFrame(cr, 1782, 306 + oy, 214, 642, kOutput);
    well(cr, 1822, 310 + oy, 118, 38, 8);
    // Dry/wet envelope: a strip with its two small knobs around the trigger lamp.
    well(cr, 1796, 490 + oy, 186, 52, 10, rgb(22, 23, 27));
}

// The left column: the page switch with the Mod Mix fader; below it the Random Assign group.
void leftColumnTop(cairo_t* cr, double oy) {
    sectionFrame(cr, 8, 312 + oy, 216, 296, kModulation);
    well(cr, 20, 484 + oy, 190, 58, 10, rgb(20, 21, 24));
    cairo_rectangle(cr, 48, 513 + oy, 134, 2);
    setColour(cr, kModulation, 0.4);
    cairo_fill(cr);
}

// Modulation slots: five groups of slot cards in the areas' colours.
void modulationSlots(cairo_t* cr) {
    const int groupFirst[6] = {0, 2, 7, 8, 10, 12};
    for (int g = 0; g < 5; ++g) {
        const double x0 = kSlotLeft + kSlotOffset[groupFirst[g]] - 6;
        const double x1 = kSlotLeft + kSlotOffset[groupFirst[g + 1] - 1] + kSlotWidth + 6;
        sectionFrame(cr, x0, 604, x1 - x0, 334, kGroupColour[g]);
    }
    for (int i = 0; i < 12; ++i) {
        const double x = kSlotLeft + kSlotOffset[i];
        const Rgb accent = kGroupColour[kTQColourGroupOf[i]];
        // Fader track under the amount handle.
        well(cr, x + 46, 688, 6, 160, 3);
        for (int t = 0; t <= 4; ++t) {
            cairo_rectangle(cr, x + 34, 697 + t * 36, 6, 1);
            cairo_rectangle(cr, x + 58, 697 + t * 36, 6, 1);
        }
        setColour(cr, mix(kLine, accent, 0.3), 0.8);
        cairo_fill(cr);
        // Source menu well.
        well(cr, x + 4, 874, kSlotWidth - 8, 46, 8);
    }
}

// Sections along the bottom: the modulation sources and the effects. oy shifts frame y.
void lowerSections(cairo_t* cr, double oy) {
    struct Section {
        double x, w;
        Rgb accent;
    };
    const Section sections[8] = {{14, 324, kModulation},  {346, 312, kModulation},  {664, 118, kModulation},
                                 {788, 256, kModulation}, {1050, 136, kModulation}, {1192, 266, kFilter},
                                 {1464, 266, kEffects},   {1736, 260, kEffects}};
    for (const Section& s : sections)
        sectionFrame(cr, s.x, 962 + oy, s.w, 390, s.accent);
    // Trigger sequencer: step overview and clock display.
    well(cr, 44, 1084 + oy, 252, 186, 8);
    well(cr, 98, 1012 + oy, 124, 56, 8);
    // Modulation sequencer: clock display, step bars and cells.
    well(cr, 436, 1012 + oy, 124, 56, 8);
    well(cr, 374, 1094 + oy, 268, 158, 8);
    // Random clock.
    well(cr, 672, 1182 + oy, 98, 52, 8);
    // Envelope and LFO meters next to their titles; their trigger and shape wells.
    well(cr, 1010, 976 + oy, 15, 38, 3);
    well(cr, 1154, 976 + oy, 15, 38, 3);
    well(cr, 804, 1288 + oy, 196, 50, 8);
    well(cr, 1084, 1188 + oy, 58, 54, 8);
    well(cr, 1058, 1288 + oy, 110, 50, 8);
    // Filter type selector, reverb and delay mode menus.
    well(cr, 1210, 1290 + oy, 222, 44, 8);
    well(cr, 1526, 1288 + oy, 132, 50, 8);
    well(cr, 1800, 1288 + oy, 132, 50, 8);
}

// The orbit display of the Orbiter page, in container coordinates (the page starts at y 304).
void orbitDisplay(cairo_t* cr) {
    const double x = 226, y = 2, w = 1550, h = 1054;
    roundedRect(cr, x, y, w, h, 14);
    cairo_pattern_t* space = cairo_pattern_create_radial(1004, 499, 40, 1004, 499, 900);
    cairo_pattern_add_color_stop_rgb(space, 0, 0.085, 0.115, 0.125);
    cairo_pattern_add_color_stop_rgb(space, 0.55, 0.055, 0.065, 0.080);
    cairo_pattern_add_color_stop_rgb(space, 1, 0.035, 0.038, 0.046);
    cairo_set_source(cr, space);
    cairo_pattern_destroy(space);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, 14);
    cairo_clip(cr);
    // A fine grid.
    for (double gx = x + 25; gx < x + w; gx += 50) {
        cairo_rectangle(cr, gx, y, 1, h);
    }
    for (double gy = y + 27; gy < y + h; gy += 50) {
        cairo_rectangle(cr, x, gy, w, 1);
    }
    setColour(cr, kMotion, 0.045);
    cairo_fill(cr);
    // Stars.
    unsigned state = 20240517u;
    for (int i = 0; i < 260; ++i) {
        state = state * 1664525u + 1013904223u;
        const double sx = x + (state >> 8) % 1550;
        state = state * 1664525u + 1013904223u;
        const double sy = y + (state >> 8) % 1054;
        state = state * 1664525u + 1013904223u;
        const double r = 0.5 + ((state >> 8) % 100) / 100.0;
        cairo_arc(cr, sx, sy, r, 0, 2 * kPi);
        setColour(cr, rgb(200, 220, 230), 0.12 + 0.25 * ((state >> 16) % 100) / 100.0);
        cairo_fill(cr);
    }
    // Orbits around the centre of the moon ring: dotted ellipses.
    const double cx = 1004, cy = 499;
    for (int k = 1; k <= 5; ++k) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, 1.0, 400.0 / 388.5);
        cairo_arc(cr, 0, 0, 97.0 * k, 0, 2 * kPi);
        cairo_restore(cr);
        const double dash[2] = {2, 7};
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, kMotion, k == 4 ? 0.30 : 0.14);
        cairo_set_line_width(cr, k == 4 ? 1.5 : 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    glow(cr, cx, cy, 30, 220, kMotion, 0.08);
    // Cross hairs through the centre.
    cairo_rectangle(cr, cx - 30, cy, 60, 1);
    cairo_rectangle(cr, cx, cy - 30, 1, 60);
    setColour(cr, kMotion, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    // Frame.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 13.5);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    roundedRect(cr, x + 2, y + 2, w - 4, h - 4, 12);
    setColour(cr, kMotion, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The moon list on the left of the Orbiter page (container coordinates).
void moonList(cairo_t* cr) {
    sectionFrame(cr, 8, 312, 212, 744, kMotion);
    for (int i = 0; i < 12; ++i) {
        const double y = i < 11 ? 464 + 48 * i : 1002;
        const Rgb accent = kGroupColour[kTQColourGroupOf[i]];
        roundedRect(cr, 14, y - 1, 200, 52, 8);
        setColour(cr, i % 2 == 0 ? rgb(30, 31, 35) : rgb(34, 35, 39));
        cairo_fill(cr);
        cairo_rectangle(cr, 14, y + 8, 2, 34);
        setColour(cr, accent, 0.9);
        cairo_fill(cr);
    }
    // Auto pilot row.
    well(cr, 24, 356, 180, 80, 10, rgb(22, 23, 27));
}

// The orbiter controls on the right of the Orbiter page (container coordinates).
void orbiterColumn(cairo_t* cr) {
    sectionFrame(cr, 1782, 650, 214, 404, kMotion);
    well(cr, 1822, 654, 134, 42, 8);
    well(cr, 1794, 786, 190, 46, 10, rgb(22, 23, 27));
}

}  // namespace

void tqPaintWindow(cairo_t* cr, const TQBitmapFile&, const TQArtCell&) {
    fillBase(cr, 0, 0, kWidth, 1362);
    grainTexture(cr, 0, 304, kWidth, 1058, 0.45, 11);
    header(cr);
    leftColumnTop(cr, 0);
    // Random Assign group of the Modulation page.
    sectionFrame(cr, 8, 636, 216, 304, kModulation);
    well(cr, 52, 652, 122, 58, 10, rgb(22, 23, 27));
    grainPanel(cr, 0, 0, kGrainPanel);
    modulationSlots(cr);
    outputColumn(cr, 0);
    lowerSections(cr, 0);
}

void tqPaintOrbiterPage(cairo_t* cr, const TQBitmapFile&, const TQArtCell&) {
    // Container coordinates: frame y - 304.
    fillBase(cr, 0, 0, kWidth, 1058);
    grainTexture(cr, 0, 0, kWidth, 1058, 0.45, 13);
    leftColumnTop(cr, -304);
    moonList(cr);
    orbitDisplay(cr);
    outputColumn(cr, -304);
    orbiterColumn(cr);
}

void tqPaintOrbiterMain(cairo_t* cr, const TQBitmapFile&, const TQArtCell&) {
    grainPanel(cr, -232, -304, kGrainPanelOrbiter);
}

void tqPaintOrbiterLower(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    // A shadow fading in over the orbit display, then the lower sections on the base.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, 24);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.55);
    cairo_set_source(cr, shade);
    cairo_pattern_destroy(shade);
    cairo_rectangle(cr, 0, 0, cell.width, 24);
    cairo_fill(cr);
    fillBase(cr, 0, 24, cell.width, cell.height - 24);
    grainTexture(cr, 0, 24, cell.width, cell.height - 24, 0.45, 17);
    cairo_rectangle(cr, 0, 24, cell.width, 1);
    setColour(cr, Rgb{1, 1, 1}, 0.08);
    cairo_fill(cr);
    lowerSections(cr, -932);
}

void tqPaintFlightPanel(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    // Left: the flight controls on an opaque column. Right: a translucent layer with a grid
    // over the orbit display, where the flight path is drawn.
    fillBase(cr, 0, 0, 226, cell.height);
    grainTexture(cr, 0, 0, 226, cell.height, 0.45, 13);
    leftColumnTop(cr, -304);  // the page switch above stays in view
    sectionFrame(cr, 8, 312, 212, 744, kMotion);
    well(cr, 30, 620, 176, 70, 10, rgb(22, 23, 27));
    well(cr, 46, 730, 134, 130, 14, rgb(22, 23, 27));
    roundedRect(cr, 226, 2, cell.width - 226, cell.height - 4, 14);
    setColour(cr, rgb(6, 16, 14), 0.62);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, 226, 2, cell.width - 226, cell.height - 4, 14);
    cairo_clip(cr);
    for (double gx = 226 + 50; gx < cell.width; gx += 50)
        cairo_rectangle(cr, gx, 2, 1, cell.height);
    for (double gy = 2 + 50; gy < cell.height; gy += 50)
        cairo_rectangle(cr, 226, gy, cell.width, 1);
    setColour(cr, kMotion, 0.10);
    cairo_fill(cr);
    for (double gx = 226 + 250; gx < cell.width; gx += 250)
        cairo_rectangle(cr, gx, 2, 1, cell.height);
    for (double gy = 2 + 250; gy < cell.height; gy += 250)
        cairo_rectangle(cr, 226, gy, cell.width, 1);
    setColour(cr, kMotion, 0.16);
    cairo_fill(cr);
    cairo_restore(cr);
    roundedRect(cr, 227, 3, cell.width - 228, cell.height - 6, 13);
    setColour(cr, kMotion, 0.45);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void tqPaintRandomAssign(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    panel(cr, 6, 6, w - 12, h - 12, 16, rgb(36, 37, 42));
    roundedRect(cr, 6, 6, w - 12, h - 12, 16);
    setColour(cr, kModulation, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Three assignment rows (enable, amount, source) with the slot places marked.
    const Glyph rowGlyph[3] = {Glyph::Power, Glyph::Sliders, Glyph::Lfo};
    for (int r = 0; r < 3; ++r) {
        const double y = 40 + 128 * r;
        well(cr, 108, y, 1440, 42, 10);
        glyph(cr, rowGlyph[r], 66, y + 21, 26, kModulation);
        for (int i = 0; i < 12; ++i) {
            const double x = 120 + kSlotOffset[i] + 17;
            cairo_arc(cr, x, y + 21, 3, 0, 2 * kPi);
            setColour(cr, mix(kLine, kGroupColour[kTQColourGroupOf[i]], 0.5));
            cairo_fill(cr);
        }
    }
    // Three random groups: lamp, trigger and clock divider.
    for (int g = 0; g < 3; ++g) {
        const double x = 374 + 320 * g;
        well(cr, x - 6, 370, 308, 72, 12, rgb(22, 23, 27));
        well(cr, x + 164, 380, 132, 52, 8);
    }
    well(cr, 1506, 372, 66, 66, 12, rgb(22, 23, 27));
}

void tqPaintSequencerPanel(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    panel(cr, 6, 6, w - 12, h - 12, 16, rgb(36, 37, 42));
    roundedRect(cr, 6, 6, w - 12, h - 12, 16);
    setColour(cr, kModulation, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Step faders (local coordinates: container 88 minus (137, 720)).
    well(cr, 205, 60, 1420, 270, 10);
    for (int i = 1; i < 16; ++i) {
        cairo_rectangle(cr, 211 + 88 * i, 66, 1, 258);
        setColour(cr, i % 4 == 0 ? kModulation : kLine, i % 4 == 0 ? 0.35 : 0.4);
        cairo_fill(cr);
    }
    well(cr, 205, 366, 1420, 26, 6);
    for (int i = 0; i < 16; ++i)
        well(cr, 209 + 88 * i, 400, 84, 36, 6, rgb(20, 21, 24));
    // The clock readout and the lamp at the top left; the tool column.
    well(cr, 110, 24, 112, 54, 8);
    well(cr, 26, 90, 116, 240, 12, rgb(22, 23, 27));
    well(cr, 26, 394, 116, 48, 12, rgb(22, 23, 27));
}

void tqPaintSettingsPanel(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    panel(cr, 6, 6, w - 12, h - 12, 16, rgb(36, 37, 42));
    roundedRect(cr, 6, 6, w - 12, h - 12, 16);
    setColour(cr, kGrains, 0.5);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Title bar.
    cairo_save(cr);
    roundedRect(cr, 6, 6, w - 12, 62, 16);
    cairo_clip(cr);
    setVerticalGradient(cr, 6, 62, mix(rgb(36, 37, 42), kGrains, 0.18), rgb(36, 37, 42));
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, 20, 66, w - 40, 1);
    setColour(cr, kInk);
    cairo_fill(cr);
    // Groups of rows.
    struct Group {
        double top, bottom;
    };
    const Group groups[6] = {{86, 238}, {254, 596}, {600, 698}, {708, 766}, {802, 864}, {900, 990}};
    for (const Group& g : groups) {
        roundedRect(cr, 20, g.top, w - 40, g.bottom - g.top, 10);
        setColour(cr, rgb(30, 31, 35));
        cairo_fill_preserve(cr);
        setColour(cr, Rgb{1, 1, 1}, 0.05);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Faint lines between the rows of settings.
    for (double y : {140.0, 188.0, 309.0, 357.0, 405.0, 453.0, 501.0, 549.0, 644.0}) {
        cairo_rectangle(cr, 32, y, w - 64, 1);
        setColour(cr, kInk, 0.5);
        cairo_fill(cr);
        cairo_rectangle(cr, 32, y + 1, w - 64, 1);
        setColour(cr, Rgb{1, 1, 1}, 0.035);
        cairo_fill(cr);
    }
    // Wells of the readouts and menus.
    well(cr, 364, 600, 74, 40, 6);
    well(cr, 474, 600, 74, 40, 6);
    well(cr, 302, 644, 236, 46, 8);
    well(cr, 364, 716, 74, 42, 6);
    well(cr, 474, 716, 74, 42, 6);
    well(cr, 294, 812, 96, 42, 8);
}

void tqPaintAboutPanel(cairo_t* cr, const TQBitmapFile&, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    softShadow(cr, 8, 8, w - 16, h - 16, 22, 8, 0.7);
    roundedRect(cr, 8, 8, w - 16, h - 16, 22);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(bg, 0, 0.075, 0.085, 0.11);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.04, 0.045, 0.055);
    cairo_set_source(cr, bg);
    cairo_pattern_destroy(bg);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, 8, 8, w - 16, h - 16, 22);
    cairo_clip(cr);
    glow(cr, 330, 190, 40, 360, kMotion, 0.10);
    glow(cr, 1500, 300, 40, 500, kDensity, 0.08);
    grainTexture(cr, 8, 8, w - 16, h - 16, 0.5, 23);
    // Emblem: orbits with a moon of each area around a bright centre.
    for (int k = 1; k <= 3; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 330, 200);
        cairo_rotate(cr, -0.3);
        cairo_scale(cr, 1, 0.42);
        cairo_arc(cr, 0, 0, 70.0 * k, 0, 2 * kPi);
        cairo_restore(cr);
        setColour(cr, kMotion, 0.55 - 0.12 * k);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    glow(cr, 330, 200, 22, 40, kMotion, 0.5);
    cairo_arc(cr, 330, 200, 24, 0, 2 * kPi);
    setColour(cr, lighten(kMotion, 0.45));
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        const double a = 0.4 + i * 2 * kPi / 5, r = 70.0 * (1 + i % 3);
        const double px = r * std::cos(a), py = 0.42 * r * std::sin(a);
        const double x = 330 + px * std::cos(-0.3) - py * std::sin(-0.3),
                     y = 200 + px * std::sin(-0.3) + py * std::cos(-0.3);
        glow(cr, x, y, 8, 14, kGroupColour[i], 0.45);
        cairo_arc(cr, x, y, 10, 0, 2 * kPi);
        setColour(cr, kGroupColour[i]);
        cairo_fill(cr);
    }
    // The dot field's corner: a faint glow where the patterns assemble.
    glow(cr, 1533, 330, 60, 320, kGrains, 0.07);
    // The lane the grains travel along, under the wheels and the reel: a dark road with rails
    // and faint sleepers.
    cairo_rectangle(cr, 8, 412, w - 16, 150);
    setVerticalGradient(cr, 412, 150, rgb(12, 14, 18), rgb(18, 20, 25), 0.92);
    cairo_fill(cr);
    for (double x = 20; x < w - 8; x += 48) {
        cairo_rectangle(cr, x, 422, 2, 130);
        setColour(cr, kGrains, 0.05);
        cairo_fill(cr);
    }
    for (double y : {416.0, 556.0}) {
        cairo_pattern_t* rail = cairo_pattern_create_linear(8, 0, w - 8, 0);
        cairo_pattern_add_color_stop_rgba(rail, 0, kGrains.r, kGrains.g, kGrains.b, 0.0);
        cairo_pattern_add_color_stop_rgba(rail, 0.15, kGrains.r, kGrains.g, kGrains.b, 0.5);
        cairo_pattern_add_color_stop_rgba(rail, 0.85, kGrains.r, kGrains.g, kGrains.b, 0.5);
        cairo_pattern_add_color_stop_rgba(rail, 1, kGrains.r, kGrains.g, kGrains.b, 0.0);
        cairo_set_source(cr, rail);
        cairo_pattern_destroy(rail);
        cairo_rectangle(cr, 8, y, w - 16, 2);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    roundedRect(cr, 8.5, 8.5, w - 17, h - 17, 21.5);
    setColour(cr, kMotion, 0.5);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void tqPaintPopupPiece(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    // The list frame: a soft shadow in the outer 3 pixels, a light edge, then the list's fill
    // (30, 30, 33). Corners are quarters of a rounded rectangle of radius 9.
    const std::string_view name = file.name;
    const double w = cell.width, h = cell.height;
    const bool top = name.find("Top") != std::string_view::npos, bottom = name.find("Bottom") != std::string_view::npos;
    const bool left = name.find("Left") != std::string_view::npos, right = name.find("Right") != std::string_view::npos;
    // Draw a large frame placed so that this piece shows its own part of it.
    const double big = 200;
    const double fx = left ? 0 : (right ? w - big : -big / 2), fy = top ? 0 : (bottom ? h - big : -big / 2);
    softShadow(cr, fx + 3, fy + 3, big - 6, big - 6, 9, 3, 0.8);
    roundedRect(cr, fx + 3, fy + 3, big - 6, big - 6, 9);
    setColour(cr, rgb(30, 30, 33));
    cairo_fill(cr);
    roundedRect(cr, fx + 3.5, fy + 3.5, big - 7, big - 7, 8.5);
    setColour(cr, top ? rgb(78, 80, 88) : (bottom ? rgb(50, 52, 58) : rgb(62, 64, 70)));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void tqPaintCover(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    const double w = cell.width, h = cell.height;
    if (name == "BG Value.BMP") {
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, rgb(36, 37, 42));
        cairo_fill(cr);
        roundedRect(cr, 1.5, 1.5, w - 3, h - 3, 6);
        setColour(cr, rgb(22, 23, 26));
        cairo_fill_preserve(cr);
        setColour(cr, kModulation, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        return;
    }
    if (name == "KNB Pos Off.bmp" || name == "KNB Cover Orb.bmp") {
        // The Position knob while MIDI slicing sets the position: the panel's colour, a dashed
        // outline of the knob and the slice mark.
        const Rgb face = name == "KNB Pos Off.bmp" ? kGrainPanel : kGrainPanelOrbiter;
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, face);
        cairo_fill(cr);
        const double dash[2] = {4, 5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_arc(cr, 62, 62, 40, 0, 2 * kPi);
        setColour(cr, kGrains, 0.45);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        glyph(cr, Glyph::Slice, 62, 62, 30, kGrains, 0.85);
        return;
    }
    if (name == "overtMod.bmp") {
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, rgb(24, 25, 29));
        cairo_fill(cr);
        hatch(cr, 0, 0, w, h, rgb(38, 40, 46), 1.0, 10);
        roundedRect(cr, w / 2 - 24, h / 2 - 24, 48, 48, 12);
        setColour(cr, rgb(24, 25, 29));
        cairo_fill(cr);
        glyph(cr, Glyph::Slice, w / 2, h / 2, 32, kGrains, 0.9);
        return;
    }
    if (name == "OVR KNB.bmp") {
        // Frame 0 covers the fader on the Modulation page, frame 1 on the Orbiter page; only
        // the top 96 rows of each show.
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, cell.row == 0 ? rgb(14, 14, 16) : rgb(12, 14, 18));
        cairo_fill(cr);
        hatch(cr, 0, 0, w, 96, rgb(44, 46, 52), 1.0, 8);
        return;
    }
    if (name == "OVR Rec.bmp") {
        // Frame 1 covers the recorder trigger divider while the recorder follows MIDI.
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, rgb(33, 34, 38));
        cairo_fill(cr);
        roundedRect(cr, 4, 3, w - 8, 44, 8);
        setColour(cr, rgb(22, 23, 27));
        cairo_fill(cr);
        glyph(cr, Glyph::Midi, w / 2, 25, 28, kRecord, cell.row == 1 ? 0.8 : 0.4);
        return;
    }
    if (name == "OVR Seq Count.bmp") {
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, rgb(8, 8, 10));
        cairo_fill(cr);
        hatch(cr, 0, 0, w, h, rgb(34, 34, 40), 1.0, 10);
    }
}
