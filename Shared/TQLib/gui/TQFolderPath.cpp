/*
 * Shows a directory path that is stored in the registry under a key given to each control. The
 * base constructor loads the stored path, the visualizer draws it shortened from the front, and
 * the selector draws it uncut and lets a click choose another. A new choice goes to the field,
 * then to the registry, then to the listener. Both shortening functions share one search and
 * differ in the font that measures and in how an exact fit counts.
 */
#include "gui/TQFolderPath.h"

#include <cstring>
#include <functional>

#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"
#include "gui/TQFrame.h"
#include "gui/TQPictureFont.h"
#include "plugin/TQFileChooser.h"
#include "plugin/audioeffectx.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace {

// Tries the slashes from left to right, so the first tail that fits is the longest. For
// "/a/music/loops" at 10 units a character and width 100, the tail at the second slash measures
// 130 and fails, the next measures 70, and the result is "../loops". A path with no fitting tail
// comes back whole.
std::string cutReverse(const char* path, long width, const std::function<long(const char*)>& measure,
                       bool fitsOnEqual) {
    if (!path)
        return std::string();
    const std::string whole = path;
    const long full = measure(path);
    if (fitsOnEqual ? full <= width : full < width)
        return whole;
    // The size test comes first, since size() - 1 would wrap around for an empty path.
    for (std::size_t i = 2; whole.size() >= 3 && i <= whole.size() - 1; ++i) {
        if (whole[i] != '/')
            continue;
        // One character before the slash, then the rest.
        if (measure(whole.c_str() + i - 1) < width)
            return ".." + whole.substr(i);
    }
    return whole;
}

}  // namespace

std::string cutStringReverseFolder(const char* path, CDrawContext* context, const CRect& rect) {
    if (!context)
        return path ? path : "";
    return cutReverse(
        path, long(rect.right - rect.left), [&](const char* t) { return context->getStringWidth(t); }, false);
}

std::string cutStringReverseFolder(const char* path, TQPictureFont* font, const CRect& rect) {
    if (!font)
        return path ? path : "";
    return cutReverse(path, long(rect.right - rect.left), [&](const char* t) { return font->getStringWidth(t); }, true);
}

TQRegPathBase::TQRegPathBase(const CRect& r, CControlListener* l, int t, TQFrame* f, const char* k)
    : TQControl(r, l, t, f, nullptr) {
    TQStrCpy(key, k ? k : "none", kKeySize);  // a longer key is cut
    // Stays as the shown text when the registry has no value for the key. The lookup fills a
    // separate buffer, so a failed one leaves this text alone.
    TQStrCpy(path, "not set", kPathSize);
    TQRegistry settings(TQLIB::getApplicationName());
    char stored[kPathSize] = {};
    if (settings.getkeyvalue(key, stored, sizeof stored))
        TQStrCpy(path, stored, kPathSize);
}

void TQRegPathBase::drawBackground(CDrawContext* context) {
    if (CBitmap* b = getBackground()) {
        CRect r = size;
        b->draw(context, r, CPoint{0, 0});
    }
}

void TQRegPathVisualizer::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    drawBackground(context);
    CRect r = size;
    if (pictureFont) {
        pictureFont->draw(context, r, cutStringReverseFolder(path, pictureFont, r).c_str(), 0, false, 0);
    } else {
        if (font)
            context->setFont(font, fontSize, font->getStyle());
        context->drawString(cutStringReverseFolder(path, context, r).c_str(), r, 0, kAlignLeft);
    }
    setDirty(false);
}

void TQFolderSelector::draw(CDrawContext* context) {
    if (!context || !isVisible())
        return;
    drawBackground(context);
    if (font)
        context->setFont(font, fontSize, -1);
    CRect r = size;
    context->drawString(path, r, 0, kAlignLeft);
    setDirty(false);
}

MouseResult TQFolderSelector::onMouseDown(CPoint& where, const long&, unsigned) {
    const bool inside = size.left <= where.x && where.x <= size.right && size.top <= where.y && where.y <= size.bottom;
    if (!inside || !isVisible())
        return kMouseHandledNoTracking;
    TQFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->effect) : nullptr, nullptr, nullptr);
    // The dialog writes at most its own path size; the rest of the field stays terminated.
    char chosen[TQFileChooser::kTextPathSize] = {};
    // The dialog works on a copy, so a cancelled choice leaves path, registry and listener
    // untouched.
    TQStrCpy(chosen, path, sizeof chosen);
    if (!chooser.dir(chosen, "choose directory"))
        return kMouseHandledNoTracking;
    TQStrCpy(path, chosen, kPathSize);
    TQRegistry settings(TQLIB::getApplicationName());
    // Stored before the listener is called, so a listener that reads the registry finds the new
    // path.
    settings.setkeyvalue(key, path);
    setDirty(true);
    if (listener)
        listener->valueChanged(this);
    return kMouseHandledNoTracking;
}
