#pragma once
// A view that shows a pixel buffer somebody else fills and lets its content fade out, so that
// plotted points leave trails: at most one fade step every 251 ms, and a redraw on every idle pass
// while it is visible and bound. It draws nothing of its own and takes no input.
#include <cstdint>

#include "gui/TQControl.h"

class TQRawBlit;

class TQXYDraw : public TQControl {
public:
    static constexpr int64_t kFadeIntervalMs = 251;

    TQXYDraw(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQXYDraw() override;

    // Binds the buffer, a colour cell (kept, not read), the fade amount cell and circle mode
    // (fade only the octagonal middle; clear the whole image when pixel (0, 0) is lit).
    void initalize(TQRawBlit* buffer, VSTGUI::CColor* colour, float* fade, bool circle);

    // The fade step.
    void update(VSTGUI::CDrawContext* context) override;
    // The buffer at the view's top-left corner, upright, clipped to the view; the first draw
    // makes its memory (transparent) and shows nothing.
    void draw(VSTGUI::CDrawContext* context) override;

    int64_t lastFadeTime = 0;
    TQRawBlit* rawBlit = nullptr;
    VSTGUI::CColor* colorCell = nullptr;
    float* fadeCell = nullptr;
    bool circle = false;
};
