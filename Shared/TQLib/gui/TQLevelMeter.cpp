/*
 * Polls a level cell on update and shows it as a drawn bar or as a frame of a bitmap strip. The
 * bar draws straight away from update, on a fourth-root scale, and only when the level differs
 * from the last one. The strip meter works on a square-root scale: update reads and clears the
 * cell, lets the peak fall, picks the frame and marks the view dirty, and draw merely copies that
 * frame.
 */
#include "gui/TQLevelMeter.h"

#include <cfloat>
#include <cmath>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "foundation/TQRelaxed.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace VSTGUI;

float tqQuickSqrt(float x) {
    // The negated test also catches NaN, which would pass a plain x < FLT_MIN.
    if (!(x >= FLT_MIN))
        return 0.0f;
    // Infinity would have a reciprocal root of 0, and infinity times 0 is NaN.
    if (x > FLT_MAX)
        x = FLT_MAX;
#if defined(__SSE__) || defined(__x86_64__)
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    const float r = 1.0f / std::sqrt(x);
#endif
    // The Newton step removes nearly all of the estimate's error. For x = 4 a rough r of 0.49
    // gives 1.96 * (3 - 0.9604) * 0.5, about 1.9988, where x * r alone would give 1.96.
    return x * r * (3.0f - x * r * r) * 0.5f;
}

TQLevelMeter::TQLevelMeter(CRect& size, CControlListener* listener, int tag, TQFrame* frame, float* value,
                           bool horizontalBar)
    : TQControl(size, listener, tag, frame), valueCell(value), horizontal(horizontalBar) {}

TQLevelMeter::~TQLevelMeter() = default;

void TQLevelMeter::update(CDrawContext* context) {
    if (!isVisible() || !valueCell)
        return;
    // The fourth root lifts low levels: 0.0625 shows as 0.5. As lastLevel starts at -1, which no
    // root equals, the first visible update draws even in silence.
    if (tqQuickSqrt(tqQuickSqrt(tqRelaxedLoad(*valueCell))) == lastLevel)
        return;
    draw(context);
    setDirty(false);
}

void TQLevelMeter::draw(CDrawContext* context) {
    lastLevel = valueCell ? tqQuickSqrt(tqQuickSqrt(tqRelaxedLoad(*valueCell))) : 0.0f;
    if (!isVisible() || !context)
        return;
    context->setFillColor(backColor);
    context->drawRect(size, kStyleFilled);
    context->setLineWidth(1);
    uint8_t red = kYellowCColor.red;
    auto lineColour = [&](float g) {
        red = uint8_t(red - 1);
        context->setFrameColor(CColor{red, uint8_t(int32_t(g) & 255), kYellowCColor.blue, kYellowCColor.alpha});
    };
    if (!horizontal) {
        const CCoord H = size.bottom - size.top;
        if (H <= 0)
            return;
        // A level above full scale ends at the top edge.
        const CCoord y0 = std::max<CCoord>(CCoord(float(size.bottom) - lastLevel * float(H)), size.top);
        const CCoord n = size.bottom - y0;
        if (n <= 0)
            return;
        const float step = 255.0f / float(H);
        // Vertical lines are drawn from the top of the bar down, so green starts low and rises to
        // 255 at the base. With H 255 and a bar of 100 lines, step is 1 and g starts at 155: the
        // first line has 156, the last 255.
        float g = float((255 - int32_t(float(n) * step)) & 255);
        for (CCoord y = y0; y < size.bottom; ++y) {
            g += step;
            lineColour(g);
            context->moveTo(CPoint{size.left, y});
            context->lineTo(CPoint{size.right, y});
        }
    } else {
        const CCoord W = size.right - size.left;
        if (W <= 0)
            return;
        const CCoord n = std::min<CCoord>(CCoord(lastLevel * float(W)), W);
        if (n <= 0)
            return;
        const float step = 255.0f / float(W);
        // Here drawing starts at the base, so green falls from 255 as the bar moves right.
        float g = 255.0f;
        for (CCoord x = size.left; x < size.left + n; ++x) {
            g -= step;
            lineColour(g);
            context->moveTo(CPoint{x, size.top});
            context->lineTo(CPoint{x, size.bottom});
        }
    }
}

TQLevelMeterPic::TQLevelMeterPic(CRect size, CControlListener* listener, int tag, TQFrame* frame, CBitmap* strip,
                                 unsigned int frames, float* value)
    : TQControl(size, listener, tag, frame), frameCount(frames), normalFrameCount(frames), valueCell(value) {
    setBackground(strip);
}

TQLevelMeterPic::~TQLevelMeterPic() = default;

float TQLevelMeterPic::getMaxValue() { return valueCell ? tqRelaxedLoad(*valueCell) : 0.0f; }

void TQLevelMeterPic::resetMaxValue() {
    if (valueCell)
        tqRelaxedStore(*valueCell, 0.0f);
}

uint32_t TQLevelMeterPic::frameOf(float level) const {
    if (frameCount == 0)
        return 0;
    const float F = float(frameCount), N = float(normalFrameCount);
    // Levels up to 1 use the first N frames, higher ones the rest. The factor 2.41 is about 1 /
    // 0.414, so kMaxLevel lands on the last frame: with F 80 and N 60, 0.414 * 20 * 2.41 + 60 is
    // 79.95, frame 79.
    const float f = level <= 1.0f ? level * N : (level - 1.0f) * (F - N) * 2.41f + N;
    const uint32_t frame = f > 0.0f ? uint32_t(std::min(f, F)) : 0u;
    return frame >= frameCount ? frameCount - 1 : frame;
}

void TQLevelMeterPic::update(CDrawContext*) {
    const float s = std::min(tqQuickSqrt(getMaxValue()), kMaxLevel);
    // In silence the falling peak keeps shownFrame above 0, so updates go on until the peak has
    // reached frame 0.
    if (shownFrame == uint32_t(float(frameCount) * s))
        return;
    currentLevel = s;
    if (s > peakLevel)
        peakLevel = s;
    // Cleared after reading, so the next update sees only what was written since.
    resetMaxValue();
    uint32_t frame = frameOf(currentLevel);
    if (currentLevel < peakLevel) {
        // The peak loses 0.055 per update, so in silence it drops from 1 to 0 in 19 updates. While
        // it is above the current level, its frame is the one shown.
        peakLevel = std::max(0.0f, peakLevel - kPeakFall);
        frame = frameOf(peakLevel);
    }
    shownFrame = frame;
    const CCoord w = size.right - size.left, h = size.bottom - size.top;
    // A frame is as large as the view: frame 3 in a view 20 high starts at y 60.
    stripOffset = horizontal ? CPoint{CCoord(frame) * w, 0} : CPoint{0, CCoord(frame) * h};
    setDirty(true);
}

void TQLevelMeterPic::draw(CDrawContext* context) {
    CBitmap* strip = getBackground();
    if (!isVisible() || !strip || !context)
        return;
    CRect r = size;
    if (getTransparency())
        strip->drawTransparent(context, r, stripOffset);
    else
        strip->draw(context, r, stripOffset);
    setDirty(false);
}
