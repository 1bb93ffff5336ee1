#include "Platform/view/TextEditor.h"

#include <algorithm>

#include "Platform/view/HostView.h"

namespace platform::view {

std::string& generalPasteboard() {
    static std::string board;
    return board;
}

std::u32string utf8ToCodePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
        bool ok = extra >= 0 && i + std::size_t(extra) < s.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2)
                ok = false;
            else
                cp = (cp << 6) | (d & 0x3f);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::string codePointsToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xc0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xe0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(char(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(char(0xf0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(char(0x80 | (cp & 0x3f)));
        }
    }
    return out;
}

TextEditor::TextEditor(const Rect& frame, bool multiLine) : View(frame), multi(multiLine) {
    setWantsLayer(true);
    layer()->setDrawCallback([this](Layer&, graphics::Context& context) { drawLayer(context); });
}

TextEditor::~TextEditor() {
    if (layer())
        layer()->setDrawCallback(nullptr);
}

std::string TextEditor::string() const { return codePointsToUtf8(content); }

void TextEditor::setString(const std::string& utf8) {
    content = utf8ToCodePoints(utf8);
    selStart = content.size();
    selLength = 0;
    if (layer())
        layer()->setNeedsDisplay();
}

void TextEditor::setSelection(std::size_t start, std::size_t length) {
    selStart = std::min(start, content.size());
    selLength = std::min(length, content.size() - selStart);
}

void TextEditor::selectAll() { setSelection(0, content.size()); }

void TextEditor::copy() {
    if (selLength > 0)
        generalPasteboard() = codePointsToUtf8(content.substr(selStart, selLength));
}

void TextEditor::cut() {
    if (!editable || selLength == 0)
        return;
    copy();
    insertText(U"");
}

void TextEditor::paste() {
    if (!editable)
        return;
    std::u32string pasted = utf8ToCodePoints(generalPasteboard());
    // A field holds one line: line breaks become spaces.
    if (!multi)
        std::replace_if(pasted.begin(), pasted.end(), [](char32_t c) { return c == U'\n' || c == U'\r'; }, U' ');
    insertText(pasted);
}

void TextEditor::insertText(const std::u32string& text) {
    if (!editable)
        return;
    content.replace(selStart, selLength, text);
    selStart += text.size();
    selLength = 0;
    changed();
}

void TextEditor::deleteBackward() {
    if (!editable)
        return;
    if (selLength == 0) {
        if (selStart == 0)
            return;
        --selStart;
        selLength = 1;
    }
    insertText(U"");
}

void TextEditor::changed() {
    if (layer())
        layer()->setNeedsDisplay();
    if (textDidChange)
        textDidChange();
}

bool TextEditor::performKeyEquivalent(const Event& e) {
    if (e.type != EventType::kKeyDown || !(e.modifierFlags & kCommandKeyMask))
        return false;
    switch (e.keyCode) {
    case kKeyCodeA: selectAll(); return true;
    case kKeyCodeX: cut(); return true;
    case kKeyCodeC: copy(); return true;
    case kKeyCodeV: paste(); return true;
    default: return false;
    }
}

void TextEditor::keyDown(const Event& e) {
    if (performKeyEquivalent(e))
        return;
    if (e.modifierFlags & (kCommandKeyMask | kControlKeyMask)) {
        View::keyDown(e);
        return;
    }
    const char32_t c = e.characters.empty() ? 0 : e.characters[0];
    const bool isReturn = e.keyCode == kKeyCodeReturn || c == U'\r' || c == U'\n';
    const bool isTab = e.keyCode == kKeyCodeTab || c == U'\t';
    if (isReturn || isTab) {
        if (multi)
            insertText(isReturn ? U"\n" : U"\t");
        else
            endEditing();
        return;
    }
    if (e.keyCode == kKeyCodeDelete || c == 0x7f || c == 0x08) {
        deleteBackward();
        return;
    }
    std::u32string typed;
    for (char32_t ch : e.characters)
        if (ch >= 0x20 && ch != 0x7f && !(ch >= 0xf700 && ch <= 0xf8ff))
            typed.push_back(ch);
    if (typed.empty()) {
        View::keyDown(e);
        return;
    }
    insertText(typed);
}

void TextEditor::endEditing() {
    if (multi || !textDidEndEditing)
        return;
    // The owner may take this editor away while it is told: nothing of it is touched afterwards.
    auto notice = textDidEndEditing;
    notice();
}

void TextEditor::drawLayer(graphics::Context& context) {
    const Rect area = bounds();
    context.saveState();
    context.setFillColor(backgroundColor);
    context.fillRect(area);
    graphics::TextStyle style;
    style.color = textColor;
    const std::string text = string();
    const double width = context.textWidth(font, text);
    const double inset = 2;
    double x = area.x + inset;
    if (alignment == TextAlignment::kRight)
        x = area.x + area.width - inset - std::max(width, 0.0);
    else if (alignment == TextAlignment::kCenter)
        x = area.x + (area.width - std::max(width, 0.0)) / 2;
    context.clipToRect(area);
    context.drawTextInRect(font, text, {x, area.y, area.width - (x - area.x), area.height}, style);
    context.restoreState();
}

}  // namespace platform::view
