#pragma once
// Engine cells that only the editor's images read and that no other block of the engine keeps:
// the fixed rows and alphas of some overlays and faces, and the frame of the flight MIDI switch.
// The constants are set here and never change; the refresh writes the flight MIDI row.

struct TQUniClientImageCells {
    // Constants.
    float recordClockRow = 34.0f;  // lit frame of the three record clock faces
    float countOverlayRow = 2.0f;  // the count overlay is drawn from row 2
    float countOverlayAlpha = 196.0f;
    float warpOverlayAlpha = 127.0f;
    float recordOverlayRow = 96.0f;  // the record overlay shows its second frame

    // Frame of the flight MIDI switch: 0 off, 50 on, 100 on while a note drives the flight
    // (editor refresh).
    float flightMidiRow = 0.0f;
};
