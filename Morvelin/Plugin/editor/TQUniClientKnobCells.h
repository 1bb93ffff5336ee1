#pragma once
// Engine cells that the editor's knobs raise while they are held (touch cells), beside those that
// live in the parameters' records.

// Touch cells that are no part of a parameter's record.
struct TQKnobTouchCells {
    // Buffer Size (67): its record's stepped form is the buffer-size step, so its knob's touch
    // lives here. Nothing but that knob and the displays bound to it reads it.
    float bufferSize = 0.0f;
};

// The parameters whose record's stepped form is the touch cell of their knob: their cases write
// only the value, and the stepped form starts at 0 (no touch).
constexpr bool tqSteppedIsTouchCell(int index) {
    return index == 0 || index == 2 || (index >= 4 && index <= 15) || (index >= 46 && index <= 60) || index == 65 ||
           index == 66 || index == 89;
}
