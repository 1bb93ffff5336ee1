// The offscreen container (children drawn once into its image), the dialog, and the layer-change
// control's visibility bits.
#include <gtest/gtest.h>

#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQPanels.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

TEST(TQPanels, AnOffscreenContainerDrawsItsChildrenOnce) {
    Scene s;
    auto* box = new TQOffScreenContainer({50, 40, 150, 100}, nullptr, 1, s.frame);
    s.frame->addView(box);
    auto* a = new Probe("a", {0, 0, 40, 20}, s.frame, s.log);
    auto* b = new Probe("b", {0, 20, 40, 40}, s.frame, s.log);
    box->addControls(a);
    EXPECT_EQ(s.take(), Log{"a draw"});  // drawn into the image at once
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    box->draw(&context);
    EXPECT_EQ(s.take(), Log{"a draw"});  // the first drawing renders every child
    box->addControls(b);
    EXPECT_EQ(s.take(), Log{"b draw"});
    recording.clear();
    box->draw(&context);
    box->drawRect(&context, {60, 50, 70, 60});
    EXPECT_TRUE(s.take().empty());  // later drawings only copy the image
    Log copies = only(recording.calls(), {"drawImage"});
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].rfind("drawImage 100 60 ", 0), 0u) << copies[0];

    // Clicks go to the children relative to the container; the first answer that is not 0 wins.
    a->downAnswer = kMouseNotHandled;
    CPoint p{60, 45};
    EXPECT_EQ(box->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(s.take(), Log{"a down 10,5 #0"});
    a->downAnswer = kMouseNotImplemented;
    b->downAnswer = kMouseHandled;
    CPoint q{60, 45};
    EXPECT_EQ(box->onMouseDown(q, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"a down 10,5 #0", "b down 10,5 #0"}));
    CRect r{0, 0, 10, 10};
    box->setViewSize(r);
    EXPECT_EQ(box->getViewSize().left, 50);  // never moves
    s.frame->removeView(box, true);
    EXPECT_EQ(s.take(), (Log{"a gone", "b gone"}));
}

TEST(TQPanels, ADialogWithoutChildrenDrawsItsPanelAndTakesNoClick) {
    Scene s;
    CRect r{10, 10, 60, 40};
    auto* dialog = new TQDialog(r, nullptr, 1, s.frame);
    s.frame->addView(dialog);
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    dialog->draw(&context);
    const Log calls = recording.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setFillColor 0 1 0 1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setStrokeColor 1 0 0 1"), calls.end());
    CPoint p{20, 20};
    EXPECT_EQ(dialog->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);

    // With children: the first hit child takes the click; updates reach the children.
    auto* a = new Probe("a", {10, 10, 30, 20}, s.frame, s.log);
    auto* b = new Probe("b", {10, 20, 30, 40}, s.frame, s.log);
    s.frame->addView(a);
    s.frame->addView(b);
    TQControl* kids[] = {nullptr, a, b};
    dialog->childArray = kids;
    dialog->childCount = 3;
    s.take();
    b->downAnswer = kMouseHandled;
    CPoint q{15, 25};
    EXPECT_EQ(dialog->onMouseDown(q, kMouseLeft, 0), kMouseHandled);
    dialog->setDirty(false);
    dialog->update(&context);
    EXPECT_EQ(s.take(), (Log{"b down 15,25 #0", "a update", "b update"}));
    dialog->setDirty(true);
    dialog->update(&context);
    EXPECT_EQ(s.take(), (Log{"a draw", "b draw"}));
    EXPECT_FALSE(dialog->isDirty());
}

TEST(TQPanels, ALayerChangeSwitchesItsBitsOnEnterAndExit) {
    Scene s;
    uint32_t shared[4] = {0x000000a0u, 0, 0, 0x80000000u};  // bits 5, 7 and 127 on
    uint32_t masks[8] = {0x50u, 0, 0, 0, 0x20u, 0, 0, 0};   // enter: bits 4, 6; exit: bit 5
    auto* layers = new TQLayerChangeControl({0, 0, 50, 50}, nullptr, 1, s.frame);
    s.frame->addView(layers);
    layers->layerMasks = masks;
    layers->firstBit = 4;
    layers->lastBit = 7;
    layers->visibilityMask = shared;
    layers->enabled = true;
    shared[0] |= 1u;  // the control reads bit 0 itself: visible
    CPoint p{10, 10};
    EXPECT_EQ(layers->onMouseEntered(p, 0), kMouseHandled);
    EXPECT_EQ(shared[0], 0x00000051u);                               // 4 and 6 on, 5 and 7 off
    EXPECT_EQ(layers->onMouseExited(p, kMouseLeft), kMouseHandled);  // a button held: nothing
    EXPECT_EQ(shared[0], 0x00000051u);
    layers->onMouseExited(p, 0);
    EXPECT_EQ(shared[0], 0x00000021u);
    EXPECT_EQ(shared[3], 0x80000000u);  // outside the range
    layers->enabled = false;
    layers->onMouseEntered(p, 0);
    EXPECT_EQ(shared[0], 0x00000021u);
}
