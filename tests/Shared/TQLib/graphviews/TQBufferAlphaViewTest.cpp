// The alpha-buffer view: when it redraws, how it maps external values to rows, how it follows a
// new size, that it shows its image mirrored, and that the mouse passes through it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQBufferAlphaView.h"
#include "gui/TQCondition.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// A condition that answers what it is told and counts its deletion.
class Switch : public TQCondition {
public:
    // A null pointer means the deletion goes uncounted, which suits the tests that look only at
    // redraws.
    explicit Switch(int* deleted = nullptr) : deleted(deleted) {}
    ~Switch() override {
        if (deleted)
            ++*deleted;
    }
    bool isTrue() override { return on; }
    void forceUpdate() override {}
    bool isNonZero() override { return on; }
    bool on = false;
    int* deleted;
};

}  // namespace

TEST(TQBufferAlphaView, RedrawsOnlyWhenItsConditionHoldsOrAWatchedValueChanged) {
    TQBufferAlphaView view({0, 0, 20, 10}, nullptr, 0, nullptr);
    EXPECT_FALSE(view.getMouseEnabled());
    EXPECT_EQ(view.renderer->W, 20);
    EXPECT_EQ(view.renderer->H, 10);
    // As many values as the view has columns, so each column takes its own value without
    // resampling.
    std::vector<float> values(20, 0.5f);
    view.setExternBuffer(values.data(), 20);
    // Clearing the flag first means that a later isDirty() can only report what update() did.
    view.setDirty(false);
    for (int i = 0; i < 3; ++i)
        view.update(nullptr);
    EXPECT_FALSE(view.imageReady) << "no condition, no watched values: never";
    EXPECT_FALSE(view.isDirty());

    // Passing true hands ownership to the view, so the test never deletes the condition; the raw
    // pointer is kept to flip it while the view lives.
    Switch* condition = new Switch;
    view.setCondition(condition, true);
    view.update(nullptr);
    EXPECT_FALSE(view.imageReady);
    condition->on = true;
    view.update(nullptr);
    EXPECT_TRUE(view.imageReady);
    EXPECT_TRUE(view.isDirty());
    EXPECT_FLOAT_EQ(view.renderer->valueBuffer[3], 4.0f);  // 0.5 x (10 - 2)

    // The gain counts as a change once; with noDirtyMarking the view stays clean.
    TQBufferAlphaView gained({0, 0, 20, 10}, nullptr, 0, nullptr);
    gained.setExternBuffer(values.data(), 20);
    float gain = 1.0f;
    // The source starts at 1, the gain the view already holds, so the first update finds no
    // change. Only the step to 2 triggers a render.
    gained.gainSource = &gain;
    gained.noDirtyMarking = true;
    gained.setDirty(false);
    gained.update(nullptr);
    EXPECT_FALSE(gained.imageReady);
    gain = 2.0f;
    gained.update(nullptr);
    EXPECT_TRUE(gained.imageReady);
    EXPECT_FALSE(gained.isDirty());
    EXPECT_FLOAT_EQ(gained.renderer->valueBuffer[3], 8.0f);  // clamp(0.5 x 2) x 8

    // Invisible: nothing at all.
    TQBufferAlphaView hidden({0, 0, 20, 10}, nullptr, 0, nullptr);
    // The condition set below always holds, so only the invisibility can keep the image from being
    // rendered.
    hidden.setVisible(false);
    Switch* always = new Switch;
    always->on = true;
    hidden.setCondition(always, true);
    hidden.update(nullptr);
    EXPECT_FALSE(hidden.imageReady);
}

TEST(TQBufferAlphaView, OwnedConditionsAreDeletedAndOthersAreNot) {
    int deleted = 0;
    // Declared after the counter, because its destructor writes to it, and outside the inner
    // block, so that it outlives the view that borrows it. Its own deletion is counted only after
    // the last check.
    Switch kept(&deleted);
    {
        TQBufferAlphaView view({0, 0, 4, 4}, nullptr, 0, nullptr);
        view.setCondition(new Switch(&deleted), true);
        view.setCondition(new Switch(&deleted), true);  // the first goes
        EXPECT_EQ(deleted, 1);
        view.setCondition(&kept, false);  // the second goes
        EXPECT_EQ(deleted, 2);
    }
    EXPECT_EQ(deleted, 2) << "a condition not owned stays";
}

TEST(TQBufferAlphaView, TheBipolarSwitchSetsTheFillStyleUnlessItIsZero) {
    struct Case {
        uint32_t style;
        float bipolar;
        uint32_t after;
    };
    // Positive values end in style 2 and -1 in style 1, while style 0 stays 0 whatever the value.
    for (const Case& c : {Case{1, 1.0f, 2}, Case{2, -1.0f, 1}, Case{0, 1.0f, 0}, Case{2, 0.5f, 2}}) {
        TQBufferAlphaView view({0, 0, 10, 10}, nullptr, 0, nullptr);
        view.renderer->fillStyle = c.style;
        float bipolar = c.bipolar;
        view.bipolarSource = &bipolar;
        view.update(nullptr);
        EXPECT_EQ(view.renderer->fillStyle, c.after) << c.style << " with " << c.bipolar;
        // No condition and no values were set, so the changed bipolar value alone causes the
        // render, even where the style stays the same.
        EXPECT_TRUE(view.imageReady);
    }
}

TEST(TQBufferAlphaView, ValuesToRows) {
    struct Case {
        const char* name;
        int width;
        std::vector<float> values;
        float gain, bipolar;
        std::vector<std::pair<int, float>> rows;  // column, row
    };
    const int h = 50;
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[size_t(i)] = i < 50 ? -1.0f : i < 75 ? 0.0f : 1.0f;
    // With count = width the bipolar row is (v + 1) / 2 x 48, so 0 gives 24; the unipolar one
    // clamps -1 to row 0. Resampled, column x reads position x / 100: column 99 gives 0.99 x 49 =
    // 48.51. The bipolar setting does not shift resampled values, as 0 stays on row 0. Column 100
    // lies one past the view and repeats the last column's row.
    for (const Case& c : {
             // count = width with b = 1: -1, 0 and 1 around the middle of H - 2
             Case{"bipolar", 100, ramp, 1.0f, 1.0f, {{0, 0.0f}, {60, 24.0f}, {99, 48.0f}, {100, 48.0f}}},
             Case{"unipolar", 100, ramp, 1.0f, 0.0f, {{0, 0.0f}, {60, 0.0f}, {99, 48.0f}}},
             // resampled: linear between the values, by H - 1, the last column short of the end
             Case{"two values", 100, {0.0f, 1.0f}, 1.0f, 1.0f, {{0, 0.0f}, {50, 24.5f}, {99, 48.51f}, {100, 48.51f}}},
             Case{"gain", 100, {0.0f, 1.0f}, 0.5f, 0.0f, {{50, 12.25f}, {99, 24.255f}}},
             Case{"one value: a flat line", 100, {0.25f}, 1.0f, 0.0f, {{0, 12.25f}, {99, 12.25f}}},
         }) {
        SCOPED_TRACE(c.name);
        TQBufferAlphaView view({0, 0, c.width, h}, nullptr, 0, nullptr);
        std::vector<float> values = c.values;
        view.setExternBuffer(values.data(), unsigned(values.size()));
        // The transfer reads the remembered gain and bipolar value, which are set by hand here
        // because update() is not called.
        view.lastGain = c.gain;
        view.lastBipolar = c.bipolar;
        view.transferExternToInternBuffer();
        for (auto [x, row] : c.rows)
            EXPECT_NEAR(view.renderer->valueBuffer[x], row, 0.002f) << "column " << x;
    }
    // A count of 0 is refused: the rows stay as they were.
    TQBufferAlphaView view({0, 0, 10, 10}, nullptr, 0, nullptr);
    float one = 1.0f;
    // The pointer is valid and its value would give a row other than 0, so the count alone causes
    // the refusal.
    view.setExternBuffer(&one, 0);
    view.transferExternToInternBuffer();
    // The loop runs past the width of 10, so it relies on valueBuffer having at least 14 entries.
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(view.renderer->valueBuffer[x], 0.0f);
}

TEST(TQBufferAlphaView, ANewSizeRemakesTheRendererAtThatSize) {
    TQBufferAlphaView view({0, 0, 20, 10}, nullptr, 0, nullptr);
    // The first size changes only the height; the second also moves the origin, so that taking
    // right for the width would give 45 instead of 40.
    for (CRect r : {CRect{0, 0, 20, 30}, CRect{5, 5, 45, 35}}) {
        view.setViewSize(r);
        EXPECT_EQ(view.getViewSize(), r);
        EXPECT_EQ(view.renderer->W, (r.right - r.left));
        EXPECT_EQ(view.renderer->H, (r.bottom - r.top));
        ASSERT_NE(view.renderer->getContext(), nullptr);
        EXPECT_EQ(view.renderer->getContext()->getWidth(), (r.right - r.left));
        EXPECT_EQ(view.renderer->getContext()->getHeight(), (r.bottom - r.top));
        // The image pointer must follow the new context, or rendering would go to the old bitmap.
        EXPECT_EQ(view.renderer->image, view.renderer->getContext()->getPixels());
    }
    std::vector<float> values(40, 1.0f);
    view.setExternBuffer(values.data(), 40);
    // Any gain other than the initial 1 will do: it counts as a change and so renders without a
    // condition.
    float gain = 0.9f;
    view.gainSource = &gain;
    view.update(nullptr);  // renders 40 x 30 into its 40 x 30 image
    EXPECT_NE(view.renderer->image[26 * 40 + 3] >> 24, 0u) << "0.9 x 28 = 25.2: rows 25 and 26";
}

TEST(TQBufferAlphaView, ShowsItsImageMirroredSoThatRowZeroIsAtTheBottom) {
    TQBufferAlphaView view({2, 3, 12, 13}, nullptr, 0, nullptr);
    view.renderer->fillStyle = 0;
    view.renderer->setGraphColor({255, 255, 255, 0});
    std::vector<float> values(10, 0.0f);  // the curve on rows 0 and 1
    view.setExternBuffer(values.data(), 10);
    auto* condition = new Switch;
    condition->on = true;
    view.setCondition(condition, true);
    COffscreenContext target(nullptr, 20, 20, kBlackCColor);
    view.draw(&target);  // not ready yet: nothing
    // The target is 20 pixels wide and starts black, so any red in it comes from the view.
    auto red = [&](int x, int y) { return static_cast<const uint32_t*>(target.getPixels())[y * 20 + x] >> 16 & 0xff; };
    EXPECT_EQ(red(5, 12), 0u);
    view.update(nullptr);
    view.draw(&target);
    // The view covers y = 3 to 12, so image row r appears at y = 12 - r.
    EXPECT_EQ(red(5, 12), 254u) << "row 0 on the view's bottom row";
    EXPECT_EQ(red(5, 11), 126u) << "row 1 above it (127, premultiplied)";
    EXPECT_EQ(red(5, 3), 0u);
    EXPECT_EQ(red(5, 13), 0u) << "nothing below the view";
    // A part of the view: only that part is drawn, mirrored the same way.
    COffscreenContext part(nullptr, 20, 20, kBlackCColor);
    // The rectangle is in the target's coordinates, not the view's. It meets the view in columns 2
    // to 5 of row 12, hence the probes at column 7 and row 11.
    view.drawRect(&part, {0, 12, 6, 20});
    const auto* p = static_cast<const uint32_t*>(part.getPixels());
    EXPECT_EQ(p[12 * 20 + 5] >> 16 & 0xff, 254u);
    EXPECT_EQ(p[12 * 20 + 7] >> 16 & 0xff, 0u) << "outside the part";
    EXPECT_EQ(p[11 * 20 + 5] >> 16 & 0xff, 0u) << "outside the part";
}

TEST(TQBufferAlphaView, TheMousePassesThroughToTheViewBelow) {
    ManualTime time;
    platform::view::HostView host{100, 100};
    TestPlugin plugin;
    auto* editor = new TestEditor(&plugin);  // owned by the plug-in
    TQFrame* frame = new TQFrame({0, 0, 100, 100}, &host, editor);
    Log log;
    frame->addView(new Probe("below", {0, 0, 50, 50}, frame, log));
    // Added last, this view lies on top of the probe and covers it fully; if it took the click,
    // the log would stay empty.
    frame->addView(new TQBufferAlphaView({0, 0, 50, 50}, nullptr, 0, frame));
    CPoint p{10, 10};
    frame->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(log, (Log{"below down 10,10 #0"}));
    // The host, the plug-in and the log are locals declared before the probe is made, so they are
    // still alive when the frame is released.
    frame->forget();
}
