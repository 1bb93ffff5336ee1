/*
 * Maps the pointer to a note by octave and key rectangle, passes it to a note buffer or, in
 * listener mode, to the listener, and paints the keys from what the buffer reports as held. Input
 * and painting meet only in the buffer: a press doesn't mark a key as pressed here, it shows once
 * the buffer's held bits change. Each draw keeps a copy of those bits and of the base note, and
 * update compares against the copies to decide on a redraw. Hit test and drawing share the key
 * counts and widths, so a change to the layout has to reach both.
 */
#include "models/views/TQKeyboardView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/TQMessageBox.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;
using tqkeys::within;

namespace {

// White keys and black keys cut off the top octave for 1 to 11 semitones.
// clang-format off
constexpr uint32_t kRemovedWhite[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
// At each index the two tables add up to the semitones cut: 5 takes B, A#, A, G# and G, which is 3
// white and 2 black keys.
constexpr uint32_t kRemovedBlack[12] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5};
// clang-format on

// The place of a white key's semitone in the octave (0 to 6), -1 for a black one.
int whitePlace(int semitone) {
    for (int j = 0; j < 7; ++j)
        if (tqkeys::kWhiteSemitones[j] == semitone)
            return j;
    return -1;
}

}  // namespace

TQKeyboardView::TQKeyboardView(const CRect& size, CControlListener* listener, int tag, TQFrame* frame, bool extraTopKey)
    : TQControl(size, listener, tag, frame), extraTopKey(extraTopKey) {
    type = kTQControlKeyboard;
}

bool TQKeyboardView::isTypeOf(const char* name) const { return name && std::strcmp(name, "TQKV") == 0; }

void TQKeyboardView::setSubFromRight(unsigned int n) {
    const unsigned i = n < 12 ? n : 0;
    whiteRemoved = kRemovedWhite[i];
    blackRemoved = kRemovedBlack[i];
}

// Four octaves with the extra key have 29 white keys; cutting 5 semitones leaves 26. The count is
// signed and stops at 0, so cutting more keys than there are can't wrap around.
long TQKeyboardView::whiteKeyCount() const {
    return std::max(0L, long(octaves) * 7 + (extraTopKey ? 1 : 0) - long(whiteRemoved));
}

CCoord TQKeyboardView::whiteKeyWidth() const {
    if (whiteKeys[0])
        return whiteKeys[0]->getWidth();
    const long n = whiteKeyCount();
    return n > 0 ? (size.right - size.left) / n : 0;
}

long TQKeyboardView::base() const { return baseNote ? tqkeys::truncated(*baseNote, 0) : 0; }

// With white keys 20 wide and the view's left edge at 0, x = 150 lies in column 7, so octave 1,
// which starts at 140. Low on the key, clear of the black ones, that is a C: 12 + 0, and with a
// base of 48 note 60.
unsigned TQKeyboardView::mouseToKey(CPoint& p, bool* isBlack) const {
    const CCoord w = whiteKeyWidth();
    if (w <= 0 || p.x < size.left)
        return kTQNoKey;
    const long i = long(std::trunc(double(p.x - size.left) / double(w)));
    const long o = i / 7;
    const CCoord ox = size.left + w * o * 7;
    // Only the black keys drawn count: those of the top octave less the removed ones.
    const long last = long(octaves) - 1;
    const int blackCount = o < last ? 5 : o == last ? std::max(0, 5 - int(blackRemoved)) : 0;
    bool black = false;
    const int s = tqkeys::octaveKeyAt(blackKeys, blackCount, p, ox, size.top, size.bottom, w, &black);
    long note = -1;
    if (s >= 0) {
        // Rejects white keys cut from the top, as their columns still pass the hit test. The extra
        // top C gets through here too: with 4 octaves it is index 28 of 29. Black keys need no
        // check, blackCount has already left out the cut ones.
        if (black || o * 7 + whitePlace(s) < whiteKeyCount())
            note = o * 12 + s;
    } else if (extraTopKey && p.x > size.right - w && p.x <= size.right && p.y >= size.top && p.y <= size.bottom) {
        note = o * 12 + 12;
    }
    if (note < 0)
        return kTQNoKey;
    note += base();
    if (!TQKeyboardNoteBuffer::isNote(note))
        return kTQNoKey;
    // Written only for a valid black key and not cleared otherwise, so the caller must start it at
    // false.
    if (isBlack && black)
        *isBlack = true;
    return unsigned(note);
}

// A black key uses its own shorter depth, so the same y plays louder on it: 30 pixels down gives
// 77 on a black key 60 deep, but 57 on a white one 100 deep.
int TQKeyboardView::velocityAt(CCoord y, bool black) const {
    const CCoord depth = black ? blackKeys[0].bottom - blackKeys[0].top : size.bottom - size.top;
    return tqkeys::velocity(y - size.top, double(depth));
}

void TQKeyboardView::sendPseudoAllNoteOff() {
    if (noteBuffer)
        noteBuffer->allNotesOff();
}

// ---- mouse

MouseResult TQKeyboardView::onMouseDown(CPoint& p, const long& buttons, unsigned t) {
    // The touch number indexes arrays of two, so it has to be checked before anything else uses
    // it. Missing bitmaps are accepted only in listener mode, where the key width can come from
    // the view's size.
    if (t > 1 || !within(size, p) || !isVisible() || (!whiteKeys[0] && !listenerMode) ||
        (rightClickPassThrough && (buttons & kMouseRight)))
        return kMouseNotHandled;
    bool black = false;
    const unsigned k = mouseToKey(p, &black);
    if (k == kTQNoKey)
        return kMouseHandledNoTracking;
    const int v = velocityAt(p.y, black);
    if (buttons & kMouseLeft) {
        if (listenerMode) {
            // Remembered so that the release knows a key was reported and sends -1 after it.
            touches.keys[t] = int32_t(k);
            tqkeys::reportKey(*this, float(k));
        } else if (noteBuffer) {
            touches.press(*noteBuffer, t, k, v);
        }
        // The observer hears of the press even when no note was queued, for instance without a
        // buffer.
        if (noteObserver)
            noteObserver->notePressed(k, v, false);
    } else if ((buttons & kMouseRight) && noteBuffer) {
        // The first right click starts the note but leaves the touch empty, so letting go keeps it
        // sounding. A second one on the same key makes the touch hold it, and letting go then ends
        // it.
        touches.latch(*noteBuffer, t, k, v);
        if (noteObserver)
            noteObserver->notePressed(k, v, true);
    }
    setDirty(true);
    return kMouseHandled;
}

MouseResult TQKeyboardView::onMouseMoved(CPoint& p, const long& buttons, unsigned t) {
    if (tqkeys::moveTouch(*this, p, buttons, t))
        setDirty(true);
    return kMouseHandled;
}

MouseResult TQKeyboardView::onMouseUp(CPoint&, const long&, unsigned t) {
    onMouseCancelled(t);
    return kMouseHandled;
}

void TQKeyboardView::onMouseCancelled(unsigned t) { tqkeys::releaseTouch(*this, t); }

// ---- octave buttons

void TQKeyboardView::valueChanged(CControl* c) {
    if (c == this) {
        // Its own changes go on to its listener (never back to itself).
        if (listener && listener != this)
            listener->valueChanged(this);
    } else if (c) {
        if (!tqkeys::shiftOctave(baseNote, octaves, c->getTag(), c->getValue()))
            TQMSGBOX("unknown value in TQKeyboardView::valueChanged : val:");
    }
    setDirty(true);
}

// ---- refresh and drawing

void TQKeyboardView::update(CDrawContext* c) {
    // While frozen the dirty flag is left alone, so a pending redraw is still due afterwards.
    if (frozen)
        return;
    // Without a buffer each word is compared with itself, so only the dirty flag or a moved base
    // note can lead to a redraw.
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same &&
               (noteBuffer ? noteBuffer->heldNotes[i].load(std::memory_order_relaxed) : drawnNotes[i]) == drawnNotes[i];
    tqkeys::refreshKeys(*this, c, same);
}

// State 1 gives frame 1 in modes 0 and 1 but frame 0 in mode 2, whose bitmaps have no rest frame.
// State 0 gives frame 0 in mode 0 and -1 in the others, which drawFrame skips.
long TQKeyboardView::modeFrame(long s) const {
    switch (drawMode) {
    case 1: return s > 0 ? s : -1;
    case 2: return s > 0 ? s - 1 : -1;
    default: return s >= 0 ? s : -1;
    }
}

long TQKeyboardView::keyState(long note) const {
    // Reads noteBuffer unchecked, so call it only where the buffer is known to exist, as draw does
    // after its early return.
    return TQKeyboardNoteBuffer::isNote(note) ? noteBuffer->noteState[note].load(std::memory_order_relaxed) : 0;
}

void TQKeyboardView::draw(CDrawContext* c) {
    if (!c || !isVisible() || frozen || !whiteKeys[0] || !blackKey || !noteBuffer)
        return;
    // The whole pass paints from this one copy, so a key and its joined neighbour agree even if
    // the held bits change meanwhile, and update later compares with what was really painted.
    for (int i = 0; i < 4; ++i)
        drawnNotes[i] = noteBuffer->heldNotes[i].load(std::memory_order_relaxed);
    drawnBase = baseNote ? *baseNote : 0.0f;
    const long b = tqkeys::truncated(drawnBase, 0);
    const CCoord keyH = size.bottom - size.top;
    const CCoord w = whiteKeys[0]->getWidth();
    const long count = whiteKeyCount();
    // A key above 127 is no key: drawn at rest.
    auto held = [this](long note) {
        // The 128 notes fill four 32-bit words: note 60 is bit 28 of word 1.
        return TQKeyboardNoteBuffer::isNote(note) && (drawnNotes[note / 32] >> (note % 32) & 1u) != 0;
    };
    // The state of white key j: 1 pressed (2 joined to a pressed key on its left), plus the note's state.
    auto whiteState = [&](long j) {
        // With C and D both held and the joined look on, C gets 1 and D gets 2. The leftmost key
        // has no neighbour to join.
        const long note = tqkeys::whiteNote(b, j);
        const long f = !held(note) ? 0 : (joinedLook && j > 0 && held(tqkeys::whiteNote(b, j - 1))) ? 2 : 1;
        return f + keyState(note);
    };

    // White keys go first because the black ones lie on top of them.
    for (long j = 0; j < count; ++j) {
        CBitmap* bitmap = j == 0 && firstKey ? firstKey : whiteKeys[tqkeys::kWhiteShape[j % 7]];
        const CCoord x = size.left + j * w;
        tqkeys::drawFrame(c, bitmap, {x, size.top, x + w, size.bottom}, modeFrame(whiteState(j)), keyH);
    }

    const CCoord blackH = blackKeys[0].bottom - blackKeys[0].top;
    for (long o = 0; o < long(octaves); ++o) {
        // Only the top octave loses black keys, from its right end, matching the hit test.
        const int keys = o + 1 < long(octaves) ? 5 : std::max(0, 5 - int(blackRemoved));
        for (int q = 0; q < keys; ++q) {
            const long note = b + o * 12 + tqkeys::kBlackSemitones[q];
            const long s = (held(note) ? 1 : 0) + keyState(note);
            long frame = modeFrame(s);
            // Mode 1 normally leaves resting keys undrawn, but here the rest frame has to be put
            // back. For F# in the lowest octave the neighbours are white keys 3 and 4, F and G;
            // the checks against count ignore neighbours that were cut.
            if (drawMode == 1 && s == 0) {
                // A pressed white neighbour was drawn over this key's place.
                const long left = o * 7 + tqkeys::kBlackLeftWhite[q];
                if ((left < count && whiteState(left) > 0) || (left + 1 < count && whiteState(left + 1) > 0))
                    frame = 0;
            }
            const CRect r = tqkeys::placed(blackKeys[q], size.left + w * 7 * o, size.top);
            tqkeys::drawFrame(c, blackKey, r, frame, blackH);
        }
    }
    setDirty(false);
}
