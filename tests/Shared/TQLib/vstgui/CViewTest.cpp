/*
 * Exercises the VSTGUI view base class in two stages: first as a detached object (hit tests,
 * attributes, wheel input, type names, reference counts), then attached to a frame. In the
 * attached tests a HostView carries the CFrame's native view, whose layer gains a sublayer for an
 * attached view. Drawing is checked either by recorded calls or by pixels that the Compositor
 * paints through cairo. Views are reference counted, so objects made with new end with forget, and
 * the tests release a child before its frame.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/HostView.h"
#include "Support.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/CParamDisplay.h"
#include "vstgui/CView.h"

using namespace VSTGUI;

namespace {

// Records the distance that reaches the three-argument onWheel. Overriding one overload hides the
// other in C++, so the second using declaration is what lets a test call the four-argument version
// with an axis and see what it passes on.
struct WheelView : CView {
    using CView::CView;
    std::vector<float> distances;
    bool onWheel(const CPoint&, const float& distance, const long&) override {
        distances.push_back(distance);
        return true;
    }
    using CView::onWheel;
};

// Makes destruction visible from outside: the counter is static, so it can still be read once the
// object is gone. For the same reason it carries over between uses and must be reset first.
struct Counted : CBaseObject {
    static inline int destroyed = 0;
    ~Counted() override { ++destroyed; }
};

}  // namespace

TEST(CView, HitTestCountsRightAndBottomEdgesUnlikePointInside) {
    CView view({10, 10, 50, 30});
    view.setMouseableArea({0, 0, 20, 20});
    struct Case {
        CPoint p;
        bool hit;
        bool inside;
    };
    // The mouseable area, not the view size, decides a hit: {0, 0} lies outside {10, 10, 50, 30}
    // and still counts. At {20, 20} both coordinates equal the right and bottom edges, so hitTest
    // accepts what pointInside rejects; {21, 5} is one past the edge and fails both.
    for (Case c : {Case{{20, 20}, true, false}, Case{{0, 0}, true, true}, Case{{21, 5}, false, false},
                   Case{{5, -1}, false, false}}) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(view.hitTest(c.p), c.hit);
        EXPECT_EQ(view.getMouseableArea().pointInside(c.p), c.inside);
    }
    CRect copy;
    EXPECT_EQ(view.getMouseableArea(copy), (CRect{0, 0, 20, 20}));
    CRect moved{1, 1, 5, 5};
    view.setViewSize(moved);
    EXPECT_EQ(view.getMouseableArea(), (CRect{0, 0, 20, 20}));  // not touched by a size change
    EXPECT_TRUE(view.isDirty());
}

TEST(CView, CheckUpdateCountsTouchingEdgesAsOverlap) {
    CView view({10, 10, 20, 20});
    struct Case {
        CRect update;
        bool overlaps;
    };
    // The view spans 10 to 20 on both axes. An update starting at x 20 shares an edge and {0, 0,
    // 10, 10} shares just the corner point, yet both count; starting at 21 on either axis is a
    // miss.
    for (Case c : {Case{{20, 12, 30, 15}, true}, Case{{0, 0, 10, 10}, true}, Case{{21, 10, 30, 20}, false},
                   Case{{12, 21, 15, 30}, false}, Case{{12, 12, 13, 13}, true}}) {
        EXPECT_EQ(view.checkUpdate(c.update), c.overlaps);
    }
}

TEST(CView, AttributesKeepTheirLatestSizeAndRefuseSmallBuffers) {
    enum : unsigned { kTags = 0x74616773, kMisc = 2, kGrow = 3, kNone = 4 };
    CView view({0, 0, 1, 1});
    const char big[] = "0123456789";
    const char small[] = "ab";
    // The sizes include the terminating zero: 11 bytes here, then 3 when the same key is set again
    // below.
    EXPECT_TRUE(view.setAttribute(kTags, sizeof big, big));
    EXPECT_TRUE(view.setAttribute(kMisc, 4, "wxyz"));
    EXPECT_TRUE(view.setAttribute(kTags, sizeof small, small));

    long size = 0;
    ASSERT_TRUE(view.getAttributeSize(kTags, size));
    EXPECT_EQ(size, long(sizeof small));  // the new size, not the earlier larger one
    char out[16] = {};
    // The third size argument is an output: it receives the recorded 3 bytes, not the 16 bytes of
    // capacity passed in.
    ASSERT_TRUE(view.getAttribute(kTags, sizeof out, out, size));
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_FALSE(view.getAttribute(kMisc, 3, out, size));  // capacity below the recorded size
    EXPECT_FALSE(view.getAttributeSize(kNone, size));

    // Copied before the removal below, so finding kMisc in the copy afterwards proves that it
    // holds its own attribute data.
    CView copy(view);
    EXPECT_TRUE(view.removeAttribute(kMisc));
    EXPECT_FALSE(view.removeAttribute(kMisc));
    ASSERT_TRUE(copy.getAttribute(kMisc, sizeof out, out, size));
    EXPECT_EQ(std::string(out, 4), "wxyz");
    // A null pointer is accepted with size 0, and the entry then exists with that size, unlike a
    // key that was never set.
    EXPECT_TRUE(copy.setAttribute(kGrow, 0, nullptr));
    ASSERT_TRUE(copy.getAttributeSize(kGrow, size));
    EXPECT_EQ(size, 0);
}

TEST(CView, WheelOnTheHorizontalAxisIsReversedUnlessShiftIsHeld) {
    WheelView view({0, 0, 10, 10});
    CPoint where{1, 1};
    const float distance = 2.5f;
    struct Case {
        CMouseWheelAxis axis;
        long buttons;
        float expected;
    };
    // Just one combination changes sign: horizontal without shift turns 2.5 into -2.5. The
    // recorded list must hold exactly one entry, so a doubled call would fail too.
    for (Case c : {Case{kWheelAxisX, 0, -2.5f}, Case{kWheelAxisX, kKeyShift, 2.5f}, Case{kWheelAxisY, 0, 2.5f},
                   Case{kWheelAxisY, kKeyShift, 2.5f}}) {
        view.distances.clear();
        EXPECT_TRUE(view.onWheel(where, c.axis, distance, c.buttons));
        EXPECT_EQ(view.distances, std::vector<float>{c.expected});
    }
    EXPECT_FALSE(CView({0, 0, 1, 1}).onWheel(where, distance, 0));
}

TEST(CView, DefaultsTypeNamesCopiesAndReferenceCounts) {
    CView view({0, 0, 10, 10});
    CPoint p{1, 1};
    VstKeyCode key{};
    EXPECT_EQ(view.onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(view.onMouseEntered(p, 0), kMouseNotImplemented);
    EXPECT_EQ(view.onKeyDown(key), -1);
    EXPECT_FALSE(view.onDrop(nullptr, p));
    EXPECT_EQ(view.notify(nullptr, "x"), 0);
    EXPECT_EQ(view.getVisibleSize(), (CRect{0, 0, 0, 0}));

    CParamDisplay display({0, 0, 10, 10});
    struct Case {
        const char* name;
        bool view, display;
    };
    // A type name matches the object's own class or one of its bases, so the display answers to
    // three names while the plain view answers to one. The comparison is case sensitive, and a
    // null name is simply no match.
    for (Case c : {Case{"CView", true, true}, Case{"CControl", false, true}, Case{"CParamDisplay", false, true},
                   Case{"CViewContainer", false, false}, Case{"cview", false, false}, Case{nullptr, false, false}}) {
        EXPECT_EQ(view.isTypeOf(c.name), c.view);
        EXPECT_EQ(display.isTypeOf(c.name), c.display);
    }

    view.setVisible(false);  // detached: only the flag changes
    EXPECT_FALSE(view.isVisible());
    // The source is hidden at this point, so the check below shows that visibility is not carried
    // over to a copy. The caller owns the returned reference and must release it.
    CView* copy = view.newCopy();
    EXPECT_TRUE(copy->isVisible());
    EXPECT_FALSE(copy->isAttached());
    EXPECT_FALSE(copy->isDirty());
    copy->forget();

    Counted::destroyed = 0;
    // A new object starts with one reference. remember makes it two, so the first forget leaves it
    // alive and the second destroys it.
    auto* object = new Counted;
    object->remember();
    object->forget();
    EXPECT_EQ(Counted::destroyed, 0);
    object->forget();
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(CView, LayerFollowsAttachmentVisibilitySizeAndInvalidation) {
    platform::view::HostView host(800, 600);
    vstguitest::Recorder editor;
    auto* frame = new CFrame({0, 0, 400, 300}, &host, &editor);
    ASSERT_NE(frame->getNativeView(), nullptr);
    auto* native = static_cast<platform::view::View*>(frame->getNativeView());
    // Held by reference, so the later checks see layers come and go without fetching the list
    // again.
    const auto& list = native->layer()->sublayers();

    auto* display = new CParamDisplay({10, 20, 70, 40});
    display->setValue(0.5f);
    EXPECT_TRUE(display->attached(frame));
    auto layer = display->getLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(display->attached(frame));  // second time: refused, same layer
    EXPECT_EQ(display->getLayer(), layer);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], layer);
    EXPECT_EQ(layer->frame().x, 10);
    EXPECT_EQ(display->getEditor(), &editor);

    // The layer draws its view at the origin of the layer, and puts the rectangle back.
    platform::graphics::RecordingContext recording;
    layer->display(recording);
    EXPECT_EQ(display->getViewSize(), (CRect{10, 20, 70, 40}));
    EXPECT_FALSE(display->isDirty());
    EXPECT_EQ(
        vstguitest::only(recording.calls(), {"fillRect", "drawText"}),
        (std::vector<std::string>{"fillRect 0 1 59 19", "drawText \"Helvetica\" 12 0 \"0.50\" 18 14 1 1 1 1 0 0"}));
    EXPECT_EQ(recording.saveDepth(), 0);
    // The factory ignores the cairo context and hands out a recorder, so this pass paints no
    // pixels. It raises the display count to 2, after the direct display call above.
    platform::view::Compositor compositor([](cairo_t*) {
        return std::unique_ptr<platform::graphics::Context>(new platform::graphics::RecordingContext());
    });
    cairo_surface_destroy(compositor.render(*native->layer(), 400, 300));
    EXPECT_EQ(layer->displayCount(), 2);

    display->setDirty(true);
    display->invalid();  // clears the dirty flag and redraws the whole layer
    EXPECT_FALSE(display->isDirty());
    EXPECT_TRUE(layer->needsDisplay());

    display->setVisible(false);
    EXPECT_TRUE(list.empty());
    display->setVisible(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], layer);  // the same layer comes back

    CRect moved{5, 6, 25, 16};
    // The layer's frame follows the new rectangle even with false as second argument: 25 - 5 gives
    // the width of 20.
    display->setViewSize(moved, false);
    EXPECT_EQ(layer->frame().width, 20);

    EXPECT_TRUE(display->removed(frame));
    EXPECT_FALSE(display->removed(frame));
    EXPECT_EQ(display->getLayer(), nullptr);
    EXPECT_TRUE(list.empty());
    display->forget();
    frame->forget();
    EXPECT_TRUE(host.subviews().empty());
}

TEST(CView, WithoutLayersInvalidationReachesTheFrameAndVisibleSizeIsClipped) {
    platform::view::HostView host(800, 600);
    vstguitest::Recorder editor;
    auto* frame = new CFrame({0, 0, 400, 300}, &host, &editor);
    auto* native = static_cast<platform::view::View*>(frame->getNativeView());
    auto* layered = new CView({0, 0, 10, 10});
    layered->attached(frame);
    ASSERT_EQ(native->layer()->sublayers().size(), 1u);
    auto layer = native->layer()->sublayers()[0];
    platform::graphics::RecordingContext recording;
    layer->display(recording);
    EXPECT_FALSE(layer->needsDisplay());

    // A view that got no layer (a frame without a native view) passes its rectangle upwards.
    auto* bare = new CFrame({0, 0, 50, 50}, nullptr, nullptr);
    auto* plain = new CView({40, 45, 80, 60});
    plain->attached(bare);
    EXPECT_EQ(plain->getLayer(), nullptr);
    // The frame's 50 by 50 area cuts the right edge from 80 to 50 and the bottom from 60 to 50.
    EXPECT_EQ(plain->getVisibleSize(), (CRect{40, 45, 50, 50}));
    CPoint p{7, 8};
    EXPECT_EQ(plain->frameToLocal(p).x, 7);  // the frame sits at the origin

    // The frame's invalidation redraws the layers of the native view.
    frame->invalidRect({0, 0, 1, 1});
    EXPECT_TRUE(layer->needsDisplay());
    frame->setVisible(false);
    // Displaying clears the mark left by the earlier invalidation; otherwise the check below could
    // not tell whether the hidden frame had set it.
    layer->display(recording);
    frame->invalidRect({0, 0, 1, 1});
    EXPECT_FALSE(layer->needsDisplay());  // a hidden frame invalidates nothing

    // A view destroyed while attached leaves a layer that no longer draws it.
    layered->forget();
    layer->display(recording);
    EXPECT_EQ(layer->delegate(), nullptr);
    for (CView* v : {static_cast<CView*>(plain), static_cast<CView*>(bare), static_cast<CView*>(frame)})
        v->forget();
}

TEST(CView, LayersPaintThroughTheCairoBackendInTheViewsOwnCoordinates) {
    platform::view::HostView host(200, 100);
    vstguitest::Recorder editor;
    auto* frame = new CFrame({0, 0, 200, 100}, &host, &editor);
    auto* native = static_cast<platform::view::View*>(frame->getNativeView());
    auto* display = new CParamDisplay({10, 20, 70, 40});
    display->setBackColor({0, 0, 255, 255});
    display->setValue(0.5f);
    ASSERT_TRUE(display->attached(frame));
    platform::view::Compositor compositor(platform::view::Compositor::cairoContexts());
    cairo_surface_t* surface = compositor.render(*native->layer(), 200, 100);
    ASSERT_NE(surface, nullptr);
    // Rows are found by stride in bytes, because cairo may pad a row beyond its width, and only
    // then is x counted in 32-bit pixels. Alpha is in the top byte and blue in the lowest, so
    // opaque blue reads 0xff0000ff.
    auto pixel = [&](int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
    };
    // The background fills the view's own rectangle, top row down (the rectangle rule leaves the
    // last column and row to the outline, which this display does not draw).
    EXPECT_EQ(pixel(12, 21), 0xff0000ffu);
    // Near the far corner: the fill is 59 by 19, so it ends before x 69 and y 39.
    EXPECT_EQ(pixel(67, 38), 0xff0000ffu);
    EXPECT_NE(pixel(12, 50), 0xff0000ffu);
    EXPECT_NE(pixel(5, 21), 0xff0000ffu);
    // Its value is written in white (antialiased) inside, and only there.
    int light = 0, lightOutside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // Tests the red channel: the blue background has none and white text has it in full,
            // so values above 128 pick out mostly covered text pixels.
            const bool isLight = ((pixel(x, y) >> 16) & 0xff) > 128;
            (x >= 10 && x < 70 && y >= 20 && y < 40 ? light : lightOutside) += isLight;
        }
    EXPECT_GT(light, 5);
    EXPECT_EQ(lightOutside, 0);
    cairo_surface_destroy(surface);
    // Detach while the frame still exists, then drop the test's own reference, and release the
    // frame last.
    display->removed(frame);
    display->forget();
    frame->forget();
}
