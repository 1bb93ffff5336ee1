#pragma once
// A bitmap whose position, size, source offset and alpha follow external float cells: every
// update moves, stretches or re-frames it. It can swap to a second bitmap while the pointer is
// over it, repeat its bitmap horizontally, and, when it takes clicks, tell a target of a
// mouse-down. Beside it, a plain control that draws its background bitmap at a fixed offset.
#include <cstdint>

#include "gui/TQControl.h"

namespace VSTGUI {
class CBaseObject;
class CBitmap;
}  // namespace VSTGUI

class TQImage : public TQControl {
public:
    // bitmap falls back to hoverBitmap when only that is given. Neither is owned.
    TQImage(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
            VSTGUI::CBitmap* bitmap, VSTGUI::CBitmap* hoverBitmap = nullptr);

    // The shared cell holding 0 that unused cells point at.
    static float* getZeroFloat();

    // The anchor and the mouseable area become rect, then the view is placed from it.
    void setViewAndMouseSize(VSTGUI::CRect rect) override;
    // The view and the mouseable area (with the margins), then the cells are applied again: an
    // image whose cells are not zero keeps its place relative to baseRect.
    void setViewSize(VSTGUI::CRect& rect, bool invalid = true) override;
    // Applies the cells (nothing while frozen or hidden): the view becomes baseRect with x and y
    // added to every edge and width and height to the right and bottom ones; the old and new
    // places are invalidated. A changed source offset or alpha marks the image dirty.
    void updateExternScaleAndOffset();

    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // The part of draw's picture that lies in updateRect.
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    bool hitTest(const VSTGUI::CPoint& where, long buttons = -1) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CRect* getBaseRect() override { return &baseRect; }
    // The layer shows the bitmap in an image sublayer moved by the source offset (keyed when the
    // view is transparent, at the alpha cell's opacity with alphaBlend), unless it is tiled.
    VSTGUI::CLayerKind getLayerKind() const override {
        return tileWidth ? VSTGUI::CLayerKind::kDrawn : VSTGUI::CLayerKind::kImage;
    }
    VSTGUI::CLayerImage getLayerImage() const override;

    VSTGUI::CBaseObject* notifyTarget = nullptr;  // hears notify(this, "mousedown"); not owned
    VSTGUI::CBitmap* bitmap;
    VSTGUI::CBitmap* hoverBitmap;
    float* xValue;
    float* yValue;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float lastAlpha = 0.0f;
    float* widthValue;
    float* heightValue;
    float* sourceXValue;
    float* sourceYValue;
    float lastWidth = 0.0f;
    float lastHeight = 0.0f;
    int64_t sourceX = 0;  // a negative offset hides the image
    int64_t sourceY = 0;
    int32_t tileWidth = 0;        // when not 0, the bitmap repeats across at this pitch
    float* alphaValue = nullptr;  // 0..255, used with alphaBlend
    VSTGUI::CRect baseRect;
    bool hovering = false;
    bool mouseActive = false;
    bool frozen = false;

private:
    // Draws the chosen bitmap into area, a part of the view rectangle.
    void drawArea(VSTGUI::CDrawContext* context, const VSTGUI::CRect& area);
};

class TQBackgroundImage : public TQControl {
public:
    TQBackgroundImage(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                      VSTGUI::CBitmap* background);

    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    // Clicks pass to the views behind it.
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;

    VSTGUI::CPoint offset;  // where in the background bitmap the view's top-left corner shows
};
