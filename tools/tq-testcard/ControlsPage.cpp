// The test card page of the library's controls, drawn through a TQFrame: containers by style
// (fill, drop shadow, nested, offscreen), visibility masks, a modal container opened over the
// frame, labels, displays (value texts, off text, coloured list, strip frames) and scroll bars.
#include <cstdint>
#include <cstdio>

#include "Card.h"
#include "gui/TQColours.h"
#include "gui/TQControl.h"
#include "gui/TQDisplay.h"
#include "gui/TQFrame.h"
#include "gui/TQLabel.h"
#include "gui/TQScrollbar.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CParamDisplay.h"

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
        if (!isVisible())
            return;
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
        if (!isVisible())
            return;
        CRect card{size.left, size.top, size.right - shadowWidth, size.bottom - shadowWidth};
        context->setFillColor(color);
        context->drawRect(card, kStyleFilled);
        drawShadow(context, &card);
    }
};

std::uint32_t gMask[4] = {0b01, 0, 0, 0};

// Cells the text controls read.
float gCell = 0.6f, gList = 2.0f, gZoomSize = 0.5f, gZoomPosition = 0.3f, gViewPosition = 0.4f, gNone = 0.0f;

void pitch(float v, char* text) { std::snprintf(text, kConverterTextSize, "%+.0f st", double(v * 24.0f - 12.0f)); }

// A scrolled list four times its height.
class Tall : public TQControl {
public:
    Tall(TQFrame* frame, const CRect& r) : TQControl(r, nullptr, 0, frame) {}
    long getVirtualHeight() override { return 4 * long(size.bottom - size.top); }
};

// A strip of five frames 24 high: a bar filled to 0, 1/4, ... 1 of the width.
CBitmap* meterStrip(CFrame& frame) {
    return pixelBitmap(frame, 120, 120, [](long x, long y) -> std::uint32_t {
        const long frameIndex = y / 24, row = y % 24;
        if (row < 2 || row > 21)
            return 0xff202830;
        return x < frameIndex * 30 ? 0xff00aaaa : 0xff303a44;
    });
}

// A display that owns its strip.
class StripDisplay : public TQDisplay {
public:
    using TQDisplay::TQDisplay;
    ~StripDisplay() override {
        if (stripBitmap)
            stripBitmap->forget();
    }
};

// Labels, displays and scroll bars.
void textControls(TQFrame* frame) {
    CColor ink{20, 40, 60, 255};
    frame->addView(new TQLabel({20, 410, 260, 430}, nullptr, 0, frame, "TQLabel: one line, inset by 1", gNormalFont, 13,
                               ink, 0, kAlignLeft));
    frame->addView(new TQLabel({20, 440, 260, 500}, nullptr, 0, frame,
                               "multi-line label\\nat a 16-pixel pitch\ncentred", gNormalFont, 12, {160, 40, 40, 255},
                               16, kAlignCenter));

    auto display = [&](const CRect& r) {
        auto* d = new StripDisplay(r, nullptr, 0, frame);
        d->font = gNormalFont;
        d->fontSize = 13;
        d->fontColor = ink;
        d->noResizableBackground = true;
        frame->addView(d);
        return d;
    };
    auto* plain = display({300, 410, 520, 430});
    plain->text = "Mix ";
    plain->suffix = " %";
    plain->precision = 1;
    plain->setValue(0.5f);
    auto* converted = display({300, 435, 520, 455});
    converted->text = "Pitch: ";
    converted->setstrconvert(pitch);
    converted->externalValue = &gCell;
    converted->update(nullptr);
    auto* off = display({300, 460, 520, 480});
    off->text = "Delay ";
    off->offText = "off";
    off->setValue(-400000.0f);
    auto* listed = display({300, 485, 520, 505});
    listed->showValue = false;
    listed->externalValue = &gList;
    listed->directIndex = true;
    listed->coloredText.fontSize = 13;
    listed->coloredText.addEntry("sine", {200, 40, 40, 255});
    listed->coloredText.addEntry("triangle", {40, 140, 40, 255});
    listed->coloredText.addEntry("entry 2 of a coloured list", {40, 60, 200, 255});
    auto* strip = display({300, 515, 420, 539});
    strip->stripBitmap = meterStrip(*frame);
    strip->frameHeight = 24;
    strip->frameCount = 5;
    strip->externalValue = &gCell;
    strip->showValue = false;
    strip->update(nullptr);
    auto* right = display({430, 515, 520, 539});
    right->alignment = kAlignRight;
    right->externalValue = &gCell;
    right->update(nullptr);

    // Scroll bars: a view-mode thumb at 0.4 of a list four times its height, zoom bars.
    auto* list = new Tall(frame, {560, 410, 640, 610});
    frame->addView(list);
    auto* bar = new TQScrollbarY({645, 410, 657, 610}, nullptr, 0, frame, gNone, gViewPosition);
    bar->scrollView = list;
    bar->setMouseEnabled(true);
    frame->addView(bar);
    auto* zoomY = new TQScrollbarY({670, 410, 684, 610}, nullptr, 0, frame, gZoomSize, gZoomPosition);
    zoomY->color = {40, 50, 60, 255};
    zoomY->thumbColor = {230, 140, 0, 255};
    frame->addView(zoomY);
    // The table's own entries are see-through: the page gives the bar opaque ones.
    TQLIB::setTQColor(kTQColour11, {190, 190, 190, 255});
    auto* zoomX = new TQScrollbarX({560, 615, 780, 630}, nullptr, 0, frame, gZoomSize, gZoomPosition);
    zoomX->color = {230, 140, 0, 255};
    zoomX->fontColor = {40, 50, 60, 255};
    frame->addView(zoomX);
}

}  // namespace

void buildControlsPage(TQFrame* frame) {
    // A light ground, so that the shadows show.
    auto* ground = box(frame, kControlsWidth, kControlsHeight, {214, 218, 222, 255});
    frame->addView(ground);
    auto caption = [&](CCoord x, CCoord y, const char* text) {
        frame->addView(new Caption(frame, {x, y, x + 360, y + 20}, text));
    };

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

    textControls(frame);
}

}  // namespace testcard
