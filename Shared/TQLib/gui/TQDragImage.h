#pragma once
// An image that can be picked up and dragged around: it reports the pick-up (-1), every move (0)
// and the drop (1) to its listener and returns to its home rectangle when dropped. While hovered
// it can show a ghost of itself.
#include <cstdint>
#include <string>

#include "gui/TQControl.h"

class TQDragImage : public TQControl {
public:
    TQDragImage(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                VSTGUI::CBitmap* bitmap);
    ~TQDragImage() override;

    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    void update(VSTGUI::CDrawContext* context) override;

    VSTGUI::CPoint lastMouse;
    std::string caption;
    VSTGUI::CBitmap* bitmap = nullptr;     // not owned
    VSTGUI::CBitmap* altBitmap = nullptr;  // not owned
    float alpha = 0.0f;
    VSTGUI::CRect homeRect;
    int32_t sourceY = 0;
    int32_t hoverAlpha = 0;
    bool hovering = false;
    bool useAltBitmap = false;
    bool dragging = false;
    bool showCaption = false;

private:
    void paint(VSTGUI::CDrawContext* context, const VSTGUI::CRect& part);
    void goHome();
};
