// Image cells that the editor's refresh computes itself, on the main thread, before the frame
// updates its views.
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

void TQUniClientEditor::refreshImageCells() {
    TQUniClient& e = *engine;
    TQUniClientImageCells& c = e.state.imageCells;
    // The flight MIDI switch: off, on, on with a note driving the flight.
    const bool midiFlight = e.state.display.midiread.stepped > 0.0f;
    // The audio thread stores the request at each note.
    c.flightMidiRow = midiFlight ? (tqRelaxedLoad(e.notes.breakpointRequest) > 0.0f ? 100.0f : 50.0f) : 0.0f;
}
