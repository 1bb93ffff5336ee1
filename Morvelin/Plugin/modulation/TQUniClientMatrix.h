#pragma once
// State of the modulation matrix: twelve slots (slot j modulates destination j), the random
// assignment of their on/off, amount and source by three clocks, the harvester mix and the
// destination values D0..D11 that the grain engine and the effects read.
#include <cstdint>

struct TQMatrixState {
    static constexpr int kSlots = 12;
    static constexpr int kSources = 8;  // the table's rows; 7 is a second "Key Range"
    static constexpr int kTriggerRows = 5;
    // The random-assign lists: 0 "modassign1" (on/off), 1 "modassign2" (amount), 2 "modassign3"
    // (source).
    static constexpr int kLists = 3;

    // Cells the modulation sources write and the tables point at.
    float randomValues[kSlots] = {};  // the randomize clock's twelve values, -1..1
    float unipolar[kSlots] = {};      // their absolute values
    float envelopeOutput = 0.0f;
    float lfoOutput = 0.0f;
    float modSequencerOutput = 0.0f;
    float harvester[kSlots] = {};  // the harvester value of each moon
    float clockPulses[3] = {};     // pulses of host clock dividers 1 to 3
    float noTrigger = 0.0f;        // never changes

    // Tables of references, bound once at start: [source][slot] and [list value][slot].
    const float* sources[kSources][kSlots] = {};
    const float* triggers[kTriggerRows][kSlots] = {};

    // Slot settings as the parameter cases keep them.
    float selections[kSlots] = {};
    float switches[kSlots] = {};
    float amounts[kSlots] = {};
    float effectiveAmount[kSlots] = {};
    float twiceAmount[kSlots] = {};
    float bipolarAmount[kSlots] = {};

    // Random choices and, per list, the last seen trigger and the last number drawn.
    float randomOn[kSlots] = {};
    float randomAmount[kSlots] = {};
    float randomSource[kSlots] = {};
    float lastTrigger[kLists][kSlots] = {};
    float lastRandom[kLists][kSlots] = {};

    // The clear buttons' flags (written by the editor) and their mirrors; 1 - each list entry and
    // a copy of it, for the editor.
    float clearFlags[kLists][kSlots] = {};
    float clearMirror[kLists][kSlots] = {};
    float inverse[kLists][kSlots] = {};
    float inverseCopy[kLists][kSlots] = {};

    // Outputs.
    float slotOutput[kSlots] = {};  // V
    float direct[kSlots] = {};
    float crossfaded[kSlots] = {};
    float destinations[kSlots] = {};  // D
    float ringUpper[kSlots] = {}, ringLower[kSlots] = {};
    float ringUpperCopy[kSlots] = {}, ringLowerCopy[kSlots] = {};
    float modTime = 0.0f;  // D7, read by the envelope and LFO one control block later

    // "Mod Warp": switch and editor offset.
    int32_t warp = 0;
    float warpOffset = 0.0f;

    // Lamps of the selected random-assign clock 0..3.
    float lamps[4] = {};

    // What the control block last saw, so that unchanged inputs skip their work: per list the
    // entries its inverse cells and slot triggers were last made from (once entriesSeen), the
    // slots' trigger cells, and the private copy of the effective amounts the editor was shown.
    float seenEntries[kLists][kSlots] = {};
    bool entriesSeen[kLists] = {};
    const float* slotTriggers[kLists][kSlots] = {};
    uint32_t liveTriggers[kLists] = {};  // the slots whose trigger is not noTrigger, one bit each
    float effectiveShown[kSlots] = {};
};
