/*
 * Supplies the small calculations and plug-in calls that the browser's lists share. The scroll
 * functions form a pair: TQBrowserFirstRow truncates a position to a row, and
 * TQBrowserScrollForRow corrects its result until that truncation returns the row asked for. The
 * wheel step goes through both ideas by computing a row first and then its position.
 */
#include "presetbrowser/TQBrowserHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/TQChunk.h"
#include "foundation/TQMidiPrgList.h"
#include "gui/TQFrame.h"
#include "plugin/audioeffectx.h"
#include "presetbrowser/TQPresetBrowserView.h"
#include "vstgui/CView.h"

namespace {

constexpr int kMoreIndex = 101;
constexpr float kShiftWheelFactor = 20.0f;

}  // namespace

long TQBrowserRowHeight(const TQPresetBrowserView* panel) {
    const int64_t h = panel ? panel->rowHeight : TQPresetBrowserView::kDefaultRowHeight;
    return h < 1 ? 1 : static_cast<long>(h);
}

bool TQBrowserInside(const VSTGUI::CRect& r, const VSTGUI::CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

long TQBrowserFirstRow(float scroll, long span) { return static_cast<long>(scroll * static_cast<float>(span)); }

float TQBrowserScrollForRow(long row, long span) {
    if (span <= 0 || row <= 0)
        return 0.0f;
    if (row >= span)
        return 1.0f;
    float s = static_cast<float>(row) / static_cast<float>(span);
    // Rounding can make the product fall just short of the row. Row 1 of 41 is such a case: the
    // float nearest 1/41, times 41, is slightly below 1 and truncates to 0, so s moves up one
    // float.
    while (s < 1.0f && TQBrowserFirstRow(s, span) < row)
        s = std::nextafter(s, 2.0f);
    return std::min(s, 1.0f);
}

bool TQBrowserButtonHeld(long buttons) {
    using namespace VSTGUI;
    return (buttons & (kMouseLeft | kMouseMiddle | kMouseRight | kMouseButton4 | kMouseButton5)) != 0;
}

float TQBrowserWheelScroll(long first, long span, float distance, long buttons) {
    const float d = (buttons & VSTGUI::kKeyShift) ? distance * kShiftWheelFactor : distance;
    // The fraction of a row is dropped: a distance of 0.4 moves nothing, but with Shift it becomes
    // 8 rows.
    const long n = first - static_cast<long>(d);
    return n < 0 ? 0.0f : TQBrowserScrollForRow(n, span);
}

std::string TQBrowserShownName(const std::string& name) {
    // The folder is cut before the dot is sought, so a dot in a folder name does no harm:
    // "Bank.1/Lead.v2" gives "Lead".
    const size_t slash = name.find_last_of("/\\");
    std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
    if (const size_t dot = shown.find('.'); dot != std::string::npos)
        shown.resize(dot);
    return shown;
}

bool TQBrowserLoadSlot(TQMidiPrgSlot& slot, const std::string& path, const std::string& name) {
    auto loaded = std::make_unique<TQChunk>();
    if (!loaded->LoadFromFile(path.c_str(), false))
        return false;
    slot.chunk = std::move(loaded);
    slot.name = name;
    return true;
}

void TQBrowserUpdateDisplay(TQFrame* frame) {
    // updateDisplay belongs to AudioEffectX, so an effect of another type is skipped.
    if (auto* effect = frame ? dynamic_cast<AudioEffectX*>(frame->effect) : nullptr)
        effect->updateDisplay();
}

void TQBrowserAskHostForMore(TQFrame* frame) {
    AudioEffect* effect = frame ? frame->effect : nullptr;
    if (audioMasterCallback host = effect ? effect->getHostCallback() : nullptr)
        host(effect->getAeffect(), audioMasterTQVisibleKeyMask, kMoreIndex, 1, nullptr, 0.0f);
}
