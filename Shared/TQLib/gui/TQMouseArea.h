#pragma once
// An invisible control that turns the mouse into numbers: presses, drags, releases and wheel
// turns over its rectangle store the buttons, the modifier keys and the pointer's place relative
// to the rectangle in public fields, and the listener hears of every change by tag. With
// trackHover it also follows the pointer without a button, by polling.
#include "gui/TQControl.h"

class TQMouseArea : public TQControl {
public:
    TQMouseArea(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQMouseArea() override;

    void draw(VSTGUI::CDrawContext*) override {}
    // Draws nothing and has no layer of its own.
    VSTGUI::CLayerKind getLayerKind() const override { return VSTGUI::CLayerKind::kNone; }
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    using TQControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    // Hover polling on every idle pass.
    void update(VSTGUI::CDrawContext* context) override;

    // 0 at the left (top) edge, 1 at the right (bottom) edge; 0 for a rectangle without extent.
    float xOf(const VSTGUI::CPoint& where) const;
    float yOf(const VSTGUI::CPoint& where) const;

    float leftButton = 0.0f;
    float rightButton = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float shiftKey = 0.0f;
    float commandKey = 0.0f;
    float wheelDistance = 0.0f;  // set only during a wheel notification
    float doubleClick = 0.0f;    // 1 only during a double-click's notification
    bool clamp = true;           // moves and polling hold x and y to 0..1
    bool mouseIsDown = false;
    bool pointerInside = false;
    bool trackHover = false;
    bool undoOnLeftOnly = false;
    bool wheelEnabled = true;

private:
    void readButtons(long buttons);
    void place(const VSTGUI::CPoint& where, bool limit);
    void tellListener();
};
