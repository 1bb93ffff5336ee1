#pragma once
// Scroll bars that move floats their owner shares with them by reference. With a scrolled view
// attached a bar shows the view's visible share as a vertical thumb at the shared position (0 top,
// 1 bottom); without one it is a zoom bar whose thumb length follows a shared size (1 shortest)
// and whose place follows the shared position. TQScrollXY is a two-dimensional drag pad.
#include "gui/TQControl.h"

// The vertical bar's behaviour, shared by both bars.
class TQScrollbarBase : public TQControl {
public:
    TQScrollbarBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                    float& size_, float& position_);

    // View mode: the thumb height; zoom-bar mode: the bar's height.
    long getScrollBarHeight();
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override { dragging = false; }

    TQControl* scrollView = nullptr;  // the scrolled view: view mode
    VSTGUI::CBitmap* thumbTop = nullptr;
    VSTGUI::CBitmap* thumbMiddle = nullptr;
    VSTGUI::CBitmap* thumbBottom = nullptr;
    VSTGUI::CPoint lastPoint;
    long thumbStart = 0;  // thumb extent of the last drawing (frame coordinates)
    long thumbEnd = 0;
    float* size;
    float* position;
    bool sizeDragEnabled = true;
    bool dragging = false;
    bool twoStateThumb = false;  // the middle bitmap holds the idle and the dragging state stacked

protected:
    long barHeight() const { return long(getViewSize().bottom - getViewSize().top); }
    // Visible share of the view: virtual height over height, at least 1.
    float viewRatio() const;
    long viewThumbHeight() const;
    long viewThumbStart() const;
    void drawViewThumb(VSTGUI::CDrawContext* context);
    // View mode: a press on the thumb starts a drag (1); elsewhere it pages (3, with paged set).
    VSTGUI::MouseResult viewMouseDown(const VSTGUI::CPoint& where, bool& paged);
    VSTGUI::MouseResult viewMouseMoved(const VSTGUI::CPoint& where);
    bool wheelToView(const VSTGUI::CRect& area, const VSTGUI::CPoint& where, float distance, long buttons);
    void notify();
};

class TQScrollbarY : public TQScrollbarBase {
public:
    TQScrollbarY(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, float& size_,
                 float& position_);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;

    VSTGUI::CColor thumbColor = VSTGUI::kWhiteCColor;

private:
    // Zoom-bar thumb length for a bar of the given height.
    long zoomLength(long height) const;
};

class TQScrollbarX : public TQScrollbarBase {
public:
    TQScrollbarX(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, float& size_,
                 float& position_);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;

    float maxSize = 1.0f;  // zoom-bar mode: the size's upper limit
    bool keepDragAfterPage = false;
};

class TQScrollXY : public TQControl {
public:
    TQScrollXY(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, float& x1,
               float& y1, float& x2, float& y2);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint&, const long&, unsigned) override { return VSTGUI::kMouseHandled; }
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned) override {}

    VSTGUI::CColor thumbColor = VSTGUI::kWhiteCColor;
    VSTGUI::CPoint lastPoint;
    float* x1;  // moved by the left button
    float* y1;
    float* x2;  // moved by the right button, within limitX and limitY
    float* y2;
    float limitX = 1.0f;
    float limitY = 1.0f;
};
