/*
 * Turns a design size and a relative zoom factor into a shown size, and keeps the choice in the
 * settings as a whole percentage. The design size has to be set first, with enabled already true,
 * because setOriginalWidthHeight decides the base factor on which later factors, keys and screen
 * checks rest. It ends in setScaleFactor, the same path a later choice takes, so restoring also
 * writes the setting again. Lookups by index, width or step return values and leave the shown size
 * alone.
 */
#include "vstgui/TQResizeHelper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/TQRegistry.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace VSTGUI {

TQResizeHelper::TQResizeHelper() {
    for (float f : {0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f})
        factors.push_back(f);
    createFactorStrings();
}

std::string TQResizeHelper::settingsKey() const {
    char key[32];
    std::snprintf(key, sizeof key, "resizefactor%d", static_cast<int>(baseFactor));
    return key;
}

bool TQResizeHelper::fitsScreen(float absolute) const {
    int screenWidth = 1920, screenHeight = 1024;
    getSizeOfScreen(&screenWidth, &screenHeight);
    // Truncates as setScaleFactor does, so the size tested is the size shown; an exact fit passes.
    return screenWidth >= static_cast<int>(designWidth * absolute) &&
           screenHeight >= static_cast<int>(absolute * designHeight);
}

void TQResizeHelper::setOriginalWidthHeight(int width, int height) {
    designWidth = scaledWidth = width;
    designHeight = scaledHeight = height;
    if (getkeyvalue("noresize") != 0)
        return;
    const bool force = getkeyvalue("forceresize") != 0;
    if (!enabled)
        return;
    // Has to come before settingsKey, which builds the key from the base.
    baseFactor = width >= 1501 ? 0.5f : 1.0f;
    const int stored = getkeyvalue(settingsKey().c_str());
    float relative = 1.0f;
    if (stored != 0) {
        // The setting holds the absolute factor in percent: 75 with base 0.5 gives 0.75 / 0.5 =
        // 1.5 relative. If that no longer fits and is not forced, 1.0 is applied and stored in its
        // place.
        relative = static_cast<float>(stored * 0.01 / baseFactor);
        if (relative != 1.0f && !fitsScreen(relative * baseFactor) && !force)
            relative = 1.0f;
    }
    setScaleFactor(relative);
}

long TQResizeHelper::nearestIndex() const {
    const float ratio = factor / baseFactor;
    float best = 100.0f;
    long index = 0;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const float distance = std::fabs(ratio - factors[i]);
        // Strictly less keeps the earlier entry on a tie.
        if (distance < best) {
            best = distance;
            index = static_cast<long>(i);
        }
    }
    return index;
}

void TQResizeHelper::setScaleFactor(float relative) {
    if (designWidth == 0 || relative == 0.0f || !enabled)
        return;
    factor = relative * baseFactor;
    inverseFactor = 1.0f / factor;
    scaledWidth = static_cast<int>(designWidth * factor);
    scaledHeight = static_cast<int>(designHeight * factor);
    setkeyvalue(settingsKey().c_str(), static_cast<int>(factor * 100));
    currentText = getStringForIndex(static_cast<unsigned long>(nearestIndex()));
}

bool TQResizeHelper::isValidFactor(float relative) const {
    if (relative == 1.0f)
        return true;
    return fitsScreen(relative * baseFactor);
}

std::vector<std::string>& TQResizeHelper::getStringVec() {
    if (!enabled)
        texts = {"", "Not Supported", ""};
    return texts;
}

float TQResizeHelper::getFactorScaleforIndex(unsigned long index) const {
    return index < factors.size() ? factors[index] : 0.0f;
}

std::string TQResizeHelper::getStringForIndex(unsigned long index) const {
    return index < texts.size() ? texts[index] : "0%";
}

long TQResizeHelper::getCurrentScaleIndex() const { return factors.empty() ? 0 : nearestIndex(); }

float TQResizeHelper::getFactorForWidth(int width, int tolerance) const {
    for (float f : factors) {
        const int shown = static_cast<int>(baseFactor * f * designWidth);
        // The difference must stay below tolerance, so a tolerance of 0 matches nothing. With
        // design width 1000, base 1.0 and tolerance 5, a width of 1203 is 3 away from 1200 and
        // gives 1.2.
        if (std::abs(shown - width) < tolerance)
            return f;
    }
    return 0.0f;
}

void TQResizeHelper::setCustomResize(const std::vector<float>& list) {
    factors = list;
    createFactorStrings();
}

float TQResizeHelper::scaleUpDown(bool up) const {
    const long position = nearestIndex() + (up ? 1 : -1);
    // setScaleFactor ignores 0, so the result can be handed to it even at either end of the list.
    if (position < 0 || position >= static_cast<long>(factors.size()))
        return 0.0f;
    return factors[static_cast<std::size_t>(position)];
}

void TQResizeHelper::createFactorStrings() {
    texts.clear();
    for (float f : factors) {
        char text[32];
        std::snprintf(text, sizeof text, "%d %%", static_cast<int>(f * 100));
        texts.push_back(text);
    }
}

}  // namespace VSTGUI
