#pragma once
// A control with its position relative to the container it sits in (or to the origin a control
// mover slides it from).
#include <cstdint>

class TQControl;

struct TQCtrlPos {
    TQControl* control = nullptr;
    int64_t x = 0;
    int64_t y = 0;
    // The container releases the control when it lets go of the record.
    bool owned = false;
};
