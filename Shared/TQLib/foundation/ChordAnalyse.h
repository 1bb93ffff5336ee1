#pragma once
// Chord tables and the analyser that recognises chord and root from the held pitch classes.
#include <cstdint>

const char* getChordName(unsigned type);  // 0..11; 11 = "?"
unsigned getNumChords();                  // 10: the types that have intervals
unsigned getScaleOffsetUp(unsigned type, unsigned i);
unsigned getScaleOffsetDown(unsigned type, unsigned i);
const char* getNoteName(unsigned pitchClass);  // 0..11; 12 = "?"

class ChordAnalyse {
public:
    ChordAnalyse();
    virtual ~ChordAnalyse();

    void reset();
    void addnote(unsigned note);
    void removenote(unsigned note);
    void analyze();

    const char* getScale() const;
    const char* getChord() const;

    static unsigned fitToChord(unsigned note, unsigned root, unsigned type);
    unsigned fitToChordIfPossible(unsigned note) const;

    float rootValue;
    float chordValue;
    uint16_t noteMask;
    uint8_t root;
    uint8_t chord;
};
