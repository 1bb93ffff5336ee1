/*
 * Paints a read-out in layers (background, static text or list entry, value text) and edits the
 * value by drag and wheel. update() is the polling side: it copies changed external text, mode and
 * value into the control and marks it dirty, while draw() paints from that state and reads the
 * external cells again for the frame, the list entry and the mode. The two share lastFrameOffset:
 * draw() records the strip offset it painted, and update() asks for a redraw when the new value
 * leads to another one. While dragging is set, update() leaves the value alone, so polling cannot
 * overwrite the user's edit.
 */
#include "gui/TQDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/TQTextHelpers.h"
#include "gui/TQCondition.h"
#include "gui/TQPictureFont.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CParamDisplay.h"
#include "foundation/TQRelaxed.h"

using namespace VSTGUI;

namespace {

constexpr std::size_t kLineSize = 1024;

// All four edges count as inside.
bool inside(const CRect& r, const CPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Truncation toward zero that stays defined for values an int cannot hold.
int64_t truncated(double v) {
    // Casting NaN or an out-of-range double to an integer is undefined, so non-finite values
    // become 0 and the rest is clamped just inside the int64_t range.
    if (!std::isfinite(v))
        return 0;
    return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}

// The list entry an external value selects; -1 (none) for a value that is not a number.
int64_t entryIndex(float external) { return std::isfinite(external) ? truncated(external) : -1; }

// Equal, two NaNs included.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The picture font's alignment for a text alignment: right (2) becomes the font's right (3).
int pictureAlignment(int align) { return align == 2 ? 3 : align; }

CRect inset(const CRect& r, int32_t l, int32_t t, int32_t rr, int32_t b) {
    return {r.left + l, r.top + t, r.right - rr, r.bottom - b};
}

}  // namespace

// ---- coloured entries ---------------------------------------------------------------------------

TQMultipleColoredText::TQMultipleColoredText() : font(gNormalFont) {}

void TQMultipleColoredText::addEntry(std::string entryText, CColor colour) {
    entries.push_back({std::move(entryText), colour});
}

// rect is a copy, so the offsets applied here do not reach the caller.
void TQMultipleColoredText::draw(CRect rect, CDrawContext* context, unsigned int index) {
    if (!context || index >= entries.size())
        return;
    context->setFont(font, fontSize, -1);
    rect.left += xOffset, rect.right += xOffset;
    rect.top += yOffset, rect.bottom += yOffset;
    context->setFontColor(entries[index].colour);
    context->drawString(entries[index].text.c_str(), rect, 0, static_cast<CHoriTxtAlign>(alignment));
}

// ---- display ------------------------------------------------------------------------------------

TQDisplay::TQDisplay(const CRect& r, CControlListener* l, int tag, TQFrame* f) : TQControl(r, l, tag, f) {
    type = kTQControlDisplay;
    fontColor = kBlackCColor;
}

TQDisplay::TQDisplay(const CRect& r, CControlListener* l, int tag, TQFrame* f, const char* staticText, bool withValue)
    : TQDisplay(r, l, tag, f) {
    showValue = withValue;
    if (staticText) {
        text = staticText;
        setDirty(true);
    }
}

// Frees just the two owned helpers. The menu, info source, strip bitmap and external cells are
// plain pointers that have to stay valid while they are set here.
TQDisplay::~TQDisplay() {
    delete condition;
    delete textSource;
}

// Null leaves the text as it is; an empty string clears it.
void TQDisplay::setstr(const char* newText) {
    if (!newText)
        return;
    text = newText;
    setDirty(true);
}

void TQDisplay::addAsterixToStringIfNotThere() {
    if (text.empty())
        return;
    if (text.find('*') == std::string::npos)
        text += '*';
    setDirty(true);
}

void TQDisplay::ctrlInit() {
    lineHeight = 0;
    externalText = nullptr;
    externalMax = 1.0f;
    externalMin = 0.0f;
    dragSensitivity = 1.0f;
    offThreshold = -300000.0f;
    width = 3;
    precision = 3;
    frameHeight = 0;
    frameCount = 0;
    // For a non-negative frame height frameOffset() does not return -1, so the next value change
    // is sure to ask for a redraw.
    lastFrameOffset = -1;
    marginLeft = marginTop = marginRight = marginBottom = 0;
    alpha = 0;
    backgroundAlphaBlend = false;
    directIndex = false;
    integerMode = false;
    horizontalDrag = false;
    cutText = false;
    alignment = 0;
    modeValue = nullptr;
    lastModeValue = -1.0f;
    condition = nullptr;
    textSource = nullptr;
    fontColor = kBlackCColor;
    type = kTQControlDisplay;
}

// The result is not clamped: bounds -20..20 map 10 to 0.75 but 30 to 1.25. For strip frames,
// clampFrame() does the limiting.
float TQDisplay::normalised(float external) const {
    const float range = externalMax - externalMin;
    return range == 0.0f ? 0.0f : (external - externalMin) / range;
}

int32_t TQDisplay::clampFrame(double index) const {
    const int64_t i = truncated(index);
    // The inner max keeps the upper bound at 0 for an empty strip; std::clamp needs its lower
    // bound not to exceed the upper one.
    return int32_t(std::clamp<int64_t>(i, 0, std::max(frameCount - 1, 0)));
}

int32_t TQDisplay::frameOffset(bool rounding) const {
    if (!externalValue)
        return clampFrame(double(frameCount - 1) * value) * frameHeight;
    if (directIndex)
        return clampFrame(tqRelaxedLoad(*externalValue)) * frameHeight;
    // With 11 frames of height 40 and a normalised value of 0.58, the index 5.8 truncates to 5
    // (offset 200); with rounding it is 6.3, so frame 6 (offset 240).
    return clampFrame(double(frameCount - 1) * normalised(tqRelaxedLoad(*externalValue)) + (rounding ? 0.5 : 0.0)) *
           frameHeight;
}

std::string TQDisplay::getValueText() {
    std::string out;
    char number[kValueTextSize] = "";
    // The first source that is set wins: info text, then a converter, then the number. The suffix
    // is added to the number alone.
    if (infoSource) {
        const char* info = infoSource->getInfoText();
        out = info ? info : "";
    } else if (stringConvert || stringConvertWithUser) {
        // Converters write at most kConverterTextSize bytes; the buffer is closed after the call.
        char converted[kConverterTextSize] = "";
        // The plain converter wins when both are set, and its text alone gets the prefix.
        if (stringConvert)
            stringConvert(value, converted);
        else
            stringConvertWithUser(value, converted, convertUser);
        converted[kConverterTextSize - 1] = '\0';
        out = stringConvert ? prefix + converted : std::string(converted);
    } else {
        // Integer mode comes before prefix, and prefix before format, so an integer is written
        // without the prefix and a format has no effect while a prefix is set.
        if (integerMode) {
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(truncated(value)));
            out = number;
        } else if (!prefix.empty()) {
            // The prefix is text, never part of the format: a "%" in it stays a per-cent sign.
            std::snprintf(number, sizeof number, "%*.*f", int(width), int(precision), double(value));
            out = prefix + " " + number;
        } else if (!format.empty()) {
            // The format is passed to snprintf with one double, so it may hold at most one
            // conversion, and that one has to take a double, such as %.1f.
            std::snprintf(number, sizeof number, format.c_str(), double(value));
            out = number;
        } else {
            std::snprintf(number, sizeof number, "%*.*f", int(width), int(precision), double(value));
            out = number;
        }
        out += suffix;
    }
    // Written as a negated comparison so that NaN shows the off text too. It replaces whatever
    // source was used above: with a threshold of -60, a value of -72 shows offText.
    if (!(value >= offThreshold))
        out = offText;
    if (out.size() > kValueTextSize - 1)
        out.resize(kValueTextSize - 1);
    return out;
}

void TQDisplay::drawLines(CDrawContext* context, const CRect& rect, const char* lines, int pictureAlign) {
    CRect line{rect.left, rect.top, rect.right, rect.top + lineHeight};
    // Counts breaks, not lines, hence the inclusive loop bound: two breaks make three lines.
    const unsigned count = getnumLineBreaks(lines);
    char buffer[kLineSize];
    for (unsigned i = 0; i <= count; ++i) {
        if (getLine(i, buffer, lines)) {
            // pictureAlign matters to the picture font alone; the other path takes the alignment
            // member, which is why its callers pass 0.
            if (pictureFont)
                pictureFont->draw(context, line, buffer, unsigned(pictureAlign), false, cutText ? 1 : 0);
            else
                context->drawString(buffer, line, 0, static_cast<CHoriTxtAlign>(alignment));
        }
        // Advances even when getLine() delivered nothing, so the lines below keep their places.
        line.top += lineHeight, line.bottom += lineHeight;
    }
}

void TQDisplay::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    CRect area = size;
    // Background.
    if (CBitmap* bitmap = getBackground()) {
        if (backgroundAlphaBlend)
            bitmap->drawAlphaBlend(context, area, CPoint{0, 0}, alpha);
        else if (getTransparency())
            bitmap->drawTransparent(context, area, CPoint{0, 0});
        else
            bitmap->draw(context, area, CPoint{0, 0});
    } else if (stripBitmap) {
        const int32_t offset = frameOffset(frameRounding);
        // Recorded only with an external cell, because update() compares it only then.
        if (externalValue)
            lastFrameOffset = offset;
        // In a horizontal strip the frames lie side by side, so frameHeight is then the step in x.
        const CPoint source = horizontalStrip ? CPoint{CCoord(offset), 0} : CPoint{0, CCoord(offset)};
        if (getTransparency())
            stripBitmap->drawTransparent(context, area, source);
        else
            stripBitmap->draw(context, area, source);
    } else if (!noResizableBackground) {
        resizableBackground.draw(size, context);
    }

    // Static text or list entry.
    CRect textRect = size;
    const bool haveStatic = !text.empty() || !coloredText.entries.empty();
    // Without a mode cell both the static text and the value are drawn. With one, 0 selects the
    // static text and 1 the value; any other number draws neither.
    if (haveStatic && !(modeValue && tqRelaxedLoad(*modeValue) != 0.0f)) {
        textRect = inset(size, marginLeft, marginTop, marginRight, marginBottom);
        const bool listed = !coloredText.entries.empty() && externalValue;
        if (pictureFont) {
            const int mapped = pictureAlignment(alignment);
            // A line height takes precedence over the list: the plain text is then drawn in lines
            // even if entries exist.
            if (lineHeight != 0) {
                drawLines(context, textRect, text.c_str(), mapped);
            } else if (listed) {
                const int64_t index = entryIndex(tqRelaxedLoad(*externalValue));
                const bool valid = index >= 0 && index < int64_t(coloredText.entries.size());
                pictureFont->draw(context, textRect,
                                  valid ? coloredText.entries[std::size_t(index)].text.c_str() : "Err",
                                  unsigned(coloredText.alignment), false, cutText ? 1 : 0);
            } else {
                pictureFont->draw(context, textRect, text.c_str(), unsigned(mapped), false, cutText ? 1 : 0);
            }
        } else {
            if (font)
                font->setStyle(fontStyle);
            context->setFont(font, fontSize, -1);
            context->setFontColor(fontColor);
            context->setFontSpace(fontSpace);
            if (lineHeight != 0) {
                drawLines(context, textRect, text.c_str(), 0);
            } else if (listed) {
                const int64_t index = entryIndex(tqRelaxedLoad(*externalValue));
                // Checked before the cast to unsigned, where 4294967296 would wrap to entry 0. An
                // index past the list draws nothing here, while the picture font writes "Err".
                if (index >= 0 && index <= int64_t(UINT32_MAX))
                    coloredText.draw(size, context, unsigned(index));
            } else {
                context->drawString(text.c_str(), textRect, 0, static_cast<CHoriTxtAlign>(alignment));
            }
            // The value goes right of the whole static text, whatever was drawn.
            textRect.left += context->getStringWidth(text.c_str());
            // The style is set on the font object itself, so it is put back to 0 for the next user
            // of that font.
            if (font)
                font->setStyle(0);
        }
    }

    // Value text.
    if (!showValue || (modeValue && tqRelaxedLoad(*modeValue) != 1.0f))
        return;
    const std::string valueText = getValueText();
    // After static text the margins are already in textRect and count again here: without a
    // picture font, a left margin of 4 and a text 30 wide start the value at 4 + 30 + 4 = 38.
    const CRect valueRect = inset(textRect, marginLeft, marginTop, marginRight, marginBottom);
    if (pictureFont) {
        const int mapped = pictureAlignment(alignment);
        if (lineHeight != 0) {
            // drawLines() reads the member, so cutting is switched off around the call and then
            // restored; the single-line branch passes 0 for the same effect.
            const bool cut = cutText;
            cutText = false;
            drawLines(context, valueRect, valueText.c_str(), mapped);
            cutText = cut;
        } else {
            pictureFont->draw(context, valueRect, valueText.c_str(), unsigned(mapped), false, 0);
        }
        return;
    }
    if (font)
        font->setStyle(fontStyle);
    context->setFont(font, fontSize, -1);
    context->setFontColor(fontColor);
    context->setFontSpace(fontSpace);
    if (lineHeight != 0)
        drawLines(context, valueRect, valueText.c_str(), 0);
    else
        context->drawString(valueText.c_str(), valueRect, 0, static_cast<CHoriTxtAlign>(alignment));
    context->setFontSpace(0);
    if (font)
        font->setStyle(0);
}

// A hidden display polls nothing; changes made meanwhile are picked up by the first update after
// it is shown again.
void TQDisplay::update(CDrawContext* context) {
    if (!isVisible())
        return;
    if (externalText && *externalText != text) {
        text = *externalText;
        setDirty(true);
    }
    if (modeValue) {
        // The mode cell may be shared with other threads (a knob's touch cell): one relaxed load.
        const float mode = tqRelaxedLoad(*modeValue);
        // same() treats two NaNs as equal; a plain comparison would mark the control dirty on
        // every update while the cell holds NaN.
        if (!same(mode, lastModeValue)) {
            setDirty(true);
            lastModeValue = mode;
        }
    }
    if (externalValue && !dragging) {
        // The cell may be the audio thread's (a meter): read as one relaxed atomic load.
        const float cell = tqRelaxedLoad(*externalValue);
        const float next = directIndex ? cell : normalised(cell);
        if (!same(next, value)) {
            // The new value alone does not ask for a redraw: the frame offset decides.
            const bool wasDirty = isDirty();
            value = next;
            // Moving the old value along keeps the mere difference between old and new from
            // counting as dirty. If a redraw was already due, it is left alone.
            if (!wasDirty)
                setOldValue(value);
            // If no strip has been drawn, lastFrameOffset is still -1 and each changed value asks
            // for a redraw, which a text read-out needs.
            if (frameOffset(false) != lastFrameOffset)
                setDirty(true);
        }
    }
    // Runs after the external text was copied, so the source has the last word. The text is
    // refilled and redrawn on each update for as long as the condition holds.
    if (condition && textSource && condition->isTrue()) {
        textSource->fill(text);
        setDirty(true);
    }
    // Comes last so that the dirty marks set above are in place when the base class runs.
    TQControl::update(context);
}

// Drag and wheel both end here. The value is limited before the listener is told, and the listener
// is called even if the limit left it unchanged. The external cell is not written.
void TQDisplay::changeValue(float delta) {
    value += delta;
    if (value > getMax())
        value = getMax();
    if (value < getMin())
        value = getMin();
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
}

MouseResult TQDisplay::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!inside(size, where) || !getMouseEnabled() || !isVisible())
        return kMouseNotHandled;
    // With a menu attached, the right button opens it and starts no drag; without one, it drags
    // like the left button.
    if ((buttons & kMouseRight) && menu) {
        CRect area = getMouseableArea();
        menu->showModal(TQModalMode(2), &where, getTag(), &area, false);
        return kMouseHandledNoTracking;
    }
    dragging = true;
    lastMouse = where;
    return kMouseHandled;
}

MouseResult TQDisplay::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!showValue || !(buttons & (kMouseLeft | kMouseRight)) || !dragging)
        return kMouseNotHandled;
    // Up or right raises the value, as y grows downward: 10 pixels up is a step of -10, times
    // -0.01 gives +0.1, or +0.005 with shift held.
    const double step = horizontalDrag ? -(where.x - lastMouse.x) : where.y - lastMouse.y;
    // Each move measures from the previous one, so pressing shift midway changes the speed without
    // a jump.
    lastMouse = where;
    const float delta = float(step * ((buttons & kKeyShift) ? -0.0005 : -0.01));
    changeValue(delta * dragSensitivity);
    return kMouseHandled;
}

MouseResult TQDisplay::onMouseUp(CPoint&, const long&, unsigned) {
    dragging = false;
    // The fraction is kept during the drag so that small steps add up, and dropped at release: 3.7
    // becomes 3.
    if (integerMode)
        setValue(std::trunc(value));
    setDirty(true);
    return kMouseNotHandled;
}

// Ends the drag so that polling resumes; the value reached so far is not rolled back.
void TQDisplay::onMouseCancelled(unsigned) {
    dragging = false;
    setDirty(true);
}

bool TQDisplay::onWheel(const CPoint&, const float& distance, const long&) {
    if (!getMouseEnabled() || !isVisible())
        return false;
    // The wheel ignores dragSensitivity and shift: a distance of 2 adds 0.035.
    changeValue(distance * 0.0175f);
    return true;
}
