#pragma once
// A plain coloured ground behind a scene's views; it takes no mouse.
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "vstgui/CDrawContext.h"

namespace gallery {

class Ground : public TQControl {
public:
    Ground(const VSTGUI::CRect& size, TQFrame* frame, VSTGUI::CColor colour)
        : TQControl(size, nullptr, 0, frame), colour(colour) {
        setMouseEnabled(false);
    }
    void draw(VSTGUI::CDrawContext* context) override {
        context->setFillColor(colour);
        context->drawRect(size, VSTGUI::kStyleFilled);
        setDirty(false);
    }

private:
    VSTGUI::CColor colour;
};

}  // namespace gallery
