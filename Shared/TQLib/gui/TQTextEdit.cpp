/*
 * Shows text in the plugin's own style and hands the typing to an embedded text edit control that
 * shares the field's rectangle, layer and background. The outer control does the drawing, while
 * the inner one holds the text and opens the native editor. Text therefore flows both ways: a
 * bound string or the current tempo is copied inward for showing and editing, and the result comes
 * back through the listener or when focus is lost. Position and dirty state must be kept the same
 * on both controls, which the shared base takes care of.
 */
#include "gui/TQTextEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/TQSystemInfo.h"
#include "gui/TQFrame.h"
#include "gui/TQGuiHelpers.h"
#include "gui/TQPictureFont.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace {

// Pixels kept free inside each side of a field around a cut text.
constexpr int kTextMargin = 2;

bool insideInclusive(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

// ---- shared part --------------------------------------------------------------------------------

TQTextFieldBase::TQTextFieldBase(const CRect& r, CControlListener* l, CControlListener* editListener, long t,
                                 TQFrame* f, CBitmap* background)
    : TQControl(r, l, t, f, background), textEdit(r, editListener, t, nullptr, nullptr, 0) {
    type = kTQControlTextEdit;
    textEdit.setParents(f, nullptr);
    textEdit.setLayer(getLayer());
    textEdit.setBackground(background);
    textEdit.setText("textedit");
}

// The listener is cleared first because it may be this very object, as in TQBPMControl, whose
// derived part is already destroyed when this runs. Only then can the focus be dropped and the
// parents and layer be detached.
TQTextFieldBase::~TQTextFieldBase() {
    // The embedded editor closes an open native editor without telling anybody.
    textEdit.setListener(nullptr);
    if (textEdit.isEditing())
        textEdit.looseFocus();
    textEdit.setParents(nullptr, nullptr);
    textEdit.setLayer(nullptr);  // the control's own layer goes with the control
}

void TQTextFieldBase::setDirty(bool state) {
    TQControl::setDirty(state);
    textEdit.setDirty(state);
}

// The rectangle is a copy, so the offset moves only the editor's top: a field from 20 to 40 with
// dy 3 gives an editor from 23 to 40. The margins widen the clickable area, not the editor itself.
void TQTextFieldBase::placeEditor(CRect r, int dy) {
    r.top += dy;
    textEdit.setLayer(getLayer());
    textEdit.setViewSize(r, true);
    textEdit.setMouseableArea(
        {r.left - mouseMarginLeft, r.top - mouseMarginTop, r.right + mouseMarginRight, r.bottom + mouseMarginBottom});
}

// Mode 8 moves only the right and bottom sides, mode 2 moves all four, and other modes leave the
// size alone. For left 10, right 110 and delta.x 5, mode 8 gives 10 to 115 and mode 2 gives 15 to
// 115. The editor then takes the plain size, without offset or margins.
bool TQTextFieldBase::editControlRect(CDrawContext* context, CPoint& delta, long& mode) {
    if (mode == 8) {
        size.right += delta.x;
        size.bottom += delta.y;
    } else if (mode == 2) {
        size.left += delta.x, size.right += delta.x;
        size.top += delta.y, size.bottom += delta.y;
    }
    if (context)
        draw(context);
    CRect r = size;
    textEdit.setViewSize(r, true);
    textEdit.setMouseableArea(r);
    return true;
}

void TQTextFieldBase::drawBackground(CDrawContext* context) {
    CBitmap* b = textEdit.getBackground();
    if (!b)
        return;
    CRect r = size;
    if (getTransparency())
        b->drawTransparent(context, r, CPoint{0, 0});
    else
        b->draw(context, r, CPoint{0, 0});
}

// Does nothing when the editor is of another class, since the cast then gives null.
void TQTextFieldBase::grabKeys(bool state) {
    if (auto* editor = dynamic_cast<AEffGUIEditor*>(getEditor()))
        editor->grabAllKeys(state);
}

// ---- text field ---------------------------------------------------------------------------------

TQTextEdit::TQTextEdit(const CRect& r, CControlListener* l, int t, TQFrame* f, CBitmap* background, int textStyle)
    : TQTextFieldBase(r, l, l, t, f, background) {
    textEdit.setStyle(textStyle);
    CRect place = r;
    placeEditor(place, 0);
}

// The bound string is written too, because draw prefers it and would otherwise go on showing the
// old text. A null pointer leaves the bound string as it is.
void TQTextEdit::setText(const char* newText) {
    if (boundText && newText)
        *boundText = newText;
    textEdit.setText(newText);
}

// 0.5 becomes 0.500000000. The largest float needs 39 digits before the point, so sign, point and
// nine decimals still fit in the buffer.
void TQTextEdit::setText(float v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%9.9f", double(v));
    setText(buffer);
}

void TQTextEdit::setText(int v) {
    const bool wasDirty = TQControl::isDirty() || textEdit.isDirty();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", v);
    setText(buffer);
    // Gives both controls the same dirty flag and keeps a redraw that was already due before the
    // text was set.
    setDirty(wasDirty || textEdit.isDirty());
}

void TQTextEdit::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    drawBackground(context);
    // Reading the bound string at each drawing makes a change by its owner visible at the next
    // redraw without a call to setText.
    const char* shown = boundText ? boundText->c_str() : textEdit.getText();
    CRect r = size;
    if (pictureFont) {
        pictureFont->draw(context, r, shown, 0, centreVertically, 1);
    } else {
        if (font)
            context->setFont(font, fontSize, font->getStyle());
        context->setFontColor(textEdit.getFontColor());
        if (textEdit.multiLine && font)
            font->setStyle(kFontMultiLine);
        // A line wider than the field is cut at its end to lie inside it, clear of its edges.
        std::string text = shown;
        // A field 100 wide leaves 96 pixels for the text. Multi-line text is not shortened.
        if (!textEdit.multiLine)
            text = shortenString(context, text, int(r.right - r.left) - 2 * kTextMargin);
        // The multi-line style is set on the font object itself, which others may use too, so it
        // is set back to 0 straight after this call.
        context->drawString(text.c_str(), r, 0, textEdit.getHoriAlign());
        if (textEdit.multiLine && font)
            font->setStyle(0);
    }
    setDirty(false);
}

// A bound string is copied into the editor before it opens, so the user starts from the current
// value. Keys are grabbed first as well, so that typing reaches the field from the beginning.
MouseResult TQTextEdit::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    if (!isVisible() || !getMouseEnabled() || !insideInclusive(textEdit.getMouseableArea(), where))
        return kMouseNotHandled;
    textEdit.setParents((buttons == kMouseRight || (buttons & kMouseLeft)) ? frame : textEdit.getFrame(), frame);
    if (boundText)
        textEdit.setText(boundText->c_str());
    grabKeys(true);
    textEdit.onMouseDown(where, buttons, touch);
    // Whatever the user leaves in the native editor differs from this, so the end of the edit
    // always reaches the listener.
    textEdit.setText("invalid");
    return kMouseHandled;
}

void TQTextEdit::takeFocus() {
    grabKeys(true);
    textEdit.takeFocus();
}

// The native editor is closed before its text is read, so the bound string receives the final
// text.
void TQTextEdit::looseFocus() {
    textEdit.looseFocus();
    grabKeys(false);
    if (boundText)
        *boundText = textEdit.getText();
}

void TQTextEdit::setViewSize(CRect& rect, bool invalid) {
    size = rect;
    if (invalid)
        TQControl::setDirty(true);
    placeEditor(rect, editOffsetY);
}

// ---- tempo field --------------------------------------------------------------------------------

TQBPMControl::TQBPMControl(TQSystemInfo& info, const CRect& r, int t, TQFrame* f, CBitmap* background)
    : TQTextFieldBase(r, nullptr, this, t, f, background), systemInfo(&info) {
    textEdit.setStyle(0);
    CRect place = r;
    placeEditor(place, 0);
}

// Text that is not a number reads as 0 and is raised to kMinTempo. The negated comparison also
// turns away a NaN, which passes through std::max here and fails every comparison.
void TQBPMControl::valueChanged(CControl*) {
    const float bpm = std::max(float(std::atof(textEdit.getText())), kMinTempo);
    if (!(bpm < kTempoLimit))
        return;
    systemInfo->applyTempo(double(bpm));
}

// The tempo can change elsewhere, so it is compared with the value last drawn.
void TQBPMControl::update(CDrawContext*) {
    if (systemInfo->tempo != shownTempo)
        setDirty(true);
}

void TQBPMControl::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    drawBackground(context);
    char shown[64];
    std::snprintf(shown, sizeof shown, "%3.2f", double(float(systemInfo->tempo)));
    // The unrounded tempo is stored; keeping the two-decimal value would make update see a
    // difference again and again for a tempo such as 120.123.
    shownTempo = systemInfo->tempo;
    textEdit.setText(shown);
    CRect r = size;
    if (pictureFont) {
        pictureFont->draw(context, r, shown, centred == 1 ? 1 : 0, false, 0);
    } else {
        if (font)
            context->setFont(font, fontSize, -1);
        context->setFontColor(fontColor);
        context->drawString(shown, r, 0, kAlignCenter);
    }
    setDirty(false);
}
