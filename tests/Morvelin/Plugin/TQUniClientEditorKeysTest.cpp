// The editor's keys (F2, arrows, the re-save keys, grabbing), the manual opened from the help
// operation, and the editor-side host operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "Platform/view/Workspace.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/presets/TQUniClientResave.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "vstgui/CView.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Records program changes with the number of undo steps at that moment, and display updates;
// the program is not loaded.
class KeyEngine : public TQUniClient {
public:
    KeyEngine() : TQUniClient(enginetest::callback, 1, false) {}
    void setProgram(int program) override {
        // The undo count is read when the call arrives, so a log line such as "program 4 after 1
        // undo" proves that the undo step was made before the program changed.
        log.push_back("program " + std::to_string(program) + " after " + std::to_string(undoManager.getCount()) +
                      " undo");
        curProgram = program;
    }
    bool updateDisplay() override {
        log.push_back("display");
        return true;
    }
    // Sets the starting program without a log entry, so a test's expected log holds nothing but
    // what the keys caused.
    void at(int program) { curProgram = program; }
    std::vector<std::string> log;
};

// The notify backend is a raw pointer to the questions member, so the destructor unhooks it before
// any member goes. The editor pointer is borrowed from the engine and is good only as long as the
// engine lives.
struct KeyScene {
    platform::notify::Recorder questions;
    std::unique_ptr<KeyEngine> engine;
    TQUniClientEditor* ed;
    KeyScene() {
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<KeyEngine>();
        ed = engine->uniEditor;
        platform::notify::setBackend(&questions);
    }
    ~KeyScene() { platform::notify::setBackend(nullptr); }
    bool down(unsigned char virt) {
        // Character and modifier stay 0, so the virtual key alone decides what the editor does.
        VstKeyCode k{0, virt, 0};
        return ed->onKeyDown(k);
    }
    bool up(unsigned char virt) {
        VstKeyCode k{0, virt, 0};
        return ed->onKeyUp(k);
    }
    std::vector<std::string> asked() const {
        std::vector<std::string> out;
        // The button suffix is added for two-button questions only; the check on the size also
        // keeps the two index reads in range.
        for (const auto& c : questions.calls())
            out.push_back(c.text + (c.buttons.size() == 2 ? " [" + c.buttons[0] + "/" + c.buttons[1] + "]" : ""));
        return out;
    }
};

using Lines = std::vector<std::string>;

// A preset menu that records its rescans.
struct ScanMenu : TQOptionMenu {
    explicit ScanMenu(TQUniClientEditor& ed)
        : TQOptionMenu(VSTGUI::CRect{0, 0, 100, 20}, &ed, 558, ed.tqFrame, "default", 0) {}
    void ScanFolder(const char* path, const char* ext, int id, bool clear) override {
        // A null path is written as "null", because building a std::string from a null pointer is
        // undefined.
        scans.push_back(std::string(path ? path : "null") + " " + ext + " " + std::to_string(id) +
                        (clear ? " clear" : " keep"));
    }
    Lines scans;
};

// Takes every key release it is given.
struct KeyTaker : VSTGUI::CView {
    KeyTaker() : CView(VSTGUI::CRect{0, 0, 10, 10}) {}
    long onKeyUp(VstKeyCode&) override {
        ++ups;
        return 1;
    }
    int ups = 0;
};

}  // namespace

TEST(UniClientEditorKeys, F2RandomisesEvenWhileGrabbedAndGrabbedArrowsDoNothing) {
    KeyScene s;
    s.ed->grabAllKeys(true);
    EXPECT_TRUE(s.engine->grabsAllKeys());
    // Undo steps are compared with this starting count, so the test does not depend on what
    // construction may have recorded.
    const size_t steps = s.engine->undoManager.getCount();
    EXPECT_TRUE(s.down(TQUniClientEditor::kVirtF2));
    EXPECT_EQ(s.engine->undoManager.getCount(), steps + 1);  // randomising is one undo step
    // These virtual codes are left, up, right and down. With the grab on, both press and release
    // must return false, which leaves the key to the host.
    for (unsigned char k : {11, 12, 13, 14}) {
        EXPECT_FALSE(s.down(k)) << int(k);
        EXPECT_FALSE(s.up(k)) << int(k);
    }
    EXPECT_TRUE(s.engine->log.empty());
    s.ed->grabAllKeys(false);
    EXPECT_FALSE(s.engine->grabsAllKeys());
}

TEST(UniClientEditorKeys, ArrowPressIsTakenAndItsReleaseStepsTheProgramAfterAnUndoStep) {
    KeyScene s;
    s.engine->at(5);
    const size_t n = s.engine->undoManager.getCount();
    struct Case {
        unsigned char virt;
        int program;
    };
    // The cases run on from each other, starting at program 5: left gives 4, up 3, right 4 and
    // down 5 again.
    const Case cases[] = {{11, 4}, {12, 3}, {13, 4}, {14, 5}};
    Lines expected;
    size_t steps = n;
    for (const auto& c : cases) {
        EXPECT_TRUE(s.down(c.virt)) << int(c.virt);
        EXPECT_EQ(s.engine->log.size(), expected.size()) << "a press alone acts";
        EXPECT_TRUE(s.up(c.virt)) << int(c.virt);
        // Counted before the expected line is built, because the engine must already see the new
        // undo step when setProgram is called.
        ++steps;
        expected.push_back("program " + std::to_string(c.program) + " after " + std::to_string(steps) + " undo");
        expected.push_back("display");
    }
    EXPECT_EQ(s.engine->log, expected);

    // No clamping here: the engine decides about -1.
    s.engine->log.clear();
    // Left from program 0 must reach the engine as -1. The release is sent without a press, and
    // only the start of the line is compared because the undo count does not matter here.
    s.engine->at(0);
    s.up(11);
    EXPECT_EQ(s.engine->log.front().rfind("program -1 ", 0), 0u);
}

TEST(UniClientEditorKeys, InsertAndPageDownAskBeforeTheReSaveToolsOnlyWhenAllowed) {
    KeyScene s;
    // Tells whether a re-save tool ran since the last call: a run replaces the marker in the
    // report, and the lambda then puts the marker back for the next check.
    auto ran = [] {
        const bool r = s_missingPerPreset != "marker";  // each run starts by clearing the report
        s_missingPerPreset = "marker";
        return r;
    };
    // Without this first marker the next ran() would return true although no tool had run.
    s_missingPerPreset = "marker";

    EXPECT_FALSE(s.up(21));  // no setting
    EXPECT_FALSE(s.up(16));
    // A setting of 0 must act like a missing one. The two checks below cover all four releases so
    // far.
    setkeyvalue("resaveallpresets", 0);
    s.up(21);
    s.up(16);
    EXPECT_TRUE(s.asked().empty());
    EXPECT_FALSE(ran());

    setkeyvalue("resaveallpresets", 1);
    // An answer is an index into the buttons, so 1 picks Cancel. With nothing queued, as in the
    // next release, the question counts as answered with OK.
    s.questions.queueAnswer(1);  // Cancel
    s.up(21);
    EXPECT_FALSE(ran());
    s.up(21);  // OK
    EXPECT_TRUE(ran());
    s.questions.queueAnswer(1);
    s.up(16);
    EXPECT_FALSE(ran());
    s.up(16);
    EXPECT_TRUE(ran());
    EXPECT_EQ(s.asked(), (Lines{"resaving all presets ? [OK/Cancel]", "resaving all presets ? [OK/Cancel]",
                                "check layer 1 tqde [OK/Cancel]", "check layer 1 tqde [OK/Cancel]"}));

    // Other keys go on to the frame's focus view; a grab that begins while the question is up
    // keeps the key from it.
    ASSERT_TRUE(s.ed->open(nullptr, nullptr));
    auto* taker = new KeyTaker;
    s.ed->tqFrame->addView(taker);
    s.ed->tqFrame->setFocusView(taker);
    s.questions.queueAnswer(1);
    // Cancel stops the tool but not the key: it still reaches the focus view, whose return value
    // of 1 makes the editor report it as taken.
    EXPECT_TRUE(s.up(21));
    EXPECT_EQ(taker->ups, 1);
    // The hook runs while the question is showing, so this passes only if the editor looks at the
    // grab after the answer and not just before asking.
    s.questions.onShow = [&](const platform::notify::Call&) { s.ed->grabAllKeys(true); };
    s.questions.queueAnswer(1);
    EXPECT_FALSE(s.up(21));
    EXPECT_EQ(taker->ups, 1);
    EXPECT_TRUE(s.engine->log.empty());
    s.ed->close();
}

TEST(UniClientEditorKeys, HelpOpensTheManualFolderAsOneArgumentOrNothing) {
    KeyScene s;
    platform::view::RecordingOpener opener;
    platform::view::setOpener(&opener);
    // The quotes, spaces and semicolon would split or end a shell command line; the folder has to
    // survive as a single argument.
    const fs::path install = tqtest::makeTempDir("help") / "it's a \"folder\"; rm -rf x";

    EXPECT_FALSE(s.ed->openHelp());  // no setting
    setkeyvalue("installpath", install.c_str());
    s.engine->openHelp();  // no Manual folder
    EXPECT_FALSE(s.ed->openHelp());
    fs::create_directories(install / "Manual");
    s.engine->openHelp();
    const auto runs = opener.runs();
    // One run in total, so the three calls made before the Manual folder existed started nothing.
    ASSERT_EQ(runs.size(), 1u);
    const auto& argv = runs[0];
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], "xdg-open");
    EXPECT_EQ(argv[1].rfind("file://", 0), 0u);
    EXPECT_NE(argv[1].find("Manual/"), std::string::npos);
    EXPECT_EQ(argv[1].substr(argv[1].size() - 8), "/Manual/");
    // The opener is a local object, so it is unhooked before it goes out of scope.
    platform::view::setOpener(nullptr);
}

TEST(UniClientEditorKeys, HostUndoRedoAboutAndRescanOnTheEditor) {
    KeyScene s;
    s.engine->setParameter(kParamDMode, 0.2f);
    // The step is made while the value is still 0.2, so undo returns to 0.2 and redo brings back
    // the 0.9 set afterwards.
    s.engine->undoManager.createUndo(kParamDMode, nullptr);
    s.engine->setParameter(kParamDMode, 0.9f);
    s.ed->hostUndo();  // at once, on the calling (main) thread
    EXPECT_EQ(s.engine->getParameter(kParamDMode), 0.2f);
    s.ed->hostRedo();
    EXPECT_EQ(s.engine->getParameter(kParamDMode), 0.9f);

    float about = 0.0f;
    s.ed->openAbout();  // nothing without an about value or view
    s.ed->aboutFlag = &about;
    s.ed->openAbout();
    EXPECT_EQ(about, 1.0f);
    // The flag points at a local variable and must not outlive it.
    s.ed->aboutFlag = nullptr;

    // Only layer 0 has preset menus; each rescans its folder from scratch.
    ASSERT_TRUE(s.ed->open(nullptr, nullptr));
    auto* menu = new ScanMenu(*s.ed);
    const std::vector<TQOptionMenu*> kept = s.ed->presetMenus;
    // The recording menu stands in for the editor's own list, which is put back below before the
    // window closes.
    s.ed->presetMenus = {menu};
    s.ed->rescanSnapLayer(1, "tqp");
    EXPECT_TRUE(menu->scans.empty());
    s.ed->rescanSnapLayer(0, "tqp");
    EXPECT_EQ(menu->scans, (Lines{"null tqp -1 clear"}));
    s.ed->presetMenus = kept;
    // The menu was never added to the frame, so the test drops its own reference, and does so
    // while the frame it was built with is still open.
    menu->forget();
    s.ed->close();
}
