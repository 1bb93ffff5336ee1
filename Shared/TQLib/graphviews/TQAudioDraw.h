#pragma once
// The waveform renderer of the slice sampler's views: one channel of samples drawn into an
// offscreen image of its own, one peak per pixel column (a polyline, strokes from the centre or
// strokes mirrored about it, by the samples per column), over a background with an optional
// selection band, range bitmap and overlay.
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
class COffscreenContext;
}  // namespace VSTGUI

class TQFrame;

class TQAudioDraw {
public:
    TQAudioDraw(VSTGUI::CColor background, VSTGUI::CColor selection, VSTGUI::CColor line);
    ~TQAudioDraw();
    TQAudioDraw(const TQAudioDraw&) = delete;
    TQAudioDraw& operator=(const TQAudioDraw&) = delete;

    // Renders count samples of data into an image the size of rect (made anew when the size
    // changed). selStart < 0: no selection; otherwise the columns selStart to selEnd take the
    // selection colour. Without data only the background is drawn.
    void preDraw(VSTGUI::CRect rect, const float* data, unsigned long count, TQFrame* frame,
                 VSTGUI::CBitmap* rangeBitmap, int selStart, int selEnd, VSTGUI::CBitmap* overlay);
    // The waveform alone, into any context of w x h pixels (its origin at the image's top-left).
    void drawWave(VSTGUI::CDrawContext* c, long w, long h, const float* data, unsigned long count) const;
    // The peak of a column's samples: both extremes start at 0, the larger magnitude wins (the
    // minimum on a tie).
    static float columnPeak(float maximum, float minimum);
    // A value as a waveform can show it: limited to -1 ... 1, infinities and NaN as 0 (silence).
    static float drawable(float value);

    VSTGUI::COffscreenContext* offscreen = nullptr;  // owned
    VSTGUI::CColor backgroundColor;
    VSTGUI::CColor selectionColor;
    VSTGUI::CColor lineColor;
};
