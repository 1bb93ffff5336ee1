#pragma once
// The zoom state of one editor window: design size, shown size, zoom factor and the list of
// factors the user can choose with their menu texts. Factors in the list are relative to a base
// factor decided from the design width (0.5 from 1501 pixels on, else 1.0); the absolute factor
// (relative x base) multiplies the design size. Every new factor is stored in the settings and
// restored by the next setOriginalWidthHeight when it still fits the screen.
#include <string>
#include <vector>

namespace VSTGUI {

class TQResizeHelper {
public:
    TQResizeHelper();
    virtual ~TQResizeHelper() = default;

    // Sets the design size and, unless "noresize" is set or zoom is disabled, decides the base
    // factor and restores the stored factor.
    void setOriginalWidthHeight(int width, int height);
    // Applies a relative factor and stores it; nothing for 0, a zero design width or when
    // disabled. The screen is not checked here.
    void setScaleFactor(float relative);
    // True for 1.0 and for factors whose window fits the main screen.
    bool isValidFactor(float relative) const;
    // The menu texts; "", "Not Supported", "" while zoom is disabled.
    std::vector<std::string>& getStringVec();
    float getFactorScaleforIndex(unsigned long index) const;
    std::string getStringForIndex(unsigned long index) const;
    long getCurrentScaleIndex() const;
    // The first list factor whose shown width lies within tolerance of width; 0 for none.
    float getFactorForWidth(int width, int tolerance) const;
    void setCustomResize(const std::vector<float>& list);
    // The list factor after (up) or before the nearest one; 0 beyond the list. Applies nothing.
    float scaleUpDown(bool up) const;
    float getDefaultScaleFactor() const { return baseFactor; }
    void createFactorStrings();

    void platformInit() {}
    void platformDeInit() {}
    void platformReInit() {}
    void setSystemWindow(void*) {}
    void forceDpi(float) {}

    int getOriginalWidth() const { return designWidth; }
    int getOriginalHeight() const { return designHeight; }
    int getScaledWidth() const { return scaledWidth; }
    int getScaledHeight() const { return scaledHeight; }
    // The absolute factor.
    float getScaleFactor() const { return factor; }
    float getInverseScaleFactor() const { return inverseFactor; }
    // The window is shown at other than its design size.
    bool isScaled() const { return scaledWidth != designWidth; }
    const std::vector<float>& getFactorList() const { return factors; }
    const std::string& getCurrentText() const { return currentText; }
    // Position of the list entry nearest to factor / base factor; of equally near entries the
    // first. 0 for an empty list.
    long nearestIndex() const;

    bool adaptToHost = false;
    bool enabled = false;

private:
    // "resizefactor0" for base 0.5, "resizefactor1" for base 1.0.
    std::string settingsKey() const;
    // Whether the design size times absolute fits the main screen (1920 x 1024 when there is none).
    bool fitsScreen(float absolute) const;

    int designWidth = 0;
    int designHeight = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    float factor = 1.0f;
    float inverseFactor = 1.0f;
    std::vector<float> factors;
    std::vector<std::string> texts;
    std::string currentText = "100 %";
    float baseFactor = 1.0f;
};

}  // namespace VSTGUI
