// The input script of the headless editor: every step with its words, and bad lines refused
// with their line numbers.
#include <gtest/gtest.h>

#include <utility>

#include "Platform/view/Event.h"
#include "Platform/view/ViewScript.h"

using namespace platform::view;
namespace pv = platform::view;

TEST(ViewScript, EveryStepWithItsWords) {
    const std::string script =
        "# a press, a drag and a release\n"
        "\n"
        "wait 120\n"
        "down 40.5 60 right shift cmd double\n"
        "move 80 90 shift alt\r\n"
        "up 80 90 right\n"
        "wheel 10 20 -1.5 3 shift\n"
        "key return ctrl alt\n"
        "key a\n"
        "set 7 0.25\n"
        "png shot.png\n"
        "drop 12 34.5 /a/one.wav two.aif\n";
    // Both results come back through references: the steps on success, the message on failure.
    std::vector<ViewStep> steps;
    std::string error;
    ASSERT_TRUE(parseViewScript(script, steps, error)) << error;
    ASSERT_EQ(steps.size(), 10u);
    using K = ViewStep::Kind;
    EXPECT_EQ(steps[0].kind, K::kWait);
    EXPECT_EQ(steps[0].ms, 120);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].kind, K::kDown);
    EXPECT_EQ(steps[1].x, 40.5);
    EXPECT_EQ(steps[1].y, 60);
    EXPECT_TRUE(steps[1].right);
    EXPECT_TRUE(steps[1].doubleClick);
    // The words after the coordinates come in any mix: right and double set their own flags, while
    // shift and cmd are combined into the modifier mask.
    EXPECT_EQ(steps[1].modifiers, pv::kShiftKeyMask | pv::kCommandKeyMask);
    EXPECT_EQ(steps[2].kind, K::kMove);
    // This line of the script ends in \r\n, so alt is recognised only if the carriage return is
    // not taken as part of the word.
    EXPECT_EQ(steps[2].modifiers, pv::kShiftKeyMask | pv::kOptionKeyMask);
    EXPECT_EQ(steps[3].kind, K::kUp);
    EXPECT_TRUE(steps[3].right);
    EXPECT_EQ(steps[4].kind, K::kWheel);
    EXPECT_EQ(steps[4].dx, -1.5);
    EXPECT_EQ(steps[4].dy, 3);
    EXPECT_EQ(steps[4].modifiers, pv::kShiftKeyMask);
    EXPECT_EQ(steps[5].kind, K::kKey);
    // A named key gives both its character and its key code.
    EXPECT_EQ(steps[5].characters, U"\r");
    EXPECT_EQ(steps[5].keyCode, 36);
    EXPECT_EQ(steps[5].modifiers, pv::kControlKeyMask | pv::kOptionKeyMask);
    EXPECT_EQ(steps[6].characters, U"a");
    EXPECT_EQ(steps[7].kind, K::kSet);
    EXPECT_EQ(steps[7].text, "7");
    EXPECT_EQ(steps[7].value, 0.25);
    EXPECT_EQ(steps[8].kind, K::kPng);
    EXPECT_EQ(steps[8].text, "shot.png");
    EXPECT_EQ(steps[9].kind, K::kDrop);
    EXPECT_EQ(steps[9].x, 12);
    EXPECT_EQ(steps[9].y, 34.5);
    // Every word after the two coordinates is a path, kept in order and as written, so a relative
    // path stays relative.
    EXPECT_EQ(steps[9].paths, (std::vector<std::string>{"/a/one.wav", "two.aif"}));
}

// A parameter value takes both ends of its range, 0 and 1.
TEST(ViewScript, SetTakesBothEndsOfTheRange) {
    // The ends are compared exactly; 1.0000001 and -0.0000001, just outside them, are refused in
    // the next test.
    for (const auto& [line, value] : {std::pair{"set gain 0", 0.0}, std::pair{"set gain 1", 1.0}}) {
        SCOPED_TRACE(line);
        std::vector<ViewStep> steps;
        std::string error;
        ASSERT_TRUE(parseViewScript(std::string(line) + "\n", steps, error)) << error;
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, ViewStep::Kind::kSet);
        EXPECT_EQ(steps[0].text, "gain");
        EXPECT_EQ(steps[0].value, value);
    }
}

TEST(ViewScript, ABadLineIsRefusedWithItsNumberAndNothingIsKept) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Among these are values that a lenient number parser would let through: strtod, for one,
    // reads nan as a number and stops quietly at the point of 1.5 when only an integer part is
    // wanted.
    for (const Case& c : {
             Case{"jump 1 2", "unknown step 'jump'"},
             Case{"wait", "expected 'wait MS'"},
             Case{"wait -5", "expected 'wait MS'"},
             Case{"wait 1.5", "expected 'wait MS'"},
             Case{"down 10", "expected 'down X Y'"},
             Case{"down x 10", "X and Y must be numbers"},
             Case{"move 1 nan", "X and Y must be numbers"},
             Case{"down 1 2 left", "unknown word 'left'"},
             Case{"down 1 2 shift shift", "'shift' given twice"},
             Case{"move 1 2 right", "unknown word 'right'"},
             Case{"wheel 1 2 3", "expected 'wheel X Y DX DY'"},
             Case{"key F13", "unknown key 'F13'"},
             Case{"set 7 1.5", "expected 'set ID VALUE'"},
             Case{"set 7 1.0000001", "expected 'set ID VALUE'"},
             Case{"set 7 -0.0000001", "expected 'set ID VALUE'"},
             Case{"png", "expected 'png FILE'"},
             Case{"drop 1 2", "expected 'drop X Y PATH...'"},
             Case{"drop 1 y a.wav", "X and Y must be numbers"},
         }) {
        SCOPED_TRACE(c.line);
        // The list starts with one default step, so a parser that cleared it or appended the valid
        // first line would be noticed.
        std::vector<ViewStep> steps{ViewStep{}};
        std::string error;
        // The bad line comes third, after a valid step and a comment, with another valid step
        // behind it.
        EXPECT_FALSE(parseViewScript(std::string("wait 10\n# note\n") + c.line + "\nwait 10\n", steps, error));
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(steps.size(), 1u);  // untouched
    }
}
