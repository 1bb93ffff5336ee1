#pragma once
// The base of a plug-in's editor window. The plug-in and the host drive it through AEffEditor
// (rectangle, open, close, idle, keys, knob mode); the frame reaches it through
// VSTGUIEditorInterface (idle work, knob mode, edit brackets). It keeps the zoom state and
// applies zoom changes to the native view and the host's window.
#include <cstdint>

#include "plugin/TQKeyGrabber.h"
#include "plugin/aeffeditor.h"
#include "vstgui/TQResizeHelper.h"
#include "vstgui/VSTGUIEditorInterface.h"

class AudioEffectX;

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface, public TQKeyGrabber {
public:
    // effect: the AudioEffect that owns this editor; the editor makes itself its editor.
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    AudioEffect* getEffect() override { return effect; }
    bool getRect(ERect** rect) override;
    // Keeps both pointers and answers false; the derived editor then builds its frame.
    bool open(void* parentView, void* windowController) override;
    // Nothing while the effect idles from doIdleStuff, or without a frame.
    void idle() override;
    void draw(ERect* rect) override;
    using AEffEditor::mouse;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool onWheel(float) override { return false; }
    bool setKnobMode(int mode) override;
    // factor is relative to the zoom state's base factor. A factor whose window does not fit
    // the screen is refused unless force is set; a host that refuses the window size brings the
    // factor back to 1.0.
    virtual void setScaleFactor(float factor, bool force);
    virtual void forceDpi(float) {}
    void grabAllKeys(bool) override {}
    virtual void setParameter(int, float) {}
    virtual long mouse(long, long) { return 0; }

    // Runs idle() at most about every 100 ms and lets the effect idle; called too early it
    // sleeps 4 ms first.
    void doIdleStuff() override;
    long getKnobMode() const override;
    void beginEdit(long index) override;
    void endEdit(long index) override;

    // Milliseconds of the monotonic clock.
    static uint64_t getTicks();
    static void wait(unsigned long ms);

    VSTGUI::TQResizeHelper& getResizeHelper() { return resizeHelper; }
    const VSTGUI::TQResizeHelper& getResizeHelper() const { return resizeHelper; }
    uint64_t getLastTicks() const { return lastTicks; }

protected:
    AudioEffectX* effectX() const;

    VSTGUI::TQResizeHelper resizeHelper;
    ERect rect{0, 0, 0, 0};
    uint64_t lastTicks = 0;
    bool inIdleStuff = false;

private:
    bool holdsBundle = false;
};

// The plug-in bundle around this module becomes the bitmaps' bundle (gBundleRef). Each editor
// is one user of it; the last user to go releases it and clears gBundleRef.
void InitMachOLibrary();
// Drops one user of the bundle reference.
void ExitMachOLibrary();

namespace VSTGUI {
// The bundle reference (a const platform::graphics::Bundle*), or null.
void* getBundleRef();
}  // namespace VSTGUI
