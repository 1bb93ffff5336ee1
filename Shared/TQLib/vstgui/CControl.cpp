/*
 * Keeps a control's value in range, decides whether it needs redrawing and brackets its edits. The
 * value last drawn is compared with the current one, so changing the value is enough to make the
 * control dirty.
 */
#include "vstgui/CControl.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

CControl::CControl(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap) : CView(rect), listener(l), tag(t) {
    background = bitmap;
    if (background)
        background->remember();
    setDirty(true);
}

CControl::CControl(const CControl& other)
    : CView(other), listener(other.listener), tag(other.tag), oldValue(other.oldValue),
      defaultValue(other.defaultValue), value(other.value), vmin(other.vmin), vmax(other.vmax),
      wheelInc(other.wheelInc), clickTime(other.clickTime) {}

bool CControl::isDirty() const {
    // Any comparison with NaN fails, so two NaN values count as equal here.
    const bool differs = oldValue < value || oldValue > value;
    return differs || CView::isDirty();
}

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    // The old value must differ from the current one: 0.5 gets -1, while -1 itself gets 0.
    if (state)
        oldValue = value != -1.0f ? -1.0f : 0.0f;
    else
        oldValue = value;
}

bool CControl::isTypeOf(const char* type) const {
    return type && (std::strcmp(type, "CControl") == 0 || CView::isTypeOf(type));
}

void CControl::doIdleStuff() {
    if (parentFrame)
        parentFrame->doIdleStuff();
}

void CControl::bounceValue() {
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

bool CControl::checkDefaultValue(long buttons) {
    // An exact comparison, so a further modifier or button bit prevents the reset.
    if (buttons != (kMouseLeft | kKeyCommand))
        return false;
    beginEdit();
    value = getDefaultValue();
    if (isDirty() && listener)
        listener->valueChanged(this);
    endEdit();
    return true;
}

// The listener hears first here and last in endEdit, so its bracket encloses the frame's. Each
// call needs a matching endEdit.
void CControl::beginEdit() {
    if (listener)
        listener->controlBeginEdit(this);
    if (parentFrame) {
        parentFrame->setFocusView(this);
        parentFrame->beginEdit(tag);
    }
}

void CControl::endEdit() {
    if (parentFrame)
        parentFrame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::copyBackOffset() { backOffset = size.getTopLeft(); }

}  // namespace VSTGUI
