#pragma once
// A horizontal range selector: a minimum handle (the control's value) and a maximum handle, each
// with its own tag, a bar between them, an optional progress bar, an optional wrapped range
// (minimum right of the maximum), step quantisation and dragging of the whole range.
#include <cstdint>

#include "gui/TQControl.h"

class TQMinMaxControl : public TQControl {
public:
    TQMinMaxControl(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int minTag, int maxTag, TQFrame* frame);
    ~TQMinMaxControl() override;

    void addMenu(TQControl* m) override { menu = m; }
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    void update(VSTGUI::CDrawContext* context) override;

    // Handle widths (the bitmaps', else 2 for drawing and 5 for hit tests) and positions.
    VSTGUI::CCoord minHandleWidth(bool hitTest) const;
    VSTGUI::CCoord maxHandleWidth(bool hitTest) const;
    VSTGUI::CCoord minX(bool hitTest) const;
    VSTGUI::CCoord maxX(bool hitTest) const;
    // The position of x in the view (0..1), quantised by the steps.
    float positionOf(VSTGUI::CCoord x) const;
    float stepValue(int32_t k) const;

    TQControl* menu = nullptr;
    VSTGUI::CBitmap* minHandleBitmap = nullptr;
    VSTGUI::CBitmap* maxHandleBitmap = nullptr;
    VSTGUI::CBitmap* rangeBitmap = nullptr;
    VSTGUI::CBitmap* wrapBitmap = nullptr;
    VSTGUI::CBitmap* progressBitmap = nullptr;
    VSTGUI::CColor rangeColour = VSTGUI::kRedCColor;
    VSTGUI::CColor wrapColour = VSTGUI::kGreenCColor;
    VSTGUI::CColor progressColour = VSTGUI::kWhiteCColor;
    VSTGUI::CPoint lastMouse;
    float* minCell = nullptr;
    float* maxCell = nullptr;
    float* progressCell = nullptr;
    float maxValue = 1.0f;
    float progressValue = -1.0f;
    int32_t rangeSteps = 0;
    int32_t minTag = 0;
    int32_t maxTag = 0;
    int32_t rangeInset = 2;
    int32_t progressInset = 3;
    uint8_t rangeAlpha = 128;
    int32_t steps = 0;
    bool wrapAllowed = false;
    bool pushOther = false;
    bool draggingMin = false;
    bool movingRange = false;
    bool dragging = false;
};
