#pragma once
// A control that shows an external row of floats as an anti-aliased, optionally filled graph
// through a renderer of its own size, mirrored so that row 0 (value 0) is at the bottom. It
// redraws only when its condition holds or a watched gain or bipolar switch changed, and lets
// the mouse through.
#include <cstdint>

#include "gui/TQControl.h"

class TQBufferAlpha;
class TQCondition;

class TQBufferAlphaView : public TQControl {
public:
    TQBufferAlphaView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQBufferAlphaView() override;

    // The values read at each redraw (not owned). A count of 0 is refused: nothing is drawn.
    void setExternBuffer(float* values, unsigned count);
    // Replaces the condition (deleting the current one when it is owned).
    void setCondition(TQCondition* condition, bool owned);

    // Redraws when a watched value changed or the condition holds; nothing while invisible.
    void update(VSTGUI::CDrawContext* context) override;
    // The external values, resampled to the width and scaled to rows, into the renderer.
    void transferExternToInternBuffer();
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    // A new size remakes the renderer's image and buffers at that size.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    TQBufferAlpha* renderer;  // owned
    TQCondition* condition = nullptr;
    bool conditionOwned = true;
    float* externValues = nullptr;
    uint32_t externCount = 0;
    float* gainSource = nullptr;  // not owned
    float lastGain = 1.0f;
    float* bipolarSource = nullptr;  // not owned
    float lastBipolar = 0.0f;
    bool imageReady = false;
    bool noDirtyMarking = false;  // set by an owner that draws the view itself

private:
    void copyImage(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect);
};
