#pragma once
// Level meters over a float cell that the audio side writes: a bar of one-pixel lines shading
// from yellow at its base towards red at full scale, and a bitmap strip whose frame follows the
// level with a peak that falls back slowly. Both poll their cell on the per-tick update.
#include <cstdint>

#include "gui/TQControl.h"

// sqrt(x) as x times the reciprocal-square-root estimate refined by one Newton step; 0 for
// values below the smallest normal float (and for negative values and NaN).
float tqQuickSqrt(float x);

class TQLevelMeter : public TQControl {
public:
    TQLevelMeter(VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, float* value,
                 bool horizontal);
    ~TQLevelMeter() override;

    // Draws at once into the given context when the level changed.
    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;

    VSTGUI::CColor backColor = VSTGUI::kBlackCColor;
    float* valueCell = nullptr;
    float lastLevel = -1.0f;  // fourth root of the value last drawn
    bool horizontal = false;
};

class TQLevelMeterPic : public TQControl {
public:
    static constexpr float kMaxLevel = 1.414f;
    static constexpr float kPeakFall = 0.055f;

    // strip becomes the view's background: frameCount frames stacked vertically (side by side
    // with horizontal set).
    TQLevelMeterPic(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                    VSTGUI::CBitmap* strip, unsigned int frameCount, float* value);
    ~TQLevelMeterPic() override;

    void update(VSTGUI::CDrawContext* context) override;
    void draw(VSTGUI::CDrawContext* context) override;
    virtual float getMaxValue();
    virtual void resetMaxValue();

    // The frame of a level on the square-root scale.
    uint32_t frameOf(float level) const;

    uint32_t shownFrame = 0;
    uint32_t frameCount = 0;
    uint32_t normalFrameCount = 0;
    float peakLevel = 0.0f;
    float currentLevel = 0.0f;
    float* valueCell = nullptr;
    bool horizontal = false;
    VSTGUI::CPoint stripOffset;
};
