// The sprite sheets, cell by cell, to the layouts of TQSpriteSheets.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "Resources/TQArtPainter.h"
#include "Resources/TQArtParts.h"

using namespace tqart;

namespace {

// Half a turn. Cairo angles grow from the positive x axis towards positive y, and y points down
// here, so kPi to 2 kPi is the upper half of a circle.
constexpr double kPi = 3.14159265358979323846;

// Compares the characters, not the pointers, so a row built anywhere with the same name still
// matches.
bool is(const TQBitmapFile& file, const TQSpriteSheet& sheet) { return std::string_view(file.name) == sheet.file; }

// Glyphs of the modulation sources 1 to 7: random unipolar, random bipolar, envelope, LFO,
// sequencer, harvester, key range.
constexpr Glyph kSourceGlyph[8] = {Glyph::Power, Glyph::Dice,  Glyph::DiceMinus, Glyph::Envelope,
                                   Glyph::Lfo,   Glyph::Steps, Glyph::Orbit,     Glyph::Key};

// Draws rising diagonals across the cell. They start at x = -h so that the first one ends in the
// top-left corner and no part of the left side stays bare; the cell's clip cuts what sticks out.
// All lines go into one path and one stroke, so alpha is applied once. The step must be above zero
// or the loop never ends.
void hatch(cairo_t* cr, double w, double h, Rgb c, double alpha, double step) {
    for (double x = -h; x < w; x += step) {
        cairo_move_to(cr, x, h);
        cairo_line_to(cr, x + h, 0);
    }
    setColour(cr, c, alpha);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

}  // namespace

// Finds the sheet by its name, draws the one cell and returns from that branch. A name without a
// branch leaves the cell transparent, so a new sheet in the list needs a branch here as well.
void tqPaintSheet(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const double w = cell.width, h = cell.height;
    const int col = cell.column, row = cell.row;

    if (is(file, kTQSheetModEnable)) {
        // The column picks the colour group. Row 0 is the switched-off face with the power glyph,
        // and rows 1 to 7 are lit with the glyph of their source.
        const Rgb accent = kGroupColour[col];
        const bool on = row > 0;
        roundButtonFace(cr, w / 2, h / 2, w / 2 - 6, on ? Face::On : Face::Off, accent);
        glyph(cr, kSourceGlyph[row], w / 2, h / 2, 22, on ? rgb(252, 252, 252) : rgb(112, 114, 120));
        return;
    }
    if (is(file, kTQSheetModRnd)) {
        // Destination d = row / 2, dimmed (even rows) or lit (odd rows).
        const int d = row / 2;
        const bool lit = row % 2 == 1;
        // The colour takes two lookups, destination to group and group to colour. Row 7, for
        // example, is destination 3, lit.
        const Rgb accent = kGroupColour[kTQColourGroupOf[d]];
        roundedRect(cr, 2, 2, w - 4, h - 4, 7);
        setColour(cr, lit ? mix(kPanel, accent, 0.55) : mix(kWell, accent, 0.18));
        // Keeps the outline so that the border below strokes the same path.
        cairo_fill_preserve(cr);
        setColour(cr, lit ? lighten(accent, 0.35) : mix(kLine, accent, 0.3), lit ? 0.95 : 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        glyph(cr, destinationGlyph(d), w / 2, h / 2, 18, lit ? rgb(250, 250, 250) : mix(kText, accent, 0.35));
        return;
    }
    if (is(file, kTQSheetFaderAll)) {
        // A fader handle in the slot's colour; row 1 (no source) is grey.
        const Rgb accent = row == 0 ? kGroupColour[col] : rgb(100, 102, 108);
        buttonFace(cr, 1, 1, w - 2, h - 2, 7, Face::Off, accent);
        roundedRect(cr, 10, h / 2 - 2.5, w - 20, 5, 2.5);
        setColour(cr, accent);
        cairo_fill(cr);
        // The glow marks a slot with a source; the grey handle goes without.
        if (row == 0)
            glow(cr, w / 2, h / 2, 2, 12, accent, 0.25);
        return;
    }
    if (is(file, kTQSheetSlotDisabled)) {
        // Drawn blended with the engine's alpha: a dark shade with a fine hatch.
        cairo_rectangle(cr, 0, 0, w, h);
        setColour(cr, rgb(12, 12, 14));
        cairo_fill(cr);
        hatch(cr, w, h, rgb(40, 41, 46), 1.0, 9);
        return;
    }
    if (is(file, kTQSheetStepOverview)) {
        // The column holds two flags: 0 is off, 1 on, 2 off and current, 3 on and current.
        const bool on = col == 1 || col == 3, current = col >= 2;
        roundedRect(cr, 2, 2, w - 4, h - 4, 6);
        setColour(cr, on ? mix(kPanel, kModulation, current ? 0.9 : 0.6) : kWell);
        cairo_fill_preserve(cr);
        // A current step that is off keeps the dark fill, so its bright, thicker border is what
        // sets it apart.
        setColour(cr, current ? lighten(kModulation, 0.5) : (on ? lighten(kModulation, 0.2) : kLine), 0.95);
        cairo_set_line_width(cr, current ? 2 : 1);
        cairo_stroke(cr);
        if (on && current)
            glow(cr, w / 2, h / 2, 4, 12, lighten(kModulation, 0.4), 0.5);
        return;
    }
    if (is(file, kTQSheetEnvMeter) || is(file, kTQSheetLfoMeter)) {
        // 34 one-pixel rows; the envelope lights col rows from the bottom, the LFO from the
        // middle (row 17) towards col.
        const bool lfo = is(file, kTQSheetLfoMeter);
        cairo_rectangle(cr, 2, 0, w - 4, h);
        setColour(cr, kWell);
        cairo_fill(cr);
        const double level = col;  // rows lit, counted from the bottom
        double from = 0, to = level;
        if (lfo) {
            // Column 10 lights rows 10 to 16 and column 25 lights rows 17 to 24. Column 17 gives
            // an empty range, which is the meter at rest.
            from = std::min(17.0, level);
            to = std::max(17.0, level);
        }
        for (int r = int(from); r < int(to); ++r) {
            // Rows count from the bottom while y counts from the top: at a height of 34, row 0
            // lies at y = 33.
            const double y = h - 1 - r;
            cairo_rectangle(cr, 3, y, w - 6, 1);
            setColour(cr, mix(darken(kModulation, 0.2), lighten(kModulation, 0.4), r / 33.0));
            cairo_fill(cr);
        }
        if (lfo) {
            // At a height of 34 this is y = 16, the place of row 17. It is drawn after the lit
            // rows so that the centre line stays visible over them.
            cairo_rectangle(cr, 1, h - 18, w - 2, 1);
            setColour(cr, kText, 0.8);
            cairo_fill(cr);
        }
        return;
    }
    if (is(file, kTQSheetStepFader)) {
        // Column k: a bar filled to k / 121 of the cell's height; row 1 is the current step.
        const bool current = row == 1;
        // Column 0 is empty, and column 60 fills just under half of the bar.
        const double level = col / 121.0;
        const double x = 12, bw = w - 24, top = 6, bottom = h - 4, full = bottom - top;
        roundedRect(cr, x, top, bw, full, 6);
        setColour(cr, kWell, 0.85);
        cairo_fill(cr);
        const double fh = full * level;
        if (fh > 0) {
            cairo_save(cr);
            roundedRect(cr, x, top, bw, full, 6);
            // The fill is a plain rectangle, and the clip gives it the round corners of the bar.
            // It is lifted again before the border, whose 2-pixel line reaches half a pixel beyond
            // the bar.
            cairo_clip(cr);
            const Rgb accent = current ? lighten(kModulation, 0.25) : kModulation;
            // The gradient spans the filled part, not the whole bar, so a low bar shows the full
            // run from light to dark too.
            setVerticalGradient(cr, bottom - fh, fh, lighten(accent, 0.2), darken(accent, 0.35));
            cairo_rectangle(cr, x, bottom - fh, bw, fh);
            cairo_fill(cr);
            cairo_rectangle(cr, x, bottom - fh, bw, 3);
            setColour(cr, lighten(accent, 0.7));
            cairo_fill(cr);
            cairo_restore(cr);
        }
        roundedRect(cr, x + 0.5, top + 0.5, bw - 1, full - 1, 5.5);
        setColour(cr, current ? lighten(kModulation, 0.5) : kLine, current ? 1.0 : 0.8);
        cairo_set_line_width(cr, current ? 2 : 1);
        cairo_stroke(cr);
        return;
    }
    if (is(file, kTQSheetStepLength)) {
        // Column k: a bar k + 1 sixteenths long; row 1 is the current step.
        const bool current = row == 1;
        roundedRect(cr, 4, 4, w - 8, h - 8, 4);
        setColour(cr, rgb(40, 41, 46));
        cairo_fill(cr);
        // Column 0 fills one sixteenth of the track and column 15 all of it.
        roundedRect(cr, 4, 4, (w - 8) * (col + 1) / 16.0, h - 8, 4);
        setColour(cr, current ? lighten(kModulation, 0.45) : kModulation);
        cairo_fill(cr);
        return;
    }
    if (is(file, kTQSheetBandMeter)) {
        setVerticalGradient(cr, 0, h, lighten(kRecorder, 0.45), darken(kRecorder, 0.25));
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, 0, w, 2);
        setColour(cr, rgb(255, 255, 235));
        cairo_fill(cr);
        return;
    }
    if (is(file, kTQSheetTriggerMark)) {
        const Rgb accent = col == 0 ? kRecorder : kRecord;
        cairo_rectangle(cr, w / 2 - 4, 0, 8, h);
        setColour(cr, accent, 0.14);
        cairo_fill(cr);
        // The line starts at y = 8 and the triangle, drawn last, reaches down to 10, so the two
        // overlap without a gap.
        cairo_rectangle(cr, w / 2 - 1, 8, 2, h - 8);
        setColour(cr, accent, 0.95);
        cairo_fill(cr);
        cairo_move_to(cr, w / 2 - 7, 0);
        cairo_line_to(cr, w / 2 + 7, 0);
        cairo_line_to(cr, w / 2, 10);
        cairo_close_path(cr);
        setColour(cr, accent);
        cairo_fill(cr);
        return;
    }
    if (is(file, kTQSheetDotColours) || is(file, kTQSheetDot)) {
        // In the coloured sheet rows 0 to 4 take the group colours and any further row the bright
        // one.
        const Rgb c = is(file, kTQSheetDot) ? kBright : (row < 5 ? kGroupColour[row] : kBright);
        cairo_arc(cr, w / 2, h / 2, w / 2, 0, 2 * kPi);
        setColour(cr, lighten(c, 0.2));
        cairo_fill(cr);
        return;
    }
    if (is(file, kTQSheetPanDot)) {
        glow(cr, w / 2, h / 2, 2, w / 2 - 2, kOutput, 0.7);
        cairo_arc(cr, w / 2, h / 2, 3.5, 0, 2 * kPi);
        setColour(cr, lighten(kOutput, 0.55));
        cairo_fill(cr);
        return;
    }
    if (is(file, kTQSheetBreakpoint)) {
        // Breakpoint col + 1: a ring with its number.
        const double c = w / 2;
        glow(cr, c, c, 12, 10, kMotion, 0.35);
        cairo_arc(cr, c, c, 14, 0, 2 * kPi);
        setColour(cr, rgb(20, 28, 26));
        cairo_fill_preserve(cr);
        setColour(cr, kMotion);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // Twelve characters hold any 32-bit number with its sign and the closing zero.
        char number[12];
        std::snprintf(number, sizeof number, "%d", col + 1);
        caption(cr, number, c, c + 5.5, 15, rgb(226, 246, 238), true);
        return;
    }
    if (is(file, kTQSheetMoon)) {
        // A moon's trigger ring in its group colour.
        const Rgb accent = kGroupColour[col];
        const double c = w / 2;
        glow(cr, c, c, 10, 7, accent, 0.5);
        cairo_arc(cr, c, c, 12.5, 0, 2 * kPi);
        setColour(cr, lighten(accent, 0.45));
        cairo_set_line_width(cr, 2.5);
        // Stroked without a fill, so the middle shows nothing but the glow.
        cairo_stroke(cr);
        return;
    }
    if (is(file, kTQSheetOrbiter)) {
        // The harvester: a planet with a ring.
        const double c = w / 2;
        // The order makes the depth: glow, far half of the ring, planet, near half of the ring.
        glow(cr, c, c, 26, 20, kMotion, 0.35);
        cairo_save(cr);
        cairo_translate(cr, c, c);
        cairo_rotate(cr, -0.35);
        // Flattens the circle of radius 44 into an ellipse about 14 high on either side of its
        // centre.
        cairo_scale(cr, 1, 0.32);
        cairo_arc(cr, 0, 0, 44, kPi, 2 * kPi);
        cairo_restore(cr);
        setColour(cr, lighten(kMotion, 0.3), 0.8);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        // The inner circle sits up and left of the centre, which puts the highlight there.
        cairo_pattern_t* p = cairo_pattern_create_radial(c - 9, c - 11, 3, c, c, 27);
        const Rgb hi = lighten(kMotion, 0.5), lo = darken(kMotion, 0.55);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
        cairo_set_source(cr, p);
        // The context holds its own reference to the pattern, so ours can go before the fill.
        cairo_pattern_destroy(p);
        cairo_arc(cr, c, c, 26, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, c, c);
        cairo_rotate(cr, -0.35);
        cairo_scale(cr, 1, 0.32);
        // The lower half passes in front of the planet, and is brighter and fully opaque.
        cairo_arc(cr, 0, 0, 44, 0, kPi);
        cairo_restore(cr);
        setColour(cr, lighten(kMotion, 0.45));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        return;
    }
}
