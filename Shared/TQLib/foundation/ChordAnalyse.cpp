/*
 * Recognises a chord from the pitch classes that are held and moves notes onto chord tones.
 * addnote() and removenote() update a 12-bit mask and analyze() looks its shape up in a fixed
 * table, leaving root and chord for the name getters and fitToChordIfPossible(). Root 12 and chord
 * 11 stand for nothing recognised.
 */
#include "foundation/ChordAnalyse.h"

#include "foundation/TQLibStartup.h"

namespace {

// Semitones above the root, one row per chord type; kFit uses the same row order.
constexpr unsigned kIntervals[10][4] = {
    {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9}, {0, 4, 7, 11},
    {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9}, {0, 3, 7, 8},
};

// clang-format off
constexpr unsigned kFit[10][12] = {
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},   {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},
    {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},    {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11},  {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12},  {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},   {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12},
};
// clang-format on

struct ChordPattern {
    // The held pitch classes as bits, shifted so that the lowest one is bit 0.
    unsigned pattern;
    // Semitones from that lowest pitch class up to the root. Classes 0, 4 and 9 give 1 + 16 + 512
    // = 529, whose offset 9 makes 9 the root of a type 1 chord.
    unsigned rootOffset;
    unsigned type;
};

// clang-format off
constexpr ChordPattern kPatterns[19] = {
    {1, 0, 0},    {9, 0, 1},    {17, 0, 0},   {137, 0, 1},  {145, 0, 0},
    {265, 8, 0},  {273, 0, 2},  {289, 5, 1},  {291, 1, 4},  {297, 5, 5},
    {393, 8, 4},  {529, 9, 1},  {545, 5, 0},  {549, 2, 5},  {561, 5, 4},
    {585, 0, 3},  {657, 9, 5},  {1161, 0, 5}, {2193, 0, 4},
};
// clang-format on

}  // namespace

const char* getChordName(unsigned type) {
    if (type > 11)
        type = 11;
    return tqlib::s_chordNames[type].c_str();
}

unsigned getNumChords() { return 10; }

unsigned getScaleOffsetUp(unsigned type, unsigned i) {
    if (type > 9 || i > 3)
        return 0;
    return kIntervals[type][i];
}

unsigned getScaleOffsetDown(unsigned type, unsigned i) { return getScaleOffsetUp(type, i); }

const char* getNoteName(unsigned pitchClass) {
    if (pitchClass > 12)
        pitchClass = 12;
    return tqlib::s_noteNames[pitchClass].c_str();
}

ChordAnalyse::ChordAnalyse() { reset(); }

ChordAnalyse::~ChordAnalyse() {}

void ChordAnalyse::reset() {
    rootValue = 12.0f;
    chordValue = 11.0f;
    noteMask = 0;
    root = 12;
    chord = 11;
}

void ChordAnalyse::addnote(unsigned note) {
    // Notes an octave apart share a bit: 60 and 72 both set bit 0.
    noteMask = (uint16_t)(noteMask | (1u << (note % 12u)));
    analyze();
}

void ChordAnalyse::removenote(unsigned note) {
    noteMask = (uint16_t)(noteMask & ~(1u << (note % 12u)));
    if (noteMask == 0)
        reset();
    else
        analyze();
}

void ChordAnalyse::analyze() {
    const unsigned m = noteMask & 0x0fffu;
    if (m == 0) {
        reset();
        return;
    }
    // The loop ends because m has at least one bit set.
    unsigned b = 0;
    while (((m >> b) & 1u) == 0)
        ++b;
    const unsigned p = m >> b;
    // Without a match the chord stays 11 and the root is the lowest held pitch class.
    chord = 11;
    root = (uint8_t)b;
    for (const ChordPattern& c : kPatterns) {
        if (c.pattern == p) {
            chord = (uint8_t)c.type;
            root = (uint8_t)((b + c.rootOffset) % 12u);
            break;
        }
    }
    rootValue = (float)root;
    chordValue = (float)chord;
}

const char* ChordAnalyse::getScale() const { return getNoteName(root); }

const char* ChordAnalyse::getChord() const { return getChordName(chord); }

unsigned ChordAnalyse::fitToChord(unsigned note, unsigned root, unsigned type) {
    if (type > 9)
        return note;  // types without intervals leave the note alone
    // Adding 12 keeps the unsigned difference from wrapping when note is below root. Note 62 with
    // root 0 and type 0 has interval 2, which kFit turns into 0, so the result is 60.
    return 12u * (note / 12u) + root + kFit[type][(note - root + 12u) % 12u];
}

unsigned ChordAnalyse::fitToChordIfPossible(unsigned note) const {
    if (root == 12 || chord == 11)
        return note;
    return fitToChord(note, root, chord);
}
