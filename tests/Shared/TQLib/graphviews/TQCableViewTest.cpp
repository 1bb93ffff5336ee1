// The cable view's layer: two image sublayers of the first buffer's size, the first showing the
// first buffer as update hands it over, the second shown only while the second buffer is in use.
#include <gtest/gtest.h>

#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "graphviews/TQCableView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;
namespace pv = platform::view;

namespace {

struct CableScene {
    ManualTime time;
    pv::HostView host{400, 300};
    TestPlugin plugin;
    TestEditor* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 400, 300}, &host, editor);
    ~CableScene() { frame->forget(); }
};

// The colour of an image's pixel as straight red, green, blue, alpha bytes.
std::uint32_t rgba(const CGImageRef& image, int x, int y) {
    const std::uint8_t* p = image->pixels.data() + (std::size_t(y) * image->width + x) * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void fill(COffscreenContext* context, CColor colour) {
    context->setFillColor(colour);
    context->drawRect({0, 0, context->getWidth(), context->getHeight()}, kStyleFilled);
}

}  // namespace

TEST(TQCableView, TheLayerShowsTheFirstBufferAndTheSecondOnlyInState2) {
    CableScene s;
    auto* cables = new TQCableView({10, 20, 110, 70}, nullptr, 1, s.frame);
    s.frame->addView(cables);
    const CLayerRef layer = cables->getLayer();
    ASSERT_NE(layer, nullptr);
    auto* own = dynamic_cast<TQCocoaViewLayerMorvelin*>(layer.get());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->image(), nullptr);
    ASSERT_NE(own->image2(), nullptr);
    for (const auto& sub : {own->image(), own->image2()}) {
        EXPECT_EQ(sub->frame().width, 100);
        EXPECT_EQ(sub->frame().height, 50);
        EXPECT_EQ(sub->contents(), nullptr);  // nothing until handed over
    }
    EXPECT_TRUE(layer->masksToBounds());

    // update hands the first buffer's current image to the layer (through setLayerOffscreen).
    fill(cables->getBuffer(0)->getContext(), kRedCColor);
    cables->update(nullptr);
    ASSERT_NE(own->image()->contents(), nullptr);
    EXPECT_EQ(rgba(own->image()->contents(), 50, 25), 0xff0000ffu);

    fill(cables->getBuffer(1)->getContext(), CColor{0, 0, 255, 255});
    cables->state = 2;
    cables->invalid();
    EXPECT_FALSE(own->image2()->isHidden());
    ASSERT_NE(own->image2()->contents(), nullptr);
    EXPECT_EQ(rgba(own->image2()->contents(), 0, 0), 0x0000ffffu);
    // draw copies the second buffer over the first.
    cables->draw(nullptr);
    cables->update(nullptr);
    EXPECT_EQ(rgba(own->image()->contents(), 50, 25), 0x0000ffffu);
    cables->state = 1;
    cables->invalid();
    EXPECT_TRUE(own->image2()->isHidden());
}

TEST(TQCableView, AnOffscreenHandedToALayerOutsideTheListIsNotShown) {
    CableScene s;
    auto* box = new TQViewContainer({0, 0, 200, 200}, nullptr, 0, s.frame);
    s.frame->addView(box);
    auto* cables = new TQCableView({0, 0, 100, 50}, nullptr, 1, s.frame);
    box->addControl(cables, 0, 0);
    box->setVisible(false);
    ASSERT_NE(cables->getLayer(), nullptr);
    EXPECT_EQ(cables->getLayer()->superlayer(), nullptr);
    fill(cables->getBuffer(0)->getContext(), kRedCColor);
    cables->setLayerOffscreen(cables->getBuffer(0)->getContext());
    EXPECT_EQ(imageOfLayer(cables->getLayer())->contents(), nullptr);
    box->setVisible(true);
    cables->setLayerOffscreen(cables->getBuffer(0)->getContext());
    ASSERT_NE(imageOfLayer(cables->getLayer())->contents(), nullptr);
    // A view without a layer of its own: nothing happens.
    CView loose({0, 0, 10, 10});
    loose.setLayerOffscreen(cables->getBuffer(0)->getContext());
    EXPECT_EQ(loose.getLayer(), nullptr);
}
