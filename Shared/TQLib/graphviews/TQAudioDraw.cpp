/*
 * Paints a waveform in layers: background and selection bands, the wave, the range bitmap, then
 * the overlay, each over the one before. preDraw() keeps its image for the next call of the same
 * size, while drawWave() touches no state of the object and can serve other contexts. The two
 * static helpers hold the peak and limiting rules that TQAudioView uses as well.
 */
#include "graphviews/TQAudioDraw.h"

#include <cmath>

#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQAudioDraw::TQAudioDraw(CColor background, CColor selection, CColor line)
    : backgroundColor(background), selectionColor(selection), lineColor(line) {}

TQAudioDraw::~TQAudioDraw() {
    if (offscreen)
        offscreen->forget();
}

float TQAudioDraw::columnPeak(float maximum, float minimum) {
    return std::fabs(minimum) < std::fabs(maximum) ? maximum : minimum;
}

float TQAudioDraw::drawable(float value) {
    // NaN would pass both comparisons below unchanged, so it has to be caught first.
    if (!std::isfinite(value))
        return 0.0f;
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

void TQAudioDraw::preDraw(CRect rect, const float* data, unsigned long count, TQFrame* frame, CBitmap* rangeBitmap,
                          int selStart, int selEnd, CBitmap* overlay) {
    const long w = long(rect.right - rect.left), h = long(rect.bottom - rect.top);
    if (w <= 0 || h <= 0)
        return;
    if (offscreen && (offscreen->getWidth() != w || offscreen->getHeight() != h)) {
        offscreen->forget();
        offscreen = nullptr;
    }
    if (!offscreen)
        offscreen = new COffscreenContext(frame, w, h, backgroundColor);
    COffscreenContext* c = offscreen;
    // Filled rectangles leave their last column and row out: each reaches one pixel further.
    auto fill = [c, h](long from, long to, CColor colour) {
        c->setFillColor(colour);
        c->drawRect({from, -1, to + 1, h + 1}, kStyleFilled);
    };
    if (selStart < 0) {
        fill(0, w, backgroundColor);
    } else {
        if (selStart != 0)
            fill(0, selStart, backgroundColor);
        if (w > selEnd)
            fill(selEnd, w, backgroundColor);
        // Painted after the background bands, so the selection's colour wins where they meet.
        fill(selStart, selEnd, selectionColor);
    }
    if (!data)
        return;
    drawWave(c, w, h, data, count);
    if (rangeBitmap && selEnd >= 0) {
        // The bitmap is inset by 4 pixels at each end of the selection.
        CRect r{selStart + 4, 0, selEnd - 4, h};
        rangeBitmap->draw(c, r);
    }
    if (overlay) {
        CRect r{0, 0, w, h};
        overlay->draw(c, r);
    }
}

void TQAudioDraw::drawWave(CDrawContext* c, long w, long h, const float* data, unsigned long count) const {
    if (!c || !data || w <= 0 || h <= 0)
        return;
    c->setFrameColor(lineColor);
    c->setLineWidth(1);
    c->moveTo({0, h / 2});
    const float spp = float(count) / float(w);
    // Bounds the work for long samples: at 1024 samples per column the stride is 20 + 6 = 26,
    // about 40 reads. Samples in between are not looked at.
    const unsigned long stride = (unsigned long)(0.02f * spp) + 6;
    float at = 0.0f;
    for (long x = 0; x < w; ++x) {
        const unsigned long from = (unsigned long)at;
        at += spp;
        const unsigned long to = (unsigned long)at;
        float maximum = 0.0f, minimum = 0.0f;
        // Keeps the reads inside data; a column whose end reaches count stays at 0.
        if (to < count)
            for (unsigned long i = from; i < to; i += stride) {
                const float s = data[i];
                if (!std::isfinite(s))
                    continue;  // silence
                if (s > maximum)
                    maximum = s;
                else if (s < minimum)
                    minimum = s;
            }
        // Limited before the conversion: the row lies within 0 ... h.
        const float v = drawable(columnPeak(maximum, minimum));
        // With h = 100, a value of 0.5 gives y = 75. The point is drawn at row 25, since rows
        // count downwards, and row 75 is its mirror image.
        const long y = long(float(h) * (v * 0.5f + 0.5f));
        c->lineTo({x, h - y});
        // Above 128 samples per column the stroke runs to the mirrored row, above 32 to the
        // centre; below that the points simply join up.
        if (spp > 128.0f)
            c->lineTo({x, y});
        else if (spp > 32.0f)
            c->lineTo({x, h / 2});
    }
}
