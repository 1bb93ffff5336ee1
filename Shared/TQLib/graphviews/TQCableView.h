#pragma once
// A view that draws its cables into two drawing buffers and shows them in its layer: update hands
// the first buffer's image to the layer; while the second buffer is in use (state 2) the layer
// shows it above the first, and draw copies it over the first.
#include <cstdint>

#include "graphviews/TQBufferAlpha.h"
#include "gui/TQControl.h"

class TQCableView : public TQControl {
public:
    TQCableView(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQCableView() override;

    void update(VSTGUI::CDrawContext* context) override;
    // Without a layer of its own the first buffer is copied into the context at the view's place.
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CLayerKind getLayerKind() const override { return VSTGUI::CLayerKind::kCable; }
    VSTGUI::CLayerCable getLayerCable() const override;

    // 0 or 1 (null for any other index).
    TQBufferAlpha* getBuffer(int index) const { return index == 0 || index == 1 ? buffers[index] : nullptr; }

    int32_t state = 0;  // 0, 1 or 2; 2 while the second buffer is in use

private:
    TQBufferAlpha* buffers[2];
};
