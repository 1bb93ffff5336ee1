#pragma once
// A two-touch keyboard drawn with plain rectangles: a settable number of white keys from its own
// base note, a hold mode in which every press latches, and one note its owner can highlight.
// Presses and slides queue notes in a note buffer.
#include <cstdint>

#include "gui/TQControl.h"
#include "models/views/TQKeyboardKeys.h"
#include "vstgui/CControlListener.h"

class TQKeyboardNoteBuffer;

class TQKeyboardView3 : public TQControl, public VSTGUI::CControlListener {
public:
    TQKeyboardView3(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    // n white keys; the base drops by octaves (not below 0) until the top key fits below 128.
    void setNumWhiteKeys(float n);
    // The note under the point, or kTQNoKey; *isBlack is set for a black key.
    unsigned mouseToKey(VSTGUI::CPoint& p, bool* isBlack = nullptr) const;
    int velocityAt(VSTGUI::CCoord y, bool black) const;
    // Queues a note-off for every sounding note.
    void sendPseudoAllNoteOff();
    // The width of a white key.
    double keyWidth() const;

    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool supportsMultiTouchMousing() const override { return true; }
    // The octave buttons (tags 10055 up, 10056 down) and the hold button (10057).
    void valueChanged(VSTGUI::CControl* c) override;

    uint32_t drawnNotes[4] = {0, 0, 0, 0};
    TQKeyboardNoteBuffer* noteBuffer = nullptr;
    TQKeyboardNoteObserver* noteObserver = nullptr;
    int32_t numWhiteKeys = 25;
    int32_t keyboardBase = 36;    // the leftmost white key's note (a C)
    float blackKeyHeight = 0.0f;  // of the view's height; the owner sets it
    float blackKeyWidth = 0.0f;   // of a white key's width; the owner sets it
    float* whiteKeyCountSource = nullptr;
    float* highlightSource = nullptr;
    float lastHighlight = -1.0f;
    tqkeys::Touches touches;
    bool holdMode = false;
    bool listenerMode = false;
    bool rightClickPassThrough = false;

private:
    // Lowers the base by octaves, not below 0, while the top key does not fit below 128.
    void fitBase();
    void highlight(float note, int8_t state);
};
