/*
 * Fades a shared pixel buffer at timed intervals and shows it. The buffer and the fade cell stay
 * with whoever passed them to initalize and must outlive their use here; until a buffer is bound,
 * update and draw do nothing.
 */
#include "gui/TQXYDraw.h"

#include <cmath>
#include <cstring>

#include "foundation/TQTextHelpers.h"
#include "gui/TQRawBlit.h"

using namespace VSTGUI;

TQXYDraw::TQXYDraw(CRect size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame), lastFadeTime(getCurrentMilliSecond()) {}

TQXYDraw::~TQXYDraw() = default;

void TQXYDraw::initalize(TQRawBlit* buffer, CColor* colour, float* fade, bool circleMode) {
    rawBlit = buffer;
    colorCell = colour;
    fadeCell = fade;
    circle = circleMode;
}

void TQXYDraw::update(CDrawContext*) {
    if (!isVisible() || !rawBlit)
        return;
    const int64_t now = getCurrentMilliSecond();
    // Even when no fade is due the view is marked dirty, so newly plotted points appear at once.
    if (now - lastFadeTime < kFadeIntervalMs) {
        setDirty(true);
        return;
    }
    if (rawBlit->pixels) {
        const float f = fadeCell ? *fadeCell : 0.0f;
        if (!circle) {
            rawBlit->fadeAlphaAway(f);
        } else {
            rawBlit->fadeAlphaAwayCircleOptimization(f);
            // Pixel (0, 0) lies outside the octagon: once its first byte is lit the whole
            // image falls to about a tenth at every step.
            uint32_t first = TQRawBlit::loadWord(rawBlit->pixels);
            uint8_t b[4];
            std::memcpy(b, &first, 4);
            if (b[0] != 0)
                TQRawBlit::scaleWords(rawBlit->pixels, rawBlit->width * rawBlit->height, 25);
        }
    }
    // Counted from this call, not from the due time: after a long pause there is one fade step,
    // with no catching up.
    lastFadeTime = now;
    setDirty(true);
}

void TQXYDraw::draw(CDrawContext* context) {
    if (!rawBlit || !isVisible())
        return;
    CRect r = size;
    rawBlit->drawRaw(context, r, CPoint(), -1);
    setDirty(false);
}
