#pragma once
// A single-touch keyboard drawn from key bitmaps that shows one current note (a float its owner
// keeps) as pressed instead of the sounding notes. Presses and slides queue notes in a note
// buffer; right clicks latch only when latching is enabled.
#include <cstdint>

#include "gui/TQControl.h"
#include "models/views/TQKeyboardKeys.h"
#include "vstgui/CControlListener.h"

class TQKeyboardNoteBuffer;

class TQKeyboardView2 : public TQControl, public VSTGUI::CControlListener {
public:
    TQKeyboardView2(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    // The note under the point, or kTQNoKey. Keys are found across the view's width, octaves
    // placed by the bitmap's width.
    unsigned mouseToKey(VSTGUI::CPoint& p) const;
    int velocityAt(VSTGUI::CCoord y) const;
    // The C/F bitmap's width, 12 without it.
    VSTGUI::CCoord whiteKeyWidth() const;

    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    // The octave buttons (tags 10055 up, 10056 down).
    void valueChanged(VSTGUI::CControl* c) override;

    uint32_t drawnNotes[4] = {0, 0, 0, 0};
    VSTGUI::CRect blackKeys[5];  // C#, D#, F#, G#, A# from an octave's left edge and the view's top
    TQKeyboardNoteBuffer* noteBuffer = nullptr;
    TQKeyboardNoteObserver* noteObserver = nullptr;
    VSTGUI::CBitmap* whiteKeys[3] = {nullptr, nullptr, nullptr};  // C/F, D/G/A, E/B; frames downwards
    VSTGUI::CBitmap* blackKey = nullptr;
    VSTGUI::CBitmap* firstKey = nullptr;
    float* baseNote = nullptr;
    float* currentNote = nullptr;  // the note shown pressed
    float drawnCurrentNote = -1.0f;
    float drawnBase = -1.0f;
    uint32_t octaves = 4;
    int32_t currentKey = -1;  // held by the mouse
    bool joinedLook = false;
    bool listenerMode = false;
    bool frozen = false;
    bool latchEnabled = false;
    bool mouseIsDown = false;

private:
    void release();
};
