// The editor's 131 images: their set-up from the layout table and the engine cells they follow,
// seen through the open window on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Plugin/TQParamIds.h"
#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "gui/TQImage.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;

namespace {

constexpr int kFirstTag = 333;
constexpr int kLastTag = 463;

class EditorImages : public ::testing::Test {
protected:
    void SetUp() override {
        static platform::graphics::Bundle bundle(MORVELIN_RESOURCES_DIR);
        VSTGUI::gBundleRef = &bundle;
        previous = platform::runloop::setClock(&clock);
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
        editor = engine->uniEditor;
        ASSERT_TRUE(editor->open(nullptr, nullptr));
    }
    void TearDown() override {
        editor->close();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    // One refresh: the engine's display cells, then every view's update.
    void tick() {
        clock.skip(25);
        editor->idle();
    }
    TQImage* image(int tag) const {
        for (TQControl* c : editor->tqFrame->controls)
            if (c->getTag() == tag)
                return dynamic_cast<TQImage*>(c);
        return nullptr;
    }
    // The image's rectangle relative to the container it was placed in.
    CRect local(int tag, int container) const {
        CRect r = image(tag)->getViewSize();
        const CRect& origin = editor->container(container)->getViewSize();
        r.offset(-origin.left, -origin.top);
        return r;
    }
    void setKeyBit1(bool on) {
        if (on)
            editor->visibleKeyMask[0] |= 2u;
        else
            editor->visibleKeyMask[0] &= ~2u;
    }

    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previous = nullptr;
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* editor = nullptr;
};

TEST_F(EditorImages, TheTableIsBuiltInTagOrderWithItsSetUp) {
    std::vector<TQImage*> images;
    for (TQControl* c : editor->tqFrame->controls)
        if (c->getTag() >= kFirstTag && c->getTag() <= kLastTag)
            if (auto* i = dynamic_cast<TQImage*>(c))
                images.push_back(i);
    ASSERT_EQ(images.size(), 131u);
    float* zero = TQImage::getZeroFloat();
    const std::set<int> alphaTags{335, 336, 435, 438, 445};
    const std::set<int> firstSlot{337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348,
                                  390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401};
    for (size_t n = 0; n < images.size(); ++n) {
        TQImage* i = images[n];
        const int tag = static_cast<int>(i->getTag());
        SCOPED_TRACE(tag);
        EXPECT_EQ(tag, kFirstTag + static_cast<int>(n)) << "created in tag order";
        ASSERT_NE(i->bitmap, nullptr);
        EXPECT_EQ(i->hoverBitmap, firstSlot.count(tag) ? nullptr : i->bitmap) << "the slot the bitmap went into";
        EXPECT_FALSE(i->getMouseEnabled());
        EXPECT_EQ(i->visibilityMask, editor->visibleKeyMask);
        EXPECT_EQ(i->visibilityBit, tag >= 451 ? 1 : 0);
        EXPECT_EQ(i->alphaBlend, alphaTags.count(tag) == 1);
        EXPECT_EQ(i->alphaValue != nullptr, tag == 435 || tag == 438);
        // A pair is bound whole or not at all: the unbound member of a bound pair reads the shared zero.
        for (auto [a, b] : {std::pair{i->xValue, i->yValue}, std::pair{i->widthValue, i->heightValue},
                            std::pair{i->sourceXValue, i->sourceYValue}}) {
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_FALSE(a == b && a != zero) << "two sources of one pair on one cell";
        }
    }
    EXPECT_EQ(*image(435)->alphaValue, 196.0f);
    EXPECT_EQ(*image(438)->alphaValue, 127.0f);

    // The parents: containers by the table, the frame for 450.
    const std::pair<int, int> parents[] = {{333, 4}, {336, 8}, {334, 9}, {352, 36}, {374, 51}, {380, 82},
                                           {431, 87}, {438, 91}, {446, 99}, {449, 104}, {463, 109}};
    for (auto [tag, n] : parents)
        EXPECT_EQ(image(tag)->getParentView(), editor->container(n)) << tag;
    EXPECT_EQ(image(450)->getParentView(), editor->tqFrame);

    // Within container 36 each ring lies one layer below its icon.
    const auto& kids = editor->container(36)->children;
    auto at = [&](int tag) {
        return std::find_if(kids.begin(), kids.end(), [&](auto* r) { return r->control->getTag() == tag; }) - kids.begin();
    };
    EXPECT_LT(at(358), at(352));
    EXPECT_LT(at(352), at(359)) << "icon 3 (layer 11) under ring 4 (layer 12)";
    EXPECT_LT(at(355), at(349));
}

TEST_F(EditorImages, UnboundImagesKeepTheirPlaceAndShowTheBitmapFromTheCorner) {
    struct Still {
        int tag, container;
        CRect rect;
    };
    const Still stills[] = {
        {335, 9, {0, 0, 1772, 1058}},       {373, 8, {1792, 848, 1986, 1042}},
        {390, 83, {288, 392, 338, 442}},    {401, 83, {1392, 488, 1442, 538}},
        {433, 88, {137, 720, 1855, 1190}},
    };
    // Engine changes that move other images leave these alone.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    engine->setParameter(kParamModWarp, 1.0f);
    for (int n = 0; n < 5; ++n)
        tick();
    for (const Still& s : stills) {
        SCOPED_TRACE(s.tag);
        TQImage* i = image(s.tag);
        EXPECT_EQ(local(s.tag, s.container), s.rect);
        EXPECT_EQ(i->sourceX, 0);
        EXPECT_EQ(i->sourceY, 0);
        const VSTGUI::CLayerImage shown = i->getLayerImage();
        EXPECT_EQ(shown.bitmap, i->bitmap);
        EXPECT_EQ(shown.offset.x, 0);
        EXPECT_EQ(shown.offset.y, 0);
    }
    EXPECT_EQ(image(450)->getViewSize(), CRect(0, 0, 2002, 304));
    EXPECT_EQ(image(450)->getLayerImage().offset.y, 0);
}

}  // namespace
