/*
 * Checks chord recognition from a set of held notes, the fitting of single notes to a chord, and
 * the name and offset tables behind them. Notes are fed one at a time, and root, chord, their
 * float copies and both texts are read back after the last one. Recognition works on pitch
 * classes, so octave and order of entry make no difference.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/ChordAnalyse.h"

TEST(ChordAnalyse, RecognisesChordsFromHeldPitchClasses) {
    // The patterns named below count from the lowest held class as bit 0. D minor seventh (classes
    // 0, 2, 5, 9) and E minor seventh (2, 4, 7, 11) both give 1 + 4 + 32 + 512 = 549; the root
    // lies two above the lowest class, hence 2 and 4.
    struct Case {
        std::initializer_list<unsigned> notes;
        unsigned root;
        unsigned chord;
        const char* scale;
        const char* name;
    } cases[] = {
        {{60, 64, 67}, 0, 0, "C", "Dur"},
        {{79, 52, 36}, 0, 0, "C", "Dur"},       // any octaves, any order
        {{68, 60, 63}, 8, 0, "G#", "Dur"},      // A-flat major: pattern 265 from C
        {{69, 60, 64}, 9, 1, "A", "Moll"},      // A minor: pattern 529
        {{60, 63, 66}, 0, 11, "C", "?"},        // diminished triad: not recognised
        {{71}, 11, 0, "H", "Dur"},              // a single B
        {{60, 63, 66, 69}, 0, 3, "C", "Min-"},  // diminished seventh
        {{62, 65, 69, 72}, 2, 5, "D", "Min"},   // D minor seventh, lowest class 0
        {{60, 64, 67, 71}, 0, 4, "C", "Maj"},
        {{60, 64, 68}, 0, 2, "C", "Dur+"},
        {{64, 67, 71, 74}, 4, 5, "E", "Min"},  // E-G-B-D: pattern 549 from D
    };
    for (const Case& c : cases) {
        // A fresh analyser for each case, as notes held from the previous one would join the
        // pattern.
        ChordAnalyse a;
        for (unsigned n : c.notes)
            a.addnote(n);
        EXPECT_EQ(a.root, c.root) << c.scale << c.name;
        EXPECT_EQ(a.chord, c.chord) << c.scale << c.name;
        EXPECT_EQ(a.rootValue, float(c.root));
        EXPECT_EQ(a.chordValue, float(c.chord));
        EXPECT_STREQ(a.getScale(), c.scale);
        EXPECT_STREQ(a.getChord(), c.name);
    }
}

TEST(ChordAnalyse, PitchClassesNotKeysAreHeld) {
    ChordAnalyse a;
    a.addnote(48);
    a.addnote(60);
    // 48 and 60 share class 0, so releasing either clears it. With nothing held, root 12 and chord
    // 11 are the values whose texts are "?".
    a.removenote(48);
    EXPECT_EQ(a.noteMask, 0);
    EXPECT_EQ(a.root, 12);
    EXPECT_EQ(a.chord, 11);
    EXPECT_STREQ(a.getScale(), "?");
    EXPECT_STREQ(a.getChord(), "?");

    a.addnote(60);
    a.addnote(64);
    a.addnote(67);
    a.removenote(67);  // C and E remain: major third
    EXPECT_EQ(a.root, 0);
    EXPECT_EQ(a.chord, 0);
}

TEST(ChordAnalyse, FitToChord) {
    // 62 lies two semitones from both C and E and goes down to 60; 63 is nearer to E.
    EXPECT_EQ(ChordAnalyse::fitToChord(62, 0, 0), 60u);
    EXPECT_EQ(ChordAnalyse::fitToChord(63, 0, 0), 64u);
    EXPECT_EQ(ChordAnalyse::fitToChord(62, 7, 0), 74u);
    EXPECT_EQ(ChordAnalyse::fitToChord(70, 0, 1), 72u);
    EXPECT_EQ(ChordAnalyse::fitToChord(62, 0, 10), 62u);  // no fit row: unchanged

    ChordAnalyse a;
    // With no chord held the note passes through.
    EXPECT_EQ(a.fitToChordIfPossible(62), 62u);
    a.addnote(67);
    a.addnote(71);
    a.addnote(74);  // G major
    EXPECT_EQ(a.fitToChordIfPossible(62), 74u);
}

TEST(ChordAnalyse, ChordTables) {
    EXPECT_EQ(getNumChords(), 10u);
    EXPECT_STREQ(getChordName(0), "Dur");
    EXPECT_STREQ(getChordName(9), "k6Minus");
    EXPECT_STREQ(getChordName(11), "?");
    EXPECT_STREQ(getChordName(200), "?");
    EXPECT_EQ(getScaleOffsetUp(3, 3), 9u);
    EXPECT_EQ(getScaleOffsetDown(7, 3), 11u);
    EXPECT_EQ(getScaleOffsetUp(10, 0), 0u);
}
