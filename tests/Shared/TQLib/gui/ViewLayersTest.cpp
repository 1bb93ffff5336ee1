// The layers of the library's views: image sublayers moved by the source offset, keyed and
// translucent images, containers and their backgrounds, the z order, hiding under containers,
// mouse areas without layers, and layer work deferred while the program-change worker runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQImage.h"
#include "tools/support/PixelBitmap.h"
#include "gui/TQMouseArea.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using namespace guitest;
namespace pv = platform::view;

namespace {

using toolpixels::pixelBitmap;

constexpr CColor kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};
constexpr CColor kKey{255, 0, 255, 255};

// Premultiplied native ARGB words as the compositor's surface holds them; the native view's
// layer is made white here, so that what no view covers shows white.
constexpr std::uint32_t kRedPixel = 0xffff0000u, kGreenPixel = 0xff00ff00u, kBluePixel = 0xff0000ffu,
                        kYellowPixel = 0xffffff00u, kNothing = 0xffffffffu;

// An image as the layers see one: a bitmap strip at a source offset, tiled or not, keyed by the
// transparency flag, with an alpha cell used while alphaBlend is set.
struct StripImage : TQControl {
    StripImage(const CRect& r, TQFrame* f, CBitmap* b) : TQControl(r, nullptr, 0, f), bitmap(b) {
        type = kTQControlImage;
    }
    CLayerKind getLayerKind() const override { return tileWidth ? CLayerKind::kDrawn : CLayerKind::kImage; }
    CLayerImage getLayerImage() const override {
        CLayerImage facts;
        facts.bitmap = bitmap;
        facts.offset = {sourceX, sourceY};
        facts.keyed = getTransparency();
        if (alphaBlend && alphaCell)
            facts.opacity = (long(*alphaCell) & 0xff) / 255.0;
        return facts;
    }
    void draw(CDrawContext* context) override {
        if (!isVisible())
            return;
        for (CCoord left = size.left; left < size.right; left += tileWidth) {
            CRect tile{left, size.top, std::min(left + tileWidth, size.right), size.bottom};
            bitmap->draw(context, tile, {sourceX, sourceY});
        }
    }
    CBitmap* bitmap;
    CCoord sourceX = 0, sourceY = 0;
    CCoord tileWidth = 0;
    float* alphaCell = nullptr;
};

struct MouseArea : TQControl {
    MouseArea(const CRect& r, TQFrame* f) : TQControl(r, nullptr, 0, f) { type = kTQControlMouseArea; }
    CLayerKind getLayerKind() const override { return CLayerKind::kNone; }
};

// A library frame inside a host view, its plug-in and editor, and the compositor's picture.
struct LayerScene {
    ManualTime time;
    pv::HostView host{400, 300};
    TestPlugin plugin;
    TestEditor* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 400, 300}, &host, editor);
    Log log;
    cairo_surface_t* picture = nullptr;

    LayerScene() {
        platform::runloop::mainQueue().drain();
        native()->layer()->setBackgroundColor(platform::graphics::Color{1, 1, 1, 1});
    }
    ~LayerScene() {
        if (picture)
            cairo_surface_destroy(picture);
        plugin.workerState = 0;
        frame->forget();
    }
    pv::View* native() const { return static_cast<pv::View*>(frame->getNativeView()); }
    const std::vector<CLayerRef>& list() const { return native()->layer()->sublayers(); }
    bool listed(const CView* v) const {
        return v->getLayer() && v->getLayer()->superlayer() == native()->layer().get();
    }
    void render() {
        if (picture)
            cairo_surface_destroy(picture);
        picture = pv::Compositor(pv::Compositor::cairoContexts()).render(*native()->layer(), 400, 300);
    }
    std::uint32_t pixel(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(picture);
        return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(picture))[x];
    }
    Probe* add(const char* name, const CRect& r) {
        auto* p = new Probe(name, r, frame, log);
        frame->addView(p);
        return p;
    }
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    TQViewContainer* container(const CRect& r, uint32_t style = kTQStyleNoBackground) {
        auto* c = new TQViewContainer(r, nullptr, 0, frame);
        c->style = style;
        return c;
    }
};

std::string text(const pv::Rect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return buffer;
}

// A strip of three 10 x 10 frames: red, green, blue from the top.
CBitmap* rgbStrip(TQFrame& frame) {
    return pixelBitmap(frame, 10, 30, [](long, long y) { return y < 10 ? kRed : y < 20 ? kGreen : kBlue; });
}

}  // namespace

TEST(ViewLayers, AnImageShowsTheFrameOfItsStripAtTheSourceOffsetAndOnlyMinusOneHidesIt) {
    LayerScene s;
    CBitmap* strip = rgbStrip(*s.frame);
    auto* image = new StripImage({20, 20, 30, 30}, s.frame, strip);
    s.frame->addView(image);
    const auto layer = image->getLayer();
    ASSERT_NE(layer, nullptr);
    auto sub = imageOfLayer(layer);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(layer->masksToBounds());
    EXPECT_FALSE(layer->hasDrawCallback());  // animation costs no drawing
    struct Case {
        CCoord x, y;
        bool hidden;
        std::uint32_t at22, at25;  // the picture at (22, 25) and (25, 25)
    };
    for (Case c : {Case{0, 10, false, kGreenPixel, kGreenPixel}, Case{0, 20, false, kBluePixel, kBluePixel},
                   Case{-1, 0, true, kNothing, kNothing}, Case{0, -1, true, kNothing, kNothing},
                   Case{0, 0, false, kRedPixel, kRedPixel},
                   // Any other negative offset moves the strip out of the way instead of hiding it.
                   Case{-3, 0, false, kNothing, kRedPixel}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        image->sourceX = c.x, image->sourceY = c.y;
        image->invalid();
        EXPECT_EQ(layer->isHidden(), c.hidden);
        if (!c.hidden) {
            EXPECT_EQ(sub->frame().x, -c.x);
            EXPECT_EQ(sub->frame().y, -c.y);
        }
        s.render();
        EXPECT_EQ(s.pixel(22, 25), c.at22);
        EXPECT_EQ(s.pixel(25, 25), c.at25);
        EXPECT_EQ(s.pixel(25, 31), kNothing);  // the layer cuts the strip at its bounds
    }
    // An image that is not visible is hidden at its next invalidation, and shown again.
    image->setVisible(false);
    image->invalid();
    EXPECT_TRUE(layer->isHidden());
    image->setVisible(true);
    s.frame->invalidRect({0, 0, 1, 1});  // the frame's invalidation sets it from the state, too
    EXPECT_FALSE(layer->isHidden());
    strip->forget();
}

TEST(ViewLayers, ATiledImageDrawsItselfThroughItsLayer) {
    LayerScene s;
    // Column 0 yellow, the rest red: the tiles show where each starts.
    CBitmap* bitmap = pixelBitmap(*s.frame, 10, 10, [](long x, long) { return x == 0 ? kYellow : kRed; });
    auto* image = new StripImage({20, 20, 30, 30}, s.frame, bitmap);
    image->tileWidth = 4;
    s.frame->addView(image);
    EXPECT_EQ(imageOfLayer(image->getLayer()), nullptr);
    EXPECT_TRUE(image->getLayer()->hasDrawCallback());
    s.render();
    for (int x = 20; x < 30; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(s.pixel(x, 25), (x - 20) % 4 == 0 ? kYellowPixel : kRedPixel);
    }
    bitmap->forget();
}

TEST(ViewLayers, KeyedAndAlphaBlendedImagesKeepTheirLookInTheLayer) {
    LayerScene s;
    // Without alpha: the key colour on the left half is cut out when the view is transparent.
    CBitmap* keyed = pixelBitmap(*s.frame, 10, 10, [](long x, long) { return x < 5 ? kKey : kBlue; });
    keyed->setTransparentColor(kKey);
    auto* cutOut = new StripImage({0, 0, 10, 10}, s.frame, keyed);
    cutOut->setTransparency(true);
    s.frame->addView(cutOut);
    // The same pixels shown as they are by an image that is not transparent.
    CBitmap* unkeyed = pixelBitmap(*s.frame, 10, 10, [](long x, long) { return x < 5 ? kKey : kBlue; });
    unkeyed->setTransparentColor(kKey);
    auto* plain = new StripImage({20, 0, 30, 10}, s.frame, unkeyed);
    float alpha = 127;
    CBitmap* red = pixelBitmap(*s.frame, 10, 10, [](long, long) { return kRed; });
    auto* faded = new StripImage({40, 0, 50, 10}, s.frame, red);
    faded->alphaBlend = true;
    faded->alphaCell = &alpha;
    s.frame->addView(faded);
    s.frame->addView(plain);
    s.render();
    EXPECT_EQ(s.pixel(2, 5), kNothing);
    EXPECT_EQ(s.pixel(7, 5), kBluePixel);
    EXPECT_EQ(s.pixel(22, 5), 0xffff00ffu);
    EXPECT_NEAR(faded->getLayer()->opacity(), 127 / 255.0, 1e-9);
    // Red at alpha 127 over white.
    const std::uint32_t half = s.pixel(45, 5);
    EXPECT_EQ(half >> 24, 0xffu);
    EXPECT_EQ((half >> 16) & 0xff, 0xffu);
    EXPECT_NEAR(double((half >> 8) & 0xff), 128, 1);
    EXPECT_NEAR(double(half & 0xff), 128, 1);
    // The cell changes: the next invalidation brings the opacity along.
    alpha = 255;
    faded->invalid();
    s.render();
    EXPECT_EQ(s.pixel(45, 5), kRedPixel);
    for (CBitmap* b : {keyed, unkeyed, red})
        b->forget();
}

TEST(ViewLayers, AMouseAreaGetsNoLayerAndLeavesTheListAlone) {
    LayerScene s;
    auto* box = s.container({0, 0, 200, 200});
    s.frame->addView(box);
    auto* probe = new Probe("p", {0, 0, 10, 10}, s.frame, s.log);
    box->addControl(probe, 10, 10);
    auto* area = new MouseArea({0, 0, 50, 50}, s.frame);
    box->addControl(area, 0, 0);
    EXPECT_EQ(area->getLayer(), nullptr);
    EXPECT_EQ(addViewLayer(s.native(), area, true), nullptr);
    ASSERT_EQ(s.list().size(), 1u);
    s.list()[0]->display(*std::make_unique<platform::graphics::RecordingContext>());
    area->invalid();
    area->setVisible(false);
    box->setVisible(false);
    box->setVisible(true);
    ASSERT_EQ(s.list().size(), 1u);
    EXPECT_EQ(s.list()[0], probe->getLayer());
    EXPECT_EQ(area->getLayer(), nullptr);
}

TEST(ViewLayers, TheLibrarysImagesAndMouseAreasAnswerWhatTheirLayersShow) {
    LayerScene s;
    CBitmap* strip = rgbStrip(*s.frame);
    float frameCell = 20, alphaCell = 127;
    auto* image = new TQImage({20, 20, 30, 30}, nullptr, 1, s.frame, strip);
    image->sourceYValue = &frameCell;
    image->alphaValue = &alphaCell;
    image->alphaBlend = true;
    s.frame->addView(image);
    image->update(nullptr);  // takes the cells
    image->invalid();
    const auto sub = imageOfLayer(image->getLayer());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->frame().y, -20);
    EXPECT_NEAR(image->getLayer()->opacity(), 127 / 255.0, 1e-9);
    auto* tiled = new TQImage({40, 20, 80, 30}, nullptr, 2, s.frame, strip);
    tiled->tileWidth = 10;
    s.frame->addView(tiled);
    EXPECT_EQ(imageOfLayer(tiled->getLayer()), nullptr);
    EXPECT_TRUE(tiled->getLayer()->hasDrawCallback());
    auto* area = new TQMouseArea({0, 0, 100, 100}, nullptr, 3, s.frame);
    s.frame->addView(area);
    EXPECT_EQ(area->getLayer(), nullptr);
    EXPECT_EQ(s.list().size(), 2u);
    strip->forget();
}

TEST(ViewLayers, ZPositionsCountDepthFirstAndEmptyContainersStayOutOfTheList) {
    struct Case {
        uint32_t style;
        std::size_t listed;
    };
    for (Case c : {Case{kTQStyleNoBackground, 4}, Case{kTQStyleFillColor, 5}}) {
        SCOPED_TRACE(c.style);
        LayerScene s;
        auto* box = s.container({0, 0, 100, 100}, c.style);
        s.frame->addView(box);
        std::vector<CView*> order{box};
        for (int i = 0; i < 3; ++i) {
            auto* p = new Probe("inner", {0, 0, 10, 10}, s.frame, s.log);
            box->addControl(p, i * 10, 0);
            order.push_back(p);
        }
        order.push_back(s.add("second", {100, 100, 200, 200}));
        s.frame->initLayerZPositions();
        std::vector<double> z;
        for (CView* v : order)
            z.push_back(v->getLayer() ? v->getLayer()->zPosition() : -1);
        EXPECT_EQ(z, (std::vector<double>{0, 1, 2, 3, 4}));
        EXPECT_EQ(s.list().size(), c.listed);
        EXPECT_EQ(s.listed(box), c.listed == 5);
        EXPECT_EQ(s.list().back(), order.back()->getLayer());
    }
    // Numbering takes out a control hidden by its own flag, but not one that a visibility mask
    // hides: that one hides its layer when it draws, as the mask may change at any time.
    LayerScene s;
    const uint32_t mask[4] = {0, 0, 0, 0};
    Probe* masked = s.add("masked", {0, 0, 10, 10});
    masked->visibilityMask = mask;
    Probe* off = s.add("off", {20, 0, 30, 10});
    off->setVisible(false);
    s.frame->initLayerZPositions();
    EXPECT_TRUE(s.listed(masked));
    EXPECT_FALSE(s.listed(off));
}

TEST(ViewLayers, UnderAHiddenContainerLayersAreMadeButNotListedAndComeBackTheSame) {
    LayerScene s;
    auto* outer = s.container({0, 0, 300, 300}, kTQStyleFillColor);
    s.frame->addView(outer);
    outer->setVisible(false);
    EXPECT_TRUE(s.list().empty());
    auto* inner = s.container({10, 10, 100, 100}, kTQStyleFillColor);
    outer->addControl(inner, 10, 10);
    auto* a = new Probe("a", {0, 0, 10, 10}, s.frame, s.log);
    auto* b = new Probe("b", {0, 0, 10, 10}, s.frame, s.log);
    inner->addControl(a, 0, 0);
    inner->addControl(b, 20, 0);
    for (CView* v : std::initializer_list<CView*>{inner, a, b})
        EXPECT_NE(v->getLayer(), nullptr);
    EXPECT_TRUE(s.list().empty());
    // Numbering keeps them out as well.
    s.frame->initLayerZPositions();
    EXPECT_TRUE(s.list().empty());

    const std::vector<CLayerRef> before{outer->getLayer(), inner->getLayer(), a->getLayer(), b->getLayer()};
    outer->setVisible(true);
    EXPECT_EQ(s.list(), before);  // the same layers, each container below its children
    inner->setVisible(false);
    EXPECT_EQ(s.list(), (std::vector<CLayerRef>{before[0]}));
    inner->setVisible(true);
    EXPECT_EQ(s.list(), before);

    // A control hidden by its own flag hides its layer when it draws, and its next invalidation
    // brings it back (a hidden layer is never asked to draw).
    platform::graphics::RecordingContext recording;
    a->setVisible(false);
    a->getLayer()->display(recording);
    EXPECT_TRUE(a->getLayer()->isHidden());
    a->setVisible(true);
    a->invalid();
    EXPECT_FALSE(a->getLayer()->isHidden());
    EXPECT_TRUE(a->getLayer()->needsDisplay());
}

TEST(ViewLayers, AContainerPutBackGivesItsChildrenLayersThatGoWithThem) {
    LayerScene s;
    auto* box = s.container({0, 0, 100, 100}, kTQStyleFillColor);
    s.frame->addView(box);
    auto* child = new Probe("child", {0, 0, 10, 10}, s.frame, s.log);
    child->remember();
    box->addControl(child, 10, 10);
    box->remember();
    s.frame->removeView(box, false);  // the children's layers are released with the container's
    EXPECT_EQ(child->getLayer(), nullptr);
    EXPECT_TRUE(s.list().empty());
    s.frame->addView(box);
    box->forget();
    ASSERT_NE(child->getLayer(), nullptr);  // a new layer, held by the child
    EXPECT_TRUE(s.listed(child));
    EXPECT_EQ(s.list().size(), 2u);
    // The child goes: nothing in the list shows it any more.
    box->removeControl(child);
    child->forget();
    child->forget();
    for (const CLayerRef& layer : s.list())
        EXPECT_EQ(viewOfLayer(layer), box);
    s.render();
}

TEST(ViewLayers, AContainerLayerDrawsOnlyItsBackgroundAndShadowBelowItsChildren) {
    LayerScene s;
    auto* box = s.container({20, 20, 120, 80}, kTQStyleFillColor | kTQStyleShadow);
    box->color = kBlue;
    s.frame->addView(box);
    auto* child = new Probe("child", {0, 0, 10, 10}, s.frame, s.log);
    box->addControl(child, 10, 10);
    const auto layer = box->getLayer();
    ASSERT_TRUE(s.listed(box));
    EXPECT_EQ(text(layer->frame()), "20 20 105 65");  // widened by the shadow
    CRect moved{30, 30, 130, 90};
    box->setViewSize(moved);
    EXPECT_EQ(text(layer->frame()), "30 30 105 65");
    s.take();
    s.render();
    EXPECT_EQ(s.take(), (Log{"child draw"}));  // once, through its own layer
    EXPECT_EQ(s.pixel(32, 32), kBluePixel);
    EXPECT_EQ(s.pixel(127, 87), kBluePixel);
    // Black at alpha 128 over white.
    const std::uint32_t shadow = s.pixel(130, 60);
    EXPECT_NEAR(double(shadow & 0xff), 127, 1);
    EXPECT_EQ(shadow & 0xff, (shadow >> 16) & 0xff);
    EXPECT_EQ(s.pixel(136, 60), kNothing);

    // A background bitmap is shown by an image sublayer; without a background there is no
    // layer in the list at all.
    CBitmap* bitmap = pixelBitmap(*s.frame, 50, 50, [](long, long) { return kGreen; });
    auto* pictured = s.container({200, 0, 240, 40}, kTQStyleBitmap | kTQStyleShadow);
    pictured->setBackground(bitmap);
    auto* bare = s.container({200, 100, 240, 140});
    s.frame->addView(pictured);
    s.frame->addView(bare);
    ASSERT_NE(imageOfLayer(pictured->getLayer()), nullptr);
    EXPECT_EQ(text(imageOfLayer(pictured->getLayer())->frame()), "0 0 50 50");
    EXPECT_TRUE(s.listed(pictured));
    EXPECT_NE(bare->getLayer(), nullptr);
    EXPECT_FALSE(s.listed(bare));
    s.render();
    EXPECT_EQ(s.pixel(239, 39), kGreenPixel);
    EXPECT_EQ(s.pixel(241, 20), kNothing);  // cut at the container's bounds
    bitmap->forget();
}

TEST(ViewLayers, WhileTheWorkerRunsLayerWorkWaitsForTheMainQueueAndReadsTheStateThen) {
    LayerScene s;
    auto& queue = platform::runloop::mainQueue();
    CBitmap* strip = rgbStrip(*s.frame);
    auto* image = new StripImage({20, 20, 30, 30}, s.frame, strip);
    s.frame->addView(image);
    auto* box = s.container({100, 100, 200, 200});
    s.frame->addView(box);
    auto* child = new Probe("child", {0, 0, 10, 10}, s.frame, s.log);
    box->addControl(child, 0, 0);
    const auto sub = imageOfLayer(image->getLayer());

    s.plugin.workerState = 1;
    image->sourceY = 10;
    image->invalid();
    box->setVisible(false);
    EXPECT_EQ(sub->frame().y, 0);  // nothing changed yet
    EXPECT_TRUE(s.listed(child));
    EXPECT_EQ(queue.pending(), 2u);
    image->sourceY = 20;  // read when the block runs
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(sub->frame().y, -20);
    EXPECT_FALSE(s.listed(child));

    // A view released before its block runs is left alone.
    box->setVisible(true);
    s.frame->removeView(box);
    queue.drain();
    EXPECT_TRUE(s.list().size() == 1u && s.list()[0] == image->getLayer());

    s.plugin.workerState = 0;
    image->sourceY = 0;
    image->invalid();
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(sub->frame().y, 0);
    strip->forget();
}
