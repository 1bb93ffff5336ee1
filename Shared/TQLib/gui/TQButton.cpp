/*
 * Turns clicks into value changes according to the button's mode, and draws the state as a bitmap
 * frame, a converted text or a plain box with a caption. A press sets value and usually reports it
 * through notify; release, cancel and hover then adjust the state and mark the control dirty. With
 * a linkedValue or a condition, update only compares and asks for a redraw, and draw fetches the
 * new value. Menus are served before the modes and leave pressed unset.
 */
#include "gui/TQButton.h"

#include <cstring>

#include "foundation/TQLIB.h"
#include "gui/TQColours.h"
#include "gui/TQCondition.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "gui/TQTruncate.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CParamDisplay.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

// All four edges count as inside, so two areas that touch share their border.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

constexpr long kAnyButton = kMouseLeft | kMouseMiddle | kMouseRight | kMouseButton4 | kMouseButton5;

}  // namespace

TQButton::TQButton(const CRect& r, CControlListener* l, int tag, TQFrame* f, const char* text, bool initialValue,
                   int behaviour)
    : TQControl(r, l, tag, f), mode(behaviour) {
    type = kTQControlButton;
    fontColor = TQLIB::getTQColor(kTQColour1);
    value = initialValue ? 1.0f : 0.0f;
    if (text && *text) {
        buttonText = text;
        setDirty(true);
    }
}

TQButton::~TQButton() { delete condition; }

// Null or empty text is ignored, so a caption can be replaced here but not cleared.
void TQButton::setButtonText(const char* text) {
    if (!text || !*text)
        return;
    buttonText = text;
    setDirty(true);
}

// 0 means equal, as with strcmp; a missing text on either side gives 1, even when both are
// missing.
int TQButton::cmpButtonText(const char* text) const {
    if (!text || !*text || buttonText.empty())
        return 1;
    return std::strcmp(buttonText.c_str(), text);
}

bool TQButton::isTypeOf(const char* name) const { return name && std::strcmp(name, "TQBUTTON") == 0; }

CRect TQButton::getSizeDirect() const {
    CRect r = size;
    for (const TQControl* info : mouseOverControls)
        r.unite(info->getSizeDirect());
    return r;
}

void TQButton::onMenuOpen(TQOptionMenu*) {
    setValue(1.0f);
    setDirty(true);
}

void TQButton::onMenuClose(TQOptionMenu*) {
    setValue(0.0f);
    setDirty(true);
}

// value has to be set before the call, since the listener is handed the button itself.
void TQButton::notify() {
    if (sendsEdits)
        beginEdit();
    if (listener)
        listener->valueChanged(this);
    if (sendsEdits)
        endEdit();
}

void TQButton::hideLater() {
    if (frame)
        hideTime = frame->clock + frame->infoHideDelay;
}

// ---- mouse ---------------------------------------------------------------------------------------

MouseResult TQButton::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(mouseableArea, where) || !(isVisible() || clickableWhenHidden))
        return kMouseNotHandled;

    auto* optionMenu = dynamic_cast<TQOptionMenu*>(menu);
    if (mode == kMenu && optionMenu) {
        CPoint at = optionMenu->getSizeDirect().getTopLeft();
        optionMenu->open(nullptr, at, nullptr, false);
        return kMouseNotHandled;
    }
    if (menu && ((buttons & kMouseRight) || (buttons & kKeyControl) || menuOnAnyClick)) {
        menu->setAdditionalIDOffset(0);
        menu->setAdditionalID(getTag());
        CRect area = mouseableArea;
        if (menuAtMouse) {
            CRect r = menu->getViewSize();
            // The menu moves across first and then down, keeping its width and height: one 80
            // wide, opened at x = 200, spans 200 to 280.
            r = {where.x, r.top, where.x + (r.right - r.left), r.bottom};
            menu->setViewSize(r);
            r = menu->getViewSize();
            r = {r.left, where.y, r.right, where.y + (r.bottom - r.top)};
            menu->setViewSize(r);
            menu->showModal(TQModalMode(2), &where, getTag(), &area, false);
        } else {
            menu->showModal(TQModalMode(2), nullptr, getTag(), &area, false);
        }
        return kMouseHandledNoTracking;
    }
    if (mode == kClickKind) {
        // The double click is tested first because the left button's bit may be set along with it.
        value = (buttons & kMouseDoubleClick) ? 3.0f : (buttons & kMouseLeft) ? 1.0f : 2.0f;
        if (listener)
            listener->valueChanged(this);
        return kMouseHandledNoTracking;
    }
    const bool left = buttons & kMouseLeft;
    // Presses without the left button end here, except in kToggle, which tells the buttons apart
    // by value.
    if (!left && !(mode == kToggle && (buttons & kAnyButton)))
        return kMouseHandledNoTracking;

    TQBeginEdit();
    showInfo();
    pressed = true;
    switch (mode) {
    case kCycle: {
        // Counts on from the linked value when there is one, since value is refreshed from it only
        // in draw and may be stale. With stateCount 3 the states run 0, 1, 2 and back to 0.
        float next = (linkedValue ? tqRelaxedLoad(*linkedValue) : value) + 1.0f;
        if (next >= float(stateCount))
            next = 0.0f;
        if ((buttons & kMouseRight) && stateCount >= 3)
            next = 0.0f;
        value = next;
        notify();
        break;
    }
    case kSet:
        value = 1.0f;
        notify();
        break;
    // The listener hears of this press only at release, when value is 0 again.
    case kSilentPress: value = 1.0f; break;
    case kToggle:
        // A nonzero state goes back to 0; from 0 the left button gives 1 and another button 2.
        value = value != 0.0f ? 0.0f : left ? 1.0f : 2.0f;
        notify();
        break;
    case kCycleOnRelease: break;
    default:  // 0, 3, 4, 5, a menu button without an option menu, unknown modes
        value = 1.0f;
        // Restarts the flash only if it is armed: draw counts 3 down to 1 over two draws and stops
        // there, so 1 means armed and at rest, while 0 keeps flashing off.
        if (flashCount > 0)
            flashCount = 3;
        notify();
        break;
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQButton::onMouseUp(CPoint& where, const long&, unsigned) {
    pressed = false;
    hideLater();
    switch (mode) {
    case kMomentary:
        // draw may have reset value from its source since the press; then there is nothing left to
        // report.
        if (value != 0.0f) {
            value = 0.0f;
            notify();
        }
        break;
    case kPressRelease:
    case kPressReleaseMove:
    case kSilentPress:
        value = 0.0f;
        notify();
        break;
    case kCycleOnRelease:
        // Tested against size, not the mouseable area used for the press, so letting go outside
        // size leaves the state alone.
        if (inside(size, where)) {
            value += 1.0f;
            if (value >= float(stateCount))
                value = 0.0f;
            notify();
        }
        break;
    default: break;
    }
    if (mode != kPressRelease)
        setDirty(true);
    return kMouseHandled;
}

MouseResult TQButton::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (pressed && mode == kPressReleaseMove && value == 1.0f && !(buttons & (kMouseLeft | kMouseRight)))
        notify();
    if (mode == kCycleOnRelease) {
        const bool over = inside(mouseableArea, where);
        if (over != mouseOver) {
            mouseOver = over;
            setDirty(true);
        }
    }
    return kMouseHandled;
}

// Ends the press without notify, so the listener is not told of the cancellation.
void TQButton::onMouseCancelled(unsigned) {
    pressed = false;
    hideLater();
    if (mode == kPressRelease || mode == kPressReleaseMove)
        value = 0.0f;
    setDirty(true);
}

MouseResult TQButton::onMouseEntered(CPoint&, const long&) {
    mouseOver = true;
    // 0xE selects the layouts in which frameFor can return a hover frame; the others look the same
    // either way.
    if (bitmapLayout & 0xEu)
        setDirty(true);
    if (frame && !frame->infosDisabled) {
        // Setting one of the two times puts the other to -1, so entering or leaving keeps just one
        // pending.
        showTime = frame->clock + frame->infoShowDelay;
        hideTime = -1;
    }
    return kMouseHandled;
}

MouseResult TQButton::onMouseExited(CPoint&, const long&) {
    mouseOver = false;
    if (bitmapLayout & 0xEu)
        setDirty(true);
    if (frame) {
        hideTime = frame->clock + frame->infoHideDelay;
        showTime = -1;
    }
    return kMouseHandled;
}

// ---- refresh and drawing -------------------------------------------------------------------------

void TQButton::update(CDrawContext* context) {
    if (!isVisible())
        return;
    // value stays as it is here, so each update marks the button dirty again until draw has taken
    // the new one.
    if (linkedValue && tqRelaxedLoad(*linkedValue) != value) {
        setDirty(true);
        hideLater();
    }
    if (condition) {
        const bool on = condition->isTrue();
        if ((!on && value != 0.0f) || (on && value != 1.0f))
            setDirty(true);
    }
    TQControl::update(context);
}

// Bits 2 and 3 each select a fixed set of three frames that ignores index. Otherwise each index
// owns a group of one to three frames: plain, then pressed with bit 0, then hover with bit 1. With
// both bits, index 2 gives 6, 7 and 8; with bit 1 alone it gives 4, and 5 for hover.
int32_t TQButton::frameFor(int32_t index) const {
    const int32_t b0 = bitmapLayout & 1u, b1 = (bitmapLayout >> 1) & 1u;
    if (bitmapLayout & 4u)
        return pressed ? 1 : mouseOver ? 2 : 0;
    if (bitmapLayout & 8u)
        return value != 0.0f ? 1 : mouseOver ? 2 : 0;
    const int32_t base = (1 + b0 + b1) * index;
    if (pressed && b0)
        return base + 1;
    return base + (mouseOver && b1 ? 1 + b0 : 0);
}

void TQButton::drawCaption(CDrawContext* context, const char* caption) {
    if (pictureFont) {
        pictureFont->draw(context, size, caption, textAlignment == 1 ? 1u : 0u, false, 0);
        return;
    }
    context->setFontColor(fontColor);
    context->setFont(font, fontSize, -1);
    context->drawString(caption, size, 0, static_cast<CHoriTxtAlign>(textAlignment));
}

void TQButton::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    if (linkedValue)
        value = tqRelaxedLoad(*linkedValue);
    // Evaluated after the linked value, so the condition wins when both are set.
    if (condition)
        value = condition->isTrue() ? 1.0f : 0.0f;

    if (listMode) {
        const int index = tqTruncate(value);
        // The sign is checked before the cast, which would turn -1 into a huge entry number.
        if (!coloredText.entries.empty() && index >= 0)
            coloredText.draw(size, context, unsigned(index));
        return;
    }

    int32_t index;
    if (flashCount >= 2) {
        --flashCount;
        value = 0.33f;
        index = 1;
    } else {
        index = tqTruncate(value);
    }

    if (CBitmap* bitmap = getBackground()) {
        CRect area = size;
        // Frames are stacked downward, each as high as the button: at height 20, frame 7 starts
        // 140 rows down.
        bitmap->draw(context, area, CPoint{0, CCoord(frameFor(index)) * (size.bottom - size.top)});
    } else if (stringConvert && linkedValue) {
        context->setFillColor(color);
        context->drawRect(size, kStyleFilled);
        // The converter may write up to kConverterTextSize bytes; the button shows the first 63.
        char converted[kConverterTextSize] = "";
        stringConvert(tqRelaxedLoad(*linkedValue), converted);
        converted[kConvertedTextLength] = '\0';
        drawCaption(context, converted);
    } else {
        context->setFrameColor(TQLIB::getTQColor(kTQColour1));
        context->setFillColor(TQLIB::getTQColor(value == 0.0f ? kTQColour0 : kTQColour10));
        context->drawRect(size, kStyleFilled);
        context->drawRect(size, kStyleStroked);
    }

    // The caption goes on top of what was drawn above; the button's own text hides externalText,
    // and coloredText is used only without either.
    const char* caption = !buttonText.empty() ? buttonText.c_str() : externalText;
    if (caption) {
        drawCaption(context, caption);
    } else if (!coloredText.entries.empty()) {
        const int entry = tqTruncate(value);
        if (entry >= 0)
            coloredText.draw(size, context, unsigned(entry));
    }
}
