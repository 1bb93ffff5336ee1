#pragma once
// The library's read-out: a background (bitmap, one frame of a strip, or a nine-part background),
// a static text or one entry of a coloured list, and the value as text, made by another
// control's info text, a converter or a printf format with prefix and suffix, with an off text
// below a threshold. It polls external cells and is edited by dragging and by the wheel.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TQControl.h"
#include "gui/TQResizableBackground.h"

class TQCondition;

struct TQTextAndColor {
    std::string text;
    VSTGUI::CColor colour;
};

// The coloured entries a display shows one of.
struct TQMultipleColoredText {
    TQMultipleColoredText();
    void addEntry(std::string text, VSTGUI::CColor colour);
    // Entry index into rect moved by the offsets; nothing past the end.
    void draw(VSTGUI::CRect rect, VSTGUI::CDrawContext* context, unsigned int index);

    VSTGUI::CFontDesc* font;  // not owned
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t fontSize = 12;
    int32_t alignment = 0;
    std::vector<TQTextAndColor> entries;
};

// Refills a display's static text.
class TQDisplayTextSource {
public:
    virtual ~TQDisplayTextSource() = default;
    virtual void fill(std::string& text) = 0;
};

class TQDisplay : public TQControl {
public:
    // Size of the value text, terminator included; longer texts are cut.
    static constexpr std::size_t kValueTextSize = 256;

    TQDisplay(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    TQDisplay(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame, const char* text,
              bool showValue);
    ~TQDisplay() override;

    void setstr(const char* newText);
    void setstrconvert(void (*convert)(float, char*)) { stringConvert = convert; }
    void setstrconvertwithuser(void (*convert)(float, char*, void*), void* user) {
        stringConvertWithUser = convert;
        convertUser = user;
    }
    void addMenu(TQControl* attached) override { menu = attached; }
    void addAsterixToStringIfNotThere();
    // Back to the defaults of the configurable fields (condition and text source are dropped,
    // not destroyed).
    void ctrlInit();

    // The value as the display writes it.
    std::string getValueText();
    // The strip offset for the current external value (or the value without one).
    int32_t frameOffset(bool rounding) const;

    void draw(VSTGUI::CDrawContext* context) override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;

    void (*stringConvert)(float value, char* text) = nullptr;
    void (*stringConvertWithUser)(float value, char* text, void* user) = nullptr;
    void* convertUser = nullptr;
    TQResizableBackground resizableBackground;
    TQMultipleColoredText coloredText;
    TQCondition* condition = nullptr;           // owned
    TQDisplayTextSource* textSource = nullptr;  // owned
    int32_t lineHeight = 0;
    TQControl* menu = nullptr;
    TQControl* infoSource = nullptr;
    const float* modeValue = nullptr;  // 0 the static text, 1 the value text
    float lastModeValue = -1.0f;
    VSTGUI::CBitmap* stripBitmap = nullptr;
    int32_t alignment = 0;
    const std::string* externalText = nullptr;
    std::string text;
    std::string suffix;
    std::string prefix;
    std::string format;
    std::string offText;
    VSTGUI::CPoint lastMouse{0, 0};
    const float* externalValue = nullptr;
    float externalMax = 1.0f;
    float externalMin = 0.0f;
    float dragSensitivity = 1.0f;
    float offThreshold = -300000.0f;
    int32_t width = 3;
    int32_t precision = 3;
    int32_t frameHeight = 0;
    int32_t frameCount = 0;
    int32_t lastFrameOffset = -1;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    uint8_t alpha = 0;
    int32_t fontStyle = 0;
    bool backgroundAlphaBlend = false;
    bool showValue = true;
    bool dragging = false;
    bool directIndex = false;
    bool integerMode = false;
    bool horizontalDrag = false;
    bool frameRounding = false;
    bool noResizableBackground = false;
    bool cutText = false;
    bool horizontalStrip = false;

private:
    // (external - min) / (max - min); 0 for equal bounds.
    float normalised(float external) const;
    // A frame index kept within the strip.
    int32_t clampFrame(double index) const;
    void drawLines(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const char* lines, int pictureAlign);
    void changeValue(float delta);
};
