#pragma once
// Display-only views of an attack-hold-decay-sustain-release envelope given by five float cells:
// one value per pixel column computed into a curve drawer's buffer, rendered as a filled curve
// into the drawer's pixel buffer and copied into the view. Attack, hold, decay and release are
// lengths in fifths of the width; sustain is a level from 0 to 1.
#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"

// The curve of the five values over width columns into b (width + 1 values). With
// attackAtLeastOne an attack of less than a column still takes one.
void tqEnvelopeCurve(float* b, long width, const float values[5], bool attackAtLeastOne);

class TQAHDSRView : public TQControl {
public:
    TQAHDSRView(VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, bool unused);
    ~TQAHDSRView() override;

    void createOffScreen();
    void updateBuffer();
    void update(VSTGUI::CDrawContext* context) override;
    // Renders the curve and copies it in.
    void draw(VSTGUI::CDrawContext* context) override;
    // A press inside is taken without tracking; moves only redraw.
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;

    VSTGUI::CBitmap* offscreenBitmap = nullptr;
    TQBufferDraw drawer;
    VSTGUI::CPoint lastMouse;
    float* attackCell = nullptr;
    float* holdCell = nullptr;
    float* decayCell = nullptr;
    float* sustainCell = nullptr;
    float* releaseCell = nullptr;
    float lastValues[5] = {};
};

class TQEnvelopeView : public TQControl {
public:
    TQEnvelopeView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQEnvelopeView() override;

    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    // Computes the curve and renders it at once.
    void updateGraphBuffer();
    // Renders on a change once the pixel memory exists (after the first draw).
    void update(VSTGUI::CDrawContext* context) override;
    // Copies the rendered curve in.
    void draw(VSTGUI::CDrawContext* context) override;
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    TQBufferDraw drawer;
    float lastValues[5] = {};
    float* attackCell = nullptr;
    float* holdCell = nullptr;
    float* decayCell = nullptr;
    float* sustainCell = nullptr;
    float* releaseCell = nullptr;
};
