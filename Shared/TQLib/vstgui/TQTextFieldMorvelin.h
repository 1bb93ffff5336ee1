#pragma once
// The native editors a text edit control opens over itself while it has the focus: a single-line
// field in a container view, or a multi-line text view in a scroll view, both above every layer of
// the editor. The eight functions are how the control opens, moves, reads and closes them.
#include <cstddef>

#include "Platform/view/ScrollView.h"
#include "Platform/view/TextEditor.h"

namespace VSTGUI {

class CFrame;
class CTextEdit;

// Z position of the native editors' containers: above every view layer.
inline constexpr double kNativeEditorZPosition = 100000;

class TQTextFieldMorvelin : public platform::view::TextEditor {
public:
    // initWithCTextEdit:
    explicit TQTextFieldMorvelin(CTextEdit* control);
    // Follows the control's visible part, 2 pixels taller at the top and the bottom.
    void syncSize();
    // Takes the container away (and the field with it); the control is forgotten first, so the
    // end of editing that the removal causes reaches nobody.
    void removeFromSuperview();
    CTextEdit* textEdit() const { return _textEdit; }
    platform::view::View* container() const { return box; }

private:
    void textDidChangeNotice();
    void textDidEndEditingNotice();

    CTextEdit* _textEdit;
    platform::view::View* box = nullptr;  // owned until removal
};

class TQTextViewMorvelin : public platform::view::TextEditor {
public:
    explicit TQTextViewMorvelin(CTextEdit* control);
    void syncSize();
    void removeFromSuperview();
    CTextEdit* textEdit() const { return _textEdit; }
    platform::view::ScrollView* scrollView() const { return scroller; }

private:
    CTextEdit* _textEdit;
    platform::view::ScrollView* scroller = nullptr;  // owned until removal
};

void* addNSTextField(CFrame* frame, CTextEdit* control);
void moveNSTextField(void* field, CTextEdit* control);
void removeNSTextField(void* field);
// Copies the field's text as UTF-8 into buffer (size bytes with the terminator), cut at a
// character boundary when it does not fit; false, buffer untouched, when nothing fits.
bool getNSTextFieldText(void* field, char* buffer, long size);
void* addNSTextView(CFrame* frame, CTextEdit* control);
void moveNSTextView(void* view, CTextEdit* control);
void removeNSTextView(void* view);
bool getNSTextViewText(void* view, char* buffer, long size);

}  // namespace VSTGUI
