// The test card page of the library's controls, drawn through a TQFrame: containers by style
// (fill, drop shadow, nested, offscreen, children reaching left), visibility masks and a modal
// container opened over the frame.
#include <cstdint>

#include "Card.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "gui/TQViewContainer.h"

namespace testcard {

namespace {

// A filled container of w x h in colour.
TQViewContainer* box(TQFrame* frame, CCoord w, CCoord h, CColor colour, std::uint32_t style = kTQStyleFillColor) {
    auto* c = new TQViewContainer({0, 0, w, h}, nullptr, 0, frame);
    c->color = colour;
    c->style = style;
    return c;
}

// A caption drawn by the frame: a control that writes its text.
class Caption : public TQControl {
public:
    Caption(TQFrame* frame, const CRect& r, const char* text) : TQControl(r, nullptr, 0, frame), text(text) {}
    void draw(CDrawContext* context) override {
        if (!isVisible()) return;
        context->setFont(gNormalFont, 13);
        context->setFontColor({20, 40, 60, 255});
        context->drawString(text, size, 0, kAlignLeft);
    }

private:
    const char* text;
};

// A card that fills its rectangle less the shadow's width and shadows it within its own area (a
// container's shadow lies outside its rectangle, where the frame's clip cuts it).
class ShadowedCard : public TQControl {
public:
    ShadowedCard(TQFrame* frame, const CRect& r, CColor colour) : TQControl(r, nullptr, 0, frame) { color = colour; }
    void draw(CDrawContext* context) override {
        if (!isVisible()) return;
        CRect card{size.left, size.top, size.right - shadowWidth, size.bottom - shadowWidth};
        context->setFillColor(color);
        context->drawRect(card, kStyleFilled);
        drawShadow(context, &card);
    }
};

std::uint32_t gMask[4] = {0b01, 0, 0, 0};

}  // namespace

void buildControlsPage(TQFrame* frame) {
    // A light ground, so that the shadows show.
    auto* ground = box(frame, kControlsWidth, kControlsHeight, {214, 218, 222, 255});
    frame->addView(ground);
    auto caption = [&](CCoord x, CCoord y, const char* text) { frame->addView(new Caption(frame, {x, y, x + 360, y + 20}, text)); };

    // Fill and drop shadow, with children at their relative places.
    caption(20, 20, "fill, two children");
    auto* shadowed = box(frame, 200, 120, {40, 90, 140, 255}, kTQStyleFillColor | kTQStyleShadow);
    shadowed->shadowWidth = 8;
    shadowed->addControl(box(frame, 60, 40, kOrange), 10, 10);
    shadowed->addControl(box(frame, 80, 50, kMagenta), 100, 60);
    CRect r{20, 50, 220, 170};
    shadowed->setViewSize(r);
    frame->addView(shadowed);

    // Nested containers move their children with them.
    caption(300, 20, "nested: a container inside a container");
    auto* outer = box(frame, 220, 140, kGrey);
    auto* inner = box(frame, 120, 80, {20, 120, 60, 255});
    inner->addControl(box(frame, 30, 30, kInk), 10, 10);
    inner->addControl(box(frame, 30, 30, kTeal), 80, 40);
    outer->addControl(inner, 50, 30);
    r = {300, 50, 520, 190};
    outer->setViewSize(r);
    frame->addView(outer);

    // Visibility masks: bit 0 set shows the first, bit 1 clear hides the second.
    caption(20, 220, "masks: bit 0 set (shown), bit 1 clear (hidden)");
    auto* masked = box(frame, 240, 80, kPanel);
    auto* shown = box(frame, 100, 60, kTeal);
    shown->visibilityMask = gMask;
    shown->visibilityBit = 0;
    auto* hidden = box(frame, 100, 60, kMagenta);
    hidden->visibilityMask = gMask;
    hidden->visibilityBit = 1;
    masked->addControl(shown, 10, 10);
    masked->addControl(hidden, 130, 10);
    r = {20, 250, 260, 330};
    masked->setViewSize(r);
    frame->addView(masked);

    // An offscreen container copies its drawing out at its own place.
    caption(300, 220, "offscreen container");
    auto* off = box(frame, 200, 80, {90, 40, 120, 255});
    off->addControl(box(frame, 50, 50, kOrange), 20, 15);
    r = {300, 250, 500, 330};
    off->setViewSize(r);
    off->enableOffscreen();
    frame->addView(off);

    caption(560, 220, "drop shadow, alphas 128 to 48");
    auto* card = new ShadowedCard(frame, {560, 250, 760, 350}, {40, 90, 140, 255});
    frame->addView(card);

    // A modal container over everything, with its shadow.
    caption(560, 20, "modal container over the frame");
    auto* modal = box(frame, 180, 120, {200, 60, 40, 255}, kTQStyleFillColor | kTQStyleShadow);
    modal->addControl(box(frame, 140, 30, kInk), 20, 20);
    modal->addControl(box(frame, 140, 30, kInk), 20, 70);
    CPoint at{560, 50};
    modal->showModal(TQModalMode(2), &at);
}

}  // namespace testcard
