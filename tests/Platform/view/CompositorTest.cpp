/*
 * Checks how a tree of layers turns into pixels or a PNG file, and how views feed that tree. The
 * painting tests give layers frames, colours and z positions, let Compositor draw from the root
 * into a cairo image surface and compare single pixels; the caller owns that surface and destroys
 * it. Other tests cover layer ownership and the screen, cursor and window frame calls. Views are
 * linked by raw pointer, so each test keeps them on its own stack while they are in use.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/Compositor.h"
#include "Platform/view/Cursor.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Platform/view/ScrollView.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

using namespace platform::view;
using platform::graphics::Color;
using platform::graphics::Image;

namespace {

// Pixel as 0xAARRGGBB (premultiplied).
std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    // Rows lie stride bytes apart, so y steps through bytes, and only then does x count whole
    // 32-bit pixels within the row.
    const unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
}

std::shared_ptr<Layer> colored(platform::graphics::Rect frame, Color c, double z) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(c);
    l->setZPosition(z);
    return l;
}

}  // namespace

TEST(Compositor, PaintsLayersInZOrderWithHiddenAndMaskedLayers) {
    auto root = Layer::create();
    root->setFrame({0, 0, 20, 10});
    root->setBackgroundColor(Color{0, 0, 0, 1});
    auto red = colored({0, 0, 10, 10}, {1, 0, 0, 1}, 2);
    auto green = colored({5, 0, 10, 10}, {0, 1, 0, 1}, 1);  // added later, but below red
    // At z 9 this white layer would cover the whole picture if it were painted, so each non-white
    // pixel expected below also shows that it was skipped.
    auto hidden = colored({0, 0, 20, 10}, {1, 1, 1, 1}, 9);
    hidden->setHidden(true);
    auto clip = colored({15, 0, 2, 2}, {0, 0, 1, 1}, 3);
    clip->setMasksToBounds(true);
    clip->addSublayer(colored({0, 0, 10, 10}, {1, 1, 0, 1}, 0));  // clipped to 2 x 2
    auto image = Layer::create();
    // The 2 x 1 image is stretched over 4 x 2, two columns per source pixel. Column 1 must stay
    // pure white although it borders the transparent half, and column 3 must show the red layer
    // beneath: blue 255 with alpha 0 adds nothing.
    image->setFrame({0, 8, 4, 2});
    image->setZPosition(4);
    auto img = std::make_shared<Image>();
    img->width = 2;
    img->height = 1;
    img->hasAlpha = true;
    img->pixels = {255, 255, 255, 255, 0, 0, 255, 0};  // white, then fully transparent
    image->setContents(img);
    for (auto& l : {red, green, hidden, clip, image})
        root->addSublayer(l);

    Compositor compositor;
    cairo_surface_t* s = compositor.render(*root, 20, 10);
    ASSERT_NE(s, nullptr);
    struct Case {
        int x, y;
        std::uint32_t expected;
    };
    // At x 7 red (z 2) overlaps green (z 1) and wins; at x 12 only green is left. (16, 3) lies
    // below the 2 x 2 clip, so the root's black shows there although the yellow child is 10 x 10.
    for (Case c : {Case{7, 2, 0xFFFF0000}, Case{12, 2, 0xFF00FF00}, Case{16, 1, 0xFFFFFF00}, Case{16, 3, 0xFF000000},
                   Case{1, 9, 0xFFFFFFFF}, Case{3, 9, 0xFFFF0000}, Case{18, 9, 0xFF000000}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(pixel(s, c.x, c.y), c.expected);
    }
    cairo_surface_destroy(s);
    // A zero width yields no surface, so nothing has to be destroyed here.
    EXPECT_EQ(compositor.render(*root, 0, 10), nullptr);
}

TEST(Compositor, RunsDrawCallbacksThroughTheFactoryAndWritesPngSafely) {
    auto root = Layer::create();
    root->setFrame({0, 0, 8, 8});
    int calls = 0;
    root->setDrawCallback([&calls](Layer&, platform::graphics::Context& context) {
        ++calls;
        context.fillRect({0, 0, 1, 1});
    });
    root->setNeedsDisplay();
    std::vector<std::string> seen;
    // The factory supplies the context that the draw callback receives. This one ignores the cairo
    // handle, so the fill is recorded instead of painted.
    Compositor withFactory([&seen](cairo_t*) {
        auto context = std::make_unique<platform::graphics::RecordingContext>();
        return std::unique_ptr<platform::graphics::Context>(std::move(context));
    });
    cairo_surface_destroy(withFactory.render(*root, 8, 8));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(root->needsDisplay());
    cairo_surface_destroy(Compositor().render(*root, 8, 8));
    EXPECT_EQ(calls, 1);  // no factory, no callback

    auto dir = tqtest::makeTempDir("png");
    auto path = (dir / "snap.png").string();
    std::string error;
    // The picture size comes from the arguments, not from the root's frame: an 8 x 8 root gives an
    // 8 x 6 file.
    ASSERT_TRUE(Compositor().writePng(*root, 8, 6, path, &error)) << error;
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 8);
    EXPECT_EQ(cairo_image_surface_get_height(back), 6);
    cairo_surface_destroy(back);

    EXPECT_FALSE(Compositor().writePng(*root, 8, 6, (dir / "missing" / "x.png").string(), &error));
    EXPECT_FALSE(Compositor().writePng(*root, 0, 6, path, &error));
    EXPECT_FALSE(error.empty());
    // A full disk keeps the earlier snapshot and gives the system's reason.
    const std::string earlier = tqtest::readFile(path);
    {
        // A PNG's signature and header chunk alone exceed 16 bytes, so the write must break off.
        // The inner block ends the limit's lifetime before the files are checked.
        tqtest::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active);
        EXPECT_FALSE(Compositor().writePng(*root, 8, 6, path, &error));
    }
    EXPECT_EQ(error, "writing '" + path + "' failed: File too large");
    EXPECT_EQ(tqtest::readFile(path), earlier);
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // the earlier snapshot, and no temporary left behind
}

TEST(Layer, TreeKeepsLayersAliveAndRefusesCycles) {
    auto root = Layer::create();
    std::weak_ptr<Layer> weak;
    {
        // The block drops the test's own strong reference, which leaves the tree as the child's
        // only owner.
        auto child = Layer::create();
        weak = child;
        root->addSublayer(child);
        child->addSublayer(root);  // a cycle: refused
        EXPECT_EQ(root->superlayer(), nullptr);
    }
    ASSERT_FALSE(weak.expired());
    auto other = Layer::create();
    other->addSublayer(weak.lock());  // moves
    EXPECT_TRUE(root->sublayers().empty());
    // The temporary from lock() keeps the layer alive during the call. When it goes at the end of
    // the statement, no owner remains and the weak pointer expires.
    weak.lock()->removeFromSuperlayer();
    EXPECT_TRUE(weak.expired());
}

TEST(HostServices, ScreenCursorWindowAndLayerBackedViews) {
    int w = -1, h = -1;
    // The screen and cursor state is held outside any object, so this test relies on the starting
    // values: a 1920 wide screen and the arrow cursor.
    ASSERT_TRUE(mainScreenSize(w, h));
    EXPECT_EQ(w, 1920);
    removeMainScreen();
    w = 1920;
    h = 1024;
    EXPECT_FALSE(mainScreenSize(w, h));
    EXPECT_EQ(w, 1920);
    setMainScreenSize(2560, 1440);
    EXPECT_TRUE(mainScreenSize(w, h));
    EXPECT_EQ(h, 1440);

    EXPECT_EQ(currentCursor(), CursorType::kArrow);
    setCursor(CursorType::kDragCopy);
    EXPECT_EQ(currentCursor(), CursorType::kDragCopy);

    HostView host(300, 200);
    platform::graphics::Rect frame;
    EXPECT_FALSE(host.windowFrame(frame));
    // The height of 222 differs from the view's 200, which shows that the window frame is stored
    // separately from the view's size.
    host.setWindowFrame(platform::graphics::Rect{10, 20, 300, 222});
    ASSERT_TRUE(host.windowFrame(frame));
    EXPECT_EQ(frame.height, 222);

    host.setWantsLayer(true);
    View child({5, 6, 7, 8});
    child.setWantsLayer(true);
    // Adding a subview also hangs its layer under the host's layer; later frame changes and
    // removal must carry over to the layer tree in the same way.
    host.addSubview(&child);
    ASSERT_EQ(host.layer()->sublayers().size(), 1u);
    EXPECT_EQ(host.layer()->sublayers()[0], child.layer());
    child.setFrame({1, 2, 3, 4});
    EXPECT_EQ(child.layer()->frame().width, 3);
    child.removeFromSuperview();
    EXPECT_TRUE(host.layer()->sublayers().empty());
}

TEST(Compositor, AMagnifiedScrollViewShowsItsDocumentScaledAndClipped) {
    HostView host(40, 40);
    host.setWantsLayer(true);
    host.layer()->setBackgroundColor(Color{0, 0, 0, 1});
    ScrollView scroll({0, 0, 20, 20});
    View document({0, 0, 40, 40});
    document.setWantsLayer(true);
    document.layer()->addSublayer(colored({20, 0, 20, 20}, {1, 0, 0, 1}, 0));  // top right quarter
    document.layer()->addSublayer(colored({0, 20, 20, 20}, {0, 1, 0, 1}, 0));  // bottom left quarter
    scroll.setDocumentView(&document);
    scroll.setMagnification(0.5, {10, 10});
    host.addSubview(&scroll);

    cairo_surface_t* s = Compositor().render(*host.layer(), 40, 40);
    ASSERT_NE(s, nullptr);
    // At half size the red quarter {20, 0, 20, 20} lands on {10, 0, 10, 10}, so (15, 2) is red.
    // Unscaled and unclipped it would reach (25, 2), which must stay the host's black.
    for (auto [x, y, expected] : {std::tuple{15, 2, 0xFFFF0000u}, std::tuple{2, 15, 0xFF00FF00u},
                                  std::tuple{2, 2, 0xFF000000u}, std::tuple{25, 2, 0xFF000000u}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(pixel(s, x, y), expected);  // half size, and nothing beyond the scroll view
    }
    cairo_surface_destroy(s);
}
