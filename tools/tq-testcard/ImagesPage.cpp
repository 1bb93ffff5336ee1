// The test card page of the images and radio matrices, drawn through a TQFrame: alpha-blended
// images at three cell values, keyed and plain images, a tiled image whose last tile is cut, strip
// frames chosen by source-offset cells, an image moved and stretched by its cells, a background
// image at an offset, and radio matrices showing their selected cell from the whole-grid picture.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Card.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/Layer.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "gui/TQImage.h"
#include "gui/TQRadioMatrix.h"

namespace testcard {

namespace {

constexpr int kImagesWidth = 900, kImagesHeight = 640;

// Cells the images and matrices read.
float gAlpha[3] = {255, 170, 85};
float gStrip[6] = {0, 60, 120, 180, 240, 300};
float gMoveX = 12.9f, gMoveY = 6.2f, gStretch = 60.5f;
float gFour = 2, gNine = 4;

// A frame that releases the page's bitmaps with itself.
class ImagesFrame : public TQFrame {
public:
    using TQFrame::TQFrame;
    ~ImagesFrame() override {
        for (CBitmap* b : bitmaps)
            b->forget();
    }
    CBitmap* keep(CBitmap* b) {
        bitmaps.push_back(b);
        return b;
    }
    std::vector<CBitmap*> bitmaps;
};

// Fills its rectangle, as a checkerboard when asked, and writes a caption above it.
class Panel : public TQControl {
public:
    Panel(TQFrame* frame, const CRect& r, const char* title, bool checkers)
        : TQControl(r, nullptr, 0, frame), title(title), checkers(checkers) {}
    void draw(CDrawContext* dc) override {
        dc->setFillColor(kPanel);
        dc->drawRect(size, kStyleFilled);
        if (checkers)
            for (CCoord y = size.top + 30; y < size.bottom - 10; y += 10)
                for (CCoord x = size.left + 10; x < size.right - 10; x += 10) {
                    const bool dark = ((x - size.left) / 10 + (y - size.top) / 10) % 2;
                    dc->setFillColor(dark ? CColor{70, 70, 70, 255} : CColor{150, 150, 150, 255});
                    dc->drawRect({x, y, x + 10, y + 10}, kStyleFilled);
                }
        dc->setFont(gNormalFont, 15);
        dc->setFontColor(kTeal);
        dc->drawString(title.c_str(), CRect{size.left + 10, size.top + 4, size.right - 10, size.top + 26}, 0,
                       kAlignLeft);
    }

private:
    std::string title;
    bool checkers;
};

// A soft disc, opaque in its middle and fading to clear at its rim.
CBitmap* softDisc(CFrame& frame) {
    return pixelBitmap(frame, 80, 80, [](long x, long y) -> std::uint32_t {
        const double d = std::hypot(x - 39.5, y - 39.5);
        const std::uint32_t a = d >= 39 ? 0 : d <= 16 ? 255 : std::uint32_t(std::lround(255 * (39 - d) / 23));
        return a << 24 | 0x00ff8c00;
    });
}

// An orange ring on magenta, the colour a keyed draw leaves out.
CBitmap* ring(CFrame& frame, bool keyed) {
    CBitmap* b = pixelBitmap(frame, 80, 80, [](long x, long y) -> std::uint32_t {
        const double d = std::hypot(x - 39.5, y - 39.5);
        return d > 18 && d < 34 ? 0xff00aaaa : 0xffff00ff;
    });
    if (keyed)
        b->setTransparentColor(kMagenta);
    return b;
}

// Six frames of 60 x 60 stacked vertically: a pointer a sixth of a turn further in each.
CBitmap* strip(CFrame& frame) {
    return pixelBitmap(frame, 60, 360, [](long x, long y) -> std::uint32_t {
        const long k = y / 60;
        const double cx = x - 29.5, cy = (y % 60) - 29.5, d = std::hypot(cx, cy);
        if (d > 28)
            return 0xff262c34;
        const double a = -M_PI / 2 + k * M_PI / 3;
        const double along = cx * std::cos(a) + cy * std::sin(a), across = -cx * std::sin(a) + cy * std::cos(a);
        if (along > 0 && std::fabs(across) < 3)
            return 0xffff8c00;
        return d > 25 ? 0xffe6e6e6 : 0xff26606a;
    });
}

// A 30 x 40 tile: a chevron with a light edge on its left, so each tile's start shows.
CBitmap* tile(CFrame& frame) {
    return pixelBitmap(frame, 30, 40, [](long x, long y) -> std::uint32_t {
        if (x < 2)
            return 0xffe6e6e6;
        const long v = std::labs(y - 20);
        return std::labs(x - 8 - v / 2) < 3 ? 0xffff8c00 : 0xff1f4a52;
    });
}

// A grid picture of columns x rows cells of w x h, every cell drawn selected: a lit key with its
// number of dots; the background is the same grid unlit.
CBitmap* grid(CFrame& frame, int columns, int rows, int w, int h, bool lit) {
    return pixelBitmap(frame, columns * w, rows * h, [=](long x, long y) -> std::uint32_t {
        const long cx = x % w, cy = y % h, index = (y / h) * columns + x / w;
        if (cx < 2 || cy < 2 || cx >= w - 2 || cy >= h - 2)
            return 0xff14181d;
        for (long k = 0; k <= index; ++k) {
            const long dx = cx - (8 + k * 8), dy = cy - h / 2;
            if (dx * dx + dy * dy <= 6)
                return lit ? 0xff101010 : 0xff8fa3b0;
        }
        return lit ? 0xff00c8c8 : 0xff3a4652;
    });
}

TQImage* image(TQFrame* frame, const CRect& r, CBitmap* b) {
    auto* i = new TQImage(r, nullptr, 0, frame, b, nullptr);
    frame->addView(i);
    return i;
}

TQRadioMatrix* matrix(ImagesFrame* frame, const CRect& r, int columns, int rows, float* cell) {
    const int w = int(r.right - r.left) / columns, h = int(r.bottom - r.top) / rows;
    auto* m = new TQRadioMatrix(r, nullptr, 331, frame);
    m->columns = columns;
    m->rows = rows;
    m->choiceCount = columns * rows;
    m->valueCell = cell;
    m->selectedBitmap = frame->keep(grid(*frame, columns, rows, w, h, true));
    m->setBackground(frame->keep(grid(*frame, columns, rows, w, h, false)));
    frame->addView(m);
    return m;
}

ImagesFrame* buildImagesPage() {
    auto* frame = new ImagesFrame({0, 0, kImagesWidth, kImagesHeight}, nullptr, nullptr);
    auto panel = [&](CRect r, const char* title, bool checkers = false) {
        frame->addView(new Panel(frame, r, title, checkers));
    };

    panel({10, 10, 440, 150}, "Alpha blend: cells 255, 170, 85", true);
    CBitmap* disc = frame->keep(softDisc(*frame));
    for (int k = 0; k < 3; ++k) {
        TQImage* i = image(frame, {30 + k * 130, 50, 110 + k * 130, 130}, disc);
        i->alphaBlend = true;
        i->alphaValue = &gAlpha[k];
    }

    panel({450, 10, 890, 150}, "Keyed (left) and plain (right)", true);
    image(frame, {490, 50, 570, 130}, frame->keep(ring(*frame, true)))->setTransparency(true);
    image(frame, {610, 50, 690, 130}, frame->keep(ring(*frame, false)));

    panel({10, 160, 440, 300}, "Tiled: 200 wide, tile 30 (last 20)");
    CBitmap* chevron = frame->keep(tile(*frame));
    image(frame, {30, 200, 230, 240}, chevron)->tileWidth = 30;
    image(frame, {30, 250, 100, 290}, chevron)->tileWidth = 30;  // 70 wide: the last tile 10

    panel({450, 160, 890, 300}, "Strip frames by source offset 0..300");
    CBitmap* frames = frame->keep(strip(*frame));
    for (int k = 0; k < 6; ++k) {
        TQImage* i = image(frame, {470 + k * 70, 200, 530 + k * 70, 260}, frames);
        i->sourceYValue = &gStrip[k];
    }

    panel({10, 310, 440, 470}, "Moved +12.9/+6.2 and widened +60.5 by cells");
    CBitmap* bar = frame->keep(pixelBitmap(*frame, 200, 40, [](long x, long y) -> std::uint32_t {
        return (x < 2 || y < 2 || x > 197 || y > 37) ? 0xffe6e6e6 : x % 20 < 10 ? 0xff26606a : 0xff1f4a52;
    }));
    image(frame, {30, 350, 130, 390}, bar);  // where the cells start from
    TQImage* moved = image(frame, {30, 400, 130, 440}, bar);
    moved->xValue = &gMoveX;
    moved->yValue = &gMoveY;
    moved->widthValue = &gStretch;

    panel({450, 310, 890, 470}, "Background images at offsets (0, 0) and (0, 120)");
    frame->addView(new TQBackgroundImage({470, 350, 530, 410}, nullptr, 0, frame, frames));
    auto* offsetImage = new TQBackgroundImage({560, 350, 620, 410}, nullptr, 0, frame, frames);
    offsetImage->offset = {0, 120};
    frame->addView(offsetImage);

    panel({10, 480, 890, 630}, "Radio matrices: 4 x 1 at 2, 3 x 3 at 4");
    matrix(frame, {30, 520, 350, 560}, 4, 1, &gFour);
    matrix(frame, {400, 515, 640, 620}, 3, 3, &gNine);

    // The cells are applied as at an idle pass.
    for (TQControl* c : frame->controls)
        c->update(nullptr);
    return frame;
}

}  // namespace

int writeImagesPage(const char* output, std::string* error) {
    auto root = platform::view::Layer::create();
    root->setFrame({0, 0, double(kImagesWidth), double(kImagesHeight)});
    root->setBackgroundColor(platform::graphics::Color{0.08f, 0.09f, 0.11f, 1});
    root->setDrawCallback([](platform::view::Layer&, platform::graphics::Context& context) {
        ImagesFrame* frame = buildImagesPage();
        auto* dc = new CDrawContext(frame, &context, nullptr);
        frame->draw(dc);
        dc->forget();
        frame->forget();
    });
    root->setNeedsDisplay();
    platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    return compositor.writePng(*root, kImagesWidth, kImagesHeight, output, error) ? 0 : 1;
}

}  // namespace testcard
