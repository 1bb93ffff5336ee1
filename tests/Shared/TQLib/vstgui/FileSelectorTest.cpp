/*
 * Checks how file types compare, how a file selector turns its settings into a panel request and
 * the answer into a list of paths, how a timer fires on the run loop, and how a point becomes an
 * angle around a centre. No real panel or real time is involved: answers are queued in a responder
 * before the selector runs, and a manual clock is advanced by hand. The panel backend and the
 * clock are shared by the whole process, so each test that replaces one puts it back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/RunLoop.h"
#include "vstgui/CFileSelector.h"
#include "vstgui/CVSTGUITimer.h"

using namespace VSTGUI;
namespace dlg = platform::dialogs;

namespace {

// Installs the responder for the length of a test. The destructor removes it again, as the backend
// would otherwise keep pointing at a dead local.
struct ScriptedPanels {
    dlg::Responder responder;
    ScriptedPanels() { dlg::setBackend(&responder); }
    ~ScriptedPanels() { dlg::setBackend(nullptr); }
};

// Keeps the sender and a copy of the message text, so tests compare messages by content and can
// read them after the sender's call has returned.
struct Listener : CBaseObject {
    std::vector<std::pair<CBaseObject*, std::string>> heard;
    long notify(CBaseObject* sender, const char* message) override {
        heard.emplace_back(sender, message);
        return 1;
    }
};

}  // namespace

TEST(FileExtension, EqualityByExtensionThenMimeThenMacTypeNeverDescription) {
    struct Case {
        CFileExtension a, b;
        bool equal;
    };
    // The first property that both sides have decides. Two different extensions therefore make a
    // pair unequal although the MIME types match, and a missing extension lets the MIME type
    // decide. A Mac type of 0 counts as not set, so two entries with nothing but the same
    // description are unequal. An extension on one side only gives nothing to compare.
    const Case cases[] = {
        {{"Wave", "wav"}, {"Audio", "wav"}, true},
        {{"Wave", "wav", "audio/wav"}, {"Wave", "aif", "audio/wav"}, false},  // extensions decide
        {{"Wave", nullptr, "audio/wav"}, {"Other", "wav", "audio/wav"}, true},
        {{"A", nullptr, nullptr, 0x57415645}, {"B", nullptr, nullptr, 0x57415645}, true},
        {{"A", nullptr, nullptr, 0}, {"A", nullptr, nullptr, 0}, false},
        {{"A", nullptr}, {"A", "a"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.getDescription() << "/" << c.b.getDescription();
        // Equality must not depend on which side lacks a property, so each pair is also compared
        // the other way round.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
    // A missing extension has to stay null in the copy. An empty string would count as a property
    // and change later comparisons.
    CFileExtension copy(cases[2].a);
    EXPECT_STREQ(copy.getMimeType(), "audio/wav");
    EXPECT_EQ(copy.getExtension(), nullptr);
}

TEST(FileSelector, DefaultExtensionPicksAListedTypeOrPutsACopyFirst) {
    CNewFileSelector* s = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile);
    s->addFileExtension(CFileExtension("Presets", "tqp"));
    s->addFileExtension(CFileExtension("Wave", "wav"));
    // Equal to the listed "wav" entry by extension, so that entry becomes the default with its own
    // description and the list stays at two.
    s->setDefaultExtension(CFileExtension("Other words", "wav"));
    ASSERT_NE(s->getDefaultExtension(), nullptr);
    EXPECT_STREQ(s->getDefaultExtension()->getDescription(), "Wave");
    EXPECT_EQ(s->getExtensions().size(), 2u);

    s->setDefaultExtension(CFileExtension("Presets", "tqp"));  // a default is set: nothing
    EXPECT_STREQ(s->getDefaultExtension()->getDescription(), "Wave");
    s->forget();

    s = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile);
    s->addFileExtension(CFileExtension("Presets", "tqp"));
    // Not in the list, so a copy goes to the front and the list grows from one entry to two.
    s->setDefaultExtension(CFileExtension("Aiff", "aif", "audio/aiff", 0x41494646));
    ASSERT_EQ(s->getExtensions().size(), 2u);
    EXPECT_STREQ(s->getExtensions().front().getExtension(), "aif");
    // The default is the list's own element. The object passed in was a temporary and is gone by
    // now.
    EXPECT_EQ(s->getDefaultExtension(), &s->getExtensions().front());
    EXPECT_EQ(s->getDefaultExtension()->getMacType(), 0x41494646);
    s->forget();

    const CFileExtension& all = CNewFileSelector::getAllFilesExtension();
    // Each call returns the same object, so callers may keep the reference.
    EXPECT_EQ(&all, &CNewFileSelector::getAllFilesExtension());
    EXPECT_STREQ(all.getDescription(), "All Files");
    // Its extension is empty and not null, unlike its MIME type, which is not set at all.
    EXPECT_STREQ(all.getExtension(), "");
    EXPECT_EQ(all.getMimeType(), nullptr);
}

TEST(FileSelector, PanelRequestsCarryTheSettingsAndResultsFollowTheAnswer) {
    ScriptedPanels panels;
    // Answers are used up in the order they were queued: the first run gets the path, the second
    // the cancel.
    panels.responder.queuePath("/tmp/a b/one.tqp");
    panels.responder.queueCancel();

    CNewFileSelector* s = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile);
    s->setTitle("Save Preset");
    s->setInitialDirectory("/tmp/a b");
    s->setDefaultSaveName("new file");
    s->addFileExtension(CFileExtension("Presets", "tqp"));
    EXPECT_TRUE(s->runModal());
    ASSERT_EQ(s->getNumSelectedFiles(), 1);
    EXPECT_STREQ(s->getSelectedFile(0), "/tmp/a b/one.tqp");
    // An index past the last result gives null, so a caller may walk the list until then.
    EXPECT_EQ(s->getSelectedFile(1), nullptr);

    EXPECT_FALSE(s->runModal());  // cancelled: no file
    // A cancelled run also drops the path of the run before it; otherwise a caller could take the
    // old file for a new choice.
    EXPECT_EQ(s->getNumSelectedFiles(), 0);
    EXPECT_EQ(s->getSelectedFile(0), nullptr);
    s->setTitle(nullptr);
    EXPECT_EQ(s->getTitle(), nullptr);
    s->forget();

    // The responder keeps its own record of the requests, so they can be read after the selector
    // is released. The cancelled run counts as well, which makes two.
    auto req = panels.responder.requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].style, dlg::Style::save);
    EXPECT_EQ(req[0].title, "Save Preset");
    EXPECT_EQ(req[0].initialFolder, "/tmp/a b");
    EXPECT_EQ(req[0].defaultName, "new file");
    ASSERT_EQ(req[0].fileTypes.size(), 1u);
    EXPECT_EQ(req[0].fileTypes[0].extension, "tqp");
    EXPECT_EQ(req[0].fileTypes[0].description, "Presets");

    // Styles map to the panels; a folder panel offers no save name.
    const std::pair<CNewFileSelector::Style, dlg::Style> styles[] = {
        {CNewFileSelector::kSelectFile, dlg::Style::open},
        {CNewFileSelector::kSelectDirectory, dlg::Style::chooseFolder},
    };
    for (auto [mine, theirs] : styles) {
        s = CNewFileSelector::create(nullptr, mine);
        s->setDefaultSaveName("x");
        // Two paths are answered although the selector did not allow several, to show that the
        // selector itself limits the result to one.
        panels.responder.queueAnswer(std::vector<std::string>{"/p/1", "/p/2"});
        EXPECT_TRUE(s->runModal());
        EXPECT_EQ(s->getNumSelectedFiles(), 1);  // one path unless several were allowed
        s->forget();
        EXPECT_EQ(panels.responder.requests().back().style, theirs);
        EXPECT_EQ(panels.responder.requests().back().defaultName, "");
    }
    // An unknown style yields no object, so there is nothing to release here.
    EXPECT_EQ(CNewFileSelector::create(nullptr, static_cast<CNewFileSelector::Style>(3)), nullptr);
}

TEST(FileSelector, RunNeedsADelegateAndTellsItTheEnd) {
    ScriptedPanels panels;
    CNewFileSelector* s = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile);
    s->setAllowMultiFileSelection(true);
    // Without a delegate nobody could be told the end, so run gives up before a panel is
    // requested.
    EXPECT_FALSE(s->run(nullptr));
    EXPECT_TRUE(panels.responder.requests().empty());

    Listener delegate;
    panels.responder.queueAnswer(std::vector<std::string>{"/p/1", "/p/2"});
    // The delegate has been told by the time run returns here, and the results are already in the
    // selector.
    EXPECT_TRUE(s->run(&delegate));
    EXPECT_EQ(s->getNumSelectedFiles(), 2);
    EXPECT_STREQ(s->getSelectedFile(1), "/p/2");
    ASSERT_EQ(delegate.heard.size(), 1u);
    EXPECT_EQ(delegate.heard[0].first, s);
    EXPECT_EQ(delegate.heard[0].second, kSelectEndMessage);
    EXPECT_TRUE(panels.responder.requests()[0].allowMultiple);
    s->forget();
}

TEST(Timer, FiresOnTheRunLoopAndRestartsOnANewFireTime) {
    platform::runloop::ManualClock clock;
    // The former clock is kept and put back at the end. The inner block ends first, so the timers
    // are destroyed while the manual clock is still installed.
    auto* previous = platform::runloop::setClock(&clock);
    {
        Listener target;
        CVSTGUITimer timer(&target, 25);
        // stop answers whether the timer was running, so it is false before the first start.
        EXPECT_FALSE(timer.stop());
        EXPECT_TRUE(timer.setFireTime(40));  // stopped: stored, stays stopped
        EXPECT_FALSE(timer.isRunning());
        clock.advance(100);
        EXPECT_TRUE(target.heard.empty());

        EXPECT_TRUE(timer.start());
        // A second start answers true but must not register the timer twice; 100 ms would then
        // bring four messages instead of two.
        EXPECT_TRUE(timer.start());
        clock.advance(100);
        ASSERT_EQ(target.heard.size(), 2u);  // at 40 and 80
        EXPECT_EQ(target.heard[0].first, &timer);
        EXPECT_STREQ(target.heard[0].second.c_str(), "timer fired");

        EXPECT_FALSE(timer.setFireTime(40));  // same value: false, still running
        EXPECT_TRUE(timer.isRunning());
        // Counted from this moment, the 30 ms below bring messages at 10, 20 and 30, and 2 + 3 =
        // 5.
        EXPECT_TRUE(timer.setFireTime(10));  // restarted from now
        clock.advance(30);
        EXPECT_EQ(target.heard.size(), 5u);

        EXPECT_TRUE(timer.stop());
        clock.advance(100);
        EXPECT_EQ(target.heard.size(), 5u);

        CVSTGUITimer silent(nullptr, 5);  // no object: fires into nothing
        EXPECT_TRUE(silent.start());
        clock.advance(20);
        {
            CVSTGUITimer dying(&target, 5);
            dying.start();
        }  // destroyed while running: leaves the loop
        // Four intervals of the destroyed timer. The count stays at 5 only if its destructor took
        // it off the loop.
        clock.advance(20);
        EXPECT_EQ(target.heard.size(), 5u);
    }
    // The timer without an object was never stopped, so its destructor must have removed it too.
    EXPECT_EQ(platform::runloop::RunLoop::current().timerCount(), 0u);
    platform::runloop::setClock(previous);
}

TEST(PointAngle, SixtyFourthsOfADegreeCounterClockwiseWithYUp) {
    struct Case {
        CPoint point;
        long angle;
    };
    // A full turn is 360 * 64 = 23040. Points have y growing downwards, so the smaller y of 90
    // lies above the centre. The arctangent is truncated towards zero before the offset of its
    // half is added, so the diagonals miss the exact 2880, 8640, 14400 and 20160 by one, to either
    // side. Rounding instead would change these four values.
    const Case cases[] = {
        {{100, 90}, 5760},    // above
        {{90, 100}, 11520},   // left
        {{100, 110}, 17280},  // below
        {{110, 100}, 0},      // right
        {{100, 100}, 17280},  // the centre itself
        {{110, 90}, 2879},    // 45 degrees up right: 2879.99993 truncated
        {{90, 90}, 8641},     // up left: trunc(-2879.99) + 11520
        {{90, 110}, 14399},   // down left: trunc(2879.99) + 11520
        {{110, 110}, 20161},  // down right: trunc(-2879.99) + 23040
    };
    for (auto c : cases) {
        CPoint centre{100, 100};
        EXPECT_EQ(convertPoint2Angle(centre, c.point), c.angle) << c.point.x << "," << c.point.y;
    }
}
