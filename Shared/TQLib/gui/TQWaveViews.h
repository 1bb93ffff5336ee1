#pragma once
// Display-only curve views: a few cycles of a modulation wave shape chosen by a cell, and a
// running scope of a circular float buffer that the audio side fills. Neither takes the mouse.
#include <cstdint>

#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"

class TQWaveFormView : public TQControl {
public:
    TQWaveFormView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQWaveFormView() override;

    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    // Shapes 0 sine, 1 square, 2 saw, 3 triangle, 4 the random steps; a rate from 0 (one cycle
    // over 0.95 of the width) to 1 (one cycle over 0.05 of it). Other shapes keep the old image.
    void updateGraphBuffer();
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& update) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint&, const long&, unsigned) override {
        return VSTGUI::kMouseNotHandled;
    }
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint&, const long&, unsigned) override { return VSTGUI::kMouseNotHandled; }
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint&, const long&, unsigned) override {
        return VSTGUI::kMouseNotHandled;
    }
    void onMouseCancelled(unsigned) override {}
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    // Whether a bound cell differs from its value at the last computation.
    bool cellsChanged() const;

    TQBufferDraw drawer;
    float* rateCell = nullptr;
    float* shapeCell = nullptr;
    float lastRate = -1.0f;
    float lastShape = -1.0f;
    uint32_t frameWidth = 0;
    VSTGUI::CColor frameColor{0, 0, 0, 0};
    float randomValues[16] = {};

private:
    void show(VSTGUI::CDrawContext* context, const VSTGUI::CRect& part);
};

class TQScopeView : public TQControl {
public:
    TQScopeView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQScopeView() override;

    void setColors(VSTGUI::CColor curve, VSTGUI::CColor background, VSTGUI::CColor fill);
    // Renders one frame from the source unless a rendered frame still waits to be shown.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& update) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint&, const long&, unsigned) override {
        return VSTGUI::kMouseNotHandled;
    }
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint&, const long&, unsigned) override {
        return VSTGUI::kMouseNotHandled;
    }
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;

    bool initialised = false;
    TQBufferDrawAuto autoDrawer;
    uint32_t fillMode = 0;  // 0 from the bottom, 1 from the top, 2 from the centre row
    bool rendered = false;

private:
    void firstDraw(VSTGUI::CDrawContext* context);
};
