#pragma once
// The library's continuous control: one frame of a bitmap strip per value, a handle bitmap that
// moves along the view, a plain bar or a number. Edited by vertical, horizontal or diagonal drags
// scaled by its sensitivity, by the wheel, by jumping to the click in absolute mode, and reset to
// its default by a command-click or a double click. It can follow an external cell, show an
// indicator bitmap driven by a second cell, raise a touch cell while it is handled and open an
// attached menu on a right click.
#include <cstdint>
#include <memory>

#include "gui/TQControl.h"

// Adjusts a proposed knob value (coarse drags and the wheel).
class TQKnobValueFilter {
public:
    virtual ~TQKnobValueFilter() = default;
    virtual float filter(float previous, float proposed) = 0;
};

class TQKnob : public TQControl {
public:
    TQKnob(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
           VSTGUI::CBitmap* strip, int frameSize, int frameCount, float sensitivity);
    ~TQKnob() override;

    void addMenu(TQControl* attached) override { menu = attached; }
    void setAdditionalID(long id) override { additionalID = id; }
    void setViewAndMouseSize(VSTGUI::CRect rect) override;
    // The view united with its info controls.
    VSTGUI::CRect getSizeDirect() const override;
    // The bar look over the view; rect is not used.
    void drawNativeWheel(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect);

    // The value the knob shows: the external cell over its range (0 for equal bounds), or the value.
    float normalisedValue() const;
    // The strip frame for a normalised value, always within the strip.
    int32_t frameIndex(double v) const;

    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;

    std::unique_ptr<TQKnobValueFilter> valueFilter;
    VSTGUI::CPoint lastMouse{0, 0};
    TQControl* menu = nullptr;     // not owned
    VSTGUI::CBitmap* stripBitmap;  // the frame strip, or the handle in absolute mode 2; not owned
    VSTGUI::CBitmap* underlayBitmap = nullptr;
    VSTGUI::CBitmap* indicatorBitmap = nullptr;
    const float* externalValue = nullptr;
    const float* indicatorValue = nullptr;
    float* touchCell = nullptr;  // 1.0 while the knob is handled; written and read atomically
    int32_t wheelTouchTime = 0;  // ms the touch cell stays raised after a wheel step; 0: not raised
    int64_t touchResetTime = -1;
    int32_t frameSize;
    int32_t frameCount;
    int32_t orientation = 0;  // indicator: 0 none, 1 horizontal, 2 vertical, 3 strip frame; handle direction
    int32_t drawMode = 0;     // 0 plain, 1 alpha-blended, 2 transparent
    uint8_t alpha = 0;
    float lastIndicatorValue = 0.0f;
    float externalMax = 1.0f;
    float externalMin = 0.0f;
    float sensitivity;
    int32_t absoluteMode = 0;  // 0 relative; 1 jump to the click; 2 as 1 with a moving handle
    long additionalID = -1;    // -1: the tag
    int32_t dragAxis = 0;      // 0 vertical, 1 horizontal, 2 both
    int32_t drawStyle = 0;     // 1: the bar look
    bool dragging = false;
    bool springBack = false;
    bool noDraw = false;
    bool clampedIndex = false;
    bool menuAtMouse = true;
    bool horizontalStrip = false;
    bool forceRelative = false;

private:
    void notify();
    void hideLater();
    // Touch cell writes and reads, relaxed atomic.
    void setTouch(float v);
    float touch() const;
    bool absolute() const { return absoluteMode != 0 && !forceRelative; }
    // The value a click or drag position stands for in absolute mode.
    float positionValue(const VSTGUI::CPoint& where) const;
    void limit(float next);
    void release();
    // The picture, each bitmap cut to clip when one is given.
    void paint(VSTGUI::CDrawContext* context, const VSTGUI::CRect* clip);
    bool indicatorShown(float m, float v) const;
};
