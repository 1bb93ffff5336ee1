#pragma once
// The library's push button, switch and multi-state selector. It shows one frame of its
// background strip (with optional pressed and hover frames per state), a plain filled
// rectangle or an entry of a coloured list, with an optional caption; a mode number chooses how
// clicks change its value. An attached option menu opens on a right click (or on any click) in
// place of a press, and lights the button while it is open.
#include <cstdint>
#include <string>

#include "gui/TQControl.h"
#include "gui/TQDisplay.h"
#include "gui/TQOptionMenu.h"

class TQCondition;

class TQButton : public TQControl, public TQOptionMenuExtraCallBack {
public:
    // Longest text the button draws from its converter, in bytes.
    static constexpr std::size_t kConvertedTextLength = 63;

    // Behaviour modes (see onMouseDown and onMouseUp).
    enum Mode : int32_t {
        kMomentary = 0,     // 1 while held, 0 at release
        kCycle = 1,         // next state on every click
        kSet = 2,           // 1 on every click
        kPress = 3,         // 1 on every click, flashing
        kPressRelease = 4,  // 1 while held, 0 at release (no redraw asked)
        kPressReleaseMove = 5,
        kSilentPress = 6,     // 1 while held unreported, 0 reported at release
        kToggle = 7,          // left 1, right 2, any click from non-zero 0
        kCycleOnRelease = 8,  // next state at a release inside
        kMenu = 9,            // opens the attached option menu
        kClickKind = 10,      // reports 1 left, 2 other, 3 double click
    };

    TQButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, const char* text,
             bool initialValue, int mode);
    ~TQButton() override;

    // Ignored for a null or empty text.
    void setButtonText(const char* text);
    // 1 for a null or empty text or a button without caption, else the strcmp of the caption and text.
    int cmpButtonText(const char* text) const;
    const std::string& getButtonText() const { return buttonText; }
    void setstrconvert(void (*convert)(float, char*)) { stringConvert = convert; }
    void addMenu(TQControl* attached) override { menu = attached; }
    bool isTypeOf(const char* name) const override;
    // The view united with its info controls.
    VSTGUI::CRect getSizeDirect() const override;

    void onMenuOpen(TQOptionMenu*) override;
    void onMenuClose(TQOptionMenu*) override;

    // The strip frame drawn for a state index with the current press and hover.
    int32_t frameFor(int32_t index) const;

    void draw(VSTGUI::CDrawContext* context) override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;

    void (*stringConvert)(float value, char* text) = nullptr;
    TQCondition* condition = nullptr;  // owned
    TQControl* menu = nullptr;         // not owned
    int32_t textAlignment = 0;
    TQMultipleColoredText coloredText;
    const char* externalText = nullptr;  // caption while there is no own one; not owned
    const float* linkedValue = nullptr;
    // Bit 0: a pressed frame per state; bit 1: a hover frame per state; bit 2: three frames
    // (plain, pressed, hover) whatever the state; bit 3: three frames by value (off, on, hover).
    uint32_t bitmapLayout = 0;
    int32_t mode;
    int32_t stateCount = 2;
    int32_t flashCount = 0;  // the click flash is armed only when above 0
    bool pressed = false;
    bool mouseOver = false;
    bool clickableWhenHidden = false;
    bool listMode = false;
    bool menuAtMouse = true;
    bool menuOnAnyClick = false;

private:
    void notify();
    void hideLater();
    void drawCaption(VSTGUI::CDrawContext* context, const char* caption);

    std::string buttonText;
};
