/*
 * Checks small GUI helpers through their results alone: ordering the edges of a rectangle,
 * shortening a text to a pixel width, a condition that mirrors a view's visibility, and listeners
 * that sign on and off with a manager. The shortening cases run through two drawing contexts, one
 * measuring through a recording backend and one without a platform context, so both ways of
 * measuring must obey the same cutting rule. The remaining tests need no drawing context and work
 * on objects local to the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "gui/TQCondition.h"
#include "gui/TQGuiHelpers.h"
#include "gui/TQInfoListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CView.h"

using namespace VSTGUI;

namespace {

// The context must hold its own reference to the font, because forget gives up the one that came
// with new.
void useFont(CDrawContext& context, const char* name, long size) {
    auto* font = new CFontDesc(name, size, 0);
    context.setFont(font);
    font->forget();
}

}  // namespace

TEST(TQGuiHelpers, RepairRectOrdersTheEdges) {
    struct Case {
        CRect in, out;
    };
    // The cases swap both axes, neither, the horizontal pair alone, and both with negative
    // coordinates. In {3, 1, 2, 4} only 3 and 2 trade places, so each axis is ordered on its own.
    for (const Case& c : {Case{{10, 20, 0, 5}, {0, 5, 10, 20}}, Case{{0, 5, 10, 20}, {0, 5, 10, 20}},
                          Case{{3, 1, 2, 4}, {2, 1, 3, 4}}, Case{{-1, 9, -5, -9}, {-5, -9, -1, 9}}}) {
        CRect r = c.in;
        repairRect(r);
        EXPECT_EQ(r, c.out);
    }
}

TEST(TQGuiHelpers, ShortenStringCutsToTheWidthAndMarksLongCuts) {
    // Through the recording backend every character is half the font size wide: 5 pixels here.
    platform::graphics::RecordingContext recording;
    CDrawContext drawing(nullptr, &recording, nullptr);
    useFont(drawing, "Helvetica", 10);
    // Without a platform context, through the font map: DejaVu Sans Mono advances 1233/2048 em,
    // 12.04 pixels at 20: 6 characters measure 72, 7 measure 84, 4 measure 48, 5 measure 60.
    CDrawContext measuring(nullptr, nullptr, nullptr);
    useFont(measuring, "DejaVu Sans Mono", 20);
    struct Case {
        CDrawContext* context;
        std::string text;
        int maxWidth;
        std::string expected;
    };
    const std::string e = "\xc3\xa9";  // é, two bytes
    for (const Case& c : {
             // An exact fit stays whole, as eight characters do at 40. Width 34 holds six
             // characters (30) but not seven (35), so it cuts just as 30 does.
             Case{&drawing, "abcdefgh", 30, "abcd.."},  // six fit: four and two dots
             Case{&drawing, "abcdefgh", 34, "abcd.."},
             Case{&drawing, "abcdefgh", 25, "abc.."},  // five fit: still marked
             Case{&drawing, "abcdefgh", 20, "abcd"},   // four fit: no dots
             Case{&drawing, "abcdefgh", 40, "abcdefgh"}, Case{&drawing, "abc", 15, "abc"},
             Case{&drawing, "abcdefgh", 4, ""}, Case{&measuring, "abcdefgh", 75, "abcd.."},
             Case{&measuring, "abcdefgh", 50, "abcd"}, Case{&measuring, "abc", 37, "abc"},
             Case{&measuring, e + e + e + e + e + e + e + e, 75, e + e + e + e + ".."},  // whole characters
         }) {
        std::string text = c.text;
        EXPECT_EQ(shortenString(c.context, text, c.maxWidth), c.expected) << c.text << " " << c.maxWidth;
        // The caller's text must come back unchanged; the cut exists only in the returned string.
        EXPECT_EQ(text, c.text);
    }
    // The working copy holds at most 1023 characters.
    std::string longText(2000, 'x');
    // 2000 characters measure 10000 pixels, far below this width, so only the size of the working
    // copy can limit the result.
    EXPECT_EQ(shortenString(&drawing, longText, 1 << 30).size(), 1023u);
}

TEST(TQGuiHelpers, VisibleConditionFollowsItsView) {
    CView view({0, 0, 1, 1});
    TQViewVisibleCondition condition(&view);
    TQCondition& asked = condition;
    EXPECT_TRUE(asked.isTrue());
    view.setVisible(false);
    EXPECT_FALSE(asked.isTrue());
    EXPECT_FALSE(asked.isNonZero());
    asked.forceUpdate();
}

TEST(TQGuiHelpers, InfoListenersRegisterForTheirWholeLife) {
    struct Manager : TQInformManager {
        std::vector<std::string> log;
        void addInfoListener(TQInfoListener* l, long arg) override {
            // The suffix would show a missing listener, so a plain "add 42" also proves that one
            // was passed.
            log.push_back("add " + std::to_string(arg) + (l ? "" : " null"));
        }
        void removeInfoListener(TQInfoListener*) override { log.push_back("remove"); }
    } manager;
    struct Listener : TQInfoListener {
        using TQInfoListener::TQInfoListener;
        void onInformation(long) override {}
    };
    {
        // The inner scope ends the listener's life while the manager still exists, so the removal
        // can be read from the log afterwards.
        Listener listener(&manager, 42);
        EXPECT_EQ(listener.getManager(), &manager);
        EXPECT_EQ(manager.log, (std::vector<std::string>{"add 42"}));
    }
    EXPECT_EQ(manager.log, (std::vector<std::string>{"add 42", "remove"}));
    Listener alone(nullptr, 1);  // no manager: nothing to tell
}
