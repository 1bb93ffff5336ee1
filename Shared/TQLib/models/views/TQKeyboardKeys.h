#pragma once
// What the on-screen keyboards share: the octave-button tags, the observer of presses, the layout
// of an octave, velocities, the hit test of one bitmap octave, key frames and the two touches
// that play notes through a note buffer.
#include <cstdint>

#include "vstgui/CControl.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

class TQKeyboardNoteBuffer;

// Tags of the buttons a keyboard listens to.
enum TQKeyboardCommands : long {
    kTQKeyboardOctaveUp = 10055,
    kTQKeyboardOctaveDown = 10056,
    kTQKeyboardHold = 10057,
};

// "None" for a key.
inline constexpr unsigned kTQNoKey = 0xFFFFFFFFu;

// Told of every press a keyboard takes.
class TQKeyboardNoteObserver {
public:
    virtual ~TQKeyboardNoteObserver() = default;
    virtual void notePressed(unsigned long note, int velocity, bool latched) = 0;
};

namespace tqkeys {

// Semitones of the seven white keys of an octave (C D E F G A B) and of its five black keys.
inline constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};
// The white key left of each black key, by its place in the octave.
inline constexpr int kBlackLeftWhite[5] = {0, 1, 3, 4, 5};
// The bitmap of each white key of an octave: 0 C/F, 1 D/G/A, 2 E/B.
inline constexpr int kWhiteShape[7] = {0, 1, 2, 0, 1, 1, 2};

// The note of white key j counted from base (a C).
inline long whiteNote(long base, long j) { return base + 12 * (j / 7) + kWhiteSemitones[j % 7]; }

// A point on a rectangle's edge counts as inside.
bool within(const VSTGUI::CRect& r, const VSTGUI::CPoint& p);

// truncate(offset x 100 / depth + 27), from 27 to 127; 127 below a key without depth.
int velocity(VSTGUI::CCoord offset, double depth);

// The key of one octave of bitmap keys whose left edge is ox, or -1: the first of the black key
// rectangles (C#, D#, F#, G#, A#; relative to the octave's left edge and top) that holds the
// point, of which the first blackCount count, else the white key of width w under it when y lies
// from top to bottom. Semitone 0 to 11; *isBlack is set for a black key.
int octaveKeyAt(const VSTGUI::CRect blackKeys[5], int blackCount, const VSTGUI::CPoint& p, VSTGUI::CCoord ox,
                VSTGUI::CCoord top, VSTGUI::CCoord bottom, VSTGUI::CCoord w, bool* isBlack);

// Frame `frame` of a bitmap whose frames of height frameHeight are stacked downwards, into r;
// nothing for a negative frame or without a bitmap.
void drawFrame(VSTGUI::CDrawContext* c, VSTGUI::CBitmap* bitmap, VSTGUI::CRect r, long frame,
               VSTGUI::CCoord frameHeight);

// A black key's rectangle r (relative to its octave) moved to the octave at ox, top.
VSTGUI::CRect placed(VSTGUI::CRect r, VSTGUI::CCoord ox, VSTGUI::CCoord top);

// The octave buttons of the bitmap keyboards on the shared base note: down while the base stays
// above 0, up while the top octave's end stays below 128, each on a value other than 0. False for
// a tag that is no octave button.
bool shiftOctave(float* baseNote, uint32_t octaves, long tag, float value);

// A float holding a note or a base note, truncated; fallback when it is not finite or far out.
long truncated(float v, long fallback);

// The keys held by two touches (0 and 1), played through a note buffer under its hand-shake. A
// press or slide whose hand-shake times out is dropped (a slide keeps the old key held); a release
// is left to the engine as a release request.
struct Touches {
    int32_t keys[2] = {-1, -1};
    bool active[2] = {false, false};  // the touch queued its note-on and may slide

    // A left press: the touch holds the key; active when its note-on was queued now.
    void press(TQKeyboardNoteBuffer& buffer, unsigned t, long key, int velocity);
    // A latching press: a silent key starts sounding (the touch holds nothing), a sounding one is
    // held by the touch so that its release ends it.
    void latch(TQKeyboardNoteBuffer& buffer, unsigned t, long key, int velocity);
    // The touch slides onto key: its old key ends, the new one starts at the slide velocity unless
    // it sounds or is pending already.
    void slide(TQKeyboardNoteBuffer& buffer, unsigned t, long key);
    // The touch lets go: its key ends (with a buffer) and it holds nothing.
    void release(TQKeyboardNoteBuffer* buffer, unsigned t);
};

// A keyboard in listener mode reports key (or -1 for none) as its value to its listener.
inline void reportKey(VSTGUI::CControl& view, float key) {
    view.setValue(key);
    if (VSTGUI::CControlListener* l = view.getListener())
        l->valueChanged(&view);
}

// The move of touch t of a two-touch keyboard: while the touch is active, the left button held and
// the point inside on another key, the key is reported in listener mode, else the touch slides
// onto it. True when the touch moved on.
template <class View>
bool moveTouch(View& view, VSTGUI::CPoint& p, long buttons, unsigned t) {
    if (t > 1 || !view.touches.active[t] || !within(view.getViewSize(), p) || !(buttons & VSTGUI::kMouseLeft))
        return false;
    const unsigned k = view.mouseToKey(p);
    if (k == kTQNoKey || long(k) == view.touches.keys[t])
        return false;
    if (view.listenerMode) {
        reportKey(view, float(k));
        view.touches.keys[t] = int32_t(k);
    } else if (view.noteBuffer) {
        view.touches.slide(*view.noteBuffer, t, long(k));
    }
    return true;
}

// Touch t of a two-touch keyboard lets go: listener mode reports -1, else its key ends.
template <class View>
void releaseTouch(View& view, unsigned t) {
    if (t > 1)
        return;
    if (view.listenerMode && view.touches.keys[t] >= 0)
        reportKey(view, -1.0f);
    view.touches.release(view.listenerMode ? nullptr : view.noteBuffer, t);
    view.setDirty(true);
}

// The refresh of a bitmap keyboard: drawn at once (with a context) or asked for when it is dirty or
// what it shows changed; else a draw is asked for only when the base note moved.
template <class View>
void refreshKeys(View& view, VSTGUI::CDrawContext* c, bool same) {
    if (!view.isDirty() && same) {
        if (view.baseNote && *view.baseNote != view.drawnBase)
            view.setDirty(true);
        return;
    }
    if (c) {
        view.setDirty(false);
        view.draw(c);
    } else {
        view.setDirty(true);
    }
}

}  // namespace tqkeys
