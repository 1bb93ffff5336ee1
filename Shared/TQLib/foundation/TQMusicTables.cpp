/*
 * Answers lookups about scales, MIDI controllers and filter coefficients from fixed tables. Scale
 * numbers outside the table are clamped to the first or last scale, while unknown controllers get
 * the name "undefined". The step and note functions walk a scale row of semitone offsets and treat
 * its entry 12 as the point where the pattern repeats an octave higher. The coefficient table is
 * the one part computed at run time, once, on first use.
 */
#include "foundation/TQMusicTables.h"

#include <cmath>

#include "foundation/TQLibStartup.h"

namespace {

// 18 bytes hold the longest names, such as "Neapolitan Major" with 16 characters, and their zero
// byte.
struct ScaleName {
    char text[18];
};

// clang-format off
constexpr ScaleName kScaleNames[kTQNumScales] = {
    {"Chromatic"},        {"Major"},           {"Dorian"},           {"Phrygian"},
    {"Lydian"},           {"Mixolydian"},      {"Aeolian"},          {"Locrian"},
    {"General Bebop"},    {"Harmonic Minor"},  {"Melodic Minor"},    {"Major Pentatonic"},
    {"Minor Pentatonic"}, {"Augmented"},       {"Blues"},            {"Diminished"},
    {"JazzMinor"},        {"Whole Tone"},      {"Bebop"},            {"Minor Bebop"},
    {"Arabian"},          {"Balinese"},        {"Enigmatic"},        {"Gypsy"},
    {"Hindu"},            {"Hngarian Minor"},  {"Hungarian Major"},  {"Japanese"},
    {"Jewish"},           {"Neapolitan Major"}, {"Neapolitan Minor"}, {"Oriental"},
    {"Persian"},          {"Spanish 8 tone"},
};
// clang-format on

constexpr int kScales[kTQNumScales][13] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},       {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21},
    {0, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 19, 21},   {0, 1, 3, 5, 7, 8, 10, 12, 13, 15, 17, 19, 21},
    {0, 2, 4, 6, 7, 9, 11, 12, 14, 16, 18, 19, 21},   {0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21},
    {0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19, 20},   {0, 1, 3, 5, 6, 8, 10, 12, 13, 15, 17, 18, 20},
    {0, 2, 4, 5, 7, 8, 9, 11, 12, 14, 16, 17, 19},    {0, 2, 3, 5, 7, 8, 11, 12, 14, 15, 17, 19, 20},
    {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21},   {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28},
    {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27, 29}, {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24},
    {0, 3, 5, 6, 7, 10, 12, 15, 17, 18, 19, 22, 24},  {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18},
    {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21},   {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24},
    {0, 1, 3, 5, 6, 7, 8, 10, 12, 13, 15, 17, 18},    {0, 2, 3, 4, 5, 7, 9, 10, 12, 14, 15, 16, 17},
    {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17, 18, 20},   {0, 1, 3, 7, 8, 12, 13, 15, 19, 20, 24, 25, 27},
    {0, 1, 4, 6, 8, 10, 11, 12, 13, 16, 18, 20, 22},  {0, 1, 4, 5, 7, 9, 10, 12, 13, 16, 17, 19, 21},
    {0, 2, 4, 5, 7, 8, 10, 12, 14, 16, 17, 19, 20},   {0, 2, 3, 6, 7, 8, 11, 12, 14, 15, 18, 19, 20},
    {0, 3, 4, 6, 7, 9, 10, 12, 15, 16, 18, 19, 21},   {0, 1, 5, 7, 8, 12, 13, 17, 19, 20, 24, 25, 28},
    {0, 1, 4, 5, 7, 8, 10, 12, 13, 16, 17, 19, 20},   {0, 1, 3, 5, 7, 9, 11, 12, 13, 15, 17, 19, 21},
    {0, 1, 3, 5, 7, 8, 11, 12, 13, 15, 17, 19, 20},   {0, 1, 3, 5, 6, 9, 10, 12, 13, 15, 17, 18, 21},
    {0, 1, 4, 5, 6, 8, 11, 12, 13, 16, 17, 18, 20},   {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17},
};

// The index is the controller number: element 64 is "Sustain". Numbers without a name of their own
// carry "#" and the number, so an entry inserted or removed would shift all that follow.
constexpr const char* kCCNames[128] = {
    "Banksel",      "Modulation",   "Breath",       "#3",           "Foot",         "Portamento", "DataEntry",
    "Volume",       "Balance",      "#9",           "Pan",          "Expression",   "GenPurp1",   "GenPurp2",
    "GenPurp3",     "GenPurp4",     "#16",          "#17",          "#18",          "#19",        "#20",
    "#21",          "#22",          "#23",          "#24",          "#25",          "#26",        "#27",
    "#28",          "#29",          "#30",          "#31",          "BankSelLSB",   "Mod LSB",    "BreathLSB",
    "FootLSB",      "PortaLSB",     "DataEntLSB",   "VolumeLSB",    "BalanceLSB",   "#40",        "Pan LSB",
    "Expr LSB",     "#43",          "#44",          "#45",          "#46",          "#47",        "#48",
    "#49",          "#50",          "#51",          "#52",          "#53",          "#54",        "#55",
    "#56",          "#57",          "#58",          "#59",          "#60",          "#61",        "#62",
    "#63",          "Sustain",      "Porta On/Off", "Sostenuto",    "Soft pedal",   "Legato fs",  "Hold 2",
    "Sound var",    "Harmonique",   "Release time", "Attack time",  "Cut-off",      "#75",        "#76",
    "#77",          "#78",          "#79",          "GenPurp5",     "GenPurp6",     "GenPurp7",   "GenPurp8",
    "Porta ",       "#85",          "#86",          "#87",          "#88",          "#89",        "#90",
    "ExtFx1 Depth", "ExtFx2 Depth", "ExtFx3 Depth", "ExtFx4 Depth", "ExtFx5 Depth", "Data inc",   "Data dec",
    "Nrpn LSB",     "Nrpn MSB",     "Rpn LSB",      "Rpn MSB",      "#102",         "#103",       "#104",
    "#105",         "#106",         "#107",         "#108",         "#109",         "#110",       "#111",
    "#112",         "#113",         "#114",         "#115",         "#116",         "#117",       "#118",
    "#119",         "AllSound off", "Reset ",       "Local ",       "AllNotes off", "Omni ON",    "Omni OFF",
    "Mono ON",      "Poly ON",
};

int clampScale(int scale) { return scale < 0 ? 0 : (scale >= kTQNumScales ? kTQNumScales - 1 : scale); }

// Coefficients 2·sin(π·f/88200), bent down by a correction that is interpolated between the
// known coefficients of a few notes (1 up to note 48, a little below the formula above it).
struct SVFTable {
    float values[128];
    SVFTable() {
        struct Anchor {
            int note;
            double value;  // 0 = exactly the formula
        };
        // The notes must stay in ascending order, from 0 to 127, for the segment search below to
        // find a pair around every note.
        constexpr Anchor anchors[] = {{0, 0.000582},  {12, 0.001165}, {48, 0.0},      {60, 0.018629},
                                      {69, 0.031318}, {96, 0.148404}, {127, 0.845684}};
        auto formula = [](int note) {
            const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            return 2.0 * std::sin(3.141592653589793 * f / 88200.0);
        };
        // The ratio is what the formula must be multiplied by to give the anchor's value; the 0
        // entry at note 48 yields 1 and is never taken as a coefficient.
        auto ratio = [&](const Anchor& a) { return a.value == 0.0 ? 1.0 : a.value / formula(a.note); };
        for (int n = 0; n < 128; ++n) {
            int seg = 0;
            // Stops at the last pair at the latest, so anchors[seg + 1] exists. Note 54 passes 12
            // but not 60 and ends in the pair 48 and 60.
            while (seg + 2 < (int)(sizeof anchors / sizeof anchors[0]) && n > anchors[seg + 1].note)
                ++seg;
            const Anchor& a = anchors[seg];
            const Anchor& b = anchors[seg + 1];
            // Note 54 gives t = 0.5, so its correction is the mean of the ratios at 48 and 60.
            const double t = double(n - a.note) / double(b.note - a.note);
            const double r = ratio(a) + (ratio(b) - ratio(a)) * t;
            values[n] = (float)(formula(n) * r);
        }
        // Multiplying the formula by its own ratio may round differently, so the known values are
        // stored once more exactly as given.
        for (const Anchor& a : anchors)
            if (a.value != 0.0)
                values[a.note] = (float)a.value;
    }
};

const SVFTable& svfTable() {
    // A function-local static is built by the first call, and the language makes concurrent first
    // calls wait until it is complete.
    static const SVFTable table;
    return table;
}

}  // namespace

const char* getScaleName(int scale) { return kScaleNames[clampScale(scale)].text; }

const int* getScaleRow(int scale) { return kScales[clampScale(scale)]; }

// In the Major row {0, 2, 4, 5, 7, 9, 11, 12, ...} this returns 7. A row without a 12 from element
// 4 on gives 12, its last element.
int findScaleOctavePosition(const int* row) {
    for (int i = 4; i < 13; ++i)
        if (row[i] == 12)
            return i;
    return 12;
}

const int* getOctPosition(int scale) {
    scale = clampScale(scale);
    // The pointer leads into the scale's own row, so subtracting the row's start gives the index
    // of the octave marker, as getNoteOffset does.
    return &kScales[scale][tqlib::s_ScaleOctPos[scale]];
}

// Turns a number of scale steps into semitones by walking the row one step at a time, so the time
// grows with the size of step. Entries behind the octave marker are not used.
int getNoteOffset(int step, int scale) {
    const int* row = getScaleRow(scale);
    if (step == 0)
        return row[0];
    int idx = 0;
    int count = 0;
    if (step > 0) {
        for (long long i = 0; i < step; ++i) {
            // The marker equals the root of the next octave, so the walk goes back to the root
            // before stepping on. In Major, step 7 gives 12; step 8 wraps, moves to element 1 and
            // gives 12 + 2 = 14.
            if (row[idx] >= 12) {
                count += 12;
                idx = 0;
            }
            ++idx;
        }
        return count + row[idx];
    }
    // Downward walks start on the octave marker, and the 12 this adds is taken off again at the
    // end. In Major, step -1 lands on 11 and gives 11 - 12 = -1.
    const int oct = (int)(getOctPosition(scale) - row);
    idx = oct;
    // The negation is done in long long because the smallest int has no positive counterpart.
    for (long long i = 0; i < -(long long)step; ++i) {
        // From the root the walk jumps to the marker an octave lower: Major step -8 wraps once,
        // lands on 11 and gives 11 - 12 - 12 = -13.
        if (row[idx] == 0) {
            count -= 12;
            idx = oct;
        }
        --idx;
    }
    return row[idx] + count - 12;
}

// Moves a note down to the nearest scale tone and never up. In Major, note 63 has pitch class 3,
// the highest offset not above it is 2, and the result is 62.
unsigned getScaledNote(unsigned note, int scale) {
    const int* row = getScaleRow(scale);
    const unsigned pc = note % 12u;
    // Every row begins with 0, so 0 is a valid answer when no higher offset fits.
    int best = 0;
    for (int i = 0; i < 13; ++i)
        if (row[i] <= (int)pc && row[i] > best)
            best = row[i];
    return note - pc + (unsigned)best;
}

// A negative number passed here converts to a large unsigned value and so comes out as
// "undefined".
const char* getCCName(unsigned controller) {
    if (controller > 127)
        return "undefined";
    return kCCNames[controller];
}

const char* getCCNameVirtual(int controller) {
    // The negative numbers stand for messages that are not controllers but are listed together
    // with them.
    switch (controller) {
    case -3: return "Programmchange";
    case -2: return "Pitchbend";
    case -1: return "Aftertouch";
    default: break;
    }
    if (controller < 0 || controller > 127)
        return "undefined";
    return kCCNames[controller];
}

// 10 is the "Pan" entry of kCCNames.
bool isCCBipolar(unsigned controller) { return controller == 10; }

// The 128 floats live in a static table, so the pointer stays valid and must not be freed.
const float* getSVF88200() { return svfTable().values; }

float getFreqForPitch(unsigned pitch, double sampleRate) {
    if (pitch > 127)
        pitch = 127;  // the table ends at note 127
    float f = (float)((double)svfTable().values[pitch] * 88100.0 / sampleRate);
    // Lower sample rates raise the coefficient: note 127 at 44100 comes to about 1.69 and is
    // returned as 1.
    return f > 1.0f ? 1.0f : f;
}

TQScaleBase::TQScaleBase(unsigned value1, unsigned value2, unsigned value3, unsigned value4, unsigned value5,
                         unsigned value6, unsigned value7, unsigned value8, unsigned value9, unsigned value10,
                         unsigned value11, unsigned value12)
    : values{value1, value2, value3, value4, value5, value6, value7, value8, value9, value10, value11, value12} {}

// Element 0 is C, so note % 12 of a MIDI note picks its name. The extern declaration in the header
// gives this const array external linkage; without it the array would be private to this source.
const char s_NoteNames[12][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
