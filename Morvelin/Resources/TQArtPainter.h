#pragma once
// Drawing helpers of the resource generator: the palette of the editor's dark theme, panels,
// wells, soft shadows and glows, knob and ring parts, button faces and the small vector glyphs
// that the pictures are made of. Everything draws into a cairo context with antialiasing and
// no randomness, so the same build gives the same pixels.
#include <cairo.h>

#include <string_view>

namespace tqart {

struct Rgb {
    double r, g, b;
};

constexpr Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighten(Rgb c, double t);  // towards white
Rgb darken(Rgb c, double t);   // towards black

// The theme: near-black window, panels a step lighter, recessed wells darker, grey text.
inline constexpr Rgb kInk = rgb(10, 10, 12);
inline constexpr Rgb kBase = rgb(22, 23, 26);
inline constexpr Rgb kPanel = rgb(33, 34, 38);
inline constexpr Rgb kPanelHi = rgb(45, 47, 52);
inline constexpr Rgb kWell = rgb(16, 17, 20);
inline constexpr Rgb kLine = rgb(58, 60, 66);
inline constexpr Rgb kText = rgb(136, 136, 138);
inline constexpr Rgb kBright = rgb(232, 232, 232);
// Flat fills under the grain knobs, where the modulation masks must match the backdrop.
inline constexpr Rgb kGrainPanel = rgb(31, 32, 36);
inline constexpr Rgb kGrainPanelOrbiter = rgb(27, 31, 38);

// One accent per area.
inline constexpr Rgb kDensity = rgb(84, 118, 218);     // density and mode
inline constexpr Rgb kGrains = rgb(80, 174, 204);      // grain size, speed, position, jitter, pitch
inline constexpr Rgb kModulation = rgb(192, 154, 94);  // modulation time, sources, sequencers
inline constexpr Rgb kFilter = rgb(209, 94, 118);      // filter and assign
inline constexpr Rgb kEffects = rgb(187, 100, 182);    // reverb and delay
inline constexpr Rgb kMotion = rgb(73, 179, 142);      // orbit, moons and flight
inline constexpr Rgb kOutput = rgb(222, 135, 98);      // dry/wet, FX level, pan
inline constexpr Rgb kRecorder = rgb(209, 217, 123);   // recorder and detector
inline constexpr Rgb kRecord = rgb(232, 70, 58);
inline constexpr Rgb kSilver = rgb(196, 198, 206);  // small knobs shared by several areas
inline constexpr Rgb kGroupColour[5] = {kDensity, kGrains, kModulation, kFilter, kEffects};

// The accent of a file by the area its name names ("Grains All", "Filter", "FX", ...).
Rgb areaAccent(std::string_view fileName);

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical gradient over (y, y + h) as the current source.
void setVerticalGradient(cairo_t* cr, double y, double h, Rgb top, Rgb bottom, double alpha = 1.0);

// A soft shadow of a rounded rectangle: stacked outlines fading outwards.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double strength);
// A bevelled panel: shadow, a gradient face, a light top edge and a dark bottom edge.
void panel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face);
// A recessed well: a dark face with an inner shadow under its top edge and a light lower lip.
void well(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face = kWell);
// A section frame: a thin line with a light top and a title bar tinted by the area's accent.
void sectionFrame(cairo_t* cr, double x, double y, double w, double h, Rgb accent);

// A glow around a circle or a point: concentric discs fading out.
void glow(cairo_t* cr, double cx, double cy, double radius, double spread, Rgb c, double strength);

// Knob angles: -135 degrees (value 0) to +135 degrees (value 1), clockwise from twelve o'clock.
double knobAngle(double value);
// An arc of a ring, between two knob angles, as a stroke of the given width.
void ringArc(cairo_t* cr, double cx, double cy, double radius, double from, double to, double width, Rgb c,
             double alpha = 1.0, bool roundCaps = true);

struct KnobStyle {
    double trackRadius;
    double trackWidth;
    double bodyRadius;
    double pointerFrom;
    double pointerTo;
    double pointerWidth;
};
KnobStyle knobStyleFor(int size);
// A shaded round knob with its track, the value arc in the accent colour and the pointer.
void knob(cairo_t* cr, double cx, double cy, const KnobStyle& style, double value, Rgb accent);

// Button faces. Off: a dark raised face. On: tinted by the accent, with a glow and an accent
// outline. Pressed: sunk, darker, with a lighter outline.
enum class Face { Off, On, Pressed };
void buttonFace(cairo_t* cr, double x, double y, double w, double h, double r, Face face, Rgb accent);
void roundButtonFace(cairo_t* cr, double cx, double cy, double radius, Face face, Rgb accent);
// The colour a glyph takes on a face.
Rgb glyphColour(Face face, Rgb accent);

// Text for caption pictures, in the product's face (TealFont-Medium, or Bold) at a pixel size,
// centred on (cx, baseline), its width scaled by squeeze. Drawing text is serialised: the font map
// is shared.
void caption(cairo_t* cr, std::string_view text, double cx, double baseline, double size, Rgb c, bool bold = false,
             double squeeze = 1.0);
double captionWidth(std::string_view text, double size, bool bold = false);
// How far a capital reaches above the baseline at a pixel size.
double captionCapHeight(double size, bool bold = false);

// Small vector glyphs, drawn in a box of the given size centred on (cx, cy).
// clang-format off
enum class Glyph {
    Close, ArrowLeft, ArrowRight, Trash, Dice, Reset, RecordDot, Undo, Redo, Gear, Pin, Circle,
    RampUp, UpDown, Sine, Invert, ShiftLeft, ShiftRight, Clock, Infinity, Midi, RecTrigger, Transient,
    TriggerSteps, Orbit, Sliders, FlightPath, Book, Plane, Power, Envelope, Lfo, Steps, Key, DiceMinus,
    Note, ChevronUp, ChevronDown, Send, Insert, Slice,
    // The twelve orbit destinations, in engine order.
    Density, Mode, GrainSize, Speed, Position, Jitter, Pitch, ModTime, FilterCurve, Assign, Reverb, Delay,
};
// clang-format on
void glyph(cairo_t* cr, Glyph g, double cx, double cy, double size, Rgb c, double alpha = 1.0);
Glyph destinationGlyph(int destination);  // 0 to 11

// A fine deterministic grain over a rectangle (for the large backgrounds).
void grainTexture(cairo_t* cr, double x, double y, double w, double h, double strength, unsigned seed);

}  // namespace tqart
