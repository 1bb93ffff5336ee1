#pragma once
// The editor's 117 displays as data: one row a display, with the set-up pattern, the engine cell
// it reads, its picture or its text settings. TQUniClientEditorDisplays.cpp builds them.
#include <cstddef>

class TQUniClient;

namespace tqdisplays {

// Set-up patterns.
enum class Kind : unsigned char {
    Strip,      // a frame of a picture strip chosen by the cell
    NameValue,  // the name, or the value while the touch cell of its knob is 1.0
    Name,       // a fixed text
    Readout,    // the value as text
    EntryList,  // the coloured entry the cell's integer part selects
};

// Value-to-text converters of the displays.
enum class Conv : unsigned char { None, Percent, PercentNarrow, Bipolar, Pure, Ms };

// The engine cell a display reads, by role; the argument picks a parameter or an element.
enum class Cell : unsigned char {
    None,
    Value,        // value cell of parameter arg
    Step,         // the float after the value cell of parameter arg (step value, index, clock value)
    SlotSource,   // source index of modulation slot arg (0..11)
    OrbitMeter,   // orbit meter arg (0..11)
    Radius,       // radius readout
    FlightSpeed,  // speed of the selected flight breakpoint
    FlightPoint,  // number of the selected flight breakpoint
    AssignLamp,   // random-assign clock lamp arg (1..3)
    AttackMs,
    HoldMs,
    DecayMs,
    HoldDivision,  // transient-hold division
    RecordLamp,
    Page,            // page selector: 1 Orbiter, 0 Modulation
    FxMeter,         // FX level meter arg (0 inner, 1 outer)
    DryWetMeter,     // the left wet meter
    OrbitValue,      // per-cent display of orbit destination arg (0..11)
    AssignPageLamp,  // the Random Assign panel flag
    RateReadout,
    StepLength,  // sequencer step arg (0..15)
    SequencerReadout,
    SequencerValueTag,  // the value of the step being edited
    ReverbSize,         // clamped reverb size
    Resonance,          // square root of the resonance
    DelayRate,          // delay length in beats
    PageComplement,     // 1 minus the page selector
    GrainReadout,       // grain pitch shown in semitones
    Density,
    GrainSize,
    SpeedReadout,  // scan speed -1..1
    LastNote,      // the latched key
    Velocity,
    Diagnostic,  // diagnostic cell arg (0, 1)
};

struct Row {
    int container;  // 0: the frame itself
    int tag;
    struct {
        int left, top, right, bottom;
    } rect;
    Kind kind;
    Cell cell;
    int cellArg;
    int touch;  // parameter whose touch cell decides name or value; -1 for none
    // Strips.
    int bitmap;
    int frames;
    int frameStep;
    bool indexMode;  // frame = integer part of the cell, else trunc((frames - 1) x cell)
    // Texts.
    const char* name;
    Conv conv;
    int width;  // number format; -1 keeps the display's own
    int precision;
    int font;  // editor font index (0-based)
    int fontSize;
    int colour;  // palette number
    bool centred;
    const char* prefix;
    int insetLeft;
    int background;  // bitmap id of the view's background; 0 for none
};

inline constexpr std::size_t kRows = 117;
extern const Row kRowsTable[kRows];

// The cell a row reads in this engine; null for Cell::None or an argument out of range.
const float* cellOf(TQUniClient& engine, Cell cell, int arg);

// The displays' value converters: they write a text of at most kConverterTextSize bytes.
void convertPercent3Dig(float v, char* text);
void convertPercent3DigNarrow(float v, char* text);
void convert_100to100Percent3Dig(float v, char* text);
void convert_ValuePure3DigOpt(float v, char* text);
void convertMS(float v, char* text);

}  // namespace tqdisplays
