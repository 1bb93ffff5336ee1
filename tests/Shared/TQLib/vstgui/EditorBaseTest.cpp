// The editor base: opened in a host view by a test editor that builds a small frame, with a
// scripted host and the manual clock.
#include <gtest/gtest.h>

#include "EditorSupport.h"
#include "Platform/view/Screen.h"
#include "foundation/TQRegistry.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using namespace editortest;
using VSTGUI::CFrame;
using VSTGUI::CRect;

namespace {

// An editor open in a host view of its scaled size.
struct OpenEditor {
    // Declared first so that the manual clock is in place before the editor reads the time in its
    // constructor, and is taken away only after everything else is gone.
    ManualTime time;
    ScriptedHost script;
    // The default design size at 100 %: 2002 / 2 = 1001 and 1362 / 2 = 681.
    pv::HostView host{1001, 681};
    TestEffect* effect;
    TestEditor* editor;

    explicit OpenEditor(int designWidth = 2002, int designHeight = 1362) {
        pv::setMainScreenSize(1920, 1080);
        // A resize in an earlier test leaves its factor under these keys, so both are zeroed
        // before the editor is constructed.
        for (const char* key : {"resizefactor0", "resizefactor1"})
            setkeyvalue(key, 0);
        // With a parent set, an accepted "sizeWindow" resizes this view, which lets the tests read
        // the outcome from the host's frame.
        script.parent = &host;
        effect = new TestEffect(script);
        editor = new TestEditor(effect, designWidth, designHeight);
        editor->open(&host, nullptr);
    }
    // The effect closes and deletes its editor, so the editor has no delete of its own. This body
    // runs before the members are destroyed, so the host view and the script still answer during
    // the close.
    ~OpenEditor() { delete effect; }
    CFrame* frame() const { return editor->getFrame(); }
    // Only for an open editor: close sets the frame to null, and this goes through the frame.
    void* native() const { return frame()->getNativeView(); }
};

}  // namespace

TEST(EditorBase, OpensIntoAMagnifiedScrollViewAndReportsItsRect) {
    OpenEditor e;
    EXPECT_EQ(e.effect->getEditor(), e.editor);
    EXPECT_TRUE(e.effect->getAeffect()->flags & effFlagsHasEditor);
    EXPECT_TRUE(e.editor->isOpen());
    ERect* rect = nullptr;
    // getRect hands out a pointer to the editor's own rectangle, not a copy, so it follows later
    // resizes.
    EXPECT_TRUE(e.editor->getRect(&rect));
    EXPECT_EQ(rect, &e.editor->editorRect());
    EXPECT_EQ(rect->right, 1001);
    EXPECT_EQ(rect->bottom, 681);

    // 100 % is half the design size: the native view of design size sits in a scroll view.
    pv::ScrollView* scroll = scrollAround(e.native());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->superview(), &e.host);
    EXPECT_DOUBLE_EQ(scroll->magnification(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->frame().width, 1001);
    // The native view keeps the design width and only the scroll view shrinks: 2002 * 0.5 = 1001.
    // Views therefore go on working in design coordinates at any zoom.
    EXPECT_DOUBLE_EQ(static_cast<pv::View*>(e.native())->frame().width, 2002);
    EXPECT_EQ(e.frame()->getViewSize(), (CRect{0, 0, 2002, 1362}));

    e.editor->close();
    EXPECT_FALSE(e.editor->isOpen());
    // Closing has to take the scroll view out of the host as well, not just the native view inside
    // it.
    EXPECT_TRUE(e.host.subviews().empty());
}

TEST(EditorBase, SwitchingBetweenScaledAndUnscaledRecreatesTheNativeView) {
    // Base 1.0: 1.0 -> 1.1 switches to a scroll view, 1.1 -> 1.2 keeps the view.
    {
        OpenEditor e(1000, 500);
        EXPECT_EQ(scrollAround(e.native()), nullptr);
        e.editor->setScaleFactor(1.1f, false);
        void* scaled = e.native();
        ASSERT_NE(scrollAround(scaled), nullptr);
        // The factor is a float, so the expected value is widened from 1.1f; the double literal
        // 1.1 is a slightly different number.
        EXPECT_DOUBLE_EQ(scrollAround(scaled)->magnification(), double(1.1f));
        e.editor->setScaleFactor(1.2f, false);
        EXPECT_EQ(e.native(), scaled);
        EXPECT_DOUBLE_EQ(scrollAround(scaled)->frame().width, 1200);
        EXPECT_DOUBLE_EQ(scrollAround(scaled)->magnification(), double(1.2f));
        // One request for each change, in whole pixels: 1000 * 1.1 by 500 * 1.1, then 1000 * 1.2
        // by 500 * 1.2.
        EXPECT_EQ(e.script.log, (Log{"sizeWindow 1100 550", "sizeWindow 1200 600"}));
    }
    // Base 0.5: only 200 % is unscaled.
    OpenEditor e;
    CFrame* frame = e.frame();
    // Forced, because 2002 x 1362 does not fit the 1920 x 1080 screen. 2.0 times the base 0.5 is a
    // magnification of 1.0, which needs no scroll view.
    e.editor->setScaleFactor(2.0f, true);
    EXPECT_EQ(scrollAround(e.native()), nullptr);
    EXPECT_EQ(static_cast<pv::View*>(e.native())->superview(), &e.host);
    // Only the native view is replaced; the frame object and the views in it stay the same.
    EXPECT_EQ(e.frame(), frame);
    EXPECT_EQ(e.editor->editorRect().right, 2002);
    EXPECT_DOUBLE_EQ(e.host.frame().width, 2002);  // the host took the size
    // The views' layers moved over to the new native view.
    ASSERT_TRUE(e.editor->child->getLayer());
    EXPECT_EQ(e.editor->child->getLayer()->superlayer(), static_cast<pv::View*>(e.native())->layer().get());

    e.editor->setScaleFactor(1.5f, false);
    ASSERT_NE(scrollAround(e.native()), nullptr);
    // 1.5 * 0.5 = 0.75. The sizes below drop the fraction: 2002 * 0.75 = 1501.5 gives 1501 and
    // 1362 * 0.75 = 1021.5 gives 1021.
    EXPECT_DOUBLE_EQ(scrollAround(e.native())->magnification(), 0.75);
    EXPECT_EQ(e.editor->child->getLayer()->superlayer(), static_cast<pv::View*>(e.native())->layer().get());
    EXPECT_DOUBLE_EQ(e.host.frame().width, 1501);
    EXPECT_DOUBLE_EQ(e.host.frame().height, 1021);
}

TEST(EditorBase, FactorsBeyondTheScreenNeedForceAndOneNeverAsks) {
    OpenEditor e;
    // Set after the editor is open, since OpenEditor puts the screen at 1920 x 1080. The width of
    // 1501 would fit in 1600, so the height alone decides.
    pv::setMainScreenSize(1600, 1000);
    e.editor->setScaleFactor(1.5f, false);  // 1501 x 1021: too high
    EXPECT_EQ(e.editor->editorRect().right, 1001);
    EXPECT_TRUE(e.script.log.empty());
    e.editor->setScaleFactor(1.5f, true);
    EXPECT_EQ(e.editor->editorRect().right, 1501);
    pv::setMainScreenSize(100, 100);
    e.editor->setScaleFactor(1.0f, false);  // not measured against the screen
    EXPECT_EQ(e.editor->editorRect().right, 1001);
    // The refused first call never reached the host, so only the forced change and the return to
    // 100 % are logged.
    EXPECT_EQ(e.script.log, (Log{"sizeWindow 1501 1021", "sizeWindow 1001 681"}));
}

TEST(EditorBase, AHostRefusingTheSizeLeavesOneHundredPercent) {
    OpenEditor e;
    // The host still says it can do "sizeWindow" but answers 0 to the request, and leaves its
    // parent view as it was.
    e.script.acceptSize = false;
    e.editor->setScaleFactor(2.0f, true);
    // Falling back to 100 % sends no second request: the host never left that size.
    EXPECT_EQ(e.script.log, (Log{"sizeWindow 2002 1362"}));
    EXPECT_EQ(e.editor->editorRect().right, 1001);
    EXPECT_EQ(e.editor->editorRect().bottom, 681);
    EXPECT_EQ(e.editor->getResizeHelper().getScaledWidth(), 1001);
    // The stored factor must fall back too, or the next editor would open at the refused size. At
    // 100 % it is 50, in step with the magnification of 0.5 checked below.
    EXPECT_EQ(getkeyvalue("resizefactor0"), 50);
    // Back at 100 % the view is magnified again, at the base factor.
    ASSERT_NE(scrollAround(e.native()), nullptr);
    EXPECT_DOUBLE_EQ(scrollAround(e.native())->magnification(), 0.5);
    EXPECT_DOUBLE_EQ(scrollAround(e.native())->frame().width, 1001);
    EXPECT_DOUBLE_EQ(e.host.frame().width, 1001);
}

TEST(EditorBase, WithoutSizeWindowTheNativeViewGrowsTheHostWindow) {
    OpenEditor e;
    // The callback now answers 0 to the "sizeWindow" question, so the request itself must not be
    // sent.
    e.script.canSizeWindow = false;
    e.host.setWindowFrame(pv::Rect{50, 40, 1001, 703});  // a title bar of 22 pixels
    e.editor->setScaleFactor(1.5f, false);
    EXPECT_TRUE(e.script.log.empty());
    pv::Rect window;
    ASSERT_TRUE(e.host.windowFrame(window));
    EXPECT_DOUBLE_EQ(window.width, 1501);
    // The window grows by as much as the view does, which keeps the title bar: 681 + 22 = 703
    // becomes 1021 + 22 = 1043.
    EXPECT_DOUBLE_EQ(window.height, 1043);
    EXPECT_DOUBLE_EQ(e.host.frame().width, 1501);
    EXPECT_DOUBLE_EQ(scrollAround(e.native())->frame().height, 1021);
    EXPECT_DOUBLE_EQ(scrollAround(e.native())->magnification(), 0.75);
    EXPECT_EQ(e.editor->editorRect().right, 1501);
}

TEST(EditorBase, IdleStuffKeepsItsSpacingOnTheManualClock) {
    OpenEditor e;
    CountingFrame* frame = e.editor->countingFrame();
    e.editor->doIdleStuff();  // last ticks start at construction: not early
    EXPECT_EQ(frame->idles, 1);
    // The last ticks hold the time the next pass is due: the clock stands at 10000 and the spacing
    // is 100.
    EXPECT_EQ(e.editor->getLastTicks(), 10100u);
    EXPECT_EQ(e.script.log, (Log{"idle"}));

    // Now 10040, with the next pass due at 10100. That is too early to idle: the call sleeps 4 ms
    // and returns without a pass.
    e.time.clock.skip(40);  // 60 ms early
    e.editor->doIdleStuff();
    EXPECT_EQ(frame->idles, 1);
    EXPECT_EQ(e.time.sleeper.totalMs(), 4);

    // The clock goes from 10044 to 10060. At 40 ms early the call still sleeps 4 ms, but then runs
    // the pass at 10064.
    e.time.clock.skip(16);  // 40 ms early (the sleep moved the clock by 4)
    e.editor->doIdleStuff();
    EXPECT_EQ(frame->idles, 2);
    EXPECT_EQ(e.time.sleeper.totalMs(), 8);
    EXPECT_EQ(e.editor->getLastTicks(), 10064u + 100u);  // from the time after the sleep

    // While the effect idles inside, the editor's own idle does nothing.
    e.script.onIdle = [&] {
        EXPECT_TRUE(e.editor->idleStuffRunning());
        e.editor->idle();
    };
    e.time.clock.skip(200);
    e.editor->doIdleStuff();
    // One pass more and not two: the nested idle call from the host's callback was dropped while
    // the flag was set.
    EXPECT_EQ(frame->idles, 3);
    EXPECT_FALSE(e.editor->idleStuffRunning());
    // Outside doIdleStuff the same call reaches the frame at once, without regard to the spacing.
    e.editor->idle();
    EXPECT_EQ(frame->idles, 4);
}

TEST(EditorBase, KeysEditsKnobModeAndDrawingGoThroughTheFrame) {
    OpenEditor e;
    struct Keyed : VSTGUI::CView {
        using CView::CView;
        std::vector<std::string> log;
        long onKeyDown(VstKeyCode& key) override {
            log.push_back("down " + std::to_string(key.character));
            // The editor reports a key as handled only for an answer above 0, so 1 becomes true
            // and -1 becomes false.
            return key.character == 'a' ? 1 : -1;
        }
        long onKeyUp(VstKeyCode&) override { return 0; }  // handled, but not above 0
        void drawRect(VSTGUI::CDrawContext*, const CRect& update) override {
            log.push_back("draw " + std::to_string(update.left) + "," + std::to_string(update.top) + "," +
                          std::to_string(update.right) + "," + std::to_string(update.bottom));
        }
    };
    auto* keyed = new Keyed({0, 0, 100, 100});
    // The frame owns the view from here on and destroys it when the editor closes, so its log must
    // be read before that.
    e.frame()->addView(keyed);
    e.frame()->setFocusView(keyed);
    VstKeyCode a{'a', 0, 0}, b{'b', 0, 0};
    EXPECT_TRUE(e.editor->onKeyDown(a));
    EXPECT_FALSE(e.editor->onKeyDown(b));
    EXPECT_FALSE(e.editor->onKeyUp(a));

    // Top 50 lies below bottom 10, and left 40 lies beyond right 20. Drawing has to put each pair
    // in order, which gives left 20, top 10, right 40, bottom 50.
    ERect swapped{50, 40, 10, 20};  // top, left, bottom, right
    e.editor->draw(&swapped);
    EXPECT_EQ(keyed->log.back(), "draw 20,10,40,50");

    // One call enters at the editor and the other at the frame; both must end in the effect's
    // overrides, which write the log.
    e.editor->beginEdit(7);
    e.frame()->endEdit(7);
    EXPECT_EQ(e.script.log, (Log{"beginEdit 7", "endEdit 7"}));

    EXPECT_TRUE(e.editor->setKnobMode(2));
    TestEditor other(nullptr);
    EXPECT_EQ(other.getKnobMode(), 2);  // one mode for the whole process
    EXPECT_EQ(e.frame()->getKnobMode(), 2);
    // The mode outlives this editor, so it is put back for the tests that follow.
    e.editor->setKnobMode(0);

    e.editor->close();
    // Without a frame a key is not handled, and the idle and draw calls below only have to return.
    EXPECT_FALSE(e.editor->onKeyDown(a));
    e.editor->idle();
    e.editor->draw(nullptr);
}

TEST(EditorBase, TheBundleReferenceLivesAsLongAsAnEditor) {
    // Holds only if each editor made by earlier tests has been deleted.
    EXPECT_EQ(VSTGUI::gBundleRef, nullptr);
    auto* first = new TestEditor(nullptr);
    const void* bundle = VSTGUI::getBundleRef();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle, VSTGUI::gBundleRef);
    auto* second = new TestEditor(nullptr);
    EXPECT_EQ(VSTGUI::getBundleRef(), bundle);
    // Deleted in order of creation, to show that the reference does not belong to the editor that
    // made it.
    delete first;
    EXPECT_EQ(VSTGUI::getBundleRef(), bundle);  // the second editor still uses it
    ASSERT_NE(VSTGUI::gBundleRef, nullptr);
    EXPECT_FALSE(VSTGUI::gBundleRef->resourcesFolder().empty());
    delete second;
    EXPECT_EQ(VSTGUI::gBundleRef, nullptr);

    // A bundle set by someone else is left alone.
    platform::graphics::Bundle own("/tmp/elsewhere/Resources");
    // Set before the editor exists. Its constructor must not replace the pointer and its
    // destructor must not clear it.
    VSTGUI::gBundleRef = &own;
    delete new TestEditor(nullptr);
    EXPECT_EQ(VSTGUI::gBundleRef, &own);
    // The bundle is a local, so the global pointer has to be cleared before the test returns.
    VSTGUI::gBundleRef = nullptr;
}
