/*
 * Lays a native text editor over a CTextEdit, for one line or for several. Each editor sits inside
 * a holder view that clips it to the control's visible part; the add functions build both, the
 * move functions place them again and the remove functions destroy them. The one-line field
 * reports changes and the end of editing to the control, whereas the multi-line view sets no such
 * callbacks and its text is fetched with getNSTextViewText. A handle must go back to the functions
 * of its own kind, because they cast it without a check.
 */
#include "vstgui/TQTextFieldMorvelin.h"

#include <cstring>
#include <string>

#include "Platform/view/HostView.h"
#include "vstgui/CFrame.h"
#include "vstgui/CTextEdit.h"

namespace VSTGUI {

namespace pv = platform::view;
namespace pg = platform::graphics;

namespace {

pg::Color deviceColor(const CColor& c) {
    return {float(c.red) / 255.0f, float(c.green) / 255.0f, float(c.blue) / 255.0f, float(c.alpha) / 255.0f};
}

pv::View* nativeViewOf(const CTextEdit* control) {
    CFrame* frame = control ? control->getFrame() : nullptr;
    return frame ? static_cast<pv::View*>(frame->getNativeView()) : nullptr;
}

// The control's rectangle in the native view's coordinates.
pg::Rect frameRectOf(const CTextEdit* control) {
    CRect r = control->getViewSize();
    CPoint topLeft = r.getTopLeft();
    control->localToFrame(topLeft);
    return {double(topLeft.x), double(topLeft.y), double(r.right - r.left), double(r.bottom - r.top)};
}

// The look every editor takes from its control.
void takeLook(pv::TextEditor& editor, CTextEdit* control) {
    if (CFontDesc* font = control->getFont())
        if (const pg::FontChoice* choice = font->getPlatformFont())
            editor.font = *choice;
    editor.backgroundColor = deviceColor(control->getBackColor());
    editor.textColor = deviceColor(control->getFontColor());
    editor.setString(control->getText());
}

// Places an editor and its superview over the control's visible part; answers the area.
void follow(pv::TextEditor& editor, pv::View& holder, const CTextEdit* control) {
    CRect vis = control->getVisibleSize();
    vis.top -= 2;
    vis.bottom += 2;
    CPoint offset{-2, 0};
    control->localToFrame(offset);
    vis.left += offset.x, vis.right += offset.x;
    vis.top += offset.y, vis.bottom += offset.y;
    holder.setFrame({double(vis.left), double(vis.top), double(vis.right - vis.left), double(vis.bottom - vis.top)});
    // The holder covers only the visible part while the editor keeps the control's full width, so
    // a clipped control gives a negative position: with 30 pixels hidden on the left, the editor
    // starts at x = -30 and the holder's layer masks the rest.
    const CRect c = control->getViewSize();
    // In the holder's flipped coordinates: the control's top, 2 pixels higher, and 4 taller.
    editor.setFrame({double(c.left + offset.x - vis.left), double(c.top + offset.y - 2 - vis.top),
                     double(c.right - c.left), double(c.bottom - c.top + 4)});
    // The constructors get here before the holder has a superview, so the first placement asks for
    // no redraw.
    if (pv::View* outer = holder.superview())
        outer->setNeedsDisplayInRect({double(vis.left - 15), double(vis.top - 15), double(vis.right - vis.left + 30),
                                      double(vis.bottom - vis.top + 30)});
}

bool copyOut(const std::string& value, char* buffer, long size) {
    if (!buffer || size <= 0)
        return false;
    // One byte is held back for the terminator: with size 4, "abcdef" is copied as "abc". An empty
    // text succeeds even with size 1.
    const std::size_t n = utf8Prefix(value.c_str(), value.size(), std::size_t(size) - 1);
    if (n == 0 && !value.empty())
        return false;  // not even one character fits
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return true;
}

}  // namespace

// ---- field --------------------------------------------------------------------------------------

TQTextFieldMorvelin::TQTextFieldMorvelin(CTextEdit* control) : TextEditor({}, false), _textEdit(control) {
    const pg::Rect r = frameRectOf(control);
    box = new pv::View({r.x, r.y, r.width, r.height});
    box->setWantsLayer(true);
    box->layer()->setZPosition(kNativeEditorZPosition);
    box->layer()->setMasksToBounds(true);
    setFrame({0, 0, r.width, r.height});
    takeLook(*this, control);
    box->addSubview(this);
    syncSize();
    if (pv::View* native = nativeViewOf(control))
        native->addSubview(box);
    switch (control->getHoriAlign()) {
    case kAlignCenter: alignment = pv::TextAlignment::kCenter; break;
    case kAlignRight: alignment = pv::TextAlignment::kRight; break;
    default: break;
    }
    // The whole text is selected once the field has the focus.
    if (pv::HostView* host = hostView(); host && host->makeFirstResponder(this))
        selectAll();
    // Set last, so that filling in the text and taking the focus above are not reported to the
    // control as edits.
    textDidChange = [this] { textDidChangeNotice(); };
    textDidEndEditing = [this] { textDidEndEditingNotice(); };
}

void TQTextFieldMorvelin::syncSize() {
    if (_textEdit && box)
        follow(*this, *box, _textEdit);
}

void TQTextFieldMorvelin::textDidChangeNotice() {
    if (_textEdit)
        _textEdit->textChanged(string().c_str());
}

void TQTextFieldMorvelin::textDidEndEditingNotice() {
    if (!_textEdit)
        return;
    // Set before looseFocus, so code run by that call already finds the edit marked as ended.
    // Nothing of the field is used after the call.
    _textEdit->editEnded = true;
    _textEdit->looseFocus();
}

void TQTextFieldMorvelin::removeFromSuperview() {
    if (superview() && box) {
        // Cleared first: a change or end-of-editing notice raised during the removal then finds no
        // control and does nothing.
        _textEdit = nullptr;
        pv::View* container = box;
        // Cleared before the calls below, so a nested or repeated call skips this block and cannot
        // delete the holder twice.
        box = nullptr;
        container->removeFromSuperview();
        delete container;
    }
    View::removeFromSuperview();
}

// ---- multi-line view ----------------------------------------------------------------------------

TQTextViewMorvelin::TQTextViewMorvelin(CTextEdit* control) : TextEditor({}, true), _textEdit(control) {
    const pg::Rect r = frameRectOf(control);
    scroller = new pv::ScrollView({r.x, r.y, r.width, r.height});
    scroller->setWantsLayer(true);
    scroller->layer()->setZPosition(kNativeEditorZPosition);
    scroller->layer()->setMasksToBounds(true);
    scroller->layer()->setBackgroundColor(deviceColor(control->getBackColor()));
    setFrame({0, 0, r.width, r.height});
    takeLook(*this, control);
    insertionPointColor = {1, 1, 1, 1};
    scroller->setDocumentView(this);
    syncSize();
    if (pv::View* native = nativeViewOf(control))
        native->addSubview(scroller);
    // Takes the focus without selecting the text, unlike the one-line field.
    if (pv::HostView* host = hostView())
        host->makeFirstResponder(this);
}

void TQTextViewMorvelin::syncSize() {
    if (_textEdit && scroller)
        follow(*this, *scroller, _textEdit);
}

void TQTextViewMorvelin::removeFromSuperview() {
    if (scroller) {
        // As in the field, control and scroller are forgotten before the scroller is detached and
        // deleted, so a nested call goes straight to the base method.
        _textEdit = nullptr;
        pv::ScrollView* outer = scroller;
        scroller = nullptr;
        outer->removeFromSuperview();
        delete outer;
    }
    View::removeFromSuperview();
}

// ---- functions ----------------------------------------------------------------------------------

void* addNSTextField(CFrame*, CTextEdit* control) { return control ? new TQTextFieldMorvelin(control) : nullptr; }

// The control argument is not used: the field follows the control it was built for, and once
// removeFromSuperview has cleared that link nothing moves.
void moveNSTextField(void* field, CTextEdit*) {
    if (field)
        static_cast<TQTextFieldMorvelin*>(field)->syncSize();
}

void removeNSTextField(void* field) {
    if (!field)
        return;
    auto* f = static_cast<TQTextFieldMorvelin*>(field);
    // Cuts the link to the control and deletes the holder while the field still exists; the handle
    // is invalid after the delete.
    f->removeFromSuperview();
    delete f;
}

bool getNSTextFieldText(void* field, char* buffer, long size) {
    return field && copyOut(static_cast<TQTextFieldMorvelin*>(field)->string(), buffer, size);
}

void* addNSTextView(CFrame*, CTextEdit* control) { return control ? new TQTextViewMorvelin(control) : nullptr; }

void moveNSTextView(void* view, CTextEdit*) {
    if (view)
        static_cast<TQTextViewMorvelin*>(view)->syncSize();
}

void removeNSTextView(void* view) {
    if (!view)
        return;
    auto* v = static_cast<TQTextViewMorvelin*>(view);
    v->removeFromSuperview();
    delete v;
}

// Reads the editor's current text, not the control's. On false the buffer is unchanged.
bool getNSTextViewText(void* view, char* buffer, long size) {
    return view && copyOut(static_cast<TQTextViewMorvelin*>(view)->string(), buffer, size);
}

}  // namespace VSTGUI
