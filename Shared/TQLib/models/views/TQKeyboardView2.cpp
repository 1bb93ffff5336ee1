/*
 * Plays one key at a time from the pointer and paints as pressed the single note that currentNote
 * points to, with the buffer's note states choosing further frames. A press stores its key in
 * currentKey, moves replace it and release ends it, so that field ties the mouse handlers together
 * whichever touch they come from. In listener mode keys go out as the control's value and the
 * buffer isn't played. What is painted follows currentNote and not the mouse, so a press shows
 * only once that value changes.
 */
#include "models/views/TQKeyboardView2.h"

#include <cmath>

#include "foundation/TQMessageBox.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;
using tqkeys::within;

TQKeyboardView2::TQKeyboardView2(const CRect& size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame) {
    type = kTQControlKeyboard;
}

CCoord TQKeyboardView2::whiteKeyWidth() const { return whiteKeys[0] ? whiteKeys[0]->getWidth() : 12; }

// The octave comes from the view's width, the key inside it from the bitmap's, and the two agree
// when the view is exactly as wide as its white keys together. With 4 octaves over 560 pixels and
// keys 20 wide, an offset of 310 gives column 15 and octave 2, which starts at 280; the key there
// is D, so 24 + 2, and a base of 36 makes it note 62.
unsigned TQKeyboardView2::mouseToKey(CPoint& p) const {
    const long n = long(octaves) * 7;
    const CCoord width = size.right - size.left;
    if (n <= 0 || width <= 0 || p.x < size.left)
        return kTQNoKey;
    const long i = long(std::trunc(double(n) * double(p.x - size.left) / double(width)));
    const long o = i / 7;
    // The view's right edge itself gives column 28 of 0 to 27, an octave too far.
    if (o >= long(octaves))
        return kTQNoKey;
    const CCoord w = whiteKeyWidth();
    // No black flag is asked for, since velocityAt measures each key against the full height of
    // the view.
    const int s = tqkeys::octaveKeyAt(blackKeys, 5, p, size.left + o * w * 7, size.top, size.bottom, w, nullptr);
    if (s < 0)
        return kTQNoKey;
    const long note = o * 12 + s + (baseNote ? tqkeys::truncated(*baseNote, 0) : 0);
    return TQKeyboardNoteBuffer::isNote(note) ? unsigned(note) : kTQNoKey;
}

int TQKeyboardView2::velocityAt(CCoord y) const {
    return tqkeys::velocity(y - size.top, double(size.bottom - size.top));
}

// ---- mouse

MouseResult TQKeyboardView2::onMouseDown(CPoint& p, const long& buttons, unsigned) {
    if (!within(size, p) || !isVisible() || (!whiteKeys[0] && !listenerMode))
        return kMouseNotHandled;
    const unsigned k = mouseToKey(p);
    if (k == kTQNoKey)
        return kMouseHandledNoTracking;
    const int v = velocityAt(p.y);
    if (buttons & kMouseLeft) {
        if (listenerMode) {
            currentKey = int32_t(k);
            // A note that already sounds isn't started again below, yet currentKey takes it all
            // the same, so letting go of a left press also ends a latched note.
            tqkeys::reportKey(*this, float(k));
        } else if (noteBuffer && !noteBuffer->isHeld(k)) {
            noteBuffer->sendNoteOn(k, uint32_t(v));
        }
        currentKey = int32_t(k);
        if (noteObserver)
            noteObserver->notePressed(k, v, false);
    } else if ((buttons & kMouseRight) && noteBuffer && latchEnabled) {
        // A silent note is started without going into currentKey, so the release won't end it; a
        // sounding one is stored there and ends when the button comes up.
        if (!noteBuffer->isHeld(k))
            noteBuffer->sendNoteOn(k, uint32_t(v));
        else
            currentKey = int32_t(k);
        if (noteObserver)
            noteObserver->notePressed(k, v, true);
    }
    // Moves are ignored until this is set, and release clears it.
    mouseIsDown = true;
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQKeyboardView2::onMouseMoved(CPoint& p, const long& buttons, unsigned) {
    // Leaving the view while pressed keeps the old key held; it changes only when the pointer
    // comes back in over another key.
    if (!within(size, p) || !mouseIsDown)
        return kMouseHandled;
    if (buttons & kMouseLeft) {
        const unsigned k = mouseToKey(p);
        if (k != kTQNoKey && long(k) != currentKey) {
            if (listenerMode) {
                tqkeys::reportKey(*this, float(k));
                currentKey = int32_t(k);
            } else if (noteBuffer) {
                // currentKey isn't assigned here as it is in the listener branch; it is handed to
                // the buffer's slide together with the new key.
                noteBuffer->slide(currentKey, k);
            }
        }
    }
    setDirty(true);
    return kMouseHandled;
}

// Shared by mouse-up and cancel. Calling it with nothing held is harmless: with currentKey at -1
// no note-off and no report go out, and only the flags are reset.
void TQKeyboardView2::release() {
    if (currentKey >= 0) {
        if (listenerMode) {
            tqkeys::reportKey(*this, -1.0f);
        } else if (noteBuffer) {
            noteBuffer->sendNoteOff(currentKey);
        }
    }
    currentKey = -1;
    mouseIsDown = false;
    setDirty(true);
}

MouseResult TQKeyboardView2::onMouseUp(CPoint&, const long&, unsigned) {
    release();
    return kMouseHandled;
}

void TQKeyboardView2::onMouseCancelled(unsigned) { release(); }

// ---- octave buttons

void TQKeyboardView2::valueChanged(CControl* c) {
    if (c == this) {
        // Skipping itself as listener keeps this call from recursing without end.
        if (listener && listener != this)
            listener->valueChanged(this);
    } else if (c) {
        if (!tqkeys::shiftOctave(baseNote, octaves, c->getTag(), c->getValue()))
            TQMSGBOX("unknown value in TQKeyboardView2::valueChanged : val:");
    }
    setDirty(true);
}

// ---- refresh and drawing

void TQKeyboardView2::update(CDrawContext* c) {
    if (frozen)
        return;
    // A missing currentNote counts as unchanged. Held notes take no part in the comparison, only
    // the current note and, in refreshKeys, the base note.
    tqkeys::refreshKeys(*this, c, !currentNote || *currentNote == drawnCurrentNote);
}

void TQKeyboardView2::draw(CDrawContext* c) {
    if (!c || !isVisible() || frozen || !whiteKeys[0] || !blackKey || !noteBuffer || !currentNote)
        return;
    drawnCurrentNote = *currentNote;
    // An unusable value becomes -1, which matches no key, so nothing is painted as pressed.
    const long current = tqkeys::truncated(drawnCurrentNote, -1);
    for (int i = 0; i < 4; ++i)
        drawnNotes[i] = noteBuffer->heldNotes[i].load(std::memory_order_relaxed);
    drawnBase = baseNote ? *baseNote : 0.0f;
    const long b = tqkeys::truncated(drawnBase, 0);
    const CCoord keyH = size.bottom - size.top;
    const CCoord w = whiteKeys[0]->getWidth();
    auto state = [this](long note) {
        return TQKeyboardNoteBuffer::isNote(note) ? long(noteBuffer->noteState[note].load(std::memory_order_relaxed))
                                                  : 0L;
    };
    auto pressed = [current](long note) { return TQKeyboardNoteBuffer::isNote(note) && note == current; };

    const long count = long(octaves) * 7;
    for (long j = 0; j < count; ++j) {
        const long note = tqkeys::whiteNote(b, j);
        const long f = !pressed(note) ? 0 : (joinedLook && j > 0 && pressed(tqkeys::whiteNote(b, j - 1))) ? 2 : 1;
        CBitmap* bitmap = j == 0 && firstKey ? firstKey : whiteKeys[tqkeys::kWhiteShape[j % 7]];
        const CCoord x = size.left + j * w;
        // The note's state is added to the pressed frame: a pressed key with state 2 shows frame
        // 3, a resting one with state 0 shows frame 0.
        tqkeys::drawFrame(c, bitmap, {x, size.top, x + w, size.bottom}, f + state(note), keyH);
    }
    const CCoord blackH = blackKeys[0].bottom - blackKeys[0].top;
    // Painted after the white keys, which they overlap. The first black rectangle's height serves
    // as frame height for all five.
    for (long o = 0; o < long(octaves); ++o)
        for (int q = 0; q < 5; ++q) {
            const long note = b + o * 12 + tqkeys::kBlackSemitones[q];
            const CRect r = tqkeys::placed(blackKeys[q], size.left + w * 7 * o, size.top);
            tqkeys::drawFrame(c, blackKey, r, state(note) + (pressed(note) ? 1 : 0), blackH);
        }
    setDirty(false);
}
