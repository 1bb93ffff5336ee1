#pragma once
// A decorative control that paints a self-running picture: sixteen brushes wander over the view
// and stamp soft round marks in their colours into an alpha-buffer image on every step, while
// the colours under the brushes' horizontal span darken a little each step, so the brushes leave
// fading trails. Now and then the brushes jump to random places and colours, gather at one or two
// points, or change their blue. Every random number comes from the library's shared generator.
// It takes no mouse input and advances five steps each time the frame lets it update.
#include <cstdint>

#include "graphviews/TQBrush.h"
#include "gui/TQControl.h"

class TQBufferAlpha;

class TQAIView : public TQControl {
public:
    static constexpr int kBrushes = 16;

    // A cleared image of the view's size and sixteen brushes at the top-left corner, each with
    // one x and one y modulator of a random kind and a speed between 0.002 and 0.003.
    TQAIView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQAIView() override;

    // One step: the brushes move; scatter, recolour and gather by the shared step count; every
    // brush stamps; then the span of columns between the brushes (from 400 at the most) fades.
    void tick();
    // Five steps; the view asks to be redrawn.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    // Another width or height remakes the image at that size, cleared; the same size keeps it.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    // Shared by every animation view and never reset: the steps taken and the scatter interval.
    static inline int32_t count = 0;
    static inline int32_t nexttrig = 50;

    TQBufferAlpha* buffer;  // owned
    TQBrush brushes[kBrushes];

private:
    void scatter();
    void recolour();
    void gather();
    void stampAndFade();
};
