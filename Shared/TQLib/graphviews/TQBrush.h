#pragma once
// One brush of the brush animation: a place in the unit square (x from the left, y from the top)
// moved on every tick by the speeds of its modulators, which it owns, and the colour it paints.
#include <memory>
#include <vector>

#include "graphviews/TQRunModulator.h"
#include "vstgui/CColor.h"

class TQBrush {
public:
    TQBrush() = default;
    virtual ~TQBrush() = default;
    TQBrush(const TQBrush&) = delete;
    TQBrush& operator=(const TQBrush&) = delete;

    // x becomes the sum of the x modulators' values plus x, held within [0, 1] (0 for NaN); then
    // y likewise with the y modulators.
    virtual void tick();

    float x = 0.0f;
    std::vector<std::unique_ptr<TQGenericModulator>> xModulators;
    float y = 0.0f;
    std::vector<std::unique_ptr<TQGenericModulator>> yModulators;
    VSTGUI::CColor colour{0, 0, 0, 0};  // alpha unused
};
