// The editor's 131 images: their set-up from the layout table and the engine cells they follow,
// seen through the open window on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "gui/TQImage.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CRect;

namespace {

// The range is inclusive at both ends: 463 - 333 + 1 = 131 images, the count that the size checks
// below expect.
constexpr int kFirstTag = 333;
constexpr int kLastTag = 463;

// Each test gets a fresh engine with its editor open. A test changes the engine through parameters
// or by writing cells, then either calls tick(), which lets the refresh compute the display cells
// and update the views, or calls update() on single images to skip that computation. It then
// compares rectangles and source offsets with numbers taken from the layout table.
class EditorImages : public ::testing::Test {
protected:
    // The product bundle and the manual clock are in place before the engine and editor are built,
    // so neither is set up under the previous clock.
    void SetUp() override {
        editortest::useProductBundle();
        previous = platform::runloop::setClock(&clock);
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
        // The editor is reached through the engine and only borrowed here; the fixture never
        // deletes it.
        editor = engine->uniEditor;
        // If opening fails, this ends SetUp and GoogleTest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(editor->open(nullptr, nullptr));
    }
    // This undoes SetUp in reverse. The editor is closed while the engine it came from still
    // exists, and the old clock returns last, so the platform no longer points at the fixture's
    // clock once the fixture is destroyed.
    void TearDown() override {
        editor->close();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    // One refresh: the engine's display cells, then every view's update.
    void tick() {
        // Time moves on before idle() is called, so the refresh finds that the clock has advanced
        // since the last one.
        clock.skip(25);
        editor->idle();
    }
    // Width is a difference of two edges, so it needs no container origin. A zero result means
    // that the image currently covers no column.
    int widthOf(int tag) const {
        const CRect& r = image(tag)->getViewSize();
        return static_cast<int>(r.right - r.left);
    }
    // Looks the image up by tag and type on every call, so no test holds on to a result from
    // before a change.
    TQImage* image(int tag) const { return editortest::findControl<TQImage>(editor, tag); }
    // The image's rectangle relative to the container it was placed in.
    CRect local(int tag, int container) const {
        // View rectangles and container origins share one coordinate system, so subtracting the
        // origin gives the numbers used in the layout table. An image with its left edge at 658 in
        // a container starting at 100 gives 558.
        const CRect& r = image(tag)->getViewSize();
        const CRect& origin = editor->container(container)->getViewSize();
        return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
    }

public:
    // These two public forwards exist for expectShown, a free function that cannot reach the
    // protected members as the test bodies can.
    TQImage* imageOf(int tag) const { return image(tag); }
    CRect localOf(int tag, int container) const { return local(tag, container); }

protected:
    // Sets the key bit that images 451 to 463 wait for, without sending a parameter. The band test
    // reaches the same bit through kCmdPanelSwitch instead.
    void setKeyBit1(bool on) { editor->setBit(1, on); }

    // Declared before the engine, so it is destroyed after it. The platform holds its address
    // between SetUp and TearDown.
    platform::runloop::ManualClock clock{100000};
    // The clock that was installed before this test, kept so that TearDown can put it back.
    platform::runloop::Clock* previous = nullptr;
    // Owns the engine. TearDown resets it explicitly, because it must go before the clock is
    // switched back.
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* editor = nullptr;
};

// Checks what construction alone produces: creation order, bitmap slots, visibility keys, alpha
// set-up and parents. No tick() runs here, so the values are those present straight after open().
TEST_F(EditorImages, TheTableIsBuiltInTagOrderWithItsSetUp) {
    std::vector<TQImage*> images;
    // Walking the frame's own control list, instead of looking up tags one by one, keeps the order
    // in which the controls were added, and the tag check below depends on that order.
    for (TQControl* c : editor->tqFrame->controls)
        if (c->getTag() >= kFirstTag && c->getTag() <= kLastTag)
            if (auto* i = dynamic_cast<TQImage*>(c))
                images.push_back(i);
    // Stops here on a wrong count, since the loop below derives the expected tag from the index.
    ASSERT_EQ(images.size(), 131u);
    float* zero = TQImage::getZeroFloat();
    // These five are the rows of the layout table whose draw-with-alpha flag is true.
    const std::set<int> alphaTags{335, 336, 435, 438, 445};
    // Twenty-four images, 337 to 348 and 390 to 401, hand their bitmap to the first constructor
    // slot, which leaves hoverBitmap null. For the others hoverBitmap and bitmap are the same.
    const std::set<int> firstSlot{337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348,
                                  390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401};
    for (size_t n = 0; n < images.size(); ++n) {
        TQImage* i = images[n];
        const int tag = static_cast<int>(i->getTag());
        SCOPED_TRACE(tag);
        // Index 0 must be tag 333 and index 130 tag 463, so a swapped, missing or doubled tag
        // shows up at the first place where the order breaks.
        EXPECT_EQ(tag, kFirstTag + static_cast<int>(n)) << "created in tag order";
        ASSERT_NE(i->bitmap, nullptr);
        EXPECT_EQ(i->hoverBitmap, firstSlot.count(tag) ? nullptr : i->bitmap) << "the slot the bitmap went into";
        EXPECT_FALSE(i->getMouseEnabled());
        EXPECT_EQ(i->visibilityMask, editor->visibleKeyMask);
        // Only the last thirteen images, 451 to 463, depend on key bit 1; the rest use bit 0.
        EXPECT_EQ(i->visibilityBit, tag >= 451 ? 1 : 0);
        EXPECT_EQ(i->alphaBlend, alphaTags.count(tag) == 1);
        // An unbound alpha source is a null pointer, unlike the position, size and source offsets,
        // whose unbound members point at the shared zero.
        EXPECT_EQ(i->alphaValue != nullptr, tag == 435 || tag == 438);
        // A pair is bound whole or not at all: the unbound member of a bound pair reads the shared zero.
        for (auto [a, b] : {std::pair{i->xValue, i->yValue}, std::pair{i->widthValue, i->heightValue},
                            std::pair{i->sourceXValue, i->sourceYValue}}) {
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            // Two equal pointers are accepted only if both are the shared zero, which is the case
            // of a wholly unbound pair. Equal pointers to a real cell would mean that one cell
            // drives both axes.
            EXPECT_FALSE(a == b && a != zero) << "two sources of one pair on one cell";
        }
    }
    EXPECT_EQ(*image(435)->alphaValue, 196.0f);
    EXPECT_EQ(*image(438)->alphaValue, 127.0f);

    // The parents: containers by the table, the frame for 450.
    const std::pair<int, int> parents[] = {{333, 4},  {336, 8},  {334, 9},  {352, 36},  {374, 51}, {380, 82},
                                           {431, 87}, {438, 91}, {446, 99}, {449, 104}, {463, 109}};
    // A sample over eleven containers. EveryRowIsPlacedLayeredAndBoundAsTheLayoutSays checks the
    // parent of every image.
    for (auto [tag, n] : parents)
        EXPECT_EQ(image(tag)->getParentView(), editor->container(n)) << tag;
    EXPECT_EQ(image(450)->getParentView(), editor->tqFrame);

    // Within container 36 each ring lies one layer below its icon.
    const auto& kids = editor->container(36)->children;
    // Gives the position of a tag in the container's child list. A smaller position lies further
    // down in the stack, so the comparisons below read as "is under".
    auto at = [&](int tag) {
        return std::find_if(kids.begin(), kids.end(), [&](auto* r) { return r->control->getTag() == tag; }) -
               kids.begin();
    };
    // Ring 358 is in layer 10 and icon 352 in layer 11. The ring has the higher tag and is created
    // later, so this order can come only from the layers and not from creation.
    EXPECT_LT(at(358), at(352));
    EXPECT_LT(at(352), at(359)) << "icon 3 (layer 11) under ring 4 (layer 12)";
    // The same rule for object 0: ring 355 in layer 4 lies under icon 349 in layer 5.
    EXPECT_LT(at(355), at(349));
}

namespace {

// Every row of the layout: its container (0: the frame), its rectangle there, the layer it is queued
// in, its bitmap and the constructor slot it goes into, the sources it follows (x, y, w, h: offsets
// and growth; sx, sy: source offsets; a: alpha), the draw-with-alpha flag and its visible key.
struct LayoutBitmap {
    // The key passed to editor->getBmp() to fetch the bitmap that the image should hold.
    int id;
    // Kept beside the id only so that a failed check can print a readable file name.
    const char* name;
    // The constructor is not explicit, so a table row can give a plain string. Being consteval, it
    // turns the name into an id while compiling, and a name that tqBitmapId cannot evaluate as a
    // constant stops the build.
    consteval LayoutBitmap(const char* file) : id(tqBitmapId(file)), name(file) {}
};
// The test reads the slot back from hoverBitmap: k1st leaves it null, k2nd makes it equal to the
// bitmap.
enum LayoutSlot { k1st, k2nd };
struct LayoutRow {
    int tag, container;
    // The resting rectangle before any cell is added. Rows with equal left and right, or equal top
    // and bottom, start with no area and appear only when their w or h cell grows; row 349, for
    // instance, is 258 to 258 wide.
    CRect rect;
    // Layers order siblings in one container. Several siblings may share a layer, as 381 to 389
    // share layer 0.
    int layer;
    LayoutBitmap bitmap;
    LayoutSlot slot;
    // Names are separated by single spaces, because the test finds each one by searching for it
    // with a space on both sides.
    const char* follows;
    bool drawAlpha;
    // The expected visibilityBit: 1 for rows 451 to 463 and 0 for the others.
    int key;
};
// clang-format off
const LayoutRow kLayoutRows[] = {
    {333, 4, {1872, 498, 1906, 532}, 8, "BTN Main Dynamic.png", k2nd, "sx sy", false, 0},
    {334, 9, {130, 630, 196, 680}, 2, "BTN Flight MIDI.png", k2nd, "sy", false, 0},
    {335, 9, {0, 0, 1772, 1058}, 0, "BG Flight.png", k2nd, "", true, 0},
    {336, 8, {32, 360, 98, 426}, 11, "BTN Page Flight.png", k2nd, "sy", true, 0},
    {337, 8, {16, 464, 66, 514}, 2, "BTN Orb Density.png", k1st, "sy", false, 0},
    {338, 8, {16, 512, 66, 562}, 2, "BTN Orb Mode.png", k1st, "sy", false, 0},
    {339, 8, {16, 560, 66, 610}, 2, "BTN Orb Size.png", k1st, "sy", false, 0},
    {340, 8, {16, 608, 66, 658}, 2, "BTN Orb Direction.png", k1st, "sy", false, 0},
    {341, 8, {16, 656, 66, 706}, 2, "BTN Orb Position.png", k1st, "sy", false, 0},
    {342, 8, {16, 704, 66, 754}, 2, "BTN Orb Jitter.png", k1st, "sy", false, 0},
    {343, 8, {16, 752, 66, 802}, 2, "BTN Orb Pitch.png", k1st, "sy", false, 0},
    {344, 8, {16, 800, 66, 850}, 2, "BTN Orb Mod Rate.png", k1st, "sy", false, 0},
    {345, 8, {16, 848, 66, 898}, 2, "BTN Orb Filter.png", k1st, "sy", false, 0},
    {346, 8, {16, 896, 66, 946}, 2, "BTN Orb Pan.png", k1st, "sy", false, 0},
    {347, 8, {16, 944, 66, 994}, 2, "BTN Orb Reverb.png", k1st, "sy", false, 0},
    {348, 8, {16, 1002, 66, 1052}, 2, "BTN Orb Delay.png", k1st, "sy", false, 0},
    {349, 36, {258, 34, 258, 84}, 5, "ICO Density@2x.png", k2nd, "x y w", false, 0},
    {350, 36, {258, 34, 258, 84}, 7, "ICO Mode@2x.png", k2nd, "x y w", false, 0},
    {351, 36, {258, 34, 258, 84}, 9, "ICO Size@2x.png", k2nd, "x y w", false, 0},
    {352, 36, {258, 34, 258, 84}, 11, "ICO Direction@2x.png", k2nd, "x y w", false, 0},
    {353, 36, {258, 34, 258, 84}, 13, "ICO Position@2x.png", k2nd, "x y w", false, 0},
    {354, 36, {258, 34, 258, 84}, 15, "ICO Jitter@2x.png", k2nd, "x y w", false, 0},
    {355, 36, {226, 2, 226, 116}, 4, "KNB Grains All@2x.png", k2nd, "x y w sy", false, 0},
    {356, 36, {226, 2, 226, 116}, 6, "KNB Grains All@2x.png", k2nd, "x y w sy", false, 0},
    {357, 36, {226, 2, 226, 116}, 8, "KNB Grains@2x.png", k2nd, "x y w sy", false, 0},
    {358, 36, {226, 2, 226, 116}, 10, "KNB Grains@2x.png", k2nd, "x y w sy", false, 0},
    {359, 36, {226, 2, 226, 116}, 12, "KNB Grains@2x.png", k2nd, "x y w sy", false, 0},
    {360, 36, {226, 2, 226, 116}, 14, "KNB Grains@2x.png", k2nd, "x y w sy", false, 0},
    {361, 36, {226, 2, 226, 116}, 16, "KNB Grains@2x.png", k2nd, "x y w sy", false, 0},
    {362, 36, {226, 2, 226, 116}, 18, "KNB Mod@2x.png", k2nd, "x y w sy", false, 0},
    {363, 36, {226, 2, 226, 116}, 20, "KNB Filter Pan@2x.png", k2nd, "x y w sy", false, 0},
    {364, 36, {226, 2, 226, 116}, 22, "KNB Filter Pan@2x.png", k2nd, "x y w sy", false, 0},
    {365, 36, {226, 2, 226, 116}, 24, "KNB FX@2x.png", k2nd, "x y w sy", false, 0},
    {366, 36, {226, 2, 226, 116}, 26, "KNB FX@2x.png", k2nd, "x y w sy", false, 0},
    {367, 36, {258, 34, 258, 84}, 17, "ICO Pitch@2x.png", k2nd, "x y w", false, 0},
    {368, 36, {258, 34, 258, 84}, 19, "ICO Mod Rate@2x.png", k2nd, "x y w", false, 0},
    {369, 36, {258, 34, 258, 84}, 21, "ICO Filter@2x.png", k2nd, "x y w", false, 0},
    {370, 36, {258, 34, 258, 84}, 23, "ICO Pan@2x.png", k2nd, "x y w", false, 0},
    {371, 36, {258, 34, 258, 84}, 25, "ICO Reverb@2x.png", k2nd, "x y w", false, 0},
    {372, 36, {258, 34, 258, 84}, 27, "ICO Delay@2x.png", k2nd, "x y w", false, 0},
    {373, 8, {1792, 848, 1986, 1042}, 3, "Orb Speed Frame.png", k2nd, "", false, 0},
    {374, 51, {728, 408, 728, 727}, 2, "overtMod.bmp", k2nd, "w", false, 0},
    {375, 79, {456, 380, 506, 430}, 2, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {376, 79, {776, 380, 826, 430}, 2, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {377, 79, {1096, 380, 1146, 430}, 2, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {378, 80, {696, 1104, 746, 1154}, 1, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {379, 80, {24, 1016, 74, 1066}, 1, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {380, 82, {360, 1016, 410, 1066}, 2, "BTN Trigger Select@2x.png", k2nd, "sx sy", false, 0},
    {381, 80, {816, 1296, 850, 1296}, 0, "BTN Clock Trig Seq.png", k2nd, "h sy", false, 0},
    {382, 80, {816, 1296, 850, 1296}, 0, "BTN Clock Transient.png", k2nd, "h sy", false, 0},
    {383, 80, {816, 1296, 850, 1296}, 0, "BTN Clock MIDI.png", k2nd, "h sy", false, 0},
    {384, 80, {816, 1296, 850, 1296}, 0, "BTN Clock Rec Trig.png", k2nd, "h sy", false, 0},
    {385, 80, {1096, 1200, 1130, 1200}, 0, "BTN Clock Freerun.png", k2nd, "h sy", false, 0},
    {386, 80, {1096, 1200, 1130, 1200}, 0, "BTN Clock Trig Seq.png", k2nd, "h sy", false, 0},
    {387, 80, {1096, 1200, 1130, 1200}, 0, "BTN Clock Transient.png", k2nd, "h sy", false, 0},
    {388, 80, {1096, 1200, 1130, 1200}, 0, "BTN Clock MIDI.png", k2nd, "h sy", false, 0},
    {389, 80, {1096, 1200, 1130, 1200}, 0, "BTN Clock Rec Trig.png", k2nd, "h sy", false, 0},
    {390, 83, {288, 392, 338, 442}, 5, "ICO Density.png", k1st, "", false, 0},
    {391, 83, {384, 488, 434, 538}, 5, "ICO Mode.png", k1st, "", false, 0},
    {392, 83, {560, 392, 610, 442}, 5, "ICO Size.png", k1st, "", false, 0},
    {393, 83, {944, 392, 994, 442}, 5, "ICO Pitch.png", k1st, "", false, 0},
    {394, 83, {752, 392, 802, 442}, 5, "ICO Position.png", k1st, "", false, 0},
    {395, 83, {848, 488, 898, 538}, 5, "ICO Jitter.png", k1st, "", false, 0},
    {396, 83, {656, 488, 706, 538}, 5, "ICO Direction.png", k1st, "", false, 0},
    {397, 83, {1120, 392, 1170, 442}, 5, "ICO Mod Rate.png", k1st, "", false, 0},
    {398, 83, {1568, 392, 1618, 442}, 5, "ICO Filter.png", k1st, "", false, 0},
    {399, 83, {1296, 392, 1346, 442}, 5, "ICO Filter.png", k1st, "", false, 0},
    {400, 83, {1664, 488, 1714, 538}, 5, "ICO Delay.png", k1st, "", false, 0},
    {401, 83, {1392, 488, 1442, 538}, 5, "ICO Pan.png", k1st, "", false, 0},
    {402, 83, {1400, 420, 1434, 454}, 2, "BTN Filter Radio.png", k2nd, "sy", false, 0},
    {403, 83, {1400, 388, 1434, 422}, 2, "BTN Filter Radio.png", k2nd, "sy", false, 0},
    {404, 83, {1400, 356, 1434, 390}, 2, "BTN Filter Radio.png", k2nd, "sy", false, 0},
    {405, 85, {715, 355, 715, 461}, 2, "KNB Pos Off.bmp", k2nd, "w", false, 0},
    {406, 85, {715, 355, 715, 461}, 2, "KNB Cover Orb.bmp", k2nd, "w", false, 0},
    {407, 87, {256, 360, 370, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {408, 87, {256, 360, 370, 474}, 1, "IND Anim KNB Grains All@2x.png", k2nd, "sy", false, 0},
    {409, 87, {352, 456, 466, 570}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {410, 87, {352, 456, 466, 570}, 1, "IND Anim KNB Grains All@2x.png", k2nd, "sy", false, 0},
    {411, 87, {528, 360, 642, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {412, 87, {528, 360, 642, 474}, 1, "IND Anim KNB Grains@2x.png", k2nd, "sy", false, 0},
    {413, 87, {624, 456, 738, 570}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {414, 87, {624, 456, 738, 570}, 1, "IND Anim KNB Grains@2x.png", k2nd, "sy", false, 0},
    {415, 87, {720, 360, 834, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {416, 87, {720, 360, 834, 474}, 1, "IND Anim KNB Grains@2x.png", k2nd, "sy", false, 0},
    {417, 87, {816, 456, 930, 570}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {418, 87, {816, 456, 930, 570}, 1, "IND Anim KNB Grains@2x.png", k2nd, "sy", false, 0},
    {419, 87, {912, 360, 1026, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {420, 87, {912, 360, 1026, 474}, 1, "IND Anim KNB Grains@2x.png", k2nd, "sy", false, 0},
    {421, 87, {1088, 360, 1202, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {422, 87, {1088, 360, 1202, 474}, 1, "IND Anim KNB Mod@2x.png", k2nd, "sy", false, 0},
    {423, 87, {1264, 360, 1378, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {424, 87, {1264, 360, 1378, 474}, 1, "IND Anim KNB Filter Pan@2x.png", k2nd, "sy", false, 0},
    {425, 87, {1360, 456, 1474, 570}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {426, 87, {1360, 456, 1474, 570}, 1, "IND Anim KNB Filter Pan@2x.png", k2nd, "sy", false, 0},
    {427, 87, {1536, 360, 1650, 474}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {428, 87, {1536, 360, 1650, 474}, 1, "IND Anim KNB FX@2x.png", k2nd, "sy", false, 0},
    {429, 87, {1632, 456, 1746, 570}, 2, "IND Anim KNB Mask@2x.png", k2nd, "sx sy", false, 0},
    {430, 87, {1632, 456, 1746, 570}, 1, "IND Anim KNB FX@2x.png", k2nd, "sy", false, 0},
    {431, 87, {232, 304, 1770, 304}, 0, "BG Orbiter Main.png", k2nd, "h", false, 0},
    {432, 88, {426, 786, 482, 1044}, 4, "FDR Seq Loop Step.png", k2nd, "x", false, 0},
    {433, 88, {137, 720, 1855, 1190}, 0, "BG Sequencer.png", k2nd, "", false, 0},
    {434, 89, {426, 1090, 482, 1156}, 4, "FDR Seq Loop Length.png", k2nd, "x", false, 0},
    {435, 89, {344, 1118, 344, 1158}, 2, "OVR Seq Count.bmp", k2nd, "x w sy a", true, 0},
    {436, 89, {172, 754, 206, 754}, 2, "BTN Clock Clock.png", k2nd, "h sy", false, 0},
    {437, 89, {172, 754, 206, 754}, 2, "BTN Clock Transient.png", k2nd, "h sy", false, 0},
    {438, 91, {12, 451, 210, 547}, 7, "OVR KNB.bmp", k2nd, "h sy a", true, 0},
    {439, 93, {24, 488, 74, 538}, 0, "FDR Mod Warp.png", k2nd, "x", false, 0},
    {440, 94, {960, 608, 1042, 608}, 0, "BTN Orb Open Main.png", k2nd, "h", false, 0},
    {441, 94, {960, 608, 1042, 608}, 0, "BTN Orb Close Main.png", k2nd, "h", false, 0},
    {442, 95, {960, 534, 1042, 534}, 5, "BTN Orb Open Modulators.png", k2nd, "h", false, 0},
    {443, 95, {960, 534, 1042, 534}, 5, "BTN Orb Close Modulators.png", k2nd, "h", false, 0},
    {444, 96, {32, 120, 74, 170}, 3, "Trigger Detector Select.png", k2nd, "x h", false, 0},
    {445, 97, {1802, 123, 1916, 123}, 8, "OVR Rec.bmp", k2nd, "h sy", true, 0},
    {446, 99, {0, 932, 2002, 932}, 0, "BG Orbiter Lower.png", k2nd, "h", false, 0},
    {447, 104, {1760, 128, 1794, 128}, 0, "BTN Clock Clock.png", k2nd, "h sy", false, 0},
    {448, 104, {1760, 128, 1794, 128}, 0, "BTN Clock Transient.png", k2nd, "h sy", false, 0},
    {449, 104, {1760, 128, 1794, 128}, 0, "BTN Clock MIDI.png", k2nd, "h sy", false, 0},
    {450, 0, {0, 0, 2002, 304}, 6, "background.bmp", k2nd, "", false, 0},
    {451, 109, {22, 424, 414, 554}, 2, "Grain@2x.png", k2nd, "x w", false, 1},
    {452, 109, {23, 424, 23, 554}, 2, "Grain@2x.png", k2nd, "w sx", false, 1},
    {453, 109, {592, 414, 738, 560}, 3, "Wheel Front@2x.png", k2nd, "sy", false, 1},
    {454, 109, {336, 416, 562, 546}, 6, "Reel@2x.png", k2nd, "sy", false, 1},
    {455, 109, {850, 436, 972, 558}, 4, "Wheel Rear@2x.png", k2nd, "sy", false, 1},
    {456, 109, {406, 424, 798, 554}, 2, "Grain Cut@2x.png", k2nd, "x w", false, 1},
    {457, 109, {407, 424, 407, 554}, 2, "Grain Cut@2x.png", k2nd, "w sx", false, 1},
    {458, 109, {790, 424, 1182, 554}, 2, "Grain Cut@2x.png", k2nd, "x w", false, 1},
    {459, 109, {791, 424, 791, 554}, 2, "Grain Cut@2x.png", k2nd, "w sx", false, 1},
    {460, 109, {1174, 424, 1566, 554}, 2, "Grain Cut@2x.png", k2nd, "x w", false, 1},
    {461, 109, {1175, 424, 1175, 554}, 2, "Grain Cut@2x.png", k2nd, "w sx", false, 1},
    {462, 109, {1558, 424, 1950, 554}, 2, "Grain Cut@2x.png", k2nd, "x w", false, 1},
    {463, 109, {1559, 424, 1559, 554}, 2, "Grain Cut@2x.png", k2nd, "w sx", false, 1},
};
// clang-format on

}  // namespace

// Takes each row of the table and checks the image with that tag against it: parent, resting
// place, layer, bitmap, slot, bindings and key. A second pass checks that the children of each
// container are stacked by layer.
TEST_F(EditorImages, EveryRowIsPlacedLayeredAndBoundAsTheLayoutSays) {
    // Guards the table itself: with a row missing, the loop would simply skip that image.
    ASSERT_EQ(std::size(kLayoutRows), 131u);
    const float* zero = TQImage::getZeroFloat();
    for (const LayoutRow& row : kLayoutRows) {
        SCOPED_TRACE(row.tag);
        TQImage* i = image(row.tag);
        ASSERT_NE(i, nullptr);
        // Container number 0 stands for the frame, which container() is not asked for. Both arms
        // are cast to CView* because the conditional operator needs one common type.
        VSTGUI::CView* parent = row.container == 0 ? static_cast<VSTGUI::CView*>(editor->tqFrame)
                                                   : static_cast<VSTGUI::CView*>(editor->container(row.container));
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(i->getParentView(), parent);
        const CRect& origin = parent->getViewSize();
        // Uses baseRect and not the view size, because bound cells may already have moved or
        // stretched what is shown, while the table describes the place before any offset.
        const CRect& base = i->baseRect;
        EXPECT_EQ(
            CRect(base.left - origin.left, base.top - origin.top, base.right - origin.left, base.bottom - origin.top),
            row.rect);
        // Must hold before the next line, since at() throws when the image has no layer entry.
        ASSERT_EQ(editor->viewLayers.count(i), 1u);
        EXPECT_EQ(editor->viewLayers.at(i), row.layer);
        EXPECT_EQ(i->bitmap, editor->getBmp(row.bitmap.id)) << row.bitmap.name;
        EXPECT_EQ(i->hoverBitmap, row.slot == k1st ? nullptr : i->bitmap) << row.bitmap.name;
        // The added spaces let the first and last names match too, and keep x apart from sx: in "
        // sx sy " the search for " x " finds nothing and the one for " sx " succeeds.
        const std::string follows = std::string(" ") + row.follows + " ";
        const std::pair<const char*, const float*> sources[] = {
            {"x", i->xValue},      {"y", i->yValue},        {"w", i->widthValue},
            {"h", i->heightValue}, {"sx", i->sourceXValue}, {"sy", i->sourceYValue},
        };
        // Works in both directions: a source named in the row must have a cell of its own, and one
        // not named must be the shared zero. Addresses are compared, not values, so a bound cell
        // that happens to hold 0 still counts as bound.
        for (const auto& [name, cell] : sources)
            EXPECT_EQ(cell != zero, follows.find(std::string(" ") + name + " ") != std::string::npos) << name;
        // Alpha is tested against null instead of the shared zero, because that is how an image
        // without an alpha source is marked.
        EXPECT_EQ(i->alphaValue != nullptr, follows.find(" a ") != std::string::npos);
        EXPECT_EQ(i->alphaBlend, row.drawAlpha);
        EXPECT_EQ(i->visibilityBit, row.key);
    }
    // The layers stack: in every container a child of a lower layer lies below one of a higher layer.
    for (const LayoutRow& row : kLayoutRows) {
        // Row 450 sits directly in the frame, so it has no container whose children could be
        // walked.
        if (row.container == 0)
            continue;
        SCOPED_TRACE(row.container);
        // Starts below the lowest layer, 0, so that the first child with a layer passes whatever
        // its layer is.
        int previous = -1;
        for (const TQCtrlPos* child : editor->container(row.container)->children) {
            const auto layer = editor->viewLayers.find(child->control);
            // Children without a layer entry take no part; the comparison goes on from the last
            // child that had one.
            if (layer == editor->viewLayers.end())
                continue;
            // Equal layers are allowed, so this asks only that the layer never falls from one
            // child to the next.
            EXPECT_LE(previous, layer->second) << child->control->getTag();
            previous = layer->second;
        }
    }
}

TEST_F(EditorImages, UnboundImagesKeepTheirPlaceAndShowTheBitmapFromTheCorner) {
    // A sample of the rows whose follows text is empty, with their layout rectangles repeated as
    // the expected result.
    struct Still {
        int tag, container;
        CRect rect;
    };
    // clang-format off
    const Still stills[] = {
        {335, 9, {0, 0, 1772, 1058}},       {373, 8, {1792, 848, 1986, 1042}},
        {390, 83, {288, 392, 338, 442}},    {401, 83, {1392, 488, 1442, 538}},
        {433, 88, {137, 720, 1855, 1190}},
    };
    // clang-format on
    // Engine changes that move other images leave these alone.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    // Mod Warp drives image 438 and the page switch drives images such as 431 and 439, so the
    // refreshes below have real changes to pass on while the still images must not react.
    engine->setParameter(kParamModWarp, 1.0f);
    for (int n = 0; n < 5; ++n)
        tick();
    for (const Still& s : stills) {
        SCOPED_TRACE(s.tag);
        TQImage* i = image(s.tag);
        EXPECT_EQ(local(s.tag, s.container), s.rect);
        EXPECT_EQ(i->sourceX, 0);
        EXPECT_EQ(i->sourceY, 0);
        // The layer image carries a bitmap and an offset of its own, so it is checked as well as
        // sourceX and sourceY.
        const VSTGUI::CLayerImage shown = i->getLayerImage();
        EXPECT_EQ(shown.bitmap, i->bitmap);
        EXPECT_EQ(shown.offset.x, 0);
        EXPECT_EQ(shown.offset.y, 0);
    }
    // Image 450 hangs in the frame and has no container number, so its view rectangle is compared
    // directly instead of through local().
    EXPECT_EQ(image(450)->getViewSize(), CRect(0, 0, 2002, 304));
    EXPECT_EQ(image(450)->getLayerImage().offset.y, 0);
}

// What one image shows after the engine changed: its rectangle in its container and the
// bitmap pixel at its top-left.
struct Shown {
    int tag, container;
    CRect rect;
    // Offsets into the bitmap, in pixels. Sheets with several pictures are stepped by whole
    // picture heights, such as 34 for the clock faces and 50 for the trigger buttons.
    int64_t sourceX, sourceY;
};

// Declared ahead of the tests that call it; the definition closes the file. It takes the fixture
// as an argument because it is not a member of it.
void expectShown(const EditorImages& t, const Shown& s);

// Parameter handling and the audio process write these cells; the refresh passes them on.
TEST_F(EditorImages, ParameterCellsSizeAndFrameTheirImages) {
    struct Case {
        const char* what;
        // Sent in the order listed, so a case can switch to a page or open a panel first and then
        // set the value it is about.
        std::vector<std::pair<int, float>> parameters;
        bool block;  // an audio block runs after the parameters
        std::vector<Shown> shown;
    };
    // The cases share one engine and build on each other, so their order matters. "MIDI slicing
    // without" clears only the slice position and relies on slicing still being on; "detector
    // auto" still expects the marker at band 3, which is 32 + 3 x 40 = 152. Growth may also be
    // negative: with Mod Warp on, image 438 loses its 96 pixels of height, from 547 up to 451, and
    // the detector marker loses its 50.
    const Case cases[] = {
        {"envelope clock 2",
         {{kParamEnvTrigger, 2.0f}},
         false,
         {{381, 80, {816, 1296, 850, 1296}, 0, 0},
          {382, 80, {816, 1296, 850, 1296}, 0, 0},
          {383, 80, {816, 1296, 850, 1330}, 0, 0},
          {384, 80, {816, 1296, 850, 1296}, 0, 0}}},
        {"LFO clock 4",
         {{kParamLfoTrigger, 4.0f}},
         false,
         {{385, 80, {1096, 1200, 1130, 1200}, 0, 0}, {389, 80, {1096, 1200, 1130, 1234}, 0, 0}}},
        {"record trigger mode 2: third clock face and the record overlay",
         {{kParamRecTriggerMode, 1.0f}},
         false,
         {{447, 104, {1760, 128, 1794, 128}, 0, 34},
          {449, 104, {1760, 128, 1794, 162}, 0, 34},
          {445, 97, {1802, 123, 1916, 173}, 0, 96}}},
        {"record trigger mode 0",
         {{kParamRecTriggerMode, 0.0f}},
         false,
         {{447, 104, {1760, 128, 1794, 162}, 0, 34},
          {449, 104, {1760, 128, 1794, 128}, 0, 34},
          {445, 97, {1802, 123, 1916, 123}, 0, 96}}},
        {"filter assign 0 lights the third radio image",
         {{kParamAssignTarget, 0.0f}},
         false,
         {{402, 83, {1400, 420, 1434, 454}, 0, 0}, {404, 83, {1400, 356, 1434, 390}, 0, 34}}},
        {"filter assign 2 lights the first",
         {{kParamAssignTarget, 2.0f}},
         false,
         {{402, 83, {1400, 420, 1434, 454}, 0, 34}, {404, 83, {1400, 356, 1434, 390}, 0, 0}}},
        {"detector band 3, manual",
         {{kParamBandSelect, 0.4f}, {kParamTrDetAutoMode, 0.0f}},
         false,
         {{444, 96, {152, 120, 194, 170}, 0, 0}}},
        {"detector auto hides the marker",
         {{kParamTrDetAutoMode, 1.0f}},
         false,
         {{444, 96, {152, 120, 194, 120}, 0, 0}}},
        {"Mod Warp on: the overlay covers nothing",
         {{kParamModWarp, 1.0f}},
         false,
         {{438, 91, {12, 451, 210, 451}, 0, 0}}},
        {"Mod Warp off on the Modulation page", {{kParamModWarp, 0.0f}}, false, {{438, 91, {12, 451, 210, 547}, 0, 0}}},
        {"MIDI slicing with slice positions",
         {{kParamMidiSlice, 1.0f}, {kParamSlicePosition, 1.0f}},
         false,
         {{374, 51, {728, 408, 826, 727}, 0, 0}}},
        {"MIDI slicing without", {{kParamSlicePosition, 0.0f}}, false, {{374, 51, {728, 408, 728, 727}, 0, 0}}},
        {"dry/wet trigger source 2", {{kParamDWEnvTrgSource, 1.0f}}, false, {{333, 4, {1872, 498, 1906, 532}, 0, 68}}},
        {"trigger buttons",
         {{kParamHostClkDivButton1, 1.0f},
          {kParamHostClkDivButton2, 0.0f},
          {kParamHostClkDivButton3, 1.0f},
          {kParamRandomizeClockButton, 1.0f},
          {kParamTrigSeqClockButton, 0.0f}},
         false,
         {{375, 79, {456, 380, 506, 430}, 0, 50},
          {376, 79, {776, 380, 826, 430}, 0, 0},
          {377, 79, {1096, 380, 1146, 430}, 0, 50},
          {378, 80, {696, 1104, 746, 1154}, 0, 50},
          {379, 80, {24, 1016, 74, 1066}, 0, 0}}},
        {"MIDI flight off, the flight view shown on the Orbiter page",
         {{kParamHarvesterOn, 1.0f}, {kParamFlightButtonC, 1.0f}, {kParamMidiRead, 0.0f}},
         false,
         {{334, 9, {130, 630, 196, 680}, 0, 0}}},
        {"MIDI flight on", {{kParamMidiRead, 1.0f}}, false, {{334, 9, {130, 630, 196, 680}, 0, 50}}},
        {"sequencer clock toggled (its panel open)",
         {{kParamSeqPanelOpen, 1.0f}, {kParamSeqFollowToggle2, 1.0f}},
         true,
         {{380, 82, {360, 1016, 410, 1066}, 0, 50},
          {436, 89, {172, 754, 206, 754}, 0, 0},
          {437, 89, {172, 754, 206, 788}, 0, 0}}},
    };
    // Hidden images do not follow their cells: the Modulation page and the random-assign panel
    // (opened as its mouse area does) show the first cases' images; later cases open their own.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    engine->commands.randomAssignToggle.cell = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All parameters go in before the optional audio block and the refresh, so both work on
        // the complete set of values.
        for (auto [id, value] : c.parameters)
            engine->setParameter(id, value);
        // Needed by the sequencer clock case, the only one that sets the flag; the others reach
        // their images by parameter handling and the refresh alone.
        if (c.block)
            engine->fakeEngineRun();
        // One refresh per case, after the block, so that it sees whatever the parameters and the
        // block have written.
        tick();
        for (const Shown& s : c.shown)
            expectShown(*this, s);
    }
}

// Each trigger button's lamp follows its own clock's pulse: the host-clock dividers 1 to 3 light
// 375 to 377, the randomise clock 378 and the trigger-sequencer clock 379, each alone.
TEST_F(EditorImages, EachTriggerLampFollowsItsOwnClock) {
    const struct {
        // Index into engine->clocks.units, whose pulse value the lamp is expected to follow.
        int clock;
        // Tag of the one image that should be lit for this clock.
        int lit;
    } cases[] = {
        {TQClockState::kDivider1, 375},  {TQClockState::kDivider2, 376}, {TQClockState::kDivider3, 377},
        {TQClockState::kRandomize, 378}, {TQClockState::kTrigSeq, 379},
    };
    // The images show on the Modulation page with the random-assign panel open.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    engine->commands.randomAssignToggle.cell = 1.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lit);
        // Writes all five pulses each time, which also clears the lamp lit by the previous case.
        // Exactly one is 1 when the refresh runs.
        for (const auto& other : cases)
            engine->clocks.units[other.clock].pulse = other.clock == c.clock ? 1.0f : 0.0f;
        tick();
        // Looks at all five images, so a lamp wired to a neighbour's clock fails twice: once for
        // the image wrongly lit and once for the one left dark. Lit means the picture one button
        // width, 50 pixels, to the right in the sheet; the button's own state selects the row
        // through sourceY.
        for (int tag = 375; tag <= 379; ++tag)
            EXPECT_EQ(image(tag)->sourceX, tag == c.lit ? 50 : 0) << tag;
    }
}

// The page selector and the panel flags reach the rows, heights and positions through the refresh.
TEST_F(EditorImages, PageAndPanelsMoveTheirImages) {
    // Page 1 is the Orbiter page and page 0 the Modulation page. Going from 1 to 0 also proves
    // that the images return to their resting places.
    for (float page : {1.0f, 0.0f}) {
        SCOPED_TRACE(page);
        // The pages have a parameter each, and both are pressed with 1; the choice lies in which
        // parameter is sent, not in its value.
        engine->setParameter(page != 0.0f ? kParamHarvesterOn : kParamHarvesterOff, 1.0f);
        tick();
        // As a factor of 0 or 1, it switches the page-dependent part of each expected number on or
        // off. On page 1 image 439 starts at 24 + 128 = 152 and image 431 ends at 304 + 318 = 622;
        // on page 0 both have their layout rectangles.
        const int m = static_cast<int>(page);
        expectShown(*this, {438, 91, {12, 451, 210, 547}, 0, 144 * m});
        expectShown(*this, {439, 93, CRect(24 + 128 * m, 488, 74 + 128 * m, 538), 0, 0});
        expectShown(*this, {407, 87, {256, 360, 370, 474}, 114 * m, 0});
        expectShown(*this, {431, 87, CRect(232, 304, 1770, 304 + 318 * m), 0, 0});
    }
    // The Orbiter page's panel tabs: the grain panel's (mouse area 520) and the modulators'
    // (button 280), each showing its open face while its panel is closed.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    for (float open : {0.0f, 1.0f}) {
        SCOPED_TRACE(open);
        // The two panel flags are written straight into engine state and change together, so both
        // pairs of tab images are checked in one pass.
        engine->commands.panelBToggle.cell = open;
        engine->state.modMatrix.modPageState.data[0] = open;
        tick();
        // In each pair exactly one image has height. With the panels closed, 440 ends at 608 + 26
        // = 634 and 441 is flat; with them open, the two swap.
        const int o = static_cast<int>(open);
        expectShown(*this, {440, 94, CRect(960, 608, 1042, 608 + 26 * (1 - o)), 0, 0});
        expectShown(*this, {441, 94, CRect(960, 608, 1042, 608 + 26 * o), 0, 0});
        expectShown(*this, {442, 95, CRect(960, 534, 1042, 534 + 26 * (1 - o)), 0, 0});
        expectShown(*this, {443, 95, CRect(960, 534, 1042, 534 + 26 * o), 0, 0});
    }
    // Runs after the loop, so both panels are still open, and in that state image 446 has grown by
    // 430 pixels, from 932 to 1362.
    expectShown(*this, {446, 99, {0, 932, 2002, 1362}, 0, 0});
}

// The cells the refresh computes from engine state are written here by hand and the images
// updated without a refresh: each image follows the cell of its row.
TEST_F(EditorImages, OrbitObjectIconAndRingFollowTheirObject) {
    TQUniClientGuiState& g = engine->state.gui;
    // Updates only the two images of object 3. A tick() would let the refresh compute the cells
    // again and replace the values written here.
    auto update = [&] {
        for (int tag : {352, 358})
            image(tag)->update(nullptr);
    };
    // Index 3 belongs to icon 352 and ring 358, the fourth of each run of six. The same offsets
    // move both: the icon goes to 258 + 300 = 558 and 34 + 400 = 434, the ring to 226 + 300 = 526
    // and 2 + 400 = 402. Neither has any width yet.
    g.moonImageX[3] = 300.0f;
    g.moonImageY[3] = 400.0f;
    update();
    expectShown(*this, {352, 36, {558, 434, 558, 484}, 0, 0});
    expectShown(*this, {358, 36, {526, 402, 526, 516}, 0, 0});

    // Icon and ring share their position cells but not their width: 50 takes the icon from 558 to
    // 608, and 114 takes the ring from 526 to 640.
    g.moonImageWidth[3] = 50.0f;
    g.moonImageWidthWide[3] = 114.0f;
    // A ring picture is 114 pixels high, so this row offset selects the picture with index 64 in
    // the sheet.
    engine->orbiter.proximityFramesCopy[3] = 114.0f * 64.0f;
    update();
    expectShown(*this, {352, 36, {558, 434, 608, 484}, 0, 0});
    expectShown(*this, {358, 36, {526, 402, 640, 516}, 0, 114 * 64});
    // Another object's cells leave them alone.
    g.moonImageX[4] = 10.0f;
    // Width 0 would hide the icon if it read its neighbour's cell instead of its own.
    g.moonImageWidth[2] = 0.0f;
    update();
    expectShown(*this, {352, 36, {558, 434, 608, 484}, 0, 0});
}

TEST_F(EditorImages, OffsetsAndGrowthsTruncateTheirSums) {
    TQUniClientGuiState& g = engine->state.gui;
    TQImage* overlay = image(435);
    // Image 435 rests at 344 with no width. The offset is cut to whole pixels before the edge is
    // added: -0.5 becomes 0 and leaves 344, whereas cutting 343.5 afterwards would give 343. For
    // the right edge, offset and width are added first, so 10.7 + 0.6 gives 11 and the edge 355.
    struct Case {
        float x, width;
        int left, right;  // the edges in container 89
    } const cases[] = {
        {10.7f, 0.6f, 354, 355},       // right: trunc(11.3), not trunc(10.7) + trunc(0.6)
        {-0.5f, 0.0f, 344, 344},       // toward zero: nothing moves
        {352.0f, 1056.0f, 696, 1752},  // loop length 3: 88 x 4 right, 88 x 12 wide
        {1408.0f, 0.0f, 1752, 1752},   // loop length 15: nothing shown
    };
    for (const Case& c : cases) {
        g.endBarCRestX = c.x;
        g.endBarCRestWidth = c.width;
        // Updated directly, so that the fractional values written above are used as they are.
        overlay->update(nullptr);
        expectShown(*this, {435, 89, CRect(c.left, 1118, c.right, 1158), 0, 2});
    }
    // A source row truncates too.
    engine->state.imageCells.recordOverlayRow = 49.9f;
    // The cell holds 49.9, and both the image and its layer must show row 49, not the nearest row,
    // 50.
    image(445)->update(nullptr);
    EXPECT_EQ(image(445)->sourceY, 49);
    EXPECT_EQ(image(445)->getLayerImage().offset.y, 49);
}

// Sets the sprite cells while the About images are hidden, checks that they keep their resting
// state through a refresh, then shows them and checks that one update applies the waiting values.
TEST_F(EditorImages, AboutImagesStayHiddenAndFrozenUntilKeyBitOne) {
    TQUniClientGuiState& g = engine->state.gui;
    g.spriteFrame = 100.0f;
    // Each growth cell is the negative of the offset, so an image that moves right by 100 also
    // gets 100 narrower and its right edge stays where it was.
    for (float& cut : g.spriteFrameNegated)
        cut = -100.0f;
    // With the band scrolled by 100, this is the picture column for the wrapped piece: 385 - 100 =
    // 285.
    g.grainWrapX = 285.0f;
    g.wheelFrontRow = 146.0f;
    // A refresh runs with the values in place; the checks after the images are shown rely on it
    // leaving these cells as written.
    tick();
    for (int tag = 451; tag <= 463; ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(image(tag)->isVisible());
    }
    // The cells are not zero by now, yet the rectangles and source offsets are still those of the
    // layout table.
    expectShown(*this, {451, 109, {22, 424, 414, 554}, 0, 0});
    expectShown(*this, {452, 109, {23, 424, 23, 554}, 0, 0});
    expectShown(*this, {453, 109, {592, 414, 738, 560}, 0, 0});

    // Shown, they catch up at the next update.
    setKeyBit1(true);
    // Updates the images without another refresh, so they take up the very values set at the
    // start.
    for (int tag = 451; tag <= 463; ++tag)
        image(tag)->update(nullptr);
    EXPECT_TRUE(image(451)->isVisible());
    // Left is 22 + 100 = 122, and right is 414 + 100 - 100 = 414. Image 452 fills the freed space
    // from 23 to 123, and wheel 453 moves down one picture of 146 rows.
    expectShown(*this, {451, 109, {122, 424, 414, 554}, 0, 0});
    expectShown(*this, {452, 109, {23, 424, 123, 554}, 285, 0});
    expectShown(*this, {453, 109, {592, 414, 738, 560}, 0, 146});
}

// The five band pairs show the band picture scrolled by g with no gap and no seam: wherever a
// grain image is on top, the picture column it shows is the screen column minus g, modulo the
// band's period of 384. The About panel is shown and its animation time set as the audio
// process advances it; the refresh turns it into the sprite cells.
TEST_F(EditorImages, TheGrainBandScrollsWithoutASeam) {
    engine->setParameter(kCmdPanelSwitch, 1.0f);
    // With the key bit clear the images would stay frozen, and every check below would only
    // measure their resting state.
    ASSERT_TRUE(editor->getBit(1)) << "the About panel shows the key-1 images";
    // The first of each pair moves right and is cut at its right edge; the second starts one pixel
    // after the pair's resting edge and grows to fill the space left behind.
    const int pairs[5][2] = {{451, 452}, {456, 457}, {458, 459}, {460, 461}, {462, 463}};
    // The left edge of image 451 and the right edge of image 462 in the layout table, which
    // together bound the whole band.
    const int bandLeft = 22, bandRight = 1950;
    // The values cover rest, fractions and the wrap: 1.9 gives scroll 0, 383 gives 382, 385.7
    // gives 384, a whole period, and 1000 gives 1000 % 386 = 228.
    for (float t : {0.0f, 1.9f, 100.5f, 252.0f, 383.0f, 385.7f, 1000.0f}) {
        SCOPED_TRACE(t);
        engine->commands.timers[2] = t;
        tick();
        // g: the even frame at or below trunc(t) modulo 386.
        const int g = 2 * ((static_cast<int>(t) % 386) / 2);
        // The growing image of a pair is exactly as wide as the space that the moving one has
        // left.
        EXPECT_EQ(widthOf(452), g);
        const CRect& origin = editor->container(109)->getViewSize();
        int gaps = 0, seams = 0;
        // Starts one column in, because image 452 begins at 23. As soon as the band has scrolled,
        // column 22 is covered by no image.
        for (int x = bandLeft + 1; x < bandRight; ++x) {
            // The topmost grain image at x: the last created that covers it.
            const TQImage* top = nullptr;
            // The pairs are listed in creation order and all ten images share layer 2, so the last
            // one found to cover x is the one on top.
            for (const auto& pair : pairs)
                for (int tag : pair) {
                    const TQImage* i = image(tag);
                    const CRect& r = i->getViewSize();
                    // The left edge counts and the right one does not, so an image of zero width
                    // covers nothing and neighbours that only touch do not overlap.
                    if (r.left - origin.left <= x && x < r.right - origin.left)
                        top = i;
                }
            // Without a covering image there is no picture column to compare, so the column counts
            // as a gap only.
            if (!top) {
                ++gaps;
                continue;
            }
            // Source offset plus the distance into the image. At scroll 100, x = 23 is the first
            // column of image 452, so this gives 285 + 0.
            const int64_t column = top->sourceX + (x - (top->getViewSize().left - origin.left));
            // The second modulo is needed because % keeps the sign of its left side: at scroll 100
            // and x = 23 the difference is -99, which becomes 285.
            const int expected = ((x - bandLeft - g) % 384 + 384) % 384;
            // One picture is 392 columns wide, 8 more than the period, so columns 384 to 391 count
            // as repeats of 0 to 7. Any column outside 0 to 391 is no part of the picture.
            if (column % 384 != expected || column < 0 || column >= 392)
                ++seams;
        }
        // Counted over the whole band and checked once per time value, so one bad offset does not
        // print a failure for each of the 1927 columns.
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(seams, 0);
    }
}

// The whole chain on engine state: parameter presses, the audio process's cells and the
// refresh's formulas reach the images.
TEST_F(EditorImages, EngineStateReachesTheImagesThroughTheRefresh) {
    TQUniClientState& st = engine->state;
    // Orbit object 3 (Direction) on the Orbiter page: off, then on by a press of its button.
    engine->setParameter(kParamHarvesterOn, 1.0f);
    // A press switches the object over, so it is sent only if the object is on, to reach a known
    // off state.
    if (st.orbit.orbons.data[3] != 0.0f)
        engine->setParameter(kParamHarvDensOnOff + 3, 1.0f);
    tick();
    // Off means that icon and ring have no width; their positions do not matter here.
    EXPECT_EQ(widthOf(352), 0);
    EXPECT_EQ(widthOf(358), 0);
    EXPECT_EQ(image(340)->sourceY, 0) << "its button face";
    // A release followed by a press, so the press is a change from 0 to 1.
    engine->setParameter(kParamHarvDensOnOff + 3, 0.0f);
    engine->setParameter(kParamHarvDensOnOff + 3, 1.0f);
    ASSERT_EQ(st.orbit.orbons.data[3], 1.0f);
    tick();
    // The expected place comes from the engine's own coordinates, cut to whole pixels as the
    // images do it.
    const int x = static_cast<int>(st.orbit.x.data[3]);
    // The vertical axis is turned over: a larger engine value lies higher in the window. A value
    // of 500 gives 440 and puts the icon's top at 34 + 440 = 474.
    const int y = static_cast<int>(940.0f - st.orbit.y.data[3]);
    expectShown(*this, {352, 36, CRect(258 + x, 34 + y, 308 + x, 84 + y), 0, 0});
    // The ring's own sourceY is passed as the expected value, so this call checks its place, size
    // and horizontal offset only.
    expectShown(*this, {358, 36, CRect(226 + x, 2 + y, 340 + x, 116 + y), 0, image(358)->sourceY});
    EXPECT_EQ(image(340)->sourceY, 50);

    // Envelope clock 2 on the Modulation page: the chosen face's row follows the envelope trigger lamp.
    engine->setParameter(kParamHarvesterOff, 1.0f);
    engine->setParameter(kParamEnvTrigger, 2.0f);
    // A lamp of 1 moves face 383 down by its own height of 34 rows in the sheet, and 0 brings it
    // back. Face 382, which is not chosen, stays flat and at row 0 both times.
    for (float lamp : {1.0f, 0.0f}) {
        engine->envLfo.envLamp.lamp = lamp;
        tick();
        expectShown(*this, {383, 80, {816, 1296, 850, 1330}, 0, static_cast<int64_t>(34 * lamp)});
        expectShown(*this, {382, 80, {816, 1296, 850, 1296}, 0, 0});
    }

    // The loop length of sequencer C places the count overlay (the sequencer panel open).
    engine->setParameter(kParamSeqPanelOpen, 1.0f);
    struct Loop {
        // The overlay covers the steps after the loop end, 88 pixels each, and always ends at 344
        // + 16 x 88 = 1752. Its left edge is 344 + 88 x (length + 1), so length 3 gives 696, 7
        // gives 1048, and 15 leaves nothing to cover.
        float length;
        int left, right;
    } const loops[] = {{15.0f, 1752, 1752}, {3.0f, 696, 1752}, {7.0f, 1048, 1752}};
    // The order matters at the end: the last entry leaves length 7 in the engine, the length that
    // the preset chunks written below are to carry.
    for (const Loop& l : loops) {
        st.sequencers.lengthEndBar.data[0] = l.length;
        tick();
        expectShown(*this, {435, 89, CRect(l.left, 1118, l.right, 1158), 0, 2});
        // The length handle moves by the same 88 pixels per step, so at length 7 its left edge is
        // 426 + 616 = 1042.
        expectShown(
            *this,
            {434, 89, CRect(426 + 88 * static_cast<int>(l.length), 1090, 482 + 88 * static_cast<int>(l.length), 1156),
             0, 0});
    }

    // With MORVELIN_FIGURE_DIR set, the state of the window snapshots is written as two preset
    // chunks for `morvelin-host view --preset`: objects 0 and 3 on, loop length 7, each page.
    if (const char* dir = std::getenv("MORVELIN_FIGURE_DIR")) {
        // Presses only the buttons of objects in the wrong state, since a press on one that is
        // already right would switch it over.
        for (int k = 0; k < 12; ++k)
            if ((st.orbit.orbons.data[k] != 0.0f) != (k == 0 || k == 3)) {
                engine->setParameter(kParamHarvDensOnOff + k, 0.0f);
                engine->setParameter(kParamHarvDensOnOff + k, 1.0f);
            }
        for (int page : {1, 0}) {
            // The sequencer panel covers the orbit field: open on the Modulation page only.
            engine->setParameter(page ? kParamSeqPanelClose : kParamSeqPanelOpen, 1.0f);
            // Both the panel and the page are set before getChunk() reads the state, so each file
            // holds the combination meant for its page.
            engine->setParameter(page ? kParamHarvesterOn : kParamHarvesterOff, 1.0f);
            void* data = nullptr;
            const int size = engine->getChunk(&data, false);
            // Also stops before the file is opened, so an empty chunk never creates or replaces a
            // preset.
            ASSERT_GT(size, 0);
            const std::string path = std::string(dir) + (page ? "/images-orbiter.tqpe" : "/images-modulation.tqpe");
            // Opened in binary mode so that the chunk's bytes are written unchanged. A path that
            // cannot be opened is passed over without failing the test.
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(data, 1, static_cast<size_t>(size), f);
                std::fclose(f);
            }
        }
    }
}

// Compares one image with its expected container rectangle and source offsets, and adds the tag to
// each failure message. If the image is not found, the assertion leaves only this helper, and the
// calling test goes on with its next check.
void expectShown(const EditorImages& t, const Shown& s) {
    SCOPED_TRACE(s.tag);
    ASSERT_NE(t.imageOf(s.tag), nullptr);
    EXPECT_EQ(t.localOf(s.tag, s.container), s.rect);
    EXPECT_EQ(t.imageOf(s.tag)->sourceX, s.sourceX);
    EXPECT_EQ(t.imageOf(s.tag)->sourceY, s.sourceY);
}

}  // namespace
