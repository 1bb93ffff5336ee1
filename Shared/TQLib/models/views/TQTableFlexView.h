#pragma once
// A display-only control that shows a row of values from a source as a filled curve: the source
// is sampled at as many evenly spaced positions as the view is wide, drawn by a buffer drawer of
// its own and given a frame that fades from the border inward. The mouse passes through.
#include <cstdint>

#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"

// What the view reads its values from.
class TQTableFlexSource {
public:
    virtual ~TQTableFlexSource() = default;
    virtual uint32_t getSize() = 0;
    // The value (0 to 1) at a position from 0 to getSize() - 1.
    virtual float getValue(float position) = 0;
};

class TQTableFlexView : public TQControl {
public:
    TQTableFlexView(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQTableFlexView() override = default;

    // The rectangle and mouseable area, then the drawer's size.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    // The graph refresh and a redraw; nothing while invisible.
    void update(VSTGUI::CDrawContext* context) override;
    // The graph refresh only, visible or not.
    void updateGraphBuffer();
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint&, const long&, unsigned) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint&, const long&, unsigned) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint&, const long&, unsigned) override;
    void onMouseCancelled(unsigned) override {}

    TQBufferDraw drawer;
    uint32_t frameWidth = 0;  // rings of the fading frame
    VSTGUI::CColor frameColor{0, 0, 0, 0};
    TQTableFlexSource* source = nullptr;  // not owned
};
