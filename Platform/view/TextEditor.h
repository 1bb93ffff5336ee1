#pragma once
// A native text editor over a view: a single-line text field or a multi-line text view. It keeps
// a UTF-8 text with a selection, takes typed keys while it is the first responder, reports every
// change of its text and (a field only) the end of editing by return, tab or losing the focus,
// and cuts, copies and pastes through the window system's pasteboard (Command-A, X, C, V).
#include <functional>
#include <string>

#include "Platform/view/View.h"

namespace platform::view {

// The window system's general pasteboard (plain text).
std::string& generalPasteboard();

// Alignment values of a text editor.
enum class TextAlignment : int { kLeft = 0, kRight = 1, kCenter = 2 };

// Key codes of the window system that the editors use.
enum KeyCodes : unsigned short {
    kKeyCodeA = 0,
    kKeyCodeX = 7,
    kKeyCodeC = 8,
    kKeyCodeV = 9,
    kKeyCodeReturn = 36,
    kKeyCodeTab = 48,
    kKeyCodeDelete = 51,
};

class TextEditor : public View {
public:
    TextEditor(const Rect& frame, bool multiLine);
    ~TextEditor() override;

    bool isMultiLine() const { return multi; }

    // The text as UTF-8; setting it selects nothing and puts the insertion point at the end.
    std::string string() const;
    void setString(const std::string& utf8);
    // The selection in characters (code points).
    std::size_t selectionStart() const { return selStart; }
    std::size_t selectionLength() const { return selLength; }
    void setSelection(std::size_t start, std::size_t length);

    // Actions (also sent by the key equivalents).
    void selectAll();
    void cut();
    void copy();
    void paste();
    // Replaces the selection by text, as typing does.
    void insertText(const std::u32string& text);
    void deleteBackward();

    // Command-A, X, C and V on a key-down event; false for every other event.
    virtual bool performKeyEquivalent(const Event& e);
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event& e) override;
    // A field ends editing when the focus leaves it.
    void resignedFirstResponder() override { endEditing(); }
    // The field's end of editing (return, tab, or the focus moving away).
    void endEditing();

    // Look.
    graphics::FontChoice font;
    graphics::Color textColor{0, 0, 0, 1};
    graphics::Color backgroundColor{1, 1, 1, 1};
    graphics::Color insertionPointColor{0, 0, 0, 1};
    TextAlignment alignment = TextAlignment::kLeft;
    bool editable = true;

    // Notices to the editor's owner.
    std::function<void()> textDidChange;
    std::function<void()> textDidEndEditing;

private:
    void changed();
    void drawLayer(graphics::Context& context);

    bool multi;
    std::u32string content;
    std::size_t selStart = 0;
    std::size_t selLength = 0;
};

// UTF-8 and code points; invalid bytes become U+FFFD.
std::u32string utf8ToCodePoints(const std::string& utf8);
std::string codePointsToUtf8(const std::u32string& text);

}  // namespace platform::view
