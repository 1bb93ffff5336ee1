// The editor's menu prepare callbacks and value converters.
#include "Plugin/editor/TQUniClientEditorMenuCallbacks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "effects/TQEffect.h"
#include "gui/TQOptionMenu.h"
#include "vstgui/CParamDisplay.h"

using VSTGUI::kConverterTextSize;

// Rebuilds the list from the zoom helper on each call, so a factor that stopped or started being
// valid is dropped or added at the next opening. A null menu or editor leaves everything as it was
// and still returns true.
bool ZoomMenuCreate(TQOptionMenu* menu, void* userData) {
    auto* editor = static_cast<TQUniClientEditor*>(userData);
    if (!menu || !editor)
        return true;
    menu->removeAllEntry();
    VSTGUI::TQResizeHelper& zoom = editor->getResizeHelper();
    const std::vector<std::string> texts = zoom.getStringVec();
    const std::string current = zoom.getCurrentText();
    int selection = 0;
    // Counts the entries really placed, which falls behind k as soon as a factor is skipped. With
    // factor 0 invalid and the current text at k = 2, the entry lands at position 1, so selection
    // becomes 1 while its entry data stays 2.
    int added = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (!zoom.isValidFactor(zoom.getFactorScaleforIndex(k)))
            continue;
        // The entry keeps its place in the factor list: entries skipped before it would
        // otherwise shift every later choice onto another factor.
        if (!menu->addEntryData(texts[k].c_str(), -1, static_cast<int>(k)))
            break;
        if (texts[k] == current)
            selection = added;
        ++added;
    }
    menu->setValue(static_cast<float>(selection));
    return true;
}

bool MonsterMenuPrepare(TQOptionMenu* menu, void* userData) {
    auto* editor = static_cast<TQUniClientEditor*>(userData);
    if (!menu || !editor)
        return true;
    // One callback serves several menus and tells them apart by pointer. A menu that is neither
    // the learn menu nor one of the two remote menus passes through unchanged.
    if (menu == editor->learnMenu) {
        const long param = menu->getAdditionalID();
        const long offset = menu->getAdditionalIDOffset();
        const int controller = editor->engine ? editor->engine->firstControllerOf(param, offset) : -1;
        char second[32] = "Clear";
        // Controller 0 is a valid binding, so only a negative number keeps the plain "Clear".
        if (controller >= 0)
            std::snprintf(second, sizeof second, "Clear (CC:%d)", controller);
        menu->removeAllEntry();
        menu->addEntry("Midi Learn", -1, false, nullptr, false);
        menu->addEntry(second, -1, false, nullptr, false);
    } else if (menu == editor->remoteMenus[0] || menu == editor->remoteMenus[1]) {
        menu->setValue(0.0f);
    }
    return true;
}

// Unlike the other two callbacks this one reports false for a null menu. Missing data or a null
// effect still clears the old entries, then ends with an empty list and false.
bool FXHostParamAttrMenuCreate(TQOptionMenu* menu, void* userData) {
    auto* data = static_cast<TQEffectAttributeMenuData*>(userData);
    if (!menu)
        return false;
    menu->removeAllEntry();
    std::vector<std::string> options;
    if (data && data->effect)
        data->effect->getAttributeOptions(data->attribute, options);
    menu->setValue(0.0f);
    int added = 0;
    for (const std::string& option : options)
        if (menu->addEntryData(option.c_str(), -1, -1))
            ++added;
    return added > 0;
}

namespace {

// The three-digit percent forms; the comparisons are written so that a value that is not a
// number takes the first format.
void percent3(float value, char* text, bool narrow) {
    const float w = value * 100.0f;
    // The magnitude picks the format while the signed value is printed, so -0.5 gives "-50.0 %"
    // just as 0.5 gives "50.0 %".
    const float a = std::fabs(w);
    const char* format = narrow ? "%1.2f%%" : "%1.2f %%";
    if (a >= 100.0f)
        format = narrow ? "%3.0f%%" : "%3.0f %%";
    else if (a >= 10.0f)
        format = narrow ? "%2.1f%%" : "%2.1f %%";
    std::snprintf(text, kConverterTextSize, format, static_cast<double>(w));
}

}  // namespace

void convertPercent3Dig(float value, char* text) { percent3(value, text, false); }

void convertPercent3DigNarrow(float value, char* text) { percent3(value, text, true); }

void convert_100to100Percent3Dig(float value, char* text) {
    const double v = value;
    // The negated comparison also catches a value that is not a number, which would slip past a
    // plain v < 0.0001 test.
    if (!(v >= 0.0001)) {
        std::snprintf(text, kConverterTextSize, "-100 %%");
        return;
    }
    if (v > 0.99999) {
        std::snprintf(text, kConverterTextSize, "100 %%");
        return;
    }
    // Maps 0..1 linearly onto -100..100: 0.5 gives "0.00 %" and 0.75 gives "50.0 %".
    const float w = value * 200.0f - 100.0f;
    std::snprintf(text, kConverterTextSize, std::fabs(w) < 10.0f ? "%1.2f %%" : "%2.1f %%", static_cast<double>(w));
}

void convert_ValuePure3DigOpt(float value, char* text) {
    const float a = std::fabs(value);
    const char* format = a >= 100.0f ? "%.0f" : a >= 10.0f ? "%2.1f" : "%1.2f";
    const int n = std::snprintf(text, kConverterTextSize, format, static_cast<double>(value));
    if (n <= 0)
        return;
    // Text without a decimal point must leave here, or the trimming below would have no point to
    // stop at and "100" could lose its zeros.
    char* point = std::strchr(text, '.');
    if (!point)
        return;
    char* end = text + std::strlen(text);
    // Cuts zeros from the end but stops right after the point: "0.50" becomes "0.5", and "2.00"
    // becomes "2.", whose bare point is then removed as well.
    while (end > point + 1 && end[-1] == '0')
        *--end = '\0';
    if (end == point + 1)
        *point = '\0';
}

void convertMS(float value, char* text) {
    // The limits are in milliseconds and the output switches to seconds at 1000: 1500 gives "1.50
    // s" and 12345 gives "12.3 s". Negative values fail both tests and stay in milliseconds.
    if (value >= 10000.0f)
        std::snprintf(text, kConverterTextSize, "%2.1f s", static_cast<double>(value) * 0.001);
    else if (value >= 1000.0f)
        std::snprintf(text, kConverterTextSize, "%2.2f s", static_cast<double>(value) * 0.001);
    else
        std::snprintf(text, kConverterTextSize, "%3.0f ms", static_cast<double>(value));
}
