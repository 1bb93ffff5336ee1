#pragma once
// An on-screen piano keyboard drawn from key bitmaps. Presses and slides queue notes in a note
// buffer that an engine consumes; the keys of the notes it reports sounding are drawn pressed.
// Two touches play at once; a right click latches a note or releases a latched one; octave
// buttons shift the base note. In listener mode the keys go to the listener as the control value
// instead.
#include <cstdint>

#include "gui/TQControl.h"
#include "models/views/TQKeyboardKeys.h"
#include "vstgui/CControlListener.h"

class TQKeyboardNoteBuffer;

class TQKeyboardView : public TQControl, public VSTGUI::CControlListener {
public:
    TQKeyboardView(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame,
                   bool extraTopKey);

    // Cuts n semitones (1 to 11) off the right end of the top octave; any other n cuts nothing.
    void setSubFromRight(unsigned int n);
    // The note under the point, or kTQNoKey; *isBlack is set for a black key.
    unsigned mouseToKey(VSTGUI::CPoint& p, bool* isBlack = nullptr) const;
    // The velocity of a press at y on a white or a black key.
    int velocityAt(VSTGUI::CCoord y, bool black) const;
    // Queues a note-off for every sounding note.
    void sendPseudoAllNoteOff();
    // White keys drawn: the octaves' (with the extra top key) less those removed.
    long whiteKeyCount() const;
    // The C/F bitmap's width; without it in listener mode the view's width shared by the keys.
    VSTGUI::CCoord whiteKeyWidth() const;

    void update(VSTGUI::CDrawContext* c) override;
    void draw(VSTGUI::CDrawContext* c) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& p, const long& buttons, unsigned touch) override;
    void onMouseCancelled(unsigned touch) override;
    bool supportsMultiTouchMousing() const override { return true; }
    // The octave buttons (tags 10055 up, 10056 down).
    void valueChanged(VSTGUI::CControl* c) override;
    bool isTypeOf(const char* type) const override;

    uint32_t drawnNotes[4] = {0, 0, 0, 0};
    VSTGUI::CRect blackKeys[5];  // C#, D#, F#, G#, A# from an octave's left edge and the view's top
    TQKeyboardNoteBuffer* noteBuffer = nullptr;
    TQKeyboardNoteObserver* noteObserver = nullptr;
    VSTGUI::CBitmap* whiteKeys[3] = {nullptr, nullptr, nullptr};  // C/F, D/G/A, E/B; frames downwards
    VSTGUI::CBitmap* blackKey = nullptr;
    VSTGUI::CBitmap* firstKey = nullptr;
    float* baseNote = nullptr;  // the leftmost key's note (a C), shared with the owner
    float drawnBase = -1.0f;
    uint32_t octaves = 4;
    uint32_t drawMode = 0;  // 0 every key, 1 keys off rest, 2 keys off rest one frame lower
    uint32_t whiteRemoved = 0;
    uint32_t blackRemoved = 0;
    tqkeys::Touches touches;
    bool joinedLook = false;
    bool listenerMode = false;
    bool frozen = false;
    bool extraTopKey;
    bool rightClickPassThrough = false;

private:
    long base() const;
    // The frame drawn for state s in the draw mode, or -1 for nothing.
    long modeFrame(long s) const;
    long keyState(long note) const;
};
