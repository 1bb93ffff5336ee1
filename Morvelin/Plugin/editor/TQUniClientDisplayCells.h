#pragma once
// Engine cells that only the editor's displays read and that no other block of the engine keeps:
// a readout of the sequencer page and the two diagnostic cells shown at the window's top-left
// corner. Plain floats, read by the displays without locks.

struct TQUniClientDisplayCells {
    // The sequencer page's readout; nothing writes it.
    float sequencerReadout = 0.0f;

    // Shown by the two readouts at the window's top-left corner; nothing writes them.
    float diagnostics[2] = {};
};
