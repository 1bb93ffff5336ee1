/*
 * Switches a text control between drawing its own text and lending its place to a native editor. A
 * click leads through onMouseDown to takeFocus, which creates the editor; looseFocus reads the
 * text back, removes the editor and reports a change. platformControl is the state that the rest
 * turns on: while it is set, draw paints nothing and size changes move the editor. Text stored
 * through copyText is cut to the buffer at a UTF-8 character boundary.
 */
#include "vstgui/CTextEdit.h"

#include <algorithm>
#include <cstring>

#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"
#include "vstgui/CViewContainer.h"
#include "vstgui/TQTextFieldMorvelin.h"
#include "vstgui/VSTGUIEditorInterface.h"

namespace VSTGUI {

const char* const kMsgLooseFocus = "LooseFocus";

// Returns a byte count and copies nothing. With the bytes 61 C3 A9 and limit 2, text[2] is a
// continuation byte, so n drops to 1 and the two-byte character is left out whole. Null text gives
// 0.
std::size_t utf8Prefix(const char* text, std::size_t length, std::size_t limit) {
    if (!text || length <= limit)
        return text ? length : 0;
    std::size_t n = limit;
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
        --n;
    return n;
}

CTextEdit::CTextEdit(const CRect& r, CControlListener* l, long t, const char* initial, CBitmap* background, long s)
    : CParamDisplay(r, background, s) {
    listener = l;
    tag = t;
    copyText(initial);
    setWantsFocus(true);
}

CTextEdit::CTextEdit(const CTextEdit& other)
    : CParamDisplay(other), editConvert(other.editConvert), editConvert2(other.editConvert2) {
    // The text member is still empty here, so the copy becomes dirty exactly when the source has
    // text. An editor open in the source is not taken over: platformControl starts null.
    if (std::strcmp(text, other.text) != 0)
        setDirty(true);
    copyText(other.text);
    setWantsFocus(true);
}

CTextEdit::~CTextEdit() {
    // Cleared before looseFocus, so that closing the editor during destruction does not call the
    // listener.
    listener = nullptr;
    if (platformControl)
        looseFocus();
}

void CTextEdit::copyText(const char* from) {
    const std::size_t length = from ? std::strlen(from) : 0;
    // One byte is kept back for the terminator, so at most 4095 bytes of text are stored; null is
    // stored as an empty string.
    const std::size_t n = utf8Prefix(from, length, kTextSize - 1);
    if (n)
        std::memcpy(text, from, n);
    text[n] = '\0';
}

bool CTextEdit::hasNativeView() const { return getFrame() && getFrame()->getNativeView(); }

// Null empties the text. The control becomes dirty only when the content differs, and the listener
// is not called from here.
void CTextEdit::setText(const char* newText) {
    if (!newText) {
        if (text[0]) {
            text[0] = '\0';
            setDirty(true);
        }
        return;
    }
    if (std::strcmp(newText, text) == 0)
        return;
    copyText(newText);
    setDirty(true);
}

void CTextEdit::getText(char* out, std::size_t capacity) const {
    if (!out || capacity == 0)
        return;
    const std::size_t n = utf8Prefix(text, std::strlen(text), capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void CTextEdit::textChanged(const char* changed) {
    if (textChangedCallback)
        textChangedCallback(changed, textChangedUser);
}

void CTextEdit::draw(CDrawContext* context) {
    // The native editor covers the control and shows the text, so only the dirty mark is cleared.
    if (platformControl) {
        setDirty(false);
        return;
    }
    char shown[kTextSize] = {};
    // The first converter set wins: the edit converters work on the text, the string converters on
    // the numeric value. Without any, the text is shown as it is.
    if (editConvert2) {
        editConvert2(text, shown, userData);
    } else if (editConvert) {
        editConvert(text, shown);
    } else if (stringConvert2 || stringConvert) {
        if (stringConvert2)
            stringConvert2(value, shown, userData);
        else
            stringConvert(value, shown);
        // Terminated before copyText, which measures the string with strlen.
        shown[kTextSize - 1] = '\0';
        copyText(shown);  // the converted value becomes the text
    } else {
        std::memcpy(shown, text, kTextSize);
    }
    shown[kTextSize - 1] = '\0';
    drawText(context, shown, nullptr);
    setDirty(false);
}

MouseResult CTextEdit::onMouseDown(CPoint&, const long& buttons, unsigned) {
    if (!(buttons & kMouseLeft))
        return kMouseNotHandled;
    // A click while this view already has the focus is left unhandled, so no second edit begins.
    if (getFrame() && getFrame()->getFocusView() == this)
        return kMouseNotHandled;
    if ((style & kDisplayDoubleClick) && !(buttons & kMouseDoubleClick))
        return kMouseNotHandled;
    // Paired with the endEdit in looseFocus, which runs once an editor has been open.
    beginEdit();
    takeFocus();
    return kMouseHandledNoTracking;
}

void CTextEdit::takeFocus() {
    // Keeps a repeated call from creating a second editor and losing the pointer to the first.
    if (platformControl)
        return;
    editEnded = false;
    if (!hasNativeView())
        return;
    // multiLine selects the function family here and again when the editor is moved, read and
    // removed, so it must not change while an editor is open.
    platformControl = multiLine ? addNSTextView(getFrame(), this) : addNSTextField(getFrame(), this);
}

void CTextEdit::looseFocus() {
    if (CFrame* frame = getFrame()) {
        if (frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        if (auto* editor = dynamic_cast<AEffGUIEditor*>(frame->getEditor()))
            editor->grabAllKeys(false);
    }
    if (!platformControl)
        return;
    endEdit();
    // Saved before the editor's text is read, as the comparison further down decides whether
    // anything changed.
    char old[kTextSize];
    std::memcpy(old, text, kTextSize);
    void* editor = platformControl;
    // Cleared first: the removal below may end the native editing, which then finds no editor.
    platformControl = nullptr;
    if (hasNativeView()) {
        // Read into a separate buffer, so a failed read leaves the stored text as it was.
        char read[kTextSize];
        if (multiLine ? getNSTextViewText(editor, read, long(kTextSize))
                      : getNSTextFieldText(editor, read, long(kTextSize)))
            std::memcpy(text, read, std::strlen(read) + 1);
    }
    if (multiLine)
        removeNSTextView(editor);
    else
        removeNSTextField(editor);
    // Comes after the editor is gone and the text is stored, so a listener that calls getText sees
    // the new content.
    if (std::strcmp(text, old) != 0) {
        setDirty(true);
        if (listener)
            listener->valueChanged(this);
    }
    // The loss of focus goes up the parent chain until a view takes it.
    CView* up = getParentView() ? getParentView() : getFrame();
    while (up) {
        if (up->notify(this, kMsgLooseFocus) == 1)
            break;
        up = up->getParentView();
    }
}

void CTextEdit::setViewSize(CRect& rect, bool invalid) {
    // Kept before the native view exists too; only the editor's move waits for it.
    CView::setViewSize(rect, invalid);
    if (!hasNativeView() || !platformControl)
        return;
    if (multiLine)
        moveNSTextView(platformControl, this);
    else
        moveNSTextField(platformControl, this);
}

// The view's own rectangle is not touched; only an open editor is placed again.
void CTextEdit::parentSizeChanged() {
    if (!hasNativeView() || !platformControl)
        return;
    if (multiLine)
        moveNSTextView(platformControl, this);
    else
        moveNSTextField(platformControl, this);
}

bool CTextEdit::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CTextEdit") == 0 || CParamDisplay::isTypeOf(type));
}

CView* CTextEdit::newCopy() const { return new CTextEdit(*this); }

}  // namespace VSTGUI
