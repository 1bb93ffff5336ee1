// The native text editor's paste: a single-line field keeps one line, a text view keeps the
// pasted lines.
#include <gtest/gtest.h>

#include <string>

#include "Platform/view/TextEditor.h"

using namespace platform::view;

TEST(TextEditor, PastedLineBreaksBecomeSpacesInAFieldAndStayInATextView) {
    const std::string saved = generalPasteboard();
    struct Case {
        bool multiLine;
        const char* pasted;
        const char* result;  // pasted over "b" of "abc"
    } cases[] = {
        {false, "one\ntwo", "aone twoc"}, {false, "x\r\ny\r", "ax  y c"},   {false, "plain", "aplainc"},
        {true, "one\ntwo", "aone\ntwoc"}, {true, "x\r\ny\r", "ax\r\ny\rc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.multiLine ? "view " : "field ") + c.pasted);
        TextEditor editor({0, 0, 100, 20}, c.multiLine);
        editor.setString("abc");
        editor.setSelection(1, 1);
        int changes = 0;
        editor.textDidChange = [&] { ++changes; };
        generalPasteboard() = c.pasted;
        Event commandV;
        commandV.type = EventType::kKeyDown;
        commandV.modifierFlags = kCommandKeyMask;
        commandV.keyCode = kKeyCodeV;
        commandV.characters = U"v";
        EXPECT_TRUE(editor.performKeyEquivalent(commandV));
        EXPECT_EQ(editor.string(), c.result);
        EXPECT_EQ(editor.selectionStart(), 1 + std::string(c.pasted).size());  // after the paste
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(generalPasteboard(), c.pasted);  // the pasteboard keeps its line breaks
    }
    generalPasteboard() = saved;
}
