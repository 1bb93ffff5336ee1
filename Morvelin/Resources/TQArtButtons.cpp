// Buttons, tabs, lamps, icons, selector strips and markers. A button strip holds one frame per
// state, each as high as the button: toggles show off and on, momentary buttons up and pressed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "Resources/TQArtPainter.h"
#include "Resources/TQArtParts.h"

using namespace tqart;

namespace {

// Draws one cell of a picture at a time with cairo, choosing what to draw from the bitmap's file
// name and the cell's row and column. tqPaintButton first handles a few names that need their own
// drawing, then finds the rest in kLooks, where the Kind of the entry picks the case of its
// switch. tqPaintIcon takes its glyph and colour from the destination word in the name, while
// tqPaintDisplayStrip and tqPaintMarker compare whole names and plot or outline shapes directly. A
// name that the button, strip or marker painter doesn't recognise leaves the cell untouched.
constexpr double kPi = 3.14159265358979323846;

// The Kind decides which fields of a Look count: Toggle, Momentary, Lamp, Tab and PanelTab draw
// its glyph, Caption and Choice draw its captions, and a Momentary with a caption draws that
// instead of the glyph. Radio, Pill, Pips and Record use just the accent.
enum class Kind {
    Toggle,     // off, on
    Momentary,  // up, pressed
    Round,      // a round toggle (moon switches)
    Lamp,       // dark, lit
    Radio,      // an empty and a filled radio ring
    Pill,       // a sliding switch
    Caption,    // a toggle with a caption per state (one caption: the same on both)
    Choice,     // a selector whose every state is a choice: the caption and a lit step dot
    Pips,       // a lamp with 1 to 3 pips
    Tab,        // a page tab: other page, this page
    Record,     // the recording lamp
    PanelTab,   // a tab on the edge of a sliding panel (one picture)
};

// One row of the button table, tied to a picture by its exact file name. Rows whose kind draws no
// glyph still have to fill that field, mostly with Circle.
struct Look {
    const char* name;
    Kind kind;
    Glyph glyph;
    Rgb accent;
    // Filled from the front; the entries a row leaves out are null, and the drawing code relies on
    // that null to tell how many captions there are.
    const char* captions[3];
};

// clang-format off
const Look kLooks[] = {
    {"BTN Auto Pilot.png", Kind::Toggle, Glyph::Plane, kMotion, {}},
    {"BTN Clock Clock.png", Kind::Lamp, Glyph::Clock, kModulation, {}},
    {"BTN Clock Freerun.png", Kind::Lamp, Glyph::Infinity, kModulation, {}},
    {"BTN Clock MIDI.png", Kind::Lamp, Glyph::Midi, kModulation, {}},
    {"BTN Clock Rec Trig.png", Kind::Lamp, Glyph::RecTrigger, kModulation, {}},
    {"BTN Clock Transient.png", Kind::Lamp, Glyph::Transient, kModulation, {}},
    {"BTN Clock Trig Seq.png", Kind::Lamp, Glyph::TriggerSteps, kModulation, {}},
    {"BTN Close.png", Kind::Momentary, Glyph::Close, kSilver, {}},
    {"BTN Decrement.png", Kind::Momentary, Glyph::ArrowLeft, kSilver, {}},
    {"BTN Delete.png", Kind::Momentary, Glyph::Trash, kFilter, {}},
    {"BTN Filter Radio.png", Kind::Radio, Glyph::Circle, kFilter, {}},
    {"BTN Flight Edit All.png", Kind::Pill, Glyph::Circle, kMotion, {}},
    {"BTN Flight MIDI.png", Kind::Toggle, Glyph::Midi, kMotion, {}},
    {"BTN Header Redo.png", Kind::Momentary, Glyph::Redo, kSilver, {}},
    {"BTN Header Settings.png", Kind::Momentary, Glyph::Gear, kSilver, {}},
    {"BTN Header Undo.png", Kind::Momentary, Glyph::Undo, kSilver, {}},
    {"BTN Increment.png", Kind::Momentary, Glyph::ArrowRight, kSilver, {}},
    {"BTN Initialize@2x.png", Kind::Momentary, Glyph::Reset, kModulation, {}},
    {"BTN Main Enhance.png", Kind::Caption, Glyph::Circle, kOutput, {"Enhance"}},
    {"BTN Main FX Env.png", Kind::Caption, Glyph::Circle, kOutput, {"Env"}},
    {"BTN Main MIDI.png", Kind::Caption, Glyph::Circle, kGrains, {"MIDI"}},
    {"BTN Main Quantize.png", Kind::Caption, Glyph::Circle, kGrains, {"Quant"}},
    {"BTN Main Reverb Mix.png", Kind::Toggle, Glyph::Send, kEffects, {}},
    {"BTN Main Slice.png", Kind::Caption, Glyph::Circle, kGrains, {"Slice"}},
    {"BTN Mod Mix.png", Kind::Pill, Glyph::Circle, kModulation, {}},
    {"BTN Orb Close Main.png", Kind::PanelTab, Glyph::ChevronUp, kGrains, {}},
    {"BTN Orb Close Modulators.png", Kind::PanelTab, Glyph::ChevronDown, kModulation, {}},
    {"BTN Orb Open Main.png", Kind::PanelTab, Glyph::ChevronDown, kGrains, {}},
    {"BTN Orb Open Modulators.png", Kind::PanelTab, Glyph::ChevronUp, kModulation, {}},
    {"BTN Page Flight.png", Kind::Tab, Glyph::FlightPath, kMotion, {}},
    {"BTN Page Modulation.png", Kind::Tab, Glyph::Sliders, kModulation, {}},
    {"BTN Page Orbiter.png", Kind::Tab, Glyph::Orbit, kMotion, {}},
    {"BTN Page Random Assign.png", Kind::Tab, Glyph::Dice, kModulation, {}},
    {"BTN Random Assign 1.png", Kind::Pips, Glyph::Circle, kModulation, {}},
    {"BTN Random Assign 2.png", Kind::Pips, Glyph::Circle, kModulation, {}},
    {"BTN Random Assign 3.png", Kind::Pips, Glyph::Circle, kModulation, {}},
    {"BTN Randomize.png", Kind::Momentary, Glyph::Dice, kModulation, {}},
    {"BTN Record Small.png", Kind::Toggle, Glyph::RecordDot, kRecord, {}},
    {"BTN Record.png", Kind::Record, Glyph::RecordDot, kRecord, {}},
    {"BTN Reset.png", Kind::Momentary, Glyph::Reset, kMotion, {}},
    {"BTN Seq Dry-Wet.png", Kind::Caption, Glyph::Circle, kModulation, {"Dry/Wet"}},
    {"BTN Seq Emit.png", Kind::Caption, Glyph::Circle, kModulation, {"Emit"}},
    {"BTN Seq Invert.png", Kind::Momentary, Glyph::Invert, kModulation, {}},
    {"BTN Seq Preset Sine.png", Kind::Momentary, Glyph::Sine, kModulation, {}},
    {"BTN Seq Preset Up-Down.png", Kind::Momentary, Glyph::UpDown, kModulation, {}},
    {"BTN Seq Preset Up.png", Kind::Momentary, Glyph::RampUp, kModulation, {}},
    {"BTN Seq Shift Left.png", Kind::Momentary, Glyph::ShiftLeft, kModulation, {}},
    {"BTN Seq Shift Right.png", Kind::Momentary, Glyph::ShiftRight, kModulation, {}},
    {"BTN Settings Dry-Wet Mode.png", Kind::Choice, Glyph::Circle, kGrains, {"Dry / Wet", "Dry Level"}},
    {"BTN Settings Host Stop Behaviour.png", Kind::Choice, Glyph::Circle, kGrains, {"Fade Out", "Keep Playing"}},
    {"BTN Settings Ignore.png", Kind::Choice, Glyph::Circle, kGrains, {"Receive", "Ignore"}},
    {"BTN Settings Interpolation.png", Kind::Choice, Glyph::Circle, kGrains, {"None", "Linear", "Cubic"}},
    {"BTN Settings Load.png", Kind::Momentary, Glyph::Circle, kGrains, {"Load"}},
    {"BTN Settings MIDI 0-11 To Env.png", Kind::Caption, Glyph::Circle, kGrains, {"Env"}},
    {"BTN Settings MIDI 0-11 To LFO.png", Kind::Caption, Glyph::Circle, kGrains, {"LFO"}},
    {"BTN Settings MIDI 0-11 To Rec.png", Kind::Caption, Glyph::Circle, kGrains, {"Rec"}},
    {"BTN Settings MIDI Pitch Mode.png", Kind::Choice, Glyph::Circle, kGrains, {"Latch Chord", "Follow Keys"}},
    {"BTN Settings Open Manual.png", Kind::Momentary, Glyph::Book, kGrains, {}},
    {"BTN Settings Reverb Add Mode.png", Kind::Choice, Glyph::Circle, kGrains, {"Into Chain", "Parallel"}},
    {"BTN Settings Save.png", Kind::Momentary, Glyph::Circle, kGrains, {"Save"}},
    {"BTN Settings Waveform-Harvester.png", Kind::Caption, Glyph::Circle, kGrains, {"Off", "On"}},
    {"BTN Settings YesNo.png", Kind::Caption, Glyph::Circle, kGrains, {"No", "Yes"}},
    {"BTN Sticky@2x.png", Kind::Toggle, Glyph::Pin, kOutput, {}},
    {"Trigger Detector BTN Auto.png", Kind::Caption, Glyph::Circle, kRecorder, {"Auto"}},
};
// clang-format on

const Look* lookFor(std::string_view name) {
    // A plain scan for an exact match, extension and any "@2x" included, so a renamed picture
    // needs its row renamed too. With two rows of the same name the first would win. The pointer
    // leads into the static table and stays valid for the whole run.
    for (const Look& s : kLooks)
        if (name == s.name)
            return &s;
    // tqPaintButton takes null as "nothing to draw" and returns.
    return nullptr;
}

// The destination (0 to 11) a moon switch or an icon names.
int destinationOf(std::string_view name) {
    // The position of a word is the destination number, which also indexes kTQColourGroupOf and is
    // passed to destinationGlyph, so the order here must agree with both.
    static constexpr const char* kWords[12] = {"Density", "Mode",     "Size",   "Direction", "Position", "Jitter",
                                               "Pitch",   "Mod Rate", "Filter", "Pan",       "Reverb",   "Delay"};
    // "Mode" is also part of no other word here; test the longer names first where they overlap.
    for (int i : {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) {
        const std::string_view word = kWords[i];
        const std::size_t at = name.find(word);
        if (at == std::string_view::npos)
            continue;
        const std::size_t end = at + word.size();
        if (end == name.size() || name[end] == '.' || name[end] == '@')
            return i;
    }
    // No destination word was found. Callers that index a table with the result raise it to 0
    // first.
    return -1;
}

// Captions must read at 100 %, where the window shows at half its design size: capitals 14 design
// pixels tall (7 on screen). A caption wider than its face, less a margin inside the face's rim, is
// narrowed, to 82 % at most; only then is it set smaller.
constexpr double kCaptionCap = 14.0;
constexpr double kCaptionMargin = 5.0;
constexpr double kCaptionSqueezeLimit = 0.82;

// Measures the capitals once at size 20 and scales in proportion: if they were 10 tall there, the
// size would be 14 * 20 / 10 = 28. The result is kept after the first call, so the font must be
// ready by then.
double captionSize() {
    static const double size = kCaptionCap * 20.0 / captionCapHeight(20.0);
    return size;
}

// Centres a caption in a face w by h, fitting it in two stages. With w 60 the room is 50: a
// caption 55 wide is squeezed to 0.91 and keeps its size, but one 70 wide stops at 0.82, still
// takes 57.4, and is then set smaller until its unsqueezed width is at most about 61. The shift
// moves it down with a pressed face.
void paintCaption(cairo_t* cr, std::string_view text, double w, double h, Rgb c, double shift = 0) {
    const double room = w - 2 * kCaptionMargin;
    double size = captionSize();
    double width = captionWidth(text, size);
    double squeeze = width > room ? std::max(room / width, kCaptionSqueezeLimit) : 1.0;
    // The squeeze stays fixed while the size drops in quarter steps. The floor of 9 ends the loop
    // even if the text is still too wide, so a very long caption can overrun its room.
    while (size > 9 && width * squeeze > room) {
        size -= 0.25;
        width = captionWidth(text, size);
    }
    // Adding the capital height before halving centres the capitals rather than the whole line
    // box: with h 40 and capitals 14 tall the baseline is at 27, leaving 13 above and 13 below.
    caption(cr, text, w / 2, (h + captionCapHeight(size)) / 2 + shift, size, c, false, squeeze);
}

// The track is centred and capped at 64 by 22, with less on small cells. A cell 100 by 40 gets a
// track from x 18 to 82, and the knob's centre sits at 29 when off and 71 when on, half a track
// height in from the end.
void pill(cairo_t* cr, double w, double h, bool on, Rgb accent) {
    const double th = std::min(h - 10, 22.0), tw = std::min(w - 20, 64.0);
    const double x = (w - tw) / 2, y = (h - th) / 2;
    well(cr, x, y, tw, th, th / 2, on ? mix(kWell, accent, 0.35) : kWell);
    if (on) {
        roundedRect(cr, x + 1, y + 1, tw - 2, th - 2, th / 2 - 1);
        setColour(cr, accent, 0.25);
        cairo_fill(cr);
    }
    // Leaves the knob 2.5 pixels inside the rim of the track.
    const double r = th / 2 - 2.5;
    const double cx = on ? x + tw - th / 2 : x + th / 2;
    roundButtonFace(cr, cx, h / 2, r, on ? Face::On : Face::Off, accent);
}

}  // namespace

// Coordinates run from 0,0 to the cell's width and height. The names tested first must stay ahead
// of the table lookup, since they read the column as well or take their look from a destination
// word.
void tqPaintButton(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    const double w = cell.width, h = cell.height;
    const int state = cell.row;

    if (name == "BTN Main Dynamic.png") {
        // Row: trigger source (none, recorder restart, MIDI gate); column: lamp dark or lit.
        const bool lit = cell.column == 1;
        const Glyph g = cell.row == 0 ? Glyph::Circle : (cell.row == 1 ? Glyph::RecTrigger : Glyph::Midi);
        roundButtonFace(cr, w / 2, h / 2, w / 2 - 3, lit ? Face::On : Face::Off, kOutput);
        // The plain circle for row 0 is drawn smaller than the two real glyphs and at half
        // strength while dark, so that "none" stands back from the other sources.
        glyph(cr, g, w / 2, h / 2, cell.row == 0 ? 10 : 18, glyphColour(lit ? Face::On : Face::Off, kOutput),
              cell.row == 0 && !lit ? 0.5 : 1.0);
        return;
    }
    if (name == "BTN Trigger Select@2x.png") {
        // Column: lamp dark or lit (a trigger just fired); row: switch off or on.
        const bool on = cell.row == 1, fired = cell.column == 1;
        roundButtonFace(cr, w / 2, h / 2, w / 2 - 5, on ? Face::On : Face::Off, kModulation);
        // The glow goes down before the dot, so the dot stays crisp on top of it.
        if (fired)
            glow(cr, w / 2, h / 2, 4, 10, lighten(kModulation, 0.5), 0.9);
        cairo_arc(cr, w / 2, h / 2, 5.5, 0, 2 * kPi);
        // A trigger that just fired overrides the switch colour, so the flash shows whether the
        // switch is on or off.
        setColour(cr, fired ? rgb(255, 244, 214) : (on ? darken(kModulation, 0.3) : rgb(24, 25, 28)));
        cairo_fill(cr);
        return;
    }
    // The kind test matters as much as the prefix: the panel tabs in kLooks also start with "BTN
    // Orb ", and one that arrived as a Strip would be painted here as a moon switch and never
    // reach its table row. A name shorter than eight characters just compares unequal.
    if (name.substr(0, 8) == "BTN Orb " && file.kind == TQBitmapKind::Strip) {
        const int d = destinationOf(name);
        // The clamp keeps a name without a destination word, which gives -1, from indexing before
        // the start of the table; it takes the colour of destination 0.
        const Rgb accent = kGroupColour[kTQColourGroupOf[std::max(d, 0)]];
        const Face face = state == 1 ? Face::On : Face::Off;
        roundButtonFace(cr, w / 2, h / 2, w / 2 - 6, face, accent);
        glyph(cr, destinationGlyph(d), w / 2, h / 2, 22,
              face == Face::On ? rgb(250, 250, 250) : mix(kText, accent, 0.3));
        return;
    }

    const Look* look = lookFor(name);
    if (!look)
        return;
    const Rgb accent = look->accent;
    switch (look->kind) {
    case Kind::Toggle:
    case Kind::Momentary: {
        // Tests for 1 or more rather than exactly 1, so that the third frame of "BTN Flight
        // MIDI.png" keeps the lit face.
        const bool pressed = state >= 1;
        const Face face =
            look->kind == Kind::Toggle ? (pressed ? Face::On : Face::Off) : (pressed ? Face::Pressed : Face::Off);
        // The corner radius follows the height of low buttons: 24 high gives 6, and from 32 up it
        // stays at 8.
        buttonFace(cr, 0, 0, w, h, std::min(8.0, h / 4), face, accent);
        // Just the Pressed face, which a toggle never has, sinks its caption or glyph by a pixel.
        const double shift = face == Face::Pressed ? 1 : 0;
        if (look->captions[0]) {
            paintCaption(cr, look->captions[0], w, h, glyphColour(face, accent), shift);
            break;
        }
        Glyph g = look->glyph;
        // This toggle changes its picture as well as its face: Send when off, Insert when on.
        if (name == "BTN Main Reverb Mix.png" && state == 1)
            g = Glyph::Insert;
        // Small buttons give the glyph a larger share so it stays readable: a shorter side of 34
        // gives about 21, one of 40 gives 20.8.
        const double size = std::min(w, h) * (std::min(w, h) <= 34 ? 0.62 : 0.52);
        glyph(cr, g, w / 2, h / 2 + shift, size, glyphColour(face, accent));
        if (name == "BTN Flight MIDI.png" && state == 2) {
            // A driving note: a bright dot beside the socket.
            glow(cr, w - 14, 14, 2, 7, lighten(accent, 0.4), 0.9);
            cairo_arc(cr, w - 14, 14, 3.5, 0, 2 * kPi);
            setColour(cr, rgb(245, 255, 250));
            cairo_fill(cr);
        }
        break;
    }
    case Kind::Caption: {
        const bool on = state >= 1;
        const Face face = on ? Face::On : Face::Off;
        buttonFace(cr, 0, 0, w, h, std::min(8.0, h / 4), face, accent);
        // With two captions the state is used directly as the index, so it must be 0 or 1; with
        // one caption the index stays 0 and the text is the same in both states.
        const char* text = look->captions[look->captions[1] ? state : 0];
        paintCaption(cr, text, w, h, on ? rgb(250, 250, 250) : rgb(150, 151, 156));
        break;
    }
    case Kind::Choice: {
        // The face stays Off in every state, because no choice counts as "on"; the caption and the
        // lit dot show which one is set.
        buttonFace(cr, 0, 0, w, h, 8, Face::Off, accent);
        int choices = 0;
        // The bound is tested before the array is read, so a row with three captions, which has no
        // null after them, ends the count at 3.
        while (choices < 3 && look->captions[choices])
            ++choices;
        // Narrowing the width by 16 per choice centres the caption in what is left of the dots. On
        // a button 200 wide with three choices the caption gets 152, and the dots stand at 164,
        // 176 and 188. The state must be below the number of choices, or the caption is null.
        paintCaption(cr, look->captions[state], w - 16 * choices, h, lighten(accent, 0.35));
        for (int i = 0; i < choices; ++i) {
            const double cx = w - 12 - 12 * (choices - 1 - i);
            if (i == state)
                glow(cr, cx, h / 2, 2, 5, accent, 0.8);
            cairo_arc(cr, cx, h / 2, 3, 0, 2 * kPi);
            setColour(cr, i == state ? lighten(accent, 0.4) : rgb(70, 72, 78));
            cairo_fill(cr);
        }
        break;
    }
    case Kind::Lamp: {
        const bool lit = state >= 1;
        roundedRect(cr, 2, 2, w - 4, h - 4, 6);
        setColour(cr, lit ? mix(kWell, accent, 0.25) : kWell);
        cairo_fill(cr);
        if (lit)
            glow(cr, w / 2, h / 2, 4, w / 2 - 4, accent, 0.35);
        // The half-pixel inset puts the one-pixel line on whole pixels, from 2 to 3, so the rim is
        // sharp at normal scale and lies along the edge of the fill.
        roundedRect(cr, 2.5, 2.5, w - 5, h - 5, 5.5);
        setColour(cr, lit ? accent : kLine, lit ? 0.9 : 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        glyph(cr, look->glyph, w / 2, h / 2, w * 0.58, lit ? lighten(accent, 0.6) : rgb(104, 106, 112));
        break;
    }
    case Kind::Radio: {
        const bool on = state >= 1;
        // The ring and its dot have fixed radii, whatever the cell size; with its line the ring
        // needs about 18 pixels each way.
        cairo_arc(cr, w / 2, h / 2, 8, 0, 2 * kPi);
        setColour(cr, kWell);
        // Keeps the circle as the current path for the stroke below; a plain cairo_fill would
        // clear it and the ring would vanish.
        cairo_fill_preserve(cr);
        setColour(cr, on ? accent : kLine);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        if (on) {
            glow(cr, w / 2, h / 2, 3, 8, accent, 0.6);
            cairo_arc(cr, w / 2, h / 2, 4.5, 0, 2 * kPi);
            setColour(cr, lighten(accent, 0.35));
            cairo_fill(cr);
        }
        break;
    }
    case Kind::Pill: pill(cr, w, h, state >= 1, accent); break;
    case Kind::Pips: {
        const bool lit = state >= 1;
        // The count is read from the first digit test that succeeds anywhere in the name, and
        // falls back to 3. A "1" or "2" elsewhere in the name, even in "@2x", would change the
        // number of pips.
        const int pips =
            name.find('1') != std::string_view::npos ? 1 : (name.find('2') != std::string_view::npos ? 2 : 3);
        roundButtonFace(cr, w / 2, h / 2 - 1, w / 2 - 6, lit ? Face::On : Face::Off, accent);
        for (int i = 0; i < pips; ++i) {
            // Spreads the pips 7 apart around the centre: three stand at -7, 0 and 7, two at -3.5
            // and 3.5.
            const double cx = w / 2 + (i - (pips - 1) / 2.0) * 7;
            // The arcs gather in one path for a single fill. Cairo links each new arc to the last
            // with a straight line, but these lines all lie at one height and enclose no area, so
            // the fill shows just the dots. A stroke would show the links.
            cairo_arc(cr, cx, h / 2 - 1, 2.4, 0, 2 * kPi);
        }
        setColour(cr, lit ? rgb(255, 250, 240) : rgb(120, 122, 128));
        cairo_fill(cr);
        break;
    }
    case Kind::Tab: {
        const bool active = state >= 1;
        buttonFace(cr, 0, 0, w, h, 12, active ? Face::On : Face::Off, accent);
        glyph(cr, look->glyph, w / 2, h / 2, w * 0.5, active ? rgb(250, 250, 250) : mix(kText, accent, 0.25));
        break;
    }
    case Kind::Record: {
        const bool on = state >= 1;
        // The sizes are fixed: the dark surround reaches 19 pixels from a centre one pixel above
        // the middle, so the cell must be about 40 pixels each way to hold it.
        const double cx = w / 2, cy = h / 2 - 1, r = 15;
        cairo_arc(cr, cx, cy, r + 4, 0, 2 * kPi);
        setColour(cr, kWell);
        cairo_fill(cr);
        if (on)
            glow(cr, cx, cy, r - 2, 9, accent, 0.7);
        // The inner circle of the gradient sits up and to the left of the disc's centre, which
        // makes the flat disc look like a dome lit from that side.
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - 4, cy - 5, 1, cx, cy, r);
        const Rgb hi = on ? lighten(accent, 0.45) : rgb(96, 40, 38), lo = on ? accent : rgb(54, 24, 24);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
        cairo_set_source(cr, p);
        // The context holds its own reference once the pattern is its source, so ours is dropped
        // here and the fill below still works.
        cairo_pattern_destroy(p);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_fill(cr);
        break;
    }
    case Kind::PanelTab: {
        // A tab hanging from a panel edge: rounded on the open side.
        const bool down = look->glyph == Glyph::ChevronDown;
        cairo_save(cr);
        // The shape runs 10 pixels past the panel side, more than the radius of 9, so the rounded
        // corners there fall outside the cell. Pointing down it spans -10 to h - 1 and shows round
        // corners at the bottom; pointing up it spans 1 to h + 10 and shows them at the top.
        roundedRect(cr, 1, down ? -10 : 1, w - 2, h + 9, 9);
        setVerticalGradient(cr, 0, h, rgb(52, 54, 60), rgb(36, 37, 42));
        cairo_fill_preserve(cr);
        setColour(cr, mix(kLine, accent, 0.5));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
        glyph(cr, look->glyph, w / 2, h / 2, 16, lighten(accent, 0.3));
        break;
    }
    case Kind::Round: break;
    }
}

// Paints one of two looks, a moon for "@2x" names and a flat knob glyph for the rest. Unlike the
// other painters it always draws something: a name without a destination word gets destination 0.
void tqPaintIcon(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    const int d = std::max(0, destinationOf(name));
    const Rgb accent = kGroupColour[kTQColourGroupOf[d]];
    // Half the width serves as the centre both across and down, so the cell is expected to be
    // square.
    const double c = cell.width / 2;
    if (name.find("@2x") != std::string_view::npos) {
        // A moon: a shaded disc in the destination's colour with a dark glyph.
        cairo_arc(cr, c, c + 1.5, 21, 0, 2 * kPi);
        // This larger disc, set 1.5 pixels lower, is a shadow and has to be painted before the
        // moon that covers most of it.
        setColour(cr, kInk, 0.6);
        cairo_fill(cr);
        cairo_pattern_t* p = cairo_pattern_create_radial(c - 7, c - 8, 2, c, c, 21);
        const Rgb hi = lighten(accent, 0.45), lo = darken(accent, 0.35);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
        cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_arc(cr, c, c, 20, 0, 2 * kPi);
        cairo_fill(cr);
        // A one-pixel line at radius 19.5 covers 19 to 20, the outermost pixel of the disc, so the
        // highlight doesn't spill past it.
        cairo_arc(cr, c, c, 19.5, 0, 2 * kPi);
        setColour(cr, Rgb{1, 1, 1}, 0.35);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        glyph(cr, destinationGlyph(d), c, c, 24, rgb(20, 22, 26), 0.9);
        return;
    }
    // Inside a knob: a light glyph with a faint accent halo.
    glyph(cr, destinationGlyph(d), c, c + 0.8, 24, kInk, 0.5);
    // Painted second, over the copy in kInk 0.8 pixels lower, so that copy shows just as an edge
    // beneath the light glyph.
    glyph(cr, destinationGlyph(d), c, c, 24, mix(rgb(214, 216, 222), accent, 0.25));
}

namespace {

// The grain window shapes of the window menu, w(p) for p in 0..1.
double windowShape(int shape, double p) {
    // A triangle that climbs from 0 to 1 at the middle and falls back: p of 0.25 and 0.75 both
    // give 0.5. The shapes that return t or a power of it are therefore symmetrical.
    const double t = 2 * p <= 1 ? 2 * p : 2 - 2 * p;
    switch (shape) {
    // The factors are the inverse of each part's length, about 1 / 0.9 and 1 / 0.1, so the slow
    // rise and the quick fall both meet at 1 where p is 0.9. Case 2 mirrors this with the peak at
    // 0.1.
    case 0: return p < 0.9 ? p * 1.1111111 : (1 - p) * 9.999998;
    case 1: return p < 0.1 ? p * 10 : (p <= 0.9 ? 1 : (1 - p) * 10);
    case 2: return p < 0.1 ? p * 10 : (1 - p) * 1.1111111;
    // Starting a quarter turn back puts the sine at -1, so the lifted and halved curve begins at
    // 0, reaches 1 in the middle and ends at 0.
    case 3: return 0.5 * (1 + std::sin((p - 0.25) * 2 * kPi));
    case 4: return t;
    case 5: return t * t;
    case 6: return t * t * t * t;
    // Two parabolas that meet at 1 in the middle, rounder than the triangle: p of 0.25 gives 0.75.
    // Rows 7 and up all get this shape.
    default: return 2 * p <= 1 ? 1 - (1 - 2 * p) * (1 - 2 * p) : 1 - (2 * p - 1) * (2 * p - 1);
    }
}

// One cycle of the wave for p from 0 to 1, with values from -1 to 1; the caller shifts and halves
// them to fit plot's range.
double lfoShape(int wave, double p) {
    switch (wave) {
    case 0: return std::sin(2 * kPi * p);
    case 1: return p < 0.25 ? 4 * p : (p < 0.75 ? 2 - 4 * p : 4 * p - 4);
    case 2: return 1 - 2 * p;
    case 3: return 2 * p - 1;
    case 4: return p < 0.5 ? 1 : -1;
    default: {
        static constexpr double kSteps[6] = {0.2, -0.7, 0.9, -0.2, 0.5, -0.9};
        // At p = 1 the product is 6, one past the last step, so the index is held at 5.
        return kSteps[std::min(5, int(p * 6))];
    }
    }
}

// Adds a curve to the current path from n + 1 samples and leaves it open, ending at the right
// edge, so the caller can stroke it or close it into an area. f should stay within 0 to 1, where 1
// is the top of the box: cairo's y grows downward, hence the subtraction. n must be above zero.
template <typename F>
void plot(cairo_t* cr, double x, double y, double w, double h, F f, int n = 80) {
    for (int i = 0; i <= n; ++i) {
        const double p = double(i) / n;
        const double yy = y + h - h * f(p);
        if (i == 0)
            cairo_move_to(cr, x + w * p, yy);
        else
            cairo_line_to(cr, x + w * p, yy);
    }
}

// Filter responses: low-pass, band-pass, band-reject, high-pass.
double filterResponse(int type, double p) {
    // At the corner, p = 0.55, the value is 1 / sqrt(2), about 0.71, and by p = 1 it has dropped
    // to about 0.09. The high-pass below mirrors this around the middle, with its corner at 0.45.
    const double lp = 1 / std::sqrt(1 + std::pow(p / 0.55, 8));
    // The lower limit on p avoids a division by zero at the left edge, where the response is
    // practically 0.
    const double hp = 1 / std::sqrt(1 + std::pow(0.45 / std::max(p, 1e-3), 8));
    const double bp = std::exp(-std::pow((p - 0.5) / 0.14, 2));
    switch (type) {
    // The scaling and the 0.05 offset keep the four curves between 0.05 and 0.9, clear of the top
    // and bottom of the plot box.
    case 0: return 0.8 * lp + 0.05;
    case 1: return 0.85 * bp + 0.05;
    case 2: return 0.85 * (1 - 0.92 * bp) + 0.05;
    default: return 0.8 * hp + 0.05;
    }
}

}  // namespace

void tqPaintDisplayStrip(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    const double w = cell.width, h = cell.height;
    // Round joins keep the sharp peaks of the plotted curves from growing spikes. Both settings
    // stay on the context after this function unless the caller restores them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (name == "MNU Window.png") {
        // The shape of grain window k in a small well (the view shows 33 of the 34 rows).
        well(cr, 1, 1, w - 2, h - 3, 6);
        const double x = 8, y = 7, pw = w - 16, ph = h - 15;
        plot(cr, x, y, pw, ph, [k = cell.row](double p) { return windowShape(k, p); });
        // Takes the open curve down to the base line and back to the start, turning it into an
        // area that can be filled.
        cairo_line_to(cr, x + pw, y + ph);
        cairo_line_to(cr, x, y + ph);
        cairo_close_path(cr);
        setColour(cr, kGrains, 0.28);
        cairo_fill(cr);
        // The fill cleared the path, so the curve is plotted again. Stroking the closed area
        // instead would also draw a line along the base.
        plot(cr, x, y, pw, ph, [k = cell.row](double p) { return windowShape(k, p); });
        setColour(cr, lighten(kGrains, 0.3));
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        return;
    }
    if (name == "MNU LFO Wave.png") {
        well(cr, 1, 1, w - 2, h - 2, 6);
        // Uses 120 segments rather than 80 because jumps in the square and stepped waves are drawn
        // as a slope one segment wide, and shorter segments make them look upright.
        plot(cr, 7, 8, w - 14, h - 16, [k = cell.row](double p) { return 0.5 + 0.5 * lfoShape(k, p); }, 120);
        setColour(cr, lighten(kModulation, 0.3));
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        return;
    }
    if (name == "BTN Env Shape.png") {
        well(cr, 1, 1, w - 2, h - 2, 7);
        // Attack, hold, decay: straight lines, or curves in frame 1.
        const double x0 = 12, x1 = 36, x2 = 58, x3 = w - 12, top = 8, bottom = h - 8;
        cairo_move_to(cr, x0, bottom);
        if (cell.row == 0) {
            cairo_line_to(cr, x1, top);
            cairo_line_to(cr, x2, top);
            cairo_line_to(cr, x3, bottom);
        } else {
            // The handles make the attack shoot up and level off into the hold; the decay below
            // likewise drops fast and flattens towards the base.
            cairo_curve_to(cr, x0 + 4, top + 4, x1 - 12, top, x1, top);
            cairo_line_to(cr, x2, top);
            cairo_curve_to(cr, x2 + 8, bottom - 4, x3 - 24, bottom, x3, bottom);
        }
        setColour(cr, lighten(kModulation, 0.3));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        return;
    }
    if (name == "BTN Filter Type.png") {
        // Four responses over the cells of the radio matrix laid over this display; the
        // selected type is lit.
        static constexpr double kEdges[5] = {0, 34, 88, 142, 178};
        well(cr, 1, 1, w - 2, h - 2, 7);
        for (int t = 0; t < 4; ++t) {
            // The columns differ in width, so position and size both come from the edges, less 5
            // pixels on each side: type 1 starts at 39 and is 44 wide.
            const double x = kEdges[t] + 5, pw = kEdges[t + 1] - kEdges[t] - 10;
            const bool on = t == cell.row;
            if (on) {
                roundedRect(cr, kEdges[t] + 2, 3, kEdges[t + 1] - kEdges[t] - 4, h - 6, 5);
                setColour(cr, kFilter, 0.22);
                cairo_fill(cr);
            }
            plot(cr, x, 8, pw, h - 16, [t](double p) { return filterResponse(t, p); });
            setColour(cr, on ? lighten(kFilter, 0.35) : rgb(92, 94, 100));
            cairo_set_line_width(cr, on ? 2 : 1.5);
            cairo_stroke(cr);
        }
        return;
    }
    if (name == "FDR Buffer Size.png") {
        // A notched slider: six steps, the handle at step k, the track lit up to it.
        const double x0 = 16, x1 = w - 16, cy = h / 2;
        well(cr, x0 - 6, cy - 4, x1 - x0 + 12, 8, 4);
        // The same formula as the notches below, so the handle always stands over its own notch:
        // with w 240, row 2 gives 100.
        const double hx = (cell.row + 0.5) * w / 6;
        for (int i = 0; i < 6; ++i) {
            const double x = (i + 0.5) * w / 6;
            cairo_rectangle(cr, x - 0.75, cy + 9, 1.5, 6);
            setColour(cr, i <= cell.row ? kRecorder : kLine, i <= cell.row ? 0.9 : 1.0);
            cairo_fill(cr);
        }
        // The lit part starts at 12 and its width is chosen to end exactly at hx: for hx 100 it is
        // 88 wide. The handle is painted afterwards and hides that end.
        roundedRect(cr, x0 - 4, cy - 2, hx - x0 + 4, 4, 2);
        setColour(cr, kRecorder, 0.85);
        cairo_fill(cr);
        buttonFace(cr, hx - 11, cy - 16, 22, 32, 6, Face::Off, kRecorder);
        cairo_rectangle(cr, hx - 5, cy - 1, 10, 2);
        setColour(cr, kRecorder);
        cairo_fill(cr);
        return;
    }
    if (name == "MTR Pan@2x.png") {
        for (int i = 0; i < 16; ++i) {
            const double x = i * w / 16;
            roundedRect(cr, x + 1, 1, w / 16 - 2, h - 2, 2.5);
            // The tint climbs from 0.15 to 0.30 and starts again every four segments, which marks
            // the bar into four groups.
            setColour(cr, mix(kWell, kModulation, 0.15 + 0.05 * (i % 4)));
            cairo_fill(cr);
        }
    }
}

void tqPaintMarker(cairo_t* cr, const TQBitmapFile& file, const TQArtCell& cell) {
    const std::string_view name = file.name;
    const double w = cell.width, h = cell.height;
    if (name == "FDR Mod Warp.png") {
        // The Mod Mix handle: a raised cap with grip lines and an accent stripe.
        buttonFace(cr, 4, 6, w - 8, h - 12, 8, Face::Off, kModulation);
        for (int i = -1; i <= 1; ++i) {
            cairo_rectangle(cr, w / 2 + i * 6 - 0.75, 17, 1.5, h - 34);
            setColour(cr, i == 0 ? kModulation : rgb(110, 112, 118));
            cairo_fill(cr);
        }
        return;
    }
    if (name == "FDR Seq Loop Step.png" || name == "FDR Seq Loop Length.png") {
        // A loop marker: a line on the step boundary 10 pixels in, with a flag at the top.
        const double x = 10;
        cairo_rectangle(cr, x - 1, 0, 2, h);
        setColour(cr, kModulation);
        cairo_fill(cr);
        // A faint band three times as wide as the line, centred on the same step boundary.
        cairo_rectangle(cr, x - 3, 0, 6, h);
        setColour(cr, kModulation, 0.18);
        cairo_fill(cr);
        cairo_move_to(cr, x - 1, 1);
        cairo_line_to(cr, w - 8, 1);
        // Pulling this point 8 pixels back from the right edge cuts a swallowtail notch into the
        // flag.
        cairo_line_to(cr, w - 16, 9);
        cairo_line_to(cr, w - 8, 17);
        cairo_line_to(cr, x - 1, 17);
        cairo_close_path(cr);
        setColour(cr, kModulation);
        cairo_fill(cr);
        return;
    }
    if (name == "Orb Speed Frame.png") {
        // A bevelled frame around the 166-pixel XY view, 14 pixels wide.
        cairo_save(cr);
        roundedRect(cr, 0, 0, w, h, 14);
        roundedRect(cr, 14, 14, w - 28, h - 28, 3);
        // Both outlines are in one path, and the even-odd rule leaves the area inside both
        // unpainted, so the middle stays open for the view. The save and restore around it keep
        // the rule from affecting later fills.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setVerticalGradient(cr, 0, h, rgb(60, 62, 68), rgb(30, 31, 35));
        cairo_fill(cr);
        cairo_restore(cr);
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 13.5);
        setColour(cr, Rgb{1, 1, 1}, 0.12);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        roundedRect(cr, 13.5, 13.5, w - 27, h - 27, 3.5);
        setColour(cr, kMotion, 0.75);
        // Uses the line width of 1 set for the outer rim, as a stroke clears the path but not the
        // width.
        cairo_stroke(cr);
        for (int i = 0; i < 4; ++i) {
            // Counts through the corners left to right, top row first, and places each screw dot 7
            // pixels in, at the middle of the 14-pixel frame.
            const double cx = i % 2 == 0 ? 7 : w - 7, cy = i < 2 ? 7 : h - 7;
            cairo_arc(cr, cx, cy, 1.8, 0, 2 * kPi);
            setColour(cr, rgb(120, 122, 128));
            cairo_fill(cr);
        }
        return;
    }
    if (name == "Trigger Detector Select.png") {
        // A bracket around the selected band, with a notch at its foot.
        roundedRect(cr, 2, 2, w - 4, h - 8, 5);
        setColour(cr, kRecorder, 0.12);
        cairo_fill_preserve(cr);
        setColour(cr, kRecorder, 0.95);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_move_to(cr, w / 2 - 5, h);
        cairo_line_to(cr, w / 2, h - 6);
        cairo_line_to(cr, w / 2 + 5, h);
        cairo_close_path(cr);
        setColour(cr, kRecorder);
        cairo_fill(cr);
    }
}

// Has the same parameters as the other painters, so it can stand wherever one is called, and
// leaves the cell as it was.
void tqPaintNothing(cairo_t*, const TQBitmapFile&, const TQArtCell&) {}
