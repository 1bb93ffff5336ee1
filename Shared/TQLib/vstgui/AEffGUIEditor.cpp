/*
 * Connects a plug-in effect with its VSTGUI frame: it passes on drawing, keys, idle time and
 * parameter edits, and scales the window. Editors share one bundle reference, counted under a
 * lock, and one knob mode. Most calls pass through only if a frame or effect is present, so an
 * editor without them stays usable. doIdleStuff paces the idle work and blocks nested frame
 * idling, while setScaleFactor keeps the resize helper, rect, host window and native view in step.
 */
#include "vstgui/AEffGUIEditor.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "plugin/audioeffectx.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace {

// One value for all editors, not one per instance.
long g_knobMode = 0;

// The bundle this module found for gBundleRef and how many editors use it.
std::mutex g_bundleLock;
std::unique_ptr<platform::graphics::Bundle> g_bundle;
int g_bundleUsers = 0;

// True means the caller holds a share and owes one releaseBundle; on false nothing was counted.
bool acquireBundle() {
    std::lock_guard<std::mutex> guard(g_bundleLock);
    if (!g_bundle) {
        if (VSTGUI::gBundleRef)
            return false;  // set by someone else: not ours to manage
        auto bundle = std::make_unique<platform::graphics::Bundle>();
        // The function's own address serves to identify the module this code was loaded from.
        if (!platform::graphics::Bundle::forModuleContaining(reinterpret_cast<const void*>(&acquireBundle), *bundle))
            return false;
        g_bundle = std::move(bundle);
        VSTGUI::gBundleRef = g_bundle.get();
    }
    ++g_bundleUsers;
    return true;
}

void releaseBundle() {
    std::lock_guard<std::mutex> guard(g_bundleLock);
    if (g_bundleUsers == 0 || --g_bundleUsers > 0)
        return;
    // Compared and cleared before the bundle is destroyed, so gBundleRef doesn't dangle; a pointer
    // set by someone else meanwhile is left in place.
    if (VSTGUI::gBundleRef == g_bundle.get())
        VSTGUI::gBundleRef = nullptr;
    g_bundle.reset();
}

}  // namespace

void InitMachOLibrary() { acquireBundle(); }

void ExitMachOLibrary() { releaseBundle(); }

namespace VSTGUI {
void* getBundleRef() { return const_cast<platform::graphics::Bundle*>(gBundleRef); }
}  // namespace VSTGUI

// owner must have been an AudioEffect* when it became void*: the cast back can't adjust a pointer
// to a derived class.
AEffGUIEditor::AEffGUIEditor(void* owner) : AEffEditor(static_cast<AudioEffect*>(owner)) {
    if (effect)
        effect->setEditor(this);
    lastTicks = getTicks();
    holdsBundle = acquireBundle();
}

AEffGUIEditor::~AEffGUIEditor() {
    if (holdsBundle)
        releaseBundle();
}

// Null when there is no effect or it isn't an AudioEffectX, so callers test the result.
AudioEffectX* AEffGUIEditor::effectX() const { return dynamic_cast<AudioEffectX*>(effect); }

uint64_t AEffGUIEditor::getTicks() {
    const int64_t ms = platform::runloop::nowMs();
    return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

void AEffGUIEditor::wait(unsigned long ms) {
    if (ms > 0)
        platform::runloop::sleepMs(static_cast<int64_t>(ms));
}

bool AEffGUIEditor::getRect(ERect** out) {
    // Hands out the editor's own rect, not a copy; setScaleFactor later changes it in place.
    if (out)
        *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentView, void* controller) {
    systemWindow = parentView;
    windowController = controller;
    return false;
}

void AEffGUIEditor::idle() {
    // inIdleStuff is set while doIdleStuff runs masterIdle, so an idle call arriving from there
    // returns without touching the frame.
    if (inIdleStuff || !frame)
        return;
    frame->idle();
}

void AEffGUIEditor::draw(ERect* area) {
    if (!frame)
        return;
    VSTGUI::CRect update;
    if (area) {
        // Swapped edges are put in order: left 50 and right 10 become 10 and 50.
        update = {std::min(area->left, area->right), std::min(area->top, area->bottom),
                  std::max(area->left, area->right), std::max(area->top, area->bottom)};
    } else {
        update = frame->getViewSize();
    }
    VSTGUI::CDrawContext* context = frame->createDrawContext();
    frame->drawRect(context, update);
    // Gives up the reference obtained from createDrawContext; without it each draw would leak a
    // context.
    context->forget();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key) { return frame && frame->onKeyDown(key) > 0; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& key) { return frame && frame->onKeyUp(key) > 0; }

bool AEffGUIEditor::setKnobMode(int mode) {
    g_knobMode = mode;
    return true;
}

long AEffGUIEditor::getKnobMode() const { return g_knobMode; }

void AEffGUIEditor::beginEdit(long index) {
    if (AudioEffectX* fx = effectX())
        fx->beginEdit(static_cast<int>(index));
}

void AEffGUIEditor::endEdit(long index) {
    if (AudioEffectX* fx = effectX())
        fx->endEdit(static_cast<int>(index));
}

void AEffGUIEditor::doIdleStuff() {
    uint64_t now = getTicks();
    // lastTicks is the next due time, 100 ms after the last run, and work may start about 50 ms
    // early. If it is 1100, a call at 1020 waits, reaches 1024 and returns; a call at 1046 reaches
    // 1050 and runs. Adding 50 to now avoids an unsigned subtraction that could wrap.
    if (lastTicks > now) {
        wait(4);
        now += 4;
        if (now + 50 < lastTicks)
            return;
    }
    idle();
    lastTicks = now + 100;
    inIdleStuff = true;
    if (effect)
        effect->masterIdle();
    inIdleStuff = false;
}

void AEffGUIEditor::setScaleFactor(float relative, bool force) {
    if (resizeHelper.getOriginalWidth() == 0 || !effect)
        return;
    // Going back to 1.0 skips the screen test. Otherwise an original width of 1000 with default
    // factor 1 and relative 2 needs 2000 pixels, and on a 1920-pixel screen is refused unless
    // forced.
    if (relative != 1.0f) {
        const float absolute = resizeHelper.getDefaultScaleFactor() * relative;
        int screenWidth = 1920, screenHeight = 1024;
        VSTGUI::getSizeOfScreen(&screenWidth, &screenHeight);
        const bool fits = screenWidth >= static_cast<int>(resizeHelper.getOriginalWidth() * absolute) &&
                          screenHeight >= static_cast<int>(absolute * resizeHelper.getOriginalHeight());
        if (!fits && !force)
            return;
    }
    // The native view sits in a magnifying scroll view exactly while the window is scaled: a
    // switch between the two re-creates it.
    auto applyFactor = [this](float factor) {
        // Read before the factor changes, as the comparison below needs the old state.
        const bool wasScaled = resizeHelper.isScaled();
        resizeHelper.setScaleFactor(factor);
        if (wasScaled != resizeHelper.isScaled() && frame && frame->getNativeView())
            frame->recreateNSView();
    };
    applyFactor(relative);

    AudioEffectX* fx = effectX();
    if (fx && fx->canHostDo("sizeWindow")) {
        // Set before sizeWindow, so a host that asks for the rect during the call gets the new
        // size.
        rect.right = static_cast<int16_t>(resizeHelper.getScaledWidth());
        rect.bottom = static_cast<int16_t>(resizeHelper.getScaledHeight());
        if (!fx->sizeWindow(resizeHelper.getScaledWidth(), resizeHelper.getScaledHeight())) {
            // The host refused: factor and rect return to the unscaled size together, and the zoom
            // below then uses that factor.
            applyFactor(1.0f);
            rect.right = static_cast<int16_t>(resizeHelper.getScaledWidth());
            rect.bottom = static_cast<int16_t>(resizeHelper.getScaledHeight());
        }
        // The host has handled the window size, so the view is zoomed with no size change passed.
        if (frame)
            VSTGUI::zoomNSView(frame->getNativeView(), resizeHelper.getScaleFactor(), 0, 0);
        return;
    }
    // Saved before rect is overwritten, because without host resizing the zoom call needs the
    // growth: from 800 to 1200 wide it is passed 400.
    const int oldRight = rect.right, oldBottom = rect.bottom;
    rect.right = static_cast<int16_t>(resizeHelper.getScaledWidth());
    rect.bottom = static_cast<int16_t>(resizeHelper.getScaledHeight());
    if (frame)
        VSTGUI::zoomNSView(frame->getNativeView(), resizeHelper.getScaleFactor(), rect.right - oldRight,
                           rect.bottom - oldBottom);
}
